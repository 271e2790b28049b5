/*
 * Keeps a fixed table of view rectangles and scales video frames into them. Add hands out an
 * index, and PaintViews walks the table, skips entries it cannot paint and draws the rest either
 * straight to the window or through an off-screen bitmap. A view's DrawDib handle is opened by the
 * first paint that needs it and lives until Remove, CloseDrawing or Clear. Captions share one font
 * handle for the whole process; until CreateCaptionFont has run, they use the font already in the
 * device context.
 */
#include "VideoViews.h"

#include <cmath>

#include "VideoEngine.h"
#include "plat/gdiplus.h"
#include "plat/text.h"

namespace video {

namespace {
HFONT g_captionFont = nullptr;

// Ensures the drawing handle is open and begun for this format on dc.
bool BeginDrawing(ViewRecord& view, HDC dc, const BITMAPINFOHEADER& format) {
  if (!view.drawing) {
    view.drawing = DrawDibOpen();
    if (!view.drawing) return false;
    if (!DrawDibBegin(view.drawing, dc, -1, -1, &format, format.biWidth, std::abs(format.biHeight), 0)) {
      // A handle that could not begin is not kept, so the next paint tries again from the start.
      DrawDibClose(view.drawing);
      view.drawing = nullptr;
      return false;
    }
  }
  return true;
}
}  // namespace

int ViewSet::Add(HWND parent, int left, int top, int right, int bottom, int option, int caption) {
  for (int i = 0; i < kViews; ++i) {
    ViewRecord& view = views_[std::size_t(i)];
    if (view.inUse) continue;
    view = ViewRecord{};
    view.inUse = 1;
    view.parent = parent;
    view.left = left, view.top = top, view.right = right, view.bottom = bottom;
    view.option = option;
    view.caption = caption;
    return i;
  }
  return -1;
}

// The other views keep their indices, because the entry is blanked in place. The handle has to
// close first: blanking the record would lose it.
void ViewSet::Remove(int index) {
  if (index < 0 || index >= kViews) return;
  ViewRecord& view = views_[std::size_t(index)];
  if (view.drawing) DrawDibClose(view.drawing);
  view = ViewRecord{};
}

void ViewSet::Move(int index, int left, int top, int right, int bottom) {
  if (index < 0 || index >= kViews) return;
  ViewRecord& view = views_[std::size_t(index)];
  view.left = left, view.top = top, view.right = right, view.bottom = bottom;
}

void ViewSet::CloseDrawing() {
  for (ViewRecord& view : views_)
    if (view.drawing) {
      DrawDibClose(view.drawing);
      view.drawing = nullptr;
    }
}

void ViewSet::Clear() {
  // The handles must be closed while the records still hold them.
  CloseDrawing();
  for (ViewRecord& view : views_) view = ViewRecord{};
}

void CreateCaptionFont(HWND parent) {
  // Makes repeated calls possible without leaking the earlier font.
  DeleteCaptionFont();
  LOGFONT font{};
  GetObject(GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
  HDC dc = GetDC(parent);
  const int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
  if (dc) ReleaseDC(parent, dc);
  // A negative height asks for the character height rather than the cell height. At 96 dots per
  // inch, 8 points give 8 * 96 / 72, rounded to 11, so lfHeight is -11.
  font.lfHeight = -MulDiv(8, dpi, 72);
  font.lfWeight = FW_BOLD;
  lstrcpyn(font.lfFaceName, "Arial", LF_FACESIZE);
  g_captionFont = CreateFontIndirect(&font);
}

void DeleteCaptionFont() {
  if (g_captionFont) DeleteObject(g_captionFont);
  g_captionFont = nullptr;
}

void DrawCaption(HDC dc, const std::string& text, RECT box) {
  HGDIOBJ old = g_captionFont ? SelectObject(dc, g_captionFont) : nullptr;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  DrawText(dc, text.c_str(), -1, &box, DT_SINGLELINE);
  // Moves the left and top edges in by one pixel, so the white text lies one pixel right of and
  // below the black, which stays visible as an edge.
  InflateRect(&box, -1, -1);
  SetTextColor(dc, RGB(255, 255, 255));
  DrawText(dc, text.c_str(), -1, &box, DT_SINGLELINE);
  // Takes the shared font out of the context again, since a font still selected cannot be deleted
  // properly.
  if (old) SelectObject(dc, old);
}

void DrawViewCaptions(HDC dc, const ViewRecord& view, int index, bool local, const std::string& alias, int dx,
                      int dy) {
  if (view.right - view.left <= 0) return;
  // The offsets turn window coordinates into those of the target. For an off-screen bitmap they
  // are the negated view origin: a view at left 50 gets dx -50 and draws from 0.
  const int left = view.left + dx, top = view.top + dy, right = view.right + dx;
  if (index == 0 && TheSettings().mainAlias) DrawCaption(dc, alias, {left + 2, top + 2, right - 2, top + 20});
  if (view.option == 1 || view.caption)
    DrawCaption(dc, alias, {left + 2, top + 2, local ? right - 2 : left + 100, top + 20});
}

void PaintViews(ViewSet& views, bool local, const std::string& alias, const BITMAPINFOHEADER& format,
                const void* bits) {
  if (format.biWidth == 0) return;
  Settings& settings = TheSettings();
  const UINT flags = DDF_SAME_DRAW | (local ? DDF_BACKGROUNDPAL : 0);
  const int sourceHeight = std::abs(format.biHeight);
  for (int i = 0; i < ViewSet::kViews; ++i) {
    ViewRecord& view = views[i];
    if (!view.inUse || !DisplaySwitch(i) || !view.parent || !IsWindow(view.parent)) continue;
    // Such a view is measured again at each paint, so it follows its window's size, and a
    // rectangle set by Move is overwritten here.
    if (view.option == 1) {
      RECT client{};
      GetClientRect(view.parent, &client);
      view.left = client.left, view.top = client.top, view.right = client.right, view.bottom = client.bottom;
    }
    const int width = view.right - view.left, height = view.bottom - view.top;
    if (width <= 0 || height <= 0) continue;
    HDC dc = GetDC(view.parent);
    if (!dc) continue;
    const int mode = settings.drawMode;
    // Modes 1 and 0 compose picture and captions in memory and copy them in one step, so the
    // window never shows a picture without its caption. Mode 1 scales with GDI+, mode 0 with
    // DrawDib; other values draw directly.
    if (mode == 1 || mode == 0) {
      HDC memory = CreateCompatibleDC(dc);
      HBITMAP bitmap = CreateCompatibleBitmap(dc, width, height);
      HGDIOBJ old = SelectObject(memory, bitmap);
      bool drawn = false;
      if (mode == 1) {
        BITMAPINFO info{};
        info.bmiHeader = format;
        Gdiplus::Bitmap image(&info, const_cast<void*>(bits));
        Gdiplus::Graphics graphics(memory);
        graphics.SetInterpolationMode(Gdiplus::InterpolationModeHighQuality);
        graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
        drawn = graphics.DrawImage(&image, 0, 0, width, height) == Gdiplus::Ok;
      } else if (BeginDrawing(view, dc, format)) {
        drawn = DrawDibDraw(view.drawing, memory, 0, 0, width, height, &format, bits, 0, 0, format.biWidth,
                            sourceHeight, flags);
      }
      // After a failed draw nothing is copied, and the window keeps what it showed before.
      if (drawn) {
        DrawViewCaptions(memory, view, i, local, alias, -view.left, -view.top);
        BitBlt(dc, view.left, view.top, width, height, memory, 0, 0, SRCCOPY);
      }
      // The bitmap must leave the memory context before it can be deleted.
      SelectObject(memory, old);
      DeleteObject(bitmap);
      DeleteDC(memory);
    } else if (BeginDrawing(view, dc, format)) {
      if (DrawDibDraw(view.drawing, dc, view.left, view.top, width, height, &format, bits, 0, 0, format.biWidth,
                      sourceHeight, flags))
        DrawViewCaptions(dc, view, i, local, alias);
    }
    ReleaseDC(view.parent, dc);
  }
}

}  // namespace video
