/*
 * Exercises a Win32-style file API on a POSIX file system, covering both the Windows-named calls
 * and the helpers in the plat namespace. The fixture tests prepare entries in a temporary folder
 * with WriteText, mkdir or the API itself, then check the outcome through return values, ReadText
 * and last-error codes. The last error is shared state that a later call may replace, so each
 * check of it comes right after the call it concerns. The wildcard and plain-name tables work on
 * strings alone and touch no files.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>
#include <string>

#include "plat/files.h"
#include "plat/handle.h"
#include "temp_folder.h"

namespace {

class Files : public TempFolderTest {};

// Runs one whole search and gathers the names in a set, so the order in which the folder is listed
// doesn't matter. If the search can't start, the result is empty and the last error is left for
// the caller to inspect.
std::set<std::string> FindAll(const std::string& pattern) {
  std::set<std::string> names;
  WIN32_FIND_DATA data;
  HANDLE h = FindFirstFile(pattern.c_str(), &data);
  if (h == INVALID_HANDLE_VALUE) return names;
  // FindFirstFile has already filled data with the first match, so the name is stored before
  // asking for the next one.
  do {
    names.insert(data.cFileName);
  } while (FindNextFile(h, &data));
  // FindNextFile returns false both at the end and on failure; only the error code tells them
  // apart, and it must be read before FindClose can change it.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
  EXPECT_TRUE(FindClose(h));
  return names;
}

// ResolvePath maps a Windows spelling to the real one by matching each path component against the
// disk. The folder and file are made with known capitals so that every expected path can be
// compared exactly.
TEST_F(Files, WindowsPathsResolveCaseInsensitivelyPerComponent) {
  ASSERT_EQ(mkdir(Path("Config").c_str(), 0777), 0);
  WriteText("Config/PLMT.ini", "x");
  struct Case {
    std::string in;
    std::string out;
  } cases[] = {
      {root_ + "\\config\\plmt.INI", Path("Config/PLMT.ini")},   // backslashes, case folded
      {"C:" + root_ + "\\Config\\PLMT.ini", Path("Config/PLMT.ini")},  // drive letter dropped
      {root_ + "/CONFIG/missing/Deeper.txt", Path("Config/missing/Deeper.txt")},  // missing parts kept as written
      {root_ + "\\config\\", Path("Config")},
  };
  for (const auto& c : cases) EXPECT_EQ(plat::ResolvePath(c.in), c.out) << c.in;
  // The exact name wins over a case variant.
  WriteText("Config/plmt.ini", "y");
  // Config now holds PLMT.ini and plmt.ini side by side, which needs a case-sensitive file system.
  EXPECT_EQ(plat::ResolvePath(root_ + "\\Config\\plmt.ini"), Path("Config/plmt.ini"));
}

TEST_F(Files, KnownFoldersAndProgramFile) {
  char path[MAX_PATH];
  ASSERT_EQ(SHGetFolderPath(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, path), S_OK);
  EXPECT_EQ(std::string(path), Path("docs"));
  // The same process saw docs a moment ago and must now get the fallback folders, so the
  // environment has to be read on each call rather than remembered from the first.
  unsetenv("XDG_DOCUMENTS_DIR");
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(plat::GetKnownFolder(CSIDL_PERSONAL), Path("Documents"));
  ASSERT_EQ(SHGetFolderPath(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path), S_OK);
  EXPECT_EQ(std::string(path), Path(".local/share"));
  // An unsupported folder number must give a failure code.
  EXPECT_NE(SHGetFolderPath(nullptr, 0x7F, nullptr, SHGFP_TYPE_CURRENT, path), S_OK);

  char exe[MAX_PATH];
  ASSERT_GT(GetModuleFileName(nullptr, exe, MAX_PATH), 0u);
  EXPECT_NE(std::string(exe).find("plat_base_tests"), std::string::npos);
  // Replaces the real program path so that the folder and truncation checks below have a fixed
  // text to work on.
  plat::SetProgramFileForTesting("/opt/app/bin/prog");
  EXPECT_EQ(plat::GetProgramFolder(), "/opt/app/bin");
  char small[8];
  // Eight bytes hold seven characters and the terminator, so the path is cut to "/opt/ap" and the
  // returned count leaves the terminator out.
  EXPECT_EQ(GetModuleFileName(nullptr, small, sizeof small), 7u);
  EXPECT_STREQ(small, "/opt/ap");
  plat::SetProgramFileForTesting("");
}

TEST_F(Files, ReadWriteSeekSizeAndTimes) {
  const std::string file = Path("data.bin");
  // CREATE_NEW demands that the file doesn't exist yet; the same mode is tried again further down,
  // when it does.
  HANDLE h = CreateFile(file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                        nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(h, "hello world", 11, &n, nullptr));
  EXPECT_EQ(n, 11u);
  // Offset 6 skips "hello " and leaves the five bytes of "world", fewer than the 16 requested
  // next.
  EXPECT_EQ(SetFilePointer(h, 6, nullptr, FILE_BEGIN), 6u);
  char buf[16] = {};
  ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
  EXPECT_EQ(n, 5u);  // a short read at the end is not an error
  EXPECT_STREQ(buf, "world");
  // At the end of the file a read still succeeds; zero bytes read is the only sign that nothing is
  // left.
  ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
  EXPECT_EQ(n, 0u);
  // Starts at a value that can't be right, so the zero checked below proves that GetFileSize wrote
  // the high half.
  DWORD high = 99;
  EXPECT_EQ(GetFileSize(h, &high), 11u);
  EXPECT_EQ(high, 0u);
  // The position is 11 after the reads, so moving back 20 would land at -9, before the start of
  // the file, and is refused.
  EXPECT_EQ(SetFilePointer(h, -20, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);

  const FILETIME when = plat::FileTimeFromUnix(1700000000, 0);
  // The null first argument leaves the creation time alone. That is why created is expected to be
  // later than the two times set here: the file was made during this run.
  ASSERT_TRUE(SetFileTime(h, nullptr, &when, &when));
  FILETIME write{}, access{}, created{};
  ASSERT_TRUE(GetFileTime(h, &created, &access, &write));
  EXPECT_EQ(plat::FileTimeToUnixSeconds(write), 1700000000);
  EXPECT_EQ(plat::FileTimeToUnixSeconds(access), 1700000000);
  EXPECT_GT(plat::FileTimeToUnixSeconds(created), 1700000000);
  EXPECT_TRUE(FlushFileBuffers(h));
  EXPECT_TRUE(CloseHandle(h));
  // The variable still holds the old handle value after closing, and using it must fail with an
  // error instead of reading.
  EXPECT_FALSE(ReadFile(h, buf, 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

  EXPECT_EQ(CreateFile(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
  // A missing parent folder and a missing file in an existing folder have different error codes,
  // and the next two opens pin down both.
  EXPECT_EQ(CreateFile(Path("none/x").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(CreateFile(Path("nofile").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(Files, SharingModesBetweenHandles) {
  const std::string file = Path("shared.txt");
  WriteText("shared.txt", "abc");
  // This handle lets others read but not write or delete, which decides the outcome of the opens
  // and the deletion below.
  HANDLE reader = CreateFile(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  // Readers may join; a writer is refused and must not have truncated the file.
  HANDLE second = CreateFile(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(second, INVALID_HANDLE_VALUE);
  // CREATE_ALWAYS empties an existing file, so the sharing check has to come before any
  // truncation.
  EXPECT_EQ(CreateFile(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(ReadText("shared.txt"), "abc");
  EXPECT_FALSE(DeleteFile(file.c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  // Both readers must be closed first, because the next open asks for write access and shares
  // nothing.
  CloseHandle(second);
  CloseHandle(reader);
  HANDLE writer = CreateFile(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  // Replacing an existing file succeeds and still sets this code, so a non-zero last error after
  // CREATE_ALWAYS doesn't mean failure.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  CloseHandle(writer);
  EXPECT_EQ(ReadText("shared.txt"), "");
}

TEST_F(Files, AttributesCopyMoveDelete) {
  WriteText("a.txt", "alpha");
  const std::string a = Path("a.txt"), b = Path("b.txt");
  // FILE_ATTRIBUTE_NORMAL is reported only when no other attribute applies, so the comparisons
  // here are for equality and not for single bits.
  EXPECT_EQ(GetFileAttributes(a.c_str()), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(GetFileAttributes(root_.c_str()), FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(GetFileAttributes(Path("none").c_str()), INVALID_FILE_ATTRIBUTES);

  ASSERT_TRUE(SetFileAttributes(a.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(GetFileAttributes(a.c_str()), FILE_ATTRIBUTE_READONLY);
  EXPECT_FALSE(DeleteFile(a.c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(CreateFile(a.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);

  // Copying keeps content, last-write time and the read-only mark.
  ASSERT_TRUE(CopyFile(a.c_str(), b.c_str(), TRUE));
  EXPECT_EQ(ReadText("b.txt"), "alpha");
  EXPECT_EQ(GetFileAttributes(b.c_str()), FILE_ATTRIBUTE_READONLY);
  // Starts at 9 so that the 0 below, meaning equal times, must have been written by the call.
  int order = 9;
  ASSERT_TRUE(plat::CompareLastWriteSeconds(a, b, &order));
  EXPECT_EQ(order, 0);
  EXPECT_FALSE(plat::CompareLastWriteSeconds(a, Path("none"), &order));
  // The copy inherited the read-only mark. Clearing it leaves the fail-if-exists flag as the one
  // thing that decides the next two copies.
  SetFileAttributes(b.c_str(), FILE_ATTRIBUTE_NORMAL);
  WriteText("c.txt", "gamma");
  EXPECT_FALSE(CopyFile(Path("c.txt").c_str(), b.c_str(), TRUE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
  ASSERT_TRUE(CopyFile(Path("c.txt").c_str(), b.c_str(), FALSE));
  EXPECT_EQ(ReadText("b.txt"), "gamma");

  // MoveFile has no overwrite flag and refuses an existing target, so c.txt is still there for the
  // next move.
  EXPECT_FALSE(MoveFile(Path("c.txt").c_str(), b.c_str()));
  // The source is found although its name on disk is c.txt; the deletion of D.txt below relies on
  // the same matching.
  ASSERT_TRUE(MoveFile(Path("C.TXT").c_str(), Path("d.txt").c_str()));
  EXPECT_EQ(ReadText("d.txt"), "gamma");
  EXPECT_TRUE(DeleteFile(Path("D.txt").c_str()));
  EXPECT_FALSE(DeleteFile(Path("d.txt").c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

  ASSERT_TRUE(CreateDirectory(Path("sub").c_str(), nullptr));
  // SUB counts as the existing folder sub, even though the file system itself could hold both
  // names.
  EXPECT_FALSE(CreateDirectory(Path("SUB").c_str(), nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  // Only the last component is created, so a missing parent x is an error.
  EXPECT_FALSE(CreateDirectory(Path("x/y").c_str(), nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  WriteText("sub/f", "");
  EXPECT_FALSE(RemoveDirectory(Path("sub").c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIR_NOT_EMPTY));
  ASSERT_TRUE(DeleteFile(Path("sub/f").c_str()));
  EXPECT_TRUE(RemoveDirectory(Path("Sub").c_str()));
}

TEST_F(Files, FindWithWildcardsIgnoresCase) {
  mkdir(Path("rec").c_str(), 0777);
  mkdir(Path("rec/Inner").c_str(), 0777);
  WriteText("rec/One.AVI", "1");
  WriteText("rec/two.wav", "22");
  WriteText("rec/notes.txt", "333");
  WriteText("rec/README", "");
  using Names = std::set<std::string>;
  // "*.*" takes in names without a dot, such as README, and also the "." and ".." entries.
  EXPECT_EQ(FindAll(Path("rec") + "\\*.*"), (Names{".", "..", "Inner", "One.AVI", "README", "notes.txt", "two.wav"}));
  EXPECT_EQ(FindAll(Path("REC") + "\\*.avi"), (Names{"One.AVI"}));
  EXPECT_EQ(FindAll(Path("rec") + "\\t?o.*"), (Names{"two.wav"}));
  EXPECT_EQ(FindAll(Path("rec") + "\\*e*"), (Names{"Inner", "One.AVI", "README", "notes.txt"}));
  // A pattern without wildcards works as a lookup and returns the spelling on disk, not the one
  // asked for.
  EXPECT_EQ(FindAll(Path("rec") + "\\notes.TXT"), (Names{"notes.txt"}));
  // Both this search and the next give an empty set; the error code separates a folder with no
  // match from a folder that doesn't exist.
  EXPECT_EQ(FindAll(Path("rec") + "\\*.mp3"), Names{});
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(FindAll(Path("nofolder") + "\\*.*"), Names{});
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

  WIN32_FIND_DATA data;
  HANDLE h = FindFirstFile((Path("rec") + "\\notes.txt").c_str(), &data);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(data.nFileSizeLow, 3u);
  EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_NORMAL);
  FindClose(h);
  h = FindFirstFile((Path("rec") + "\\inner").c_str(), &data);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_TRUE(FindClose(h));
  EXPECT_FALSE(FindClose(h));  // a closed search is refused
}

// A pattern must cover the whole name: "a*c" fails on "abcd" because of the trailing d. "?" takes
// exactly one character, so "a?c" fails on "ac", while a final ".*" also accepts a name with no
// extension, as in "file.*" and "file".
TEST(WildcardMatch, Table) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*", "abc", true},         {"*.*", "abc", true},      {"*.*", "a.b.c", true},  {"*.avi", "X.AVI", true},
      {"*.avi", "x.avi.txt", false}, {"a?c", "abc", true},   {"a?c", "ac", false},    {"a*c", "abbbc", true},
      {"a*c", "abcd", false},     {"file.*", "file", true},  {"?", "", false},        {"*b*", "aaa", false},
  };
  for (const auto& c : cases) EXPECT_EQ(plat::WildcardMatch(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

// The name is cut after the last slash, backslash or drive colon, so "C:x.dll" gives "x.dll". A
// remainder of "." or "..", or nothing after a trailing separator, gives an empty string, which
// callers must be ready for.
TEST(PlainFileName, KeepsOnlyTheLastPlainComponent) {
  const struct {
    const char* name;
    const char* plain;
  } cases[] = {
      {"logo.png", "logo.png"},       {"..\\..\\evil.png", "evil.png"}, {"../../evil.png", "evil.png"},
      {"C:\\Windows\\x.dll", "x.dll"}, {"C:x.dll", "x.dll"},               {"..", ""},
      {"a\\.", ""},                   {"folder\\", ""},                   {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(plat::PlainFileName(c.name), c.plain) << c.name;
}

TEST_F(Files, FolderTreeDeleteAndWalkCreate) {
  // The second argument limits the number of attempts; backslashes are accepted as separators.
  ASSERT_TRUE(plat::CreateFolderWalk(Path("a\\b\\c\\d"), 10));
  EXPECT_EQ(GetFileAttributes(Path("a/b/c/d").c_str()), FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_TRUE(plat::CreateFolderWalk(Path("a/b/c/d"), 10));  // already there
  // Creating e/f/g/h needs 4 cut-backs and 4 creations: 3 attempts are not enough.
  EXPECT_FALSE(plat::CreateFolderWalk(Path("e/f/g/h"), 3));
  // The same path succeeds with a larger limit, whatever the failed attempt left behind.
  EXPECT_TRUE(plat::CreateFolderWalk(Path("e/f/g/h"), 10));
  WriteText("plain", "");
  // A plain file stands where a parent folder is needed, so the walk must end in failure instead
  // of succeeding or looping.
  EXPECT_FALSE(plat::CreateFolderWalk(Path("plain/x"), 10));

  WriteText("a/b/ro.txt", "x");
  WriteText("a/b/c/d/ro2.txt", "y");
  // DeleteFile refuses read-only files, so DeleteFolderTree has to get past the marks on two files
  // at different depths and on the folder between them.
  SetFileAttributes(Path("a/b/ro.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  SetFileAttributes(Path("a/b/c/d/ro2.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  SetFileAttributes(Path("a/b/c").c_str(), FILE_ATTRIBUTE_READONLY);
  // Given in another case and with a backslash; b goes with everything in it, while its parent a
  // must stay.
  EXPECT_TRUE(plat::DeleteFolderTree(Path("A\\b")));
  EXPECT_EQ(GetFileAttributes(Path("a/b").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetFileAttributes(Path("a").c_str()), FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace
