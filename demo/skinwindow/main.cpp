// A skinned test window: a background picture made by code, a window region
// cut from its magenta pixels, and some text.
//
//   skinwindow                     shows the window until it is closed (Escape)
//   skinwindow --screenshot FILE   paints, saves what the display shows of the
//                                  window as PNG and exits (0 on success)
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "plat/display.h"
#include "plat/signals.h"

namespace {

constexpr int kWidth = 240, kHeight = 160;
// MakeBackground paints with this colour and main cuts the region by it, so both have to use the
// same value.
constexpr COLORREF kKey = RGB(255, 0, 255);
constexpr COLORREF kPanel = RGB(30, 144, 255);  // the smoke test looks for it at (30, 80)

// Made in main before the window, read by each WM_PAINT, and deleted by main after the display has
// stopped.
HBITMAP g_background = nullptr;
// Set by WM_PAINT and polled by the screenshot mode to know that there is something to capture.
bool g_painted = false;

// The skin: a vertical gradient, a panel, a caption, magenta corners.
HBITMAP MakeBackground() {
  BITMAPINFO bi{};
  bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), kWidth, kHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bmp);
  // Gradient channels have 16 bits, with the visible value in the high byte: 0x2000 is 32. The
  // picture runs from RGB(32, 48, 96) at the top to RGB(16, 16, 32) at the bottom.
  TRIVERTEX v[2] = {{0, 0, 0x2000, 0x3000, 0x6000, 0}, {kWidth, kHeight, 0x1000, 0x1000, 0x2000, 0}};
  GRADIENT_RECT g{0, 1};
  GradientFill(dc, v, 2, &g, 1, GRADIENT_FILL_RECT_V);
  HBRUSH panel = CreateSolidBrush(kPanel);
  // The right and bottom edges are not filled, so the panel covers x 10 to 59 and y 60 to 99.
  RECT p{10, 60, 60, 100};
  FillRect(dc, &p, panel);
  DeleteObject(panel);
  // Magenta corners outside a rounded outline.
  HRGN inside = CreateRoundRectRgn(0, 0, kWidth + 1, kHeight + 1, 40, 40);
  HRGN all = CreateRectRgn(0, 0, kWidth, kHeight);
  // The full rectangle minus the rounded one leaves just the four corners; the result replaces the
  // first operand.
  CombineRgn(all, all, inside, RGN_DIFF);
  HBRUSH key = CreateSolidBrush(kKey);
  FillRgn(dc, all, key);
  DeleteObject(key);
  DeleteObject(all);
  DeleteObject(inside);
  LOGFONT lf{};
  // A negative height asks for the character height instead of the cell height.
  lf.lfHeight = -16;
  lf.lfWeight = FW_BOLD;
  std::strcpy(lf.lfFaceName, "Arial");
  HFONT font = CreateFontIndirect(&lf);
  HGDIOBJ oldFont = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(255, 255, 255));
  RECT caption{0, 10, kWidth, 40};
  DrawText(dc, "Skinned window 스킨", -1, &caption, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
  // A font or bitmap must be out of the DC before it is deleted or used elsewhere. The picture is
  // taken out below for the same reason, as WM_PAINT selects it into another DC.
  SelectObject(dc, oldFont);
  DeleteObject(font);
  SelectObject(dc, old);
  DeleteDC(dc);
  return bmp;
}

