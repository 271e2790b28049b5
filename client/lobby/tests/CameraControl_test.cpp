// The camera control dialog and the presenter's video pop-up against a
// recording table of the video library's exports, a fake camera and a
// scripted server link.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CameraControl.h"
#include "DlgCameraControl.h"
#include "DlgMainVideo.h"
#include "LobbyTestSupport.h"
#include "PushRoadSupport.h"
#include "SessionLibraries.h"
#include "SessionTestSupport.h"
#include "SkinButton.h"
#include "UserMessageBody.h"
#include "UserRecords.h"
#include "plat/testdriver.h"

namespace {

using lobby_test::LobbyScope;

// What the video library was asked, in order.
std::vector<std::string> g_video;
int g_nextView = 0;

SessionLibraryExports RecordingVideo() {
  SessionLibraryExports e;
  e.PLMTVideo_AddLoc = [](HWND, int l, int t, int r, int b, int option, int) {
    g_video.push_back("add local " + std::to_string(l) + "," + std::to_string(t) + "," + std::to_string(r) + "," +
                      std::to_string(b) + " option " + std::to_string(option));
    return g_nextView++;
  };
  e.PLMTVideo_RemoveAtLoc = [](int view) { g_video.push_back("remove local " + std::to_string(view)); };
  e.PLMTVideo_AddRmtView = [](const char* user, HWND, int l, int t, int r, int b, int, int) {
    g_video.push_back("add " + std::string(user) + " " + std::to_string(l) + "," + std::to_string(t) + "," +
                      std::to_string(r) + "," + std::to_string(b));
    return g_nextView++;
  };
  e.PLMTVideo_RemoveAtRmtView = [](const char* user, int view) {
    g_video.push_back("remove " + std::string(user) + " " + std::to_string(view));
  };
  e.PLMTVideo_ShowMainAlias = [](int show) {
    g_video.push_back("main alias " + std::to_string(show));
    return 1;
  };
  return e;
}

class FakeCamera : public CameraControl {
 public:
  void Command(int command) override { moves.push_back(command); }
  std::vector<int> moves;
};

class SmallVideoWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::StartDisplay();
    saved_ = TheSessionLibraries();
    InstallSessionLibraries(RecordingVideo());
    g_video.clear();
    g_nextView = 0;
    savedCamera_ = GetCameraControl();
    SetCameraControl(&camera);
    ASSERT_TRUE(room.CreateEx(0, AfxRegisterWndClass(0), "room", WS_POPUP | WS_VISIBLE, CRect(0, 0, 600, 600),
                              nullptr, 0));
    TheUserDirectory().RemoveAll();
    for (const char* user : {"me", "ann", "bob"}) {
      const std::string alias = std::string(user) == "ann" ? "Ann" : user;
      const std::string record = lobby_test::Record({user, alias, "0", "0", "0", "0", "0", "User", "", ""});
      TheUserDirectory().AddRecord(record.data(), static_cast<int>(record.size()));
    }
  }
  void TearDown() override {
    room.DestroyWindow();
    InstallSessionLibraries(saved_);
    SetCameraControl(savedCamera_);
    TheUserDirectory().RemoveAll();
  }

  // The participants of the room besides me.
  static void AddParticipants(ConferenceController& controller, const std::vector<std::string>& ids) {
    for (const std::string& id : ids) {
      const std::string record =
          lobby_test::Record({id, "N", id, "N", "Y", "N", "N", "N", "", "", "Student", "", "0", "", "", "0", "t"});
      controller.Participants().AddRecord(record.data(), static_cast<int>(record.size()));
    }
  }
  // The code-64 requests (60) the link carried, as their bodies.
  static std::string Code64Body(const std::vector<std::string>& targets, int operation) {
    char body[4096];
    const int length = BuildUserMessageBody(64, "me", targets, (std::to_string(operation) + ",").c_str(), body);
    return std::string(body, static_cast<size_t>(length));
  }

  FakeCamera camera;
  CWnd room;

 private:
  SessionLibraryExports saved_;
  CameraControl* savedCamera_ = nullptr;
};

TEST_F(SmallVideoWindowsTest, TheButtonMapSwapsTheZoomButtons) {
  const int expected[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 9, -1, -1};
  for (int button = 0; button <= 12; ++button)
    EXPECT_EQ(CDlgCameraControl::OperationOfButton(button), expected[button]) << button;
  EXPECT_EQ(CDlgCameraControl::OperationOfButton(-1), -1);
}

