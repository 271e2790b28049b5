// The main client's reader of replies and events, and the status parse.
#include <gtest/gtest.h>

#include "DeskProgramLink.h"

// Reading stops at the first zero byte, after cbData bytes or after 259 bytes, whichever comes
// first, and a null pointer gives an empty text.
TEST(DeskReply, ReadWithinCbDataAndCutAt259Bytes) {
  struct Row {
    const char* name;
    std::string bytes;
    DWORD cbData;
    bool null;
    std::string text;
  };
  const std::string long400(400, 'e');
  const Row rows[] = {
      {"null data", "", 0, true, ""},
      {"no zero", "HOST,-1", 7, false, "HOST,-1"},
      {"cbData shorter than the bytes", "HOST,-1", 4, false, "HOST"},
      {"a zero ends it", std::string("ab\0cd", 5), 5, false, "ab"},
      {"259 bytes stay", std::string(259, 'e'), 259, false, std::string(259, 'e')},
      {"400 bytes are cut", long400, 400, false, std::string(259, 'e')},
  };
  for (const Row& row : rows) {
    // cbData comes from the row and not from the string's size, so a length of 4 over "HOST,-1"
    // must give "HOST".
    COPYDATASTRUCT data{1000, row.cbData, row.null ? nullptr : const_cast<char*>(row.bytes.data())};
    EXPECT_EQ(ReadDeskReply(data), row.text) << row.name;
  }
}

// Only the sign of the second field counts. ",-1" is active although its first field is empty,
// "-1" is not because it has no comma, and "HOST,x" is not because x is no negative number.
TEST(DeskReply, StatusSaysActiveWhenTheSecondFieldIsNegative) {
  struct Row {
    const char* text;
    bool active;
  };
  const Row rows[] = {
      {"HOST,-1", true},     {"HOST,-1,", true},   {"CONTORL,-2", true}, {"VIEWER,0", false},
      {"HOST,", false},      {"HOST", false},      {"", false},          {"HOST,x", false},
      {"-1", false},         {"HOST,1", false},    {",-1", true},        {"A,-1,0", true},
  };
  for (const Row& row : rows) EXPECT_EQ(DeskStatusActive(row.text), row.active) << row.text;
}
