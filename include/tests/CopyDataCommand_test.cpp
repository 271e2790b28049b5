// The command text's fields, numbers and booleans, and both wire forms.
#include <gtest/gtest.h>

#include "CopyDataCommand.h"

TEST(CopyDataCommand, FieldSplitting) {
  struct Row {
    const char* text;
    std::vector<std::string> fields;
  };
  const Row rows[] = {
      {"", {}},
      {"name,password", {"name", "password"}},
      {"name,pass,word", {"name", "pass", "word"}},           // a comma in a password makes three
      {",value", {"value"}},                                   // empty fields are dropped
      {"a,,b,", {"a", "b"}},
      {"  left,   top", {"left", "top"}},                      // leading blanks skipped
      {"a b ,c", {"a b ", "c"}},                               // inner and trailing blanks stay
      {"a\r\nb", {"a", "b"}},                                  // CR and LF end a field
      {"\"x,y\",z", {"\"x,y\"", "z"}},                         // quotes keep commas and stay
      {"'p,q'r,s", {"'p,q'r", "s"}},
      {"\"open,end", {"\"open,end"}},                          // an open quote runs to the end
  };
  for (const Row& row : rows) EXPECT_EQ(SplitDeskFields(row.text), row.fields) << row.text;
}

TEST(CopyDataCommand, NumbersAndBooleans) {
  struct Row {
    const char* text;
    std::optional<long> number;
    std::optional<bool> boolean;
  };
  const Row rows[] = {
      {"0", 0, false},       {"1", 1, true},        {"-1", -1, true},          {"12", 12, true},
      {"True", {}, true},    {"false", {}, false},  {"x", {}, {}},             {"", {}, {}},
      {"1.5", {}, {}},       {"0x10", {}, {}},      {"99999999999", {}, {}},   {"+7", 7, true},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(ReadDeskNumber(row.text), row.number) << row.text;
    EXPECT_EQ(ReadDeskBoolean(row.text), row.boolean) << row.text;
  }
  EXPECT_STREQ(DeskBooleanText(true), "-1");
  EXPECT_STREQ(DeskBooleanText(false), "0");
}

TEST(CopyDataCommand, WireForms) {
  const std::string command = DeskCommandBytes("ctl,pw");
  const COPYDATASTRUCT sent = DeskCommandData(static_cast<ULONG_PTR>(DeskCommand::Login), command);
  EXPECT_EQ(sent.dwData, 10u);
  EXPECT_EQ(sent.cbData, 7u);  // the zero byte counts
  EXPECT_EQ(static_cast<const char*>(sent.lpData)[6], '\0');
  EXPECT_EQ(DeskCopyDataText(sent), "ctl,pw");
  const std::string empty = DeskCommandBytes("");
  EXPECT_EQ(DeskCommandData(11, empty).cbData, 1u);

  const std::string text = "HOST,-1";
  const COPYDATASTRUCT reply = DeskReplyData(30, text);
  EXPECT_EQ(reply.cbData, 7u);  // no zero counted
  EXPECT_EQ(DeskCopyDataText(reply), text);
  const COPYDATASTRUCT none = DeskReplyData(31, "");
  EXPECT_EQ(none.cbData, 0u);
  EXPECT_EQ(none.lpData, nullptr);
  EXPECT_EQ(DeskCopyDataText(none), "");
}
