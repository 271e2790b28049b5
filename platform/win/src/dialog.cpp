/*
 * Builds dialogs from templates, runs them modally or modelessly, and gives them their default
 * behaviour and keyboard handling. createDialog parks a state record in a thread-local slot, and
 * the first message reaching DefDlgProc during window creation binds it to the window; from then
 * on the record is found through a mutex-guarded map. DefDlgProc offers each message to the dialog
 * procedure first and falls back to the defaults. EndDialog only records the result and hides the
 * window, while RunDialogBox leaves its loop, reads that result and destroys the window.
 */
#include "plat/dialog.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "plat/gdi.h"
#include "plat/handle.h"
#include "plat/text.h"

namespace {

// What the dialog manager keeps per dialog window besides its extra bytes.
struct DialogState {
  DLGPROC proc = nullptr;
  WORD fontPointSize = 9;
  HFONT font = nullptr;
  // Zero means no default button is known.
  UINT defId = 0;
  HWND lastFocus = nullptr;  // the control that had the focus when the dialog was deactivated
  HMENU menu = nullptr;      // the template's menu, loaded by the manager
  bool modal = false;
  // Set by EndDialog. It can become true during WM_INITDIALOG, before the dialog is shown or a
  // modal loop starts, so both steps check it.
  bool ended = false;
  INT_PTR result = 0;
};

// The mutex guards the map and the set of class names, but not the contents of a DialogState.
struct Dialogs {
  std::mutex mutex;
  std::unordered_map<HWND, std::shared_ptr<DialogState>> byWindow;
  std::unordered_set<std::string> placeholderClasses;
};

// Allocated once and never deleted, so it remains usable by windows that are torn down during
// program exit.
Dialogs& dialogs() {
  static Dialogs* d = new Dialogs;
  return *d;
}

plat::DialogMenuFunctions& menuFunctions() {
  static plat::DialogMenuFunctions functions;
  return functions;
}

// Does nothing unless the template names a menu and both the load and attach functions have been
// supplied through SetDialogMenuFunctions.
void attachTemplateMenu(HWND hwnd, HINSTANCE instance, UINT menuId, DialogState& state) {
  const plat::DialogMenuFunctions& f = menuFunctions();
  if (!menuId || !f.load || !f.attach) return;
  state.menu = f.load(instance, menuId);
  if (state.menu) f.attach(hwnd, state.menu);
}

// Destroys the menu only if the window still carries the one loaded here; a menu put in its place
// is not touched. It is detached first so the window never refers to a destroyed menu.
void destroyTemplateMenu(HWND hwnd, DialogState& state) {
  const plat::DialogMenuFunctions& f = menuFunctions();
  if (state.menu && f.attached && f.destroy && f.attached(hwnd) == state.menu) {
    if (f.attach) f.attach(hwnd, nullptr);
    f.destroy(state.menu);
  }
  state.menu = nullptr;
}

// Returns a shared copy, or null for a window that is not a known dialog. The lock ends here, so
// callers run dialog procedures without holding it.
std::shared_ptr<DialogState> findState(HWND hwnd) {
  Dialogs& d = dialogs();
  std::lock_guard lock(d.mutex);
  auto it = d.byWindow.find(hwnd);
  return it == d.byWindow.end() ? nullptr : it->second;
}

// The dialog being created on this thread, waiting for its first message.
struct PendingDialog {
  std::shared_ptr<DialogState> state;
  plat::DialogCreateHook hook = nullptr;
  void* hookContext = nullptr;
};
// Per thread because CreateWindowEx delivers the first messages synchronously on the calling
// thread, so concurrent creations cannot pick up each other's state.
thread_local PendingDialog tlsPending;
thread_local plat::DialogCreateHook tlsNextHook = nullptr;
thread_local void* tlsNextHookContext = nullptr;

// Binds the pending state to `hwnd` and runs the creation hook. Returns true
// when the window was adopted.
bool adoptPending(HWND hwnd) {
  if (!tlsPending.state) return false;
  // The slot is emptied before the hook runs, so a dialog created inside the hook does not find
  // this state. It also makes a second call for the same dialog return false without effect.
  PendingDialog pending = std::move(tlsPending);
  tlsPending = {};
  {
    Dialogs& d = dialogs();
    std::lock_guard lock(d.mutex);
    d.byWindow[hwnd] = pending.state;
  }
  SetWindowLongPtr(hwnd, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(pending.state->proc));
  if (pending.hook) pending.hook(hwnd, pending.hookContext);
  return true;
}

// The product is formed in 64 bits so it cannot overflow. With value 7, base 6 and divisor 4, 42
// becomes (42 + 2) / 4 = 11; value -7 gives -11.
LONG dluToPixels(LONG value, LONG base, LONG divisor) {
  const long long scaled = static_cast<long long>(value) * base;
  // Round half away from zero, as a multiply-divide with rounding does.
  return static_cast<LONG>(scaled >= 0 ? (scaled + divisor / 2) / divisor : -((-scaled + divisor / 2) / divisor));
}

// A horizontal dialog unit is a quarter of the base width and a vertical one an eighth of the base
// height. With a base of 8 by 16, the point (10, 10) maps to (20, 20).
RECT mapRect(const RECT& r, SIZE base) {
  return RECT{dluToPixels(r.left, base.cx, 4), dluToPixels(r.top, base.cy, 8), dluToPixels(r.right, base.cx, 4),
              dluToPixels(r.bottom, base.cy, 8)};
}

bool isDialogClassRegistered = false;
std::once_flag dialogClassOnce;

// Registers the dialog class once per process, on first use. DLGWINDOWEXTRA reserves the extra
// bytes in which the DWLP_ values are stored.
void ensureDialogClass() {
  std::call_once(dialogClassOnce, [] {
    WNDCLASS wc{};
    wc.lpfnWndProc = DefDlgProc;
    wc.cbWndExtra = DLGWINDOWEXTRA;
    wc.lpszClassName = WC_DIALOG;
    wc.style = CS_DBLCLKS | CS_GLOBALCLASS;
    isDialogClassRegistered = RegisterClass(&wc) != 0;
  });
}

LRESULT CALLBACK placeholderProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Creates a control of the template; a class nobody registered yet becomes a
// plain window class of that name so the control can still be found and read.
HWND createItem(HWND dialog, HINSTANCE instance, const plat::DialogItemResource& item, const RECT& px) {
  // An item has to be a child of the dialog, whatever its template says. WS_POPUP is removed
  // because it contradicts WS_CHILD.
  const DWORD style = (item.style | WS_CHILD) & ~static_cast<DWORD>(WS_POPUP);
  auto create = [&] {
    return CreateWindowEx(item.exStyle, item.className.c_str(), item.text.c_str(), style, px.left, px.top,
                          px.right - px.left, px.bottom - px.top, dialog,
                          reinterpret_cast<HMENU>(static_cast<UINT_PTR>(item.id)), instance, nullptr);
  };
  HWND hwnd = create();
  if (hwnd) return hwnd;
  WNDCLASS existing{};
  // An existing class means creation failed for another reason, which a placeholder must not hide.
  if (GetClassInfo(instance, item.className.c_str(), &existing)) return nullptr;  // the class refused it
  {
    Dialogs& d = dialogs();
    std::lock_guard lock(d.mutex);
    // Only the first request for a name registers it. Registration happens under the lock, so
    // another thread needing the same class waits until it is there before retrying.
    if (d.placeholderClasses.insert(item.className).second) {
      WNDCLASS wc{};
      wc.lpfnWndProc = placeholderProc;
      wc.lpszClassName = item.className.c_str();
      wc.style = CS_GLOBALCLASS;
      RegisterClass(&wc);
    }
  }
  return create();
}

bool classIs(HWND hwnd, const char* name) {
  char buf[64];
  const int n = GetClassName(hwnd, buf, sizeof(buf));
  return n > 0 && plat::EqualsNoCase(std::string_view(buf, static_cast<size_t>(n)), name);
}

// With no starting control the search yields the first tab stop, or null if the dialog has none.
HWND firstTabItem(HWND dialog) { return GetNextDlgTabItem(dialog, nullptr, FALSE); }

// Creates the window, then its menu, font and items, and only then sends WM_INITDIALOG, so the
// procedure finds everything in place. Returns null if the template is missing, the window or a
// required item cannot be created, or the procedure destroys the dialog while initializing.
HWND createDialog(HINSTANCE instance, const plat::DialogResource* tmpl, HWND parent, DLGPROC proc, LPARAM param,
                  bool modal) {
  if (!tmpl) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  ensureDialogClass();

  auto state = std::make_shared<DialogState>();
  state->proc = proc;
  state->modal = modal;
  if ((tmpl->style & DS_SETFONT) && tmpl->fontPointSize) state->fontPointSize = tmpl->fontPointSize;
  const SIZE base = plat::DialogBaseUnits(state->fontPointSize);

  DWORD style = static_cast<DWORD>(tmpl->style);
  const bool visible = (style & WS_VISIBLE) != 0;
  // Visibility is held back until the items exist and WM_INITDIALOG has run, so a half-built
  // dialog never appears.
  style &= ~static_cast<DWORD>(WS_VISIBLE);
  RECT rc = mapRect(RECT{tmpl->x, tmpl->y, tmpl->x + tmpl->cx, tmpl->y + tmpl->cy}, base);
  const LONG clientW = rc.right - rc.left, clientH = rc.bottom - rc.top;
  RECT frame{0, 0, clientW, clientH};
  // The template size describes the client area. For a window that is not a child, the frame, and
  // a menu bar if there is one, are added around it.
  if (!(style & WS_CHILD)) AdjustWindowRectEx(&frame, style, tmpl->menuId != 0, tmpl->exStyle);
  const int width = frame.right - frame.left, height = frame.bottom - frame.top;
  int x = rc.left, y = rc.top;
  if (!(style & WS_CHILD)) {
    // Centres on the parent's window rectangle, or on the screen without a parent. A 400 wide
    // dialog in an area from 100 to 1100 gets x = 100 + (1000 - 400) / 2 = 400.
    if (style & DS_CENTER) {
      RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
      if (parent) GetWindowRect(parent, &area);
      x = area.left + ((area.right - area.left) - width) / 2;
      y = area.top + ((area.bottom - area.top) - height) / 2;
    } else if (parent) {
      // Template coordinates are relative to the parent's client area, while a window that is not
      // a child is placed in screen coordinates.
      POINT origin{0, 0};
      ClientToScreen(parent, &origin);
      x += origin.x;
      y += origin.y;
    }
  }

  const std::string className = tmpl->className.empty() ? std::string(WC_DIALOG) : tmpl->className;
  // Must be filled before CreateWindowEx, since the first message arrives inside that call.
  tlsPending.state = state;
  tlsPending.hook = tlsNextHook;
  tlsPending.hookContext = tlsNextHookContext;
  // The hook serves a single dialog. Clearing it before creation keeps dialogs created from within
  // this one from inheriting it.
  tlsNextHook = nullptr;
  tlsNextHookContext = nullptr;
  HWND hwnd = CreateWindowEx(tmpl->exStyle, className.c_str(), tmpl->caption.c_str(), style, x, y, width, height,
                             parent, nullptr, instance, nullptr);
  if (!hwnd) {
    // Drops a state nobody adopted, so the next dialog window on this thread cannot take it by
    // mistake.
    tlsPending = {};
    return nullptr;
  }
  adoptPending(hwnd);  // a class whose procedure never reached DefDlgProc
  attachTemplateMenu(hwnd, instance, tmpl->menuId, *state);

  if (tmpl->style & DS_SETFONT) {
    // Converts points to pixels at 96 per inch, rounded to nearest: 9 points give (864 + 36) / 72
    // = 12. The negative sign asks for character height rather than line height.
    const int pixelHeight = -((state->fontPointSize * 96 + 36) / 72);
    state->font = CreateFont(pixelHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0,
                             tmpl->fontFace.empty() ? nullptr : tmpl->fontFace.c_str());
  }

  for (const plat::DialogItemResource& item : tmpl->items) {
    const RECT px = mapRect(RECT{item.x, item.y, item.x + item.cx, item.y + item.cy}, base);
    HWND control = createItem(hwnd, instance, item, px);
    if (!control) {
      // With DS_NOFAILCREATE a failed item is skipped; otherwise the whole dialog is given up. The
      // error is set after DestroyWindow so that teardown cannot overwrite it.
      if (tmpl->style & DS_NOFAILCREATE) continue;
      DestroyWindow(hwnd);
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    if (state->font) SendMessage(control, WM_SETFONT, reinterpret_cast<WPARAM>(state->font), FALSE);
    // The first default push button in template order becomes the default, and later ones do not
    // replace it.
    if (!state->defId && classIs(control, "Button") && (item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
      state->defId = item.id;
  }

  HWND focus = firstTabItem(hwnd);
  const LRESULT init = SendMessage(hwnd, WM_INITDIALOG, reinterpret_cast<WPARAM>(focus), param);
  // The procedure may have destroyed the dialog during initialization.
  if (!IsWindow(hwnd)) return nullptr;
  // A nonzero answer asks for the default focus; zero means the procedure has chosen the focus
  // itself. The control is checked again because initialization may have removed it.
  if (init && focus && IsWindow(focus)) SetFocus(focus);
  // EndDialog during initialization has already hidden the dialog, and showing it here would bring
  // it back.
  if (visible && !state->ended) ShowWindow(hwnd, SW_SHOWNORMAL);
  return hwnd;
}

// Messages whose answer is the dialog procedure's return value itself rather
// than DWLP_MSGRESULT.
bool answersDirectly(UINT msg) {
  switch (msg) {
    case WM_INITDIALOG:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
      return true;
    default:
      return msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC;
  }
}

// The dialog face: the brush the dialog answers WM_CTLCOLORDLG with (its
// procedure's, a framework's, or by default the face colour).
LRESULT eraseDialogBackground(HWND hwnd, HDC dc) {
  if (!dc) return 0;
  // Sent to the window rather than computed here, so that a dialog procedure or subclass can
  // supply its own brush.
  auto brush = reinterpret_cast<HBRUSH>(SendMessage(hwnd, WM_CTLCOLORDLG, reinterpret_cast<WPARAM>(dc),
                                                    reinterpret_cast<LPARAM>(hwnd)));
  if (!brush) brush = GetSysColorBrush(COLOR_BTNFACE);
  RECT rc;
  GetClientRect(hwnd, &rc);
  FillRect(dc, &rc, brush);
  return 1;
}

// What every "#32770" window does by default, with or without dialog state.
bool dialogFaceMessage(HWND hwnd, UINT msg, WPARAM wParam, LRESULT* result) {
  switch (msg) {
    case WM_ERASEBKGND:
      *result = eraseDialogBackground(hwnd, reinterpret_cast<HDC>(wParam));
      return true;
    case WM_CTLCOLORDLG:
      SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_BTNFACE));
      SetTextColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_WINDOWTEXT));
      *result = reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
      return true;
    default:
      return false;
  }
}

