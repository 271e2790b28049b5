// Input: injection from the display backend and the test driver, routing to
// windows, hit testing, double clicks, hover/leave tracking, key state and
// key-to-character translation.
#include <algorithm>
#include <cstdlib>

#include "plat/clock.h"
#include "winimpl.h"
#include "plat/keybd.h"

namespace plat::win {
namespace {

// Shared by the threads that inject input and the threads that take it, so every access goes
// through mutex. Key state is kept twice: asyncKeys changes at the moment of injection, while each
// queue's keyState changes only when its thread takes the event.
struct InputState {
  std::mutex mutex;
  BYTE asyncKeys[256] = {};
  POINT cursor{0, 0};
  HWND mouseWindow = nullptr;  // window under the mouse at the last move
  // One-shot: an entry is erased as its WM_MOUSELEAVE is posted, so a window must ask again after
  // each leave.
  std::map<HWND, DWORD> leaveTracking;  // window -> TME_ flags
  // Holds the time as requested, possibly HOVER_DEFAULT, which HoverTime turns into 400 ms on use.
  std::map<HWND, DWORD> hoverTimes;
};

// Created on first use and never destroyed, so a thread still running during process exit cannot
// touch a dead mutex.
InputState& S() {
  static auto* s = new InputState;
  return *s;
}

WPARAM MouseKeyFlags(const BYTE* keys) {
  WPARAM f = 0;
  if (keys[VK_LBUTTON] & 0x80) f |= MK_LBUTTON;
  if (keys[VK_RBUTTON] & 0x80) f |= MK_RBUTTON;
  if (keys[VK_MBUTTON] & 0x80) f |= MK_MBUTTON;
  if (keys[VK_SHIFT] & 0x80) f |= MK_SHIFT;
  if (keys[VK_CONTROL] & 0x80) f |= MK_CONTROL;
  return f;
}

// Last button press, for double clicks.
struct LastClick {
  HWND hwnd = nullptr;
  // The button-down message, which also tells which button it was.
  UINT msg = 0;
  DWORD time = 0;
  POINT pt{0, 0};
};
LastClick g_lastClick;  // guarded by S().mutex

// Puts an event on the queue of the window's thread and wakes it; an event for an unknown window
// or a dead queue is dropped. Only the last entry is considered for merging, so order is kept:
// move (1,1), move (2,2), button down, move (3,3) leaves move (2,2), button down, move (3,3).
void Enqueue(HWND hwnd, InputEvent ev) {
  auto w = Find(hwnd);
  if (!w) return;
  ev.hwnd = hwnd;
  auto& q = *w->queue;
  std::lock_guard<std::mutex> lock(q.mutex);
  if (!q.alive) return;
  // Consecutive moves to one window collapse into the newest.
  if (ev.msg == WM_MOUSEMOVE && !q.input.empty() && q.input.back().msg == WM_MOUSEMOVE &&
      q.input.back().hwnd == hwnd && !q.input.back().translated)
    q.input.back() = ev;
  else
    q.input.push_back(ev);
  Wake(q);
}

// A capture overrides the position altogether. Otherwise the window lock is held just for the hit
// test.
HWND MouseTarget(POINT pt) {
  if (HWND c = CaptureWindow(); c) return c;
  std::lock_guard<std::mutex> lock(Lock());
  return HitTestPointLocked(pt);
}

HWND KeyTarget() {
  HWND focus = FocusWindow();
  if (focus && IsWindow(focus)) return focus;
  HWND active = ActiveWindow();
  return active && IsWindow(active) ? active : nullptr;
}

// A key message whose printable text arrives on its own (KeyText::Separate):
// one of the bits the key data leaves unused.
constexpr LPARAM kTextArrivesSeparately = LPARAM(1) << 25;

UINT HoverTime(DWORD requested) { return requested == HOVER_DEFAULT ? 400 : requested; }

// Gives the character for a key under a US layout, or 0 when the key makes none. It reads the key
// array passed in, so the result reflects the modifiers as the calling thread has seen them.
char32_t CharForKey(UINT vk, const BYTE* keys) {
  const bool shift = keys[VK_SHIFT] & 0x80;
  const bool ctrl = keys[VK_CONTROL] & 0x80;
  const bool caps = keys[VK_CAPITAL] & 0x01;
  if (vk >= 'A' && vk <= 'Z') {
    // Ctrl wins over Shift and Caps Lock: Ctrl+C gives 'C' - 'A' + 1 = 3.
    if (ctrl) return static_cast<char32_t>(vk - 'A' + 1);
    // Shift and Caps Lock cancel each other: with both on, 'A' (65) becomes 'a' (97).
    return static_cast<char32_t>((shift != caps) ? vk : vk + 32);
  }
  // Past this point Ctrl yields nothing, digits and punctuation included, except for Return.
  if (ctrl) return vk == VK_RETURN ? U'\n' : 0;
  if (vk >= '0' && vk <= '9') {
    static const char shifted[] = ")!@#$%^&*(";
    return static_cast<char32_t>(shift ? shifted[vk - '0'] : static_cast<char>(vk));
  }
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return static_cast<char32_t>('0' + (vk - VK_NUMPAD0));
  switch (vk) {
    case VK_SPACE: return U' ';
    case VK_RETURN: return U'\r';
    case VK_BACK: return 8;
    case VK_TAB: return 9;
    case VK_ESCAPE: return 27;
    case VK_MULTIPLY: return U'*';
    case VK_ADD: return U'+';
    case VK_SUBTRACT: return U'-';
    case VK_DECIMAL: return U'.';
    case VK_DIVIDE: return U'/';
    case VK_OEM_1: return shift ? U':' : U';';
    case VK_OEM_PLUS: return shift ? U'+' : U'=';
    case VK_OEM_COMMA: return shift ? U'<' : U',';
    case VK_OEM_MINUS: return shift ? U'_' : U'-';
    case VK_OEM_PERIOD: return shift ? U'>' : U'.';
    case VK_OEM_2: return shift ? U'?' : U'/';
    case VK_OEM_3: return shift ? U'~' : U'`';
    case VK_OEM_4: return shift ? U'{' : U'[';
    case VK_OEM_5: return shift ? U'|' : U'\\';
    case VK_OEM_6: return shift ? U'}' : U']';
    case VK_OEM_7: return shift ? U'"' : U'\'';
    default: return 0;
  }
}

}  // namespace

// Runs on the thread that owns q and turns a queued event into the message its window will see.
// False means the event gives this thread no message: the window is gone, nothing lies below a
// see-through one, another thread took it over, or activation swallowed the click. Call it without
// q.mutex held, since it locks that itself and sends messages whose handlers run before it
// continues.
bool TranslateInputEvent(ThreadQueue& q, InputEvent& ev, MSG* out) {
  if (ev.translated) {
    if (!Find(ev.hwnd)) return false;
    *out = MSG{ev.hwnd, ev.msg, ev.wParam, ev.lParam, ev.time, ev.pt};
    return true;
  }
  auto w = Find(ev.hwnd);
  if (!w) return false;
  // The thread's key state follows the input it has taken.
  if (ev.msg >= WM_KEYFIRST && ev.msg <= WM_KEYLAST && ev.msg != WM_CHAR) {
    BYTE& k = q.keyState[ev.vk & 0xFF];
    // Replaces the down bit and keeps the toggle bit. Pressing and releasing Caps Lock from 0x00
    // gives 0x81, then 0x01.
    k = static_cast<BYTE>((k & 0x01) | (ev.keyDown ? 0x80 : 0));
    if (ev.keyDown && (ev.vk == VK_CAPITAL || ev.vk == VK_NUMLOCK || ev.vk == VK_SCROLL)) k ^= 0x01;
  }
  if (ev.msg >= WM_MOUSEFIRST && ev.msg <= WM_MOUSELAST) {
    // The button bits were sampled at injection, so the thread sees the buttons as they were for
    // this event, even if they have changed since.
    q.keyState[VK_LBUTTON] = (ev.wParam & MK_LBUTTON) ? 0x80 : 0;
    q.keyState[VK_RBUTTON] = (ev.wParam & MK_RBUTTON) ? 0x80 : 0;
    q.keyState[VK_MBUTTON] = (ev.wParam & MK_MBUTTON) ? 0x80 : 0;
  }
  MSG m{ev.hwnd, ev.msg, ev.wParam, ev.lParam, ev.time, ev.pt};
  if (ev.msg < WM_MOUSEFIRST || ev.msg > WM_MOUSELAST) {
    *out = m;
    return true;
  }
  HWND hwnd = ev.hwnd;
  // A capture taken after the event was queued (a button press handled just
  // before) still gets it: the window was chosen where the mouse was, the
  // capture says who hears it now.
  if (HWND capture = CaptureWindow(); capture && capture != hwnd)
    if (auto cw = Find(capture); cw && cw->threadId == q.threadId) hwnd = capture;
  // Each coordinate is cut to 16 bits; x = -5 travels as 0xFFFB and has to be read back as signed.
  const LPARAM screenParam = MAKELPARAM(static_cast<WORD>(ev.pt.x), static_cast<WORD>(ev.pt.y));
  // A capturing window is not asked for a hit test. Its hit stays HTCLIENT, so it gets client
  // coordinates even when the mouse is outside it.
  const bool captured = CaptureWindow() == hwnd;
  LRESULT hit = HTCLIENT;
  if (!captured && ev.msg != WM_MOUSEWHEEL && ev.msg != WM_MOUSEHWHEEL) {
    hit = SendMessage(hwnd, WM_NCHITTEST, 0, screenParam);
    // A see-through window passes the mouse to what lies beneath it.
    std::set<HWND> passed;
    while (hit == HTTRANSPARENT) {
      // Collects the windows that declined, so the next hit test can look past them.
      passed.insert(hwnd);
      HWND below;
      {
        // Held only for the lookup and released before the next SendMessage, which runs a window
        // procedure.
        std::lock_guard<std::mutex> lock(Lock());
        below = HitTestPointLocked(ev.pt, &passed);
      }
      if (!below) return false;
      auto bw = Find(below);
      if (!bw) return false;
      if (bw->threadId != q.threadId) {
        // Without this limit, two threads with see-through windows could pass one event back and
        // forth forever.
        if (ev.passedOn) return false;  // handed on once already
        InputEvent moved = ev;
        moved.passedOn = true;
        Enqueue(below, moved);  // that window's own thread routes it
        return false;
      }
      hwnd = below;
      hit = SendMessage(hwnd, WM_NCHITTEST, 0, screenParam);
    }
  }
  UINT msg = ev.msg;
  // The window under the mouse chooses the cursor before it hears of the move;
  // a window holding the capture keeps whatever cursor it set.
  if (msg == WM_MOUSEMOVE && !captured)
    SendMessage(hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(static_cast<WORD>(hit), static_cast<WORD>(msg)));
  // Kept apart from msg, which may become a double-click message below; that press must still go
  // through activation.
  const bool isDown = msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_MBUTTONDOWN;
  if (isDown) {
    // Double click: same window and button, within the time and distance limits.
    const bool dblClass = (GetClassLongPtr(hwnd, GCL_STYLE) & CS_DBLCLKS) || hit != HTCLIENT;
    std::lock_guard<std::mutex> lock(S().mutex);
    const LastClick& last = g_lastClick;
    // The unsigned subtraction survives the tick counter wrapping: 0x00000010 - 0xFFFFFFF0 is 32
    // ms.
    const bool twice = last.hwnd == hwnd && last.msg == msg && ev.time - last.time <= GetDoubleClickTime() &&
                       std::abs(ev.pt.x - last.pt.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
                       std::abs(ev.pt.y - last.pt.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
    if (twice && dblClass) {
      // One offset serves all three buttons, as their messages are spaced alike: 0x201 becomes
      // 0x203, 0x204 becomes 0x206, 0x207 becomes 0x209.
      msg += WM_LBUTTONDBLCLK - WM_LBUTTONDOWN;
      // Cleared so that a third quick press starts a new pair instead of making a second double
      // click.
      g_lastClick = LastClick{};
    } else {
      g_lastClick = LastClick{hwnd, msg, ev.time, ev.pt};
    }
  }
  if (isDown) {
    HWND top = GetAncestor(hwnd, GA_ROOT);
    // Only a press in a top-level window that is not yet active, and does not refuse activation,
    // raises the question.
    if (top && ActiveWindow() != top && !(GetWindowLongPtr(top, GWL_EXSTYLE) & WS_EX_NOACTIVATE)) {
      const LRESULT ma = SendMessage(hwnd, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top), MAKELPARAM(static_cast<WORD>(hit), static_cast<WORD>(msg)));
      if (ma != MA_NOACTIVATE && ma != MA_NOACTIVATEANDEAT) SetActiveWindow(top);
      // Activation and swallowing are separate answers, so MA_ACTIVATEANDEAT activates above and
      // still drops the click here.
      if (ma == MA_ACTIVATEANDEAT || ma == MA_NOACTIVATEANDEAT) return false;
    }
  }
  if (msg == WM_MOUSEMOVE) {
    // Moving inside a window that waits for hover starts the wait again.
    DWORD requested = HOVER_DEFAULT;
    {
      std::lock_guard<std::mutex> lock(S().mutex);
      auto it = S().hoverTimes.find(hwnd);
      if (it != S().hoverTimes.end()) requested = it->second;
    }
    // Taken after S().mutex has been released; the two locks are not nested.
    std::lock_guard<std::mutex> qlock(q.mutex);
    // With a 400 ms wait armed at 1000, a move at 1300 shifts the due time from 1400 to 1700.
    if (q.hoverArmed && q.hoverWindow == hwnd) q.hoverDueMs = plat::GetClock().NowMs() + HoverTime(requested);
  }
  if (msg == WM_MOUSEWHEEL || msg == WM_MOUSEHWHEEL) {
    // Wheel messages carry screen coordinates, so the point is not converted to the client area.
    m = MSG{hwnd, msg, ev.wParam, screenParam, ev.time, ev.pt};
  } else if (hit == HTCLIENT) {
    POINT p = ev.pt;
    ScreenToClient(hwnd, &p);
    m = MSG{hwnd, msg, ev.wParam, MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y)), ev.time, ev.pt};
  } else {
    // Shifts the message into the non-client range: WM_LBUTTONDOWN 0x201 - 0x200 + 0xA0 = 0xA1.
    // The hit code takes the place of the key flags, and the point stays in screen coordinates.
    m = MSG{hwnd, msg - WM_MOUSEMOVE + WM_NCMOUSEMOVE, static_cast<WPARAM>(hit), screenParam, ev.time, ev.pt};
  }
  *out = m;
  return true;
}

