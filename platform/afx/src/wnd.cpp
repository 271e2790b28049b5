// CWnd: the handle map, binding windows to objects, message dispatch and the
// window wrappers.
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "plat/afx.h"

namespace {

// Connects windows to CWnd objects and routes their messages. A locked map, shared by all threads,
// holds the permanent pairs, while temporary objects live in a map per thread. CreateEx or
// SubclassWindow binds an object. AfxWndProc then finds it for each message and calls WindowProc,
// which searches the message maps and falls back on the previous window procedure or the system
// default. Control messages may be offered to the control's own object. WM_NCDESTROY undoes the
// binding and calls PostNcDestroy last, because the object may delete itself there.
struct HandleMap {
  std::mutex mutex;
  std::unordered_map<HWND, CWnd*> permanent;
};

// Never freed, so windows destroyed during program exit can still be looked up.
HandleMap& handleMap() {
  static HandleMap* map = new HandleMap;
  return *map;
}

// Temporary objects made by FromHandle, per thread.
thread_local std::unordered_map<HWND, std::unique_ptr<CWnd>> tlsTemporary;

// The object whose window CreateEx is creating on this thread.
thread_local CWnd* tlsCreating = nullptr;

// The message each nested WindowProc call is handling (for Default()).
struct CurrentMessage {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  CurrentMessage* outer;
};
// Heads a chain of records on the stack, one for each nested AfxWndProc call. A record is valid
// only while its call runs.
thread_local CurrentMessage* tlsCurrent = nullptr;

// A null object removes the entry.
void mapPermanent(HWND hwnd, CWnd* wnd) {
  HandleMap& m = handleMap();
  std::lock_guard lock(m.mutex);
  if (wnd) {
    m.permanent[hwnd] = wnd;
  } else {
    m.permanent.erase(hwnd);
  }
}

// Filters out handles that are not descendants of the parent, including a menu handle stored in a
// window field.
HWND childOrNull(HWND parent, HWND window) {
  return window && ::IsChild(parent, window) ? window : nullptr;
}

HWND controlOfReflectable(UINT message, WPARAM wParam, LPARAM lParam, HWND parent) {
  if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) return reinterpret_cast<HWND>(lParam);
  switch (message) {
    case WM_HSCROLL:
    case WM_VSCROLL:
      // The window's own scroll bars send a null lParam, so nothing is reflected for them.
      return reinterpret_cast<HWND>(lParam);
    // The records that name their window find the control by it, so that a
    // control with id 0 is reached too; a menu's record names a menu instead.
    case WM_DRAWITEM: {
      const auto* record = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (record && record->CtlType != ODT_MENU) return childOrNull(parent, record->hwndItem);
      return nullptr;
    }
    case WM_DELETEITEM: {
      const auto* record = reinterpret_cast<const DELETEITEMSTRUCT*>(lParam);
      return record ? childOrNull(parent, record->hwndItem) : nullptr;
    }
    case WM_MEASUREITEM:
    case WM_COMPAREITEM:
      // These two messages name the control only by its id in wParam. Id 0 is also what a menu
      // sends, so it is not looked up.
      return wParam ? GetDlgItem(parent, static_cast<int>(wParam)) : nullptr;
    default:
      return nullptr;
  }
}

}  // namespace

LRESULT CALLBACK plat::AfxWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  CWnd* wnd = CWnd::FromHandlePermanent(hwnd);
  // An unknown window that receives a message while CreateEx is under way is taken to be the one
  // being created. Clearing tlsCreating first keeps the next unknown window from being bound to
  // the same object.
  if (!wnd && tlsCreating) {
    wnd = tlsCreating;
    tlsCreating = nullptr;
    wnd->BindNewWindow(hwnd);
  }
  if (!wnd) return ::DefWindowProc(hwnd, msg, wParam, lParam);
  // Default and ReflectLastMsg read the message from this record. The previous record is restored
  // afterwards, so an outer handler sees its own message again after a nested send.
  CurrentMessage current{hwnd, msg, wParam, lParam, tlsCurrent};
  tlsCurrent = &current;
  const LRESULT result = wnd->WindowProc(msg, wParam, lParam);
  tlsCurrent = current.outer;
  // Runs after the handlers have seen WM_NCDESTROY. The object may delete itself in this call, so
  // only the local result is used afterwards. The handle check skips an object that a handler has
  // already detached.
  if (msg == WM_NCDESTROY && wnd->m_hWnd == hwnd) wnd->FinishNcDestroy();
  return result;
}

IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

const CWnd CWnd::wndTop(HWND_TOP);
// The constants wrap special handle values and not real windows. The handle constructor marks them
// temporary, so their destructors destroy nothing. SetWindowPos takes them as insertAfter.
const CWnd CWnd::wndBottom(HWND_BOTTOM);
const CWnd CWnd::wndTopMost(HWND_TOPMOST);
const CWnd CWnd::wndNoTopMost(HWND_NOTOPMOST);

