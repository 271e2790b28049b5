/*
 * Checks the private-profile calls that read and edit INI files: lookup rules, cutting to the
 * buffer, edits in place, listings, checksummed binary values and writers in several processes.
 * Tests either seed Config.ini with WriteText or build it through the API, then read values back
 * or compare the whole text with ReadText. Whole-text comparison also pins down line ends and the
 * lines an edit must not touch.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "plat/ini.h"
#include "temp_folder.h"

namespace {

class Ini : public TempFolderTest {
 protected:
  std::string file() const { return Path("Config.ini"); }
  // Reads one value and checks that the returned count equals the text length without the
  // terminator. The '#' filling exposes a missing terminator, since strlen would then run on into
  // it. Listings hold embedded zeros, so they can't be read through this helper.
  std::string Get(const char* section, const char* key, const char* def = "dflt", DWORD size = 260) {
    std::string buf(size, '#');
    const DWORD n = GetPrivateProfileString(section, key, def, buf.data(), size, file().c_str());
    EXPECT_EQ(n, std::strlen(buf.c_str()));
    return buf.c_str();
  }
};

TEST_F(Ini, ReadsValuesWithTheFileRules) {
  WriteText("Config.ini",
            "; comment line\r\n"
            "[Server]\r\n"
            "  Address = 10.0.0.1  \r\n"
            "Empty=\r\n"
            "Blank=   \r\n"
            "Quoted=\" padded \"\r\n"
            "Port=7084abc\r\n"
            "Neg=-12\r\n"
            "Word=abc\r\n"
            "[ other ]\r\n"
            "Address=elsewhere\r\n");
  // Section and key names match in any case, and blanks around names and values are dropped, as in
  // "[ other ]".
  EXPECT_EQ(Get("server", "ADDRESS"), "10.0.0.1");
  EXPECT_EQ(Get("Other", "address"), "elsewhere");
  // Quotes protect the blanks inside them and are themselves removed.
  EXPECT_EQ(Get("Server", "Quoted"), " padded ");
  // Empty and blank values count as missing.
  EXPECT_EQ(Get("Server", "Empty"), "dflt");
  EXPECT_EQ(Get("Server", "Blank"), "dflt");
  EXPECT_EQ(Get("Server", "Missing"), "dflt");
  EXPECT_EQ(Get("Nowhere", "Address", "d  "), "d");  // trailing blanks of the default go
  EXPECT_EQ(Get("Server", "Missing", nullptr), "");
  EXPECT_EQ(GetPrivateProfileString("S", "K", "x", nullptr, 0, Path("absent.ini").c_str()), 0u);

  const std::string fileName = file();
  const char* f = fileName.c_str();
  // Parsing stops at the first character that isn't part of the number, so "7084abc" gives 7084.
  EXPECT_EQ(GetPrivateProfileInt("Server", "Port", 5, f), 7084u);
  // The function returns an unsigned value, so a negative number must be cast back before
  // comparing.
  EXPECT_EQ(static_cast<INT>(GetPrivateProfileInt("Server", "Neg", 5, f)), -12);
  // Text without digits gives 0, not the default; the default of 5 is for empty or missing values.
  EXPECT_EQ(GetPrivateProfileInt("Server", "Word", 5, f), 0u);
  EXPECT_EQ(GetPrivateProfileInt("Server", "Empty", 5, f), 5u);
  EXPECT_EQ(GetPrivateProfileInt("Server", "Missing", 5, f), 5u);
  EXPECT_EQ(GetPrivateProfileInt("Server", "Port", 5, Path("absent.ini").c_str()), 5u);
}

TEST_F(Ini, LongValuesAreCutToTheBuffer) {
  const std::string v300(300, 'v');
  ASSERT_TRUE(WritePrivateProfileString("S", "Long", v300.c_str(), file().c_str()));
  // The size includes the terminator, so 260 leaves room for 259 characters; the Exact value below
  // just fits.
  EXPECT_EQ(Get("S", "Long", "", 260), std::string(259, 'v'));
  EXPECT_EQ(Get("S", "Long", "", 1000), v300);
  const std::string v259(259, 'w');
  WritePrivateProfileString("S", "Exact", v259.c_str(), file().c_str());
  EXPECT_EQ(Get("S", "Exact", "", 260), v259);
  // A multi-byte character that does not fit whole is left out.
  WritePrivateProfileString("S", "Wide", "ab\xED\x95\x9C", file().c_str());
  // Five bytes leave room for four of text. "ab" takes two and the next character needs three, so
  // it is dropped whole.
  EXPECT_EQ(Get("S", "Wide", "", 5), "ab");
}

TEST_F(Ini, WritingKeepsEveryOtherLine) {
  WriteText("Config.ini", "; keep me\n[A]\nx=1\n\n[B]\ny=2\n");
  const std::string fileName = file();
  const char* f = fileName.c_str();
  // An existing key is found in any case and keeps its spelling in the file: only the value after
  // "x=" changes.
  ASSERT_TRUE(WritePrivateProfileString("a", "X", "10", f));
  // A new key goes after the section's last key and before the blank line; a new section, as in
  // the next call, goes at the end of the file.
  ASSERT_TRUE(WritePrivateProfileString("A", "z", "3", f));
  ASSERT_TRUE(WritePrivateProfileString("C", "w", "4", f));
  EXPECT_EQ(ReadText("Config.ini"), "; keep me\n[A]\nx=10\nz=3\n\n[B]\ny=2\n[C]\nw=4\n");
  ASSERT_TRUE(WritePrivateProfileString("A", "x", nullptr, f));  // delete a key
  // A null key removes the header [B] together with its keys.
  ASSERT_TRUE(WritePrivateProfileString("B", nullptr, nullptr, f));  // delete a section
  ASSERT_TRUE(WritePrivateProfileString("Q", "gone", nullptr, f));   // deleting what is absent is fine
  EXPECT_EQ(ReadText("Config.ini"), "; keep me\n[A]\nz=3\n\n[C]\nw=4\n");
  EXPECT_EQ(Get("A", "x"), "dflt");
  EXPECT_EQ(Get("C", "w"), "4");

  // A file with CR LF line ends and no final line end keeps its style.
  WriteText("Config.ini", "[A]\r\nx=1");
  // The unfinished last line is ended first, and the added text uses CR LF like the rest of the
  // file.
  ASSERT_TRUE(WritePrivateProfileString("A", "y", "2", f));
  EXPECT_EQ(ReadText("Config.ini"), "[A]\r\nx=1\r\ny=2\r\n");
}

TEST_F(Ini, CreatesFileButNotFolders) {
  ASSERT_TRUE(WritePrivateProfileString("Main", "Key", "", file().c_str()));
  // A newly created file gets CR LF line ends. The key is stored with nothing after it, so reading
  // it gives the default.
  EXPECT_EQ(ReadText("Config.ini"), "[Main]\r\nKey=\r\n");
  EXPECT_EQ(Get("Main", "Key"), "dflt");
  EXPECT_FALSE(WritePrivateProfileString("Main", "Key", "v", Path("nofolder/x.ini").c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  // Deleting from a file that doesn't exist succeeds without creating it.
  EXPECT_TRUE(WritePrivateProfileString("Main", "Key", nullptr, Path("nothere.ini").c_str()));
  EXPECT_EQ(GetFileAttributes(Path("nothere.ini").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(Ini, ListsSectionsAndKeys) {
  WriteText("Config.ini", "[One]\na=1\nb=2\n[Two]\nc=3\n");
  char buf[64];
  DWORD n = GetPrivateProfileString(nullptr, nullptr, "", buf, sizeof buf, file().c_str());
  // Each name ends with a zero and one more zero closes the list. The count leaves out that last
  // zero: 8 here, so n + 1 takes in all 9 bytes.
  EXPECT_EQ(std::string(buf, n + 1), std::string("One\0Two\0\0", 9));
  n = GetPrivateProfileString("one", nullptr, "", buf, sizeof buf, file().c_str());
  EXPECT_EQ(std::string(buf, n + 1), std::string("a\0b\0\0", 5));
  // A list that does not fit is cut and still ends with two zeros.
  n = GetPrivateProfileString(nullptr, nullptr, "", buf, 7, file().c_str());
  // A cut list returns the size less two: 7 bytes hold "One", a zero and "T", then the two closing
  // zeros.
  EXPECT_EQ(n, 5u);
  EXPECT_EQ(std::string(buf, 7), std::string("One\0T\0\0", 7));
}

TEST_F(Ini, StructChecksumAcceptedAndRefused) {
  const BYTE data[4] = {0x01, 0xFF, 0x10, 0x7A};
  const std::string fileName = file();
  const char* f = fileName.c_str();
  ASSERT_TRUE(WritePrivateProfileStruct("Bin", "Rec", data, sizeof data, f));
  // Each byte becomes two hex digits, followed by the low byte of the sum, 8A, so 4 bytes are
  // stored as 10 digits.
  EXPECT_EQ(Get("Bin", "Rec"), "01FF107A8A");  // 0x01+0xFF+0x10+0x7A = 0x18A
  BYTE out[4] = {};
  ASSERT_TRUE(GetPrivateProfileStruct("bin", "rec", out, sizeof out, f));
  EXPECT_EQ(std::memcmp(out, data, sizeof data), 0);

  struct Case {
    const char* stored;
    UINT size;
  } refused[] = {
      {"01FF107A8B", 4},  // checksum off by one
      {"01FF107A8A", 3},  // length does not match the size asked for
      {"01FF107A8A", 5},
      {"01FF1G7A8A", 4},  // not a hex digit
      {"", 4},
  };
  for (const auto& c : refused) {
    WritePrivateProfileString("Bin", "Bad", c.stored, f);
    BYTE buf[8];
    // The filling shows whether a refused read has already written to the caller's buffer.
    std::memset(buf, 0xEE, sizeof buf);
    EXPECT_FALSE(GetPrivateProfileStruct("Bin", "Bad", buf, c.size, f)) << c.stored << " " << c.size;
    EXPECT_EQ(buf[0], 0xEE) << "buffer touched for " << c.stored;
  }
  EXPECT_FALSE(GetPrivateProfileStruct("Bin", "Missing", out, sizeof out, f));
  WritePrivateProfileString("Bin", "Lower", "01ff107a8a", f);
  EXPECT_TRUE(GetPrivateProfileStruct("Bin", "Lower", out, sizeof out, f));
  // Null data deletes the key, as a null string does for WritePrivateProfileString.
  ASSERT_TRUE(WritePrivateProfileStruct("Bin", "Rec", nullptr, 0, f));
  EXPECT_EQ(Get("Bin", "Rec"), "dflt");
}

// Setting a key rewrites a file that holds the other keys too, so writers that overlapped without
// taking turns could save over each other's additions. Three processes add 40 distinct keys each,
// and all 120 must be there at the end.
TEST_F(Ini, WritersInSeveralProcessesLoseNoKey) {
  const std::string fileName = file();
  std::vector<pid_t> children;
  for (int p = 0; p < 3; ++p) {
    const pid_t child = fork();
    if (child == 0) {
      bool ok = true;
      for (int i = 0; i < 40; ++i) {
        const std::string key = "k" + std::to_string(p) + "_" + std::to_string(i);
        // The write stands before "&& ok" so that it still runs after an earlier failure.
        ok = WritePrivateProfileString("Shared", key.c_str(), "v", fileName.c_str()) && ok;
      }
      // The child must leave here, or it would carry on with the parent's loop and the remaining
      // tests. _exit also skips the exit handlers and stream flushing copied from the parent.
      _exit(ok ? 0 : 1);
    }
    children.push_back(child);
  }
  // All writers must have finished before the keys are read, and the exit status carries each
  // child's result back to this process.
  for (pid_t child : children) {
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  for (int p = 0; p < 3; ++p) {
    for (int i = 0; i < 40; ++i) {
      const std::string key = "k" + std::to_string(p) + "_" + std::to_string(i);
      EXPECT_EQ(Get("Shared", key.c_str()), "v") << key;
    }
  }
}

}  // namespace