TEST_F(SmallVideoWindowsTest, TheLocalCameraMovesHereAndCloseRemovesItsView) {
  LobbyScope scope(56);
  session_test::FakeController controller;
  CDlgCameraControl dialog(&room);
  ASSERT_TRUE(dialog.Create(IDD_CAMERA_CONTROL, &room));
  EXPECT_FALSE(dialog.IsWindowVisible());
  EXPECT_FALSE(dialog.HasVideo());
  ASSERT_NE(dialog.GetButton(11), nullptr);
  EXPECT_EQ(dialog.GetButton(11)->GetDlgCtrlID(), static_cast<int>(kCameraButtonFirstId) + 11);

  dialog.Open("me", true);
  EXPECT_TRUE(dialog.IsWindowVisible());
  EXPECT_TRUE(dialog.HasVideo());
  EXPECT_EQ(g_video, (std::vector<std::string>{"add local 17,54,337,294 option 0"}));
  // Button 9 zooms out (10), button 10 zooms in (9); the pad's middle goes home.
  plat::test::Click(dialog.GetButton(9)->GetSafeHwnd());
  plat::test::Pump();
  dialog.OnButton(10);
  dialog.OnButton(4);
  EXPECT_EQ(camera.moves, (std::vector<int>{10, 9, 4}));

  // The close button and Escape hide it with the view kept.
  dialog.OnButton(11);
  EXPECT_FALSE(dialog.IsWindowVisible());
  EXPECT_TRUE(dialog.HasVideo());
  EXPECT_EQ(g_video.size(), 1u);

  dialog.Close();
  EXPECT_FALSE(dialog.HasVideo());
  EXPECT_TRUE(dialog.GetUserId().empty());
  EXPECT_EQ(g_video.back(), "remove local 0");
  dialog.DestroyWindow();
  EXPECT_EQ(g_video.size(), 2u) << "nothing left to remove";
}

TEST_F(SmallVideoWindowsTest, ARemoteMoveGoesToEveryOtherParticipant) {
  LobbyScope scope(56);
  session_test::FakeController controller;
  AddParticipants(controller, {"me", "ann", "bob"});
  push_test::ScriptedLink link;
  CDlgCameraControl dialog(&room);
  ASSERT_TRUE(dialog.Create(IDD_CAMERA_CONTROL, &room));

  dialog.Open("ann", false);
  EXPECT_EQ(g_video, (std::vector<std::string>{"add ann 17,54,337,294"}));
  dialog.OnButton(9);
  dialog.OnButton(10);
  dialog.OnButton(1);
  EXPECT_TRUE(camera.moves.empty()) << "a remote camera never moves mine";
  std::vector<std::string> bodies;
  for (const auto& [command, body] : link.Sent())
    if (command == 60) bodies.push_back(body);
  EXPECT_EQ(bodies, (std::vector<std::string>{Code64Body({"ann", "bob"}, 10), Code64Body({"ann", "bob"}, 9),
                                              Code64Body({"ann", "bob"}, 1)}));

  // Opening another camera removes the view shown before.
  dialog.Open("me", true);
  EXPECT_EQ(g_video[1], "remove ann 0");
  dialog.DestroyWindow();
  EXPECT_EQ(g_video.back(), "remove local 1");
}

TEST_F(SmallVideoWindowsTest, ThePresenterVideoAttachesByRole) {
  LobbyScope scope(59);
  session_test::FakeController controller;
  struct Case {
    const char* name;
    bool lecturer;
    bool lecturerPresent;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"a viewer with a lecturer", false, true, {"add  0,0,320,275", "main alias 0"}},
      {"a viewer without a lecturer", false, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_video.clear();
    controller.lecturers.clear();
    if (c.lecturer) controller.lecturers.insert("me");
    controller.lecturerPresent = c.lecturerPresent;
    CDlgMainVideo video(&room);
    ASSERT_TRUE(video.Open());
    EXPECT_EQ(g_video, c.calls);
    EXPECT_EQ(video.HasView(), !c.calls.empty());
    EXPECT_EQ(video.IsWindowVisible() != FALSE, video.HasView());
    // Attaching again does nothing while a view is there.
    video.AttachIfViewer();
    EXPECT_EQ(g_video, c.calls);
    video.DetachIfViewer();
    EXPECT_FALSE(video.HasView());
    EXPECT_FALSE(video.IsWindowVisible());
  }

  // A lecturer sees the own camera; the viewer rules leave it alone.
  g_video.clear();
  controller.lecturers = {"me"};
  CDlgMainVideo video(&room);
  ASSERT_TRUE(video.Open());
  EXPECT_EQ(g_video, (std::vector<std::string>{"add local 0,0,320,275 option 1", "main alias 0"}));
  video.DetachIfViewer();
  EXPECT_TRUE(video.HasView());
  CRect frame;
  video.GetWindowRect(&frame);
  EXPECT_EQ(frame, CRect(0, ::GetSystemMetrics(SM_CYSCREEN) - 310, 320, ::GetSystemMetrics(SM_CYSCREEN)));
  // The footer picture is stretched over the bottom 35 pixels.
  video.GetDlgItem(IDC_MAIN_VIDEO_VIEW)->ShowWindow(SW_HIDE);
  video.RedrawWindow();
  plat::test::Pump();
  const lobby_test::ClientPixels shot(video.GetSafeHwnd());
  EXPECT_EQ(shot.At(160, 300), 0x78A0D2u);
  EXPECT_EQ(shot.At(300, 290), 0x78A0D2u);
}

}  // namespace