CWnd::CWnd() = default;

// Wraps a handle without entering it in the permanent map and without owning the window.
CWnd::CWnd(HWND hwnd) : m_hWnd(hwnd), m_bTemporary(true) {}

CWnd::~CWnd() {
  // Only the object registered for the window takes the window down with it. Temporary wrappers
  // leave it alone.
  if (m_hWnd && !m_bTemporary && FromHandlePermanent(m_hWnd) == this) {
    // The object goes first: its window goes with it.
    HWND hwnd = m_hWnd;
    ::DestroyWindow(hwnd);
    // Normally WM_NCDESTROY has already cleared m_hWnd through FinishNcDestroy. Otherwise the map
    // entry must still go, or it would point to a destroyed object. Parts of derived classes are
    // gone by now, so their overrides do not see these last messages.
    if (m_hWnd) Detach();
  }
}

void CWnd::BindNewWindow(HWND hwnd) {
  // Attaching comes first, so an override of PreSubclassWindow can already use m_hWnd. No previous
  // procedure is stored, and DefWindowProc then goes straight to the system default.
  Attach(hwnd);
  PreSubclassWindow();
}

void CWnd::FinishNcDestroy() {
  HWND hwnd = m_hWnd;
  // Puts the old procedure back only if AfxWndProc is still installed. If someone subclassed the
  // window after us, replacing their procedure would cut them off.
  if (m_pfnSuper && reinterpret_cast<WNDPROC>(GetWindowLongPtr(hwnd, GWLP_WNDPROC)) == plat::AfxWndProc)
    SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
  m_pfnSuper = nullptr;
  Detach();
  // The end of a thread's main window ends that thread's message loop.
  if (CWinThread* thread = AfxGetThread()) {
    if (thread->m_pMainWnd == this) {
      // The posted WM_QUIT makes PumpMessage return FALSE, and Run then returns through
      // ExitInstance.
      PostQuitMessage(0);
      thread->m_pMainWnd = nullptr;
    }
    if (thread->m_pActiveWnd == this) thread->m_pActiveWnd = nullptr;
  }
  // Must stay the last statement, because an override may delete the object.
  PostNcDestroy();
}

CWnd* CWnd::FromHandlePermanent(HWND hwnd) {
  if (!hwnd) return nullptr;
  HandleMap& m = handleMap();
  std::lock_guard lock(m.mutex);
  auto it = m.permanent.find(hwnd);
  return it == m.permanent.end() ? nullptr : it->second;
}

// Returns the permanent object if there is one, otherwise a temporary one that belongs to this
// thread. The temporary object lives only until DeleteTempMap, which the default OnIdle calls.
// Keep the HWND, not the pointer, for later use.
CWnd* CWnd::FromHandle(HWND hwnd) {
  if (!hwnd) return nullptr;
  if (CWnd* wnd = FromHandlePermanent(hwnd)) return wnd;
  auto& slot = tlsTemporary[hwnd];
  if (!slot) slot = std::make_unique<CWnd>(hwnd);
  return slot.get();
}

void CWnd::DeleteTempMap() {
  // With the handle cleared, the destructors find no window to act on.
  for (auto& [hwnd, wnd] : tlsTemporary) wnd->m_hWnd = nullptr;
  tlsTemporary.clear();
}

BOOL CWnd::Attach(HWND hwnd) {
  // The pairing is one to one: an object cannot take a second window, and a window cannot get a
  // second permanent object.
  if (!hwnd || m_hWnd || FromHandlePermanent(hwnd)) return FALSE;
  m_hWnd = hwnd;
  m_bTemporary = false;
  mapPermanent(hwnd, this);
  // A temporary object for the same window would now be stale.
  auto it = tlsTemporary.find(hwnd);
  if (it != tlsTemporary.end()) {
    // Pointers to the temporary object, obtained earlier on this thread, become invalid here.
    it->second->m_hWnd = nullptr;
    tlsTemporary.erase(it);
  }
  return TRUE;
}

HWND CWnd::Detach() {
  HWND hwnd = m_hWnd;
  // A temporary object has no entry of its own. Erasing by handle would remove the permanent
  // object of the same window.
  if (hwnd && !m_bTemporary) mapPermanent(hwnd, nullptr);
  m_hWnd = nullptr;
  return hwnd;
}

BOOL CWnd::SubclassWindow(HWND hwnd) {
  // The object is in the map before the procedure is switched, so the first message through
  // AfxWndProc already finds it.
  if (!IsWindow(hwnd) || !Attach(hwnd)) return FALSE;
  PreSubclassWindow();
  const auto old = reinterpret_cast<WNDPROC>(SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(plat::AfxWndProc)));
  // For a window class that already uses AfxWndProc, m_pfnSuper stays null. Storing it would make
  // DefWindowProc call AfxWndProc again without end.
  if (old != plat::AfxWndProc) m_pfnSuper = old;
  return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
  if (!parent) return FALSE;
  HWND control = ::GetDlgItem(parent->m_hWnd, static_cast<int>(id));
  return control ? SubclassWindow(control) : FALSE;
}

