// TrdDesktopViewer: caption and status states, window and full-screen modes,
// painting the remote image, and input to the host.
#include "remote/DesktopViewer.h"

#include <algorithm>
#include <vector>

#include "plat/controls.h"
#include "plat/dragdrop.h"

namespace remote {

namespace {

// Shows a host's desktop in one window and sends the local keyboard and mouse input back to it.
// Open shows a black waiting text in a small window. The first Data call that finds an image hides
// that text and sizes the window to the picture, and later calls only ask for a repaint. Close and
// Error both pass through EndSession, which returns to the small window with a red text. The
// visible status label and its colour therefore act as the session state that Data, OnPaint and
// OnMouse test. ImageRect is shared by painting and mouse mapping, so both agree on where the
// picture lies.
constexpr char kClassName[] = "TrdDesktopViewer";
constexpr int kSmallWidth = 400, kSmallHeight = 90;
constexpr DWORD kWindowStyle = WS_OVERLAPPEDWINDOW;
constexpr DWORD kFullScreenStyle = WS_POPUP;

// Keys whose characters go as text when the keys are mapped.
bool MakesCharacter(UINT key) {
  // OnKey drops these keys in mapped mode because WM_CHAR delivers their characters, so a key
  // added here is sent only if it also produces a character above 31.
  return (key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z') || key == VK_SPACE || (key >= 0xBA && key <= 0xE2);
}

}  // namespace

TrdDesktopViewer* TrdDesktopViewer::Create(bool viewOnly) {
  RegisterForm(kClassName, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  auto* viewer = new TrdDesktopViewer;
  viewer->viewOnly_ = viewOnly;
  // With mode 0, OnKey and OnMouse send nothing; both also test viewOnly_, so raising controlMode
  // later does not give a view-only window control.
  if (viewOnly) viewer->controlMode = 0;
  if (!viewer->CreateForm(WS_EX_APPWINDOW, kClassName, "", kWindowStyle, kSmallWidth, kSmallHeight)) {
    delete viewer;
    return nullptr;
  }
  // The label is created without WS_VISIBLE, so StatusShown is false until ShowStatus runs.
  viewer->status_ = CreateWindowEx(0, WC_STATIC, "", WS_CHILD | SS_CENTER, 0, 0, kSmallWidth, 40, viewer->hwnd_,
                                   nullptr, nullptr, nullptr);
  return viewer;
}

std::string TrdDesktopViewer::BaseCaption() const {
  return User() + " - Desktop " + (viewOnly_ ? "View" : "Control");
}

// IsWindowVisible also looks at the parent windows, so this is false while the viewer itself is
// hidden, whatever the label's own state.
bool TrdDesktopViewer::StatusShown() const { return status_ && IsWindowVisible(status_); }

// Text beyond 255 characters is cut off, and WM_SIZE writes the result back into the label, so
// status texts have to stay shorter than that.
std::string TrdDesktopViewer::StatusText() const {
  char text[256] = {};
  GetWindowText(status_, text, sizeof text);
  return text;
}

void TrdDesktopViewer::ShowStatus(const std::string& text, COLORREF colour) {
  // The colour is stored before the label repaints, because WM_CTLCOLORSTATIC reads it from here.
  // It also tells Data whether the text is a waiting text (black) or a final one (red).
  statusColour_ = colour;
  SetWindowText(status_, text.c_str());
  RECT client;
  GetClientRect(hwnd_, &client);
  // Centres a 20-pixel strip: in a client area 60 pixels high it starts at (60 - 20) / 2 = 20.
  MoveWindow(status_, 0, (client.bottom - 20) / 2, client.right, 20, TRUE);
  ShowWindow(status_, SW_SHOW);
}

void TrdDesktopViewer::SmallWindow() {
  // The normal frame comes back first, then SW_SHOWNORMAL undoes a maximised or minimised state,
  // and only then is the small size set, so that it applies to a normal window.
  SetMode(false, actual_);
  ShowWindow(hwnd_, SW_SHOWNORMAL);
  SetWindowPos(hwnd_, nullptr, 0, 0, kSmallWidth, kSmallHeight, SWP_NOMOVE | SWP_NOZORDER);
}

void TrdDesktopViewer::Open() {
  // The name is kept for OnDropFiles, which uses it as the destination of dropped files.
  host_ = User();
  actual_ = false;
  SetWindowText(hwnd_, BaseCaption().c_str());
  SmallWindow();
  ShowStatus("Loading initial screen. Please wait ...", RGB(0, 0, 0));
  SetForegroundWindow(hwnd_);
  if (files_) DragAcceptFiles(hwnd_, TRUE);
}

// Sizes the window so that its client area matches the remote image, with each side capped at the
// local screen. A 1280 x 720 image on a 1920 x 1080 screen gets a centred window of 1280 x 720
// plus the frame. An image at least as high as the local screen gets a maximised window instead.
// Only the height decides between the two.
void TrdDesktopViewer::FitToRemote() {
  const plat::Image& screen = Screen();
  const int localWidth = GetSystemMetrics(SM_CXSCREEN), localHeight = GetSystemMetrics(SM_CYSCREEN);
  RECT frame{0, 0, std::min(screen.width, localWidth), std::min(screen.height, localHeight)};
  // The rectangle so far is the client area; this grows it by caption and borders, which is why
  // left and top may turn negative and the size is taken as a difference.
  AdjustWindowRect(&frame, kWindowStyle, FALSE);
  const int width = frame.right - frame.left, height = frame.bottom - frame.top;
  if (screen.height < localHeight) {
    SetWindowPos(hwnd_, nullptr, (localWidth - width) / 2, (localHeight - height) / 2, width, height, SWP_NOZORDER);
  } else {
    SetWindowPos(hwnd_, nullptr, 0, 0, width, height, SWP_NOZORDER);
    ShowWindow(hwnd_, SW_MAXIMIZE);
  }
}

void TrdDesktopViewer::Data() {
  const plat::Image& screen = Screen();
  // The colour test keeps a red end-of-session text on screen if another image update arrives
  // after EndSession. The width test keeps the waiting text until there is a picture to show.
  if (StatusShown() && screen.width > 0 && statusColour_ == RGB(0, 0, 0)) {
    SetWindowText(hwnd_, BaseCaption().c_str());
    ShowWindow(status_, SW_HIDE);
    FitToRemote();
    // Tested again here, so files_ set since Open still turns dropping on.
    if (files_) DragAcceptFiles(hwnd_, TRUE);
  }
  // No erase is asked for, as OnPaint covers the whole client area itself.
  InvalidateRect(hwnd_, nullptr, FALSE);
}

void TrdDesktopViewer::EndSession(const char* captionTail, const char* status) {
  actual_ = true;
  SetWindowText(hwnd_, (BaseCaption() + captionTail).c_str());
  SmallWindow();
  // Red stops Data from taking the label down again.
  ShowStatus(status, RGB(255, 0, 0));
  MessageBeep(MB_OK);
  DragAcceptFiles(hwnd_, FALSE);
}

void TrdDesktopViewer::Close() {
  EndSession(" - Closed by Host", "Desktop session closed by Host.");
  // The window closes once the pack's call has returned.
  PostMessage(hwnd_, WM_CLOSE, 0, 0);
}

void TrdDesktopViewer::Error() { EndSession(" - Disconnected", "Desktop session terminated."); }

void TrdDesktopViewer::LogOut() { PostMessage(hwnd_, WM_CLOSE, 0, 0); }

// Swaps the window style between framed and borderless and records how the image is scaled: actual
// means 100 %, otherwise it is stretched to the client area. Leaving full screen does not restore
// an earlier size; callers follow up with FitToRemote or SmallWindow.
void TrdDesktopViewer::SetMode(bool fullScreen, bool actual) {
  fullScreen_ = fullScreen;
  actual_ = actual;
  const DWORD style = fullScreen ? kFullScreenStyle : kWindowStyle;
  const bool visible = IsWindowVisible(hwnd_);
  // GWL_STYLE replaces the whole style, so WS_VISIBLE has to be carried over or a visible window
  // would lose the flag.
  SetWindowLong(hwnd_, GWL_STYLE, static_cast<LONG>(style | (visible ? WS_VISIBLE : 0)));
  if (fullScreen) {
    SetWindowPos(hwnd_, HWND_TOP, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                 SWP_FRAMECHANGED);
  } else {
    // Nothing moves or resizes here; SWP_FRAMECHANGED makes Windows recalculate the frame, without
    // which the new style would not take effect properly.
    SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
  }
  InvalidateRect(hwnd_, nullptr, TRUE);
}

RECT TrdDesktopViewer::ImageRect() const {
  RECT client;
  GetClientRect(hwnd_, &client);
  const plat::Image& screen = Screen();
  if (!actual_ || screen.width == 0) return client;
  // At 100 %: centred where smaller than the window, else at the top-left corner.
  const int x = std::max(0, (client.right - screen.width) / 2);
  // A 600-pixel image in an 800-pixel client area starts at y = 100; a 1000-pixel image would give
  // -100 and is held at 0, so its lower part is cut off.
  const int y = std::max(0, (client.bottom - screen.height) / 2);
  return RECT{x, y, x + screen.width, y + screen.height};
}

// Scales a client point into remote pixels, the reverse of what OnPaint does. With a
// 1280-pixel-wide remote image drawn 640 wide from x = 100, client x 420 becomes (420 - 100) *
// 1280 / 640 = 640.
POINT TrdDesktopViewer::ToRemote(POINT client) const {
  const plat::Image& screen = Screen();
  const RECT image = ImageRect();
  // At least 1, because a minimised window has an empty client area and the division below would
  // fail.
  const int width = std::max<LONG>(1, image.right - image.left), height = std::max<LONG>(1, image.bottom - image.top);
  return POINT{static_cast<LONG>((client.x - image.left) * screen.width / width),
               static_cast<LONG>((client.y - image.top) * screen.height / height)};
}

void TrdDesktopViewer::OnPaint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd_, &ps);
  RECT client;
  GetClientRect(hwnd_, &client);
  FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  const plat::Image& screen = Screen();
  // While the status text is up no image is drawn, so the label stands on plain black.
  if (screen.width > 0 && !StatusShown()) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = screen.width;
    info.bmiHeader.biHeight = -screen.height;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    const RECT image = ImageRect();
    // HALFTONE averages source pixels for a smoother but slower result; COLORONCOLOR simply drops
    // the surplus ones.
    SetStretchBltMode(dc, smoothScale ? HALFTONE : COLORONCOLOR);
    StretchDIBits(dc, image.left, image.top, image.right - image.left, image.bottom - image.top, 0, 0, screen.width,
                  screen.height, screen.pixels.data(), &info, DIB_RGB_COLORS, SRCCOPY);
  }
  EndPaint(hwnd_, &ps);
}

