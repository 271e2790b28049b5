/*
 * Drives windows from test code: it finds them, injects mouse and keyboard input, pumps messages
 * and scripts the answers to message boxes and modal windows. Mouse input is converted to screen
 * coordinates, while keys go to whatever has the focus; messages are then pumped only if the
 * window concerned belongs to the calling thread. The two script classes install a hook when
 * constructed and remove it when destroyed, and they share their state with it. Unexpected windows
 * and unmet expectations are passed to ReportFailure.
 */
#include "plat/testdriver.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <deque>

#include "plat/globalmem.h"
#include "winimpl.h"

namespace plat::test {
namespace {

// Null sends failures to stderr. It is atomic because a failure may be reported from a different
// thread than the one that sets it.
std::atomic<FailureReporter> g_reporter{nullptr};

bool SameThread(HWND hwnd) {
  DWORD pid;
  return GetWindowThreadProcessId(hwnd, &pid) == win::CurrentThreadId();
}

// A window's messages are delivered on the thread that created it, so pumping here for another
// thread's window would not process the input.
void PumpIfOwn(HWND hwnd) {
  if (SameThread(hwnd)) Pump();
}

POINT ClientToScreenPoint(HWND hwnd, POINT client) {
  ClientToScreen(hwnd, &client);
  return client;
}

POINT Centre(HWND hwnd) {
  RECT rc = ClientRect(hwnd);
  return POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
}

// Depth first, with a parent ahead of its children and the root left out. The FindControl
// functions return the first match in this order.
void Subtree(HWND root, std::vector<HWND>& out) {
  for (HWND c = GetWindow(root, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    out.push_back(c);
    Subtree(c, out);
  }
}

// An empty needle matches everything, so an expectation without a caption part accepts any
// caption.
bool Contains(const std::string& haystack, const std::string& needle) {
  return needle.empty() || haystack.find(needle) != std::string::npos;
}

// The key that types an ASCII character on the layout TranslateMessage uses.
bool KeyFor(char c, UINT* vk, bool* shift) {
  *shift = false;
  // Virtual-key codes of letters equal the upper-case ASCII codes, so 'q' and 'Q' give the same
  // key and differ only in shift.
  if (c >= 'a' && c <= 'z') {
    *vk = static_cast<UINT>(c - 'a' + 'A');
    return true;
  }
  if (c >= 'A' && c <= 'Z') {
    *vk = static_cast<UINT>(c);
    *shift = true;
    return true;
  }
  if (c >= '0' && c <= '9') {
    *vk = static_cast<UINT>(c);
    return true;
  }
  static const struct {
    char plain, shifted;
    UINT vk;
  } keys[] = {{';', ':', VK_OEM_1}, {'=', '+', VK_OEM_PLUS}, {',', '<', VK_OEM_COMMA}, {'-', '_', VK_OEM_MINUS},
              {'.', '>', VK_OEM_PERIOD}, {'/', '?', VK_OEM_2}, {'`', '~', VK_OEM_3}, {'[', '{', VK_OEM_4},
              {'\\', '|', VK_OEM_5}, {']', '}', VK_OEM_6}, {'\'', '"', VK_OEM_7}};
  for (const auto& k : keys) {
    if (c == k.plain || c == k.shifted) {
      *vk = k.vk;
      *shift = c == k.shifted;
      return true;
    }
  }
  // The position is the digit that shares the key: '@' is at index 2, so it becomes the '2' key
  // with shift.
  static const char shiftedDigits[] = ")!@#$%^&*(";
  for (int i = 0; i < 10; ++i)
    if (c == shiftedDigits[i]) {
      *vk = static_cast<UINT>('0' + i);
      *shift = true;
      return true;
    }
  // For any other character the result is false and `vk` stays unset, so callers must test the
  // result before using it.
  switch (c) {
    case ' ': *vk = VK_SPACE; return true;
    case '\n': case '\r': *vk = VK_RETURN; return true;
    case '\t': *vk = VK_TAB; return true;
    case '\b': *vk = VK_BACK; return true;
    default: return false;
  }
}

// Answer for a box the script did not expect: cancel, no or abort for the listed types, OK for the
// rest. The mask drops icon and other flags, so MB_YESNO with an icon still gives IDNO.
int SafeAnswer(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: case MB_YESNOCANCEL: case MB_RETRYCANCEL: return IDCANCEL;
    case MB_YESNO: return IDNO;
    case MB_ABORTRETRYIGNORE: return IDABORT;
    default: return IDOK;
  }
}

}  // namespace

void SetFailureReporter(FailureReporter reporter) { g_reporter = reporter; }

void ReportFailure(const std::string& message) {
  // Loaded once, so a reporter cleared by another thread between the test and the call can't lead
  // to a null call.
  if (auto r = g_reporter.load()) r(message);
  else std::fprintf(stderr, "test driver: %s\n", message.c_str());
}

std::vector<HWND> TopLevelWindows() {
  std::vector<HWND> out;
  for (const auto& s : win::LocalTopLevelWindows()) out.push_back(s.hwnd);
  return out;
}

HWND FindTopLevel(const std::string& className, const std::string& title) {
  // An empty class name or title matches any window. The class is compared without case, the title
  // exactly.
  for (const auto& s : win::LocalTopLevelWindows())
    if ((className.empty() || plat::EqualsNoCase(s.className, className)) && (title.empty() || s.text == title)) return s.hwnd;
  return nullptr;
}

HWND FindControl(HWND root, int id) {
  std::vector<HWND> all;
  Subtree(root, all);
  for (HWND h : all)
    if (GetDlgCtrlID(h) == id) return h;
  return nullptr;
}

HWND FindControlByText(HWND root, const std::string& text, const std::string& className) {
  std::vector<HWND> all;
  Subtree(root, all);
  for (HWND h : all)
    if (Text(h) == text && (className.empty() || plat::EqualsNoCase(ClassOf(h), className))) return h;
  return nullptr;
}

HWND FindControlByClass(HWND root, const std::string& className, int index) {
  std::vector<HWND> all;
  Subtree(root, all);
  // The index counts down only on a class match, because && skips it otherwise. With Edit, Button,
  // Edit and index 1, the first Edit lowers it to 0 and the second is returned.
  for (HWND h : all)
    if (plat::EqualsNoCase(ClassOf(h), className) && index-- == 0) return h;
  return nullptr;
}

std::string Text(HWND hwnd) {
  const int len = GetWindowTextLength(hwnd);
  std::string s(static_cast<std::size_t>(len) + 1, '\0');
  // The buffer has room for the terminating zero, and resizing to the copied count drops it. A
  // negative count is raised to zero, since as an unsigned size it would be enormous.
  s.resize(static_cast<std::size_t>(std::max(0, GetWindowText(hwnd, s.data(), len + 1))));
  return s;
}

std::string ClassOf(HWND hwnd) {
  char buf[256];
  const int n = GetClassName(hwnd, buf, sizeof buf);
  return std::string(buf, static_cast<std::size_t>(std::max(0, n)));
}

RECT ScreenRect(HWND hwnd) {
  RECT r{};
  GetWindowRect(hwnd, &r);
  return r;
}

RECT ClientRect(HWND hwnd) {
  RECT r{};
  GetClientRect(hwnd, &r);
  return r;
}

bool Visible(HWND hwnd) { return IsWindowVisible(hwnd) != FALSE; }
bool Enabled(HWND hwnd) { return IsWindowEnabled(hwnd) != FALSE; }
DWORD Style(HWND hwnd) { return static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE)); }
DWORD ExStyle(HWND hwnd) { return static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_EXSTYLE)); }

