// Picture decoders and encoders: BMP, JPEG, PNG, GIF, TIFF, ICO/CUR.
// Every decoder reads only inside the bytes it was given and fails cleanly on
// truncated or malformed input.
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#include "gdi_internal.h"

namespace plat {

namespace {

// Upper bound on pixels per image, tested before pixel buffers are sized. At four bytes a pixel it
// caps one image at 512 MiB.
constexpr std::int64_t kMaxPixels = std::int64_t(1) << 27;  // 128 megapixels

// Zero or negative dimensions fail too, so callers can divide by them and index row 0. 16384 x
// 8192 is exactly 2^27 and passes; 16384 x 8193 does not.
bool SizeOk(std::int64_t w, std::int64_t h) { return w > 0 && h > 0 && w * h <= kMaxPixels; }

// Little-endian reads built from single bytes, so `p` needs no alignment. Neither helper checks
// bounds; the caller must have shown that 2 or 4 bytes are there.
std::uint32_t Rd16(const std::uint8_t* p) { return p[0] | (p[1] << 8); }
// The top byte is widened to unsigned before the shift, because a value of 0x80 or more would
// otherwise be shifted into the sign bit of an int.
std::uint32_t Rd32(const std::uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24); }

// ------------------------------------------------------------------ BMP

// Decodes the DIB that starts with an info header at `p` (size n); pixels at
// `bitsOffset` from `base`. For icons the stored height is twice the image's
// and an AND mask follows the colours.
bool DecodeDib(const std::uint8_t* base, size_t total, size_t headerAt, size_t bitsOffset, bool icon, Image* out) {
  // 12 bytes is the smallest header handled, so this covers both the size field and every field of
  // the short form read below. The long form is checked against its own stated size.
  if (headerAt + 12 > total) return false;
  const std::uint8_t* h = base + headerAt;
  std::uint32_t hsize = Rd32(h);
  std::int64_t width, height;
  int bpp;
  std::uint32_t compression = BI_RGB, clrUsed = 0;
  size_t paletteEntrySize = 4;
  // The short header has 16-bit dimensions, no compression field and three-byte palette entries;
  // the defaults set above stand for what it lacks.
  if (hsize == 12) {
    width = Rd16(h + 4);
    height = std::int16_t(Rd16(h + 6));
    bpp = int(Rd16(h + 10));
    paletteEntrySize = 3;
  } else if (hsize >= 40 && headerAt + hsize <= total) {
    width = std::int32_t(Rd32(h + 4));
    height = std::int32_t(Rd32(h + 8));
    bpp = int(Rd16(h + 14));
    compression = Rd32(h + 16);
    clrUsed = Rd32(h + 32);
  } else {
    return false;
  }
  // A negative height means the first stored row is the top one. The sign is noted and removed
  // before halving and before the size check, which rejects negatives. An icon stored as 32 x 64
  // becomes 32 x 32.
  bool topDown = height < 0;
  if (topDown) height = -height;
  if (icon) height /= 2;
  if (!SizeOk(width, height)) return false;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;
  if (compression != BI_RGB && compression != BI_BITFIELDS) return false;
  if (compression == BI_BITFIELDS && bpp != 16 && bpp != 32) return false;
  // Colour table or masks after the header.
  size_t tableAt = headerAt + hsize;
  std::uint32_t masks[3] = {0, 0, 0};
  bool haveMasks = false;
  if (compression == BI_BITFIELDS) {
    // Headers of 52 bytes or more contain the three masks at offset 40. A 40-byte header has them
    // right behind it, so the table start moves on by 12.
    if (hsize >= 52) {
      masks[0] = Rd32(h + 40), masks[1] = Rd32(h + 44), masks[2] = Rd32(h + 48);
    } else {
      if (tableAt + 12 > total) return false;
      masks[0] = Rd32(base + tableAt), masks[1] = Rd32(base + tableAt + 4), masks[2] = Rd32(base + tableAt + 8);
      tableAt += 12;
    }
    haveMasks = true;
  } else if (bpp == 16) {
    // Uncompressed 16-bit pixels use the 5-5-5 layout: red in bits 10-14, green in 5-9, blue in
    // 0-4.
    masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
    haveMasks = true;
  }
  std::vector<std::uint32_t> palette;
  if (bpp <= 8) {
    // A used-colour count of zero, or one at or above the depth's maximum, means a full table. At
    // 4 bits, a count of 10 reads 10 entries, while 0 or 200 reads 16.
    size_t n = clrUsed && clrUsed < (1u << bpp) ? clrUsed : (1u << bpp);
    if (tableAt + n * paletteEntrySize > total) return false;
    for (size_t i = 0; i < n; ++i) {
      const std::uint8_t* q = base + tableAt + i * paletteEntrySize;
      palette.push_back(0xFF000000u | (std::uint32_t(q[2]) << 16) | (std::uint32_t(q[1]) << 8) | q[0]);
    }
    // Icon images have no file header giving a pixel offset, so the pixels are taken to follow the
    // palette directly, or the header and masks for deeper formats.
    if (icon) bitsOffset = tableAt + n * paletteEntrySize;
  } else if (icon) {
    bitsOffset = tableAt;
  }
  // Rows are padded to a multiple of four bytes. Three pixels at 24 bits are 72 bits: (72 + 31) /
  // 32 = 3 words, so 12 bytes for 9 bytes of colour.
  size_t stride = ((size_t(width) * bpp + 31) / 32) * 4;
  size_t need = stride * size_t(height);
  // The offset is compared first because the subtraction is unsigned and would wrap for an offset
  // beyond the end. Once this passes, each colour row read below lies inside the buffer.
  if (bitsOffset > total || total - bitsOffset < need) return false;
  out->width = int(width);
  out->height = int(height);
  out->pixels.assign(size_t(width) * height, 0);
  out->hasAlpha = false;
  // Scales a masked field to 0-255 with rounding. With mask 0x7C00 and value 0x4210 the field is
  // 16 of 31, giving (16 * 255 + 15) / 31 = 132. A zero mask returns early, since counting its
  // trailing zeros is undefined and the division would be by zero.
  auto channel = [](std::uint32_t v, std::uint32_t mask) -> std::uint32_t {
    if (!mask) return 0;
    int shift = __builtin_ctz(mask);
    std::uint32_t m = mask >> shift;
    return (((v & mask) >> shift) * 255 + m / 2) / m;
  };
  bool anyAlpha = false;
  for (std::int64_t row = 0; row < height; ++row) {
    const std::uint8_t* src = base + bitsOffset + size_t(row) * stride;
    // Output rows run from the top, so bottom-up input is flipped here: with height 4, stored row
    // 0 lands in output row 3.
    std::int64_t y = topDown ? row : height - 1 - row;
    std::uint32_t* dst = &out->pixels[size_t(y) * width];
    for (std::int64_t x = 0; x < width; ++x) {
      std::uint32_t p = 0;
      switch (bpp) {
        case 1: case 4: case 8: {
          // Packed pixels start at the high bits of each byte. At 4 bits, x = 0 takes the upper
          // nibble and x = 1 the lower; at 1 bit, x = 0 is bit 7.
          unsigned idx = bpp == 8 ? src[x] : bpp == 4 ? (src[x >> 1] >> ((x & 1) ? 0 : 4)) & 15
                                                      : (src[x >> 3] >> (7 - (x & 7))) & 1;
          // A short palette can leave indices without an entry; those become opaque black instead
          // of reading past the table.
          p = idx < palette.size() ? palette[idx] : 0xFF000000u;
          break;
        }
        case 16: {
          std::uint32_t v = Rd16(src + 2 * x);
          p = 0xFF000000u | (channel(v, masks[0]) << 16) | (channel(v, masks[1]) << 8) | channel(v, masks[2]);
          break;
        }
        case 24: p = 0xFF000000u | (std::uint32_t(src[3 * x + 2]) << 16) | (std::uint32_t(src[3 * x + 1]) << 8) | src[3 * x]; break;
        case 32: {
          std::uint32_t v = Rd32(src + 4 * x);
          if (haveMasks) {
            p = 0xFF000000u | (channel(v, masks[0]) << 16) | (channel(v, masks[1]) << 8) | channel(v, masks[2]);
          } else {
            // The fourth byte is kept for now. Whether it is alpha or just padding can only be
            // decided once all the pixels have been seen.
            p = v;
            if (v >> 24) anyAlpha = true;
          }
          break;
        }
      }
      dst[x] = p;
    }
  }
  if (bpp == 32 && !haveMasks) {
    // 32-bit rows without any alpha are opaque; with alpha (icons) it is kept.
    if (!anyAlpha || !icon)
      for (auto& p : out->pixels) p |= 0xFF000000u;
    else
      out->hasAlpha = true;
  }
  if (icon) {
    // The AND mask follows: 1 = transparent.
    size_t maskStride = ((size_t(width) + 31) / 32) * 4;
    size_t maskAt = bitsOffset + need;
    // The mask is used only when no real alpha was found and the whole mask is present. If it is
    // cut short the colours are still accepted, but the image is left without alpha.
    if (maskAt <= total && total - maskAt >= maskStride * size_t(height) && !out->hasAlpha) {
      for (std::int64_t row = 0; row < height; ++row) {
        const std::uint8_t* m = base + maskAt + size_t(row) * maskStride;
        std::int64_t y = topDown ? row : height - 1 - row;
        for (std::int64_t x = 0; x < width; ++x)
          if ((m[x >> 3] >> (7 - (x & 7))) & 1) out->pixels[size_t(y) * width + x] &= 0x00FFFFFFu;
      }
      out->hasAlpha = true;
    }
  }
  return true;
}

// The minimum is the 14-byte file header plus the smallest info header. The pixel offset at byte
// 10 counts from the start of the file, which is why the whole buffer is passed as the base.
bool DecodeBmp(const std::uint8_t* d, size_t n, Image* out) {
  if (n < 14 + 12 || d[0] != 'B' || d[1] != 'M') return false;
  std::uint32_t off = Rd32(d + 10);
  return DecodeDib(d, n, 14, off, false, out);
}

// ------------------------------------------------------------------ PNG

bool DecodePng(const std::uint8_t* d, size_t n, Image* out) {
  // libpng's simplified API needs the struct zeroed and its version set before the first call.
  // That call reads only the header, so the dimensions can be checked before the pixel buffer is
  // allocated.
  png_image img;
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&img, d, n)) return false;
  if (!SizeOk(img.width, img.height)) {
    png_image_free(&img);
    return false;
  }
  // The bytes B, G, R, A read as a little-endian word give 0xAARRGGBB, the layout used throughout,
  // so libpng can write straight into the pixel vector.
  img.format = PNG_FORMAT_BGRA;
  out->width = int(img.width);
  out->height = int(img.height);
  out->pixels.assign(size_t(img.width) * img.height, 0);
  if (!png_image_finish_read(&img, nullptr, out->pixels.data(), 0, nullptr)) {
    png_image_free(&img);
    return false;
  }
  // Alpha is judged by the pixels, not by the file's colour type: an RGBA file whose pixels are
  // all opaque is reported as having none.
  out->hasAlpha = false;
  for (auto p : out->pixels)
    if ((p >> 24) != 0xFF) {
      out->hasAlpha = true;
      break;
    }
  return true;
}

