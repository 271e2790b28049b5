// Bytes read as a PDF document: its pages, their sizes, and page 0 drawn at 10 dpi.
#include <cstddef>
#include <cstdint>

#include "plat/pdfpages.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  plat::PdfPages pages;
  if (!pages.OpenBytes(data, size)) return 0;
  const int count = pages.PageCount();
  // At most four pages are measured, so a huge page count cannot stretch one run.
  for (int i = 0; i < count && i < 4; ++i) {
    double width = 0, height = 0;
    pages.PageSize(i, &width, &height);
  }
  plat::PdfPageBitmap page;
  // Page 0 exists only when the count is above zero; a refused render leaves nothing to check.
  if (count > 0 && pages.RenderPage(0, 10, &page)) {
    // Rows take 3 bytes a pixel, padded to a multiple of 4: width 5 gives 15 + 3 = 18, masked to
    // 16.
    const std::size_t stride = (static_cast<std::size_t>(page.header.biWidth) * 3 + 3) & ~std::size_t{3};
    if (page.header.biWidth < 1 || page.header.biWidth > plat::kPdfPageMaxSide ||
        page.bits.size() != stride * static_cast<std::size_t>(page.header.biHeight))
      __builtin_trap();
  }
  return 0;
}