HWND CWnd::UnsubclassWindow() {
  if (!m_hWnd) return nullptr;
  // The old procedure is restored while m_hWnd is still set, and Detach then clears it. The window
  // lives on and its handle goes to the caller.
  if (m_pfnSuper) SetWindowLongPtr(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
  m_pfnSuper = nullptr;
  return Detach();
}

BOOL CWnd::PreCreateWindow(CREATESTRUCT& cs) {
  // Without a class name, the window gets a generated class that reports double clicks and uses
  // AfxWndProc.
  if (!cs.lpszClass) cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS);
  return TRUE;
}

void CWnd::PreSubclassWindow() {}

void CWnd::PostNcDestroy() {}

BOOL CWnd::Create(LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                  void*) {
  // WS_CHILD is added whatever style the caller gives, so top-level windows need CreateEx.
  return CreateEx(0, className, windowName, style | WS_CHILD, rect, parent, id);
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect,
                    CWnd* parent, UINT id, LPVOID param) {
  // Turns edges into a size: left 10, top 20, right 110, bottom 70 becomes position 10, 20 with
  // width 100 and height 50. For a child window the menu argument carries the control id.
  return CreateEx(exStyle, className, windowName, style, rect.left, rect.top, rect.right - rect.left,
                  rect.bottom - rect.top, parent ? parent->m_hWnd : nullptr,
                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), param);
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCTSTR className, LPCTSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU idOrMenu, LPVOID param) {
  if (m_hWnd) return FALSE;
  CREATESTRUCT cs{};
  cs.dwExStyle = exStyle;
  cs.lpszClass = className;
  cs.lpszName = windowName;
  cs.style = static_cast<LONG>(style);
  cs.x = x;
  cs.y = y;
  cs.cx = width;
  cs.cy = height;
  cs.hwndParent = parent;
  cs.hMenu = idOrMenu;
  cs.hInstance = AfxGetInstanceHandle();
  cs.lpCreateParams = param;
  // An override may change any field of cs, and the creation call below uses the changed values.
  // If it refuses, PostNcDestroy gives a self-deleting object its chance to go, so the object must
  // not be touched after this.
  if (!PreCreateWindow(cs)) {
    PostNcDestroy();
    return FALSE;
  }
  // The window layer hands the new window over before its first message, so
  // the object sees WM_NCCREATE and WM_CREATE whatever the window's class.
  CWnd* outerCreating = tlsCreating;
  // The earlier value is kept and put back later, because a window may be created while another
  // one's creation is still in progress.
  tlsCreating = this;
  bool bound = false;
  plat::WindowCreationHook outerHook;
  // The hook binds the first window it is told about and passes later ones to the hook it
  // replaced. It refers to local variables, so it must be removed before this method returns.
  outerHook = plat::SetWindowCreationHook([this, &bound, &outerHook](HWND created) {
    if (!bound && tlsCreating == this) {
      bound = true;
      // Cleared before binding, so messages sent from here on cannot make AfxWndProc bind another
      // window to this object.
      tlsCreating = nullptr;
      SubclassWindow(created);
      return;
    }
    if (outerHook) outerHook(created);  // a window created inside ours, or another library's
  });
  HWND hwnd = ::CreateWindowEx(cs.dwExStyle, cs.lpszClass, cs.lpszName, static_cast<DWORD>(cs.style), cs.x, cs.y,
                               cs.cx, cs.cy, cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
  // Both the hook and tlsCreating are restored before the result is examined, so a failed creation
  // leaves nothing behind for the next one.
  plat::SetWindowCreationHook(std::move(outerHook));
  tlsCreating = outerCreating;
  if (!hwnd) {
    if (m_hWnd) Detach();  // bound, but creation was refused afterwards
    return FALSE;
  }
  // Covers a window that neither the hook nor AfxWndProc has bound. If it was bound and then let
  // go during creation, bound prevents a second binding and the method returns FALSE.
  if (!m_hWnd && !bound) SubclassWindow(hwnd);
  return m_hWnd == hwnd;
}

// ----- scroll bars
BOOL CWnd::SetScrollInfo(int bar, LPSCROLLINFO info, BOOL redraw) {
  if (!info) return FALSE;
  // Fills in the size for the caller, who still has to set fMask and the matching fields. The
  // result is TRUE for any non-null record, not the scroll position.
  info->cbSize = sizeof(SCROLLINFO);
  ::SetScrollInfo(m_hWnd, bar, info, redraw);
  return TRUE;
}

BOOL CWnd::GetScrollInfo(int bar, LPSCROLLINFO info, UINT mask) {
  if (!info) return FALSE;
  info->cbSize = sizeof(SCROLLINFO);
  // The mask argument replaces whatever fMask the caller put in the record.
  info->fMask = mask;
  return ::GetScrollInfo(m_hWnd, bar, info);
}

int CWnd::SetScrollPos(int bar, int pos, BOOL redraw) { return ::SetScrollPos(m_hWnd, bar, pos, redraw); }

int CWnd::GetScrollPos(int bar) const { return ::GetScrollPos(m_hWnd, bar); }

void CWnd::SetScrollRange(int bar, int minPos, int maxPos, BOOL redraw) {
  ::SetScrollRange(m_hWnd, bar, minPos, maxPos, redraw);
}

void CWnd::GetScrollRange(int bar, LPINT minPos, LPINT maxPos) const {
  // Reading into locals lets the caller pass null for a value it does not need.
  int lo = 0, hi = 0;
  ::GetScrollRange(m_hWnd, bar, &lo, &hi);
  if (minPos) *minPos = lo;
  if (maxPos) *maxPos = hi;
}

void CWnd::ShowScrollBar(UINT bar, BOOL show) { ::ShowScrollBar(m_hWnd, static_cast<int>(bar), show); }

void CWnd::EnableScrollBarCtrl(int bar, BOOL enable) { ShowScrollBar(static_cast<UINT>(bar), enable); }

int CWnd::GetScrollLimit(int bar) {
  SCROLLINFO info{};
  if (!GetScrollInfo(bar, &info, SIF_RANGE | SIF_PAGE)) return 0;
  // The highest position the thumb can reach is less than nMax once a page is set. With range 0 to
  // 99 and page 10 it is 99 - 9 = 90. A page of 0 leaves 99, and a page larger than the range
  // gives nMin.
  return std::max(info.nMin, info.nMax - std::max(0, static_cast<int>(info.nPage) - 1));
}

BOOL CWnd::DestroyWindow() {
  if (!m_hWnd) return FALSE;
  const HWND hwnd = m_hWnd;
  // Handle and ownership are read beforehand, because the object may be deleted while its window
  // is destroyed. On the permanent path the check afterwards uses only the map and the local
  // handle.
  const bool permanent = FromHandlePermanent(hwnd) == this;
  const BOOL result = ::DestroyWindow(hwnd);
  if (!permanent) {
    // A window that was never bound to this object does not come back through
    // AfxWndProc with WM_NCDESTROY.
    if (m_hWnd) Detach();
  } else if (!IsWindow(hwnd) && FromHandlePermanent(hwnd) == this) {
    // Still mapped, so WM_NCDESTROY did not reach this object. Once it does, the
    // object may already be deleted (PostNcDestroy), so it is not touched then.
    Detach();
  }
  return result;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  // Handlers come first, and the default runs only if none of them accepted the message.
  if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
  return result;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // A subclassed control keeps its own behaviour this way, because its original procedure gets
  // what the object did not handle.
  if (m_pfnSuper) return CallWindowProc(m_pfnSuper, m_hWnd, message, wParam, lParam);
  return ::DefWindowProc(m_hWnd, message, wParam, lParam);
}

// Repeats the default handling with the parameters the message arrived with, so values a handler
// changed have no effect. Outside message handling it returns 0.
LRESULT CWnd::Default() {
  if (!tlsCurrent) return 0;
  return DefWindowProc(tlsCurrent->message, tlsCurrent->wParam, tlsCurrent->lParam);
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  LRESULT result = 0;
  BOOL handled = FALSE;
  if (message == WM_COMMAND) {
    // Commands and notifications go through virtual methods, so a class can intercept them before
    // the message maps are searched.
    handled = OnCommand(wParam, lParam);
    result = handled ? 0 : result;
  } else if (message == WM_NOTIFY) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    handled = header ? OnNotify(wParam, lParam, &result) : FALSE;
  } else {
    plat::AfxMessage m;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    UINT mapMessage = message;
    if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) {
      // The range of colour messages shares one map entry, and the id tells them apart by the
      // distance from WM_CTLCOLORMSGBOX. WM_CTLCOLOREDIT, for example, gives 1.
      mapMessage = plat::kAfxCtlColor;
      m.id = message - WM_CTLCOLORMSGBOX;
    }
    handled = DispatchToMessageMap(mapMessage, 0, 0, m);
    result = m.result;
    // Unhandled notices of a control go to the control itself.
    if (!handled) {
      if (HWND control = controlOfReflectable(message, wParam, lParam, m_hWnd)) {
        // Only a control with a permanent object can answer. A plain control without one leaves
        // the message unhandled, and the default applies.
        if (CWnd* child = FromHandlePermanent(control)) handled = child->OnChildNotify(message, wParam, lParam, &result);
      }
    }
  }
  // The caller's result changes only when the message was handled.
  if (handled && pResult) *pResult = result;
  return handled;
}

