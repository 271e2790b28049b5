// Message boxes: a modal top-level window of class "#32770" holding the
// caption, the text and the buttons, run by the generic modal loop.
#include <algorithm>

#include "plat/msgboxview.h"
#include "winimpl.h"

#if __has_include("plat/dialog.h")
#include "plat/dialog.h"
#define PLAT_MSGBOX_AS_DIALOG 1
#else
#define PLAT_MSGBOX_AS_DIALOG 0
#endif

namespace plat::win {
namespace {

// Used only when boxes are not built through the dialog manager.
[[maybe_unused]] constexpr char kBoxClass[] = "#32770";
constexpr char kTextClass[] = "MessageBoxText";
constexpr char kButtonClass[] = "MessageBoxButton";
constexpr int kTextId = 0xFFFF;

// One mutex guards both the hook and the observer below. All three are heap objects that are never
// deleted, so they stay usable while other statics are being destroyed at exit.
std::mutex& HookMutex() {
  static auto* m = new std::mutex;
  return *m;
}
plat::MessageBoxHook& Hook() {
  static auto* h = new plat::MessageBoxHook;
  return *h;
}
plat::MessageBoxObserver& Observer() {
  static auto* o = new plat::MessageBoxObserver;
  return *o;
}

// Lives on the stack of MessageBoxA. The box reaches it through the "plat.msgbox" property, so the
// pointer must not outlast that call.
struct BoxData {
  std::vector<int> buttons;
  int defaultButton = IDOK;
  int cancelAnswer = 0;  // what Escape and the close box answer (0: nothing)
  // The procedure the box had before BoxProc replaced it; unhandled messages still go there.
  WNDPROC classProc = nullptr;
};

LRESULT CALLBACK ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_LBUTTONUP) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
    // The button answers on release, and only inside its client area. Coordinates are signed, so a
    // release left of or above the button is negative and is ignored.
    if (x >= 0 && y >= 0 && x < rc.right && y < rc.bottom)
      SendMessage(GetParent(hwnd), WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(hwnd)), 0),
                  reinterpret_cast<LPARAM>(hwnd));
    return 0;
  }
  if (msg == WM_KEYDOWN && (wParam == VK_SPACE || wParam == VK_RETURN)) {
    SendMessage(GetParent(hwnd), WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(hwnd)), 0),
                reinterpret_cast<LPARAM>(hwnd));
    return 0;
  }
  // The focused button receives the key, not the box, so Escape is handed up to BoxProc, which
  // knows whether the box can be cancelled.
  if (msg == WM_KEYDOWN && wParam == VK_ESCAPE) return SendMessage(GetParent(hwnd), msg, wParam, lParam);
#if PLAT_MSGBOX_AS_DIALOG
  // Enter presses the button that has the focus.
  if (msg == WM_GETDLGCODE) return DLGC_UNDEFPUSHBUTTON;
#endif
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Turns commands, keys and the close box into an answer for the modal loop. Without the property,
// everything goes to DefWindowProc.
LRESULT CALLBACK BoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* data = reinterpret_cast<BoxData*>(GetProp(hwnd, "plat.msgbox"));
  if (data) {
    switch (msg) {
      case WM_COMMAND: {
        const int id = LOWORD(wParam);
        // The box's own buttons are tested first, so IDOK is taken literally where an OK button
        // exists. In a Yes/No box with the second button as default, IDOK is no button and becomes
        // IDNO.
        if (std::find(data->buttons.begin(), data->buttons.end(), id) != data->buttons.end()) {
          plat::EndModalLoop(hwnd, id);
        } else if (id == IDOK) {  // Enter with no button focused: the default button
          plat::EndModalLoop(hwnd, data->defaultButton);
        } else if (id == IDCANCEL && data->cancelAnswer) {
          plat::EndModalLoop(hwnd, data->cancelAnswer);
        }
        return 0;
      }
      case WM_CLOSE:
        // Returning 0 keeps default handling from destroying the box here; MessageBoxA does that
        // after the loop ends. With no cancel answer the request is swallowed.
        if (data->cancelAnswer) plat::EndModalLoop(hwnd, data->cancelAnswer);
        return 0;
      case WM_KEYDOWN:
        if (wParam == VK_ESCAPE && data->cancelAnswer) plat::EndModalLoop(hwnd, data->cancelAnswer);
        if (wParam == VK_RETURN) plat::EndModalLoop(hwnd, data->defaultButton);
        return 0;
      default:
        break;
    }
  }
  return CallWindowProc(data && data->classProc ? data->classProc : DefWindowProc, hwnd, msg, wParam, lParam);
}

void RegisterClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = kTextClass;
    RegisterClass(&wc);
    wc.lpfnWndProc = ButtonProc;
    wc.lpszClassName = kButtonClass;
    RegisterClass(&wc);
  });
#if !PLAT_MSGBOX_AS_DIALOG
  // Without the dialog manager the box is a plain window of the dialog class.
  WNDCLASS existing;
  // The class name is shared, so it is registered only when nobody has done so yet.
  if (!GetClassInfo(nullptr, kBoxClass, &existing)) {
    WNDCLASS wc{};
    wc.style = CS_DBLCLKS | CS_SAVEBITS;
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = kBoxClass;
    RegisterClass(&wc);
  }
#endif
}

#if PLAT_MSGBOX_AS_DIALOG
// Handles nothing itself; the box's behaviour comes from BoxProc, installed after creation.
INT_PTR CALLBACK BoxDialogProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
#endif

HWND CreateBox(DWORD exStyle, const std::string& caption, DWORD style, int x, int y, int w, int h, HWND owner) {
#if PLAT_MSGBOX_AS_DIALOG
  plat::DialogResource d;
  d.style = style;
  d.exStyle = exStyle;
  d.caption = caption;
  HWND box = CreateDialogIndirectParam(nullptr, &d, owner, &BoxDialogProc, 0);
  // The resource carries no position or size, so the pixel rectangle is applied once the dialog
  // exists.
  if (box) SetWindowPos(box, nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
  return box;
#else
  return CreateWindowEx(exStyle, kBoxClass, caption.c_str(), style, x, y, w, h, owner, nullptr, nullptr, nullptr);
#endif
}

const char* ButtonText(int id) {
  switch (id) {
    case IDOK: return "OK";
    case IDCANCEL: return "Cancel";
    case IDABORT: return "&Abort";
    case IDRETRY: return "&Retry";
    case IDIGNORE: return "&Ignore";
    case IDYES: return "&Yes";
    case IDNO: return "&No";
    default: return "";
  }
}

}  // namespace
}  // namespace plat::win

using namespace plat::win;

