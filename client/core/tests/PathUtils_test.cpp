/*
 * Checks the helpers for paths, text conversion, number and time texts, ini values and files. Pure
 * text functions run in plain tests, mostly over tables of input and expected output, while those
 * that touch the disk use a fixture with a fresh temporary folder. File tests hand the helpers
 * backslash paths, often in a different letter case from the name on disk, so they also cover the
 * translation to native paths.
 */
#include "PathUtils.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "plat/files.h"
#include "plat/text.h"

namespace {

class PathUtilsFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must be a writable array, since mkdtemp replaces the X's in place with the name it created.
    char pattern[] = "/tmp/pathutils-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { plat::DeleteFolderTree(folder_); }
  CString Path(const char* relative) const { return CString((folder_ + "\\" + relative).c_str()); }
  // The standard stream knows only native paths, so the backslash path is resolved first; the
  // helpers under test receive it unresolved.
  void Write(const char* relative, const std::string& content) const {
    std::ofstream(plat::ResolvePath(Path(relative).GetString()), std::ios::binary) << content;
  }
  std::string folder_;
};

TEST(PathUtils, PartsOfAPath) {
  struct Case {
    const char* path;
    const char* parent;
    const char* name;
    // The name up to its last dot; it is empty when there is no dot or the only dot comes first,
    // as in ".hidden".
    const char* title;
    // The last dot is looked for in the whole path, not just in the name, which is why
    // "/home/u/a.b/noext" gives "b/noext".
    const char* extension;
  } cases[] = {
      {"C:\\Docs\\report.final.doc", "C:\\Docs", "report.final.doc", "report.final", "doc"},
      {"plain", "", "plain", "", ""},
      {"/home/u/a.b/noext", "/home/u/a.b", "noext", "", "b/noext"},
      {"dir\\.hidden", "dir", ".hidden", "", "hidden"},
      {"mixed/sep\\file.txt", "mixed/sep", "file.txt", "file", "txt"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetParentFolder(c.path), c.parent) << c.path;
    EXPECT_EQ(GetFileName(c.path), c.name) << c.path;
    EXPECT_EQ(GetFileTitle(c.path), c.title) << c.path;
    EXPECT_EQ(GetFileExtension(c.path), c.extension) << c.path;
  }
  EXPECT_EQ(GetUrlFileName("http://host/dir/file.zip"), "file.zip");
  EXPECT_EQ(GetUrlFileName("file.zip"), "file.zip");
  // Only a forward slash separates here, so a backslash path comes back whole.
  EXPECT_EQ(GetUrlFileName("dir\\file.zip"), "dir\\file.zip");
}

TEST(PathUtils, AppendExtensionIfMissing) {
  struct Case {
    const char* in;
    // Any extension counts as present, so "a.txt" stays as it is, but a leading dot does not start
    // one and ".profile" becomes ".profile.doc".
    const char* out;
  } cases[] = {{"report", "report.doc"}, {".profile", ".profile.doc"}, {"a.doc", "a.doc"}, {"a.txt", "a.txt"}};
  for (const auto& c : cases) {
    CString name(c.in);
    AppendExtensionIfMissing(name, "doc");
    EXPECT_EQ(name, c.out) << c.in;
  }
}

TEST(PathUtils, ExtensionKinds) {
  EXPECT_TRUE(IsVideoFile("a.AVI"));
  EXPECT_TRUE(IsVideoFile("x\\b.Mp4"));
  EXPECT_FALSE(IsVideoFile("a.avi.txt"));
  EXPECT_TRUE(IsAudioFile("a.MP3"));
  // A bare name without a dot has no extension, even if it spells one.
  EXPECT_FALSE(IsAudioFile("wav"));
}

TEST(PathUtils, TextChecks) {
  EXPECT_FALSE(HasQuoteCharacter("user01"));
  // The backslash is rejected along with both kinds of quote.
  for (const char* bad : {"o'neil", "a\\b", "say \"hi\""}) EXPECT_TRUE(HasQuoteCharacter(bad)) << bad;
  EXPECT_TRUE(IsSingleByteText("plain ascii"));
  EXPECT_TRUE(IsSingleByteText(""));
  // Bytes of 0x80 and above, as in every multi-byte UTF-8 character, make the check fail; empty
  // text passes.
  EXPECT_FALSE(IsSingleByteText("name\xED\x95\x9C"));
  EXPECT_FALSE(IsSingleByteText("\xC3\xA9"));
}