// Offers the colour request to the control first, whose answer is a brush carried in an LRESULT,
// and otherwise takes the default brush. The comparison with this keeps a window from reflecting
// to itself.
HBRUSH CWnd::OnCtlColor(CDC*, CWnd* control, UINT) {
  LRESULT result = 0;
  if (control && control != this && tlsCurrent && ReflectLastMsg(control->m_hWnd, &result)) return reinterpret_cast<HBRUSH>(result);
  return reinterpret_cast<HBRUSH>(Default());
}

void CWnd::OnHScroll(UINT, UINT, CScrollBar*) {
  // lParam is null for the window's own scroll bar, which has no control to ask. A control that
  // handles the message ends it here.
  if (tlsCurrent && tlsCurrent->lParam && ReflectLastMsg(reinterpret_cast<HWND>(tlsCurrent->lParam))) return;
  Default();
}

void CWnd::OnVScroll(UINT, UINT, CScrollBar*) {
  if (tlsCurrent && tlsCurrent->lParam && ReflectLastMsg(reinterpret_cast<HWND>(tlsCurrent->lParam))) return;
  Default();
}

// wParam 0x03000065 splits into id 101 and code 0x300. A control gets the first chance, and if it
// accepts, the parent's map is not searched. Menu commands have no control handle and go directly
// to OnCmdMsg.
BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  const UINT code = HIWORD(wParam);
  HWND control = reinterpret_cast<HWND>(lParam);
  if (control) {
    if (CWnd* child = FromHandlePermanent(control); child && child != this) {
      LRESULT ignored = 0;
      if (child->OnChildNotify(WM_COMMAND, wParam, lParam, &ignored)) return TRUE;
    }
  }
  return OnCmdMsg(id, static_cast<int>(code), nullptr, nullptr);
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* pResult) {
  auto* header = reinterpret_cast<NMHDR*>(lParam);
  HWND from = header->hwndFrom;
  if (CWnd* child = FromHandlePermanent(from); child && child != this) {
    // The sending control is asked first here too, and its acceptance keeps the notification from
    // the parent's map.
    if (child->OnChildNotify(WM_NOTIFY, header->idFrom, lParam, pResult)) return TRUE;
  }
  // The map is searched by the sending window's control id (a tool tip
  // window's is 0); the handler reads idFrom itself.
  const UINT id = from && IsWindow(from) ? static_cast<UINT>(::GetDlgCtrlID(from)) & 0xFFFF
                                         : static_cast<UINT>(header->idFrom);
  // Carries both the header and the place for the result through the untyped pExtra argument of
  // OnCmdMsg.
  AFX_NOTIFY notify{pResult, header};
  // WM_NOTIFY in the high word is the mark by which OnCmdMsg recognises a notification. The code
  // keeps its low 16 bits.
  return OnCmdMsg(id, static_cast<int>(MAKELONG(static_cast<WORD>(header->code), WM_NOTIFY)), &notify, nullptr);
}

