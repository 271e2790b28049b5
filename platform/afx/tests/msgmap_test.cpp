// Message maps: chaining, id ranges, "_EX" pass-on, reflection, registered
// messages, PreTranslateMessage and subclassing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plat/afx.h"

namespace {

// Notification codes are unsigned, so -530 wraps to 4294966766. The map entry and the sent header
// must both use this converted value to match.
constexpr UINT kNotifyCode = static_cast<UINT>(-530);  // a tool-tip style negative code
constexpr UINT kOtherCode = static_cast<UINT>(-2);
// The number is assigned at run time, so it cannot be a constant and needs ON_REGISTERED_MESSAGE
// instead of ON_MESSAGE.
UINT registeredMessage = RegisterWindowMessage("MsgMapTest.Registered");

// One trace shared by all handlers. The tests compare it whole, so order, extra calls and lost
// calls all show up.
std::vector<std::string> calls;

class CBasePane : public CWnd {
 public:
  // A popup without a parent, otherwise a visible child with control id 77.
  BOOL CreatePane(CWnd* parent = nullptr) {
    const DWORD style = parent ? WS_CHILD | WS_VISIBLE : WS_POPUP;
    return CreateEx(0, AfxRegisterWndClass(0), "pane", style, CRect(0, 0, 100, 100), parent, parent ? 77 : 0);
  }

 protected:
  afx_msg void OnTimer(UINT_PTR id) { calls.push_back("base timer " + std::to_string(id)); }
  afx_msg void OnSize(UINT, int cx, int cy) { calls.push_back("base size " + std::to_string(cx) + "x" + std::to_string(cy)); }
  afx_msg LRESULT OnApp(WPARAM w, LPARAM) {
    calls.push_back("base app");
    return static_cast<LRESULT>(w) + 1;
  }
  DECLARE_MESSAGE_MAP()
};

// This map is reached when the derived map has no entry for a message, as with WM_SIZE and WM_APP.
BEGIN_MESSAGE_MAP(CBasePane, CWnd)
  ON_WM_TIMER()
  ON_WM_SIZE()
  ON_MESSAGE(WM_APP, OnApp)
END_MESSAGE_MAP()

class CDerivedPane : public CBasePane {
 public:
  std::vector<UINT> rangeIds;
  BOOL passOn = TRUE;

 protected:
  // The search stops at this handler, so the base timer runs only through the explicit call for id
  // 2. Timer 1 leaves a single line in the trace.
  afx_msg void OnTimer(UINT_PTR id) {
    calls.push_back("derived timer " + std::to_string(id));
    if (id == 2) CBasePane::OnTimer(id);
  }
  afx_msg void OnCommandRange(UINT id) { rangeIds.push_back(id); }
  afx_msg void OnSave() { calls.push_back("save"); }
  // The return value steers the search: TRUE ends it, FALSE lets the next matching entry run.
  // passOn is inverted for that reason, and a later handler may overwrite the 5.
  afx_msg BOOL OnNeedText(UINT id, NMHDR* header, LRESULT* result) {
    calls.push_back("ex " + std::to_string(id) + " from " + std::to_string(header->idFrom));
    *result = 5;
    return !passOn;
  }
  afx_msg void OnNeedTextLater(UINT, NMHDR*, LRESULT* result) {
    calls.push_back("later");
    *result = 6;
  }
  afx_msg void OnOtherCode(NMHDR*, LRESULT*) { calls.push_back("other code"); }
  afx_msg LRESULT OnRegistered(WPARAM, LPARAM) { return 99; }
  afx_msg void OnButton() { calls.push_back("parent saw click"); }
  afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT ctlColor) {
    calls.push_back("parent colour");
    return CBasePane::OnCtlColor(dc, control, ctlColor);  // the normal handling asks the control
  }
  afx_msg void OnParentNotify(NMHDR*, LRESULT* result) {
    calls.push_back("parent saw notify");
    *result = 3;
  }
  DECLARE_MESSAGE_MAP()
};