TEST(PathUtils, FormatThousands) {
  struct Case {
    long long n;
    const char* unit;
    // The unit is appended as given, so a space before it is the caller's choice. The minus sign
    // is not counted as a digit when grouping.
    const char* out;
  } cases[] = {{0, "", "0"},          {999, "", "999"},           {1000, "", "1,000"},
               {1234567, "KB", "1,234,567KB"}, {100000, " B", "100,000 B"}, {-1234, "", "-1,234"}};
  for (const auto& c : cases) EXPECT_EQ(FormatThousands(c.n, c.unit), c.out) << c.n;
}

TEST(PathUtils, NarrowToWideHonoursTheBuffer) {
  BYTE buf[8];
  // The filler value shows afterwards which bytes were left alone.
  std::memset(buf, 0xEE, sizeof buf);
  // The result counts bytes including the two-byte terminator: (2 + 1) * 2 = 6.
  EXPECT_EQ(NarrowToWide("ab", buf, sizeof buf), 6);
  EXPECT_EQ(std::memcmp(buf, "a\0b\0\0\0", 6), 0);
  EXPECT_EQ(buf[6], 0xEE);

  // A long line into a small buffer is cut, zero-terminated and nothing past the buffer is written.
  const std::string line(1000, 'x');
  // Two bytes longer than the size passed below, so that an overrun would show at index 256.
  BYTE small[258];
  std::memset(small, 0xEE, sizeof small);
  // 256 bytes hold 127 characters and the terminator, which lands at 254 and 255.
  EXPECT_EQ(NarrowToWide(line.c_str(), small, 256), 256);
  EXPECT_EQ(small[254], 0);
  EXPECT_EQ(small[255], 0);
  EXPECT_EQ(small[256], 0xEE);

  // A surrogate pair that does not fit whole is left out.
  std::memset(buf, 0xEE, sizeof buf);
  // Both halves of the pair would need (2 + 2 + 1) * 2 = 10 bytes. One half would fit in 8, but it
  // would be invalid alone, so the text ends after "ab".
  EXPECT_EQ(NarrowToWide("ab\xF0\x9F\x98\x80", buf, 8), 6);
  // One byte cannot hold even the terminator, so nothing is converted.
  EXPECT_EQ(NarrowToWide("x", buf, 1), 0);

  // The work area cuts very long input.
  const std::string huge(100000, 'y');
  std::string out(50000, '\0');
  // The buffer has to be larger than kTextWorkAreaBytes, otherwise its own size would set the
  // limit.
  EXPECT_EQ(NarrowToWide(huge.c_str(), out.data(), static_cast<int>(out.size())), kTextWorkAreaBytes);
}

TEST(PathUtils, WideToNarrowHonoursTheBuffer) {
  const std::u16string wide = plat::Utf8ToUtf16("ab\xED\x95\x9C");
  char buf[16];
  // Two ASCII bytes, three for the last character and one terminator make 6.
  EXPECT_EQ(WideToNarrow(wide.c_str(), buf, sizeof buf), 6);
  EXPECT_STREQ(buf, "ab\xED\x95\x9C");
  // The characters alone would fill all 5 bytes and leave no room for the terminator.
  EXPECT_EQ(WideToNarrow(wide.c_str(), buf, 5), 3);  // the 3-byte character does not fit
  EXPECT_STREQ(buf, "ab");
}

TEST(PathUtils, TimeTexts) {
  SYSTEMTIME t{};
  // Set to values the parser must leave alone; 2024-03-05 was a Tuesday, so a recomputed weekday
  // would not be 6.
  t.wDayOfWeek = 6;
  t.wMilliseconds = 123;
  EXPECT_EQ(ParseDateTimeText("2024-03-05 07:08:09", t), 1);
  EXPECT_EQ(FormatSystemTime(t), "2024/03/05 07:08:09");
  EXPECT_EQ(t.wDayOfWeek, 6);
  EXPECT_EQ(t.wMilliseconds, 123);
  // A date without a time is refused, and the earlier contents of t must survive.
  EXPECT_EQ(ParseDateTimeText("2025-01-01", t), 0);
  EXPECT_EQ(t.wYear, 2024);
  // The clock moves between calls, so only lengths are compared: 8 fits "07:08:09" and 19 fits the
  // full date and time.
  EXPECT_EQ(FormatLocalTime(true).GetLength(), 8);
  EXPECT_EQ(FormatLocalTime(false).GetLength(), 19);
}

