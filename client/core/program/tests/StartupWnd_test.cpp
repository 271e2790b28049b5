// The startup window in this process against the conference and relay servers
// of the test: the end of a session (reconnect or quit), the sign-in dialog
// choice, the updater's one start, the shutdown's order and the server time.
#include "StartupWnd.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "AboutDialog.h"
#include "InterfaceManager.h"
#include "LobbyServices.h"
#include "PLMTMAINApp.h"
#include "plat/afxole.h"
#include "folder_setup.h"
#include "StartupServicesFixture.h"
#include "plat/clock.h"
#include "plat/testdriver.h"

namespace {

// The lobby is counted instead of shown.
class TestStartup : public CStartupWnd {
 public:
  // Reports success without opening a window. The count is how the tests tell that a sign-in got
  // all the way through.
  int ShowLobby() override {
    ++lobbies;
    return 1;
  }
  int lobbies = 0;
};

// Gives each test a real startup window on a clock that moves only when told to. The start timer
// is removed, so a test decides which step runs and when.
class StartupWndTest : public StartupServicesTest {
 protected:
  void SetUp() override {
    StartupServicesTest::SetUp();
    AddRoadUserWithOwnRoom();
    // The settings are shared by the whole process, so the values that steer a session end or a
    // sign-in are set to a known state before each test.
    GlobalSettings& s = TheSettings();
    s.Site.LoginMode = 1;
    s.Site.UseUserIdPrefix = 0;
    s.LaunchMode = 0;
    s.ReconnectPrompt = 0;
    s.TimeoutRelogin = 0;
    // Timers run on this clock: the start sequence never starts by itself here.
    plat::SetClock(&clock_);
    ASSERT_TRUE(startup_.CreateStartupWindow());
    // Without this, a test that advances the clock would set off the start sequence in the middle
    // of its own checks.
    startup_.KillTimer(kStartTimerId);
    // Takes a quit message left on the thread by an earlier test, which would otherwise count as
    // this test's result.
    QuitPosted();
  }
  void TearDown() override {
    // Some tests destroy the window themselves, in which case the handle is already null.
    if (startup_.GetSafeHwnd()) startup_.DestroyWindow();
    QuitPosted();
    // clock_ dies with the fixture, so the global pointer to it must be withdrawn first.
    plat::SetClock(nullptr);
    StartupServicesTest::TearDown();
  }
  // True when the quit message waited for this thread (it is taken).
  static bool QuitPosted() {
    MSG msg{};
    // The call consumes what it finds: several waiting quit messages give one true, and asking
    // again straight away gives false.
    bool posted = false;
    while (::PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) posted = true;
    return posted;
  }
  // The message is sent, so the question, the new sign-in and the lobby call all happen before
  // this returns.
  void EndSession() { startup_.SendMessage(WM_SESSION_END, 0, 0); }
  // The link is one shared object. Both the connection and its connected flag are reset so that
  // the next case starts from nothing.
  void Disconnect() {
    TheServerLink().Disconnect();
    TheServerLink().SetConnected(false);
  }

