// Listed server names through the rows of the document box and the shared
// folder: encryption, owner suffixes, the media folder and names that could
// not be plain local names.
#include "FileListRows.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include "DocFileHelper.h"

namespace {

// Checks how names in the server's listing become rows with a name and an owner, how rows turn
// back into server names, and how sizes and times are written as text. A table pairs each server
// name with one rule set and says whether a row is expected and what it holds. The way back joins
// name, owner and the .ecf ending again. The last test changes the process-wide TZ variable and
// has to put it back before it ends.
TEST(FileListRows, ServerNamesToRows) {
  const FileListRowRules plain{};
  const FileListRowRules encrypted{.encrypted = true};
  const FileListRowRules noOwner{.ownerSuffix = false};
  const FileListRowRules box{.skipMediaFolder = true};
  // IsMedia decides by name whether the owner suffix is waived: lesson.mp4.ecf loses .ecf and is
  // listed with an empty owner, while notes.doc.ecf still needs an underscore, has none and is
  // left out.
  const FileListRowRules mediaWithoutSuffix{.encrypted = true, .noSuffixFor = &CDocFileHelper::IsMedia};
  struct Case {
    const char* what;
    const FileListRowRules& rules;
    const char* serverName;
    bool folder;
    bool listed;
    // Compared only when the case is listed, so the refused names leave this and the owner empty.
    const char* name;
    const char* owner;
  } cases[] = {
      // what                          rules              server name             folder listed name owner
      {"owner split", plain, "report.doc_u1", false, true, "report.doc", "u1"},
      {"last underscore", plain, "my_report.doc_u_1", false, true, "my_report.doc_u", "1"},
      {"empty owner", plain, "report.doc_", false, false, "", ""},
      {"no underscore", plain, "report.doc", false, false, "", ""},
      {"nothing before _", plain, "_u1", false, false, "", ""},
      {"ecf cut then split", encrypted, "report.doc_u1.ecf", false, true, "report.doc", "u1"},
      {"ecf any case", encrypted, "report.doc_u1.ECF", false, true, "report.doc", "u1"},
      {"plain hidden", encrypted, "report.doc_u1", false, false, "", ""},
      {"ecf not last", encrypted, "report_u1.ecf.doc", false, false, "", ""},
      {"folder keeps no ecf", encrypted, "lessons_u1", true, true, "lessons", "u1"},
      {"no owner rule", noOwner, "report.doc", false, true, "report.doc", ""},
      {"no owner keeps _", noOwner, "a_b", false, true, "a_b", ""},
      {"media folder box", box, "media^^-^^", true, false, "", ""},
      {"media folder elsewhere", noOwner, "media^^-^^", true, true, "media^^-^^", ""},
      {"media file no suffix", mediaWithoutSuffix, "lesson.mp4.ecf", false, true, "lesson.mp4", ""},
      {"document keeps suffix", mediaWithoutSuffix, "notes.doc.ecf", false, false, "", ""},
      {"backslash", plain, "..\\..\\x_u1", false, false, "", ""},
      {"slash", plain, "a/b_u1", false, false, "", ""},
      {"drive", noOwner, "C:x", false, false, "", ""},
      {"dot dot", noOwner, "..", true, false, "", ""},
      {"dot dot before owner", plain, ".._u1", true, false, "", ""},
      {"control character", plain, "a\nb_u1", false, false, "", ""},
      {"empty", noOwner, "", false, false, "", ""},
  };
  for (const Case& c : cases) {
    const auto row = ReadFileListItem(c.rules, c.serverName, c.folder);
    // An ASSERT, because the lines below look into the row: a row missing against expectation has
    // to end the test here.
    ASSERT_EQ(row.has_value(), c.listed) << c.what;
    if (!row) continue;
    EXPECT_EQ(row->name, c.name) << c.what;
    EXPECT_EQ(row->owner, c.owner) << c.what;
    EXPECT_EQ(row->folder, c.folder) << c.what;
  }
}

// The flag puts .ecf after the owner suffix, but not for a folder: lessons of u1 stays lessons_u1
// with it set. An empty owner adds no underscore.
TEST(FileListRows, RowsBackToServerNames) {
  EXPECT_EQ(FileListServerName({.name = "report.doc", .owner = "u1", .folder = false}, true), "report.doc_u1.ecf");
  EXPECT_EQ(FileListServerName({.name = "report.doc", .owner = "u1", .folder = false}, false), "report.doc_u1");
  EXPECT_EQ(FileListServerName({.name = "lessons", .owner = "u1", .folder = true}, true), "lessons_u1");
  EXPECT_EQ(FileListServerName({.name = "lesson.mp4", .owner = "", .folder = false}, true), "lesson.mp4.ecf");
}

TEST(FileListRows, SizesAndTimes) {
  struct {
    std::uint64_t bytes;
    // The values sit on both sides of a new comma: 999 has none and 1000 has the first. The last
    // one is above 4,294,967,295, so a size cut to 32 bits would show.
    const char* text;
  } sizes[] = {{0, "0"}, {999, "999"}, {1000, "1,000"}, {123456, "123,456"}, {1234567, "1,234,567"},
               {10737418240ull, "10,737,418,240"}};
  for (const auto& s : sizes) EXPECT_EQ(SizeWithCommas(s.bytes), s.text);
  const char* zone = getenv("TZ");
  // Copied because setenv may invalidate the text that getenv pointed to; afterwards zone is only
  // tested for null.
  const std::string saved = zone ? zone : "";
  setenv("TZ", "UTC", 1);
  // Makes the C library take up the new TZ before any local time is formatted.
  tzset();
  // 2010-09-14 14:02:09 UTC.
  const std::uint64_t time = (1284472929ull + 11644473600ull) * 10000000ull;
  EXPECT_EQ(FileTimeText(time, "%Y-%m-%d %H:%M:%S"), "2010-09-14 14:02:09");
  EXPECT_EQ(FileTimeText(time, "%Y/%m/%d %H:%M:%S"), "2010/09/14 14:02:09");
  // An empty TZ is not the same as none, so a variable that was unset is removed again.
  if (zone) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

}  // namespace