void ClickAt(HWND hwnd, POINT client, MouseButton button) {
  const POINT p = ClientToScreenPoint(hwnd, client);
  // Press and release are both injected before this function pumps, so a handler that runs its own
  // message loop on the press already has the release waiting.
  InjectMouseMove(p.x, p.y);
  InjectMouseButton(button, true, p.x, p.y);
  InjectMouseButton(button, false, p.x, p.y);
  PumpIfOwn(hwnd);
}

void Click(HWND hwnd, MouseButton button) { ClickAt(hwnd, Centre(hwnd), button); }

void DoubleClick(HWND hwnd) {
  const POINT p = ClientToScreenPoint(hwnd, Centre(hwnd));
  InjectMouseMove(p.x, p.y);
  // Both pairs land on one point with no pumping between them, which keeps the presses close
  // enough to count as a double click. Two calls to Click would pump in between.
  for (int i = 0; i < 2; ++i) {
    InjectMouseButton(MouseButton::Left, true, p.x, p.y);
    InjectMouseButton(MouseButton::Left, false, p.x, p.y);
  }
  PumpIfOwn(hwnd);
}

void MoveMouse(HWND hwnd, POINT client) {
  const POINT p = ClientToScreenPoint(hwnd, client);
  InjectMouseMove(p.x, p.y);
  PumpIfOwn(hwnd);
}

