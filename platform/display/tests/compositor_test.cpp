/*
 * Checks how overlapping windows are combined into one screen image, using a headless display of
 * 200 by 150 pixels. The display is started once for the suite and shared by the tests. Each test
 * creates solid-coloured popups, captures the screen and compares single pixels with the colour
 * expected on top. A captured image is a snapshot, so tests that move, raise or hide a window
 * capture again before checking.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "plat/display.h"

namespace {

LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }

class Compositor : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("PLMT_DISPLAY", "headless", 1);
    plat::SetScreenSize(200, 150);
    WNDCLASS wc{};
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = "CompositorTestWindow";
    RegisterClassA(&wc);
    ASSERT_EQ(plat::StartDisplay(), plat::DisplayBackend::Headless);
  }
  static void TearDownTestSuite() { plat::StopDisplay(); }

  // Leaves the shared desktop without this test's windows, so they can't cover pixels that a later
  // test reads. Handles are destroyed in vector order, which matters when one window owns another.
  void TearDown() override {
    for (HWND h : windows_) DestroyWindow(h);
  }

  HWND Window(int x, int y, int w, int h, COLORREF fill, DWORD exStyle = 0) {
    HWND hwnd = CreateWindowExA(exStyle, "CompositorTestWindow", "", WS_POPUP | WS_VISIBLE, x, y, w, h, nullptr,
                                nullptr, nullptr, nullptr);
    EXPECT_NE(hwnd, nullptr);
    // The class has no background brush and Proc paints nothing itself, so the fill is drawn
    // directly here, in client coordinates.
    Paint(hwnd, RECT{0, 0, w, h}, fill);
    windows_.push_back(hwnd);
    return hwnd;
  }
  static void Paint(HWND hwnd, RECT r, COLORREF c) {
    HDC dc = GetDC(hwnd);
    HBRUSH b = CreateSolidBrush(c);
    FillRect(dc, &r, b);
    DeleteObject(b);
    ReleaseDC(hwnd, dc);
  }
  // Pixels hold red in bits 16-23 and blue in the low byte, while COLORREF has them the other way
  // round. 0xFF0C2238 becomes RGB(12, 34, 56); the alpha byte is dropped. The point must lie
  // inside the image, as nothing checks it.
  static COLORREF At(const plat::Image& img, int x, int y) {
    std::uint32_t p = img.pixels[size_t(y) * img.width + x];
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }

  std::vector<HWND> windows_;
};

TEST_F(Compositor, OverlappingWindowsInZOrder) {
  HWND back = Window(10, 10, 60, 40, RGB(255, 0, 0));
  HWND front = Window(40, 20, 60, 40, RGB(0, 0, 255));
  plat::Image screen;
  ASSERT_TRUE(plat::CaptureScreen(&screen));
  ASSERT_EQ(screen.width, 200);
  EXPECT_EQ(At(screen, 5, 5), plat::kDesktopColour);
  EXPECT_EQ(At(screen, 15, 15), RGB(255, 0, 0));
  // The windows overlap at x 40-69 and y 20-49, so this point belongs to both and shows which is
  // in front.
  EXPECT_EQ(At(screen, 50, 30), RGB(0, 0, 255));
  EXPECT_EQ(At(screen, 95, 55), RGB(0, 0, 255));
  // Bringing the back window to the top changes what the overlap shows.
  SetWindowPos(back, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  ASSERT_TRUE(plat::CaptureScreen(&screen));
  EXPECT_EQ(At(screen, 50, 30), RGB(255, 0, 0));
  // A hidden window is not shown.
  ShowWindow(back, SW_HIDE);
  ASSERT_TRUE(plat::CaptureScreen(&screen));
  EXPECT_EQ(At(screen, 15, 15), plat::kDesktopColour);
  EXPECT_EQ(At(screen, 50, 30), RGB(0, 0, 255));
  (void)front;
}

TEST_F(Compositor, OwnedPopupIsShownOverItsOwner) {
  HWND owner = Window(0, 0, 50, 50, RGB(10, 10, 10));
  HWND popup = CreateWindowExA(WS_EX_TOPMOST, "CompositorTestWindow", "", WS_POPUP | WS_VISIBLE, 20, 20, 10, 10,
                               owner, nullptr, nullptr, nullptr);
  ASSERT_NE(popup, nullptr);
  // Goes first so that TearDown destroys the popup before its owner. Destroying an owner also
  // destroys the windows it owns, which would leave a stale handle in the list.
  windows_.insert(windows_.begin(), popup);
  Paint(popup, RECT{0, 0, 10, 10}, RGB(250, 250, 0));
  plat::Image screen;
  ASSERT_TRUE(plat::CaptureScreen(&screen));
  EXPECT_EQ(At(screen, 25, 25), RGB(250, 250, 0));
  EXPECT_EQ(At(screen, 5, 5), RGB(10, 10, 10));
}

TEST_F(Compositor, WindowRegionCutsTheWindow) {
  HWND w = Window(20, 20, 40, 40, RGB(0, 200, 0));
  // The system owns the region after a successful call, so it must not be deleted here.
  SetWindowRgn(w, CreateEllipticRgn(0, 0, 40, 40), TRUE);
  plat::Image screen;
  ASSERT_TRUE(plat::CaptureScreen(&screen));
  EXPECT_EQ(At(screen, 40, 40), RGB(0, 200, 0));
  // This is (1, 1) in the window: about 27 pixels from the centre at (20, 20), outside the radius
  // of 20.
  EXPECT_EQ(At(screen, 21, 21), plat::kDesktopColour);
  plat::Image shot;
  ASSERT_TRUE(plat::CaptureWindow(w, &shot));
  EXPECT_EQ(shot.pixels[0] >> 24, 0u);
  // Row 20, column 20 of a 40-pixel-wide image, the centre of the ellipse.
  EXPECT_EQ(shot.pixels[20 * 40 + 20] >> 24, 255u);
}

TEST_F(Compositor, LayeredAlphaAndColourKey) {
  Window(0, 0, 100, 100, RGB(0, 0, 0));
  HWND glass = Window(10, 10, 30, 30, RGB(200, 100, 0), WS_EX_LAYERED);
  SetLayeredWindowAttributes(glass, 0, 128, LWA_ALPHA);
  HWND keyed = Window(50, 10, 30, 30, RGB(255, 0, 255), WS_EX_LAYERED);
  Paint(keyed, RECT{0, 0, 10, 10}, RGB(0, 255, 0));
  SetLayeredWindowAttributes(keyed, RGB(255, 0, 255), 255, LWA_COLORKEY);
  plat::Image screen;
  ASSERT_TRUE(plat::CaptureScreen(&screen));
  COLORREF half = At(screen, 20, 20);
  // Over black only the glass contributes: 200 * 128 / 255 is about 100, and green 100 gives about
  // 50. The tolerance allows for rounding.
  EXPECT_NEAR(GetRValue(half), 100, 2);
  EXPECT_NEAR(GetGValue(half), 50, 2);
  EXPECT_EQ(At(screen, 55, 15), RGB(0, 255, 0));
  EXPECT_EQ(At(screen, 70, 30), RGB(0, 0, 0));  // magenta left out: the window below shows
}

// A full-screen picture hides what lies under it; a keyed window over it
// shows the picture where its key colour is.
TEST_F(Compositor, AFullScreenWindowHidesTheWindowsUnderIt) {
  Window(0, 0, 50, 50, RGB(200, 0, 0));
  HWND picture = Window(0, 0, 200, 150, RGB(0, 0, 200));
  HWND keyed = Window(10, 10, 40, 40, RGB(255, 0, 255), WS_EX_LAYERED);
  Paint(keyed, RECT{0, 0, 10, 10}, RGB(0, 255, 0));
  SetLayeredWindowAttributes(keyed, RGB(255, 0, 255), 255, LWA_COLORKEY);
  plat::Image screen;
  ASSERT_TRUE(plat::CaptureScreen(&screen));
  EXPECT_EQ(At(screen, 5, 5), RGB(0, 0, 200));
  EXPECT_EQ(At(screen, 15, 15), RGB(0, 255, 0));
  EXPECT_EQ(At(screen, 30, 30), RGB(0, 0, 200));
  EXPECT_EQ(At(screen, 150, 100), RGB(0, 0, 200));
  // Moved off the screen's corner, it no longer hides the window under it.
  SetWindowPos(picture, nullptr, 1, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  ASSERT_TRUE(plat::CaptureScreen(&screen));
  // The picture now starts at x = 1, so only column 0 uncovers the red window.
  EXPECT_EQ(At(screen, 0, 5), RGB(200, 0, 0));
  EXPECT_EQ(At(screen, 5, 5), RGB(0, 0, 200));
}

TEST_F(Compositor, ScreenDCReadsTheScreenAndScreenshotsAreFiles) {
  Window(30, 30, 20, 20, RGB(12, 34, 56));
  plat::Image screen;
  ASSERT_TRUE(plat::CaptureScreen(&screen));
  HDC dc = plat::CreateScreenDC();
  EXPECT_EQ(GetPixel(dc, 35, 35), RGB(12, 34, 56));
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 200);
  DeleteDC(dc);
  std::string path = testing::TempDir() + "/screen_shot.png";
  ASSERT_TRUE(plat::SaveScreenshotPng(path));
  plat::Image back;
  ASSERT_TRUE(plat::LoadImageFile(path, &back));
  // PNG is lossless, so the colour must match exactly after the round trip.
  EXPECT_EQ(At(back, 35, 35), RGB(12, 34, 56));
  std::remove(path.c_str());
}

}  // namespace
