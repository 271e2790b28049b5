/*
 * Draws text and colour-keyed bitmaps onto device contexts, makes fonts from point sizes, and
 * translates picture sizes to numeric codes and back. DrawBitmapFile loads a picture and leaves
 * the drawing to DrawTransparentBitmap, which composes the result off screen in SelectedBitmap
 * pairs and copies it to the target in one step, so no half-drawn state shows.
 */
#include "ClientDrawing.h"

#include <cstring>
#include <ctime>
#include <cstdlib>

#include "plat/files.h"

namespace {

// One device-independent bitmap and a memory context holding it.
struct SelectedBitmap {
  // Takes over the bitmap: the destructor deletes it, so the caller must not.
  SelectedBitmap(HDC compatible, HBITMAP made) : dc(CreateCompatibleDC(compatible)), bitmap(made) {
    old = SelectObject(dc, bitmap);
  }
  ~SelectedBitmap() {
    // A bitmap cannot be deleted while it is selected into a context, so the old one goes back
    // first.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
};

int VerticalDpi(HDC dc) {
  const int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 0;
  return dpi > 0 ? dpi : plat::kScreenDpi;
}

}  // namespace

int CreatePointFont(CFont* font, LPCTSTR face, int pointSize, BOOL bold) {
  CWnd* main = AfxGetMainWnd();
  if (!font || !main || !main->m_hWnd) return 0;
  LOGFONT description{};
  std::strncpy(description.lfFaceName, face ? face : "", LF_FACESIZE - 1);
  description.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  HDC screen = ::GetDC(main->m_hWnd);
  // A negative height asks for character height rather than cell height: 10 points at 96 dpi give
  // -MulDiv(10, 96, 72) = -13.
  description.lfHeight = screen ? -MulDiv(pointSize, GetDeviceCaps(screen, LOGPIXELSY), 72) : pointSize;
  if (screen) ::ReleaseDC(main->m_hWnd, screen);
  return font->CreateFontIndirect(&description) ? 1 : 0;
}

void DrawTextArial(HDC dc, LPCTSTR text, RECT* rect, COLORREF colour, UINT flags, int pointSize, BOOL bold) {
  if (!dc || !text || !rect) return;
  LOGFONT description{};
  // Fields not set below keep the stock GUI font's values, including its weight when bold is
  // false.
  GetObject(GetStockObject(DEFAULT_GUI_FONT), sizeof(description), &description);
  std::strncpy(description.lfFaceName, "Arial", LF_FACESIZE - 1);
  description.lfHeight = -MulDiv(pointSize, VerticalDpi(dc), 72);
  if (bold) description.lfWeight = FW_BOLD;
  HFONT font = CreateFontIndirect(&description);
  HGDIOBJ oldFont = SelectObject(dc, font);
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  const COLORREF oldColour = SetTextColor(dc, colour);
  DrawText(dc, text, -1, rect, flags | DT_END_ELLIPSIS);
  // The caller's context gets its colour, mode and font back; the font has to be deselected before
  // it is deleted.
  SetTextColor(dc, oldColour);
  SetBkMode(dc, oldMode);
  SelectObject(dc, oldFont);
  DeleteObject(font);
}

int DrawBitmapFile(LPCTSTR path, HDC dc, int x, int y, COLORREF transparent) {
  if (!path) return 0;
  plat::Picture picture;
  if (!plat::LoadPictureFile(plat::ResolvePath(path), &picture) || !picture.bitmap) return 0;
  const int result = DrawTransparentBitmap(picture.bitmap, dc, x, y, transparent);
  DeleteObject(picture.bitmap);
  return result;
}

int DrawTransparentBitmap(HBITMAP bitmap, HDC dc, int x, int y, COLORREF transparent) {
  if (!bitmap || !dc) return 0;
  BITMAP info{};
  if (!GetObject(bitmap, sizeof(info), &info)) return 0;
  const int w = info.bmWidth;
  const int h = info.bmHeight;

  // Made from dc, since a fresh memory context holds a one-pixel monochrome bitmap and would yield
  // a monochrome one here.
  SelectedBitmap image(dc, CreateCompatibleBitmap(dc, w, h));
  HBRUSH fill = CreateSolidBrush(transparent);
  RECT all{0, 0, w, h};
  FillRect(image.dc, &all, fill);
  DeleteObject(fill);
  // Conversion to one bit turns pixels equal to the source context's background colour white, so
  // this must be set before the mask is filled.
  SetBkColor(image.dc, transparent);

  SelectedBitmap mask(dc, CreateBitmap(w, h, 1, 1, nullptr));
  {
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(source, bitmap);
    BitBlt(image.dc, 0, 0, w, h, source, 0, 0, SRCCOPY);
    SelectObject(source, old);
    DeleteDC(source);
  }
  // Pixels of the background colour become white in the mask, others black.
  BitBlt(mask.dc, 0, 0, w, h, image.dc, 0, 0, SRCCOPY);

  SelectedBitmap back(dc, CreateCompatibleBitmap(dc, w, h));
  BitBlt(back.dc, 0, 0, w, h, dc, x, y, SRCCOPY);
  // When the one-bit mask is expanded, white bits take the background colour and black bits the
  // text colour. With pure white and black, the AND keeps the target under transparent pixels and
  // blackens it under the picture.
  SetBkColor(back.dc, RGB(255, 255, 255));
  SetTextColor(back.dc, RGB(0, 0, 0));
  BitBlt(back.dc, 0, 0, w, h, mask.dc, 0, 0, SRCAND);
  SetBkColor(image.dc, RGB(255, 255, 255));
  SetTextColor(image.dc, RGB(0, 0, 0));
  BitBlt(image.dc, 0, 0, w, h, mask.dc, 0, 0, 0x220326u);
  // Where the picture is opaque, back is now black, so the OR yields the picture's own colour: 0 |
  // RGB(200, 0, 0) is RGB(200, 0, 0).
  BitBlt(back.dc, 0, 0, w, h, image.dc, 0, 0, SRCPAINT);
  BitBlt(dc, x, y, w, h, back.dc, 0, 0, SRCCOPY);
  return 1;
}

HICON GetWindowProcessIcon(HWND window, int* found) {
  if (found) *found = 1;
  HWND target = window ? GetTopWindow(window) : nullptr;
  if (!target) target = window;
  DWORD pid = 0;
  if (target) GetWindowThreadProcessId(target, &pid);
  std::string name;
  for (const auto& entry : plat::ListProcesses()) {
    if (entry.pid == pid) name = entry.exePath.empty() ? entry.exeName : entry.exePath;
  }
  if (name.empty()) {
    // The flag tells whether a process name turned up, not whether an icon is returned.
    if (found) *found = 0;
    return nullptr;
  }
  const std::size_t slash = name.find_last_of("/\\");
  const std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
  if (strcasecmp(file.c_str(), "explorer.exe") == 0) return nullptr;
  // The shell of this platform keeps no icons for program files.
  return nullptr;
}

// Not the inverse of ResolutionFromCode: 1280x720 gives 3 here, while ResolutionFromCode turns 3
// into 640x480 and uses 4 for 1280x720. Sizes not listed give 0.
int GetResolutionCode(int width, int height) {
  if (width == 1280 && height == 720) return 3;  // the sending side codes HD as 3
  return GetResolutionCodeSd(width, height);
}

int GetResolutionCodeSd(int width, int height) {
  if (width == 176 && height == 144) return 1;
  if (width == 320 && height == 240) return 2;
  if (width == 640 && height == 480) return 3;
  return 0;
}

// Unknown codes, 0 among them, give 160x120. Either output pointer may be null.
void ResolutionFromCode(int code, int* width, int* height) {
  int w = 160;
  int h = 120;
  switch (code) {
    case 1: w = 176; h = 144; break;
    case 2: w = 320; h = 240; break;
    case 3: w = 640; h = 480; break;
    case 4: w = 1280; h = 720; break;
    default: break;
  }
  if (width) *width = w;
  if (height) *height = h;
}

const char* PickFillerText() {
  static const char* const kFillers[30] = {
      "UGFsb21ldEZpbGxlcjAx", "cXVpZXQgYnJvb2sgcnVucw", "bW9ybmluZyBzdW4gcmlzZXM", "Ymx1ZSBoZXJvbiBmbGllcw",
      "c29mdCByYWluIGZhbGxz", "b2xkIG9hayBzdGFuZHM", "Y2xlYXIgc2t5IGFib3Zl", "d2FybSB3aW5kIGJsb3dz",
      "Z3JlZW4gaGlsbHMgcm9sbA", "c2lsdmVyIG1vb24gZ2xvd3M", "YnJpZ2h0IHN0YXJzIHNoaW5l", "Y2FsbSBzZWEgcmVzdHM",
      "dGFsbCBwaW5lcyBzd2F5", "c2xvdyByaXZlciBiZW5kcw", "d2lsZCBmbG93ZXJzIGJsb29t", "cm9ja3kgcGF0aCBjbGltYnM",
      "ZnJlc2ggc25vdyBsaWVz", "Z29sZGVuIGZpZWxkcyB3YXZl", "c2hhZG93cyBncm93IGxvbmc", "bGlnaHQgcmFpbiBwYXNzZXM",
      "ZmFyIGJlbGxzIHJpbmc", "bmlnaHQgb3dscyBjYWxs", "ZWFybHkgYmlyZHMgc2luZw", "c3RpbGwgcG9uZCBzaGluZXM",
      "Y29vbCBicmVlemUgc3RpcnM", "dGhpY2sgZm9nIGxpZnRz", "ZGVlcCB2YWxsZXkgZWNob2Vz", "bGF0ZSBzdW4gc2V0cw",
      "c21hbGwgYm9hdCBkcmlmdHM", "UGFsb21ldEZpbGxlcjMw"};
  // The seed is the clock in seconds, so calls within the same second pick the same entry. The
  // result points to static text and must not be freed.
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  return kFillers[std::rand() % 30];
}
