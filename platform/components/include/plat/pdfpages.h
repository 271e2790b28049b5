// Pages of a PDF document: count, sizes, and a page drawn into a 24-bit
// bottom-up device-independent bitmap at a resolution. The one reader of PDF
// files in the suite.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "plat/gdi.h"

namespace plat {

// A page's picture: the header of a 24-bit bottom-up DIB and its rows (each
// padded to a multiple of four bytes).
struct PdfPageBitmap {
  BITMAPINFOHEADER header{};
  std::vector<BYTE> bits;
};

// Pictures larger than this are refused rather than drawn.
inline constexpr int kPdfPageMaxSide = 8192;
inline constexpr std::size_t kPdfPageMaxBytes = 64u * 1024 * 1024;

class PdfPages {
 public:
  PdfPages();
  ~PdfPages();
  PdfPages(const PdfPages&) = delete;
  PdfPages& operator=(const PdfPages&) = delete;

  // False when the bytes are not a PDF document this reader opens (or it is locked).
  bool OpenFile(const std::string& path);
  bool OpenBytes(const void* data, std::size_t size);
  int PageCount() const;
  // The page's size in points (1/72 inch); false for a page that does not exist.
  bool PageSize(int index, double* widthPoints, double* heightPoints) const;
  // Draws the page at `dpi` dots per inch on white. False for a page that does
  // not exist, a resolution below 1, or a picture beyond the limits above.
  bool RenderPage(int index, int dpi, PdfPageBitmap* out) const;

 private:
  struct Document;
  std::unique_ptr<Document> document_;
};

// The bitmap as an image of the drawing layer (for the encoders).
Image ImageFromPdfPage(const PdfPageBitmap& page);

}  // namespace plat
