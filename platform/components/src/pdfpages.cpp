/*
 * Opens a PDF through poppler, from a file or from memory, and turns single pages into 24-bit
 * bottom-up bitmaps, which ImageFromPdfPage converts to top-down opaque images. A document has to
 * be opened first; until then PageCount is 0 and the page methods return false. RenderPage derives
 * its pixel size from PageSize and checks it against the limits before poppler draws anything.
 * Opening drops the previous document first, so a failed attempt leaves none open.
 */
#include "plat/pdfpages.h"

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-image.h>
#include <poppler/cpp/poppler-page-renderer.h>
#include <poppler/cpp/poppler-page.h>

#include <cmath>
#include <cstring>
#include <mutex>

namespace plat {

namespace {
// The library prints its complaints about damaged files; they say nothing a
// caller can act on.
void Quiet(const std::string&, void*) {}
void SilenceOnce() {
  static std::once_flag once;
  std::call_once(once, [] { poppler::set_debug_error_function(Quiet, nullptr); });
}
}  // namespace

// Members are destroyed in reverse order, so document goes before the bytes it reads from.
// Swapping the two declarations would break that.
struct PdfPages::Document {
  std::vector<char> bytes;  // the library reads from them for the document's life
  std::unique_ptr<poppler::document> document;
};

PdfPages::PdfPages() = default;
PdfPages::~PdfPages() = default;

bool PdfPages::OpenFile(const std::string& path) {
  SilenceOnce();
  document_.reset();
  std::unique_ptr<poppler::document> document(poppler::document::load_from_file(path));
  // A locked document needs a password and none is passed here, so it counts as a failure.
  if (!document || document->is_locked()) return false;
  document_ = std::make_unique<Document>();
  document_->document = std::move(document);
  return true;
}

bool PdfPages::OpenBytes(const void* data, std::size_t size) {
  SilenceOnce();
  document_.reset();
  // The upper bound is needed because poppler takes the length as an int.
  if (!data || size == 0 || size > static_cast<std::size_t>(INT32_MAX)) return false;
  auto held = std::make_unique<Document>();
  held->bytes.assign(static_cast<const char*>(data), static_cast<const char*>(data) + size);
  held->document.reset(poppler::document::load_from_raw_data(held->bytes.data(), static_cast<int>(size)));
  if (!held->document || held->document->is_locked()) return false;
  document_ = std::move(held);
  return true;
}

int PdfPages::PageCount() const { return document_ ? document_->document->pages() : 0; }

bool PdfPages::PageSize(int index, double* widthPoints, double* heightPoints) const {
  if (!document_ || index < 0 || index >= PageCount()) return false;
  std::unique_ptr<poppler::page> page(document_->document->create_page(index));
  if (!page) return false;
  const poppler::rectf box = page->page_rect(poppler::media_box);
  // A page turned by a quarter shows its box the other way round.
  const bool turned = page->orientation() == poppler::page::landscape ||
                      page->orientation() == poppler::page::seascape;
  if (widthPoints) *widthPoints = turned ? box.height() : box.width();
  if (heightPoints) *heightPoints = turned ? box.width() : box.height();
  return true;
}

bool PdfPages::RenderPage(int index, int dpi, PdfPageBitmap* out) const {
  double width = 0, height = 0;
  if (!out || dpi < 1 || !PageSize(index, &width, &height)) return false;
  // A point is 1/72 inch, so 595 points at 96 dpi give 793.33 and round up to 794. The 1e-6 keeps
  // floating-point residue from turning an exact 816 into 817.
  const double pixelsWide = std::ceil(width * dpi / 72.0 - 1e-6);
  const double pixelsHigh = std::ceil(height * dpi / 72.0 - 1e-6);
  // The lower bound is written as a negated test so that a NaN size fails too.
  if (!(pixelsWide >= 1 && pixelsHigh >= 1) || pixelsWide > kPdfPageMaxSide || pixelsHigh > kPdfPageMaxSide)
    return false;
  // Bitmap rows are padded to a multiple of 4 bytes: 794 pixels need 2382 bytes and take 2384.
  const std::size_t stride = (static_cast<std::size_t>(pixelsWide) * 3 + 3) & ~std::size_t{3};
  if (stride * static_cast<std::size_t>(pixelsHigh) > kPdfPageMaxBytes) return false;

  std::unique_ptr<poppler::page> page(document_->document->create_page(index));
  if (!page) return false;
  poppler::page_renderer renderer;
  renderer.set_render_hint(poppler::page_renderer::antialiasing, true);
  renderer.set_render_hint(poppler::page_renderer::text_antialiasing, true);
  renderer.set_paper_color(0xFFFFFFFFu);
  renderer.set_image_format(poppler::image::format_argb32);
  const poppler::image picture = renderer.render_page(page.get(), dpi, dpi, 0, 0, static_cast<int>(pixelsWide),
                                                      static_cast<int>(pixelsHigh));
  if (!picture.is_valid() || picture.format() != poppler::image::format_argb32) return false;
  // From here on the size poppler returned is used, not the one asked for. It is checked again
  // because the output buffer is sized from it.
  const int w = picture.width();
  const int h = picture.height();
  if (w < 1 || h < 1 || w > kPdfPageMaxSide || h > kPdfPageMaxSide) return false;

  const std::size_t rowBytes = (static_cast<std::size_t>(w) * 3 + 3) & ~std::size_t{3};
  out->header = BITMAPINFOHEADER{};
  out->header.biSize = sizeof(BITMAPINFOHEADER);
  out->header.biWidth = w;
  out->header.biHeight = h;  // bottom-up
  out->header.biPlanes = 1;
  out->header.biBitCount = 24;
  out->header.biCompression = BI_RGB;
  out->header.biSizeImage = static_cast<DWORD>(rowBytes * h);
  out->bits.assign(rowBytes * h, 0);
  const char* data = picture.const_data();
  for (int y = 0; y < h; ++y) {
    // Source rows are stepped by bytes_per_row, which may include padding. They run top-down, so y
    // = 0 goes to the last row of bits, as the positive biHeight requires.
    const auto* source = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::size_t>(y) * picture.bytes_per_row());
    BYTE* row = out->bits.data() + static_cast<std::size_t>(h - 1 - y) * rowBytes;
    for (int x = 0; x < w; ++x) {
      const std::uint32_t pixel = source[x];  // 0xAARRGGBB, drawn on white
      row[x * 3 + 0] = static_cast<BYTE>(pixel & 0xFF);
      row[x * 3 + 1] = static_cast<BYTE>((pixel >> 8) & 0xFF);
      row[x * 3 + 2] = static_cast<BYTE>((pixel >> 16) & 0xFF);
    }
  }
  return true;
}

// Undoes the row flip and sets alpha to 0xFF. A non-positive size, or fewer bits than the header
// calls for, gives an empty Image.
Image ImageFromPdfPage(const PdfPageBitmap& page) {
  Image image;
  image.width = page.header.biWidth;
  image.height = page.header.biHeight;
  if (image.width <= 0 || image.height <= 0) return Image{};
  const std::size_t rowBytes = (static_cast<std::size_t>(image.width) * 3 + 3) & ~std::size_t{3};
  if (page.bits.size() < rowBytes * image.height) return Image{};
  image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
  for (int y = 0; y < image.height; ++y) {
    const BYTE* row = page.bits.data() + static_cast<std::size_t>(image.height - 1 - y) * rowBytes;
    for (int x = 0; x < image.width; ++x)
      image.pixels[static_cast<std::size_t>(y) * image.width + x] =
          0xFF000000u | (std::uint32_t{row[x * 3 + 2]} << 16) | (std::uint32_t{row[x * 3 + 1]} << 8) | row[x * 3];
  }
  return image;
}

}  // namespace plat