// Called on the control's object with a message its parent received. An override can answer
// directly, and TRUE keeps the parent from handling it.
BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  return ReflectChildNotify(message, wParam, lParam, pResult);
}

// Searches the control's own map for the message number raised by kAfxReflect, so a reflected
// message is not confused with one sent to the control itself. The search uses id 0, because the
// control is already known, while m.id carries the real id or colour type to the handler.
BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  plat::AfxMessage m;
  m.message = message;
  m.wParam = wParam;
  m.lParam = lParam;
  BOOL handled = FALSE;
  if (message == WM_COMMAND) {
    m.id = LOWORD(wParam);
    handled = DispatchToMessageMap(plat::kAfxReflect + WM_COMMAND, HIWORD(wParam), 0, m);
  } else if (message == WM_NOTIFY) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    m.id = static_cast<UINT>(header->idFrom);
    handled = DispatchToMessageMap(plat::kAfxReflect + WM_NOTIFY, header->code, 0, m);
  } else if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) {
    m.id = message - WM_CTLCOLORMSGBOX;
    handled = DispatchToMessageMap(plat::kAfxReflect + plat::kAfxCtlColor, 0, 0, m);
  } else {
    handled = DispatchToMessageMap(plat::kAfxReflect + message, 0, 0, m);
  }
  if (handled && pResult) *pResult = m.result;
  return handled;
}