// Records the cursor and makes the window that now receives the mouse the current one. If that
// changes, the previous window gets WM_MOUSELEAVE, provided it asked for it, and its pending hover
// is disarmed. Locks S().mutex, so callers must not hold it.
HWND FollowMouseTo(POINT pt) {
  const HWND target = MouseTarget(pt);
  HWND left = nullptr;
  {
    std::lock_guard<std::mutex> lock(S().mutex);
    auto& s = S();
    s.cursor = pt;
    if (s.mouseWindow != target) {
      if (s.mouseWindow && s.leaveTracking.erase(s.mouseWindow)) left = s.mouseWindow;
      s.mouseWindow = target;
    }
  }
  if (left) {
    PostMessage(left, WM_MOUSELEAVE, 0, 0);
    if (auto w = Find(left)) {
      std::lock_guard<std::mutex> lock(w->queue->mutex);
      if (w->queue->hoverWindow == left) w->queue->hoverArmed = false;
    }
  }
  return target;
}

// During a capture the holder counts as the mouse window wherever the cursor is. Repeating the
// last position without the capture finds the window really beneath, and can trigger the leave
// message.
void MouseCaptureEnded() {
  POINT at;
  {
    std::lock_guard<std::mutex> lock(S().mutex);
    // Copied out because FollowMouseTo locks the same non-recursive mutex.
    at = S().cursor;
  }
  FollowMouseTo(at);
}