// Entries are tried in order. OnNeedText and OnNeedTextLater match the same code and ids, so the
// "_EX" entry must stand first; a plain notify handler ends the search and would hide it.
BEGIN_MESSAGE_MAP(CDerivedPane, CBasePane)
  ON_WM_TIMER()
  ON_COMMAND(500, OnSave)
  ON_COMMAND_RANGE(600, 610, OnCommandRange)
  ON_NOTIFY_EX_RANGE(kNotifyCode, 0, 0xFFFF, OnNeedText)
  ON_NOTIFY_RANGE(kNotifyCode, 0, 0xFFFF, OnNeedTextLater)
  ON_NOTIFY(kOtherCode, 77, OnOtherCode)
  ON_NOTIFY(kOtherCode, 78, OnParentNotify)
  ON_REGISTERED_MESSAGE(registeredMessage, OnRegistered)
  ON_CONTROL(BN_CLICKED, 78, OnButton)
  ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

// A control that handles its own notifications (reflection).
class CReflectingChild : public CWnd {
 public:
  // The answer of OnNotifyEx: TRUE keeps the notification in the control, FALSE lets the parent's
  // map see it too.
  BOOL keepNotify = TRUE;
  BOOL Make(CWnd* parent, UINT id) {
    return CreateEx(0, AfxRegisterWndClass(0), "child", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), parent, id);
  }

 protected:
  // A reflected handler without a result counts as having handled the message, so the parent's
  // OnButton does not run.
  afx_msg void OnClicked() { calls.push_back("child kept click"); }
  afx_msg BOOL OnNotifyEx(NMHDR*, LRESULT* result) {
    calls.push_back("child saw notify");
    *result = 8;
    return keepNotify;
  }
  // The number just has to come back unchanged through the parent; it is not a real brush and
  // nothing here paints with it. It must be non-null to count as an answer.
  afx_msg HBRUSH CtlColor(CDC*, UINT ctlColor) {
    calls.push_back("child colour " + std::to_string(ctlColor));
    return reinterpret_cast<HBRUSH>(static_cast<ULONG_PTR>(0x1234));
  }
  DECLARE_MESSAGE_MAP()
};

// These entries match messages that were sent to the parent and are offered back to the control
// they came from.
BEGIN_MESSAGE_MAP(CReflectingChild, CWnd)
  ON_CONTROL_REFLECT(BN_CLICKED, OnClicked)
  ON_NOTIFY_REFLECT_EX(kOtherCode, OnNotifyEx)
  ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

class MessageMapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pane.CreatePane());
    calls.clear();  // creation sends its own size
  }
  // Sends the header straight to the pane, as a control would. SendMessage returns after handling,
  // so a header on the stack lives long enough.
  LRESULT notify(HWND from, UINT_PTR idFrom, UINT code) {
    NMHDR header{from, idFrom, code};
    return pane.SendMessage(WM_NOTIFY, idFrom, reinterpret_cast<LPARAM>(&header));
  }
  CDerivedPane pane;
};

TEST_F(MessageMapTest, DerivedMapFirstThenBaseMap) {
  pane.SendMessage(WM_TIMER, 1);
  pane.SendMessage(WM_TIMER, 2);  // the derived handler calls the base one itself
  pane.SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(30, 40));  // only the base maps it
  EXPECT_EQ(pane.SendMessage(WM_APP, 41), 42);
  EXPECT_EQ(pane.SendMessage(registeredMessage), 99);
  const std::vector<std::string> expected = {"derived timer 1", "derived timer 2", "base timer 2", "base size 30x40",
                                             "base app"};
  EXPECT_EQ(calls, expected);
}

TEST_F(MessageMapTest, CommandsByIdAndRange) {
  // One id on either side of the range, both ends and one inside: 600 and 610 belong to it, 599
  // and 611 do not.
  for (UINT id : {599u, 600u, 605u, 610u, 611u}) pane.SendMessage(WM_COMMAND, MAKEWPARAM(id, 0));
  EXPECT_EQ(pane.rangeIds, (std::vector<UINT>{600, 605, 610}));
  pane.SendMessage(WM_COMMAND, MAKEWPARAM(500, 0));
  pane.SendMessage(WM_COMMAND, MAKEWPARAM(500, 1));  // another notification code: not a plain command
  EXPECT_EQ(calls, (std::vector<std::string>{"save"}));
}

