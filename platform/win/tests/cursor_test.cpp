/*
 * Checks which cursor is shown as the mouse moves over windows and their frames, and how cursors
 * are loaded from standard ids, registered resources and files. The window tests mostly place a
 * topmost window at fixed screen coordinates, inject a move, and then compare GetCursor() or a log
 * of the messages received. The current cursor outlives a single test, so the fixture sets it back
 * to the arrow before each one. The loading tests need no window and compare handles, hot spots
 * and standard ids instead.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "plat/dialog.h"
#include "plat/gdi.h"
#include "plat/resource.h"
#include "plat/testdriver.h"
#include "plat/win.h"
#include "win_test_util.h"

using wintest::TestWindow;
namespace drv = plat::test;

namespace {

struct Event {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
  // Compares all four fields, so a whole log can be checked against an expected list, order
  // included.
  bool operator==(const Event&) const = default;
};

// Records WM_SETCURSOR and WM_MOUSEMOVE in one shared log, then does the default.
wintest::Handler Recording(std::vector<Event>& log) {
  // The log is held by reference and must outlive the windows writing to it; the tests declare it
  // before them, so it is destroyed after them.
  return [&log](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    // Logging comes before the default handling because that may pass WM_SETCURSOR on to the
    // parent. The child's entry therefore precedes the parent's.
    if (m == WM_SETCURSOR || m == WM_MOUSEMOVE) log.push_back(Event{h, m, wp, lp});
    return wintest::Default(h, m, wp, lp);
  };
}

HCURSOR Standard(LPCSTR id) { return LoadCursor(nullptr, id); }

// A window class whose windows show the I-beam over their client area.
const char* IBeamClass() {
  // The static initialiser runs once, so the class is registered on the first call and later calls
  // just return its name.
  static const char* name = [] {
    WNDCLASS wc{};
    wc.lpfnWndProc = wintest::FunctionProc;
    wc.hCursor = Standard(IDC_IBEAM);
    wc.lpszClassName = "CursorTestIBeam";
    RegisterClass(&wc);
    return "CursorTestIBeam";
  }();
  return name;
}

// Owns a window of the I-beam class together with its handler. The handler lives on the heap
// because its address is handed to the window at creation and has to stay the same. The destructor
// body destroys the window before the handler member is freed, so messages sent during destruction
// still find it.
class IBeamWindow {
 public:
  IBeamWindow(wintest::Handler handler, DWORD style, HWND parent)
      : handler_(std::make_unique<wintest::Handler>(std::move(handler))) {
    hwnd_ = CreateWindowEx(0, IBeamClass(), "", style, 0, 0, 10, 10, parent, nullptr, nullptr, handler_.get());
  }
  ~IBeamWindow() {
    // The window may already be gone, for instance with its parent, so it is checked first.
    if (IsWindow(hwnd_)) DestroyWindow(hwnd_);
  }
  HWND hwnd() const { return hwnd_; }

 private:
  std::unique_ptr<wintest::Handler> handler_;
  HWND hwnd_ = nullptr;
};

void MoveTo(int x, int y) {
  plat::InjectMouseMove(x, y);
  // The injected move takes effect when the thread handles it, so pumping here lets callers check
  // the result at once.
  drv::Pump();
}

// The cursor state is the process's own; each test starts from the arrow.
class Cursor : public ::testing::Test {
 protected:
  void SetUp() override { SetCursor(Standard(IDC_ARROW)); }
};

TEST_F(Cursor, SetCursorReachesTheWindowUnderTheMouseBeforeTheMoveAndGoesUpToItsParent) {
  std::vector<Event> log;
  TestWindow parent(Recording(log), WS_POPUP | WS_VISIBLE);
  SetWindowPos(parent.hwnd(), HWND_TOPMOST, 700, 200, 200, 150, SWP_NOACTIVATE);
  TestWindow child(Recording(log), WS_CHILD | WS_VISIBLE, parent.hwnd());
  SetWindowPos(child.hwnd(), nullptr, 10, 10, 100, 80, SWP_NOZORDER);
  MoveTo(700 + 30, 200 + 40);
  const LPARAM setLp = MAKELPARAM(HTCLIENT, WM_MOUSEMOVE);
  const WPARAM under = reinterpret_cast<WPARAM>(child.hwnd());
  // The parent's entry still names the child in wParam, as the window under the mouse. The move
  // comes last, in the child's client coordinates: 730 - 700 - 10 = 20 and 240 - 200 - 10 = 30.
  const std::vector<Event> expected{{child.hwnd(), WM_SETCURSOR, under, setLp},
                                    {parent.hwnd(), WM_SETCURSOR, under, setLp},
                                    {child.hwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(20, 30)}};
  EXPECT_EQ(log, expected);
}

TEST_F(Cursor, FrameAndClientPickTheirCursors) {
  IBeamWindow w({}, WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr);
  SetWindowPos(w.hwnd(), HWND_TOPMOST, 300, 300, 300, 200, SWP_NOACTIVATE);
  const RECT r = drv::ScreenRect(w.hwnd());
  const int midX = (r.left + r.right) / 2, midY = (r.top + r.bottom) / 2;
  struct Case {
    POINT at;
    LPARAM hit;
    HCURSOR cursor;
  };
  // The points lie just inside the edges. The right and bottom of a RECT are exclusive, so
  // subtracting 2 gives the last pixel but one.
  const Case cases[] = {
      {{midX, midY}, HTCLIENT, Standard(IDC_IBEAM)},
      {{r.left + 1, midY}, HTLEFT, Standard(IDC_SIZEWE)},
      {{r.right - 2, midY}, HTRIGHT, Standard(IDC_SIZEWE)},
      {{midX, r.bottom - 2}, HTBOTTOM, Standard(IDC_SIZENS)},
      {{r.right - 2, r.bottom - 2}, HTBOTTOMRIGHT, Standard(IDC_SIZENWSE)},
      {{r.left + 1, r.top + 1}, HTTOPLEFT, Standard(IDC_SIZENWSE)},
  };
  for (const Case& c : cases) {
    // Checking the hit code first tells a wrong frame zone from a wrong choice of cursor.
    ASSERT_EQ(SendMessage(w.hwnd(), WM_NCHITTEST, 0, MAKELPARAM(c.at.x, c.at.y)), c.hit);
    // Clearing the cursor makes each case prove its own move. Otherwise HTRIGHT could pass on the
    // IDC_SIZEWE left by HTLEFT.
    SetCursor(nullptr);
    MoveTo(c.at.x, c.at.y);
    EXPECT_EQ(GetCursor(), c.cursor) << "hit code " << c.hit;
  }
}

TEST_F(Cursor, AWindowWithoutAClassCursorLeavesTheCursorAlone) {
  TestWindow w({}, WS_POPUP | WS_VISIBLE);
  SetWindowPos(w.hwnd(), HWND_TOPMOST, 700, 500, 100, 100, SWP_NOACTIVATE);
  // A cursor other than the fixture's arrow, so that a reset to the arrow would show up.
  const HCURSOR wait = Standard(IDC_WAIT);
  SetCursor(wait);
  MoveTo(750, 550);
  EXPECT_EQ(GetCursor(), wait);
}

TEST_F(Cursor, AParentThatAnswersTrueKeepsItsCursor) {
  const HCURSOR hand = Standard(IDC_HAND);
  bool parentClaims = true;
  TestWindow parent([&](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    // The message arrives here through the child's default handling. Answering TRUE ends it there,
    // before the child's class cursor is applied.
    if (m == WM_SETCURSOR && parentClaims) {
      SetCursor(hand);
      return TRUE;
    }
    return wintest::Default(h, m, wp, lp);
  }, WS_POPUP | WS_VISIBLE);
  SetWindowPos(parent.hwnd(), HWND_TOPMOST, 100, 500, 200, 150, SWP_NOACTIVATE);
  IBeamWindow child({}, WS_CHILD | WS_VISIBLE, parent.hwnd());
  SetWindowPos(child.hwnd(), nullptr, 10, 10, 100, 80, SWP_NOZORDER);
  MoveTo(100 + 30, 500 + 30);
  EXPECT_EQ(GetCursor(), hand);
  parentClaims = false;  // now the child's class cursor wins
  // One pixel further, so that this is a real move and the cursor is decided anew.
  MoveTo(100 + 31, 500 + 30);
  EXPECT_EQ(GetCursor(), Standard(IDC_IBEAM));
}

TEST_F(Cursor, AWindowThatSetsItsOwnCursorKeepsIt) {
  const HCURSOR hand = Standard(IDC_HAND);
  IBeamWindow w([&](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    // The low word of lParam is the hit code. Returning TRUE without the default handling keeps
    // the class's I-beam from replacing the hand.
    if (m == WM_SETCURSOR && LOWORD(lp) == HTCLIENT) {
      SetCursor(hand);
      return TRUE;
    }
    return wintest::Default(h, m, wp, lp);
  }, WS_POPUP | WS_VISIBLE, nullptr);
  SetWindowPos(w.hwnd(), HWND_TOPMOST, 400, 100, 100, 100, SWP_NOACTIVATE);
  MoveTo(450, 150);
  EXPECT_EQ(GetCursor(), hand);
}

// A drag sets its own cursor and holds the capture; moves must not reset it.
TEST_F(Cursor, TheCaptureWindowKeepsTheCursorItSet) {
  std::vector<Event> log;
  IBeamWindow w(Recording(log), WS_POPUP | WS_VISIBLE, nullptr);
  SetWindowPos(w.hwnd(), HWND_TOPMOST, 400, 300, 100, 100, SWP_NOACTIVATE);
  SetCapture(w.hwnd());
  const HCURSOR no = Standard(IDC_NO);
  SetCursor(no);
  MoveTo(450, 350);
  ReleaseCapture();
  EXPECT_EQ(GetCursor(), no);
  // The single entry is the move itself: no WM_SETCURSOR was sent while the window held the
  // capture.
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].msg, static_cast<UINT>(WM_MOUSEMOVE));
}

TEST_F(Cursor, SetCursorReturnsThePreviousAndShowCursorCounts) {
  const HCURSOR arrow = Standard(IDC_ARROW), cross = Standard(IDC_CROSS);
  // The arrow expected here is the one set by the fixture.
  EXPECT_EQ(SetCursor(cross), arrow);
  EXPECT_EQ(SetCursor(nullptr), cross);
  EXPECT_EQ(GetCursor(), nullptr);
  // The counts are compared with the starting value, and two hides are matched by two shows so
  // that later tests find the count unchanged.
  const int start = plat::GetCursorShowCount();
  EXPECT_EQ(ShowCursor(FALSE), start - 1);
  EXPECT_EQ(ShowCursor(FALSE), start - 2);
  EXPECT_EQ(ShowCursor(TRUE), start - 1);
  EXPECT_EQ(ShowCursor(TRUE), start);
  EXPECT_EQ(plat::GetCursorShowCount(), start);
}

TEST(StandardCursors, AreSharedAndKnownByTheirNumber) {
  const LPCSTR ids[] = {IDC_ARROW, IDC_HAND, IDC_IBEAM, IDC_WAIT, IDC_CROSS, IDC_SIZEWE,
                        IDC_SIZENS, IDC_SIZEALL, IDC_NO, IDC_APPSTARTING};
  std::vector<HCURSOR> seen;
  for (LPCSTR id : ids) {
    const HCURSOR c = LoadCursor(nullptr, id);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(LoadCursor(nullptr, id), c);
    EXPECT_EQ(LoadImage(nullptr, id, IMAGE_CURSOR, 0, 0, LR_SHARED), c);
    // Standard ids are small numbers carried in a pointer type, so the cast gets the number back.
    EXPECT_EQ(plat::StandardCursorId(c), static_cast<int>(reinterpret_cast<ULONG_PTR>(id)));
    // No earlier id may have produced this handle, so two ids sharing one cursor would fail.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), c), 0);
    seen.push_back(c);
  }
  EXPECT_EQ(LoadCursor(nullptr, MAKEINTRESOURCE(32000)), nullptr);
  EXPECT_EQ(LoadCursor(nullptr, "not-a-number"), nullptr);
}

// An 8x8 32-bit cursor with its hot spot at (3, 5).
std::vector<BYTE> MakeCursorFile() {
  const int size = 8;
  std::vector<BYTE> out;
  // Writes the low byte first, as the file format requires; u32 builds on it with the low half
  // first.
  auto u16 = [&](unsigned v) { out.push_back(BYTE(v)); out.push_back(BYTE(v >> 8)); };
  auto u32 = [&](std::uint32_t v) { u16(v & 0xFFFF); u16(v >> 16); };
  // For size 8 this is 40 + 256 + 32 = 328: header, colour pixels and mask. A mask row needs only
  // one byte for its 8 pixels but is padded to 4.
  const std::uint32_t imageBytes = 40 + size * size * 4 + size * 4;
  u16(0); u16(2); u16(1);                                        // header: a cursor with one image
  out.push_back(size); out.push_back(size); out.push_back(0); out.push_back(0);
  u16(3); u16(5); u32(imageBytes); u32(6 + 16);                  // hot spot, size, offset
  u32(40); u32(size); u32(size * 2); u16(1); u16(32); u32(0);    // bitmap header (height doubled)
  u32(0); u32(0); u32(0); u32(0); u32(0);
  for (int i = 0; i < size * size; ++i) u32(0xFF2040C0u);        // opaque colour
  for (int i = 0; i < size * 4; ++i) out.push_back(0);           // AND mask: all shown
  return out;
}

TEST(CursorResources, LoadWithTheirHotSpot) {
  // The resource below keeps only a pointer to these bytes, so they are static and outlive the
  // test.
  static const std::vector<BYTE> bytes = MakeCursorFile();
  constexpr UINT kId = 4711;
  plat::BinaryResource res;
  res.kind = plat::ResourceKind::Cursor;
  res.id = kId;
  res.bytes = bytes.data();
  res.size = bytes.size();
  plat::RegisterBinary(res);

  auto expectHotSpot = [](HCURSOR c) {
    plat::Image image;
    ASSERT_TRUE(plat::GetIconImage(c, &image));
    EXPECT_EQ(image.width, 8);
    EXPECT_EQ(image.hotSpot.x, 3);
    EXPECT_EQ(image.hotSpot.y, 5);
  };
  const HCURSOR shared = LoadCursor(nullptr, MAKEINTRESOURCE(kId));
  ASSERT_NE(shared, nullptr);
  expectHotSpot(shared);
  EXPECT_EQ(LoadCursor(nullptr, MAKEINTRESOURCE(kId)), shared);
  // Zero marks a cursor that is not one of the standard ones.
  EXPECT_EQ(plat::StandardCursorId(shared), 0);

  // Without LR_SHARED the load gives a separate handle that belongs to the caller, so it is
  // destroyed here while the shared one is left alone.
  auto own = static_cast<HCURSOR>(LoadImage(nullptr, MAKEINTRESOURCE(kId), IMAGE_CURSOR, 0, 0, 0));
  ASSERT_NE(own, nullptr);
  EXPECT_NE(own, shared);
  expectHotSpot(own);
  DestroyCursor(own);

  const auto path = std::filesystem::temp_directory_path() / ("cursor_test_" + std::to_string(::getpid()) + ".cur");
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  auto fromFile = static_cast<HCURSOR>(LoadImage(nullptr, path.c_str(), IMAGE_CURSOR, 0, 0, LR_LOADFROMFILE));
  // Removed before the assertion, which could leave the test early and the file behind. The hot
  // spot is then read with the file already gone.
  std::filesystem::remove(path);
  ASSERT_NE(fromFile, nullptr);
  expectHotSpot(fromFile);
  DestroyCursor(fromFile);

  EXPECT_EQ(LoadCursor(nullptr, MAKEINTRESOURCE(kId + 1)), nullptr);
  // The id alone is not enough: asking for a bitmap must not find the cursor registered under the
  // same number.
  EXPECT_EQ(LoadImage(nullptr, MAKEINTRESOURCE(kId), IMAGE_BITMAP, 0, 0, 0), nullptr);
}

}  // namespace
