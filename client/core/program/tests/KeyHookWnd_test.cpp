// The push-to-talk window: which rooms hook the keyboard, who may talk by key
// on each road, and that only this program and programs it started reach it
// by copy-data record. Keys come through the real hook library.
#include "KeyHookWnd.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "GlobalSettings.h"
#include "plat/afx.h"
#include "plat/kernel.h"
#include "plat/testdriver.h"

// POSIX leaves this variable undeclared, so a program declares it itself. The sender test copies
// it into the peer's environment.
extern char** environ;

namespace {

// The peer: this test program started again with the target window and a
// file to write once its record was sent.
constexpr const char* kPeerWindow = "PLMT_KEYHOOK_PEER_WINDOW";
constexpr const char* kPeerDone = "PLMT_KEYHOOK_PEER_DONE";

// A room whose answers are plain fields, so a test states a rule by setting flags. The user id
// passed in is ignored by the questions and only recorded by SetTalking. Copying the object also
// copies its call list, which lets a fresh row reset everything at once.
class FakeRoom : public PushToTalkRoom {
 public:
  bool IsSharedScreenRoom() override { return sharedScreenRoom; }
  bool IsLargeSharedScreen() override { return largeSharedScreen; }
  bool IsSharedScreenSite() override { return sharedScreenSite; }
  bool CanPushToTalk() override { return pushToTalk; }
  bool CanPushToTalkAlt() override { return pushToTalkAlt; }
  bool HasPresenterRight(const char*) override { return presenter; }
  bool IsSpeaker(const char*) override { return speaker; }
  bool IsSharedScreenTalker(const char*) override { return sharedScreenTalker; }
  bool IsTalkKeyOn() override { return talkKey; }
  void SetTalking(const char* userId, int grant) override {
    // A grant to "me" is logged as "me+" and a withdrawal as "me-"; the order of the entries is
    // the order of the calls.
    calls.push_back(std::string(userId) + (grant ? "+" : "-"));
    // With this on, the first press makes the user a speaker, so later presses meet a room where
    // the right is already held. With it off, repeated grants stay visible as repeated entries.
    if (listFollowsTalking) speaker = grant != 0;  // as the controller's speaker list does
  }