void Wheel(HWND hwnd, int delta) {
  const POINT p = ClientToScreenPoint(hwnd, Centre(hwnd));
  InjectMouseMove(p.x, p.y);
  InjectMouseWheel(delta, p.x, p.y);
  PumpIfOwn(hwnd);
}

// The modifiers go down before the key and come up after it in reverse order, so the key is seen
// with them held.
void Key(UINT virtualKey, bool shift, bool ctrl) {
  if (shift) InjectKey(VK_SHIFT, true);
  if (ctrl) InjectKey(VK_CONTROL, true);
  InjectKey(virtualKey, true);
  InjectKey(virtualKey, false);
  if (ctrl) InjectKey(VK_CONTROL, false);
  if (shift) InjectKey(VK_SHIFT, false);
  if (HWND f = win::FocusWindow()) PumpIfOwn(f);
}

void Type(const std::string& utf8) {
  const std::u16string units = plat::Utf8ToUtf16(utf8);
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t cp = units[i];
    // A surrogate pair is joined into one code point: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
    // 0x1F600. A high surrogate at the very end has no partner and is passed on unchanged.
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < units.size()) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    }
    UINT vk;
    bool shift;
    // The range test must precede the narrowing cast, or U+0141 would be cut to 0x41 and typed as
    // 'A'. Characters without a key are injected directly as characters.
    if (cp < 0x80 && KeyFor(static_cast<char>(cp), &vk, &shift)) {
      if (shift) InjectKey(VK_SHIFT, true);
      InjectKey(vk, true);
      InjectKey(vk, false);
      if (shift) InjectKey(VK_SHIFT, false);
    } else {
      InjectChar(cp);
    }
  }
  if (HWND f = win::FocusWindow()) PumpIfOwn(f);
}

void Type(HWND hwnd, const std::string& utf8) {
  // The other overload types into the focused window, so the focus must move first.
  SetFocus(hwnd);
  Type(utf8);
}

void SetClipboardText(const std::string& utf8) {
  if (!OpenClipboard(nullptr)) return;
  EmptyClipboard();
  // The extra byte is the terminating zero that CF_TEXT needs.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, utf8.size() + 1);
  std::memcpy(GlobalLock(block), utf8.c_str(), utf8.size() + 1);
  GlobalUnlock(block);
  // The clipboard takes the block over here, so it is not freed in this function.
  SetClipboardData(CF_TEXT, block);
  CloseClipboard();
}

// Inside a modal loop (a ModalScript action) input goes the way the loop
// sends it: through its preTranslate hook (dialog keys, PreTranslateMessage).
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs) { return win::PumpUntil(done, timeoutMs, true); }

void Pump() { win::PumpPending(true); }

// ---------------------------------------------------------------------------

struct MessageBoxScript::State {
  // Text and caption are parts to search for, not whole strings.
  struct Expectation {
    std::string text, caption;
    int answer;
  };
  mutable std::mutex mutex;
  std::deque<Expectation> expected;
  std::vector<BoxRecord> boxes;
  // Set only for an expected box whose answer is zero.
  HWND lastOpen = nullptr;
};

