/*
 * Exercises the windowing calls of plat/win.h on real windows and checks their return values, the
 * messages they cause and the state they leave. Tests mostly create TestWindow objects whose
 * handlers write into local variables, then make a call and compare. Locals captured by reference
 * are declared before the window, because its destruction still sends messages to the handler.
 * Recorded lists are cleared after the setup, so that only the step under test counts. Sent
 * messages arrive during the call, while posted messages and painting need PumpPending or
 * PeekMessage.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "plat/globalmem.h"
#include "plat/handle.h"
#include "plat/testdriver.h"
#include "plat/win.h"
#include "win_test_util.h"

using wintest::TestWindow;

namespace {

// Visible from creation and without a frame, so tests need no ShowWindow call first.
constexpr DWORD kPopup = WS_POPUP | WS_VISIBLE;

// Walks the top-level windows from the top down and keeps those listed, so unrelated windows on
// the desktop do not disturb a comparison. Child windows are not on this walk; a result of size 0
// therefore shows that a window is not top-level.
std::vector<HWND> TopOrderOf(std::initializer_list<HWND> among) {
  std::vector<HWND> order;
  for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT))
    for (HWND a : among)
      if (a == h) order.push_back(h);
  return order;
}

// Records the messages a window receives (only those in `watch`).
using Seen = std::vector<std::pair<HWND, UINT>>;

// The function from Handler() captures `this`, so the recorder must stay in place and outlive the
// windows that use it.
struct Recorder {
  std::vector<UINT> watch;
  std::vector<std::pair<HWND, UINT>> seen;
  wintest::Handler Handler() {
    return [this](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
      for (UINT w : watch)
        if (w == m) seen.emplace_back(h, m);
      // Recording does not consume the message: default handling still runs, so creation, for
      // example, goes on as usual.
      return wintest::Default(h, m, wp, lp);
    };
  }
};

TEST(Window, HandlesCarryTheProcessAndPrintAsDecimal) {
  TestWindow a, b;
  EXPECT_EQ(plat::WindowHandleProcess(a.hwnd()), static_cast<DWORD>(getpid()));
  EXPECT_NE(a.hwnd(), b.hwnd());
  // The text must be plain decimal digits and convert back to the same handle. Trailing letters
  // and a number too large for a handle both give null instead of a partial or wrapped value.
  const std::string text = plat::WindowHandleToString(a.hwnd());
  EXPECT_EQ(text.find_first_not_of("0123456789"), std::string::npos);
  EXPECT_EQ(plat::WindowHandleFromString(text), a.hwnd());
  EXPECT_EQ(plat::WindowHandleFromString("12x"), nullptr);
  EXPECT_EQ(plat::WindowHandleFromString("99999999999999999999999"), nullptr);
}

TEST(Window, CreationAndDestructionSendMessagesInOrder) {
  Recorder rec{{WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW, WM_DESTROY, WM_NCDESTROY}, {}};
  HWND parent, child;
  {
    TestWindow p(rec.Handler(), kPopup);
    // Parent and child share one recorder, so the list shows how the messages of the two windows
    // interleave.
    TestWindow c(rec.Handler(), WS_CHILD | WS_VISIBLE, p.hwnd(), "child", 5);
    parent = p.hwnd();
    child = c.hwnd();
    const std::vector<std::pair<HWND, UINT>> created{
        {parent, WM_NCCREATE}, {parent, WM_CREATE}, {parent, WM_SIZE}, {parent, WM_MOVE}, {parent, WM_SHOWWINDOW},
        {child, WM_NCCREATE},  {child, WM_CREATE},  {child, WM_SIZE},  {child, WM_MOVE},  {child, WM_SHOWWINDOW}};
    EXPECT_EQ(rec.seen, created);
    rec.seen.clear();
    DestroyWindow(parent);  // takes the child with it
    const std::vector<std::pair<HWND, UINT>> destroyed{
        {parent, WM_SHOWWINDOW}, {parent, WM_DESTROY}, {child, WM_DESTROY}, {child, WM_NCDESTROY}, {parent, WM_NCDESTROY}};
    // Hiding on the way out sends no WM_SHOWWINDOW here.
    std::vector<std::pair<HWND, UINT>> got;
    // WM_SHOWWINDOW is left out on both sides: this loop drops it from the recorded list, and
    // begin() + 1 skips the first expected entry. Four entries remain to compare: WM_DESTROY goes
    // parent first, WM_NCDESTROY child first.
    for (auto& e : rec.seen)
      if (e.second != WM_SHOWWINDOW) got.push_back(e);
    EXPECT_EQ(got, Seen(destroyed.begin() + 1, destroyed.end()));
    EXPECT_FALSE(IsWindow(child));
  }
  // A WM_CREATE answer of -1 refuses the window.
  wintest::Handler refuse = [](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    return m == WM_CREATE ? -1 : DefWindowProc(h, m, wp, lp);
  };
  EXPECT_EQ(CreateWindowEx(0, wintest::ClassName(), "no", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, &refuse), nullptr);
  EXPECT_EQ(CreateWindowEx(0, "NoSuchClass", "no", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
  // Read directly after the failing creation, since a later call could replace the error code.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
  // A WS_CHILD window needs a parent, so creation without one must fail.
  EXPECT_EQ(CreateWindowEx(0, wintest::ClassName(), "orphan child", WS_CHILD, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
}

TEST(Window, ZOrderTopBottomTopmostAndDirectlyBehind) {
  // The order from top to bottom starts as c, b, a. Sending c to the bottom gives b, a, c, and
  // placing b behind a gives a, b, c.
  TestWindow a({}, kPopup), b({}, kPopup), c({}, kPopup);
  // Newest on top.
  EXPECT_EQ(TopOrderOf({a.hwnd(), b.hwnd(), c.hwnd()}), (std::vector<HWND>{c.hwnd(), b.hwnd(), a.hwnd()}));
  SetWindowPos(c.hwnd(), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(TopOrderOf({a.hwnd(), b.hwnd(), c.hwnd()}), (std::vector<HWND>{b.hwnd(), a.hwnd(), c.hwnd()}));
  SetWindowPos(b.hwnd(), a.hwnd(), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);  // directly behind a
  EXPECT_EQ(TopOrderOf({a.hwnd(), b.hwnd(), c.hwnd()}), (std::vector<HWND>{a.hwnd(), b.hwnd(), c.hwnd()}));
  // Lifts c above the normal windows, giving c, a, b; raising b afterwards can only reach second
  // place, giving c, b, a.
  SetWindowPos(c.hwnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_TRUE(plat::test::ExStyle(c.hwnd()) & WS_EX_TOPMOST);
  // Bringing a normal window to the top keeps it below the topmost band.
  SetWindowPos(b.hwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(TopOrderOf({a.hwnd(), b.hwnd(), c.hwnd()}), (std::vector<HWND>{c.hwnd(), b.hwnd(), a.hwnd()}));
  // Although d is the newest window, it is not topmost and so starts below c.
  TestWindow d({}, kPopup);
  EXPECT_EQ(TopOrderOf({c.hwnd(), d.hwnd()}), (std::vector<HWND>{c.hwnd(), d.hwnd()}));
  SetWindowPos(c.hwnd(), HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_FALSE(plat::test::ExStyle(c.hwnd()) & WS_EX_TOPMOST);
}

TEST(Window, OwnedWindowsStayAboveTheirOwner) {
  TestWindow owner({}, kPopup);
  TestWindow tool({}, kPopup, owner.hwnd());  // a pop-up with a parent is owned
  TestWindow other({}, kPopup);
  EXPECT_EQ(GetWindow(tool.hwnd(), GW_OWNER), owner.hwnd());
  EXPECT_EQ(GetParent(tool.hwnd()), owner.hwnd());
  EXPECT_EQ(TopOrderOf({owner.hwnd(), tool.hwnd(), other.hwnd()}),
            (std::vector<HWND>{other.hwnd(), tool.hwnd(), owner.hwnd()}));
  // Raising the owner has to lift its tool window too: other, tool, owner becomes tool, owner,
  // other.
  SetWindowPos(owner.hwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(TopOrderOf({owner.hwnd(), tool.hwnd(), other.hwnd()}),
            (std::vector<HWND>{tool.hwnd(), owner.hwnd(), other.hwnd()}));
  // Destroying the owner takes its owned windows along.
  DestroyWindow(owner.hwnd());
  EXPECT_FALSE(IsWindow(tool.hwnd()));
}

TEST(Window, SetParentAndChildPopupStyleChanges) {
  Recorder rec{{WM_STYLECHANGING, WM_STYLECHANGED}, {}};
  TestWindow host({}, kPopup);
  TestWindow floating(rec.Handler(), kPopup, nullptr, "floating");
  // SWP_NOZORDER makes the null insert-after argument irrelevant. The 300 set here is the x value
  // checked again after the window is docked.
  SetWindowPos(floating.hwnd(), nullptr, 300, 200, 50, 40, SWP_NOZORDER | SWP_NOACTIVATE);

  // Pop-up -> child of host, as a program turns a floating panel into a docked one.
  SetWindowLong(floating.hwnd(), GWL_STYLE, static_cast<LONG>((plat::test::Style(floating.hwnd()) & ~WS_POPUP) | WS_CHILD));
  // One style change sends one WM_STYLECHANGING and one WM_STYLECHANGED, hence two entries.
  EXPECT_EQ(rec.seen.size(), 2u);
  // SetParent returns the previous parent, which for a top-level window is the desktop. It does
  // not alter WS_CHILD or WS_POPUP itself, which is why the style is changed separately before it.
  EXPECT_EQ(SetParent(floating.hwnd(), host.hwnd()), GetDesktopWindow());
  EXPECT_EQ(GetParent(floating.hwnd()), host.hwnd());
  EXPECT_TRUE(IsChild(host.hwnd(), floating.hwnd()));
  EXPECT_EQ(GetWindow(host.hwnd(), GW_CHILD), floating.hwnd());
  // The position stays the same number, now relative to the host's client area.
  POINT origin{0, 0};
  // Converts the host's client corner to screen coordinates. If that corner is at x = 10, the
  // docked window must have its left edge at 310.
  ClientToScreen(host.hwnd(), &origin);
  EXPECT_EQ(plat::test::ScreenRect(floating.hwnd()).left, origin.x + 300);
  EXPECT_EQ(TopOrderOf({floating.hwnd()}).size(), 0u);

  // And back.
  SetWindowLong(floating.hwnd(), GWL_STYLE, static_cast<LONG>((plat::test::Style(floating.hwnd()) & ~WS_CHILD) | WS_POPUP));
  // A null new parent makes the window top-level again, and the host is returned as the parent it
  // had.
  EXPECT_EQ(SetParent(floating.hwnd(), nullptr), host.hwnd());
  EXPECT_FALSE(IsChild(host.hwnd(), floating.hwnd()));
  EXPECT_EQ(GetWindow(host.hwnd(), GW_CHILD), nullptr);
  EXPECT_EQ(TopOrderOf({floating.hwnd()}).size(), 1u);
  // A window cannot become its own descendant's child.
  TestWindow inner({}, WS_CHILD | WS_VISIBLE, host.hwnd());
  // `inner` is a child of `host`, so this call would close a loop in the window tree; it must fail
  // and return null.
  EXPECT_EQ(SetParent(host.hwnd(), inner.hwnd()), nullptr);
  // With a null class only the title is compared, and `inner` kept TestWindow's default title
  // "test".
  EXPECT_EQ(FindWindowEx(host.hwnd(), nullptr, nullptr, "test"), inner.hwnd());
}

TEST(Window, ShowStateIsRememberedAndMaximiseRestores) {
  std::vector<WPARAM> sizes;
  TestWindow w([&](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (m == WM_SIZE) sizes.push_back(wp);
    return wintest::Default(h, m, wp, lp);
  });
  // ShowWindow returns whether the window was visible before the call, not whether the call
  // succeeded. That is why the first call gives false and the same call repeated gives true.
  EXPECT_FALSE(ShowWindow(w.hwnd(), SW_SHOW));  // was hidden
  EXPECT_TRUE(ShowWindow(w.hwnd(), SW_SHOW));
  const RECT normal = plat::test::ScreenRect(w.hwnd());
  sizes.clear();
  ShowWindow(w.hwnd(), SW_MAXIMIZE);
  EXPECT_TRUE(IsZoomed(w.hwnd()));
  EXPECT_EQ(plat::test::ScreenRect(w.hwnd()).right, GetSystemMetrics(SM_CXSCREEN));
  ASSERT_FALSE(sizes.empty());
  // Only the last WM_SIZE is checked, so extra size messages on the way to the maximised state do
  // no harm.
  EXPECT_EQ(sizes.back(), static_cast<WPARAM>(SIZE_MAXIMIZED));
  WINDOWPLACEMENT wp{};
  GetWindowPlacement(w.hwnd(), &wp);
  EXPECT_EQ(wp.showCmd, static_cast<UINT>(SW_SHOWMAXIMIZED));
  // The placement must keep reporting the position from before maximising, although the window now
  // fills the screen.
  EXPECT_EQ(wp.rcNormalPosition.left, normal.left);
  ShowWindow(w.hwnd(), SW_RESTORE);
  EXPECT_FALSE(IsZoomed(w.hwnd()));
  EXPECT_EQ(plat::test::ScreenRect(w.hwnd()).right, normal.right);
  EXPECT_TRUE(ShowWindow(w.hwnd(), SW_HIDE));
  EXPECT_FALSE(IsWindowVisible(w.hwnd()));
}

TEST(Window, FocusCaptureAndEnableNotices) {
  std::vector<std::pair<UINT, WPARAM>> notes;
  // Each window gets its own copy of this lambda, but all copies write to the same `notes`, so the
  // order across both windows can be checked. WM_CAPTURECHANGED is stored with 0, since only its
  // count matters here.
  auto noting = [&](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (m == WM_SETFOCUS || m == WM_KILLFOCUS) notes.emplace_back(m, wp);
    if (m == WM_CAPTURECHANGED) notes.emplace_back(m, 0);
    return wintest::Default(h, m, wp, lp);
  };
  TestWindow top({}, kPopup);
  TestWindow a(noting, WS_CHILD | WS_VISIBLE, top.hwnd(), "a", 1);
  TestWindow b(noting, WS_CHILD | WS_VISIBLE, top.hwnd(), "b", 2);
  SetFocus(a.hwnd());
  notes.clear();
  EXPECT_EQ(SetFocus(b.hwnd()), a.hwnd());
  EXPECT_EQ(GetFocus(), b.hwnd());
  // Focus on a child leaves its top-level window as the active one.
  EXPECT_EQ(GetActiveWindow(), top.hwnd());
  // Each message names the other window: WM_KILLFOCUS carries the one gaining the focus,
  // WM_SETFOCUS the one that lost it.
  const std::vector<std::pair<UINT, WPARAM>> swap{{WM_KILLFOCUS, reinterpret_cast<WPARAM>(b.hwnd())},
                                                  {WM_SETFOCUS, reinterpret_cast<WPARAM>(a.hwnd())}};
  EXPECT_EQ(notes, swap);
  EnableWindow(b.hwnd(), FALSE);  // a disabled window loses the focus
  EXPECT_EQ(GetFocus(), nullptr);
  // EnableWindow returns whether the window was disabled before the call, so true is expected
  // here.
  EXPECT_TRUE(EnableWindow(b.hwnd(), TRUE));  // it was disabled

  notes.clear();
  EXPECT_EQ(SetCapture(a.hwnd()), nullptr);
  // SetCapture returns the window that held the capture before, null for the first call and `a`
  // for this one.
  EXPECT_EQ(SetCapture(b.hwnd()), a.hwnd());
  ReleaseCapture();
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(notes.size(), 2u);  // a lost it to b, then b lost it
}

TEST(Window, SubclassingThroughTheWindowProcedure) {
  TestWindow w([](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    return m == WM_USER ? 10 : wintest::Default(h, m, wp, lp);
  });
  // Static because only a lambda without captures converts to a plain WNDPROC, so the old
  // procedure cannot be captured.
  static WNDPROC previous = nullptr;
  WNDPROC sub = [](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    const LRESULT base = CallWindowProc(previous, h, m, wp, lp);
    return m == WM_USER ? base + 1 : base;
  };
  // The call returns the replaced procedure, which must be in `previous` before the next message
  // reaches `sub`. WM_USER then gives 10 from the handler plus 1 from `sub`, so 11.
  previous = reinterpret_cast<WNDPROC>(SetWindowLongPtr(w.hwnd(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(sub)));
  EXPECT_EQ(SendMessage(w.hwnd(), WM_USER, 0, 0), 11);
  // Puts the old procedure back, after which WM_USER gives the handler's plain 10 again.
  SetWindowLongPtr(w.hwnd(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
  EXPECT_EQ(SendMessage(w.hwnd(), WM_USER, 0, 0), 10);
}

TEST(Window, TextIsCutOnCharacterBoundaries) {
  TestWindow w({}, kPopup, nullptr, "한글ab");  // two 3-byte characters
  // The size includes the terminating zero. Size 4 leaves 3 bytes, exactly one Korean character;
  // size 3 leaves only 2, so the result is empty rather than a broken character. Size 9 is the
  // first that holds all 8 bytes.
  struct Case {
    int size;
    std::string expect;
  } cases[] = {{1, ""}, {3, ""}, {4, "한"}, {7, "한글"}, {9, "한글ab"}, {100, "한글ab"}};
  for (const auto& c : cases) {
    char buf[100];
    const int n = GetWindowText(w.hwnd(), buf, c.size);
    EXPECT_EQ(std::string(buf, static_cast<std::size_t>(n)), c.expect) << c.size;
  }
  // The length is in bytes, 3 + 3 + 1 + 1 = 8, whereas the wide call below counts 4 UTF-16 units.
  EXPECT_EQ(GetWindowTextLength(w.hwnd()), 8);
  WCHAR wide[8];
  EXPECT_EQ(GetWindowTextW(w.hwnd(), wide, 8), 4);
  EXPECT_EQ(std::u16string(wide), u"한글ab");
}

TEST(Window, PaintComesAfterPostedMessagesAndValidates) {
  std::vector<UINT> order;
  RECT painted{};
  TestWindow w([&](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (m == WM_PAINT) {
      PAINTSTRUCT ps;
      // BeginPaint fills rcPaint and validates the update region. Without that the window would
      // still need painting, and WM_PAINT would keep coming.
      BeginPaint(h, &ps);
      painted = ps.rcPaint;
      EndPaint(h, &ps);
      order.push_back(m);
      return 0;
    }
    if (m == WM_USER) order.push_back(m);
    return wintest::Default(h, m, wp, lp);
  }, kPopup);
  // Uses up the paint due from creating a visible window, so that it does not count below.
  plat::PumpPending();
  order.clear();
  RECT r1{0, 0, 10, 10}, r2{20, 5, 30, 15};
  InvalidateRect(w.hwnd(), &r1, TRUE);
  InvalidateRect(w.hwnd(), &r2, TRUE);
  // Posted after both invalidations, yet expected first, because WM_PAINT is produced only once no
  // posted messages are waiting.
  PostMessage(w.hwnd(), WM_USER, 0, 0);
  plat::PumpPending();
  EXPECT_EQ(order, (std::vector<UINT>{WM_USER, WM_PAINT}));
  // The two rectangles are painted in one go, with rcPaint as their bounding box: (0,0,10,10) and
  // (20,5,30,15) give (0,0,30,15).
  EXPECT_EQ(painted.left, 0);
  EXPECT_EQ(painted.right, 30);
  EXPECT_EQ(painted.bottom, 15);
  RECT update;
  // No update region may be left after EndPaint.
  EXPECT_FALSE(GetUpdateRect(w.hwnd(), &update, FALSE));
  // A hidden window is not painted.
  ShowWindow(w.hwnd(), SW_HIDE);
  order.clear();
  InvalidateRect(w.hwnd(), nullptr, TRUE);
  plat::PumpPending();
  EXPECT_TRUE(order.empty());
}

TEST(Window, ClipboardTextAndTrayIcon) {
  TestWindow w;
  ASSERT_TRUE(OpenClipboard(w.hwnd()));
  EmptyClipboard();
  const char text[] = "복사 text";
  // `sizeof text` includes the terminating zero, so the block holds a complete C string.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof text);
  std::memcpy(GlobalLock(block), text, sizeof text);
  GlobalUnlock(block);
  EXPECT_EQ(SetClipboardData(CF_TEXT, block), block);  // the clipboard owns it now
  char notABlock[] = "raw";
  // Only handles of global memory are accepted; an ordinary pointer is refused.
  EXPECT_EQ(SetClipboardData(CF_TEXT, notABlock), nullptr);
  CloseClipboard();
  EXPECT_EQ(plat::GetClipboardText(), "복사 text");
  ASSERT_TRUE(OpenClipboard(nullptr));
  // Only CF_TEXT was set, so the wide form has to be converted from it.
  HANDLE wideBlock = GetClipboardData(CF_UNICODETEXT);
  ASSERT_NE(wideBlock, nullptr);
  auto* wide = static_cast<const WCHAR*>(GlobalLock(wideBlock));
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(std::u16string(wide), u"복사 text");
  // The text has 7 UTF-16 units; with the terminator that makes 8 units, or 16 bytes.
  EXPECT_EQ(GlobalSize(wideBlock), (std::u16string(u"복사 text").size() + 1) * sizeof(WCHAR));
  GlobalUnlock(wideBlock);
  // Wide text in, both forms out; the text of a block is read no further than its size.
  EmptyClipboard();
  EXPECT_EQ(GlobalSize(block), 0u);  // emptying freed the block given earlier
  // Has no terminating zero, so the conversion to CF_TEXT must take its length from the block's 4
  // bytes and still yield "ab".
  const char16_t unterminated[] = {u'a', u'b'};
  HGLOBAL wideIn = GlobalAlloc(GMEM_MOVEABLE, sizeof unterminated);
  std::memcpy(GlobalLock(wideIn), unterminated, sizeof unterminated);
  GlobalUnlock(wideIn);
  ASSERT_EQ(SetClipboardData(CF_UNICODETEXT, wideIn), wideIn);
  EXPECT_STREQ(static_cast<const char*>(GlobalLock(GetClipboardData(CF_TEXT))), "ab");
  GlobalUnlock(GetClipboardData(CF_TEXT));
  CloseClipboard();
  EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);  // closed
  plat::SetClipboardText("direct");
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_STREQ(static_cast<const char*>(GetClipboardData(CF_TEXT)), "direct");  // a fixed block is its address
  CloseClipboard();

  NOTIFYICONDATA nid{};
  nid.cbSize = sizeof nid;
  nid.hWnd = w.hwnd();
  nid.uID = 3;
  nid.uFlags = NIF_MESSAGE | NIF_TIP;
  nid.uCallbackMessage = WM_APP + 9;
  strcpy(nid.szTip, "tip");
  // An icon is identified by its window and uID together, so adding the same pair a second time
  // fails.
  ASSERT_TRUE(Shell_NotifyIcon(NIM_ADD, &nid));
  EXPECT_FALSE(Shell_NotifyIcon(NIM_ADD, &nid));
  ASSERT_EQ(plat::ListTrayIcons().size(), 1u);
  EXPECT_EQ(plat::ListTrayIcons()[0].tip, "tip");
  // The click arrives as the callback message in the window's queue, with the icon's uID in wParam
  // and the mouse message in lParam. The filter on WM_APP + 9 below keeps other queued messages
  // out.
  ASSERT_TRUE(plat::ClickTrayIcon(w.hwnd(), 3, WM_LBUTTONDBLCLK));
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, w.hwnd(), WM_APP + 9, WM_APP + 9, PM_REMOVE));
  EXPECT_EQ(m.wParam, 3u);
  EXPECT_EQ(m.lParam, WM_LBUTTONDBLCLK);
  EXPECT_TRUE(Shell_NotifyIcon(NIM_DELETE, &nid));
  // Once the icon is deleted, there is nothing left to click and the call reports false.
  EXPECT_FALSE(plat::ClickTrayIcon(w.hwnd(), 3, WM_LBUTTONUP));
}

}  // namespace