// Passes the message now being handled on this thread to the control. It returns FALSE if the
// control has no permanent object or no message is in progress.
BOOL CWnd::ReflectLastMsg(HWND control, LRESULT* pResult) {
  CWnd* child = FromHandlePermanent(control);
  if (!child || !tlsCurrent) return FALSE;
  return child->OnChildNotify(tlsCurrent->message, tlsCurrent->wParam, tlsCurrent->lParam, pResult);
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

// Asks the target window and then its parents, up to and including stop, and ends at the first
// that consumes the message. A null stop lets the walk run to the top. Windows without a permanent
// object are passed over.
BOOL CWnd::WalkPreTranslateTree(HWND stop, MSG* pMsg) {
  for (HWND hwnd = pMsg->hwnd; hwnd; hwnd = ::GetParent(hwnd)) {
    if (CWnd* wnd = FromHandlePermanent(hwnd)) {
      if (wnd->PreTranslateMessage(pMsg)) return TRUE;
    }
    if (hwnd == stop) break;
  }
  return FALSE;
}

// ---- wrappers ------------------------------------------------------------------

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
  return ::SendMessage(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
  return ::PostMessage(m_hWnd, message, wParam, lParam);
}

CWnd* CWnd::GetDlgItem(int id) const { return FromHandle(::GetDlgItem(m_hWnd, id)); }
int CWnd::GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
int CWnd::SetDlgCtrlID(int id) { return static_cast<int>(::SetWindowLongPtr(m_hWnd, GWLP_ID, id)); }
void CWnd::SetDlgItemText(int id, LPCTSTR text) { ::SetDlgItemText(m_hWnd, id, text); }
int CWnd::GetDlgItemText(int id, LPTSTR buffer, int size) const {
  return static_cast<int>(::GetDlgItemText(m_hWnd, id, buffer, size));
}
int CWnd::GetDlgItemText(int id, CString& text) const {
  // Emptied first, so a missing control gives an empty text and length 0.
  text.Empty();
  if (CWnd* item = GetDlgItem(id)) item->GetWindowText(text);
  return text.GetLength();
}
UINT CWnd::GetDlgItemInt(int id, BOOL* translated, BOOL isSigned) const {
  return ::GetDlgItemInt(m_hWnd, id, translated, isSigned);
}
void CWnd::SetDlgItemInt(int id, UINT value, BOOL isSigned) { ::SetDlgItemInt(m_hWnd, id, value, isSigned); }
void CWnd::CheckDlgButton(int id, UINT check) { ::CheckDlgButton(m_hWnd, id, check); }
UINT CWnd::IsDlgButtonChecked(int id) const { return ::IsDlgButtonChecked(m_hWnd, id); }
void CWnd::CheckRadioButton(int firstId, int lastId, int checkId) {
  ::CheckRadioButton(m_hWnd, firstId, lastId, checkId);
}
LRESULT CWnd::SendDlgItemMessage(int id, UINT message, WPARAM wParam, LPARAM lParam) const {
  return ::SendDlgItemMessage(m_hWnd, id, message, wParam, lParam);
}
// A null text clears the window's text.
void CWnd::SetWindowText(LPCTSTR text) { ::SetWindowText(m_hWnd, text ? text : ""); }
int CWnd::GetWindowText(LPTSTR buffer, int size) const { return ::GetWindowText(m_hWnd, buffer, size); }
void CWnd::GetWindowText(CString& text) const {
  const int length = ::GetWindowTextLength(m_hWnd);
  // One extra character holds the terminator: for "abc" the buffer has 4 and the call copies 3.
  // Resizing to the copied count removes the terminator and any unused rest.
  std::string buffer(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
  const int got = ::GetWindowText(m_hWnd, buffer.data(), static_cast<int>(buffer.size()));
  buffer.resize(static_cast<size_t>(got > 0 ? got : 0));
  text = CString(std::move(buffer));
}
int CWnd::GetWindowTextLength() const { return ::GetWindowTextLength(m_hWnd); }
void CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint) {
  ::MoveWindow(m_hWnd, x, y, width, height, repaint);
}
void CWnd::MoveWindow(LPCRECT rect, BOOL repaint) {
  ::MoveWindow(m_hWnd, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, repaint);
}
BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags) {
  // A null handle equals HWND_TOP, so a null insertAfter raises the window unless flags contains
  // SWP_NOZORDER.
  HWND after = insertAfter ? insertAfter->m_hWnd : nullptr;
  return ::SetWindowPos(m_hWnd, after, x, y, cx, cy, flags);
}
BOOL CWnd::ShowWindow(int cmdShow) { return ::ShowWindow(m_hWnd, cmdShow); }
BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
BOOL CWnd::IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
BOOL CWnd::EnableWindow(BOOL enable) { return ::EnableWindow(m_hWnd, enable); }
BOOL CWnd::EnableToolTips(BOOL enable) { return plat::EnableToolTipsFor(m_hWnd, enable != FALSE) != nullptr; }
BOOL CWnd::IsIconic() const { return ::IsIconic(m_hWnd); }
BOOL CWnd::IsZoomed() const { return ::IsZoomed(m_hWnd); }
BOOL CWnd::IsChild(const CWnd* other) const { return other && ::IsChild(m_hWnd, other->m_hWnd); }
void CWnd::Invalidate(BOOL erase) { ::InvalidateRect(m_hWnd, nullptr, erase); }
void CWnd::InvalidateRect(LPCRECT rect, BOOL erase) { ::InvalidateRect(m_hWnd, rect, erase); }
void CWnd::InvalidateRgn(HRGN region, BOOL erase) { ::InvalidateRgn(m_hWnd, region, erase); }
void CWnd::ValidateRect(LPCRECT rect) { ::ValidateRect(m_hWnd, rect); }
void CWnd::UpdateWindow() { ::UpdateWindow(m_hWnd); }
BOOL CWnd::RedrawWindow(LPCRECT rect, HRGN region, UINT flags) { return ::RedrawWindow(m_hWnd, rect, region, flags); }
UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapseMs, TIMERPROC proc) { return ::SetTimer(m_hWnd, id, elapseMs, proc); }
BOOL CWnd::KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }
CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
// Returns the former parent. A null newParent makes the desktop the parent.
CWnd* CWnd::SetParent(CWnd* newParent) { return FromHandle(::SetParent(m_hWnd, newParent ? newParent->m_hWnd : nullptr)); }
CWnd* CWnd::GetOwner() const { return FromHandle(::GetWindow(m_hWnd, GW_OWNER)); }
CWnd* CWnd::GetTopLevelParent() const { return FromHandle(::GetAncestor(m_hWnd, GA_ROOT)); }
CWnd* CWnd::GetWindow(UINT cmd) const { return FromHandle(::GetWindow(m_hWnd, cmd)); }
DWORD CWnd::GetStyle() const { return static_cast<DWORD>(::GetWindowLong(m_hWnd, GWL_STYLE)); }
DWORD CWnd::GetExStyle() const { return static_cast<DWORD>(::GetWindowLong(m_hWnd, GWL_EXSTYLE)); }

