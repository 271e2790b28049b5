// TrdDesktopViewer against a host through the gateway, on the headless screen.
#include <filesystem>
#include <fstream>

#include "DeskPortalFixture.h"
#include "remote/DesktopViewer.h"

namespace desktest {

// Adds a viewer window to the portal fixture. Opening a desktop session makes ctlDesk call
// onNewUI, which creates the viewer, binds it to the session and notes its handle; the tests then
// pump messages until the state they wait for appears. The handle is kept apart from the viewer so
// that IsWindow can still be asked once the window has closed.
class DesktopViewerTest : public DeskPortalTest {
 protected:
  // The base class is set up first, and the callback is in place before a test opens a session.
  void SetUp() override {
    DeskPortalTest::SetUp();
    ctlDesk.onNewUI = [this](const std::string& user) {
      viewer = remote::TrdDesktopViewer::Create(false);
      ASSERT_NE(viewer, nullptr);
      // Connects the viewer to the file module, which the test that drops a file on the window
      // depends on.
      viewer->SetFileTransfer(&ctlFiles);
      viewer->Bind(&ctlDesk, user);
      window = viewer->Handle();
    };
  }
  void TearDown() override {
    // Some tests end with the window already closed, hence the check. The base fixture is taken
    // down last because the viewer is bound to its modules.
    if (IsWindow(window)) DestroyWindow(window);
    DeskPortalTest::TearDown();
  }
  // Returns once the status text is gone, which means the first remote screen has arrived.
  // ASSERT_TRUE needs a function that returns void.
  void OpenViewer() {
    StartBoth();
    ctlDesk.Open("host");
    ASSERT_TRUE(PumpFor([&] { return viewer && !viewer->StatusShown(); }));
  }
  static std::string Caption(HWND hwnd) {
    // Zeroed, so a failed call gives an empty caption. A longer caption is cut at 255 characters.
    char text[256] = {};
    GetWindowText(hwnd, text, sizeof text);
    return text;
  }
  static SIZE WindowSize(HWND hwnd) {
    RECT r;
    GetWindowRect(hwnd, &r);
    return SIZE{r.right - r.left, r.bottom - r.top};
  }
  // SendMessage returns after the window has handled the key, so the tests can check the new state
  // on the next line without pumping.
  void Key(UINT key, bool down) { SendMessage(window, down ? WM_KEYDOWN : WM_KEYUP, key, 0); }

  remote::TrdDesktopViewer* viewer = nullptr;
  HWND window = nullptr;
};

TEST_F(DesktopViewerTest, OpensSmallWithTheLoadingTextThenFitsTheRemoteScreen) {
  StartBoth();
  ctlDesk.Open("host");
  ASSERT_TRUE(PumpFor([&] { return viewer != nullptr; }));
  // Until the first screen the window is small, with the loading text.
  if (viewer->StatusShown()) {
    // Checked only while the text is up, since the first screen may arrive in the same round of
    // pumping that created the viewer.
    EXPECT_EQ(viewer->StatusText(), "Loading initial screen. Please wait ...");
  }
  ASSERT_TRUE(PumpFor([&] { return !viewer->StatusShown(); }));
  EXPECT_EQ(Caption(window), "host - Desktop Control");
  EXPECT_TRUE(IsZoomed(window));  // the remote screen is as high as the local one
}

TEST_F(DesktopViewerTest, ClickInTheWindowReachesTheHostsWindowAtTheSamePoint) {
  ClickWindow target(40, 30, 100, 80, RGB(200, 0, 0));
  OpenViewer();
  // Full screen at 100 %: client pixels are remote pixels.
  Key(VK_LWIN, true);
  Key('W', true);
  Key('W', false);
  Key(VK_LWIN, false);
  ASSERT_TRUE(viewer->FullScreen());
  ASSERT_TRUE(viewer->Actual());
  viewer->controlMode = 2;
  SendMessage(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(70, 65));
  SendMessage(window, WM_LBUTTONUP, 0, MAKELPARAM(70, 65));
  ASSERT_TRUE(PumpFor([&] { return !target.clicks.empty(); }));
  // The target's corner is at 40,30, so the click at 70,65 lands at 70 - 40 = 30 and 65 - 30 = 35
  // inside it.
  EXPECT_EQ(target.clicks[0].x, 30);
  EXPECT_EQ(target.clicks[0].y, 35);

  // Control mode 0 sends nothing.
  target.clicks.clear();
  viewer->controlMode = 0;
  // 50,40 also lies inside the target, so a missing click is due to the control mode and not to
  // the position.
  SendMessage(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 40));
  // An absence proves something only after a click would have had time to arrive, so this comes
  // before the check.
  Barrier();
  EXPECT_TRUE(target.clicks.empty());
}

