// DrawDib: draws 24- and 32-bit frames scaled into a DC through gdi's
// DrawFrame. A handle remembers the format and sizes of its last Begin so that
// DDF_SAME_DRAW can skip checking them again.
#include <atomic>

#include "handle_set.h"
#include "plat/media_test.h"
#include "plat/vfw.h"

namespace {

// Calls that take a handle look it up in the shared set g_open first and fail when it is not
// found. DrawDibDraw runs DrawDibBegin itself unless the flag lets it reuse the last one, so a
// separate Begin is optional. Sizes left open are filled from what Begin stored, and the frame
// then goes to plat::DrawFrame. Besides the set, handles share one counter of frames drawn.
struct DrawDib {
  bool begun = false;
  BITMAPINFOHEADER format{};
  int dxDst = 0, dyDst = 0, dxSrc = 0, dySrc = 0;
};

plat::media::HandleSet<DrawDib> g_open;
std::atomic<std::uint64_t> g_framesDrawn{0};

DrawDib* FromHandle(HDRAWDIB hdd) { return g_open.Find(hdd); }

bool Drawable(const BITMAPINFOHEADER* h) {
  return h && h->biSize >= sizeof(BITMAPINFOHEADER) && h->biWidth > 0 && h->biHeight != 0 &&
         DibImageBytes(*h) != 0;
}

// Just these four fields count: headers that differ in biSizeImage alone still match.
bool SameFormat(const BITMAPINFOHEADER& a, const BITMAPINFOHEADER& b) {
  return a.biWidth == b.biWidth && a.biHeight == b.biHeight && a.biBitCount == b.biBitCount &&
         a.biCompression == b.biCompression;
}

}  // namespace

HDRAWDIB DrawDibOpen() { return g_open.Add<HDRAWDIB>(new DrawDib); }

BOOL DrawDibClose(HDRAWDIB hdd) { return g_open.Close(hdd) ? TRUE : FALSE; }

BOOL DrawDibBegin(HDRAWDIB hdd, HDC hdc, int dxDst, int dyDst, const BITMAPINFOHEADER* lpbi, int dxSrc, int dySrc,
                  UINT flags) {
  (void)hdc, (void)flags;
  DrawDib* d = FromHandle(hdd);
  // Checked before anything is stored, so a failed Begin leaves the earlier state, begun included,
  // as it was.
  if (!d || !Drawable(lpbi)) return FALSE;
  const int height = lpbi->biHeight < 0 ? -lpbi->biHeight : lpbi->biHeight;
  d->format = *lpbi;
  d->dxSrc = dxSrc > 0 ? dxSrc : lpbi->biWidth;
  d->dySrc = dySrc > 0 ? dySrc : height;
  // Zero is kept as a real size and only a negative one means the source size: with a 320 wide
  // source, dxDst -1 gives 320 and 0 gives 0.
  d->dxDst = dxDst >= 0 ? dxDst : d->dxSrc;
  d->dyDst = dyDst >= 0 ? dyDst : d->dySrc;
  d->begun = true;
  return TRUE;
}

BOOL DrawDibEnd(HDRAWDIB hdd) {
  DrawDib* d = FromHandle(hdd);
  if (!d) return FALSE;
  d->begun = false;
  return TRUE;
}

BOOL DrawDibDraw(HDRAWDIB hdd, HDC hdc, int xDst, int yDst, int dxDst, int dyDst, const BITMAPINFOHEADER* lpbi,
                 const void* lpBits, int xSrc, int ySrc, int dxSrc, int dySrc, UINT flags) {
  DrawDib* d = FromHandle(hdd);
  if (!d || !hdc) return FALSE;
  // Sizes are not compared here; a null header is enough to reuse the stored format, but without
  // reuse it makes Begin fail.
  const bool keep = (flags & DDF_SAME_DRAW) && d->begun && (!lpbi || SameFormat(*lpbi, d->format));
  if (!keep) {
    if (!DrawDibBegin(hdd, hdc, dxDst, dyDst, lpbi, dxSrc, dySrc, flags)) return FALSE;
  } else if (!lpbi) {
    lpbi = &d->format;
  }
  // Must follow the Begin above, so that open sizes come from this frame and not from an earlier
  // one.
  if (dxDst < 0) dxDst = d->dxDst;
  if (dyDst < 0) dyDst = d->dyDst;
  if (dxSrc <= 0) dxSrc = d->dxSrc;
  if (dySrc <= 0) dySrc = d->dySrc;
  if (dxDst == 0 || dyDst == 0) return TRUE;  // nothing to cover
  if (!plat::DrawFrame(hdc, xDst, yDst, dxDst, dyDst, lpbi, lpBits, xSrc, ySrc, dxSrc, dySrc)) return FALSE;
  g_framesDrawn.fetch_add(1, std::memory_order_relaxed);
  return TRUE;
}

std::uint64_t plat::media::DrawDibFramesDrawn() { return g_framesDrawn.load(std::memory_order_relaxed); }