// Drops all state kept under the handle, so that nothing here refers to the window afterwards. No
// leave message is posted.
void ForgetWindowInput(HWND hwnd) {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().leaveTracking.erase(hwnd);
  S().hoverTimes.erase(hwnd);
  if (S().mouseWindow == hwnd) S().mouseWindow = nullptr;
  if (g_lastClick.hwnd == hwnd) g_lastClick = LastClick{};
}

// Makes a WM_MOUSEHOVER once the armed time has passed; false means there is none. It locks
// q.mutex itself, so the caller must not hold it.
bool TakeHoverMessage(ThreadQueue& q, MSG* out) {
  HWND hwnd;
  {
    std::lock_guard<std::mutex> lock(q.mutex);
    if (!q.hoverArmed || plat::GetClock().NowMs() < q.hoverDueMs) return false;
    // One request gives at most one message: it is used up here even if the checks below reject
    // it.
    q.hoverArmed = false;
    hwnd = q.hoverWindow;
  }
  POINT p;
  WPARAM keys;
  bool stillOver;
  {
    std::lock_guard<std::mutex> lock(S().mutex);
    p = S().cursor;
    keys = MouseKeyFlags(S().asyncKeys);
    S().hoverTimes.erase(hwnd);
    stillOver = S().mouseWindow == hwnd;
  }
  // Hover means resting on the window: a mouse that left before the time
  // was up (even before the tracking was asked for) gives none.
  if (!stillOver || !IsWindow(hwnd)) return false;
  // ScreenToClient overwrites p, while the message also needs the screen position.
  const POINT screen = p;
  ScreenToClient(hwnd, &p);
  *out = MSG{hwnd, WM_MOUSEHOVER, keys, MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y)), GetTickCount(), screen};
  return true;
}

}  // namespace plat::win