// ------------------------------------------------------------------ JPEG

struct JpegError {
  // Must stay the first member. libjpeg hands back a pointer to this struct, and JpegFail casts it
  // to the enclosing JpegError to reach the jump buffer.
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};
// libjpeg's error_exit must not return to the library, so control jumps back to the setjmp in the
// decoder or encoder, which cleans up and reports false.
void JpegFail(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1); }
void JpegQuiet(j_common_ptr, int) {}

bool DecodeJpeg(const std::uint8_t* d, size_t n, Image* out) {
  jpeg_decompress_struct cinfo;
  JpegError err;
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = JpegFail;
  err.mgr.emit_message = JpegQuiet;
  std::vector<std::uint8_t> row;
  // Reached a second time when libjpeg raises an error in any later call. It has to be set before
  // those calls, since JpegFail jumps to whatever the buffer holds.
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, d, static_cast<unsigned long>(n));
  if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK || !SizeOk(cinfo.image_width, cinfo.image_height)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  // Has to sit between reading the header, which picks a default output space, and starting the
  // decompressor, which fixes it. Greyscale input is thereby expanded to three components, as the
  // `3 * x` indexing below requires.
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  out->width = int(cinfo.output_width);
  out->height = int(cinfo.output_height);
  out->pixels.assign(size_t(out->width) * out->height, 0);
  row.resize(size_t(cinfo.output_width) * cinfo.output_components);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW rows[1] = {row.data()};
    // Taken before the read, because jpeg_read_scanlines advances output_scanline.
    unsigned y = cinfo.output_scanline;
    if (jpeg_read_scanlines(&cinfo, rows, 1) != 1) break;
    std::uint32_t* dst = &out->pixels[size_t(y) * out->width];
    for (int x = 0; x < out->width; ++x)
      dst[x] = 0xFF000000u | (std::uint32_t(row[3 * x]) << 16) | (std::uint32_t(row[3 * x + 1]) << 8) | row[3 * x + 2];
  }
  // A truncated stream ends early: libjpeg pads with grey and warns; refuse it.
  bool complete = cinfo.output_scanline == cinfo.output_height && err.mgr.num_warnings == 0;
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return complete;
}