TEST_F(MessageMapTest, NotificationRangeAndPassOn) {
  // A window without a control id (id 0) falls in the range 0..0xFFFF;
  // the handler reads the tool's id from the header.
  CWnd tip;
  ASSERT_TRUE(tip.CreateEx(0, AfxRegisterWndClass(0), "tip", WS_POPUP, CRect(0, 0, 5, 5), nullptr, 0));
  pane.passOn = FALSE;
  // The traced "0" is the tip window's own control id, while 1234 is just what the header says.
  // The 5 comes from the handler's result, not its return value.
  EXPECT_EQ(notify(tip.m_hWnd, 1234, kNotifyCode), 5);
  pane.passOn = TRUE;  // the "_EX" handler declines: the next entry gets it
  // Both handlers run this time, and the later one overwrites 5 with 6.
  EXPECT_EQ(notify(tip.m_hWnd, 1234, kNotifyCode), 6);
  EXPECT_EQ(calls, (std::vector<std::string>{"ex 0 from 1234", "ex 0 from 1234", "later"}));

  // ON_NOTIFY matches the code and the sender's control id.
  calls.clear();
  CReflectingChild child;
  ASSERT_TRUE(child.Make(&pane, 77));
  // The control sees its notification first, so it has to decline before the parent's entry for id
  // 77 can be reached.
  child.keepNotify = FALSE;
  notify(child.m_hWnd, 77, kOtherCode);
  EXPECT_EQ(calls, (std::vector<std::string>{"child saw notify", "other code"}));
  tip.DestroyWindow();
}

TEST_F(MessageMapTest, ReflectionKeepsOrPassesNotices) {
  CReflectingChild child;
  ASSERT_TRUE(child.Make(&pane, 78));
  // A reflected command stays in the control.
  pane.SendMessage(WM_COMMAND, MAKEWPARAM(78, BN_CLICKED), reinterpret_cast<LPARAM>(child.m_hWnd));
  // A reflected "_EX" notification that answers TRUE stays too...
  EXPECT_EQ(notify(child.m_hWnd, 78, kOtherCode), 8);
  // ...and one that answers FALSE reaches the parent as well.
  child.keepNotify = FALSE;
  // The child writes 8 and declines, then the parent's handler writes 3, so the last writer
  // decides the result.
  EXPECT_EQ(notify(child.m_hWnd, 78, kOtherCode), 3);
  // Colour messages: the parent's normal handling asks the control.
  const LRESULT brush = pane.SendMessage(WM_CTLCOLORSTATIC, 0, reinterpret_cast<LPARAM>(child.m_hWnd));
  EXPECT_EQ(brush, 0x1234);
  // The colour handler gets a control type, not the message: 6 is a static control, and 1, checked
  // further down, is an edit control.
  const std::vector<std::string> expected = {"child kept click", "child saw notify",  "child saw notify",
                                             "parent saw notify", "parent colour",    "child colour 6"};
  EXPECT_EQ(calls, expected);

  // Without a parent handler the colour message still reaches the control.
  CBasePane plain;
  // CBasePane has no colour entry in its map, so the default handling alone has to offer the
  // message to the control.
  ASSERT_TRUE(plain.CreatePane());
  CReflectingChild other;
  ASSERT_TRUE(other.Make(&plain, 5));
  // Creating this pane may log its size, which would spoil the comparison below.
  calls.clear();
  EXPECT_EQ(plain.SendMessage(WM_CTLCOLOREDIT, 0, reinterpret_cast<LPARAM>(other.m_hWnd)), 0x1234);
  EXPECT_EQ(calls, (std::vector<std::string>{"child colour 1"}));
}

// ---- PreTranslateMessage -----------------------------------------------------

class CKeyEater : public CWnd {
 public:
  UINT eat = 0;
  // Must be set before any message is offered, because PreTranslateMessage writes through it
  // without a check.
  std::vector<UINT>* seen = nullptr;
  // Records first and decides afterwards, so an eaten message still shows in the list of the
  // window that ate it.
  BOOL PreTranslateMessage(MSG* msg) override {
    seen->push_back(msg->message);
    return msg->message == eat;
  }
};