MessageBoxScript::MessageBoxScript() : state_(std::make_shared<State>()) {
  // The hook holds a weak pointer, so a call arriving after the script is gone returns 0 instead
  // of touching freed state.
  std::weak_ptr<State> weak = state_;
  plat::SetMessageBoxHook([weak](const plat::MessageBoxInfo& info) -> int {
    auto s = weak.lock();
    if (!s) return 0;
    BoxRecord rec{info.caption, info.text, info.type, static_cast<UINT>(info.type & MB_ICONMASK), 0, false};
    std::unique_lock<std::mutex> lock(s->mutex);
    // Only the front expectation is tried, so order matters. If "Save" and then "Quit" are
    // expected and "Quit" appears first, it counts as unexpected and both expectations stay
    // queued.
    if (!s->expected.empty() && Contains(info.text, s->expected.front().text) &&
        Contains(info.caption, s->expected.front().caption)) {
      rec.expected = true;
      rec.answer = s->expected.front().answer;
      s->expected.pop_front();
      if (!rec.answer) s->lastOpen = info.box;
      s->boxes.push_back(rec);
      return rec.answer;
    }
    rec.answer = SafeAnswer(info.type);
    s->boxes.push_back(rec);
    // Unlocked before reporting, because a reporter that calls Boxes() would otherwise block on
    // the mutex this thread holds.
    lock.unlock();
    ReportFailure("unexpected message box: caption \"" + info.caption + "\", text \"" + info.text + "\"");
    return rec.answer;
  });
}

MessageBoxScript::~MessageBoxScript() {
  // The hook goes first, so no later box can consume an expectation while the leftovers are
  // reported.
  plat::SetMessageBoxHook({});
  std::lock_guard<std::mutex> lock(state_->mutex);
  for (const auto& e : state_->expected) ReportFailure("expected message box did not appear: \"" + e.text + "\"");
}

MessageBoxScript& MessageBoxScript::Expect(const std::string& textPart, int answer, const std::string& captionPart) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->expected.push_back(State::Expectation{textPart, captionPart, answer});
  return *this;
}

std::vector<BoxRecord> MessageBoxScript::Boxes() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->boxes;
}

// Null until a box is expected with answer zero. It is not cleared afterwards, so the handle may
// belong to a box that has since closed.
HWND MessageBoxScript::LastBox() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->lastOpen;
}

struct ModalScript::State {
  struct Expectation {
    std::string caption;
    std::function<void(HWND)> act;
  };
  mutable std::mutex mutex;
  std::deque<Expectation> expected;
  std::vector<std::string> captions;
};

ModalScript::ModalScript() : state_(std::make_shared<State>()) {
  std::weak_ptr<State> weak = state_;
  win::SetModalStartHook([weak](HWND hwnd) {
    auto s = weak.lock();
    if (!s) return;
    // Read before the mutex is taken, since asking a window for its text can run its window
    // procedure.
    const std::string caption = Text(hwnd);
    std::function<void(HWND)> act;
    {
      std::lock_guard<std::mutex> lock(s->mutex);
      s->captions.push_back(caption);
      if (!s->expected.empty() && Contains(caption, s->expected.front().caption)) {
        // The action is moved out and its entry removed, so it runs below without the mutex. It
        // can then open another modal window, which enters this hook again, or add expectations.
        act = std::move(s->expected.front().act);
        s->expected.pop_front();
      }
    }
    if (act) {
      act(hwnd);
      return;
    }
    ReportFailure("unexpected modal window: \"" + caption + "\"");
    // Ends the unexpected window's loop as cancelled, so the test goes on instead of waiting for
    // input.
    plat::EndModalLoop(hwnd, IDCANCEL);
  });
}

ModalScript::~ModalScript() {
  win::SetModalStartHook({});
  std::lock_guard<std::mutex> lock(state_->mutex);
  for (const auto& e : state_->expected) ReportFailure("expected modal window did not appear: \"" + e.caption + "\"");
}

// `act` must be callable: an empty function uses up its expectation, yet the window is still
// reported as unexpected and cancelled.
ModalScript& ModalScript::Expect(const std::string& captionPart, std::function<void(HWND)> act) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->expected.push_back(State::Expectation{captionPart, std::move(act)});
  return *this;
}

// Holds expected and unexpected windows alike, in the order they started.
std::vector<std::string> ModalScript::Captions() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->captions;
}

}  // namespace plat::test