// ------------------------------------------------------------------ GIF

struct MemReader {
  const std::uint8_t* data;
  size_t size, pos;
};
// Hands over at most what is left, so a request at the end of the data gets a short count, which
// giflib takes as a read failure. A negative length counts as zero.
int GifRead(GifFileType* gif, GifByteType* buf, int len) {
  auto* r = static_cast<MemReader*>(gif->UserData);
  size_t n = std::min<size_t>(size_t(len < 0 ? 0 : len), r->size - r->pos);
  std::memcpy(buf, r->data + r->pos, n);
  r->pos += n;
  return int(n);
}

bool DecodeGif(const std::uint8_t* d, size_t n, Image* out) {
  MemReader r{d, n, 0};
  int error = 0;
  GifFileType* gif = DGifOpen(&r, GifRead, &error);
  if (!gif) return false;
  bool ok = false;
  // DGifSlurp reads every frame; a stream truncated after the first frame still gives it.
  int rc = DGifSlurp(gif);
  if (gif->ImageCount >= 1 && SizeOk(gif->SWidth, gif->SHeight)) {
    const SavedImage& frame = gif->SavedImages[0];
    const GifImageDesc& desc = frame.ImageDesc;
    // A frame's own colour table takes precedence over the shared one. If neither exists the
    // indices have no colours and the decode fails.
    ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    int transparent = -1;
    for (int i = 0; i < frame.ExtensionBlockCount; ++i) {
      const ExtensionBlock& e = frame.ExtensionBlocks[i];
      // Bit 0 of the graphics control block says whether byte 3 holds a transparent index. Without
      // such a block it stays -1, which no pixel index equals.
      if (e.Function == GRAPHICS_EXT_FUNC_CODE && e.ByteCount >= 4 && (e.Bytes[0] & 1)) transparent = e.Bytes[3];
    }
    // After a failed slurp a lone frame is refused, since it may be the very one that was cut
    // short. A count above 1 shows that reading had moved on past the first.
    bool rasterOk = frame.RasterBits && desc.Width > 0 && desc.Height > 0 &&
                    (rc == GIF_OK || gif->ImageCount > 1);
    if (map && rasterOk) {
      out->width = gif->SWidth;
      out->height = gif->SHeight;
      // Outside the first frame: transparent.
      out->pixels.assign(size_t(out->width) * out->height, 0);
      // A frame that does not match the screen exactly may leave uncovered pixels, so the image
      // counts as having alpha even when no transparent index is given.
      out->hasAlpha = transparent >= 0 || desc.Left != 0 || desc.Top != 0 || desc.Width != gif->SWidth ||
                      desc.Height != gif->SHeight;
      for (int y = 0; y < desc.Height; ++y) {
        int oy = desc.Top + y;
        if (oy < 0 || oy >= out->height) continue;
        for (int x = 0; x < desc.Width; ++x) {
          // The frame may reach beyond the screen, and such pixels are dropped. With Left 5, Width
          // 10 and a screen 12 wide, x = 0 to 6 are kept and 7 to 9 skipped.
          int ox = desc.Left + x;
          if (ox < 0 || ox >= out->width) continue;
          int idx = frame.RasterBits[size_t(y) * desc.Width + x];
          if (idx == transparent || idx >= map->ColorCount) continue;
          const GifColorType& c = map->Colors[idx];
          out->pixels[size_t(oy) * out->width + ox] =
              0xFF000000u | (std::uint32_t(c.Red) << 16) | (std::uint32_t(c.Green) << 8) | c.Blue;
        }
      }
      ok = true;
    }
  }
  // Frees the frames and colour tables too, so it must come after the last use of `frame`, `desc`
  // and `map`.
  DGifCloseFile(gif, &error);
  return ok;
}

// ------------------------------------------------------------------ TIFF