TEST_F(DesktopViewerTest, WinWTogglesFullScreenAt100PercentAndBack) {
  OpenViewer();
  const LONG windowStyle = GetWindowLong(window, GWL_STYLE);
  ASSERT_TRUE(windowStyle & WS_CAPTION);
  Key(VK_RWIN, true);
  Key('W', true);
  EXPECT_TRUE(viewer->FullScreen());
  EXPECT_TRUE(viewer->Actual());
  EXPECT_FALSE(GetWindowLong(window, GWL_STYLE) & WS_CAPTION);
  const SIZE full = WindowSize(window);
  EXPECT_EQ(full.cx, 320);
  EXPECT_EQ(full.cy, 240);
  // W is released before it is pressed again, so the second toggle comes from a fresh press with
  // the Windows key still held.
  Key('W', false);
  Key('W', true);
  EXPECT_FALSE(viewer->FullScreen());
  EXPECT_TRUE(GetWindowLong(window, GWL_STYLE) & WS_CAPTION);
  // Without the Windows key W is a key for the host.
  Key(VK_RWIN, false);
  Key('W', true);
  EXPECT_FALSE(viewer->FullScreen());
  // Losing the focus releases the Windows key: W alone does nothing.
  Key(VK_LWIN, true);
  // No key-up for the Windows key is sent here: deactivation alone has to clear the held state.
  SendMessage(window, WM_ACTIVATE, WA_INACTIVE, 0);
  Key('W', true);
  EXPECT_FALSE(viewer->FullScreen());
}

TEST_F(DesktopViewerTest, ClosedByTheHostShowsRedTextAndCloses) {
  OpenViewer();
  // The host ends the session: its module closes the viewer.
  hostDesk.OnUserLoggedOut("ctl");  // forget the viewer on the host side
  // A one-byte message holding just the close operation. It is handed straight to the controlling
  // module, so the caption and text can be checked at once, without pumping.
  desk::Envelope close{desk::Module::Desktop, "host", "ctl", {static_cast<std::uint8_t>(desk::DeskOp::Close)}};
  ctlDesk.OnEnvelope(close);
  EXPECT_EQ(Caption(window), "host - Desktop Control - Closed by Host");
  EXPECT_EQ(viewer->StatusText(), "Desktop session closed by Host.");
  EXPECT_EQ(viewer->StatusColour(), RGB(255, 0, 0));
  EXPECT_EQ(WindowSize(window).cx, 400);
  EXPECT_EQ(WindowSize(window).cy, 90);
  EXPECT_TRUE(PumpFor([&] { return !IsWindow(window); }));
}

TEST_F(DesktopViewerTest, AnErrorShowsRedTextAndTheWindowStays) {
  OpenViewer();
  gateway->DropSession("host");
  ASSERT_TRUE(PumpFor([&] { return Caption(window) == "host - Desktop Control - Disconnected"; }));
  EXPECT_EQ(viewer->StatusText(), "Desktop session terminated.");
  EXPECT_EQ(viewer->StatusColour(), RGB(255, 0, 0));
  EXPECT_EQ(WindowSize(window).cx, 400);
  EXPECT_EQ(WindowSize(window).cy, 90);
  // The condition never holds, so this pumps until its limit of 50 runs out and gives the window
  // the chance to close, as it does after a close by the host.
  PumpFor([] { return false; }, 50);
  EXPECT_TRUE(IsWindow(window));
}

TEST_F(DesktopViewerTest, LogoutClosesTheWindow) {
  OpenViewer();
  ctl->client.Deactivate();
  EXPECT_TRUE(PumpFor([&] { return !IsWindow(window); }));
}

TEST_F(DesktopViewerTest, AFileDroppedOnTheWindowLandsInTheHostsInbox) {
  OpenViewer();
  // On a POSIX system the backslash is an ordinary character, so this creates a file named "..\x"
  // inside the folder. The host must treat the backslash as a separator and keep only "x".
  const auto path = folder / "..\\x";
  std::ofstream(path) << "dropped";
  ASSERT_TRUE(plat::DeliverFileDrop(window, POINT{10, 10}, {path.string()}));
  const auto landed = std::filesystem::path(hostFiles.inbox) / "x";
  ASSERT_TRUE(PumpFor([&] { return std::filesystem::exists(landed); }));
  std::ifstream in(landed);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "dropped");
}

}  // namespace desktest
