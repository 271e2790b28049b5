// The PDF converter over the platform's PDF page reader and JPEG writer.
#include "pdf2image.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "plat/files.h"
#include "plat/gdi.h"
#include "plat/pdfpages.h"

namespace {

constexpr int kJpeg = 32773;

// "<folder>\<title>" of an output base, the title without its last extension.
std::string PagePrefix(const std::string& base) {
  const std::size_t slash = base.find_last_of("\\/");
  const std::size_t dot = base.find_last_of('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash + 1)) return base.substr(0, dot);
  return base;
}

}  // namespace

extern "C" int PDFToImageGetPageCount(const char* pdfPath) {
  if (!pdfPath) return 0;
  plat::PdfPages pages;
  return pages.OpenFile(plat::ResolvePath(pdfPath)) ? std::max(0, pages.PageCount()) : 0;
}

extern "C" int PDFToImageConverter(const char* pdfPath, const char* outputBase, const char*, const char*, int xDpi,
                                   int yDpi, int bitCount, int format, int quality, int, int, int firstPage,
                                   int lastPage) {
  if (!pdfPath || !outputBase || format != kJpeg || bitCount != 24 || xDpi < 1 || yDpi < 1) return 0;
  plat::PdfPages pages;
  if (!pages.OpenFile(plat::ResolvePath(pdfPath))) return 0;
  const int count = pages.PageCount();
  const int first = firstPage < 1 ? 1 : firstPage;
  const int last = lastPage < 1 ? count : std::min(lastPage, count);
  // One resolution draws the page; the other axis follows it (pages are
  // drawn with square pixels).
  const int dpi = std::max(xDpi, yDpi);
  const std::string prefix = PagePrefix(outputBase);
  int written = 0;
  for (int page = first; page <= last; ++page) {
    plat::PdfPageBitmap bitmap;
    if (!pages.RenderPage(page - 1, dpi, &bitmap)) break;
    char number[16];
    std::snprintf(number, sizeof number, "%04d", page);
    const std::string path = plat::ResolvePath(prefix + number + ".jpg");
    if (!plat::SaveImageFile(path, plat::ImageFromPdfPage(bitmap), plat::ImageFormat::Jpeg, std::clamp(quality, 1, 100)))
      break;
    ++written;
  }
  return written;
}