using namespace plat::win;

// Uses the calling thread's key state, so it fits the message just taken rather than keys pressed
// since. TRUE means a character message was queued.
BOOL TranslateMessage(const MSG* msg) {
  if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
  auto q = CurrentQueue();
  const char32_t ch = CharForKey(static_cast<UINT>(msg->wParam), q->keyState);
  if (!ch) return FALSE;
  const bool printable = ch >= 0x20 && ch != 0x7F;
  // Only printable text is left to the separate arrival. Return (13) or Backspace (8) still gets
  // its character here, and so do system keys.
  if (printable && msg->message == WM_KEYDOWN && (msg->lParam & kTextArrivesSeparately)) return FALSE;
  // The character comes next, before anything posted later.
  PostLocal(msg->hwnd, msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR, ch, msg->lParam, true);
  return TRUE;
}

SHORT GetKeyState(int virtualKey) {
  auto q = CurrentQueue();
  const BYTE k = q->keyState[virtualKey & 0xFF];
  // The high bit makes the result negative while the key is down; a held Caps Lock that is on
  // gives 0x8001.
  return static_cast<SHORT>(((k & 0x80) ? 0x8000 : 0) | (k & 0x01));
}

// Reports the state as of injection, which may be ahead of GetKeyState while events still wait in
// the queue.
SHORT GetAsyncKeyState(int virtualKey) {
  std::lock_guard<std::mutex> lock(S().mutex);
  return (S().asyncKeys[virtualKey & 0xFF] & 0x80) ? static_cast<SHORT>(0x8000) : 0;
}