  bool sharedScreenRoom = false, largeSharedScreen = false, sharedScreenSite = false;
  bool pushToTalk = false, pushToTalkAlt = false;
  bool presenter = false, speaker = false, sharedScreenTalker = false, talkKey = false;
  bool listFollowsTalking = true;
  std::vector<std::string> calls;
};

class KeyHookTest : public ::testing::Test {
 protected:
  // The settings object outlives each test, so the two values changed here are saved first and put
  // back in TearDown. The id set here is the "me" in the expected call strings.
  void SetUp() override {
    GlobalSettings& s = TheSettings();
    savedId_ = s.id;
    savedEdition_ = s.OriginalSiteCode;
    s.id = "me";
    s.OriginalSiteCode = -1;
    ASSERT_TRUE(parent_.CreateEx(0, AfxRegisterWndClass(0), "startup", WS_POPUP, CRect(0, 0, 0, 0), nullptr, 0));
    ASSERT_TRUE(window_.CreateHidden(&parent_));
  }
  void TearDown() override {
    // The child goes before its parent. One test has already destroyed this window by then, so
    // this call must also cope with a window that is gone.
    window_.DestroyWindow();
    parent_.DestroyWindow();
    TheSettings().id = savedId_;
    TheSettings().OriginalSiteCode = savedEdition_;
  }
  // SendMessage to a window of the same thread runs its handler before returning, so room_.calls
  // can be checked right after this.
  void Key(DWORD code) { window_.SendMessage(WM_HOOK_KEY, 0, static_cast<LPARAM>(code)); }
  // Sends a record with a claimed size that may differ from the real one. The words are padded to
  // five, 20 bytes, so that even a claim of 17 bytes stays inside memory this function owns.
  LRESULT Record(std::vector<std::uint32_t> words, DWORD size) {
    words.resize(5);
    COPYDATASTRUCT data{0, size, words.data()};
    return window_.SendMessage(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
  }
  // Hook messages are posted, not sent, so they reach the window only when the queue is emptied
  // here. It returns once the queue is empty and does not wait for later messages.
  static void Pump() {
    MSG msg;
    while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessage(&msg);
  }

  FakeRoom room_;
  CWnd parent_;
  // The window keeps a pointer to room_, so room_ is declared first and outlives it. Tests
  // therefore change the contents of room_ and never swap the object.
  CKeyHookWnd window_{&room_};
  std::string savedId_;
  int savedEdition_ = -1;
};

// One room with its expected result on both roads. They are separate columns because the roads
// disagree in places: a presenter in edition 162 with the talk key on is refused by key but
// granted by record.
struct PermissionRow {
  const char* name;
  FakeRoom room;
  int edition;
  bool byKey;     // the hook's message grants
  bool byRecord;  // the copy-data record grants
};

TEST_F(KeyHookTest, WhoMayTalkByKeyOnEachRoad) {
  // Builds a room from the flags that matter to a row; those left alone keep their default of
  // false.
  auto room = [](auto set) {
    FakeRoom r;
    set(r);
    return r;
  };
  // Neighbouring rows isolate one condition. Either push-to-talk rule alone gives nothing, both
  // together give a grant, and the large room looks at its talk list instead, so both rules
  // without a place on that list are refused.
  const PermissionRow rows[] = {
      // name                                         room                                                  edition key record
      {"both push-to-talk rules", room([](FakeRoom& r) { r.pushToTalk = r.pushToTalkAlt = true; }), -1, true, true},
      {"only the first rule", room([](FakeRoom& r) { r.pushToTalk = true; }), -1, false, false},
      {"only the second rule", room([](FakeRoom& r) { r.pushToTalkAlt = true; }), -1, false, false},
      {"shared-screen edition, not presenting", room([](FakeRoom& r) { r.sharedScreenSite = true; }), -1, true, false},
      {"shared-screen edition, presenting",
       room([](FakeRoom& r) { r.sharedScreenSite = r.presenter = r.pushToTalk = r.pushToTalkAlt = true; }), -1, false,
       true},
      {"small shared-screen room, both rules",
       room([](FakeRoom& r) { r.sharedScreenRoom = r.pushToTalk = r.pushToTalkAlt = true; }), -1, true, true},
      {"small shared-screen room, one rule", room([](FakeRoom& r) { r.sharedScreenRoom = r.pushToTalkAlt = true; }),
       -1, false, false},
      {"large shared-screen room, on its talk list",
       room([](FakeRoom& r) { r.sharedScreenRoom = r.largeSharedScreen = r.sharedScreenTalker = true; }), -1, true,
       true},
      {"large shared-screen room, not on its talk list",
       room([](FakeRoom& r) { r.sharedScreenRoom = r.largeSharedScreen = r.pushToTalk = r.pushToTalkAlt = true; }),
       -1, false, false},
      {"edition 162, talk key off", room([](FakeRoom& r) { r.pushToTalk = r.pushToTalkAlt = true; }), 162, false,
       false},
      {"edition 162, talk key on",
       room([](FakeRoom& r) { r.pushToTalk = r.pushToTalkAlt = r.talkKey = true; }), 162, true, true},
      {"edition 162, talk key on, presenting",
       room([](FakeRoom& r) { r.pushToTalk = r.pushToTalkAlt = r.talkKey = r.presenter = true; }), 162, false, true},
  };
  for (const PermissionRow& row : rows) {
    SCOPED_TRACE(row.name);
    TheSettings().OriginalSiteCode = row.edition;
    room_ = row.room;
    Key(kCtrlPressedCode);
    EXPECT_EQ(room_.calls, row.byKey ? std::vector<std::string>{"me+"} : std::vector<std::string>{});
    // A granted key press has left "me+" in the list and made the user a speaker. Copying the row
    // again clears both, so the record is judged on its own.
    room_ = row.room;
    Record({0, kKeyRecordKind, 0, kCtrlPressedCode}, kKeyRecordSize);
    EXPECT_EQ(room_.calls, row.byRecord ? std::vector<std::string>{"me+"} : std::vector<std::string>{});
  }
}

// Traced through: the first release finds no speaker; the first press grants and makes "me" a
// speaker; two more presses and the unknown code change nothing; the next release withdraws the
// right, and the last one again finds no speaker.
TEST_F(KeyHookTest, HeldCtrlGrantsOnceAndAReleaseOffTheSpeakerListDoesNothing) {
  room_.pushToTalk = room_.pushToTalkAlt = true;
  Key(kCtrlReleasedCode);  // not a speaker
  EXPECT_TRUE(room_.calls.empty());
  Key(kCtrlPressedCode);
  Key(kCtrlPressedCode);
  Key(kCtrlPressedCode);
  Key(0x001D0002);  // another code
  Key(kCtrlReleasedCode);
  Key(kCtrlReleasedCode);
  EXPECT_EQ(room_.calls, (std::vector<std::string>{"me+", "me-"}));
}

TEST_F(KeyHookTest, RecordsOfAnotherSizeOrKindAreIgnoredAndTheirReleaseSkipsTheListTest) {
  room_.pushToTalk = room_.pushToTalkAlt = true;
  Record({0, kKeyRecordKind, 0, kCtrlPressedCode}, 15);
  Record({0, kKeyRecordKind, 0, kCtrlPressedCode}, 17);
  // The size is right here, so only the kind can cause the refusal.
  Record({0, 3, 0, kCtrlPressedCode}, kKeyRecordSize);
  EXPECT_TRUE(room_.calls.empty());
  // The user is not a speaker, yet "me-" is expected. A release from the hook in the same state
  // does nothing, so the two roads must keep separate release rules.
  Record({7, kKeyRecordKind, 9, kCtrlReleasedCode}, kKeyRecordSize);  // words 0 and 2 are not read
  EXPECT_EQ(room_.calls, std::vector<std::string>{"me-"});
}

// Runs only as the peer: sends one pressed-key record to the window it was given.
TEST(KeyHookPeer, Run) {
  const char* target = std::getenv(kPeerWindow);
  const char* done = std::getenv(kPeerDone);
  // An ordinary run of the whole test program has neither variable set and skips this test; only
  // the spawned copy gets past this line.
  if (!target || !done) GTEST_SKIP() << "only as the peer of the sender tests";
  std::uint32_t words[4] = {0, kKeyRecordKind, 0, kCtrlPressedCode};
  COPYDATASTRUCT data{0, sizeof words, words};
  ::SendMessage(reinterpret_cast<HWND>(std::strtoull(target, nullptr, 10)), WM_COPYDATA, 0,
                reinterpret_cast<LPARAM>(&data));
  // SendMessage returns only after the target has dealt with the record, so once this file exists
  // the room's call list is final for this run.
  std::ofstream(done) << "sent";
}

TEST_F(KeyHookTest, ARecordFromAProgramIStartedIsObeyedOneFromAnotherIsNot) {
  room_.pushToTalk = room_.pushToTalkAlt = true;
  room_.listFollowsTalking = false;
  char self[4096] = {};
  // readlink writes no terminator. The zeroed buffer and the one byte held back keep the path a
  // proper string.
  ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
  const auto done = std::filesystem::temp_directory_path() / ("plmt_keyhook_peer_" + std::to_string(::getpid()));
  // Starts the peer (directly, or through a shell that leaves it to the
  // system, so it is not my child) and serves its record.
  auto run = [&](bool mine) {
    // The file from the first run would otherwise end the second run's wait at once, before its
    // record had arrived.
    std::filesystem::remove(done);
    std::vector<std::string> env{
        std::string(kPeerWindow) + "=" + std::to_string(reinterpret_cast<std::uintptr_t>(window_.GetSafeHwnd())),
        std::string(kPeerDone) + "=" + done.string()};
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    std::vector<char*> envp;
    // The pointers are taken only after env has stopped growing, because a reallocation would move
    // short strings and leave the earlier pointers dangling.
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string filter = "--gtest_filter=KeyHookPeer.Run";
    // The shell takes the program as $0 and the filter as $1, starts it in the background and
    // exits. The peer then loses its parent and is no longer a descendant of this process.
    std::string shell = "/bin/sh", dashC = "-c", script = std::string("\"$0\" \"$1\" &"), program = self;
    // argv holds pointers into the named strings above, so these must stay alive until the spawn
    // call has returned.
    std::vector<char*> argv = mine ? std::vector<char*>{program.data(), filter.data(), nullptr}
                                   : std::vector<char*>{shell.data(), dashC.data(), script.data(), program.data(),
                                                        filter.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()), 0);
    // The peer's send is served while this thread pumps; the limit is a safety net.
    EXPECT_TRUE(plat::test::PumpUntil([&] { return std::filesystem::exists(done); }, 30000));
    ::waitpid(pid, nullptr, 0);
  };
  // The foreign sender goes first, while the list is still empty, so a wrongly accepted record
  // shows up directly.
  run(false);
  EXPECT_TRUE(room_.calls.empty()) << "a program I did not start takes no talk right";
  run(true);
  EXPECT_EQ(room_.calls, std::vector<std::string>{"me+"});
  std::filesystem::remove(done);
}

TEST_F(KeyHookTest, CopyDataSendersMustBeThisProgramOrOneItStarted) {
  EXPECT_TRUE(IsOwnOrStartedProcess(GetCurrentProcessId()));
  DWORD child = 0;
  // The child sleeps for 30 seconds so that it is still running when its id is checked; it is
  // ended right after that.
  HANDLE process = plat::StartProcess({.program = "/bin/sleep", .args = {"30"}, .workingFolder = {}}, &child);
  ASSERT_NE(process, nullptr);
  EXPECT_TRUE(IsOwnOrStartedProcess(child));
  TerminateProcess(process, 1);
  // Ending a process is not immediate, so the test waits for it before giving up the handle.
  WaitForSingleObject(process, INFINITE);
  CloseHandle(process);
  // The relation runs one way: a process started by this program is accepted, the one above it is
  // not.
  EXPECT_FALSE(IsOwnOrStartedProcess(static_cast<DWORD>(::getppid())));  // the program that started me
  EXPECT_FALSE(IsOwnOrStartedProcess(1));
  EXPECT_FALSE(IsOwnOrStartedProcess(0));
}

TEST_F(KeyHookTest, TheHookIsSetOnceInRoomsThatAllowItAndPostsCtrlUntilRemoved) {
  // A room without push-to-talk sets no hook.
  window_.InstallHook();
  EXPECT_FALSE(window_.IsHooked());

  room_.pushToTalk = room_.pushToTalkAlt = true;
  room_.listFollowsTalking = false;  // every posted press reaches SetTalking
  window_.InstallHook();
  // If this second call set another hook, the single key press below would be posted twice and the
  // list would hold two "me+" entries.
  window_.InstallHook();
  ASSERT_TRUE(window_.IsHooked());
  plat::InjectKey(VK_CONTROL, true);
  Pump();
  EXPECT_EQ(room_.calls, std::vector<std::string>{"me+"});  // one hook, one message

  window_.RemoveHook();
  EXPECT_FALSE(window_.IsHooked());
  plat::InjectKey(VK_CONTROL, false);
  Pump();
  EXPECT_EQ(room_.calls, std::vector<std::string>{"me+"});
}

TEST_F(KeyHookTest, DestroyingTheWindowRemovesTheHook) {
  room_.sharedScreenSite = true;  // the shared-screen edition allows the hook
  window_.InstallHook();
  ASSERT_TRUE(window_.IsHooked());
  // RemoveHook is not called here, so the destruction itself has to release the hook.
  window_.DestroyWindow();
  EXPECT_FALSE(window_.IsHooked());
}

}  // namespace