namespace {
BOOL modifyStyleBits(HWND hwnd, int index, DWORD remove, DWORD add, UINT flags) {
  const DWORD style = static_cast<DWORD>(::GetWindowLong(hwnd, index));
  // Bits are removed before others are added, so a bit named in both ends up set. Style 6 with
  // remove 2 and add 1 becomes 5.
  const DWORD changed = (style & ~remove) | add;
  // FALSE means that the style already had the wanted value, and no repositioning is done then.
  if (changed == style) return FALSE;
  ::SetWindowLong(hwnd, index, static_cast<LONG>(changed));
  // The window keeps its place, size and order, so the call only applies the caller's flags, such
  // as SWP_FRAMECHANGED to have the frame recalculated.
  if (flags) ::SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | flags);
  return TRUE;
}
}  // namespace

BOOL CWnd::ModifyStyle(HWND hwnd, DWORD remove, DWORD add, UINT flags) {
  return modifyStyleBits(hwnd, GWL_STYLE, remove, add, flags);
}
BOOL CWnd::ModifyStyleEx(HWND hwnd, DWORD remove, DWORD add, UINT flags) {
  return modifyStyleBits(hwnd, GWL_EXSTYLE, remove, add, flags);
}
BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT flags) { return ModifyStyle(m_hWnd, remove, add, flags); }
BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT flags) { return ModifyStyleEx(m_hWnd, remove, add, flags); }
void CWnd::GetClientRect(LPRECT rect) const { ::GetClientRect(m_hWnd, rect); }
void CWnd::GetWindowRect(LPRECT rect) const { ::GetWindowRect(m_hWnd, rect); }
void CWnd::ClientToScreen(LPPOINT point) const { ::ClientToScreen(m_hWnd, point); }
// A RECT has the layout of two POINTs, so both corners are converted in one call, hence the count
// of 2.
void CWnd::ClientToScreen(LPRECT rect) const { ::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<LPPOINT>(rect), 2); }
void CWnd::ScreenToClient(LPPOINT point) const { ::ScreenToClient(m_hWnd, point); }
void CWnd::ScreenToClient(LPRECT rect) const { ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<LPPOINT>(rect), 2); }
void CWnd::MapWindowPoints(CWnd* to, LPPOINT points, UINT count) const {
  ::MapWindowPoints(m_hWnd, to ? to->m_hWnd : nullptr, points, count);
}
void CWnd::MapWindowPoints(CWnd* to, LPRECT rect) const {
  ::MapWindowPoints(m_hWnd, to ? to->m_hWnd : nullptr, reinterpret_cast<LPPOINT>(rect), 2);
}
// Returns the window that had the focus before, possibly as a temporary object, or null if there
// was none.
CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
CWnd* CWnd::GetFocus() { return FromHandle(::GetFocus()); }
CWnd* CWnd::SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }
CWnd* CWnd::GetCapture() { return FromHandle(::GetCapture()); }
CWnd* CWnd::SetActiveWindow() { return FromHandle(::SetActiveWindow(m_hWnd)); }
BOOL CWnd::SetForegroundWindow() { return ::SetForegroundWindow(m_hWnd); }
void CWnd::BringWindowToTop() { ::BringWindowToTop(m_hWnd); }
int CWnd::SetWindowRgn(HRGN region, BOOL redraw) { return ::SetWindowRgn(m_hWnd, region, redraw); }
int CWnd::GetWindowRgn(HRGN out) const { return ::GetWindowRgn(m_hWnd, out); }
void CWnd::CenterWindow(CWnd* alternateOwner) {
  // The whole screen is the area for a top-level window that has neither an owner nor a given
  // alternative.
  RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  HWND over = alternateOwner ? alternateOwner->m_hWnd
                             : ((GetStyle() & WS_CHILD) ? ::GetParent(m_hWnd) : ::GetWindow(m_hWnd, GW_OWNER));
  RECT rect;
  ::GetWindowRect(m_hWnd, &rect);
  // A child is placed in client coordinates, so its area is a client rectangle starting at 0, 0.
  // Other windows use screen coordinates.
  if (GetStyle() & WS_CHILD) {
    ::GetClientRect(over, &area);
  } else if (over) {
    ::GetWindowRect(over, &area);
  }
  // Half of the spare room goes on each side: a width of 200 in an area from 0 to 800 starts at
  // 300. A window larger than the area starts before its edge.
  const int w = rect.right - rect.left, h = rect.bottom - rect.top;
  ::SetWindowPos(m_hWnd, nullptr, area.left + ((area.right - area.left) - w) / 2,
                 area.top + ((area.bottom - area.top) - h) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
int CWnd::MessageBox(LPCTSTR text, LPCTSTR caption, UINT type) {
  return ::MessageBox(m_hWnd, text, caption ? caption : AfxGetAppName(), type);
}
// The caller must give the device context back through ReleaseDC.
HDC CWnd::GetDC() { return ::GetDC(m_hWnd); }
int CWnd::ReleaseDC(HDC dc) { return ::ReleaseDC(m_hWnd, dc); }
BOOL CWnd::SetLayeredWindowAttributes(COLORREF key, BYTE alpha, DWORD flags) {
  return ::SetLayeredWindowAttributes(m_hWnd, key, alpha, flags);
}
void CWnd::SetFont(HFONT font, BOOL redraw) { SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), redraw); }
HFONT CWnd::GetFontHandle() const { return reinterpret_cast<HFONT>(SendMessage(WM_GETFONT)); }
void CWnd::SetRedraw(BOOL redraw) { SendMessage(WM_SETREDRAW, static_cast<WPARAM>(redraw)); }