void keybd_event(BYTE virtualKey, BYTE, DWORD flags, ULONG_PTR) {
  plat::InjectKey(virtualKey, (flags & KEYEVENTF_KEYUP) == 0);
}

UINT GetDoubleClickTime() { return 500; }

BOOL GetCursorPos(LPPOINT point) {
  if (!point) return FALSE;
  std::lock_guard<std::mutex> lock(S().mutex);
  *point = S().cursor;
  return TRUE;
}

// Goes through mouse injection, so windows receive the same move and leave messages as for real
// movement.
BOOL SetCursorPos(int x, int y) {
  plat::InjectMouseMove(x, y);
  return TRUE;
}

BOOL TrackMouseEvent(LPTRACKMOUSEEVENT track) {
  if (!track) return FALSE;
  auto w = Find(track->hwndTrack);
  if (track->dwFlags & TME_QUERY) return TRUE;
  if (!w) return FALSE;
  const bool cancel = track->dwFlags & TME_CANCEL;
  bool leaveNow = false;
  {
    std::lock_guard<std::mutex> lock(S().mutex);
    auto& s = S();
    if (track->dwFlags & TME_LEAVE) {
      if (cancel) {
        s.leaveTracking.erase(track->hwndTrack);
      } else if (s.mouseWindow != track->hwndTrack) {
        // Nothing is stored in this case; the leave is posted once the lock is released.
        leaveNow = true;  // the mouse is already elsewhere
      } else {
        s.leaveTracking[track->hwndTrack] = track->dwFlags;
      }
    }
    if (track->dwFlags & TME_HOVER) {
      if (cancel) s.hoverTimes.erase(track->hwndTrack);
      else s.hoverTimes[track->hwndTrack] = track->dwHoverTime;
    }
  }
  if (track->dwFlags & TME_HOVER) {
    auto& q = *w->queue;
    std::lock_guard<std::mutex> lock(q.mutex);
    if (cancel) {
      // A queue has a single hover slot, so a cancel must not disarm a wait that belongs to
      // another window.
      if (q.hoverWindow == track->hwndTrack) q.hoverArmed = false;
    } else {
      q.hoverWindow = track->hwndTrack;
      q.hoverArmed = true;
      q.hoverDueMs = plat::GetClock().NowMs() + HoverTime(track->dwHoverTime);
      // Lets a thread that is already waiting take the new due time into account.
      Wake(q);
    }
  }
  if (leaveNow) PostMessage(track->hwndTrack, WM_MOUSELEAVE, 0, 0);
  return TRUE;
}

