// TdmSelectRegion: the screenshot, the inverted crosshair and rectangle, and
// the ordered region.
#include "remote/SelectRegion.h"

#include <algorithm>

#include "plat/display.h"

namespace remote {

namespace {

constexpr char kClassName[] = "TdmSelectRegion";
// Posted to the form itself on button release, so the modal loop is ended from a later message and
// not from inside the mouse handler.
constexpr UINT kDone = WM_APP + 1;

}  // namespace

// Takes the minimum and maximum per axis, so a drag in any direction gives left <= right and top
// <= bottom, then shifts by origin. Start (10,20), end (30,50) and origin (100,0) give
// {110,20,130,50}.
RECT OrderedRegion(POINT start, POINT end, POINT origin) {
  return RECT{std::min(start.x, end.x) + origin.x, std::min(start.y, end.y) + origin.y,
              std::max(start.x, end.x) + origin.x, std::max(start.y, end.y) + origin.y};
}

// Returns null if the window can't be created, after deleting the form. On success the window owns
// the form: DestroyWindow frees it, so callers must not delete it.
TdmSelectRegion* TdmSelectRegion::Create(const plat::Image& screenshot, POINT desktopOrigin) {
  RegisterForm(kClassName, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  auto* form = new TdmSelectRegion;
  form->screenshot_ = screenshot;
  form->origin_ = desktopOrigin;
  if (!form->CreateForm(WS_EX_TOPMOST, kClassName, "", WS_POPUP, screenshot.width, screenshot.height)) {
    delete form;
    return nullptr;
  }
  SetWindowPos(form->hwnd_, HWND_TOPMOST, desktopOrigin.x, desktopOrigin.y, screenshot.width, screenshot.height, 0);
  return form;
}

std::optional<RECT> TdmSelectRegion::Select() {
  plat::Image screen;
  if (!plat::CaptureDesktop(&screen)) return std::nullopt;
  TdmSelectRegion* form = Create(screen, POINT{0, 0});
  return form ? form->Run() : std::nullopt;
}

std::optional<RECT> TdmSelectRegion::Run() {
  // The handle and later the result are kept in locals because no member may be read once
  // DestroyWindow has freed the form.
  HWND hwnd = hwnd_;
  ShowWindow(hwnd, SW_SHOW);
  SetCursor(LoadCursor(nullptr, IDC_CROSS));
  plat::RunModalLoop(hwnd, nullptr);
  const std::optional<RECT> result = result_;
  DestroyWindow(hwnd);  // frees the form
  return result;
}

// Drawing inverts pixels, so a second call with the same pointer_, start_ and dragging_ restores
// them. Take the mark off before changing any of these, or the old one stays on screen.
void TdmSelectRegion::DrawMark(HDC dc) const {
  if (pointer_.x < 0) return;
  if (!dragging_) {
    RECT across{0, pointer_.y, screenshot_.width, pointer_.y + 1};
    RECT down{pointer_.x, 0, pointer_.x + 1, screenshot_.height};
    InvertRect(dc, &across);
    InvertRect(dc, &down);
    return;
  }
  // The rectangle's outline from the press point to the pointer + 1.
  const RECT r = OrderedRegion(start_, POINT{pointer_.x + 1, pointer_.y + 1}, POINT{0, 0});
  // The vertical sides leave out the corner rows, since a pixel inverted twice would look
  // untouched. For {10,20,30,50} the top is row 20, the bottom row 49, and the sides cover rows 21
  // to 48.
  const RECT sides[] = {{r.left, r.top, r.right, r.top + 1},
                        {r.left, r.bottom - 1, r.right, r.bottom},
                        {r.left, r.top + 1, r.left + 1, r.bottom - 1},
                        {r.right - 1, r.top + 1, r.right, r.bottom - 1}};
  for (const RECT& side : sides)
    if (side.right > side.left && side.bottom > side.top) InvertRect(dc, &side);
}

void TdmSelectRegion::Invert() {
  HDC dc = GetDC(hwnd_);
  DrawMark(dc);
  ReleaseDC(hwnd_, dc);
  marked_ = !marked_;
}

LRESULT TdmSelectRegion::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd_, &ps);
      BITMAPINFO info{};
      info.bmiHeader.biSize = sizeof info.bmiHeader;
      info.bmiHeader.biWidth = screenshot_.width;
      // A negative height tells GDI that the rows run from top to bottom.
      info.bmiHeader.biHeight = -screenshot_.height;
      info.bmiHeader.biPlanes = 1;
      info.bmiHeader.biBitCount = 32;
      info.bmiHeader.biCompression = BI_RGB;
      SetDIBitsToDevice(dc, 0, 0, screenshot_.width, screenshot_.height, 0, 0, 0, screenshot_.height,
                        screenshot_.pixels.data(), &info, DIB_RGB_COLORS);
      // The screenshot has just painted over the mark. DrawMark puts it back without flipping
      // marked_, which Invert would do.
      if (marked_) DrawMark(dc);
      EndPaint(hwnd_, &ps);
      return 0;
    }
    case WM_SETCURSOR: SetCursor(LoadCursor(nullptr, IDC_CROSS)); return TRUE;
    case WM_MOUSEMOVE:
      if (marked_) Invert();  // remove the old mark
      pointer_ = at;
      Invert();
      return 0;
    case WM_LBUTTONDOWN:
      if (marked_) Invert();  // the crosshair goes
      dragging_ = true;
      start_ = at;
      pointer_ = at;
      // With the capture, moves and the release still arrive when the pointer leaves the window.
      SetCapture(hwnd_);
      Invert();
      return 0;
    case WM_LBUTTONUP:
      if (!dragging_) return 0;
      if (marked_) Invert();
      ReleaseCapture();
      // The added 1 makes right and bottom exclusive, so a click without movement selects one
      // pixel.
      result_ = OrderedRegion(start_, POINT{at.x + 1, at.y + 1}, origin_);
      PostMessage(hwnd_, kDone, 0, 0);
      return 0;
    case kDone:
    case WM_CLOSE:
      // Both messages end here, and result_ alone tells a finished selection from a closed window.
      if (plat::IsInModalLoop(hwnd_)) plat::EndModalLoop(hwnd_, result_ ? IDOK : IDCANCEL);
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_ESCAPE && plat::IsInModalLoop(hwnd_)) plat::EndModalLoop(hwnd_, IDCANCEL);
      return 0;
    default: return DefWindowProc(hwnd_, message, wParam, lParam);
  }
}

}  // namespace remote