TEST_F(PathUtilsFiles, FoldersAndFileTests) {
  mkdir((folder_ + "/Rec").c_str(), 0777);
  mkdir((folder_ + "/Rec/sub").c_str(), 0777);
  Write("Rec\\a.avi", "1");
  Write("Rec\\b.WAV", "22");
  Write("Rec\\c.txt", "333");
  Write("Rec\\sub\\d.avi", "4");
  // Counts the .avi and the .WAV, but neither the text file nor the recording in the subfolder.
  EXPECT_EQ(CountRecordedFiles(Path("rec")), 2);
  EXPECT_TRUE(FileExists(Path("REC\\A.AVI")));
  EXPECT_TRUE(FileExists(Path("Rec\\*.txt")));
  EXPECT_FALSE(FileExists(Path("Rec\\*.mp3")));
  EXPECT_TRUE(IsDirectory(Path("rec")));
  EXPECT_FALSE(IsDirectory(Path("rec\\c.txt")));
  EXPECT_FALSE(IsDirectory(Path("nothing")));
  EXPECT_EQ(GetFileSizeOfPath(Path("rec\\c.txt")), 3u);
  // A missing file gives 0, the same as an empty one, so the size alone cannot tell whether a file
  // exists.
  EXPECT_EQ(GetFileSizeOfPath(Path("rec\\none.txt")), 0u);

  SetFileAttributes(Path("Rec\\sub"), FILE_ATTRIBUTE_READONLY);
  EXPECT_FALSE(IsDirectory(Path("rec\\sub")));  // read-only besides the folder bit
  SetFileAttributes(Path("Rec\\sub"), FILE_ATTRIBUTE_NORMAL);

  DeleteFilesInFolder(Path("Rec"));
  EXPECT_FALSE(FileExists(Path("Rec\\a.avi")));
  EXPECT_FALSE(FileExists(Path("Rec\\c.txt")));
  EXPECT_TRUE(FileExists(Path("Rec\\sub\\d.avi")));  // folders and their contents stay
}

TEST_F(PathUtilsFiles, IniValuesAndFolders) {
  const CString ini = Path("Config.ini");
  WriteIniString(ini, "Main", "Empty", "");
  WriteIniString(ini, "Main", "Name", "value");
  // Filled beforehand to show that an empty or missing entry returns 0 and leaves the output as it
  // was.
  CString value("untouched");
  EXPECT_EQ(ReadIniString(ini, "Main", "Empty", value), 0);
  EXPECT_EQ(ReadIniString(ini, "Main", "Missing", value), 0);
  EXPECT_EQ(value, "untouched");
  // Section and key names match regardless of case.
  EXPECT_EQ(ReadIniString(ini, "main", "NAME", value), 1);
  EXPECT_EQ(value, "value");
  WriteIniString(ini, "Main", "Long", CString(std::string(400, 'L')));
  // A value is cut to 259 characters on reading, without any sign of failure.
  EXPECT_EQ(ReadIniValue(ini, "Main", "Long").GetLength(), 259);
  EXPECT_EQ(ReadIniValue(ini, "Main", "Missing"), "");

  setenv("XDG_DOCUMENTS_DIR", folder_.c_str(), 1);
  EXPECT_EQ(GetShellFolder(CSIDL_PERSONAL), folder_.c_str());
  // An id the function has no folder for gives empty text.
  EXPECT_EQ(GetShellFolder(0x7E), "");
  plat::SetProgramFileForTesting("/opt/palomet/bin/plmtmain");
  EXPECT_EQ(GetModuleFolder(), "/opt/palomet/bin");
  plat::SetProgramFileForTesting("");
}

}  // namespace