namespace plat {

void InjectMouseMove(int x, int y) {
  const POINT pt{x, y};
  // Comes before Enqueue, so a leave for the old window is posted before the new window's move is
  // queued.
  const HWND target = win::FollowMouseTo(pt);
  if (!target) return;
  WPARAM keys;
  {
    std::lock_guard<std::mutex> lock(win::S().mutex);
    keys = win::MouseKeyFlags(win::S().asyncKeys);
  }
  win::InputEvent ev;
  ev.msg = WM_MOUSEMOVE;
  ev.wParam = keys;
  ev.pt = pt;
  ev.time = GetTickCount();
  win::Enqueue(target, ev);
}

void InjectMouseButton(MouseButton button, bool down, int x, int y) {
  const POINT pt{x, y};
  static const UINT downMsg[] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
  static const UINT upMsg[] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
  // The three tables are indexed by the value of MouseButton, so their order must match that enum.
  static const UINT vk[] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};
  const int i = static_cast<int>(button);
  WPARAM keys;
  {
    std::lock_guard<std::mutex> lock(win::S().mutex);
    auto& s = win::S();
    s.cursor = pt;
    s.asyncKeys[vk[i]] = down ? 0x80 : 0;
    // Read after the change: a press includes its own button in the flags, a release does not.
    keys = win::MouseKeyFlags(s.asyncKeys);
  }
  HWND target = win::MouseTarget(pt);
  if (!target) return;
  win::InputEvent ev;
  ev.msg = down ? downMsg[i] : upMsg[i];
  ev.wParam = keys;
  ev.pt = pt;
  ev.time = GetTickCount();
  win::Enqueue(target, ev);
}