// ---- window classes -----------------------------------------------------------------

LPCSTR AfxRegisterWndClass(UINT classStyle, HCURSOR cursor, HBRUSH background, HICON icon) {
  static std::mutex mutex;
  // The strings are never freed, because window classes and callers keep pointers to them.
  static auto* names = new std::map<std::string, std::unique_ptr<std::string>>;
  char name[128];
  // The name is built from all four arguments, so equal arguments find the same class again. Style
  // 8 with three null handles gives "Afx:8:0:0:0".
  std::snprintf(name, sizeof(name), "Afx:%x:%llx:%llx:%llx", classStyle,
                static_cast<unsigned long long>(reinterpret_cast<ULONG_PTR>(cursor)),
                static_cast<unsigned long long>(reinterpret_cast<ULONG_PTR>(background)),
                static_cast<unsigned long long>(reinterpret_cast<ULONG_PTR>(icon)));
  // Held through the registration, so two threads asking for the same class do not both register
  // it.
  std::lock_guard lock(mutex);
  auto& slot = (*names)[name];
  if (!slot) {
    slot = std::make_unique<std::string>(name);
    WNDCLASS wc{};
    wc.style = classStyle;
    wc.lpfnWndProc = plat::AfxWndProc;
    wc.hCursor = cursor;
    wc.hbrBackground = background;
    wc.hIcon = icon;
    wc.hInstance = AfxGetInstanceHandle();
    wc.lpszClassName = slot->c_str();
    RegisterClass(&wc);
  }
  return slot->c_str();
}

BOOL AfxRegisterClass(WNDCLASS* wndClass) {
  if (!wndClass || !wndClass->lpszClassName) return FALSE;
  WNDCLASS existing{};
  // A class that already exists under this name counts as success, and its settings are not
  // compared with the new ones.
  if (GetClassInfo(wndClass->hInstance, wndClass->lpszClassName, &existing)) return TRUE;
  WNDCLASS wc = *wndClass;
  // Works on a copy, so the caller's record keeps its values. A missing or default procedure
  // becomes AfxWndProc, so that windows of the class reach their objects. A procedure of the
  // caller's own is kept.
  if (wc.lpfnWndProc == nullptr || wc.lpfnWndProc == static_cast<WNDPROC>(::DefWindowProc))
    wc.lpfnWndProc = plat::AfxWndProc;
  return RegisterClass(&wc) != 0;
}