struct TiffMem {
  const std::uint8_t* data;
  toff_t size, pos;
};
// At or past the end it returns 0 rather than an error; libtiff compares the count with what it
// asked for.
tsize_t TiffRead(thandle_t h, tdata_t buf, tsize_t len) {
  auto* m = static_cast<TiffMem*>(h);
  if (len < 0 || m->pos >= m->size) return 0;
  toff_t n = std::min<toff_t>(toff_t(len), m->size - m->pos);
  std::memcpy(buf, m->data + m->pos, n);
  m->pos += n;
  return tsize_t(n);
}
tsize_t TiffWrite(thandle_t, tdata_t, tsize_t) { return -1; }
// Offsets are unsigned, so a backward seek arrives as a huge number and the addition wraps to the
// right place: from 100, a move of -20 gives 80. Results beyond the end, including wraps below
// zero, are clamped to the size, so `pos` stays within the buffer.
toff_t TiffSeek(thandle_t h, toff_t off, int whence) {
  auto* m = static_cast<TiffMem*>(h);
  toff_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m->pos : m->size;
  toff_t p = base + off;
  if (p > m->size) p = m->size;
  m->pos = p;
  return p;
}
int TiffClose(thandle_t) { return 0; }
toff_t TiffSize(thandle_t h) { return static_cast<TiffMem*>(h)->size; }
// Returning 0 declines memory mapping, so libtiff fetches everything through TiffRead.
int TiffMap(thandle_t, tdata_t*, toff_t*) { return 0; }
void TiffUnmap(thandle_t, tdata_t, toff_t) {}
void TiffQuiet(const char*, const char*, va_list) {}

bool DecodeTiff(const std::uint8_t* d, size_t n, Image* out) {
  // libtiff's message handlers are global to the process. The static initialiser installs the
  // silent ones once, on the first decode, and they then apply to other libtiff users in the
  // process as well.
  static bool quiet = [] {
    TIFFSetErrorHandler(TiffQuiet);
    TIFFSetWarningHandler(TiffQuiet);
    return true;
  }();
  (void)quiet;
  TiffMem m{d, toff_t(n), 0};
  TIFF* tif = TIFFClientOpen("memory", "rm", &m, TiffRead, TiffWrite, TiffSeek, TiffClose, TiffSize, TiffMap, TiffUnmap);
  if (!tif) return false;
  std::uint32_t w = 0, h = 0;
  bool ok = false;
  if (TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w) && TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h) && SizeOk(w, h)) {
    std::vector<std::uint32_t> raster(size_t(w) * h);
    // libtiff converts the file's own layout and bit depth to 8-bit RGBA here, with the top row
    // first, so no flipping is needed afterwards.
    if (TIFFReadRGBAImageOriented(tif, w, h, raster.data(), ORIENTATION_TOPLEFT, 0)) {
      out->width = int(w);
      out->height = int(h);
      out->pixels.resize(raster.size());
      out->hasAlpha = false;
      for (size_t i = 0; i < raster.size(); ++i) {
        std::uint32_t p = raster[i];  // ABGR
        std::uint32_t a = TIFFGetA(p);
        if (a != 255) out->hasAlpha = true;
        // libtiff packs red in the lowest byte, while Image keeps blue there. Opaque red of 200
        // comes in as 0xFF0000C8 and is stored as 0xFFC80000.
        out->pixels[i] = (a << 24) | (TIFFGetR(p) << 16) | (TIFFGetG(p) << 8) | TIFFGetB(p);
      }
      ok = true;
    }
  }
  TIFFClose(tif);
  return ok;
}

// ------------------------------------------------------------------ ICO / CUR

bool DecodeIco(const std::uint8_t* d, size_t n, int wantW, int wantH, Image* out) {
  if (n < 6 || Rd16(d) != 0) return false;
  unsigned type = Rd16(d + 2), count = Rd16(d + 4);
  if ((type != 1 && type != 2) || count == 0 || 6 + size_t(count) * 16 > n) return false;
  // The entry nearest the wanted size, else the largest.
  int best = -1;
  long bestScore = 0;
  for (unsigned i = 0; i < count; ++i) {
    const std::uint8_t* e = d + 6 + i * 16;
    // Width and height are single bytes, and 0 stands for 256.
    int w = e[0] ? e[0] : 256, h = e[1] ? e[1] : 256;
    // With a wanted size the score is the negated distance, so 0 is an exact match: for 32 x 32,
    // an entry of 48 x 48 scores -32. Otherwise it is the area. On a tie the earlier entry wins,
    // because only a higher score replaces it.
    long score = (wantW > 0 && wantH > 0) ? -(std::labs(long(w - wantW)) + std::labs(long(h - wantH))) : long(w) * h;
    if (best < 0 || score > bestScore) best = int(i), bestScore = score;
  }
  const std::uint8_t* e = d + 6 + best * 16;
  std::uint32_t size = Rd32(e + 8), offset = Rd32(e + 12);
  // Testing the offset first keeps `n - offset` from wrapping. The 8-byte minimum makes the
  // signature comparison below valid.
  if (offset > n || size > n - offset || size < 8) return false;
  const std::uint8_t* img = d + offset;
  bool ok;
  // An entry holds either a complete PNG or a bare DIB without a file header. In both cases the
  // decoder gets only the entry's own bytes, so its offsets count from `img`.
  if (std::memcmp(img, "\x89PNG", 4) == 0) {
    ok = DecodePng(img, size, out);
  } else {
    ok = DecodeDib(img, size, 0, 0, true, out);
  }
  if (!ok) return false;
  // Only cursors keep a hotspot in these directory fields; in icon files the same bytes describe
  // planes and bit depth.
  if (type == 2) out->hotSpot = POINT{LONG(Rd16(e + 4)), LONG(Rd16(e + 6))};
  return true;
}

// ------------------------------------------------------------------ encoders

bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>* out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  out->assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  return true;
}

}  // namespace