TEST(PreTranslate, WalksFromTheTargetUpToItsTopLevelWindow) {
  std::vector<UINT> outerSeen, innerSeen;
  CKeyEater outer, inner;
  outer.seen = &outerSeen;
  inner.seen = &innerSeen;
  ASSERT_TRUE(outer.CreateEx(0, AfxRegisterWndClass(0), "outer", WS_POPUP, CRect(0, 0, 50, 50), nullptr, 0));
  ASSERT_TRUE(inner.CreateEx(0, AfxRegisterWndClass(0), "inner", WS_CHILD, CRect(0, 0, 5, 5), &outer, 3));
  inner.eat = WM_KEYDOWN;
  outer.eat = WM_CHAR;
  MSG key{inner.m_hWnd, WM_KEYDOWN, VK_RETURN, 0, 0, {0, 0}};
  EXPECT_TRUE(AfxPreTranslateMessage(&key));
  MSG ch{inner.m_hWnd, WM_CHAR, 'a', 0, 0, {0, 0}};
  EXPECT_TRUE(AfxPreTranslateMessage(&ch));
  MSG up{inner.m_hWnd, WM_KEYUP, VK_RETURN, 0, 0, {0, 0}};
  EXPECT_FALSE(AfxPreTranslateMessage(&up));
  EXPECT_EQ(innerSeen, (std::vector<UINT>{WM_KEYDOWN, WM_CHAR, WM_KEYUP}));
  // WM_KEYDOWN stops at the inner window, so the outer one never sees it. WM_CHAR passes the inner
  // and is eaten by the outer. WM_KEYUP passes both, which makes the call return FALSE.
  EXPECT_EQ(outerSeen, (std::vector<UINT>{WM_CHAR, WM_KEYUP}));
}

// ---- subclassing --------------------------------------------------------------

std::vector<UINT> plainSeen;

// Records every message that gets through to the original procedure, so a test can tell which ones
// the object kept to itself.
LRESULT CALLBACK plainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  plainSeen.push_back(msg);
  if (msg == WM_APP + 1) return 11;
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

void registerPlainClass() {
  WNDCLASS wc{};
  wc.lpfnWndProc = plainProc;
  wc.lpszClassName = "MsgMapTestPlain";
  RegisterClass(&wc);  // fails harmlessly when already there
}

// A message passes WindowProc, then the map, then DefWindowProc, then the old window procedure.
// Each stage answers one message with its own number, so the result tells where it stopped.
class CSubclassed : public CWnd {
 public:
  // Must point somewhere before the window dies, because PostNcDestroy writes through it
  // unchecked.
  bool* gone = nullptr;
  DWORD styleAtSubclass = 0;

 protected:
  // The window handle is already attached when this runs, so the style of the existing window can
  // be read.
  void PreSubclassWindow() override { styleAtSubclass = GetStyle(); }
  // Just reports and does not delete the object, so the test can inspect it afterwards and must
  // delete it itself.
  void PostNcDestroy() override { *gone = true; }
  afx_msg LRESULT OnApp(WPARAM, LPARAM) { return 22; }
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == WM_APP + 2) return 33;  // before any map
    return CWnd::WindowProc(msg, wParam, lParam);
  }
  LRESULT DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == WM_APP + 3) return 44;  // after the maps, instead of the old procedure
    return CWnd::DefWindowProc(msg, wParam, lParam);
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CSubclassed, CWnd)
  ON_MESSAGE(WM_APP, OnApp)
END_MESSAGE_MAP()