void TrdDesktopViewer::OnDropFiles(HDROP drop) {
  // DroppedPaths also releases the drop handle, so it has to run even when there is nobody to send
  // to.
  for (const std::string& path : DroppedPaths(drop))
    if (files_ && !host_.empty()) files_->Send(host_, path);
}

// Handles the local shortcuts first, then passes the remaining keys to the host. In mapped mode
// typed characters travel through WM_CHAR as text, while other keys and Ctrl or Alt combinations
// travel as key codes.
LRESULT TrdDesktopViewer::OnKey(UINT message, WPARAM wParam, LPARAM lParam) {
  const UINT key = static_cast<UINT>(wParam);
  const bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
  if (message == WM_CHAR) {
    // Codes up to 31 are control characters: Enter arrives here as 13 but has already gone out as
    // a key, and Ctrl+C arrives as 3.
    if (mapKeys && !viewOnly_ && wParam > 31) SendChar(static_cast<char32_t>(wParam));
    return 0;
  }
  if (key == VK_LWIN) leftWin_ = down;
  if (key == VK_RWIN) rightWin_ = down;
  // Win+W toggles full screen at 100 %, Win+S toggles it with the image stretched. This stands
  // before the viewOnly_ test, so both work in a view-only window too.
  if (down && (leftWin_ || rightWin_) && (key == 'W' || key == 'S')) {
    if (key == 'W') {
      SetMode(!fullScreen_, true);
      // SetMode has already flipped fullScreen_, so this runs when the window has just left full
      // screen.
      if (!fullScreen_) FitToRemote();
    } else {
      const plat::Image& screen = Screen();
      const bool fits = screen.width <= GetSystemMetrics(SM_CXSCREEN) && screen.height <= GetSystemMetrics(SM_CYSCREEN);
      const bool toWindow = fullScreen_ && (fits || (GetWindowLong(hwnd_, GWL_STYLE) & WS_CAPTION) == 0);
      SetMode(!toWindow, false);
      if (toWindow) FitToRemote();
    }
    return 0;
  }
  if (viewOnly_ || controlMode == 0) return 0;
  // GetKeyState is negative while a key is held, so this drops a character key only when neither
  // Ctrl nor Alt is down.
  if (mapKeys && MakesCharacter(key) && GetKeyState(VK_CONTROL) >= 0 && GetKeyState(VK_MENU) >= 0) return 0;
  SendKey(key, down);
  (void)lParam;
  return 0;
}