// Goes by the leading bytes alone; a file name or extension plays no part. A match says only which
// decoder to try, not that the rest of the data is valid.
ImageFormat DetectImageFormat(const void* data, std::size_t size) {
  const auto* d = static_cast<const std::uint8_t*>(data);
  if (!d || size < 4) return ImageFormat::Unknown;
  if (d[0] == 'B' && d[1] == 'M') return ImageFormat::Bmp;
  if (d[0] == 0xFF && d[1] == 0xD8) return ImageFormat::Jpeg;
  if (size >= 8 && std::memcmp(d, "\x89PNG\r\n\x1a\n", 8) == 0) return ImageFormat::Png;
  if (size >= 6 && (std::memcmp(d, "GIF87a", 6) == 0 || std::memcmp(d, "GIF89a", 6) == 0)) return ImageFormat::Gif;
  if ((d[0] == 'I' && d[1] == 'I' && d[2] == 42 && d[3] == 0) || (d[0] == 'M' && d[1] == 'M' && d[2] == 0 && d[3] == 42))
    return ImageFormat::Tiff;
  // ICO and CUR have no distinctive signature, only a zero word followed by type 1 or 2, so this
  // loose test comes last.
  if (size >= 6 && d[0] == 0 && d[1] == 0 && d[3] == 0 && (d[2] == 1 || d[2] == 2))
    return d[2] == 1 ? ImageFormat::Ico : ImageFormat::Cur;
  return ImageFormat::Unknown;
}

// Decodes into a local image, because the decoders may fill in dimensions and pixels before they
// fail. `*out` is replaced only on success.
bool DecodeImage(const void* data, std::size_t size, Image* out) {
  if (!out) return false;
  Image img;
  const auto* d = static_cast<const std::uint8_t*>(data);
  bool ok = false;
  switch (DetectImageFormat(data, size)) {
    case ImageFormat::Bmp: ok = DecodeBmp(d, size, &img); break;
    case ImageFormat::Jpeg: ok = DecodeJpeg(d, size, &img); break;
    case ImageFormat::Png: ok = DecodePng(d, size, &img); break;
    case ImageFormat::Gif: ok = DecodeGif(d, size, &img); break;
    case ImageFormat::Tiff: ok = DecodeTiff(d, size, &img); break;
    case ImageFormat::Ico:
    // A wanted size of 0 x 0 selects the largest entry in the file.
    case ImageFormat::Cur: ok = DecodeIco(d, size, 0, 0, &img); break;
    default: break;
  }
  if (!ok) return false;
  *out = std::move(img);
  return true;
}

bool LoadImageFile(const std::string& path, Image* out) {
  std::vector<std::uint8_t> bytes;
  return ReadWholeFile(path, &bytes) && DecodeImage(bytes.data(), bytes.size(), out);
}

bool EncodePng(const Image& image, std::vector<std::uint8_t>* out) {
  if (!out || !SizeOk(image.width, image.height) || image.pixels.size() != size_t(image.width) * image.height)
    return false;
  png_image img;
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  img.width = png_uint_32(image.width);
  img.height = png_uint_32(image.height);
  img.format = image.hasAlpha ? PNG_FORMAT_BGRA : PNG_FORMAT_BGRA;
  // Works on a copy so that forcing the pixels opaque leaves the caller's image alone. Without
  // alpha the top byte may hold anything, and PNG would store it as transparency.
  std::vector<std::uint32_t> px = image.pixels;
  if (!image.hasAlpha)
    for (auto& p : px) p |= 0xFF000000u;
  png_alloc_size_t size = 0;
  // With a null buffer libpng only reports the size needed. The second call writes the data and
  // updates `size`, to which the vector is then trimmed.
  if (!png_image_write_to_memory(&img, nullptr, &size, 0, px.data(), 0, nullptr)) return false;
  out->resize(size);
  if (!png_image_write_to_memory(&img, out->data(), &size, 0, px.data(), 0, nullptr)) return false;
  out->resize(size);
  return true;
}

