// The page canvas: bitmaps, fit rule, painting, replay and the drawing table.
#include "PageCanvas.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "ClientDrawing.h"
#include "DocFolders.h"
#include "PLMTImgConv.h"
#include "plat/gdiplus.h"
#include "plat/text.h"

namespace {

// A COLORREF holds red in its low byte and blue in its high byte; both of these colours read the
// same either way round.
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kMagenta = 0xFF00FF;
// Right and bottom edge of the box text is drawn in, in page points. Text that starts at or beyond
// it is not drawn.
constexpr int kTextCorner = 1000;

// Image types that are first converted to a .bmp beside the source, which GDI+ then loads in place
// of the original.
const char* const kConvertedExtensions[] = {"pcx", "jp2", "jpc", "wbmp", "pnm", "pgm", "ppm"};

// Returns the ending without its dot, or an empty string. A dot that comes before the last slash
// belongs to a folder, so "C:\a.b\page" has no extension.
std::string Extension(const std::string& path) {
  const std::size_t dot = path.find_last_of('.');
  const std::size_t slash = path.find_last_of("\\/");
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return path.substr(dot + 1);
}

// Cuts the ending and its dot: "photo.png" becomes "photo". A name that ends in a bare dot has an
// empty extension and comes back unchanged.
std::string WithoutExtension(const std::string& path) {
  const std::string ext = Extension(path);
  return ext.empty() ? path : path.substr(0, path.size() - ext.size() - 1);
}

bool SameText(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// A COLORREF carries no alpha, so the GDI+ colour made from it is fully opaque.
Gdiplus::Color Opaque(COLORREF c) { return Gdiplus::Color::FromCOLORREF(c); }

// FillRect leaves out the right and bottom edges, so a rectangle of 0, 0, width, height covers
// exactly the whole bitmap.
void FillDc(HDC dc, int width, int height, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  RECT all{0, 0, width, height};
  FillRect(dc, &all, brush);
  DeleteObject(brush);
}

}  // namespace

// Divides by the zoom and rounds to the nearest page point: at a scale of 1.5, view x 100 becomes
// 66.67 and then 67. Neither scale may be zero.
POINT CanvasMapping::ViewToPage(POINT view) const {
  return {static_cast<LONG>(std::lround(view.x / scaleX)), static_cast<LONG>(std::lround(view.y / scaleY))};
}

// Client coordinates start at the visible corner, so the scroll offset is added before the zoom is
// divided out. With scrollX 50 and scaleX 2, a client left of 100 is view 150 and page 75.
RECT CanvasMapping::ClientToPage(const RECT& client) const {
  const POINT topLeft = ViewToPage({client.left + scrollX, client.top + scrollY});
  const POINT bottomRight = ViewToPage({client.right + scrollX, client.bottom + scrollY});
  return {topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

CPageCanvas::CPageCanvas(PageCanvasHost& host, PageList& pages, DrawingPacketStore& store)
    : host_(host), pages_(pages), store_(store) {}

CPageCanvas::~CPageCanvas() = default;

// Makes pageId the current page and reports its bitmap size. The page and its id are set before
// Replay, which reads both. On failure cx and cy are left as they were.
bool CPageCanvas::LoadPage(HDC windowDc, int pageId, int& cx, int& cy) {
  // Bitmaps of a page that is not a whiteboard are dropped here, since they can be made again from
  // the image file and the stored commands. This also happens when the same page is loaded again.
  // A whiteboard keeps its bitmaps, with the drawing on them.
  if (page_ && page_->kind != kPageWhiteboard) {
    page_->picture.reset();
    page_->drawn.reset();
  }
  PageRecord* record = pages_.GetRecord(pageId);
  if (!record || !BuildBitmaps(windowDc, *record)) return false;
  page_ = record;
  pageId_ = pageId;
  cx = page_->picture->Width();
  cy = page_->picture->Height();
  // A rebuilt page starts as a copy of its picture, so its stored commands must be drawn again. A
  // whiteboard is not replayed on load.
  if (page_->kind != kPageWhiteboard) Replay();
  return true;
}

// Makes the two bitmaps of a page: picture holds the background alone, drawn holds the background
// with the drawing on it. The eraser depends on this split, because it copies from picture to
// drawn. A record that already has its picture is left as it is.
bool CPageCanvas::BuildBitmaps(HDC windowDc, PageRecord& record) {
  if (record.picture) return true;
  int cx = 0, cy = 0;
  std::unique_ptr<Gdiplus::Bitmap> image;
  SIZE shown{};
  COLORREF fill = kWhite;
  if (record.kind == kPageWhiteboard) {
    // When option E 25 is on, E 26 and E 27 give the width and height; otherwise the host's
    // default size is used.
    const SIZE size = host_.Option('E', 25) ? SIZE{host_.Option('E', 26), host_.Option('E', 27)} : host_.DefaultPageSize();
    cx = size.cx, cy = size.cy;
    fill = host_.WhiteboardColour();
  } else {
    std::string file = record.imagePath;
    const std::string ext = Extension(file);
    if (std::any_of(std::begin(kConvertedExtensions), std::end(kConvertedExtensions),
                    [&](const char* e) { return SameText(ext, e); })) {
      const std::string bitmapPath = WithoutExtension(file) + ".bmp";
      // If the conversion fails, the original path is kept and GDI+ gets a try at it below.
      if (PLMTImgConv_ToBitmap(file.c_str(), bitmapPath.c_str())) file = bitmapPath;
    }
    image.reset(Gdiplus::Bitmap::FromFile(file.c_str()));
    if (!image || image->GetLastStatus() != Gdiplus::Ok || image->GetWidth() == 0 || image->GetHeight() == 0)
      return false;
    shown = FitImage(static_cast<int>(image->GetWidth()), static_cast<int>(image->GetHeight()),
                     record.name == "Web page", record.secondText);
    const SIZE viewSize = host_.DocumentViewSize();
    // The bitmap covers at least the view, and the image sits at its top left on white. An image
    // shown at 1000 x 1500 in a view of 1018 x 768 gives a bitmap of 1018 x 1500. Options E 26 and
    // E 27 can raise this minimum further.
    cx = std::max<int>(shown.cx, viewSize.cx);
    cy = std::max<int>(shown.cy, viewSize.cy);
    if (host_.Option('E', 25)) cx = std::max(cx, host_.Option('E', 26)), cy = std::max(cy, host_.Option('E', 27));
  }
  if (cx <= 0 || cy <= 0) return false;
  auto picture = std::make_shared<MemoryBitmap>(windowDc, cx, cy);
  if (!picture->Valid()) return false;
  FillDc(picture->Dc(), cx, cy, fill);
  if (image) {
    Gdiplus::Graphics graphics(picture->Dc());
    graphics.SetInterpolationMode(Gdiplus::InterpolationModeHighQuality);
    graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    // The size is passed explicitly, as GDI+ would otherwise scale the image by the resolution
    // stored in the file.
    graphics.DrawImage(image.get(), 0, 0, shown.cx, shown.cy);
  }
  // A drawn bitmap already in the record is kept with its content. A new one starts as a copy of
  // the picture, so erasing brings back exactly what was there before any stroke.
  std::shared_ptr<MemoryBitmap> drawn = record.drawn;
  if (!drawn) {
    drawn = std::make_shared<MemoryBitmap>(windowDc, cx, cy);
    if (!drawn->Valid()) return false;
    BitBlt(drawn->Dc(), 0, 0, cx, cy, picture->Dc(), 0, 0, SRCCOPY);
  }
  // The record is changed only once both bitmaps exist, so an earlier failure leaves it untouched.
  record.picture = std::move(picture);
  record.drawn = std::move(drawn);
  return true;
}

// Picks the size an image is shown at, not the size of its bitmap. The tests run in order and the
// first that applies decides: at least the view, exactly the view, the natural size, or a reduced
// size that keeps the proportions.
SIZE CPageCanvas::FitImage(int w0, int h0, bool isWebPage, const std::string& sourcePath) {
  const SIZE view = host_.DocumentViewSize();
  const int W0 = view.cx, H0 = view.cy;
  const int site = host_.SiteCode();
  const std::string ext = Extension(sourcePath);
  // An image of exactly the view's size counts as a presentation whatever its source. The ppt and
  // pptx endings do not count at sites 45 and 46.
  const bool presentation = (site != 45 && site != 46 && (SameText(ext, "ppt") || SameText(ext, "pptx"))) ||
                            (W0 == w0 && H0 == h0);
  auto atLeastView = [&] { return SIZE{std::max(w0, W0), std::max(h0, H0)}; };
  if (!host_.SecondOptionOn() || isWebPage) return atLeastView();
  if (presentation) return host_.Option('F', 27) ? atLeastView() : SIZE{W0, H0};
  if (host_.Option('E', 15)) return SIZE{w0, h0};
  // Images are only ever reduced here, and by one side: a tall one by its width, any other by its
  // height. With a view of 1018 x 768, 1000 x 750 is available. A 2000 x 3000 image gets factor
  // 0.5 and becomes 1000 x 1500, which still runs past the bottom of the view.
  const int availableW = W0 - 18, availableH = H0 - 18;
  double factor = 1.0;
  if (h0 > w0 && w0 > availableW) factor = static_cast<double>(availableW) / w0;
  else if (h0 <= w0 && h0 > availableH) factor = static_cast<double>(availableH) / h0;
  if (factor >= 1.0) return SIZE{w0, h0};
  return SIZE{static_cast<LONG>(w0 * factor), static_cast<LONG>(h0 * factor)};
}

// Returns false, with cx and cy untouched, while no page is loaded or its picture has been
// dropped.
bool CPageCanvas::GetPictureSize(int& cx, int& cy) const {
  if (!page_ || !page_->picture) return false;
  cx = page_->picture->Width();
  cy = page_->picture->Height();
  return true;
}

// Both bitmaps take the new colour. If picture kept the old one, the eraser would bring that
// colour back. The fill wipes the drawing as well, so the stored commands are replayed over it.
void CPageCanvas::RefillBackground() {
  if (!page_) return;
  const COLORREF colour = host_.WhiteboardColour();
  for (MemoryBitmap* bitmap : {page_->picture.get(), page_->drawn.get()})
    if (bitmap) FillDc(bitmap->Dc(), bitmap->Width(), bitmap->Height(), colour);
  Replay();
}

// Copies the source part of the drawn bitmap to the target, scaling when their sizes differ.
// Without a drawing nothing is painted.
void CPageCanvas::Paint(HDC dc, const RECT& target, const RECT& source) {
  MemoryBitmap* drawing = Drawing();
  if (!drawing) return;
  const int width = target.right - target.left, height = target.bottom - target.top;
  const int sourceWidth = source.right - source.left, sourceHeight = source.bottom - source.top;
  // With option D 23 on, GDI+ does the copy with smooth scaling. If it cannot wrap the bitmap,
  // control falls through to the plain GDI copy below.
  if (host_.Option('D', 23)) {
    std::unique_ptr<Gdiplus::Bitmap> bitmap(Gdiplus::Bitmap::FromHBITMAP(drawing->Bitmap(), nullptr));
    if (bitmap && bitmap->GetLastStatus() == Gdiplus::Ok) {
      Gdiplus::Graphics graphics(dc);
      graphics.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
      graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
      graphics.DrawImage(bitmap.get(), Gdiplus::Rect{target.left, target.top, width, height}, source.left, source.top,
                         sourceWidth, sourceHeight, Gdiplus::UnitPixel);
      return;
    }
  }
  if (width == sourceWidth && height == sourceHeight) {
    BitBlt(dc, target.left, target.top, width, height, drawing->Dc(), source.left, source.top, SRCCOPY);
    return;
  }
  // COLORONCOLOR drops surplus rows and columns instead of combining them. The caller's stretch
  // mode is put back afterwards.
  const int mode = SetStretchBltMode(dc, COLORONCOLOR);
  StretchBlt(dc, target.left, target.top, width, height, drawing->Dc(), source.left, source.top, sourceWidth,
             sourceHeight, SRCCOPY);
  SetStretchBltMode(dc, mode);
}

// Draws the stored commands of the current page on the drawn bitmap only, so the window shows them
// at its next paint. Store order matters: an eraser removes just what was drawn before it.
void CPageCanvas::Replay() {
  if (!page_ || !Drawing()) return;
  const int count = store_.GetCount(pageId_);
  std::vector<unsigned char> payload(kDrawingPayloadBytes);
  for (int i = 0; i < count; ++i) {
    int command = 0, length = 0;
    DrawingView view;
    if (!store_.Get(pageId_, i, command, payload.data(), length, &view)) continue;
    // A length equal to the buffer size is refused too; an entry must be shorter than
    // kDrawingPayloadBytes.
    if (length <= 0 || length >= kDrawingPayloadBytes) continue;
    // An entry recorded with its own view is converted by that view, so it lands on the same page
    // points whatever the present zoom and scroll. Without one, the current mapping is the
    // fallback.
    const CanvasMapping mapping = view.known ? CanvasMapping::FromView(view) : host_.Mapping();
    DrawCommand(command, payload.data(), length, mapping, false);
  }
}

template <class Draw>
void CPageCanvas::OnBoth(bool window, Draw draw, const RECT* reach) {
  // The bitmap is drawn first and without regard to window, so a later paint shows the same as the
  // screen. As draw can run twice, on two different DCs, it must create and release its own GDI
  // objects and restore what it changes.
  if (MemoryBitmap* drawing = Drawing()) draw(drawing->Dc());
  if (!window) return;
  HWND hwnd = host_.Window();
  if (!hwnd) return;
  HDC dc = GetDC(hwnd);
  // This must come before LPtoDP and draw, which both depend on the mapping it sets on the DC.
  host_.PrepareWindowDc(dc);
  // Clipped to what the drawing can reach, the screen copies that much of
  // the window, not all of it, for every piece of a stroke. The reach is in
  // page points; three more pixels hold the smoothed edge at any zoom.
  if (reach) {
    POINT corners[2] = {{reach->left, reach->top}, {reach->right, reach->bottom}};
    // Clip regions are in device units, so the page corners are converted first. The min and max
    // below keep the box valid even if the mapping swaps the corners.
    LPtoDP(dc, corners, 2);
    HRGN area = CreateRectRgn(std::min(corners[0].x, corners[1].x) - 3, std::min(corners[0].y, corners[1].y) - 3,
                              std::max(corners[0].x, corners[1].x) + 3, std::max(corners[0].y, corners[1].y) + 3);
    // RGN_AND only narrows the clip the DC already has. The DC keeps its own copy of the region,
    // so the handle can be deleted at once.
    ExtSelectClipRgn(dc, area, RGN_AND);
    DeleteObject(area);
  }
  draw(dc);
  ReleaseDC(hwnd, dc);
}

// ----- The drawing table, in page points.

namespace {

// The box a segment of a pen `width` wide can touch: round caps and the
// smoothed edge included.
RECT SegmentReach(POINT from, POINT to, int width) {
  // The margin is the whole pen width, twice what a round cap needs, and at least 1. The extra 1
  // is there because a region leaves out its right and bottom edges. A segment from (10,20) to
  // (30,20) with width 4 gives 6, 16, 35, 25.
  const int margin = std::max(width, 1);
  return RECT{std::min(from.x, to.x) - margin, std::min(from.y, to.y) - margin, std::max(from.x, to.x) + margin + 1,
              std::max(from.y, to.y) + margin + 1};
}

RECT Union(const RECT& a, const RECT& b) {
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

}  // namespace

// Draws one segment in page points. A marker uses GDI because its effect comes from a raster
// operation of the DC; a pen uses GDI+ for smooth edges and round ends.
void CPageCanvas::DrawSegmentOn(HDC dc, COLORREF colour, int width, POINT from, POINT to, bool marker) {
  if (marker) {
    HPEN pen = CreatePen(PS_SOLID, width, colour);
    HGDIOBJ old = SelectObject(dc, pen);
    // R2_MASKPEN ANDs the pen with what is there, so dark content stays readable: a yellow marker
    // turns white to yellow and leaves black black. Going over a spot twice with one colour
    // changes nothing more.
    const int rop = SetROP2(dc, R2_MASKPEN);
    MoveToEx(dc, from.x, from.y, nullptr);
    LineTo(dc, to.x, to.y);
    SetROP2(dc, rop);
    SelectObject(dc, old);
    DeleteObject(pen);
    return;
  }
  Gdiplus::Graphics graphics(dc);
  graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
  graphics.SetInterpolationMode(Gdiplus::InterpolationModeHighQuality);
  Gdiplus::Pen pen(Opaque(colour), static_cast<float>(width));
  pen.SetStartCap(Gdiplus::LineCapRound);
  pen.SetEndCap(Gdiplus::LineCapRound);
  graphics.DrawLine(&pen, from.x, from.y, to.x, to.y);
}

void CPageCanvas::SegmentAtPage(COLORREF colour, int width, POINT from, POINT to, bool marker, bool window) {
  const RECT reach = SegmentReach(from, to, width);
  OnBoth(window, [&](HDC dc) { DrawSegmentOn(dc, colour, width, from, to, marker); }, &reach);
}

// Passes no reach, so the window copy is drawn without an extra clip. Unlike a stroke segment, the
// line gets no round ends.
void CPageCanvas::LineAtPage(COLORREF colour, int width, POINT from, POINT to, bool window) {
  OnBoth(window, [&](HDC dc) {
    Gdiplus::Graphics graphics(dc);
    graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    graphics.SetInterpolationMode(Gdiplus::InterpolationModeHighQuality);
    Gdiplus::Pen pen(Opaque(colour), static_cast<float>(width));
    pen.SetEndCap(Gdiplus::LineCapNoAnchor);
    graphics.DrawLine(&pen, from.x, from.y, to.x, to.y);
  });
}

// One routine for four shapes. A filled shape has no outline and ignores width; an outlined
// ellipse is drawn as an arc of the full 360 degrees.
void CPageCanvas::ShapeAtPage(bool ellipse, COLORREF colour, int width, const RECT& r, bool filled, bool window) {
  OnBoth(window, [&](HDC dc) {
    Gdiplus::Graphics graphics(dc);
    graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    graphics.SetInterpolationMode(Gdiplus::InterpolationModeHighQuality);
    const INT w = r.right - r.left, h = r.bottom - r.top;
    if (filled) {
      Gdiplus::SolidBrush brush(Opaque(colour));
      if (ellipse) graphics.FillEllipse(&brush, r.left, r.top, w, h);
      else graphics.FillRectangle(&brush, r.left, r.top, w, h);
      return;
    }
    Gdiplus::Pen pen(Opaque(colour), static_cast<float>(width));
    if (ellipse) graphics.DrawArc(&pen, r.left, r.top, w, h, 0.0f, 360.0f);
    else graphics.DrawRectangle(&pen, r.left, r.top, w, h);
  });
}

// Draws UTF-16 text of the given length in bytes, not characters: 10 bytes are 5 units, and an odd
// last byte is ignored.
void CPageCanvas::TextAtPage(POINT at, const DocFontRecord& font, COLORREF colour, const char16_t* text, int bytes,
                             bool window) {
  if (at.x >= kTextCorner || at.y >= kTextCorner || bytes <= 0) return;
  LOGFONTA logFont{};
  static_assert(sizeof logFont == sizeof font, "the font record is a LOGFONTA");
  // The font record is copied byte for byte, which works only while its layout matches LOGFONTA.
  // The assertion above checks the size alone, so a reordered field would still compile.
  std::memcpy(&logFont, &font, sizeof logFont);
  const std::string utf8 = plat::Utf16ToUtf8(std::u16string_view(text, static_cast<std::size_t>(bytes / 2)));
  OnBoth(window, [&](HDC dc) {
    HFONT handle = CreateFontIndirectA(&logFont);
    HGDIOBJ old = SelectObject(dc, handle);
    const int mode = SetBkMode(dc, TRANSPARENT);
    const COLORREF previous = SetTextColor(dc, colour);
    // Text is cut off at the box edge and does not wrap. Starting at (200,300) it has 800 x 700
    // page points. DT_NOPREFIX makes an ampersand print as itself.
    RECT box{at.x, at.y, kTextCorner, kTextCorner};
    ::DrawText(dc, utf8.c_str(), static_cast<int>(utf8.size()), &box, DT_LEFT | DT_TOP | DT_NOPREFIX);
    SetTextColor(dc, previous);
    SetBkMode(dc, mode);
    SelectObject(dc, old);
    DeleteObject(handle);
  });
}

void CPageCanvas::PointMarkAtPage(POINT at, bool window) {
  const int site = host_.SiteCode();
  const std::string file = host_.ProgramFolder() +
                           (site == 45 || site == 46 ? "\\Skins\\marking.bmp" : "\\Skins\\Button\\Drawing\\marking.bmp");
  // Moves the bitmap's corner away from the marked point. A mark at (100,100) is placed at (81,95)
  // by default, at (90,90) for site 71 and at (94,82) for sites 87 and 94.
  POINT offset{-19, -5};
  if (site == 71) offset = {-10, -10};
  if (site == 87 || site == 94) offset = {-6, -18};
  OnBoth(window, [&](HDC dc) { DrawBitmapFile(file.c_str(), dc, at.x + offset.x, at.y + offset.y, kMagenta); });
}

// Draws an image file at its pixel size, counted in page points. width and height are set only
// when the file loads; on false nothing has been drawn.
bool CPageCanvas::PictureAtPage(POINT at, const std::string& path, int& width, int& height, bool window) {
  std::unique_ptr<Gdiplus::Bitmap> picture(Gdiplus::Bitmap::FromFile(path.c_str()));
  if (!picture || picture->GetLastStatus() != Gdiplus::Ok) return false;
  width = static_cast<int>(picture->GetWidth());
  height = static_cast<int>(picture->GetHeight());
  OnBoth(window, [&](HDC dc) {
    Gdiplus::Graphics graphics(dc);
    graphics.SetInterpolationMode(Gdiplus::InterpolationModeHighQuality);
    graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    graphics.DrawImage(picture.get(), at.x, at.y, width, height);
  });
  return true;
}

// This is how erasing works: the same rectangle is copied from the undrawn picture, so the
// background returns and not a flat colour. The right and bottom edges are not included.
void CPageCanvas::CopyFromPicture(const RECT& r, bool window) {
  MemoryBitmap* picture = Picture();
  if (!picture || !Drawing()) return;
  OnBoth(window, [&](HDC dc) {
    BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, picture->Dc(), r.left, r.top, SRCCOPY);
  });
}

// ----- The public forms: view points (client rectangles) with the view's mapping.

void CPageCanvas::DrawSegment(COLORREF colour, int width, POINT from, POINT to, bool marker, bool window) {
  // The mapping is read once so that both ends are converted with the same zoom.
  const CanvasMapping m = host_.Mapping();
  SegmentAtPage(colour, width, m.ViewToPage(from), m.ViewToPage(to), marker, window);
}

void CPageCanvas::DrawLine(COLORREF colour, int width, POINT from, POINT to, bool window) {
  const CanvasMapping m = host_.Mapping();
  LineAtPage(colour, width, m.ViewToPage(from), m.ViewToPage(to), window);
}

void CPageCanvas::DrawRectangle(COLORREF colour, int width, const RECT& client, bool filled, bool window) {
  ShapeAtPage(false, colour, width, host_.Mapping().ClientToPage(client), filled, window);
}

void CPageCanvas::DrawEllipse(COLORREF colour, int width, const RECT& client, bool filled, bool window) {
  ShapeAtPage(true, colour, width, host_.Mapping().ClientToPage(client), filled, window);
}

void CPageCanvas::DrawText(POINT at, const DocFontRecord& font, COLORREF colour, const char16_t* text, int bytes,
                           bool window) {
  TextAtPage(host_.Mapping().ViewToPage(at), font, colour, text, bytes, window);
}

void CPageCanvas::DrawPointMark(POINT at, bool window) { PointMarkAtPage(host_.Mapping().ViewToPage(at), window); }

bool CPageCanvas::PastePicture(POINT at, const std::string& path, int& width, int& height, bool window) {
  return PictureAtPage(host_.Mapping().ViewToPage(at), path, width, height, window);
}

// Only the centre is converted; side is already in page points, so the erased area does not shrink
// on the page as the zoom grows. Halving is whole-numbered: side 21 around x 100 clears 90 up to,
// not including, 110.
void CPageCanvas::EraseSquare(int side, POINT centre, bool window) {
  const POINT c = host_.Mapping().ViewToPage(centre);
  const int half = side / 2;
  CopyFromPicture(RECT{c.x - half, c.y - half, c.x + half, c.y + half}, window);
}

void CPageCanvas::EraseArea(const RECT& client, bool window) {
  CopyFromPicture(host_.Mapping().ClientToPage(client), window);
}

// ----- One command of the store or the channel.

bool CPageCanvas::DrawCommand(int command, const unsigned char* p, int length, const CanvasMapping& m, bool window) {
  if (!Drawing()) return false;
  switch (command) {
    case kDocMark:
      if (length < 8) return false;
      PointMarkAtPage(m.ViewToPage({LoadWireValue<std::int32_t>(p), LoadWireValue<std::int32_t>(p + 4)}), window);
      return true;
    case kDocPenStroke:
    case kDocMarkerStroke: {
      if (length < static_cast<int>(sizeof(DocStrokeRecord))) return false;
      const auto head = LoadWireValue<DocStrokeRecord>(p);
      if (head.count < 1 || head.count > kDocStrokePiecePoints ||
          length < static_cast<int>(sizeof head) + 8 * head.count)
        return false;  // a piece of 0 or more than 10 points draws nothing
      // The piece's segments in page points, drawn in one pass on each surface.
      std::vector<std::pair<POINT, POINT>> segments;
      POINT previous{head.previousX, head.previousY};
      // A previous point of (-1,-1) means the stroke starts here, so the first segment runs from
      // the first point to itself. Otherwise the piece joins on to the last one: previous P with
      // points A and B gives P-A and A-B.
      bool hasPrevious = !(head.previousX == -1 && head.previousY == -1);
      for (int i = 0; i < head.count; ++i) {
        const auto point = LoadWireValue<DocPoint>(p + sizeof head + 8 * i);
        const POINT at{point.x, point.y};
        segments.emplace_back(m.ViewToPage(hasPrevious ? previous : at), m.ViewToPage(at));
        previous = at;
        hasPrevious = true;
      }
      // count is at least 1 and each point adds one segment, so front() exists. The joined reach
      // lets the window be clipped once for the whole piece.
      RECT reach = SegmentReach(segments.front().first, segments.front().second, head.width);
      for (const auto& [from, to] : segments) reach = Union(reach, SegmentReach(from, to, head.width));
      OnBoth(window, [&](HDC dc) {
        for (const auto& [from, to] : segments)
          DrawSegmentOn(dc, static_cast<COLORREF>(head.colour), head.width, from, to, command == kDocMarkerStroke);
      }, &reach);
      return true;
    }
    case kDocText: {
      if (length < static_cast<int>(sizeof(DocTextRecord))) return false;
      const auto head = LoadWireValue<DocTextRecord>(p);
      // The header size is taken from length rather than added to textLength, so a huge textLength
      // cannot overflow the test.
      if (head.textLength < 0 || head.textLength > length - static_cast<int>(sizeof head)) return false;
      std::u16string text(static_cast<std::size_t>(head.textLength / 2), u'\0');
      // The text is copied out because p gives no promise of the alignment char16_t needs. A
      // textLength of 7 copies 3 units, the same count TextAtPage works out.
      std::memcpy(text.data(), p + sizeof head, text.size() * 2);
      TextAtPage(m.ViewToPage({head.x, head.y}), head.font, static_cast<COLORREF>(head.colour), text.data(),
                 head.textLength, window);
      return true;
    }
    case kDocLine:
    case kDocRectangle:
    case kDocFilledRectangle:
    case kDocEllipse:
    case kDocFilledEllipse: {
      if (length < static_cast<int>(sizeof(DocShapeRecord))) return false;
      const auto s = LoadWireValue<DocShapeRecord>(p);
      if (command == kDocLine) {
        LineAtPage(static_cast<COLORREF>(s.colour), s.width, m.ViewToPage({s.x1, s.y1}), m.ViewToPage({s.x2, s.y2}), window);
        return true;
      }
      // Stored as view points; the shape operations take client rectangles.
      const RECT client{s.x1 - m.scrollX, s.y1 - m.scrollY, s.x2 - m.scrollX, s.y2 - m.scrollY};
      const bool ellipse = command == kDocEllipse || command == kDocFilledEllipse;
      const bool filled = command == kDocFilledRectangle || command == kDocFilledEllipse;
      ShapeAtPage(ellipse, static_cast<COLORREF>(s.colour), s.width, m.ClientToPage(client), filled, window);
      return true;
    }
    case kDocEraser: {
      if (length < static_cast<int>(sizeof(DocEraserRecord))) return false;
      const auto e = LoadWireValue<DocEraserRecord>(p);
      const POINT c = m.ViewToPage({e.x, e.y});
      const int half = e.side / 2;
      CopyFromPicture(RECT{c.x - half, c.y - half, c.x + half, c.y + half}, window);
      return true;
    }
    case kDocEraseRect: {
      if (length < static_cast<int>(sizeof(DocRectRecord))) return false;
      const auto r = LoadWireValue<DocRectRecord>(p);
      // Unlike the shapes, this record goes in as a client rectangle, so the scroll in m moves it
      // and has to be the one it was erased under.
      CopyFromPicture(m.ClientToPage(RECT{r.left, r.top, r.right, r.bottom}), window);
      return true;
    }
    case kDocPicture: {
      if (length <= 8) return false;
      const std::string name(reinterpret_cast<const char*>(p + 8), static_cast<std::size_t>(length - 8));
      // The name is checked before it is joined to the folder, as it comes from the payload. It
      // takes up all bytes after the two coordinates.
      if (!IsPlainDocumentName(name)) return false;
      const std::string folder = GetDocTempFolder(1, host_.RoomKey());
      int width = 0, height = 0;
      const POINT at = m.ViewToPage({LoadWireValue<std::int32_t>(p), LoadWireValue<std::int32_t>(p + 4)});
      // A dropped ".png" is kept as ".jpg"; the name as sent is the fallback.
      if (!PictureAtPage(at, folder + "\\" + WithoutExtension(name) + ".jpg", width, height, window))
        PictureAtPage(at, folder + "\\" + name, width, height, window);
      return true;
    }
    default:
      return false;
  }
}
