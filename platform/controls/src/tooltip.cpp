// The tool tip control ("tooltips_class32").
#include "plat/tooltip.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "ctl_common.h"
#include "plat/text.h"

namespace plat::ctl {
namespace {

// Shows a small text window near the mouse once it has been over a registered tool for the initial
// delay. Mouse messages reach Relay through TTM_RELAYEVENT, sent by the application or by
// RelayingProc, which is installed on the windows of TTF_SUBCLASS tools. Relay finds the tool and
// starts the initial timer; when it fires, Show fetches the text, places the window and starts the
// pop timer, which ends in Hide. The state of one tip belongs to its window, while the table of
// subclassed windows is shared by all tips and guarded by a mutex. EnableToolTipsFor sets up a tip
// that asks its owner for the texts of the owner's child windows.
constexpr UINT_PTR kInitialTimer = 1;
constexpr UINT_PTR kPopTimer = 2;
constexpr UINT kDefaultInitialMs = 500;
constexpr COLORREF kTipBack = RGB(255, 255, 225);
constexpr COLORREF kTipText = RGB(0, 0, 0);
constexpr int kPadding = 4;

// One registered area or window. The pair of hwnd and id identifies it in the messages that look a
// tool up. With TTF_IDISHWND the id is itself a window handle and rect is not used for hit
// testing.
struct Tool {
  UINT flags = 0;
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  RECT rect{};
  HINSTANCE hinst = nullptr;
  // When set, text is empty and the tool's window is asked each time the text is needed, until it
  // answers with TTF_DI_SETITEM.
  bool callback = false;
  std::string text;
  LPARAM lParam = 0;
};

struct ToolTipState : ControlBase {
  std::vector<Tool> tools;
  bool active = true;
  // It stays set after the tip pops or a button is pressed. Relay starts the timer only when the
  // tool changes, so the tip does not come back while the mouse stays on the same tool.
  int current = -1;  // the tool under the mouse
  // While this is true, current must name a tool, because TTM_UPDATE and TTM_GETCURRENTTOOLA index
  // tools with it. Code that moves current to another tool or to -1 therefore calls Hide first.
  bool shown = false;
  std::string shownText;
  // Last mouse position in screen coordinates, taken while the tip is hidden; Show places the tip
  // from it.
  POINT lastScreen{};
  // Zero or less means one line of any length; a positive value wraps the text at that many
  // pixels.
  int maxWidth = -1;
  UINT initialMs = kDefaultInitialMs;
  UINT autopopMs = kDefaultInitialMs * 10;
  UINT reshowMs = kDefaultInitialMs / 5;
  COLORREF back = kTipBack;
  COLORREF textColour = kTipText;
  bool ownerChildren = false;  // made by EnableToolTipsFor
};

bool SameTool(const Tool& tool, HWND hwnd, UINT_PTR id) { return tool.hwnd == hwnd && tool.id == id; }

int FindTool(const ToolTipState* s, HWND hwnd, UINT_PTR id) {
  for (std::size_t i = 0; i < s->tools.size(); ++i)
    if (SameTool(s->tools[i], hwnd, id)) return static_cast<int>(i);
  return -1;
}

// The window a tool covers: the tool window itself for TTF_IDISHWND tools.
HWND ToolWindow(const Tool& tool) {
  return (tool.flags & TTF_IDISHWND) ? reinterpret_cast<HWND>(tool.id) : tool.hwnd;
}

// ----- subclassed tool windows relay their mouse messages to their tool tips
struct Subclass {
  WNDPROC original = nullptr;
  std::set<HWND> tips;
};
std::mutex& SubclassMutex() {
  // Allocated once and not deleted, like the map below, so window procedures that still run while
  // the process exits find both alive.
  static auto* m = new std::mutex;
  return *m;
}
std::map<HWND, Subclass>& Subclasses() {
  static auto* m = new std::map<HWND, Subclass>;
  return *m;
}

bool IsRelayedMouseMessage(UINT msg) {
  // The range stops at the middle button's double click, so wheel messages are not relayed.
  // WM_MOUSELEAVE lies outside the range and is named separately.
  return (msg >= WM_MOUSEFIRST && msg <= WM_MBUTTONDBLCLK) || msg == WM_MOUSELEAVE;
}

LRESULT CALLBACK RelayingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  WNDPROC original = nullptr;
  std::vector<HWND> tips;
  {
    // The lock covers only the copying. A relayed mouse move can lead through Relay and
    // AddChildTool to SubclassFor, which takes this same non-recursive mutex, so sending with the
    // lock held would deadlock.
    std::lock_guard<std::mutex> lock(SubclassMutex());
    auto it = Subclasses().find(hwnd);
    if (it == Subclasses().end()) return DefWindowProc(hwnd, msg, wParam, lParam);
    original = it->second.original;
    tips.assign(it->second.tips.begin(), it->second.tips.end());
    // A window handle can be reused after the window is gone, so the entry must not outlive it;
    // otherwise SubclassFor would take a new window for one already subclassed.
    if (msg == WM_NCDESTROY) Subclasses().erase(it);
  }
  if (IsRelayedMouseMessage(msg)) {
    MSG m{hwnd, msg, wParam, lParam, 0, {}};
    for (HWND tip : tips)
      if (IsWindow(tip)) SendMessage(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
  }
  // The original procedure goes back before it sees its last message, since the entry with its
  // address has just been erased.
  if (msg == WM_NCDESTROY) SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
  return CallWindowProc(original, hwnd, msg, wParam, lParam);
}

void SubclassFor(HWND target, HWND tip) {
  if (!IsWindow(target)) return;
  std::lock_guard<std::mutex> lock(SubclassMutex());
  auto& entry = Subclasses()[target];
  // Subclass a window once, even for several tips. A second pass would store RelayingProc as the
  // original and make it call itself without end.
  if (!entry.original) {
    entry.original = reinterpret_cast<WNDPROC>(GetWindowLongPtr(target, GWLP_WNDPROC));
    SetWindowLongPtr(target, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RelayingProc));
  }
  entry.tips.insert(tip);
}

void ForgetTip(HWND tip) {
  std::lock_guard<std::mutex> lock(SubclassMutex());
  for (auto& [hwnd, entry] : Subclasses()) entry.tips.erase(tip);
}

// ----- texts

// The text in a notification buffer of `units` elements: up to the first
// terminator, and never past the buffer's end.
std::string TextFromBuffer(const char* buffer, std::size_t units) {
  const void* end = std::memchr(buffer, 0, units);
  if (end) return std::string(buffer, static_cast<const char*>(end));
  const std::string whole(buffer, units);
  // A full buffer without a terminator loses at least its last byte: 80 units give at most 79
  // bytes, with the end of the text left to Utf8CutLength.
  return whole.substr(0, Utf8CutLength(whole, units - 1));
}
std::string TextFromBuffer(const WCHAR* buffer, std::size_t units) {
  std::size_t length = 0;
  while (length < units && buffer[length]) ++length;
  // The same rule as for the narrow buffer: the last unit counts as the place of the terminator.
  if (length == units) --length;
  return Utf16ToUtf8(std::u16string_view(buffer, length));
}

std::string ResourceText(HINSTANCE hinst, UINT id) {
  const std::string* text = FindStringResource(id, hinst);
  return text ? *text : std::string();
}

// Resource identifiers travel in the low 16 bits of a pointer. Null passes this test too, so
// callers check for null first.
bool IsResourceId(const void* p) { return reinterpret_cast<ULONG_PTR>(p) < 0x10000; }

std::string PointedText(const char* text) { return text; }
std::string PointedText(const WCHAR* text) { return Utf16ToUtf8(std::u16string_view(text)); }

// One request of the ANSI or the wide form.
template <class Info>
std::string AskWith(HWND tip, Tool& tool, UINT code) {
  Info info{};
  info.hdr.hwndFrom = tip;
  info.hdr.idFrom = tool.id;
  info.hdr.code = code;
  info.lpszText = info.szText;
  info.uFlags = tool.flags;
  info.lParam = tool.lParam;
  SendMessage(tool.hwnd, WM_NOTIFY, tool.id, reinterpret_cast<LPARAM>(&info));
  std::string text;
  // The callback value is -1, not an address, and must be recognised before the pointer is read.
  const bool callback = reinterpret_cast<LONG_PTR>(info.lpszText) == -1;
  if (info.lpszText == info.szText) {
    text = TextFromBuffer(info.szText, std::size(info.szText));
  } else if (info.lpszText && IsResourceId(info.lpszText)) {
    text = ResourceText(info.hinst, static_cast<UINT>(reinterpret_cast<ULONG_PTR>(info.lpszText)));
  } else if (info.lpszText && !callback) {
    text = PointedText(info.lpszText);
  }
  // The window asks for its answer to be kept. The tool then becomes an ordinary text tool and is
  // not asked again.
  if (info.uFlags & TTF_DI_SETITEM) {
    tool.callback = false;
    tool.text = text;
  }
  return text;
}

// Asks the tool's window for a callback text, in the form the window speaks.
std::string AskText(HWND tip, Tool& tool) {
  // With no window to ask, the text stays empty, and Show displays nothing for an empty text.
  if (!tool.hwnd) return {};
  const LRESULT format = SendMessage(tool.hwnd, WM_NOTIFYFORMAT, reinterpret_cast<WPARAM>(tip), NF_QUERY);
  // Any answer other than NFR_UNICODE selects the ANSI form.
  if (format == NFR_UNICODE) return AskWith<NMTTDISPINFOW>(tip, tool, TTN_NEEDTEXTW);
  return AskWith<NMTTDISPINFOA>(tip, tool, TTN_NEEDTEXTA);
}

std::string ToolText(HWND tip, Tool& tool) { return tool.callback ? AskText(tip, tool) : tool.text; }

void StoreText(Tool& tool, const TOOLINFOA& info) {
  tool.hinst = info.hinst;
  // The order of these tests matters: the callback value and resource identifiers are not
  // addresses, so only what is left may be read as a string.
  tool.callback = info.lpszText == LPSTR_TEXTCALLBACKA;
  if (tool.callback || !info.lpszText) {
    tool.text.clear();
  } else if (IsResourceId(info.lpszText)) {
    tool.text = ResourceText(info.hinst, static_cast<UINT>(reinterpret_cast<ULONG_PTR>(info.lpszText)));
  } else {
    tool.text = info.lpszText;
  }
}

// Also fills the tool part of a hit test answer. When the tool has a fixed text, lpszText keeps
// what the caller put there.
void FillInfo(const Tool& tool, TOOLINFOA* info) {
  info->uFlags = tool.flags;
  info->hwnd = tool.hwnd;
  info->uId = tool.id;
  info->rect = tool.rect;
  info->hinst = tool.hinst;
  info->lParam = tool.lParam;
  // The text is copied only into a caller's buffer (TTM_GETTEXT); here it is
  // reported as callback or left alone.
  if (tool.callback) info->lpszText = LPSTR_TEXTCALLBACKA;
}

// ----- showing

void SendShowPop(HWND tip, const Tool& tool, UINT code) {
  if (!tool.hwnd) return;
  NMHDR header{tip, tool.id, code};
  SendMessage(tool.hwnd, WM_NOTIFY, tool.id, reinterpret_cast<LPARAM>(&header));
}

HFONT TipFont(const ToolTipState* s) { return ControlFont(s); }

SIZE MeasureTip(HWND tip, ToolTipState* s, const std::string& text) {
  HDC dc = GetDC(tip);
  HGDIOBJ old = SelectObject(dc, TipFont(s));
  RECT r{0, 0, s->maxWidth > 0 ? s->maxWidth : 10000, 0};
  // These flags must match those in Paint apart from DT_CALCRECT, or the text would be drawn in a
  // layout other than the one measured.
  const UINT format = DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS | (s->maxWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE);
  DrawText(dc, text.c_str(), static_cast<int>(text.size()), &r, format);
  SelectObject(dc, old);
  ReleaseDC(tip, dc);
  // Padding on both sides: a text of 90 by 16 pixels needs a window of 98 by 24. Paint takes the
  // same padding off again.
  return SIZE{r.right - r.left + 2 * kPadding, r.bottom - r.top + 2 * kPadding};
}

// Sends TTN_POP for the tool that current still names, so callers change current or erase the tool
// after this call. Calling it for a hidden tip merely stops the pop timer.
void Hide(HWND tip, ToolTipState* s) {
  KillTimer(tip, kPopTimer);
  if (!s->shown) return;
  // Cleared before the notification, so a window that answers TTN_POP with TTM_POP does not cause
  // a second one.
  s->shown = false;
  s->shownText.clear();
  ShowWindow(tip, SW_HIDE);
  if (s->current >= 0 && s->current < static_cast<int>(s->tools.size())) SendShowPop(tip, s->tools[s->current], TTN_POP);
}

void Show(HWND tip, ToolTipState* s) {
  if (s->current < 0 || s->current >= static_cast<int>(s->tools.size()) || !s->active) return;
  const std::string text = ToolText(tip, s->tools[s->current]);
  if (s->current < 0 || s->current >= static_cast<int>(s->tools.size())) return;  // the owner removed the tool
  if (text.empty()) return;
  const SIZE size = MeasureTip(tip, s, text);
  POINT at{s->lastScreen.x, s->lastScreen.y + 20};
  const SIZE screen = GetScreenSize();
  // Shifts the tip left if it would cross the right edge: 98 pixels wide on a 1920 pixel screen,
  // it starts at 1822 at most. The inner maximum keeps the upper bound of the clamp from falling
  // below 0 when the tip is wider than the screen.
  at.x = std::clamp<LONG>(at.x, 0, std::max<LONG>(0, screen.cx - size.cx));
  // Too low, so the tip goes above the mouse. With a 1080 pixel screen, the mouse at 1060 and a
  // height of 24, the first try at 1080 does not fit and the tip moves to 1032.
  if (at.y + size.cy > screen.cy) at.y = std::max<LONG>(0, s->lastScreen.y - size.cy - 4);
  s->shownText = text;
  s->shown = true;
  // SWP_NOACTIVATE leaves activation with the window the user is working in.
  SetWindowPos(tip, HWND_TOPMOST, at.x, at.y, size.cx, size.cy, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  InvalidateRect(tip, nullptr, TRUE);
  SendShowPop(tip, s->tools[s->current], TTN_SHOW);
  SetTimer(tip, kPopTimer, s->autopopMs, nullptr);
}

// The tool under a mouse message, or -1.
int HitTool(ToolTipState* s, const MSG& m) {
  for (std::size_t i = 0; i < s->tools.size(); ++i) {
    const Tool& tool = s->tools[i];
    if (tool.flags & TTF_IDISHWND) {
      if (m.hwnd == reinterpret_cast<HWND>(tool.id)) return static_cast<int>(i);
      continue;
    }
    if (!tool.hwnd) continue;
    if (m.hwnd != tool.hwnd && !IsChild(tool.hwnd, m.hwnd)) continue;
    POINT p = PointOf(m.lParam);
    // The point is relative to the window that got the message, while the rectangle is relative to
    // the tool's window, so a child's point is converted first.
    if (m.hwnd != tool.hwnd) MapWindowPoints(m.hwnd, tool.hwnd, &p, 1);
    if (Inside(tool.rect, p)) return static_cast<int>(i);
  }
  return -1;
}

// Children of the owner of an automatic tip are tools asked from the owner.
BOOL CALLBACK AddChildTool(HWND child, LPARAM lParam) {
  HWND tip = reinterpret_cast<HWND>(lParam);
  // The tip must not become a tool of its own. TRUE keeps the enumeration going.
  if (child == tip) return TRUE;
  TOOLINFOA info{};
  info.cbSize = sizeof info;
  info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  info.hwnd = GetWindow(tip, GW_OWNER);
  info.uId = reinterpret_cast<UINT_PTR>(child);
  info.lpszText = LPSTR_TEXTCALLBACKA;
  // TTM_GETTOOLINFOA writes into the structure it gets, so the question uses a copy. A child
  // already registered under this owner is left alone; adding it again would replace its text and
  // flags.
  TOOLINFOA probe = info;
  if (!SendMessage(tip, TTM_GETTOOLINFOA, 0, reinterpret_cast<LPARAM>(&probe)))
    SendMessage(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&info));
  return TRUE;
}

void Relay(HWND tip, ToolTipState* s, const MSG& m) {
  if (!s->active) return;
  // Children are looked up again when the mouse moves over the owner itself, not over one of them.
  if (s->ownerChildren && m.message == WM_MOUSEMOVE && m.hwnd == GetWindow(tip, GW_OWNER))
    EnumChildWindows(m.hwnd, &AddChildTool, reinterpret_cast<LPARAM>(tip));
  switch (m.message) {
    case WM_MOUSEMOVE: {
      POINT p = PointOf(m.lParam);
      ClientToScreen(m.hwnd, &p);
      const int hit = HitTool(s, m);
      if (hit != s->current) {
        // Hide comes before the change of current so that TTN_POP goes to the tool being left.
        Hide(tip, s);
        s->current = hit;
        KillTimer(tip, kInitialTimer);
        if (hit >= 0) SetTimer(tip, kInitialTimer, s->initialMs, nullptr);
      }
      // While the tip is visible the position is left as it was when Show used it.
      if (!s->shown) s->lastScreen = p;
      break;
    }
    case WM_MOUSELEAVE:
      KillTimer(tip, kInitialTimer);
      Hide(tip, s);
      // Forgetting the tool lets the timer start again when the mouse comes back to the same one.
      s->current = -1;
      break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
      // A press hides the tip or cancels a pending one but keeps current, so moving on within the
      // same tool does not bring it back.
      KillTimer(tip, kInitialTimer);
      Hide(tip, s);
      break;
    default:
      break;
  }
}

void Paint(HWND tip, ToolTipState* s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(tip, &ps);
  RECT rc = ClientRectOf(tip);
  FillSolid(dc, rc, s->back);
  FrameSolid(dc, rc, kBorder);
  Inflate(&rc, -kPadding, -kPadding);
  const UINT format = DT_NOPREFIX | DT_EXPANDTABS | (s->maxWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE);
  DrawLabel(dc, s, s->shownText, rc, format, s->textColour);
  EndPaint(tip, &ps);
}

LRESULT AddTool(HWND tip, ToolTipState* s, const TOOLINFOA* info) {
  if (!info) return FALSE;
  Tool tool;
  tool.flags = info->uFlags;
  tool.hwnd = info->hwnd;
  tool.id = info->uId;
  tool.rect = info->rect;
  tool.lParam = info->lParam;
  StoreText(tool, *info);
  const int existing = FindTool(s, tool.hwnd, tool.id);
  if (existing >= 0) {
    // A tool with the same window and id is replaced in its place, so the indexes of the others
    // and current stay right.
    s->tools[existing] = tool;
  } else {
    s->tools.push_back(tool);
  }
  if (tool.flags & TTF_SUBCLASS) SubclassFor(ToolWindow(tool), tip);
  return TRUE;
}

void DeleteTool(HWND tip, ToolTipState* s, const TOOLINFOA* info) {
  if (!info) return;
  const int index = FindTool(s, info->hwnd, info->uId);
  if (index < 0) return;
  if (index == s->current) {
    KillTimer(tip, kInitialTimer);
    // Hide still reads the tool for TTN_POP, so it has to run before the erase.
    Hide(tip, s);
    s->current = -1;
  } else if (index < s->current) {
    // Tools after the erased one move down: with current 3, deleting index 1 makes it 2, still the
    // same tool.
    --s->current;
  }
  s->tools.erase(s->tools.begin() + index);
}

}  // namespace

