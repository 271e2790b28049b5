/*
 * Drives mouse, wheel, keyboard and modal windows through the test driver and the raw injection
 * calls, then checks which messages reach the window procedures. Most tests follow one path: a
 * window is created with a handler that records chosen messages, input is injected, queued work is
 * pumped where needed, and the record is compared with the expected one. The box and loop tests
 * set up a script first, because the call that opens the box or loop does not return until
 * something answers it. Clocks, observers and failure reporters are process-wide, so a test that
 * installs one also takes it out again.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "plat/clock.h"
#include "plat/testdriver.h"
#include "plat/win.h"
#include "win_test_util.h"

using wintest::TestWindow;
namespace drv = plat::test;

namespace {

// One recorded message. The defaulted comparison lets a test compare a whole log with an expected
// list, so a wrong order or an extra message fails too.
struct Event {
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
  bool operator==(const Event&) const = default;
};

// Builds a handler that records the watched messages and still passes each message on to the
// default handling, so watching does not change how the window behaves. The log is held by
// reference and must outlive the window; the watch list is copied.
wintest::Handler Logging(std::vector<Event>& log, std::vector<UINT> watch) {
  return [&log, watch](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    for (UINT w : watch)
      if (w == m) log.push_back(Event{m, wp, lp});
    return wintest::Default(h, m, wp, lp);
  };
}

TEST(Input, ClicksArriveInClientCoordinatesAndDoubleClicksNeedTheClassStyle) {
  std::vector<Event> log;
  TestWindow w(Logging(log, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK}), WS_POPUP | WS_VISIBLE);
  SetWindowPos(w.hwnd(), HWND_TOPMOST, 500, 400, 60, 40, SWP_NOACTIVATE);
  drv::ClickAt(w.hwnd(), POINT{5, 7});
  // MK_LBUTTON is set in the press because the button counts as held at that moment, and is gone
  // from the release. Both carry client coordinates: the window stands at (500, 400), yet the
  // point stays (5, 7).
  const std::vector<Event> click{{WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 7)}, {WM_LBUTTONUP, 0, MAKELPARAM(5, 7)}};
  EXPECT_EQ(log, click);
  log.clear();
  drv::DoubleClick(w.hwnd());  // the test class has CS_DBLCLKS
  // Press, release, double-click, release: the second press is replaced by WM_LBUTTONDBLCLK, which
  // is why index 2 is checked.
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[2].msg, static_cast<UINT>(WM_LBUTTONDBLCLK));
}

TEST(Input, SeeThroughWindowsPassTheMouseToWhatLiesBeneath) {
  std::vector<Event> below, above;
  TestWindow under(Logging(below, {WM_LBUTTONDOWN}), WS_POPUP | WS_VISIBLE);
  SetWindowPos(under.hwnd(), HWND_TOPMOST, 900, 300, 100, 100, SWP_NOACTIVATE);
  // HTTRANSPARENT tells the system to look for another window of the same thread under this point.
  // A press that still arrives here is recorded in its own log, so a wrong target can be told from
  // a lost click.
  TestWindow tip([&](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (m == WM_NCHITTEST) return HTTRANSPARENT;
    if (m == WM_LBUTTONDOWN) above.push_back(Event{m, wp, lp});
    return wintest::Default(h, m, wp, lp);
  }, WS_POPUP | WS_VISIBLE, under.hwnd());
  SetWindowPos(tip.hwnd(), HWND_TOPMOST, 920, 320, 40, 40, SWP_NOACTIVATE);
  // Proves the setup before the click: client point (30, 30) of the lower window is screen point
  // (930, 330), which lies within the upper one at 920..960 by 320..360. Without this overlap the
  // test would pass for the wrong reason.
  ASSERT_EQ(WindowFromPoint(POINT{930, 330}), tip.hwnd());
  drv::ClickAt(under.hwnd(), POINT{30, 30});
  EXPECT_TRUE(above.empty());
  ASSERT_EQ(below.size(), 1u);
  EXPECT_EQ(below[0].lParam, MAKELPARAM(30, 30));
}

// Among child windows too: the click goes to the sibling beneath the
// see-through child, not to their parent.
TEST(Input, SeeThroughChildPassesTheMouseToTheSiblingBeneath) {
  std::vector<Event> parentLog, belowLog, aboveLog;
  TestWindow parent(Logging(parentLog, {WM_LBUTTONDOWN}), WS_POPUP | WS_VISIBLE);
  SetWindowPos(parent.hwnd(), HWND_TOPMOST, 600, 500, 200, 150, SWP_NOACTIVATE);
  TestWindow below(Logging(belowLog, {WM_LBUTTONDOWN}), WS_CHILD | WS_VISIBLE, parent.hwnd());
  TestWindow above([&](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (m == WM_NCHITTEST) return HTTRANSPARENT;
    if (m == WM_LBUTTONDOWN) aboveLog.push_back(Event{m, wp, lp});
    return wintest::Default(h, m, wp, lp);
  }, WS_CHILD | WS_VISIBLE, parent.hwnd());
  SetWindowPos(below.hwnd(), nullptr, 10, 10, 100, 80, SWP_NOZORDER);
  // In parent coordinates this child covers 20..70 by 20..60 and the one below covers 10..110 by
  // 10..90, so the click at (25, 25) hits both.
  SetWindowPos(above.hwnd(), HWND_TOP, 20, 20, 50, 40, 0);  // over the other child
  ASSERT_EQ(WindowFromPoint(POINT{600 + 25, 500 + 25}), above.hwnd());
  drv::ClickAt(parent.hwnd(), POINT{25, 25});
  EXPECT_TRUE(aboveLog.empty());
  EXPECT_TRUE(parentLog.empty());
  ASSERT_EQ(belowLog.size(), 1u);
  // The parent's point (25, 25) less the child's origin (10, 10) gives (15, 15): coordinates are
  // relative to the window that finally receives the click.
  EXPECT_EQ(belowLog[0].lParam, MAKELPARAM(15, 15));
}

TEST(Input, CaptionDragMovesTheWindow) {
  TestWindow w({}, WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE);
  SetWindowPos(w.hwnd(), HWND_TOPMOST, 100, 100, 200, 150, SWP_NOACTIVATE);
  const RECT before = drv::ScreenRect(w.hwnd());
  const int x = before.left + 50, y = before.top + 5;  // in the caption
  // WM_NCHITTEST takes screen coordinates, so x and y are built from the screen rectangle. The
  // check makes sure that the press below really lands in the caption.
  EXPECT_EQ(SendMessage(w.hwnd(), WM_NCHITTEST, 0, MAKELPARAM(x, y)), HTCAPTION);
  plat::InjectMouseMove(x, y);
  plat::InjectMouseButton(plat::MouseButton::Left, true, x, y);
  // The button is still down here, so this move is the drag itself; its offset (30, 20) is what
  // the window must have moved by in the end.
  plat::InjectMouseMove(x + 30, y + 20);
  plat::InjectMouseButton(plat::MouseButton::Left, false, x + 30, y + 20);
  drv::Pump();
  const RECT after = drv::ScreenRect(w.hwnd());
  EXPECT_EQ(after.left, before.left + 30);
  EXPECT_EQ(after.top, before.top + 20);
  // A capture left over after the release would keep sending later mouse input to this window.
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST(Input, TypingGivesKeysWithShiftStateAndCharacters) {
  std::vector<Event> log;
  std::vector<bool> shiftWhenChar;
  TestWindow w([&](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (m == WM_CHAR) {
      // The lParam is stored as 0, since only the character and the Shift state at its arrival
      // matter here.
      log.push_back(Event{m, wp, 0});
      shiftWhenChar.push_back(GetKeyState(VK_SHIFT) < 0);
    }
    return wintest::Default(h, m, wp, lp);
  }, WS_POPUP | WS_VISIBLE);
  drv::Type(w.hwnd(), "aB한!");
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0].wParam, static_cast<WPARAM>('a'));
  EXPECT_EQ(log[1].wParam, static_cast<WPARAM>('B'));
  EXPECT_EQ(log[2].wParam, static_cast<WPARAM>(U'한'));  // a whole code point
  EXPECT_EQ(log[3].wParam, static_cast<WPARAM>('!'));
  // Shift has to be down while the character is handled, not just while the key is pressed: 'B'
  // and '!' need it, 'a' and the Korean syllable do not.
  EXPECT_EQ(shiftWhenChar, (std::vector<bool>{false, true, false, true}));
  log.clear();
  drv::Key('A', false, true);  // Ctrl+A gives the control character
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].wParam, 1u);
  // The high bit of the key state means "down", so this checks that Ctrl was let go again after
  // the combination.
  EXPECT_EQ(GetKeyState(VK_CONTROL) & 0x8000, 0);
}

// A real display sends each key and, separately, the text it typed: the
// characters arrive once, control characters come from the keys, and a
// Ctrl combination types nothing printable.
TEST(Input, KeysWhoseTextArrivesSeparatelyGiveEachCharacterOnce) {
  std::vector<WPARAM> chars;
  TestWindow w([&](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (m == WM_CHAR) chars.push_back(wp);
    return wintest::Default(h, m, wp, lp);
  }, WS_POPUP | WS_VISIBLE);
  // Keys are injected without naming a window, so the focus decides who receives them.
  SetFocus(w.hwnd());
  struct Row {
    const char* name;
    std::vector<UINT> held;  // modifiers held around the key
    UINT key;
    std::u32string text;  // what the display sends as text for it
    std::vector<WPARAM> expected;
  };
  const std::vector<Row> rows = {
      {"letter", {}, 'X', U"x", {'x'}},
      {"digit", {}, '1', U"1", {'1'}},
      {"shifted letter", {VK_SHIFT}, 'Z', U"Z", {'Z'}},
      {"space", {}, VK_SPACE, U" ", {' '}},
      {"dead key result without a key of its own", {}, 0, U"é", {U'é'}},
      {"input method text", {}, 0, U"한글", {U'한', U'글'}},
      {"enter", {}, VK_RETURN, U"", {'\r'}},
      {"backspace", {}, VK_BACK, U"", {8}},
      {"escape", {}, VK_ESCAPE, U"", {27}},
      {"ctrl combination", {VK_CONTROL}, 'A', U"", {1}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    chars.clear();
    for (UINT m : row.held) plat::InjectKey(m, true, plat::KeyText::Separate);
    // A key of 0 marks text that has no key of its own; such rows inject characters only.
    if (row.key) plat::InjectKey(row.key, true, plat::KeyText::Separate);
    // The text comes between key down and key up. If the key press also produced the printable
    // character, the "letter" row would record 'x' twice.
    for (char32_t c : row.text) plat::InjectChar(c);
    if (row.key) plat::InjectKey(row.key, false, plat::KeyText::Separate);
    for (UINT m : row.held) plat::InjectKey(m, false, plat::KeyText::Separate);
    drv::Pump();
    EXPECT_EQ(chars, row.expected);
  }
}

TEST(Input, LeaveAndHoverTracking) {
  // Time moves only through Advance, so the 300 ms hover limit can be tested exactly: nothing at
  // 299 ms, the hover at 300 ms.
  plat::ManualClock clock(5000);
  plat::SetClock(&clock);
  std::vector<Event> logA;
  TestWindow a(Logging(logA, {WM_MOUSELEAVE, WM_MOUSEHOVER}), WS_POPUP | WS_VISIBLE);
  TestWindow b({}, WS_POPUP | WS_VISIBLE);
  SetWindowPos(a.hwnd(), HWND_TOPMOST, 0, 600, 50, 50, SWP_NOACTIVATE);
  SetWindowPos(b.hwnd(), HWND_TOPMOST, 100, 600, 50, 50, SWP_NOACTIVATE);
  drv::MoveMouse(a.hwnd(), POINT{10, 10});
  TRACKMOUSEEVENT tme{sizeof tme, TME_HOVER | TME_LEAVE, a.hwnd(), 300};
  ASSERT_TRUE(TrackMouseEvent(&tme));
  clock.Advance(299);
  drv::Pump();
  EXPECT_TRUE(logA.empty());
  clock.Advance(1);
  drv::Pump();
  ASSERT_EQ(logA.size(), 1u);
  EXPECT_EQ(logA[0].msg, static_cast<UINT>(WM_MOUSEHOVER));
  EXPECT_EQ(logA[0].lParam, MAKELPARAM(10, 10));
  clock.Advance(1000);  // hover fires once per request
  drv::Pump();
  EXPECT_EQ(logA.size(), 1u);
  drv::MoveMouse(b.hwnd(), POINT{5, 5});
  drv::Pump();
  ASSERT_EQ(logA.size(), 2u);
  EXPECT_EQ(logA[1].msg, static_cast<UINT>(WM_MOUSELEAVE));
  // Goes in and out again without a new TrackMouseEvent call; the earlier request was used up by
  // the first leave.
  drv::MoveMouse(a.hwnd(), POINT{5, 5});
  drv::MoveMouse(b.hwnd(), POINT{5, 5});
  EXPECT_EQ(logA.size(), 2u);  // leave is reported once per request
  // Tracking asked for while the mouse is already elsewhere (a window
  // handling a move late): the leave comes at once and no hover follows.
  ASSERT_TRUE(TrackMouseEvent(&tme));
  drv::Pump();
  clock.Advance(1000);
  drv::Pump();
  ASSERT_EQ(logA.size(), 3u);
  EXPECT_EQ(logA[2].msg, static_cast<UINT>(WM_MOUSELEAVE));
  // Moves made while a window holds the capture go to it; once the capture
  // ends, a mouse that is elsewhere has left it (and it hovers no more).
  drv::MoveMouse(a.hwnd(), POINT{5, 5});
  SetCapture(a.hwnd());
  ASSERT_TRUE(TrackMouseEvent(&tme));
  drv::MoveMouse(b.hwnd(), POINT{5, 5});
  drv::Pump();
  // Still three entries: the mouse is over the other window, but the capture holds the leave back
  // until ReleaseCapture.
  EXPECT_EQ(logA.size(), 3u);
  ReleaseCapture();
  clock.Advance(1000);
  drv::Pump();
  ASSERT_EQ(logA.size(), 4u);
  EXPECT_EQ(logA[3].msg, static_cast<UINT>(WM_MOUSELEAVE));
  // The clock is a local variable, so the global pointer to it has to be cleared before the test
  // returns.
  plat::SetClock(nullptr);
}

TEST(Input, WheelGoesUpToAParentThatHandlesIt) {
  std::vector<Event> log;
  TestWindow parent(Logging(log, {WM_MOUSEWHEEL}), WS_POPUP | WS_VISIBLE);
  SetWindowPos(parent.hwnd(), HWND_TOPMOST, 700, 100, 100, 100, SWP_NOACTIVATE);
  TestWindow child({}, WS_CHILD | WS_VISIBLE, parent.hwnd());
  SetWindowPos(child.hwnd(), nullptr, 0, 0, 50, 50, SWP_NOZORDER);
  // The wheel is turned over the child, which has no handling of its own; default processing hands
  // the message to its parent.
  drv::Wheel(child.hwnd(), -WHEEL_DELTA);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(log[0].wParam), -WHEEL_DELTA);
}

TEST(MessageBoxes, ScriptedAnswersRecordCaptionTextAndIcon) {
  drv::MessageBoxScript script;
  // An expectation matches on part of the text: "Delete" finds "Delete the file?". The optional
  // last argument names the caption.
  script.Expect("Delete", IDYES, "Files").Expect("Saved", IDOK);
  TestWindow owner({}, WS_POPUP | WS_VISIBLE);
  EXPECT_EQ(MessageBox(owner.hwnd(), "Delete the file?", "Files", MB_YESNO | MB_ICONQUESTION), IDYES);
  EXPECT_EQ(MessageBox(nullptr, "Saved.", "Files", MB_OK | MB_ICONINFORMATION | MB_TOPMOST), IDOK);
  const auto boxes = script.Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].caption, "Files");
  // The recorded icon is the icon part of the flags alone, without MB_YESNO or, for the second
  // box, MB_TOPMOST.
  EXPECT_EQ(boxes[0].icon, static_cast<UINT>(MB_ICONQUESTION));
  EXPECT_EQ(boxes[1].icon, static_cast<UINT>(MB_ICONINFORMATION));
  EXPECT_TRUE(IsWindowEnabled(owner.hwnd()));
}

TEST(MessageBoxes, TheObserverSeesEveryBoxBeforeTheScriptAnswersIt) {
  std::vector<std::string> seen;
  plat::SetMessageBoxObserver([&seen](const plat::MessageBoxInfo& box) { seen.push_back(box.caption + ":" + box.text); });
  {
    drv::MessageBoxScript script;
    script.Expect("Saved", IDOK);
    EXPECT_EQ(MessageBox(nullptr, "Saved.", "Files", MB_OK), IDOK);
  }
  // Removes the observer before the second box, so "Again." must be missing from the list. It also
  // holds a reference to the local vector.
  plat::SetMessageBoxObserver({});
  {
    drv::MessageBoxScript script;
    script.Expect("Again", IDOK);
    MessageBox(nullptr, "Again.", "Files", MB_OK);
  }
  EXPECT_EQ(seen, std::vector<std::string>{"Files:Saved."});
}

// Collect has no captures, so it reaches the running test's vector through this pointer, which
// must be set before Collect is installed.
std::vector<std::string>* g_failures = nullptr;
void Collect(const std::string& message) { g_failures->push_back(message); }

TEST(MessageBoxes, UnexpectedBoxesAndUnusedExpectationsAreFailures) {
  std::vector<std::string> failures;
  g_failures = &failures;
  drv::SetFailureReporter(&Collect);
  {
    // The script's scope ends while Collect is still installed, so the unused expectation is
    // collected as the second failure instead of failing this test.
    drv::MessageBoxScript script;
    script.Expect("never shown", IDOK);
    EXPECT_EQ(MessageBox(nullptr, "Surprise", "Oops", MB_YESNO), IDNO);  // the safe answer
  }
  drv::SetFailureReporter(&drv::detail::ReportToGoogleTest);
  ASSERT_EQ(failures.size(), 2u);
  EXPECT_NE(failures[0].find("Surprise"), std::string::npos);
  EXPECT_NE(failures[1].find("never shown"), std::string::npos);
}

// The box runs its own loop: a worker's send to the owner thread is served
// while it is up, and the box answers the button the driver clicks.
TEST(MessageBoxes, SentMessageIsServedWhileABoxIsUp) {
  drv::MessageBoxScript script;
  // An answer of 0 leaves the box open, so that the worker can act on it and close it.
  script.Expect("Waiting", 0);
  std::atomic<bool> served{false};
  TestWindow owner([&](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (m == WM_USER) {
      served = true;
      return 9;
    }
    return wintest::Default(h, m, wp, lp);
  }, WS_POPUP | WS_VISIBLE);
  // Started before MessageBox, which blocks this thread. The worker waits for the box handle, and
  // its SendMessage returns only once the blocked thread has run the owner's handler, here with 9;
  // then it clicks No.
  std::thread worker([&] {
    HWND box = nullptr;
    while (!(box = script.LastBox())) std::this_thread::yield();
    EXPECT_EQ(SendMessage(owner.hwnd(), WM_USER, 0, 0), 9);
    drv::Click(drv::FindControl(box, IDNO));
  });
  EXPECT_EQ(MessageBox(owner.hwnd(), "Waiting for the worker", "Box", MB_YESNO), IDNO);
  worker.join();
  EXPECT_TRUE(served.load());
}

// Keys in a box: Enter presses the focused (default) button; Escape answers
// only boxes that have a way out.
TEST(MessageBoxes, KeysAnswerTheBox) {
  struct Case {
    UINT type;
    UINT key;
    int answer;
  } cases[] = {{MB_YESNO, VK_RETURN, IDYES},
               {MB_YESNO | MB_DEFBUTTON2, VK_RETURN, IDNO},
               {MB_OKCANCEL, VK_ESCAPE, IDCANCEL},
               {MB_OK, VK_ESCAPE, IDOK}};
  for (const auto& c : cases) {
    // Each case gets its own script, so the presser waits for the box of this case and not for an
    // earlier one.
    drv::MessageBoxScript script;
    script.Expect("Key", 0);
    std::thread presser([&] {
      while (!script.LastBox()) std::this_thread::yield();
      plat::InjectKey(c.key, true);
      plat::InjectKey(c.key, false);
    });
    EXPECT_EQ(MessageBox(nullptr, "Key test", "Keys", c.type), c.answer) << c.type << " " << c.key;
    presser.join();
  }
}

TEST(ModalLoops, ScriptActsWhenTheLoopStarts) {
  drv::ModalScript script;
  // The action ends the loop with 77, which RunModalLoop returns. Nothing else in this test would
  // end it.
  script.Expect("Options", [](HWND dlg) { plat::EndModalLoop(dlg, 77); });
  TestWindow dialog({}, WS_POPUP | WS_CAPTION | WS_VISIBLE, nullptr, "Options");
  EXPECT_EQ(plat::RunModalLoop(dialog.hwnd(), nullptr), 77);
  EXPECT_EQ(script.Captions(), std::vector<std::string>{"Options"});
}

}  // namespace

TEST(Input, KeyObserversSeeEveryKeyEvenWithoutAFocusWindowUntilRemoved) {
  std::vector<std::pair<UINT, bool>> seen;
  const int id = plat::AddKeyObserver([&seen](UINT vk, bool down) { seen.emplace_back(vk, down); });
  ASSERT_NE(id, 0);
  SetFocus(nullptr);
  plat::InjectKey(VK_CONTROL, true);
  plat::InjectKey(VK_CONTROL, false);
  plat::RemoveKeyObserver(id);
  // This second pair comes after the removal, so it must not show up in the list. No pumping is
  // needed: observers have run by the time the injection returns.
  plat::InjectKey(VK_CONTROL, true);
  plat::InjectKey(VK_CONTROL, false);
  const std::vector<std::pair<UINT, bool>> expected{{VK_CONTROL, true}, {VK_CONTROL, false}};
  EXPECT_EQ(seen, expected);
}