LRESULT defaultDialogHandling(HWND hwnd, DialogState& state, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (LRESULT face = 0; dialogFaceMessage(hwnd, msg, wParam, &face)) return face;
  switch (msg) {
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(state.font);
    case DM_GETDEFID:
      // The high word marks the answer as valid and the low word carries the id; zero as a whole
      // means there is no default button.
      return state.defId ? static_cast<LRESULT>(MAKELONG(static_cast<WORD>(state.defId), DC_HASDEFID)) : 0;
    case DM_SETDEFID:
      state.defId = static_cast<UINT>(wParam);
      return TRUE;
    // Closing acts as a click on Cancel and leaves it to the procedure to end the dialog. A
    // disabled Cancel button blocks it; a missing one still sends the command, with a null
    // control.
    case WM_CLOSE: {
      HWND cancel = GetDlgItem(hwnd, IDCANCEL);
      if (cancel && !IsWindowEnabled(cancel)) return 0;
      SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
      return 0;
    }
    case WM_ACTIVATE:
      // Remembers the focused control on deactivation. On reactivation DefWindowProc gives the
      // focus to the dialog itself if it is outside, and WM_SETFOCUS below passes it back to this
      // control.
      if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus && IsChild(hwnd, focus)) state.lastFocus = focus;
      }
      return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_SETFOCUS: {
      // Back to the control that had the focus last, else the first tab stop.
      HWND target = state.lastFocus && IsChild(hwnd, state.lastFocus) ? state.lastFocus : firstTabItem(hwnd);
      if (target) SetFocus(target);
      return 0;
    }
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

