/*
 * Feeds raw reply bytes to the list and checks the entries that come out. Byte 1 ends a field and
 * byte 2 ends a record; Load replaces the contents with the finished records, which GetAt and Find
 * then read.
 */
#include "DocumentList.h"

#include <gtest/gtest.h>

#include <string>

#include "SessionTestSupport.h"

namespace {

using session_test::Length;
using session_test::Record;

TEST(DocumentList, LoadReadsEachRecordOnce) {
  const struct {
    const char* name;
    // The literal is split before the digit 2 because a hex escape swallows following hex digits.
    // That tail has no byte 2 to end it, so it adds no entry.
    std::string body;
    int count;
  } cases[] = {
      {"empty reply", "", 0},
      {"trailing bytes", Record({"a", "1"}) + "b\x01" "2", 1},
      {"two records", Record({"a", "1"}) + Record({"b", "2"}), 2},
  };
  for (const auto& c : cases) {
    CDocumentList list;
    list.Load(c.body.data(), Length(c.body));
    EXPECT_EQ(list.GetCount(), c.count) << c.name;
  }
}

TEST(DocumentList, ShortRecordKeepsZerosAndLongTextsAreCut) {
  CDocumentList list;
  // The first record ends after two fields, so its other texts stay empty. The second has seven,
  // one more than an entry holds, and its 30-character text keeps 19.
  const std::string body = std::string("a\x01" "5\x02") +
                           Record({"n", "7", "A", std::string(30, 'b'), "C:\\share\\Report.PDF", "c", "ignored"});
  list.Load(body.data(), Length(body));
  ASSERT_EQ(list.GetCount(), 2);
  const SharedFileRecord* first = list.GetAt(0);
  EXPECT_STREQ(first->name, "a");
  EXPECT_EQ(first->number, 5);
  EXPECT_STREQ(first->textA, "");
  EXPECT_STREQ(first->path, "");
  const SharedFileRecord* second = list.GetAt(1);
  EXPECT_EQ(std::string(second->textB), std::string(19, 'b'));
  EXPECT_STREQ(second->path, "C:\\share\\Report.PDF");
  EXPECT_STREQ(second->textC, "c");
  EXPECT_EQ(list.GetAt(2), nullptr);
  EXPECT_EQ(list.GetAt(-1), nullptr);

  // Loading again replaces the list.
  list.Load(body.data(), 0);
  EXPECT_EQ(list.GetCount(), 0);
}

TEST(DocumentList, FindMatchesNameExactlyAndFileNameInAnyCase) {
  CDocumentList list;
  const std::string body = Record({"Owner", "1", "", "", "D:\\files\\Report.pdf", ""});
  list.Load(body.data(), Length(body));
  // The file name is compared with the last part of the stored path only, so "files\\Report.pdf"
  // fails although the path ends with it.
  const struct {
    const char* name;
    const char* fileName;
    int found;
  } cases[] = {
      {"Owner", "Report.pdf", 1},
      {"Owner", "REPORT.PDF", 1},
      {"owner", "Report.pdf", 0},
      {"Owner", "files\\Report.pdf", 0},
      {"Owner", "Other.pdf", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(list.Find(c.name, c.fileName), c.found) << c.name << " " << c.fileName;
}

}  // namespace