TEST(Subclass, ExistingWindowGetsMapAndKeepsItsProcedure) {
  registerPlainClass();
  HWND parent = CreateWindowEx(0, "MsgMapTestPlain", "", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  // For a child window the menu argument carries the control id; SubclassDlgItem looks the window
  // up by this 9.
  HWND hwnd = CreateWindowEx(0, "MsgMapTestPlain", "", WS_CHILD | WS_TABSTOP, 0, 0, 5, 5, parent,
                             reinterpret_cast<HMENU>(static_cast<UINT_PTR>(9)), nullptr, nullptr);
  ASSERT_NE(hwnd, nullptr);
  bool gone = false;
  auto* wnd = new CSubclassed;
  wnd->gone = &gone;
  CWnd parentWnd;
  ASSERT_TRUE(parentWnd.Attach(parent));
  ASSERT_TRUE(wnd->SubclassDlgItem(9, &parentWnd));
  EXPECT_TRUE(wnd->styleAtSubclass & WS_TABSTOP);
  EXPECT_EQ(CWnd::FromHandlePermanent(hwnd), wnd);
  EXPECT_EQ(CWnd::FromHandle(hwnd), wnd);
  // A second object cannot take the same window.
  CWnd other;
  // A window handle can belong to one permanent object at a time, so the second attempt is refused
  // and wnd keeps the window.
  EXPECT_FALSE(other.SubclassWindow(hwnd));

  // Creating the windows already filled the list, so it is emptied before the counted sends.
  plainSeen.clear();
  EXPECT_EQ(SendMessage(hwnd, WM_APP, 0, 0), 22);     // the map
  EXPECT_EQ(SendMessage(hwnd, WM_APP + 1, 0, 0), 11);  // the old procedure
  EXPECT_EQ(SendMessage(hwnd, WM_APP + 2, 0, 0), 33);  // the WindowProc override
  EXPECT_EQ(SendMessage(hwnd, WM_APP + 3, 0, 0), 44);  // the DefWindowProc override
  // Of the four messages, only the one with no handler in the object reached the original
  // procedure.
  EXPECT_EQ(plainSeen, (std::vector<UINT>{WM_APP + 1}));

  // Destroying the window detaches the object and calls PostNcDestroy.
  DestroyWindow(hwnd);
  EXPECT_TRUE(gone);
  EXPECT_EQ(wnd->m_hWnd, nullptr);
  EXPECT_EQ(CWnd::FromHandlePermanent(hwnd), nullptr);
  delete wnd;
  // parent was made with the plain API and is destroyed the same way, so the wrapper gives the
  // handle back first.
  parentWnd.Detach();
  DestroyWindow(parent);
}

TEST(Subclass, TemporaryObjectsForForeignWindows) {
  registerPlainClass();
  HWND hwnd = CreateWindowEx(0, "MsgMapTestPlain", "", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr, nullptr, nullptr);
  // No object owns this window, so FromHandle supplies a temporary one. Asking again gives the
  // same pointer, but the permanent map does not list it.
  CWnd* temp = CWnd::FromHandle(hwnd);
  ASSERT_NE(temp, nullptr);
  EXPECT_EQ(temp->m_hWnd, hwnd);
  EXPECT_EQ(CWnd::FromHandle(hwnd), temp);
  EXPECT_EQ(CWnd::FromHandlePermanent(hwnd), nullptr);
  // temp must not be used after this call, because the object behind it is deleted.
  CWnd::DeleteTempMap();
  // The window outlives its temporary object.
  EXPECT_TRUE(IsWindow(hwnd));
  DestroyWindow(hwnd);
}

// ---- creation ------------------------------------------------------------------

class CCreated : public CWnd {
 public:
  std::vector<UINT> early;
  bool refuse = false;

 protected:
  // Edits the structure before any window exists, so the changes apply from the start. Returning
  // FALSE when refuse is set makes CreateEx fail without creating a window.
  BOOL PreCreateWindow(CREATESTRUCT& cs) override {
    cs.style &= ~static_cast<LONG>(WS_BORDER);
    cs.dwExStyle |= WS_EX_TOOLWINDOW;
    return !refuse && CWnd::PreCreateWindow(cs);
  }
  // Returning -1 stops the creation. CreateEx can therefore succeed only if the extended style set
  // in PreCreateWindow arrived here.
  afx_msg int OnCreate(LPCREATESTRUCT cs) {
    early.push_back(WM_CREATE);
    return cs->dwExStyle & WS_EX_TOOLWINDOW ? 0 : -1;
  }
  afx_msg void OnDestroy() { early.push_back(WM_DESTROY); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CCreated, CWnd)
  ON_WM_CREATE()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

TEST(Create, PreCreateWindowEditsStyleAndCreationMessagesArrive) {
  CCreated wnd;
  // No class name is given; the base PreCreateWindow fills in a default one.
  ASSERT_TRUE(wnd.CreateEx(0, nullptr, "made", WS_POPUP | WS_BORDER, 1, 2, 30, 40, nullptr, nullptr));
  EXPECT_FALSE(wnd.GetStyle() & WS_BORDER);
  EXPECT_TRUE(wnd.GetExStyle() & WS_EX_TOOLWINDOW);
  CString text;
  wnd.GetWindowText(text);
  EXPECT_EQ(text, "made");
  wnd.DestroyWindow();
  EXPECT_EQ(wnd.early, (std::vector<UINT>{WM_CREATE, WM_DESTROY}));
  EXPECT_EQ(wnd.m_hWnd, nullptr);

  CCreated refused;
  refused.refuse = true;
  EXPECT_FALSE(refused.CreateEx(0, nullptr, "no", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr));
  EXPECT_EQ(refused.m_hWnd, nullptr);
}

}  // namespace

// ---- argument unpacking ---------------------------------------------------------

class CUnpacker : public CWnd {
 public:
  std::vector<std::string> got;

 protected:
  afx_msg void OnLButtonDown(UINT flags, CPoint p) {
    got.push_back("down " + std::to_string(flags) + " " + std::to_string(p.x) + "," + std::to_string(p.y));
  }
  afx_msg BOOL OnMouseWheel(UINT keys, short delta, CPoint p) {
    got.push_back("wheel " + std::to_string(keys) + " " + std::to_string(delta) + " " + std::to_string(p.x));
    return TRUE;
  }
  afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags) {
    got.push_back("key " + std::to_string(key) + " " + std::to_string(repeat) + " " + std::to_string(flags));
  }
  // Comparing with this shows that the handle in wParam was turned back into the object that owns
  // it, not a temporary one.
  afx_msg BOOL OnSetCursor(CWnd* over, UINT hit, UINT mouse) {
    got.push_back("cursor " + std::string(over == this ? "self" : "other") + " " + std::to_string(hit) + " " +
                  std::to_string(mouse));
    return TRUE;
  }
  afx_msg void OnGetMinMaxInfo(MINMAXINFO* info) { info->ptMinTrackSize = POINT{120, 90}; }
  // The top ten pixels count as caption: a point at y = 5 gives HTCAPTION, one at y = 30 gives
  // HTCLIENT.
  afx_msg LRESULT OnNcHitTest(CPoint p) { return p.y < 10 ? HTCAPTION : HTCLIENT; }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CUnpacker, CWnd)
  ON_WM_LBUTTONDOWN()
  ON_WM_MOUSEWHEEL()
  ON_WM_KEYDOWN()
  ON_WM_SETCURSOR()
  ON_WM_GETMINMAXINFO()
  ON_WM_NCHITTEST()