LRESULT TrdDesktopViewer::OnMouse(UINT message, WPARAM wParam, LPARAM lParam) {
  if (viewOnly_ || controlMode == 0 || StatusShown()) return 0;
  // The macros keep the sign; coordinates can be negative, for instance on a monitor left of the
  // primary one.
  POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  plat::desk::MouseInput input;
  switch (message) {
    case WM_MOUSEMOVE: input.action = plat::desk::MouseAction::Move; break;
    // The second value is the button: 0 left, 1 right, 2 middle. The position is filled in after
    // the switch.
    case WM_LBUTTONDOWN: input = {plat::desk::MouseAction::Down, 0, 0, 0, 0}; break;
    case WM_LBUTTONUP: input = {plat::desk::MouseAction::Up, 0, 0, 0, 0}; break;
    case WM_RBUTTONDOWN: input = {plat::desk::MouseAction::Down, 1, 0, 0, 0}; break;
    case WM_RBUTTONUP: input = {plat::desk::MouseAction::Up, 1, 0, 0, 0}; break;
    case WM_MBUTTONDOWN: input = {plat::desk::MouseAction::Down, 2, 0, 0, 0}; break;
    case WM_MBUTTONUP: input = {plat::desk::MouseAction::Up, 2, 0, 0, 0}; break;
    case WM_MOUSEWHEEL: {
      input.action = plat::desk::MouseAction::Wheel;
      input.wheel = GET_WHEEL_DELTA_WPARAM(wParam);
      ScreenToClient(hwnd_, &point);  // wheel positions are screen coordinates
      break;
    }
    default: return 0;
  }
  const POINT remote = ToRemote(point);
  input.x = remote.x;
  input.y = remote.y;
  SendMouse(input);
  return 0;
}