// Builds the box, lets the hook or the modal loop find the answer, then tears it down. Returns 0
// if the window cannot be created.
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  RegisterClasses();
  BoxData data;
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: data.buttons = {IDOK, IDCANCEL}; data.cancelAnswer = IDCANCEL; break;
    // No cancel answer here or for Yes/No: Escape and the close box do nothing, and a button must
    // be chosen.
    case MB_ABORTRETRYIGNORE: data.buttons = {IDABORT, IDRETRY, IDIGNORE}; break;
    case MB_YESNOCANCEL: data.buttons = {IDYES, IDNO, IDCANCEL}; data.cancelAnswer = IDCANCEL; break;
    case MB_YESNO: data.buttons = {IDYES, IDNO}; break;
    case MB_RETRYCANCEL: data.buttons = {IDRETRY, IDCANCEL}; data.cancelAnswer = IDCANCEL; break;
    default: data.buttons = {IDOK}; data.cancelAnswer = IDOK; break;
  }
  // The default button flags count in steps of 0x100, so MB_DEFBUTTON3 gives index 2. With OK and
  // Cancel that is clamped to 1, which is Cancel.
  const std::size_t defIndex = std::min<std::size_t>((type & MB_DEFMASK) >> 8, data.buttons.size() - 1);
  data.defaultButton = data.buttons[defIndex];

  HWND ownerRoot = owner ? GetAncestor(owner, GA_ROOT) : nullptr;
  const std::string captionText = caption ? caption : "Error";
  const std::string bodyText = text ? text : "";

  // Size from the text: about 7 x 16 pixels per character, lines kept.
  int lines = 1, longest = 0, current = 0;
  // Counts characters, not bytes, by skipping UTF-8 continuation bytes. "é\nab" gives two lines
  // and a longest line of 2.
  for (char c : bodyText) {
    if (c == '\n') {
      ++lines;
      current = 0;
    } else if (!plat::IsUtf8Continuation(static_cast<unsigned char>(c))) {
      longest = std::max(longest, ++current);
    }
  }
  // Each button takes 85 pixels: 75 wide plus a gap of 10.
  const int buttonsWidth = static_cast<int>(data.buttons.size()) * 85;
  const int clientW = std::clamp(std::max(longest * 7 + 40, buttonsWidth + 20), 160, 800);
  const int clientH = lines * 16 + 70;
  RECT frame{0, 0, clientW, clientH};
  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
  const DWORD exStyle = WS_EX_DLGMODALFRAME | ((type & MB_TOPMOST) ? WS_EX_TOPMOST : 0);
  AdjustWindowRectEx(&frame, style, FALSE, exStyle);
  const int w = frame.right - frame.left, h = frame.bottom - frame.top;
  RECT around{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  if (ownerRoot) GetWindowRect(ownerRoot, &around);
  // Centred on the owner, or on the screen without one. An owner at 100 that is 200 wide and a box
  // 300 wide give x = 50.
  const int x = around.left + (around.right - around.left - w) / 2;
  const int y = around.top + (around.bottom - around.top - h) / 2;

  HWND box = CreateBox(exStyle, captionText, style, x, y, w, h, ownerRoot);
  if (!box) return 0;
  data.classProc = reinterpret_cast<WNDPROC>(GetWindowLongPtr(box, GWLP_WNDPROC));
  // The property is set before BoxProc is installed, so BoxProc finds its data from the first
  // message on.
  SetProp(box, "plat.msgbox", &data);
  SetWindowLongPtr(box, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&BoxProc));
  const DWORD childStyle = WS_CHILD | WS_VISIBLE;
  CreateWindowEx(0, kTextClass, bodyText.c_str(), childStyle, 20, 16, clientW - 40, lines * 16,
                 box, reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(kTextId)), nullptr, nullptr);
  HWND defButton = nullptr;
  // The extra 5 is half a gap, which centres the visible row. Two buttons in a width of 250 start
  // at 45 and end at 205, leaving 45 on each side.
  int bx = (clientW - buttonsWidth) / 2 + 5;
  for (int id : data.buttons) {
    HWND b = CreateWindowEx(0, kButtonClass, ButtonText(id), childStyle | WS_TABSTOP, bx,
                            clientH - 38, 75, 23, box, reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(id)), nullptr, nullptr);
    if (id == data.defaultButton) defButton = b;
    bx += 85;
  }
  // Runs once the children exist but before the box is shown.
  plat::DecorateMessageBox(box, type);
  ShowWindow(box, SW_SHOW);
  if (defButton) SetFocus(defButton);

  plat::MessageBoxHook hook;
  plat::MessageBoxObserver observer;
  {
    // Copied under the lock and called outside it, so a callback may itself set a new hook or
    // observer without deadlock.
    std::lock_guard<std::mutex> lock(HookMutex());
    hook = Hook();
    observer = Observer();
  }
  const plat::MessageBoxInfo info{owner, box, captionText, bodyText, type};
  if (observer) observer(info);
  int answer = 0;
  // A nonzero answer skips the modal loop; 0 leaves the choice to the user.
  if (hook) answer = hook(info);
  if (!answer) {
    plat::ModalLoopHooks hooks;
#if PLAT_MSGBOX_AS_DIALOG
    // Gives the dialog manager first look at each message. Its Enter and Escape handling arrives
    // in BoxProc as IDOK and IDCANCEL commands.
    hooks.preTranslate = [box](MSG& m) { return IsDialogMessage(box, &m) != FALSE; };
#endif
    const INT_PTR r = plat::RunModalLoop(box, ownerRoot, hooks);
    // A loop that ends without a positive result counts as cancelling, or as the default button
    // where cancelling is impossible: IDYES for a plain Yes/No box.
    answer = r > 0 ? static_cast<int>(r) : (data.cancelAnswer ? data.cancelAnswer : data.defaultButton);
  }
  // The box may already have been destroyed while the hook or the loop ran.
  if (IsWindow(box)) {
    RemoveProp(box, "plat.msgbox");
    DestroyWindow(box);
  }
  if (ownerRoot && IsWindow(ownerRoot)) SetActiveWindow(ownerRoot);
  return answer;
}

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  const std::string t = plat::Utf16ToUtf8(text ? std::u16string_view(text) : std::u16string_view());
  const std::string c = plat::Utf16ToUtf8(caption ? std::u16string_view(caption) : std::u16string_view());
  // A null caption must stay null, because MessageBoxA replaces only null, not an empty string,
  // with "Error".
  return MessageBoxA(owner, t.c_str(), caption ? c.c_str() : nullptr, type);
}

// Plays nothing and reports success.
BOOL MessageBeep(UINT) { return TRUE; }

namespace plat {

// Takes effect from the next box that copies it; one already waiting keeps its own copy. An empty
// hook brings back the modal loop.
void SetMessageBoxHook(MessageBoxHook hook) {
  std::lock_guard<std::mutex> lock(win::HookMutex());
  win::Hook() = std::move(hook);
}

// The observer is told of each box before the hook is asked, even when the hook then answers it.
void SetMessageBoxObserver(MessageBoxObserver observer) {
  std::lock_guard<std::mutex> lock(win::HookMutex());
  win::Observer() = std::move(observer);
}

}  // namespace plat