END_MESSAGE_MAP()

TEST(MessageArguments, HandlersGetUnpackedValues) {
  CUnpacker wnd;
  ASSERT_TRUE(wnd.CreateEx(0, nullptr, "u", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr));
  // Coordinates are signed 16-bit values (a captured mouse left of the window).
  wnd.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, MAKELPARAM(static_cast<WORD>(-5), 7));
  // The wheel step sits in the high word and is signed: read without its sign, -120 would arrive
  // as 65416.
  wnd.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, static_cast<WORD>(-WHEEL_DELTA)), MAKELPARAM(300, 400));
  // The low word is the repeat count, 3, and the high word the key flags, 0x1C or 28.
  wnd.SendMessage(WM_KEYDOWN, VK_RETURN, MAKELPARAM(3, 0x1C));
  wnd.SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(wnd.m_hWnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  // The numbers are the plain values of the constants sent: 5 is MK_LBUTTON (1) with MK_SHIFT (4),
  // 8 is MK_CONTROL, 13 is VK_RETURN, 1 is HTCLIENT and 512 is WM_MOUSEMOVE.
  const std::vector<std::string> expected = {"down 5 -5,7", "wheel 8 -120 300", "key 13 3 28", "cursor self 1 512"};
  EXPECT_EQ(wnd.got, expected);
  MINMAXINFO info{};
  // The handler writes into the caller's structure, so the answer is read from info and not from
  // the message result.
  wnd.SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.ptMinTrackSize.x, 120);
  EXPECT_EQ(wnd.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(20, 5)), HTCAPTION);
  EXPECT_EQ(wnd.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(20, 30)), HTCLIENT);
}
