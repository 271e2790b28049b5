/*
 * Exercises the day-file log and the start announcement against real files and a real loopback
 * socket. Tests write through WriteLog, which takes its folder and title from the global settings,
 * or through WriteLogLineAt, which is handed a folder and a time, and then read the result back
 * from disk. The settings and the installed clock are process-wide, so the fixture and the manual
 * clock put them in place before the first line is written and withdraw them when the test ends.
 */
#include "Log.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <regex>
#include <string>

#include "GlobalSettings.h"
#include "log_line.h"
#include "plat/clock.h"
#include "test_env.h"

namespace {

namespace fs = std::filesystem;

// Leaves wDayOfWeek and wMilliseconds at zero and checks no ranges, so callers must pass a real
// date.
SYSTEMTIME At(int year, int month, int day, int hour, int minute, int second) {
  SYSTEMTIME time{};
  time.wYear = static_cast<WORD>(year);
  time.wMonth = static_cast<WORD>(month);
  time.wDay = static_cast<WORD>(day);
  time.wHour = static_cast<WORD>(hour);
  time.wMinute = static_cast<WORD>(minute);
  time.wSecond = static_cast<WORD>(second);
  return time;
}

// A manual clock for the duration of one test.
struct ManualClockInstalled : plat::ManualClock {
  ManualClockInstalled() { plat::SetClock(this); }
  // Withdraws the pointer before this object, which lives on the test's stack, is gone; being a
  // destructor it also runs when an ASSERT leaves the test early.
  ~ManualClockInstalled() override { plat::SetClock(nullptr); }
};

// The global settings carry the edition's title and folder for the log.
class LogTest : public TempHome {
 protected:
  void SetUp() override {
    // Has to come first, because programFolder is read further down.
    TempHome::SetUp();
    // Copied by value, so the Clear below cannot touch the saved settings.
    saved_ = TheSettings().Site;
    savedFolder_ = TheSettings().ProgramFolder;
    TheSettings().Site.Clear();
    TheSettings().SetProgramTitle("Palomet Test");
    // The copy is unbounded, so the name and its terminator must fit the field. LogFolder() spells
    // the same name and has to change with it.
    std::strcpy(TheSettings().Site.AppFolderName, "PalometTest");
    TheSettings().ProgramFolder = programFolder.string();
  }
  void TearDown() override {
    TheSettings().Site = saved_;
    TheSettings().ProgramFolder = savedFolder_;
    TempHome::TearDown();
  }
  fs::path LogFolder() const { return documents / "PalometTest" / "Log"; }

  // The one day file in the log folder.
  std::string OnlyLogFile() const {
    // Uses EXPECT because ASSERT needs a function returning void. Iterating throws if the folder
    // is missing, and with several files the text of the last one visited is returned after the
    // count has failed.
    std::string text;
    int files = 0;
    for (const auto& entry : fs::directory_iterator(LogFolder())) {
      EXPECT_TRUE(std::regex_match(entry.path().filename().string(), std::regex(R"(PLMTMAIN_\d{8}\.log)")));
      text = ReadAll(entry.path());
      ++files;
    }
    EXPECT_EQ(files, 1);
    return text;
  }