void InjectMouseWheel(int delta, int x, int y) {
  const POINT pt{x, y};
  WPARAM keys;
  {
    std::lock_guard<std::mutex> lock(win::S().mutex);
    win::S().cursor = pt;
    keys = win::MouseKeyFlags(win::S().asyncKeys);
  }
  // The wheel goes to the window under the mouse; DefWindowProc hands it up the tree.
  HWND target = win::MouseTarget(pt);
  if (!target) return;
  win::InputEvent ev;
  ev.msg = WM_MOUSEWHEEL;
  // The delta sits in the high word as a signed 16-bit value, so -120 becomes 0xFF88.
  ev.wParam = MAKEWPARAM(static_cast<WORD>(keys), static_cast<WORD>(static_cast<SHORT>(delta)));
  ev.pt = pt;
  ev.time = GetTickCount();
  win::Enqueue(target, ev);
}

namespace {

struct KeyObservers {
  // Held while observers run, so removal waits for a running one.
  std::recursive_mutex mutex;
  int lastId = 0;
  std::map<int, KeyObserver> observers;
};

KeyObservers& TheKeyObservers() {
  static auto* observers = new KeyObservers;
  return *observers;
}

void TellKeyObservers(UINT virtualKey, bool down) {
  KeyObservers& k = TheKeyObservers();
  std::lock_guard<std::recursive_mutex> lock(k.mutex);
  for (auto& [id, observer] : k.observers) observer(virtualKey, down);
}

}  // namespace

// The counter rises before use, so ids start at 1 and a removed id is not handed out again.
int AddKeyObserver(KeyObserver observer) {
  KeyObservers& k = TheKeyObservers();
  std::lock_guard<std::recursive_mutex> lock(k.mutex);
  k.observers.emplace(++k.lastId, std::move(observer));
  return k.lastId;
}

// When called from another thread this waits for a notification in progress, so the observer will
// not run after the return. An unknown id has no effect.
void RemoveKeyObserver(int id) {
  KeyObservers& k = TheKeyObservers();
  std::lock_guard<std::recursive_mutex> lock(k.mutex);
  k.observers.erase(id);
}

void InjectKey(UINT virtualKey, bool down, KeyText text) {
  // Observers hear of each key even when no window can take it. They run before asyncKeys changes
  // and without S().mutex, so they can query key state and see the previous one.
  TellKeyObservers(virtualKey, down);
  bool wasDown, alt;
  {
    std::lock_guard<std::mutex> lock(win::S().mutex);
    BYTE& k = win::S().asyncKeys[virtualKey & 0xFF];
    wasDown = k & 0x80;
    k = down ? 0x80 : 0;
    // Read after the update, so releasing Alt gives false here; the VK_MENU test below is what
    // keeps that release a system key message.
    alt = win::S().asyncKeys[VK_MENU] & 0x80;
  }
  HWND target = win::KeyTarget();
  if (!target) return;
  win::InputEvent ev;
  const bool sys = alt || virtualKey == VK_MENU || virtualKey == VK_F10;
  ev.msg = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
  ev.wParam = virtualKey;
  ev.vk = virtualKey;
  ev.keyDown = down;
  // Repeat count 1, key code from bit 16, Alt in bit 29, previous state in bit 30, release in bit
  // 31. 'A' (0x41) gives 0x00410001 on first press and 0xC0410001 on release.
  ev.lParam = static_cast<LPARAM>(1u | ((virtualKey & 0xFFu) << 16) | (alt ? (1u << 29) : 0u) | (wasDown ? (1u << 30) : 0u) |
                                  (down ? 0u : (1u << 31)));
  if (text == KeyText::Separate) ev.lParam |= win::kTextArrivesSeparately;
  ev.time = GetTickCount();
  GetCursorPos(&ev.pt);
  win::Enqueue(target, ev);
}

// Delivers text without a key: observers are not told and no key state changes. The whole code
// point goes into wParam, not split into surrogates.
void InjectChar(char32_t codePoint) {
  HWND target = win::KeyTarget();
  if (!target) return;
  win::InputEvent ev;
  ev.msg = WM_CHAR;
  ev.wParam = codePoint;
  ev.lParam = 1;
  ev.time = GetTickCount();
  GetCursorPos(&ev.pt);
  win::Enqueue(target, ev);
}

}  // namespace plat