  // Declared before startup_, so it is destroyed after the window whose timers run on it.
  plat::ManualClock clock_{1000};
  TestStartup startup_;
};

// One way for a session to end, with the message boxes expected in order and the button that
// answers each. A row with no boxes expects the end to pass without a question.
struct SessionEndRow {
  const char* name;
  int loginKind;  // the server's login kind option
  int loginMode;
  bool prompt;          // the link broke under kind 6669
  bool timedOut;        // the room was left for reason 6668
  const char* password;  // what a new sign-in sends
  std::vector<std::pair<const char*, int>> boxes;
  int ends;  // WM_SESSION_END messages in a row
  int lobbies;
  bool quit;
};

TEST_F(StartupWndTest, TheEndOfASessionSignsInAgainOrQuits) {
  const char* ask = "Disconnected from server. Do you want to reconnect?";
  // Each group starts from a row that signs in again and then takes away one condition. For 6668
  // both login mode 2 and the time-out flag are needed. With two ends under 6669, the first asks,
  // signs in and clears the flag; the second finds it cleared and quits, giving one lobby and one
  // quit.
  const SessionEndRow rows[] = {
      {"no login kind quits", 0, 1, true, true, "pw", {}, 1, 0, true},
      {"6669 asks, Yes signs in again", 6669, 1, true, false, "pw", {{ask, IDYES}}, 1, 1, false},
      {"6669 asks, No quits", 6669, 1, true, false, "pw", {{ask, IDNO}}, 1, 0, true},
      {"6669 without the prompt flag quits", 6669, 1, false, false, "pw", {}, 1, 0, true},
      {"two in a row under 6669 ask once, the second quits", 6669, 1, true, false, "pw", {{ask, IDYES}}, 2, 1, true},
      {"6669, Yes and a refused sign-in quits", 6669, 1, true, false, "bad",
       {{ask, IDYES}, {"Please check the Password.", IDOK}}, 1, 0, true},
      {"6668 in login mode 2 after a time-out signs in without asking", 6668, 2, false, true, "pw", {}, 1, 0, false},
      {"6668 without the time-out flag quits", 6668, 2, false, false, "pw", {}, 1, 0, true},
      {"6668 outside login mode 2 quits", 6668, 1, false, true, "pw", {}, 1, 0, true},
  };
  for (const SessionEndRow& row : rows) {
    SCOPED_TRACE(row.name);
    GlobalSettings& s = TheSettings();
    // The options and settings keep what the previous row left in them, so every value that
    // affects the outcome is written again for each row.
    TheServerOptions().Top[1] = row.loginKind;
    s.Site.LoginMode = row.loginMode;
    s.SetSiteCode(50);
    s.ReconnectPrompt = row.prompt ? 1 : 0;
    s.TimeoutRelogin = row.timedOut ? 1 : 0;
    s.pw = row.password;
    startup_.lobbies = 0;
    server_.ClearRequests();
    {
      // The scripted answers hold only within this block, which covers just the session ends.
      plat::test::MessageBoxScript boxes;
      for (const auto& [text, answer] : row.boxes) boxes.Expect(text, answer);
      for (int i = 0; i < row.ends; ++i) EndSession();
    }
    EXPECT_EQ(startup_.lobbies, row.lobbies);
    // This check also removes the quit message, so the next row starts with none waiting.
    EXPECT_EQ(QuitPosted(), row.quit);
    // Only kind 6669 uses up the flag. The first row has kind 0 with the flag set, and there it
    // must still be 1 afterwards.
    EXPECT_EQ(s.ReconnectPrompt, row.loginKind == 6669 ? 0 : int{row.prompt}) << "the question is asked once";
    Disconnect();
  }
}

TEST_F(StartupWndTest, AnUnreachableServerSaysSoAndQuits) {
  // The port is read while the server still runs, then given to the edition, so the connect goes
  // to a port that has just been closed.
  const int port = server_.Port();
  server_.Stop();  // nothing listens on the edition's port now
  TheSettings().Site.ServerPort = port;
  TheServerOptions().Top[1] = 6669;
  TheSettings().ReconnectPrompt = 1;
  std::atomic<bool> done{false};
  // The connect waits its whole time on the clock; time passes quickly here.
  std::thread ticker([&] {
    // EndSession blocks the test's own thread, so a second one has to move the clock. Each 5 ms of
    // real time adds 250 ms, roughly fifty times normal speed.
    while (!done) {
      clock_.Advance(250);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  {
    plat::test::MessageBoxScript boxes;
    boxes.Expect("Disconnected from server. Do you want to reconnect?", IDYES);
    boxes.Expect("No response from server.", IDOK, kTitle);
    EndSession();
  }
  done = true;
  // The thread uses done and clock_ by reference and must have ended before they go; a std::thread
  // destroyed while still joinable would end the whole program.
  ticker.join();
  // The user answered Yes, but a failed connect must not lead to the lobby.
  EXPECT_EQ(startup_.lobbies, 0);
  EXPECT_FALSE(TheServerLink().IsConnected());
  EXPECT_TRUE(QuitPosted());
}

TEST_F(StartupWndTest, TheAboutBoxShowsTheProgramTitle) {
  std::string caption;
  plat::test::ModalScript dialogs;
  // DoModal blocks, so this runs inside it while the dialog is open. The caption is copied here
  // because the window no longer exists once DoModal returns.
  dialogs.Expect(kTitle, [&](HWND dialog) {
    caption = plat::test::Text(dialog);
    EXPECT_TRUE(plat::test::FindControl(dialog, kAboutIconControlId));
    plat::test::Click(plat::test::FindControl(dialog, IDOK));
  });
  CDlgAbout about(&startup_);
  EXPECT_EQ(about.DoModal(), IDOK);
  EXPECT_EQ(caption, kTitle);
}

TEST_F(StartupWndTest, TheTrayOffersOnlyExitWhichEndsTheSession) {
  startup_.SendMessage(kTrayCallbackMessage, 0, WM_LBUTTONDOWN);
  MSG msg{};
  // The menu request is posted to the window, so looking in the queue shows whether a click asked
  // for it. Taking it out undispatched keeps the real menu from opening.
  EXPECT_FALSE(::PeekMessage(&msg, startup_.GetSafeHwnd(), kTrayMenuMessage, kTrayMenuMessage, PM_REMOVE));
  startup_.SendMessage(kTrayCallbackMessage, 0, WM_RBUTTONDOWN);
  EXPECT_TRUE(::PeekMessage(&msg, startup_.GetSafeHwnd(), kTrayMenuMessage, kTrayMenuMessage, PM_REMOVE));

  CMenu menu;
  ASSERT_TRUE(menu.LoadMenu(kTrayMenuId));
  CMenu* popup = menu.GetSubMenu(0);
  ASSERT_NE(popup, nullptr);
  ASSERT_EQ(popup->GetMenuItemCount(), 3);
  EXPECT_EQ(popup->GetMenuItemID(2), kExitCommandId);

  // The command only posts the session end; it is taken from the queue here, so the session
  // handling itself does not run in this test.
  startup_.SendMessage(WM_COMMAND, kExitCommandId, 0);
  EXPECT_TRUE(::PeekMessage(&msg, startup_.GetSafeHwnd(), WM_SESSION_END, WM_SESSION_END, PM_REMOVE));
}

TEST(ProgramStart, AFailedOleStartSaysSoAndEnds) {
  CPLMTMAINApp app;
  plat::FailOleInitForTest(true);
  plat::test::MessageBoxScript boxes;
  boxes.Expect("Cannot initialize COM dll", IDOK);
  EXPECT_FALSE(app.InitInstance());
  // The forced failure is switched off again at once so that later tests can start OLE normally.
  plat::FailOleInitForTest(false);
  // The start gave up before it had made a main window.
  EXPECT_EQ(app.m_pMainWnd, nullptr);
}

TEST_F(StartupWndTest, AClosingWindowNeverQuitsAgain) {
  startup_.Shutdown();
  ASSERT_TRUE(startup_.IsClosing());
  TheServerOptions().Top[1] = 6669;
  TheSettings().ReconnectPrompt = 1;
  {
    plat::test::MessageBoxScript boxes;
    boxes.Expect("Disconnected from server. Do you want to reconnect?", IDNO);
    // The first end asks and gets No, which would normally quit. The second finds the prompt flag
    // used up and would normally quit without asking. Neither may post a quit once the window is
    // closing.
    EndSession();
    EndSession();
  }
  EXPECT_FALSE(QuitPosted());
}

TEST_F(StartupWndTest, TheSignInDialogChoiceByEdition) {
  struct Row {
    const char* name;
    int site;
    bool prefix;
    // A null pointer here means that no dialog may appear; the result is then true and the start
    // can go on. A dialog that is shown gets cancelled, and the result is false.
    const char* dialog;  // caption part of the dialog shown (cancelled), or none
    bool result;
  };
  const Row rows[] = {
      {"56 without a user-id prefix shows none", 56, false, nullptr, true},
      {"an edition without a row shows none", 50, false, nullptr, true},
      {"53 cancelled ends without a box", 53, false, "", false},
      {"56 with a prefix shows the sign-in", 56, true, "", false},
      {"126 cancelled stays 126", 126, false, "", false},
      {"153 cancelled", 153, false, "", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    GlobalSettings& s = TheSettings();
    s.SetSiteCode(row.site);
    s.Site.UseUserIdPrefix = row.prefix ? 1 : 0;
    // A marker that no row uses as its site code, so any write to this setting would show in the
    // last check.
    s.OriginalSiteCode = 99;
    plat::test::MessageBoxScript boxes;  // no box at all
    plat::test::ModalScript dialogs;
    if (row.dialog) dialogs.Expect(row.dialog, [](HWND dialog) { plat::EndModalLoop(dialog, IDCANCEL); });
    EXPECT_EQ(startup_.ChooseSignInDialog(), row.result);
    EXPECT_EQ(dialogs.Captions().size(), row.dialog ? 1u : 0u);
    EXPECT_EQ(s.GetSiteCode(), row.site);
    EXPECT_EQ(s.OriginalSiteCode, 99);
  }
}

// The updater programs of editions 128 and 129 stand in a program folder of
// the test; each start appends its argument line to a file.
class UpdaterTest : public StartupWndTest {
 protected:
  void SetUp() override {
    // The base set-up comes first because the program folder is made inside its log folder.
    StartupWndTest::SetUp();
    folder_ = logFolder_ / "program";
    std::filesystem::create_directories(folder_);
    for (const char* name : {"PatchFetcher", "PatchRunner"}) {
      const auto path = folder_ / name;
      // The script has its own name written into it and appends its arguments, so one start leaves
      // one line such as "PatchFetcher /VERYSILENT /DISABLEPOPS", and a second start adds a second
      // line.
      std::ofstream(path) << "#!/bin/sh\necho \"" << name << " $*\" >> \"" << (folder_ / "started").string() << "\"\n";
      ::chmod(path.c_str(), 0755);
    }
    savedFolder_ = TheSettings().ProgramFolder;
    TheSettings().ProgramFolder = folder_.string();
  }
  void TearDown() override {
    TheSettings().ProgramFolder = savedFolder_;
    StartupWndTest::TearDown();
  }
  // The lines the updaters wrote once `count` have come (real time: the
  // programs run on their own; the limit is a safety net).
  std::vector<std::string> Started(std::size_t count) {
    // The file is read afresh on every pass, and a file not yet there counts as no lines. After
    // the limit it returns what it has, so a missing start shows as a failed comparison in the
    // caller.
    std::vector<std::string> lines;
    for (int waited = 0; waited <= 10000; waited += 10) {
      lines.clear();
      std::ifstream in(folder_ / "started");
      for (std::string line; std::getline(in, line);) lines.push_back(line);
      if (lines.size() >= count) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return lines;
  }
  std::filesystem::path folder_;
  std::string savedFolder_;
};

TEST_F(UpdaterTest, Edition128QuittingWithinThreeSecondsStartsItsUpdaterOnce) {
  TheSettings().SetSiteCode(128);
  plat::test::ModalScript dialogs;
  dialogs.Expect("", [](HWND dialog) { plat::EndModalLoop(dialog, IDCANCEL); });
  EXPECT_FALSE(startup_.ChooseSignInDialog());
  // One millisecond short of the three seconds, so pumping must not fire the timer yet.
  clock_.Advance(2999);
  plat::test::Pump();
  startup_.DestroyWindow();  // quits before timer 1
  // The clock now stands at 3999 ms after the choice. A timer that had outlived the window would
  // fire here and start the updater a second time.
  clock_.Advance(1000);
  plat::test::Pump();
  EXPECT_EQ(Started(1), std::vector<std::string>{"PatchFetcher /VERYSILENT /DISABLEPOPS"});
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // a second start would show by now
  // Started returns all the lines it read, not just the number asked for, so an extra start would
  // make the size 2.
  EXPECT_EQ(Started(1).size(), 1u);
}

TEST_F(UpdaterTest, Edition129StartsItsUpdaterAfterThreeSecondsAndNotAgainAtTheEnd) {
  TheSettings().SetSiteCode(129);
  plat::test::ModalScript dialogs;
  dialogs.Expect("", [](HWND dialog) { plat::EndModalLoop(dialog, IDCANCEL); });
  EXPECT_FALSE(startup_.ChooseSignInDialog());
  // Exactly three seconds is already enough for the timer to be due.
  clock_.Advance(3000);
  plat::test::Pump();
  EXPECT_EQ(Started(1), std::vector<std::string>{"PatchRunner /VERYSILENT /DISABLEPOPS"});
  // The timer has done the start, so the destruction must not repeat it, unlike in the 128 test,
  // where it came first.
  startup_.DestroyWindow();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // a second start would show by now
  EXPECT_EQ(Started(1).size(), 1u);
}

TEST_F(StartupWndTest, ShutdownSendsTheLectureEndOnlyWhereItAppliesClosesTheLinkAndWritesTheSettingsLast) {
  struct Row {
    const char* name;
    int site;
    int startTimeOption;
    int lecturer;
    bool lectureEnd;
  };
  // The first row meets all the conditions for sending the lecture end; each of the others changes
  // one of them and must send nothing.
  const Row rows[] = {
      {"start-time option", 50, 1, 0, true},
      {"option off", 50, 0, 0, false},
      {"edition 87", 87, 1, 0, false},
      {"edition 94", 94, 1, 0, false},
      {"a lecturer", 50, 1, 1, false},
  };
  RemovePlainFileAndCreateFolder(TheSettings().GetAppDataFolder() + "\\Config");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row needs a window of its own, because a shutdown takes effect only once per window.
    TestStartup startup;
    ASSERT_TRUE(startup.CreateStartupWindow());
    GlobalSettings& s = TheSettings();
    s.SetSiteCode(row.site);
    s.LaunchMode = 1;
    s.UserType = 0;
    s.IsLecturer = row.lecturer;
    s.ClassIdText = "class";
    TheServerOptions().F[7] = row.startTimeOption;
    ConnectLink();
    TheServerLink().SetConnected(true);
    // The server accepts on its own side, so the test waits until it has seen the client.
    // Otherwise the later check for an empty client list could pass before the link was ever
    // noticed.
    ASSERT_TRUE(server_.WaitForClients(1, 10000));
    // From here on, the recorded requests are those of the shutdown alone.
    server_.ClearRequests();
    s.alias = std::string("alias of ") + row.name;  // only the shutdown writes it
    startup.Shutdown();
    // A repeated call must add nothing: the count of 511 requests stays at 1 in the first row, not
    // 2.
    startup.Shutdown();  // once
    EXPECT_EQ(server_.RequestsFor(511).size(), row.lectureEnd ? 1u : 0u);
    EXPECT_FALSE(TheServerLink().IsConnected());
    EXPECT_TRUE(plat::test::PumpUntil([&] { return server_.Clients().empty(); })) << "the server saw the link close";
    startup.DestroyWindow();
  }
  // The settings file holds what was set just before the last shutdown.
  bool found = false;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(logFolder_ / "local")) {
    if (entry.path().filename() != "PLMT.ini") continue;
    std::stringstream text;
    // The temporary stream lives until the end of this statement, long enough for its buffer to be
    // copied.
    text << std::ifstream(entry.path()).rdbuf();
    found = text.str().find("alias of a lecturer") != std::string::npos;
  }
  EXPECT_TRUE(found);
}

TEST_F(StartupWndTest, TheServerTimeIsTakenOnlyFromAFullReply) {
  struct Row {
    const char* name;
    std::uint16_t status;
    std::string body;
    bool serverTime;
  };
  const std::string six = session_test::Record({"2030", "4", "5", "6", "7", "8"});
  // The first two rows fall short in different ways, one by its status and one by a missing sixth
  // field. Both must leave the start time on the local clock.
  const Row rows[] = {
      {"refused request", 3, "", false},
      {"five fields", 2, session_test::Record({"2030", "4", "5", "6", "7"}), false},
      {"six fields", 2, six, true},
  };
  ConnectLink();
  TheServerLink().SetConnected(true);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    server_.SetReply(177, row.status, row.body);
    // The local time is taken before the call, as the value to compare with when the reply is not
    // used.
    SYSTEMTIME before{};
    ::GetLocalTime(&before);
    startup_.SyncServerTime();
    const SYSTEMTIME& start = startup_.ServerStartTime();
    if (row.serverTime) {
      EXPECT_EQ(start.wYear, 2030);
      EXPECT_EQ(start.wMonth, 4);
      EXPECT_EQ(start.wDay, 5);
      EXPECT_EQ(start.wHour, 6);
      EXPECT_EQ(start.wMinute, 7);
      EXPECT_EQ(start.wSecond, 8);
      // The lobby reads the server's clock: its start plus the ticks since,
      // across midnight.
      clock_.Advance((((24 - 6) * 60 - 7) * 60 - 8) * 1000 + 1500);
      // From 06:07:08 to midnight is 1073 minutes less 8 seconds, that is 64372 seconds. The extra
      // 1500 ms lead to 00:00:01 on the next day, with the half second dropped.
      const SYSTEMTIME now = TheLobbyServices().ServerNow();
      EXPECT_EQ(now.wMonth, 4);
      EXPECT_EQ(now.wDay, 6);
      EXPECT_EQ(now.wHour, 0);
      EXPECT_EQ(now.wMinute, 0);
      EXPECT_EQ(now.wSecond, 1);
    } else {
      // Only the date is compared, since the time of day may move on between the two readings.
      EXPECT_EQ(start.wYear, before.wYear);
      EXPECT_EQ(start.wMonth, before.wMonth);
      EXPECT_EQ(start.wDay, before.wDay);
    }
  }
}

}  // namespace