 private:
  SiteBlock saved_;
  std::string savedFolder_;
};

TEST_F(LogTest, EntryCarriesTheTimeAndTheProgramTitle) {
  WriteLog("Parameter : %s %d", "abc", 7);
  EXPECT_TRUE(std::regex_match(
      OnlyLogFile(), std::regex(R"(Main - \[\d{4}/\d\d/\d\d, \d\d:\d\d:\d\d\] \[Palomet Test\] Parameter : abc 7\n)")))
      << OnlyLogFile();
  // The part below the documents folder is joined with backslashes, although on disk LogFolder()
  // reaches the same place with the native separator.
  EXPECT_EQ(GetLogFolder(), documents.string() + "\\PalometTest\\Log");
}

TEST_F(LogTest, LinesJustBeforeAndAfterMidnightGoToTwoFiles) {
  fs::create_directories(LogFolder());
  const std::string folder = LogFolder().string();
  // The file name follows the time passed in, not the current one: 2026-12-31 gives
  // PLMTMAIN_20261231.log. These lines carry no program title, which WriteLog adds itself.
  WriteLogLineAt(folder.c_str(), "late", At(2026, 12, 31, 23, 59, 59));
  WriteLogLineAt(folder.c_str(), "early", At(2027, 1, 1, 0, 0, 0));
  // A second line for the same day must be appended after "early", not replace it.
  WriteLogLineAt(folder.c_str(), "again", At(2027, 1, 1, 0, 0, 1));
  EXPECT_EQ(ReadAll(LogFolder() / "PLMTMAIN_20261231.log"), "Main - [2026/12/31, 23:59:59] late\n");
  EXPECT_EQ(ReadAll(LogFolder() / "PLMTMAIN_20270101.log"),
            "Main - [2027/01/01, 00:00:00] early\nMain - [2027/01/01, 00:00:01] again\n");
}

TEST_F(LogTest, PlainFileNamedLogIsReplacedByTheFolder) {
  WriteAll(LogFolder(), "stray file");
  WriteLog("after");
  EXPECT_TRUE(fs::is_directory(LogFolder()));
  EXPECT_NE(OnlyLogFile().find("[Palomet Test] after\n"), std::string::npos);
}

TEST_F(LogTest, TheDayFileKeptOpenFollowsAFileRemovedOrReplaced) {
  // The file stays open between lines and is compared with the one on disk at
  // most every 100 ms of clock time: a line written after the file was
  // removed, or after the folder became a plain file, reaches the disk once
  // that time has passed.
  ManualClockInstalled clock;
  WriteLog("first");
  fs::remove_all(LogFolder());
  // Exactly 100 ms is enough to trigger the comparison, so the limit is inclusive.
  clock.Advance(100);
  WriteLog("second");
  EXPECT_NE(OnlyLogFile().find("[Palomet Test] second\n"), std::string::npos);
  EXPECT_EQ(OnlyLogFile().find("first"), std::string::npos);
  fs::remove_all(LogFolder());
  WriteAll(LogFolder(), "stray file");
  clock.Advance(100);
  WriteLog("third");
  EXPECT_NE(OnlyLogFile().find("[Palomet Test] third\n"), std::string::npos);
}

TEST_F(LogTest, ARemovedDayFileIsNoticedOnlyAfter100Ms) {
  ManualClockInstalled clock;
  WriteLog("first");
  fs::remove_all(LogFolder());
  // Made again so that is_empty has a folder to look at; it would throw on a missing path.
  fs::create_directories(LogFolder());
  // Within the 100 ms the held file is trusted: the line goes to the removed file.
  clock.Advance(99);
  WriteLog("unseen");
  EXPECT_TRUE(fs::is_empty(LogFolder()));
  // Brings the total to 99 + 1 = 100 ms since the last comparison. The write at 99 ms must not
  // restart the interval, or this line would be lost as well.
  clock.Advance(1);
  WriteLog("seen");
  WriteLog("in order");
  const std::string text = OnlyLogFile();
  EXPECT_EQ(text.find("unseen"), std::string::npos);
  const auto seen = text.find("[Palomet Test] seen\n");
  ASSERT_NE(seen, std::string::npos);
  EXPECT_GT(text.find("[Palomet Test] in order\n"), seen);
}

TEST_F(LogTest, EntryIsCutAt4096BytesAndUnwritableFolderLosesItSilently) {
  WriteLog("%s", std::string(5000, 'x').c_str());
  const std::string text = OnlyLogFile();
  const std::string prefix = "[Palomet Test] ";
  const auto start = text.find(prefix);
  ASSERT_NE(start, std::string::npos);
  // Counted from the title, so the time stamp is outside the limit: 15 bytes of prefix plus 4080
  // of the 5000 x's make 4095. The final 1 subtracted is the newline.
  EXPECT_EQ(text.size() - start - 1, 4095u);  // entry bytes before the newline

  // Documents folder under a plain file: nothing can be created, nothing breaks.
  WriteAll(root / "blocked", "file");
  setenv("XDG_DOCUMENTS_DIR", (root / "blocked" / "docs").c_str(), 1);
  WriteLog("lost");
  EXPECT_FALSE(fs::exists(root / "blocked" / "docs"));
}

TEST_F(LogTest, FileNameLongerThan259CharactersIsNotWritten) {
  // Two parts of 120 characters, since one very long name would be refused by common file systems.
  // With separators and the 21-character file name they make 264 characters even before root is
  // added.
  const fs::path deep = root / std::string(120, 'f') / std::string(120, 'g');
  fs::create_directories(deep);
  const std::string folder = deep.string();
  WriteLogLineAt(folder.c_str(), "x", At(2027, 1, 1, 0, 0, 0));
  EXPECT_GT(LogFileName(folder.c_str(), At(2027, 1, 1, 0, 0, 0)).size(), 259u);
  EXPECT_TRUE(fs::is_empty(deep));
}

TEST_F(LogTest, AnnouncementMarksTheIniAndSendsTheStartDatagram) {
  fs::create_directories(programFolder / "config");
  // The socket is bound before the announcement, because a datagram sent to a port nobody holds is
  // lost.
  const int listener = ::socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  // The port was left at zero, so the system picked a free one; it is read back here to be passed
  // on.
  socklen_t size = sizeof(address);
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);

  AnnounceClientRunning(ntohs(address.sin_port));

  pollfd ready{listener, POLLIN, 0};
  // The wait is limited to five seconds, so a datagram that never comes fails the test instead of
  // hanging it.
  ASSERT_EQ(::poll(&ready, 1, 5000), 1);
  // Larger than the expected 8 bytes, because recv would silently cut a longer datagram to the
  // buffer and hide the difference.
  unsigned char datagram[16] = {};
  ASSERT_EQ(::recv(listener, datagram, sizeof(datagram), 0), 8);
  const unsigned char expected[8] = {1, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(datagram, expected, 8), 0);
  ::close(listener);

  const std::string ini = ReadAll(programFolder / "config" / "PalometSvrInfo.ini");
  EXPECT_NE(ini.find("[Server Info]"), std::string::npos) << ini;
  EXPECT_NE(ini.find("IsRunning=1"), std::string::npos) << ini;
  // The test passes its own port above, so the constant is checked separately.
  EXPECT_EQ(kLauncherAnnouncePort, 8152);
}

}  // namespace