namespace plat {

void SetDialogMenuFunctions(const DialogMenuFunctions& functions) { menuFunctions() = functions; }

// Applies to the next dialog created on the calling thread only.
void SetNextDialogCreateHook(DialogCreateHook hook, void* context) {
  tlsNextHook = hook;
  tlsNextHookContext = context;
}

}  // namespace plat

// Looks up the state, adopting a pending one on the first message, then asks the dialog procedure
// and falls back to the defaults. Windows of this class that were not made by createDialog get the
// dialog face and otherwise plain window behaviour.
LRESULT CALLBACK DefDlgProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<DialogState> state = findState(hwnd);
  if (!state) {
    if (!adoptPending(hwnd)) {
      if (LRESULT face = 0; dialogFaceMessage(hwnd, msg, wParam, &face)) return face;
      return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    state = findState(hwnd);
    // The creation hook may have put its own procedure in front of ours; this
    // first message belongs to it as well.
    const auto current = reinterpret_cast<WNDPROC>(GetWindowLongPtr(hwnd, GWLP_WNDPROC));
    // If that procedure chains back to DefDlgProc, the state is now found and this branch is not
    // entered again, so the replay does not loop.
    if (current && current != DefDlgProc) return CallWindowProc(current, hwnd, msg, wParam, lParam);
  }
  if (!state) return DefWindowProc(hwnd, msg, wParam, lParam);

  LRESULT result = 0;
  if (state->proc) {
    // Cleared before each call so that a result left by an earlier message is not returned for
    // this one.
    SetWindowLongPtr(hwnd, DWLP_MSGRESULT, 0);
    const INT_PTR handled = state->proc(hwnd, msg, wParam, lParam);
    if (handled) {
      if (answersDirectly(msg)) return handled;
      // The procedure may have destroyed the window, and the stored result cannot be read from it
      // then.
      return IsWindow(hwnd) ? GetWindowLongPtr(hwnd, DWLP_MSGRESULT) : 0;
    }
    if (!IsWindow(hwnd)) return 0;
  }
  result = defaultDialogHandling(hwnd, *state, msg, wParam, lParam);
  // Runs after the default handling because this is the window's last message. The map lock is
  // taken only for the erase, so the menu functions run without it, and the local shared_ptr keeps
  // the state alive until return.
  if (msg == WM_NCDESTROY) {
    if (state->font) DeleteObject(state->font);
    state->font = nullptr;
    destroyTemplateMenu(hwnd, *state);
    Dialogs& d = dialogs();
    std::lock_guard lock(d.mutex);
    d.byWindow.erase(hwnd);
  }
  return result;
}

