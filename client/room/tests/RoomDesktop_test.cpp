// Desktop sharing in the room window: command 32801 with the program's desk
// host manager and the prepare dialog, the sharing viewer found by the poll,
// the desktop-control dialog and the messages 6124 to 6130. The remote-support
// programs are the scripted fake (deskfake); the server's answers come from
// the table environment.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "DeskHostManager.h"
#include "DesktopDialogs.h"
#include "FieldList.h"
#include "RoomFixture.h"
#include "SessionLists.h"
#include "ShareDialogs.h"
#include "TransparentCanvas.h"
#include "plat/win.h"

namespace room_test {
namespace {

// Runs desktop sharing with real child processes. SetUp copies one scripted program under three
// names into a temporary folder and points both env and the host manager at it, so whatever the
// room starts is that program. A test chooses the program's behaviour with Script before the
// start, then drives the room by command, poll, push or message. What the program received is read
// back from its log file, and what the room sent to the server from the lists in env. The programs
// run beside the test, so effects on their side are awaited with WaitFor, which keeps delivering
// window messages meanwhile.
class RoomDesktopTest : public RoomTest {
 protected:
  void SetUp() override {
    RoomTest::SetUp();
    plat::EndpointPath();  // the fake programs reach this process's windows
    folder = std::filesystem::temp_directory_path() / ("roomdesk-" + std::to_string(getpid()) + "-" +
                                                       testing::UnitTest::GetInstance()->current_test_info()->name());
    // The name holds the process id and the test's name, so parallel runs stay apart. A leftover
    // under the same name has to go, because copy_file fails on a file that exists.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "RTC");
    for (const char* name : {"DeskHost", "DeskViewer", "DeskControl"})
      std::filesystem::copy_file(DESKFAKE_PROGRAM, folder / "RTC" / name);
    // Child processes inherit the environment as it is when they start, so the log path has to be
    // set before the room starts a program.
    setenv("DESKFAKE_LOG", (folder / "fake.log").c_str(), 1);
    // A script set by an earlier test in this process would otherwise still be in force.
    unsetenv("DESKFAKE_SCRIPT");
    savedId_ = TheSettings().id;
    TheSettings().id = "me";
    TheSettings().remoteSupportPassword = "pw";
    // The list is shared by the whole process; it is emptied here and in TearDown so that no
    // sharing state passes from test to test.
    TheShareStateList() = CShareStateList();
    env.site = 56;
    env.remoteSupport = true;
    env.programFolder = folder.string();
    ASSERT_TRUE(host.Create(controller.GetSafeHwnd(), 5633));
    host.programFolder = folder.string();
    ASSERT_NE(Open(), nullptr);
    // The room accepts a sharer only if env lists the user as a participant, so "u2" has to be
    // there for a viewer to open.
    AddParticipant("me");
    AddParticipant("u2");
  }
  // The room closes while its host manager still exists, and the base class comes last because it
  // destroys the controller window that the manager was created with. Its own Close then finds no
  // room and does nothing.
  void TearDown() override {
    Close();
    if (host.GetSafeHwnd()) host.DestroyWindow();
    TheSettings().id = savedId_;
    TheSettings().remoteSupportPassword.clear();
    TheShareStateList() = CShareStateList();
    // The fake programs of closed dialogs may still be writing their last log
    // line while they end: the folder goes once they are quiet.
    EXPECT_TRUE(WaitFor([&] {
      // The overload with an error code does not throw when a file is still in use or appears
      // during the removal. Success is judged by whether the folder is gone, and a partial removal
      // is tried again.
      std::error_code ignored;
      std::filesystem::remove_all(folder, ignored);
      return !std::filesystem::exists(folder);
    }));
    RoomTest::TearDown();
  }
  void Script(const std::string& script) { setenv("DESKFAKE_SCRIPT", script.c_str(), 1); }
  // Reads the whole file anew on each call. A file that does not exist yet gives an empty list, so
  // it can be asked before a program has written anything.
  std::vector<std::string> Received() const {
    std::vector<std::string> lines;
    std::ifstream in(folder / "fake.log");
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // Whole lines are compared, so the blank at the end of "99 1 1 " counts.
  bool Got(const std::string& line) const {
    for (const std::string& l : Received())
      if (l == line) return true;
    return false;
  }
  // Pumps first, because the programs talk to this process's windows and the awaited change may
  // hang on such a message. The condition is tested before the deadline, so it is tried at least
  // once; after 30 s the result is false and the caller's EXPECT fails.
  bool WaitFor(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
      plat::PumpPending();
      if (done()) return true;
      if (std::chrono::steady_clock::now() >= end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  // SendMessage returns when the handler has finished, so the room's own state can be checked
  // right after it.
  void Command(UINT id) { room->SendMessage(WM_COMMAND, id, 0); }
  // The server's answer to 430 naming a sharer.
  static std::string ShareReply(const std::string& sharer, const std::string& state) {
    // For "u2" and "Sharing" the list has two fields, "u2|800|600|" and "Sharing"; the first holds
    // the sharer with the screen's width and height.
    return BuildFieldList({sharer + "|800|600|", state});
  }

  std::filesystem::path folder;
  DeskHostManager host;

 private:
  std::string savedId_;
};

TEST_F(RoomDesktopTest, CommandSharesMyDesktopOnceTheHostIsActiveAndStopsItAgain) {
  Script("30=HOST,-1");
  // The command returns when the prepare dialog ended (the host's first status comes after 3 s).
  Command(kToggleDesktopSharingCommand);
  EXPECT_EQ(room->GetSharePrepare(), nullptr);
  EXPECT_EQ(env.sharingStatesSent, std::vector<std::string>{"Sharing"});
  EXPECT_TRUE(host.IsHosting());
  EXPECT_TRUE(room->IsSharingDesktop());
  EXPECT_TRUE(TheShareStateList().IsUser("me") && TheShareStateList().IsSharing());
  EXPECT_TRUE(Got("10 6 1 me,pw"));

  // Taken while the host runs, so that the end of this very process can be awaited after the
  // second command.
  const DWORD program = host.GetHostProcessId();
  Command(kToggleDesktopSharingCommand);
  EXPECT_EQ(env.sharingStatesSent, (std::vector<std::string>{"Sharing", "None"}));
  EXPECT_FALSE(host.IsHosting());
  EXPECT_FALSE(room->IsSharingDesktop());
  // The room's state changes within the command, but the program logs its last message and exits
  // in its own time, hence two separate waits.
  EXPECT_TRUE(WaitFor([&] { return Got("99 1 1 "); }));
  EXPECT_TRUE(WaitFor([&] { return ProcessHasEnded(program); }));
}

TEST_F(RoomDesktopTest, AHostThatFailsOrARefusedStateLeavesNothingShared) {
  struct Row {
    const char* name;
    const char* script;
    bool refused;
    std::vector<std::string> sent;
  };
  const Row rows[] = {
      {"the host's first status is inactive: Cancel, no state sent", "30=HOST,0", false, {}},
      {"the server refuses \"Sharing\": the host stops", "30=HOST,-1", true, {"Sharing"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Got searches the whole log, so the "99 1 1 " of the previous row would satisfy this row's
    // wait at once.
    std::filesystem::remove(folder / "fake.log");
    env.sharingStatesSent.clear();
    env.sharingRefused = row.refused;
    Script(row.script);
    Command(kToggleDesktopSharingCommand);
    EXPECT_EQ(env.sharingStatesSent, row.sent);
    EXPECT_FALSE(host.IsHosting());
    EXPECT_FALSE(room->IsSharingDesktop());
    EXPECT_TRUE(WaitFor([&] { return Got("99 1 1 "); }));
  }
}

TEST_F(RoomDesktopTest, ThePollOpensOneViewerForTheSharerAndClosesItWhenNobodyShares) {
  Script("30=VIEWER,-1");
  env.sharingReply = ShareReply("u2", "Sharing");
  room->PollSharingState();
  CDlgDesktopView* viewer = room->GetSharingViewer();
  ASSERT_NE(viewer, nullptr);
  EXPECT_EQ(viewer->GetHostId(), "u2");
  EXPECT_FALSE(viewer->UsesDeskControl());
  EXPECT_TRUE(viewer->IsWindowVisible());
  EXPECT_TRUE(WaitFor([&] { return Got("10 12 1 Viewme_0,pw"); }));
  // The sharer's screen (600 + 30 high) sizes the viewer.
  CRect place;
  viewer->GetWindowRect(&place);
  EXPECT_EQ(place.Size(), CSize(800, 630));

  // A later poll with the same sharer keeps the viewer that runs.
  room->PollSharingState();
  // The same pointer means that the poll neither closed nor replaced the viewer.
  EXPECT_EQ(room->GetSharingViewer(), viewer);

  env.sharingReply = ShareReply("u2", "None");
  room->PollSharingState();
  EXPECT_EQ(room->GetSharingViewer(), nullptr);
  EXPECT_TRUE(WaitFor([&] { return Got("99 1 1 "); }));
}

TEST_F(RoomDesktopTest, ThePollIgnoresSharersWhoAreNotHereAndClearsAStaleMe) {
  env.sharingReply = ShareReply("stranger", "Sharing");
  room->PollSharingState();
  EXPECT_EQ(room->GetSharingViewer(), nullptr);

  // The server still names me, but no host of mine runs.
  env.sharingReply = ShareReply("me", "Sharing");
  room->PollSharingState();
  // With no host running the server's entry is out of date, and the room corrects it by sending
  // "None" itself.
  EXPECT_EQ(env.sharingStatesSent, std::vector<std::string>{"None"});
  EXPECT_FALSE(TheShareStateList().IsSharing());

  // A failed request changes nothing.
  env.sharingQueryFails = true;
  // env fills in the body even when the request fails, and this body names a present user. Only
  // the false result can keep the viewer from opening.
  env.sharingReply = ShareReply("u2", "Sharing");
  room->PollSharingState();
  EXPECT_EQ(room->GetSharingViewer(), nullptr);
}

TEST_F(RoomDesktopTest, TheViewerUsesDeskControlWhenViewersControlAndThePushOpensItToo) {
  Script("30=CONTORL,-1");
  // Set before the push, because the viewer picks its program when it opens.
  env.remoteControl = true;
  room->OnSharedScreenSettings("u2|1024|768|", "Sharing");
  CDlgDesktopView* viewer = room->GetSharingViewer();
  ASSERT_NE(viewer, nullptr);
  EXPECT_TRUE(viewer->UsesDeskControl());
  EXPECT_TRUE(WaitFor([&] { return Got("10 12 1 Ctrlme_0,pw"); }));
  // I do not hold the control right: the canvas covers the desktop.
  ASSERT_NE(viewer->GetCanvas(), nullptr);
  EXPECT_TRUE(viewer->GetCanvas()->IsWindowVisible());
  room->OnSharedScreenSettings("u2|1024|768|", "None");
  EXPECT_EQ(room->GetSharingViewer(), nullptr);
}

TEST_F(RoomDesktopTest, TheDialogsMessagesCloseWhatTheySay) {
  struct Row {
    const char* name;
    UINT message;
    LPARAM lParam;
    bool viewerStays, controlStays;
    std::vector<std::string> controlEnds;
  };
  const Row rows[] = {
      {"6127 active", WM_DESKCONTROL_RESULT, 1, true, true, {}},
      {"6127 failed", WM_DESKCONTROL_RESULT, 0, true, false, {}},
      {"6128: user message 45 to the peer", WM_DESKCONTROL_ENDED, 0, true, false, {"u2"}},
      {"6129 active", WM_DESKVIEW_RESULT, 1, true, true, {}},
      {"6129 failed", WM_DESKVIEW_RESULT, 0, false, true, {}},
      {"6130", WM_DESKVIEW_ENDED, 0, false, true, {}},
      {"6126", 6126, 0, true, true, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    env.controlEndsSent.clear();
    // Both dialogs are asked for in every row. A dialog that the previous row left open is still
    // there, so the calls also have to work on an open one.
    room->ShowDesktopControl("u2", 900, 700);
    room->OpenSharingViewer("u2");
    ASSERT_NE(room->GetDesktopControl(), nullptr);
    ASSERT_NE(room->GetSharingViewer(), nullptr);
    EXPECT_TRUE(room->IsDesktopControlShown());
    CRect place;
    room->GetDesktopControl()->GetWindowRect(&place);
    EXPECT_EQ(place, CRect(0, 0, 900, 700));
    room->SendMessage(row.message, 0, row.lParam);
    EXPECT_EQ(room->GetSharingViewer() != nullptr, row.viewerStays);
    EXPECT_EQ(room->GetDesktopControl() != nullptr, row.controlStays);
    // A failed 6127 and a 6128 both close the control dialog, but only 6128 tells the peer.
    EXPECT_EQ(env.controlEndsSent, row.controlEnds);
  }
}

TEST_F(RoomDesktopTest, TheHostsResultGoesToThePrepareDialogAndItsEndClearsMySharing) {
  // 6124 without a prepare dialog is dropped; 6125 after my sharing sends "None".
  room->SendMessage(WM_DESKHOST_RESULT, 0, 1);
  // The state is set by hand, without a host program, so that the end message alone is tested.
  TheShareStateList().SetState("me", "Sharing");
  room->SendMessage(WM_DESKHOST_ENDED, 0, 0);
  EXPECT_EQ(env.sharingStatesSent, std::vector<std::string>{"None"});
  EXPECT_FALSE(TheShareStateList().IsSharing());
  // The first end cleared the state, so a second one finds nothing shared and must not send "None"
  // again.
  room->SendMessage(WM_DESKHOST_ENDED, 0, 0);
  EXPECT_EQ(env.sharingStatesSent.size(), 1u);
}

TEST_F(RoomDesktopTest, ClosingTheRoomEndsMySharingAndItsDialogs) {
  Script("30=HOST,-1");
  Command(kToggleDesktopSharingCommand);
  ASSERT_TRUE(host.IsHosting());
  room->OpenSharingViewer("u2");
  // Closed inside the test so that what closing sends can still be checked; the Close in TearDown
  // then has no room left.
  Close();
  EXPECT_FALSE(host.IsHosting());
  EXPECT_EQ(env.sharingStatesSent, (std::vector<std::string>{"Sharing", "None"}));
  EXPECT_TRUE(WaitFor([&] { return Got("99 1 1 "); }));
}

}  // namespace
}  // namespace room_test