LRESULT TrdDesktopViewer::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: OnPaint(); return 0;
    // Claims the erasing is done; OnPaint fills the background, and erasing here as well would add
    // flicker.
    case WM_ERASEBKGND: return 1;
    case WM_SIZE: {
      // Calling ShowStatus with its own text and colour recentres the label for the new size.
      if (StatusShown()) ShowStatus(StatusText(), statusColour_);
      InvalidateRect(hwnd_, nullptr, FALSE);
      return 0;
    }
    case WM_CTLCOLORSTATIC:
      SetTextColor(reinterpret_cast<HDC>(wParam), statusColour_);
      SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_BTNFACE));
      // The label is painted with this brush. System colour brushes belong to Windows and must not
      // be deleted.
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_CHAR: return OnKey(message, wParam, lParam);
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MOUSEWHEEL: return OnMouse(message, wParam, lParam);
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE) {
        // Once the window loses focus, key-up messages go elsewhere, so keys still held would stay
        // down on the host. The Win flags are cleared for the same reason, or a later W or S alone
        // would act as a shortcut.
        ReleaseKeys();
        leftWin_ = rightWin_ = false;
      }
      return 0;
    case WM_SHOWWINDOW:
      if (!wParam) {
        ReleaseKeys();
        leftWin_ = rightWin_ = false;
      }
      return 0;
    case WM_DROPFILES: OnDropFiles(reinterpret_cast<HDROP>(wParam)); return 0;
    case WM_CLOSE:
      // The link is closed first, because DestroyWindow ends in WM_NCDESTROY, where
      // FormWindow::Proc deletes this object. Nothing may touch a member after it.
      CloseLink();
      DestroyWindow(hwnd_);
      return 0;
    default: return DefWindowProc(hwnd_, message, wParam, lParam);
  }
}

}  // namespace remote