HWND CreateDialogIndirectParam(HINSTANCE instance, const plat::DialogResource* dialog, HWND parent, DLGPROC proc,
                               LPARAM initParam) {
  return createDialog(instance, dialog, parent, proc, initParam, false);
}

// Accepts integer resource ids only. An id without a template passes null on, which createDialog
// rejects with ERROR_INVALID_PARAMETER.
HWND CreateDialogParam(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC proc, LPARAM initParam) {
  if (!IS_INTRESOURCE(templateName)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const UINT id = static_cast<UINT>(reinterpret_cast<ULONG_PTR>(templateName));
  return CreateDialogIndirectParam(instance, plat::FindDialogResource(id, instance), parent, proc, initParam);
}

namespace plat {

// Returns the value given to EndDialog, or -1 if the dialog could not be created. Without `hooks`,
// a default filter routes messages through IsDialogMessage to provide Tab, Enter and Escape
// handling.
INT_PTR RunDialogBox(HINSTANCE instance, const DialogResource* dialog, HWND parent, DLGPROC proc, LPARAM initParam,
                     const ModalLoopHooks* hooks) {
  // The owner of a modal dialog is a top-level window.
  HWND owner = parent ? GetAncestor(parent, GA_ROOT) : nullptr;
  if (!owner) owner = parent;
  HWND hwnd = createDialog(instance, dialog, owner, proc, initParam, true);
  if (!hwnd) return -1;
  // Taken before the loop, because the map entry may be gone by the time the loop ends.
  std::shared_ptr<DialogState> state = findState(hwnd);
  INT_PTR result = -1;
  // The dialog was ended during WM_INITDIALOG, so the loop is never entered.
  if (state && state->ended) {
    result = state->result;
  } else {
    // A modal dialog is shown even if its template lacks WS_VISIBLE.
    ShowWindow(hwnd, SW_SHOWNORMAL);
    ModalLoopHooks defaults;
    defaults.preTranslate = [hwnd](MSG& m) { return IsDialogMessage(hwnd, &m) != FALSE; };
    result = RunModalLoop(hwnd, owner, hooks ? *hooks : defaults);
    // The value stored by EndDialog takes precedence over what the loop returned.
    if (state && state->ended) result = state->result;
  }
  if (IsWindow(hwnd)) DestroyWindow(hwnd);
  if (owner && IsWindow(owner)) SetActiveWindow(owner);
  return result;
}

}  // namespace plat

INT_PTR DialogBoxIndirectParam(HINSTANCE instance, const plat::DialogResource* dialog, HWND parent, DLGPROC proc,
                               LPARAM initParam) {
  return plat::RunDialogBox(instance, dialog, parent, proc, initParam, nullptr);
}

INT_PTR DialogBoxParam(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC proc, LPARAM initParam) {
  if (!IS_INTRESOURCE(templateName)) return -1;
  const UINT id = static_cast<UINT>(reinterpret_cast<ULONG_PTR>(templateName));
  return DialogBoxIndirectParam(instance, plat::FindDialogResource(id, instance), parent, proc, initParam);
}

// Stores the result before hiding and leaving the loop, since both can cause code to run that
// reads it. The window is not destroyed here: RunDialogBox does that for a modal dialog, while a
// modeless one stays hidden until its owner destroys it.
BOOL EndDialog(HWND dialog, INT_PTR result) {
  std::shared_ptr<DialogState> state = findState(dialog);
  if (!state) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  state->ended = true;
  state->result = result;
  ShowWindow(dialog, SW_HIDE);
  if (state->modal) plat::EndModalLoop(dialog, result);
  return TRUE;
}

BOOL SetDlgItemText(HWND dialog, int id, LPCSTR text) {
  HWND item = GetDlgItem(dialog, id);
  return item ? SetWindowText(item, text ? text : "") : FALSE;
}

UINT GetDlgItemText(HWND dialog, int id, LPSTR buffer, int size) {
  // Emptied first, so the caller gets a valid empty string even when the control does not exist.
  if (buffer && size > 0) buffer[0] = '\0';
  HWND item = GetDlgItem(dialog, id);
  if (!item || !buffer || size <= 0) return 0;
  return static_cast<UINT>(GetWindowText(item, buffer, size));
}

// Parses the whole text as a decimal number, allowing surrounding whitespace and one sign. Failure
// returns 0, so only `translated` tells it apart from a real zero.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
  if (translated) *translated = FALSE;
  HWND item = GetDlgItem(dialog, id);
  if (!item) return 0;
  const int length = GetWindowTextLength(item);
  // One extra byte leaves room for the terminator; the resize below then trims to the length
  // actually copied.
  std::string text(static_cast<size_t>(std::max(length, 0)) + 1, '\0');
  text.resize(static_cast<size_t>(GetWindowText(item, text.data(), static_cast<int>(text.size()))));
  size_t pos = 0;
  while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
  size_t end = text.size();
  while (end > pos && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  bool negative = false;
  if (pos < end && (text[pos] == '-' || text[pos] == '+')) {
    negative = text[pos] == '-';
    if (negative && !isSigned) return 0;
    ++pos;
  }
  if (pos == end) return 0;
  unsigned long long value = 0;
  for (size_t i = pos; i < end; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return 0;
    value = value * 10 + static_cast<unsigned>(text[i] - '0');
    // Checking after each digit keeps the 64-bit value from overflowing however long the text is.
    if (value > 0xFFFFFFFFull) return 0;
  }
  if (isSigned) {
    // The signed range is uneven: -2147483648 is accepted, 2147483648 is not.
    if (negative ? value > 0x80000000ull : value > 0x7FFFFFFFull) return 0;
    if (translated) *translated = TRUE;
    // A negative number comes back as its 32-bit pattern, so -5 is 0xFFFFFFFB and the caller casts
    // it to int.
    return static_cast<UINT>(negative ? -static_cast<long long>(value) : static_cast<long long>(value));
  }
  if (translated) *translated = TRUE;
  return static_cast<UINT>(value);
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
  // Large enough for the longest result, -2147483648, which takes 11 characters and a terminator.
  char buf[16];
  if (isSigned) {
    std::snprintf(buf, sizeof(buf), "%d", static_cast<int>(value));
  } else {
    std::snprintf(buf, sizeof(buf), "%u", value);
  }
  return SetDlgItemText(dialog, id, buf);
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND item = GetDlgItem(dialog, id);
  if (!item) return FALSE;
  SendMessage(item, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
  HWND item = GetDlgItem(dialog, id);
  return item ? static_cast<UINT>(SendMessage(item, BM_GETCHECK, 0, 0)) : 0;
}

// Sets every id in the inclusive range, so ids in it must belong to one group. With 10 to 12 and
// 11 chosen, 10 and 12 are cleared; ids without a control are skipped.
BOOL CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId) {
  for (int id = firstId; id <= lastId; ++id) CheckDlgButton(dialog, id, id == checkId ? BST_CHECKED : BST_UNCHECKED);
  return TRUE;
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND item = GetDlgItem(dialog, id);
  return item ? SendMessage(item, msg, wParam, lParam) : 0;
}

// Collects the visible, enabled tab stops among the direct children in sibling order, then steps
// from `control` with wrap-around.
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  std::vector<HWND> stops;
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    const DWORD style = static_cast<DWORD>(GetWindowLong(child, GWL_STYLE));
    if ((style & WS_TABSTOP) && (style & WS_VISIBLE) && !(style & WS_DISABLED)) stops.push_back(child);
  }
  // Without tab stops the starting control is returned unchanged, which may be null.
  if (stops.empty()) return control;
  size_t at = stops.size();
  for (size_t i = 0; i < stops.size(); ++i) {
    if (stops[i] == control) at = i;
  }
  // A control that is null or not a tab stop starts the walk at the first stop, or at the last
  // when going backwards.
  if (at == stops.size()) return previous ? stops.back() : stops.front();
  // Adding the size before subtracting avoids unsigned wrap-around: with 3 stops, going back from
  // index 0 gives (0 + 3 - 1) % 3 = 2.
  if (previous) return stops[(at + stops.size() - 1) % stops.size()];
  return stops[(at + 1) % stops.size()];
}