// JPEG has no alpha, so the top byte is dropped and the colours are stored as they are, without
// blending onto a background.
bool EncodeJpeg(const Image& image, int quality, std::vector<std::uint8_t>* out) {
  if (!out || !SizeOk(image.width, image.height) || image.pixels.size() != size_t(image.width) * image.height)
    return false;
  jpeg_compress_struct cinfo;
  JpegError err;
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = JpegFail;
  unsigned char* mem = nullptr;
  unsigned long memSize = 0;
  std::vector<std::uint8_t> row(size_t(image.width) * 3);
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&cinfo);
    free(mem);
    return false;
  }
  jpeg_create_compress(&cinfo);
  // libjpeg allocates the output with malloc and grows it as needed. The buffer belongs to this
  // function, so both the normal and the error path free it.
  jpeg_mem_dest(&cinfo, &mem, &memSize);
  cinfo.image_width = JDIMENSION(image.width);
  cinfo.image_height = JDIMENSION(image.height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  // The defaults depend on the input colour space, which must therefore be set before this call.
  // Quality comes after it, or the defaults would overwrite it.
  jpeg_set_defaults(&cinfo);
  // Quality outside 1-100 is pulled to the nearest limit: 0 becomes 1 and 250 becomes 100.
  jpeg_set_quality(&cinfo, std::clamp(quality, 1, 100), TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    const std::uint32_t* src = &image.pixels[size_t(cinfo.next_scanline) * image.width];
    for (int x = 0; x < image.width; ++x) {
      row[3 * x] = (src[x] >> 16) & 0xFF, row[3 * x + 1] = (src[x] >> 8) & 0xFF, row[3 * x + 2] = src[x] & 0xFF;
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  // The pointer and size are final only after jpeg_finish_compress has flushed the last bytes, so
  // the copy cannot be made earlier.
  out->assign(mem, mem + memSize);
  jpeg_destroy_compress(&cinfo);
  free(mem);
  return true;
}

// Writes an uncompressed 24-bit file with a 40-byte info header; alpha is discarded.
bool EncodeBmp(const Image& image, std::vector<std::uint8_t>* out) {
  if (!out || !SizeOk(image.width, image.height) || image.pixels.size() != size_t(image.width) * image.height)
    return false;
  // Same four-byte row padding as in DecodeDib. A 2 x 2 image needs 6 bytes a row, padded to 8, so
  // 16 bytes of pixels and a 70-byte file.
  size_t stride = ((size_t(image.width) * 24 + 31) / 32) * 4;
  size_t bits = stride * image.height;
  // Filling with zeros also sets the row padding and the header fields not written below, among
  // them compression, where 0 means BI_RGB.
  out->assign(14 + 40 + bits, 0);
  std::uint8_t* d = out->data();
  auto w16 = [](std::uint8_t* p, std::uint32_t v) { p[0] = v & 0xFF, p[1] = (v >> 8) & 0xFF; };
  auto w32 = [](std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = (v >> (8 * i)) & 0xFF;
  };
  d[0] = 'B', d[1] = 'M';
  w32(d + 2, std::uint32_t(out->size()));
  // Pixels start after the 14-byte file header and the 40-byte info header.
  w32(d + 10, 54);
  w32(d + 14, 40);
  w32(d + 18, std::uint32_t(image.width));
  w32(d + 22, std::uint32_t(image.height));
  w16(d + 26, 1);
  w16(d + 28, 24);
  w32(d + 34, std::uint32_t(bits));
  for (int y = 0; y < image.height; ++y) {
    // The positive height in the header means bottom-up storage, so the top image row is written
    // last.
    std::uint8_t* row = d + 54 + size_t(image.height - 1 - y) * stride;
    const std::uint32_t* src = &image.pixels[size_t(y) * image.width];
    for (int x = 0; x < image.width; ++x) {
      row[3 * x] = src[x] & 0xFF, row[3 * x + 1] = (src[x] >> 8) & 0xFF, row[3 * x + 2] = (src[x] >> 16) & 0xFF;
    }
  }
  return true;
}

// Encodes in memory before opening the file, so an unsupported format or a failed encode leaves an
// existing file at `path` untouched. `quality` matters only for JPEG.
bool SaveImageFile(const std::string& path, const Image& image, ImageFormat format, int quality) {
  std::vector<std::uint8_t> bytes;
  bool ok = false;
  switch (format) {
    case ImageFormat::Png: ok = EncodePng(image, &bytes); break;
    case ImageFormat::Jpeg: ok = EncodeJpeg(image, quality, &bytes); break;
    case ImageFormat::Bmp: ok = EncodeBmp(image, &bytes); break;
    default: return false;
  }
  if (!ok) return false;
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  if (!f) return false;
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(f);
}

// ------------------------------------------------------------------ images and bitmaps

HBITMAP CreateBitmapFromImage(const Image& image) {
  if (!SizeOk(image.width, image.height) || image.pixels.size() != size_t(image.width) * image.height) return nullptr;
  BITMAPINFO bi{};
  bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), image.width, image.height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP b = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!b) return nullptr;
  PixelSurface s;
  GetBitmapSurface(b, &s);
  for (int y = 0; y < image.height; ++y) {
    // Rows are found through the surface's own stride, with signed arithmetic, rather than by
    // assuming that they are contiguous.
    auto* row = reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::uint8_t*>(s.bits) + std::ptrdiff_t(y) * s.strideBytes);
    std::memcpy(row, &image.pixels[size_t(y) * image.width], size_t(image.width) * 4);
  }
  return b;
}

// The top byte of the bitmap's pixels is not treated as alpha: each pixel is made opaque and
// hasAlpha is false.
bool ImageFromBitmap(HBITMAP bitmap, Image* out) {
  PixelSurface s;
  if (!out || !GetBitmapSurface(bitmap, &s) || !s.bits) return false;
  out->width = s.width;
  out->height = s.height;
  out->hasAlpha = false;
  out->pixels.resize(size_t(s.width) * s.height);
  for (int y = 0; y < s.height; ++y) {
    const auto* row =
        reinterpret_cast<const std::uint32_t*>(reinterpret_cast<const std::uint8_t*>(s.bits) + std::ptrdiff_t(y) * s.strideBytes);
    for (int x = 0; x < s.width; ++x) out->pixels[size_t(y) * s.width + x] = row[x] | 0xFF000000u;
  }
  return true;
}

// Copies the area into a temporary bitmap with BitBlt and then reads that back, so the source DC
// needs no directly readable pixels. An empty or inverted rectangle is refused.
bool ImageFromDC(HDC dc, const RECT& area, Image* out) {
  int w = area.right - area.left, h = area.bottom - area.top;
  if (!out || w <= 0 || h <= 0) return false;
  HDC mem = CreateCompatibleDC(dc);
  BITMAPINFO bi{};
  // The negative height asks for a top-down bitmap.
  bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP b = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  bool ok = false;
  if (b) {
    HGDIOBJ old = SelectObject(mem, b);
    ok = BitBlt(mem, 0, 0, w, h, dc, area.left, area.top, SRCCOPY) && ImageFromBitmap(b, out);
    // The old bitmap goes back in before the delete, since GDI does not delete a bitmap that is
    // still selected into a DC.
    SelectObject(mem, old);
    DeleteObject(b);
  }
  DeleteDC(mem);
  return ok;
}

// The new bitmap is handed over in `*out`, and the caller has to delete it. On failure `*out` is
// left as it was.
bool LoadPicture(const void* data, std::size_t size, Picture* out) {
  Image img;
  if (!out || !DecodeImage(data, size, &img)) return false;
  HBITMAP b = CreateBitmapFromImage(img);
  if (!b) return false;
  *out = Picture{b, img.width, img.height};
  return true;
}

bool LoadPictureFile(const std::string& path, Picture* out) {
  std::vector<std::uint8_t> bytes;
  return ReadWholeFile(path, &bytes) && LoadPicture(bytes.data(), bytes.size(), out);
}