LRESULT CALLBACK ToolTipProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* s = GetState<ToolTipState>(hwnd);
  if (msg == WM_NCCREATE) {
    CreateState<ToolTipState>(hwnd);
    // A tip is a pop-up above everything; it never takes the focus.
    SetWindowLongPtr(hwnd, GWL_EXSTYLE, GetWindowLongPtr(hwnd, GWL_EXSTYLE) | WS_EX_TOPMOST | WS_EX_TOOLWINDOW);
    return DefWindowProc(hwnd, msg, wParam, lParam);
  }
  if (!s) return DefWindowProc(hwnd, msg, wParam, lParam);
  LRESULT result = 0;
  // Done ahead of HandleCommon, which can answer the message and return, so that no subclassed
  // window keeps this handle.
  if (msg == WM_NCDESTROY) ForgetTip(hwnd);
  if (HandleCommon(hwnd, s, msg, wParam, lParam, &result)) return result;
  switch (msg) {
    case WM_PAINT:
      Paint(hwnd, s);
      return 0;
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    case WM_NCHITTEST:
      // Mouse messages pass to the window below, so a tip under the pointer does not cut the tool
      // off from its own mouse moves.
      return HTTRANSPARENT;
    case WM_TIMER:
      if (wParam == kInitialTimer) {
        // Window timers repeat, so this one is stopped to make the delay run once. Hide does the
        // same for the pop timer.
        KillTimer(hwnd, kInitialTimer);
        Show(hwnd, s);
      } else if (wParam == kPopTimer) {
        Hide(hwnd, s);
      }
      return 0;
    case TTM_ACTIVATE:
      s->active = wParam != 0;
      if (!s->active) {
        KillTimer(hwnd, kInitialTimer);
        Hide(hwnd, s);
      }
      return 0;
    case TTM_SETDELAYTIME: {
      // Read as signed 16 bits, so that -1 restores a default.
      const int value = static_cast<short>(LOWORD(lParam));
      switch (wParam) {
        case TTDT_INITIAL: s->initialMs = value < 0 ? kDefaultInitialMs : static_cast<UINT>(value); break;
        case TTDT_AUTOPOP: s->autopopMs = value < 0 ? kDefaultInitialMs * 10 : static_cast<UINT>(value); break;
        case TTDT_RESHOW: s->reshowMs = value < 0 ? kDefaultInitialMs / 5 : static_cast<UINT>(value); break;
        // One value sets all three times: 400 gives an initial delay of 400, a display time of
        // 4000 and a reshow time of 80. A negative value gives 500, 5000 and 100.
        default: {
          const UINT base = value < 0 ? kDefaultInitialMs : static_cast<UINT>(value);
          s->initialMs = base;
          s->autopopMs = base * 10;
          s->reshowMs = base / 5;
          break;
        }
      }
      return 0;
    }
    case TTM_GETDELAYTIME:
      switch (wParam) {
        case TTDT_AUTOPOP: return s->autopopMs;
        case TTDT_RESHOW: return s->reshowMs;
        default: return s->initialMs;
      }
    case TTM_ADDTOOLA:
      return AddTool(hwnd, s, reinterpret_cast<const TOOLINFOA*>(lParam));
    case TTM_DELTOOLA:
      DeleteTool(hwnd, s, reinterpret_cast<const TOOLINFOA*>(lParam));
      return 0;
    case TTM_NEWTOOLRECTA: {
      const auto* info = reinterpret_cast<const TOOLINFOA*>(lParam);
      const int index = info ? FindTool(s, info->hwnd, info->uId) : -1;
      if (index >= 0) s->tools[index].rect = info->rect;
      return 0;
    }
    case TTM_UPDATETIPTEXTA: {
      const auto* info = reinterpret_cast<const TOOLINFOA*>(lParam);
      const int index = info ? FindTool(s, info->hwnd, info->uId) : -1;
      if (index < 0) return 0;
      // Stored even when the tool is not on screen; the visible text is replaced only if this tool
      // is the one shown.
      StoreText(s->tools[index], *info);
      if (index == s->current && s->shown) {
        s->shownText = ToolText(hwnd, s->tools[index]);
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      return 0;
    }
    case TTM_GETTOOLINFOA:
    case TTM_SETTOOLINFOA: {
      auto* info = reinterpret_cast<TOOLINFOA*>(lParam);
      const int index = info ? FindTool(s, info->hwnd, info->uId) : -1;
      if (index < 0) return FALSE;
      if (msg == TTM_GETTOOLINFOA) {
        FillInfo(s->tools[index], info);
      } else {
        Tool& tool = s->tools[index];
        tool.flags = info->uFlags;
        tool.rect = info->rect;
        tool.lParam = info->lParam;
        StoreText(tool, *info);
      }
      return TRUE;
    }
    case TTM_GETTEXTA: {
      // The caller's buffer holds 80 bytes unless wParam gives its size.
      auto* info = reinterpret_cast<TOOLINFOA*>(lParam);
      const int index = info ? FindTool(s, info->hwnd, info->uId) : -1;
      if (index < 0 || !info->lpszText || info->lpszText == LPSTR_TEXTCALLBACKA) return 0;
      const std::size_t size = wParam ? static_cast<std::size_t>(wParam) : 80;
      const std::string& text = s->tools[index].text;
      // Leaves room for the terminator, so the default of 80 copies at most 79 bytes. A callback
      // tool has no stored text and yields an empty string; its window is not asked here.
      const std::size_t n = Utf8CutLength(text, size - 1);
      std::memcpy(info->lpszText, text.data(), n);
      info->lpszText[n] = '\0';
      return static_cast<LRESULT>(n);
    }
    case TTM_GETTOOLCOUNT:
      return static_cast<LRESULT>(s->tools.size());
    case TTM_ENUMTOOLSA: {
      auto* info = reinterpret_cast<TOOLINFOA*>(lParam);
      if (!info || wParam >= s->tools.size()) return FALSE;
      FillInfo(s->tools[wParam], info);
      return TRUE;
    }
    case TTM_GETCURRENTTOOLA: {
      if (s->current < 0 || !s->shown) return FALSE;
      if (auto* info = reinterpret_cast<TOOLINFOA*>(lParam)) FillInfo(s->tools[s->current], info);
      return TRUE;
    }
    case TTM_HITTESTA: {
      auto* hit = reinterpret_cast<TTHITTESTINFOA*>(lParam);
      if (!hit) return FALSE;
      // Builds a mouse move at the given client point so that HitTool can answer as for real
      // input. The timers and current are not touched.
      MSG m{hit->hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(hit->pt.x, hit->pt.y), 0, {}};
      const int index = HitTool(s, m);
      if (index < 0) return FALSE;
      FillInfo(s->tools[index], &hit->ti);
      return TRUE;
    }
    case TTM_RELAYEVENT:
      if (const auto* m = reinterpret_cast<const MSG*>(lParam)) Relay(hwnd, s, *m);
      return 0;
    case TTM_POP:
      KillTimer(hwnd, kInitialTimer);
      Hide(hwnd, s);
      return 0;
    case TTM_UPDATE:
      if (s->shown) {
        s->shownText = ToolText(hwnd, s->tools[s->current]);
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      return 0;
    case TTM_SETMAXTIPWIDTH: {
      const int old = s->maxWidth;
      s->maxWidth = static_cast<int>(lParam);
      return old;
    }
    case TTM_GETMAXTIPWIDTH:
      return s->maxWidth;
    case TTM_SETTIPBKCOLOR:
      s->back = static_cast<COLORREF>(wParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case TTM_SETTIPTEXTCOLOR:
      s->textColour = static_cast<COLORREF>(wParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case TTM_GETTIPBKCOLOR:
      return s->back;
    case TTM_GETTIPTEXTCOLOR:
      return s->textColour;
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

void MakeOwnerTip(HWND tip) {
  if (auto* s = GetState<ToolTipState>(tip)) s->ownerChildren = true;
  SubclassFor(GetWindow(tip, GW_OWNER), tip);
}

std::string ShownText(HWND tip) {
  auto* s = GetState<ToolTipState>(tip);
  return s && s->shown ? s->shownText : std::string();
}

namespace {
// Runs while static objects are initialised, so the class is registered before main creates
// windows. The comma expression drops the result and merely gives the constant a value.
const int registeredAtLoad = (RegisterControlClass(TOOLTIPS_CLASS, ToolTipProc, CS_SAVEBITS), 0);
}  // namespace

}  // namespace plat::ctl

namespace plat {

namespace {
constexpr char kOwnerTipProp[] = "plat.tooltips";

}  // namespace

HWND ToolTipsOf(HWND owner) { return static_cast<HWND>(GetProp(owner, kOwnerTipProp)); }

// Disabling keeps the tip with its tools and only deactivates it, so enabling it again reuses the
// same window. Returns the tip, or null when there is none or it could not be created.
HWND EnableToolTipsFor(HWND owner, bool enable) {
  HWND tip = ToolTipsOf(owner);
  if (!enable) {
    if (tip) SendMessage(tip, TTM_ACTIVATE, FALSE, 0);
    return tip;
  }
  // The property can still hold the handle of a tip that has been destroyed; a new one then takes
  // its place.
  if (!tip || !IsWindow(tip)) {
    tip = CreateWindowEx(WS_EX_TOPMOST, TOOLTIPS_CLASS, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0, owner, nullptr,
                         nullptr, nullptr);
    if (!tip) return nullptr;
    SetProp(owner, kOwnerTipProp, tip);
    // The owner itself relays too, so that children created later become tools
    // as soon as the mouse crosses the owner.
    ctl::MakeOwnerTip(tip);
  }
  SendMessage(tip, TTM_ACTIVATE, TRUE, 0);
  // Registers the children that exist now. Those already known from an earlier call are skipped by
  // AddChildTool.
  EnumChildWindows(owner, &ctl::AddChildTool, reinterpret_cast<LPARAM>(tip));
  return tip;
}

std::string ToolTipShownText(HWND toolTip) { return ctl::ShownText(toolTip); }

}  // namespace plat