// TRUE means the message has been dealt with, including translation and dispatch, so the caller
// must not dispatch it again. FALSE means it is not for this dialog.
BOOL IsDialogMessage(HWND dialog, LPMSG msg) {
  if (!dialog || !msg || !IsWindow(dialog)) return FALSE;
  if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)) return FALSE;
  if (msg->message == WM_KEYDOWN || msg->message == WM_CHAR) {
    // The control under the message is asked which keys it wants, with the message itself passed
    // along so it can decide per key.
    const LRESULT code = SendMessage(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
    const bool wantsAll = (code & DLGC_WANTALLKEYS) != 0;
    if (msg->message == WM_CHAR) {
      // The characters of the keys handled below never reach the control.
      const bool dialogKey = msg->wParam == '\t' || msg->wParam == '\r' || msg->wParam == 0x1B;
      if (dialogKey && !wantsAll && !(code & DLGC_WANTCHARS)) return TRUE;
    } else if (!wantsAll) {
      switch (msg->wParam) {
        case VK_TAB: {
          // Leaves the switch, so the key is dispatched to the control as usual.
          if (code & DLGC_WANTTAB) break;
          HWND focus = GetFocus();
          // Focus outside this dialog counts as none, so Tab enters at the first stop and
          // Shift+Tab at the last.
          if (focus != dialog && !IsChild(dialog, focus)) focus = nullptr;
          const bool back = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
          if (HWND next = GetNextDlgTabItem(dialog, focus, back)) SetFocus(next);
          return TRUE;
        }
        case VK_RETURN: {
          // Enter presses the push button that received the key; otherwise the dialog's default
          // button, and IDOK if it reports none.
          UINT id = IDOK;
          HWND button = nullptr;
          if (code & DLGC_DEFPUSHBUTTON || code & DLGC_UNDEFPUSHBUTTON) {
            button = msg->hwnd;
            id = static_cast<UINT>(GetDlgCtrlID(button));
          } else {
            const LRESULT def = SendMessage(dialog, DM_GETDEFID, 0, 0);
            if (HIWORD(def) == DC_HASDEFID) id = LOWORD(def);
            button = GetDlgItem(dialog, static_cast<int>(id));
          }
          // A disabled button swallows the key: no command is sent and the control does not see
          // it.
          if (button && !IsWindowEnabled(button)) return TRUE;
          SendMessage(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED),
                      reinterpret_cast<LPARAM>(button));
          return TRUE;
        }
        // Escape follows the same Cancel rule as WM_CLOSE in defaultDialogHandling.
        case VK_ESCAPE: {
          HWND cancel = GetDlgItem(dialog, IDCANCEL);
          if (cancel && !IsWindowEnabled(cancel)) return TRUE;
          SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
          return TRUE;
        }
        default:
          break;
      }
    }
  }
  TranslateMessage(msg);
  DispatchMessage(msg);
  return TRUE;
}

// Converts with the font size stored for this dialog, so the result matches the scale at which its
// items were placed. Fails for windows without dialog state.
BOOL MapDialogRect(HWND dialog, LPRECT rect) {
  if (!rect) return FALSE;
  std::shared_ptr<DialogState> state = findState(dialog);
  if (!state) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  *rect = mapRect(*rect, plat::DialogBaseUnits(state->fontPointSize));
  return TRUE;
}

LONG GetDialogBaseUnits() {
  // Packs the base width into the low word and the base height into the high word, independent of
  // any dialog's own font size.
  const SIZE base = plat::DialogBaseUnits(0);
  return static_cast<LONG>(MAKELONG(static_cast<WORD>(base.cx), static_cast<WORD>(base.cy)));
}