// ------------------------------------------------------------------ icons

HICON CreateIconFromImageData(const void* data, std::size_t size, int width, int height) {
  Image img;
  ImageFormat f = DetectImageFormat(data, size);
  if (f != ImageFormat::Ico && f != ImageFormat::Cur) return nullptr;
  if (!DecodeIco(static_cast<const std::uint8_t*>(data), size, width, height, &img)) return nullptr;
  auto icon = std::make_shared<gdi::IconObj>();
  icon->isIcon = f == ImageFormat::Ico;
  // Cursors keep the hotspot from the file, while icons use their centre: 24,24 for 48 x 48.
  icon->hotSpot = f == ImageFormat::Cur ? img.hotSpot : POINT{img.width / 2, img.height / 2};
  icon->width = img.width;
  icon->height = img.height;
  icon->pixels = std::move(img.pixels);
  return static_cast<HICON>(gdi::Register(icon));
}

HICON LoadIconFile(const std::string& path, int width, int height) {
  std::vector<std::uint8_t> bytes;
  if (!ReadWholeFile(path, &bytes)) return nullptr;
  return CreateIconFromImageData(bytes.data(), bytes.size(), width, height);
}

// Returns a copy, so changing it does not affect the icon. Pixels flagged for inversion come out
// as plain transparent ones, as Image has no place for that flag.
bool GetIconImage(HICON icon, Image* out) {
  auto o = gdi::Get<gdi::IconObj>(icon, gdi::Kind::Icon);
  if (!o || !out) return false;
  out->width = o->width;
  out->height = o->height;
  out->pixels = o->pixels;
  out->hasAlpha = true;
  out->hotSpot = o->hotSpot;
  return true;
}

BOOL DrawFrame(HDC dc, int x, int y, int width, int height, const BITMAPINFOHEADER* header, const void* bits, int srcX,
               int srcY, int srcWidth, int srcHeight) {
  if (!header) return FALSE;
  // Without separate bits, the pixels are taken to start directly after the header.
  const void* pixels = bits ? bits : reinterpret_cast<const std::uint8_t*>(header) + header->biSize;
  const int absH = gdi::DibRowCount(header->biHeight);
  if (absH == 0) return FALSE;
  // The source size is settled first because the destination size falls back to it. Zero or
  // negative values mean the full frame, then an unscaled copy.
  if (srcWidth <= 0) srcWidth = header->biWidth;
  if (srcHeight <= 0) srcHeight = absH;
  if (width <= 0) width = srcWidth;
  if (height <= 0) height = srcHeight;
  // Source y counted from the bottom for bottom-up frames.
  int sy = header->biHeight < 0 ? srcY : absH - srcY - srcHeight;
  // The DC belongs to the caller, so its stretch mode is saved here and restored after the copy.
  int mode = SetStretchBltMode(dc, HALFTONE);
  int r = StretchDIBits(dc, x, y, width, height, srcX, sy, srcWidth, srcHeight, pixels,
                        reinterpret_cast<const BITMAPINFO*>(header), DIB_RGB_COLORS, SRCCOPY);
  SetStretchBltMode(dc, mode);
  return r > 0;
}

}  // namespace plat

using namespace plat::gdi;

// ------------------------------------------------------------------ icon API

HICON CreateIconIndirect(ICONINFO* info) {
  if (!info || !info->hbmMask) return nullptr;
  auto mask = Get<BitmapObj>(info->hbmMask, Kind::Bitmap);
  auto colour = info->hbmColor ? Get<BitmapObj>(info->hbmColor, Kind::Bitmap) : nullptr;
  if (!mask || (info->hbmColor && !colour)) return nullptr;
  auto icon = std::make_shared<IconObj>();
  icon->isIcon = info->fIcon != 0;
  icon->width = mask->width;
  // Without a colour bitmap the mask holds the AND mask over the XOR mask.
  icon->height = colour ? mask->height : mask->height / 2;
  // The height is limited to the shorter bitmap so that both can be read on every row. Width
  // follows the colour bitmap alone, which is why the loop below tests `x < m.width`.
  if (colour) icon->width = colour->width, icon->height = std::min(colour->height, mask->height);
  if (icon->width <= 0 || icon->height <= 0) return nullptr;
  icon->hotSpot = info->fIcon ? POINT{icon->width / 2, icon->height / 2}
                              : POINT{LONG(info->xHotspot), LONG(info->yHotspot)};
  Surface m = mask->View();
  Surface c = colour ? colour->View() : Surface{};
  icon->pixels.assign(size_t(icon->width) * icon->height, 0);
  icon->invert.assign(icon->pixels.size(), 0);
  bool colourAlpha = false;
  // One non-zero top byte is enough to treat the whole colour bitmap as carrying alpha. Only DIBs
  // are examined; for other bitmaps the top byte is ignored.
  if (colour && colour->dib)
    for (int y = 0; y < icon->height && !colourAlpha; ++y)
      for (int x = 0; x < icon->width; ++x)
        if (c.Row(y)[x] >> 24) {
          colourAlpha = true;
          break;
        }
  for (int y = 0; y < icon->height; ++y)
    for (int x = 0; x < icon->width; ++x) {
      bool andBit = x < m.width && (m.Row(y)[x] & 0xFFFFFF) != 0;
      // For a mask-only icon the XOR half starts icon->height rows down: a mask 64 rows high gives
      // a 32-row icon, with row 0's XOR bits in row 32.
      std::uint32_t xorPx = colour ? c.Row(y)[x] : ((m.Row(y + icon->height)[x] & 0xFFFFFF) ? 0xFFFFFFu : 0u);
      size_t i = size_t(y) * icon->width + x;
      // Real alpha overrides the mask. Otherwise AND 0 gives an opaque pixel, AND 1 with black
      // stays transparent at 0, and AND 1 with any other colour marks the pixel for inversion.
      if (colourAlpha) {
        icon->pixels[i] = xorPx;
      } else if (!andBit) {
        icon->pixels[i] = 0xFF000000u | (xorPx & 0xFFFFFF);
      } else if (xorPx & 0xFFFFFF) {
        icon->invert[i] = 1;  // screen pixel inverted
      }
    }
  return static_cast<HICON>(Register(icon));
}