// Every pixel of the picture that is not magenta, row by row from the top.
HRGN RegionFromBitmap(HBITMAP bmp, COLORREF transparent) {
  plat::PixelSurface s;
  if (!plat::GetBitmapSurface(bmp, &s)) return nullptr;
  // A COLORREF keeps red in its low byte while the pixels keep blue there, so the channels are
  // reordered: RGB(30, 144, 255) becomes 0x1E90FF.
  std::uint32_t key = (std::uint32_t(GetRValue(transparent)) << 16) | (std::uint32_t(GetGValue(transparent)) << 8) |
                      GetBValue(transparent);
  std::vector<RECT> rects;
  for (int y = 0; y < s.height; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(reinterpret_cast<const std::uint8_t*>(s.bits) +
                                                             std::ptrdiff_t(y) * s.strideBytes);
    // Each run of visible pixels becomes one rectangle, one row high. With a width of 240 and the
    // key colour at x 0 to 4 and 235 to 239, the row yields {5, y, 235, y + 1}. The last step of
    // the loop passes over the key pixel that ended the run.
    for (int x = 0; x < s.width;) {
      int x0 = x;
      while (x < s.width && (row[x] & 0xFFFFFF) != key) ++x;
      if (x > x0) rects.push_back(RECT{x0, y, x, y + 1});
      ++x;
    }
  }
  // ExtCreateRegion expects one block, the header followed directly by the rectangles.
  std::vector<char> buf(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
  auto* data = reinterpret_cast<RGNDATA*>(buf.data());
  data->rdh = RGNDATAHEADER{sizeof(RGNDATAHEADER), RDH_RECTANGLES, DWORD(rects.size()), 0, RECT{0, 0, 0, 0}};
  std::memcpy(data->Buffer, rects.data(), rects.size() * sizeof(RECT));
  return ExtCreateRegion(nullptr, DWORD(buf.size()), data);
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    // Claims the erase as done, because WM_PAINT covers the whole window and a separate erase
    // could flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      HDC mem = CreateCompatibleDC(dc);
      HGDIOBJ old = SelectObject(mem, g_background);
      BitBlt(dc, 0, 0, kWidth, kHeight, mem, 0, 0, SRCCOPY);
      SelectObject(mem, old);
      DeleteDC(mem);
      EndPaint(hwnd, &ps);
      g_painted = true;
      return 0;
    }
    case WM_KEYDOWN:
      // Destroying the window leads to WM_DESTROY, whose quit message ends the loop in main.
      if (wParam == 0x1B) DestroyWindow(hwnd);
      return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string screenshot;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--screenshot") == 0) screenshot = argv[i + 1];

  plat::DisplayBackend backend = plat::StartDisplay();
  std::fprintf(stderr, "skinwindow: %s display\n", backend == plat::DisplayBackend::Sdl ? "SDL" : "headless");
  // The picture has to exist before the window is shown, since both the region and the first paint
  // read it.
  g_background = MakeBackground();
  WNDCLASS wc{};
  wc.lpfnWndProc = WindowProc;
  wc.lpszClassName = "SkinWindowDemo";
  RegisterClassA(&wc);
  HWND hwnd = CreateWindowExA(0, "SkinWindowDemo", "Skinned window", WS_POPUP, 100, 100, kWidth, kHeight, nullptr,
                              nullptr, nullptr, nullptr);
  if (!hwnd) return 2;
  // The system owns the region once it is set, so it is not deleted here. No redraw is asked for,
  // as the window is still hidden.
  SetWindowRgn(hwnd, RegionFromBitmap(g_background, kKey), FALSE);
  ShowWindow(hwnd, SW_SHOW);
  UpdateWindow(hwnd);

  if (!screenshot.empty()) {
    plat::PumpUntil([] { return g_painted; }, 5000);
    plat::Image img;
    // The wait above can run out, so the flag is tested again. Each step runs only if the one
    // before succeeded, and a failure gives exit status 1.
    bool ok = g_painted && plat::CaptureBackendWindow(hwnd, &img) &&
              plat::SaveImageFile(screenshot, img, plat::ImageFormat::Png);
    DestroyWindow(hwnd);
    plat::StopDisplay();
    DeleteObject(g_background);
    return ok ? 0 : 1;
  }
  // Ctrl+C or SIGTERM closes the window as its close button would.
  plat::CloseMainWindowOnSignals([hwnd] { return hwnd; });
  plat::SayWhenHeadless("skinwindow");
  MSG msg;
  while (GetMessage(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  plat::StopDisplay();
  DeleteObject(g_background);
  return 0;
}