// Builds two new bitmaps on each call, and the caller must delete both. The icon itself is not
// changed.
BOOL GetIconInfo(HICON icon, ICONINFO* out) {
  auto o = Get<IconObj>(icon, Kind::Icon);
  if (!o || !out) return FALSE;
  HBITMAP mask = CreateBitmap(o->width, o->height, 1, 1, nullptr);
  BITMAPINFO bi{};
  bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), o->width, o->height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP colour = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!mask || !colour) {
    DeleteObject(mask);
    DeleteObject(colour);
    return FALSE;
  }
  plat::PixelSurface ms, cs;
  plat::GetBitmapSurface(mask, &ms);
  plat::GetBitmapSurface(colour, &cs);
  for (int y = 0; y < o->height; ++y) {
    auto* mr = reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::uint8_t*>(ms.bits) + std::ptrdiff_t(y) * ms.strideBytes);
    auto* cr = reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::uint8_t*>(cs.bits) + std::ptrdiff_t(y) * cs.strideBytes);
    for (int x = 0; x < o->width; ++x) {
      std::uint32_t p = o->pixels[size_t(y) * o->width + x];
      // Only alpha 0 counts as transparent in the mask. Partly transparent pixels get mask 0 and
      // keep their alpha in the colour bitmap.
      bool transparent = (p >> 24) == 0;
      mr[x] = transparent ? 0xFFFFFFu : 0u;
      // Inverted pixels are given as white colour under a white mask, the classic AND/XOR
      // encoding. The inversion map is empty for icons loaded from image data, hence the test
      // before indexing.
      cr[x] = transparent ? (!o->invert.empty() && o->invert[size_t(y) * o->width + x] ? 0xFFFFFFu : 0u) : p;
    }
  }
  *out = ICONINFO{o->isIcon, DWORD(o->hotSpot.x), DWORD(o->hotSpot.y), mask, colour};
  return TRUE;
}

// The typed lookup comes first so that a handle to some other kind of object is refused rather
// than unregistered.
BOOL DestroyIcon(HICON icon) {
  auto o = Get<IconObj>(icon, Kind::Icon);
  return o && Unregister(icon);
}
// Cursors and icons are the same kind of object here, told apart only by isIcon.
BOOL DestroyCursor(HCURSOR cursor) { return DestroyIcon(cursor); }

HICON CopyIcon(HICON icon) {
  auto o = Get<IconObj>(icon, Kind::Icon);
  if (!o) return nullptr;
  // Duplicates the whole object under a new handle, so the copy and the original are destroyed
  // separately. The copy is not marked as stock even if its source was.
  auto c = std::make_shared<IconObj>(*o);
  c->stock = false;
  return static_cast<HICON>(Register(c));
}

// Scales by nearest sample and draws through the clip. The two unnamed parameters, the animation
// step and the background brush, have no effect.
BOOL DrawIconEx(HDC hdc, int x, int y, HICON icon, int width, int height, UINT, HBRUSH, UINT flags) {
  auto dc = GetDC(hdc);
  auto o = Get<IconObj>(icon, Kind::Icon);
  if (!dc || !o) return FALSE;
  if (width <= 0) width = o->width;
  if (height <= 0) height = o->height;
  // With neither the image nor the mask flag set, the call is treated as a normal draw instead of
  // drawing nothing.
  if (!(flags & DI_IMAGE) && !(flags & DI_MASK)) flags |= DI_NORMAL;
  Surface t = dc->Target();
  if (!t.Valid()) return FALSE;
  Clip clip(*dc);
  POINT p = dc->ToDevice(x, y);
  for (int yy = 0; yy < height; ++yy) {
    // Samples at pixel centres. Drawing 32 rows into 16, row 0 reads source row 1 and row 15 reads
    // 31; the added half keeps the result below the source height.
    int sy = int((yy + 0.5) * o->height / height);
    // The callback gets the visible parts of the row as device columns from `a` up to but not
    // including `e`, so p.x is subtracted again to find the source column.
    clip.Span(p.y + yy, p.x, p.x + width, [&](int a, int e) {
      std::uint32_t* row = t.Row(p.y + yy);
      for (int xx = a; xx < e; ++xx) {
        int sx = int((xx - p.x + 0.5) * o->width / width);
        size_t i = size_t(sy) * o->width + sx;
        std::uint32_t s = o->pixels[i];
        unsigned alpha = s >> 24;
        if ((flags & DI_NORMAL) == DI_MASK) {
          // Mask only: covered pixels are painted black and fully transparent ones white,
          // replacing what was there.
          row[xx] = alpha ? 0u : 0xFFFFFFu;
          continue;
        }
        if (!(flags & DI_MASK)) alpha = 255;  // image only: drawn whole
        if (!o->invert.empty() && o->invert[i] && (flags & DI_MASK)) {
          // Flips the colour bits of what is already on the surface, so drawing the same icon
          // twice in one place restores these pixels.
          row[xx] ^= 0xFFFFFFu;
          continue;
        }
        std::uint32_t v = BlendCoverage(row[xx], s & 0xFFFFFF, alpha);
        // A monochrome target can hold only two colours, so the blended result is reduced again
        // before it is stored.
        row[xx] = t.mono ? MonoPixel(v) : v;
      }
    });
  }
  return TRUE;
}

// A size of 0 x 0 makes DrawIconEx use the icon's own dimensions.
BOOL DrawIcon(HDC dc, int x, int y, HICON icon) { return DrawIconEx(dc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL); }
