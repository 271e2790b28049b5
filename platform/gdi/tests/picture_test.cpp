/*
 * Checks picture decoding and encoding, and the bitmaps, icons and printer pages built on them.
 * Fixtures are made at run time, by the plat encoders, giflib, libtiff or byte by byte, so no
 * sample files are needed. AllFixtures gathers them for the two decoder tests, one reading them
 * whole and the other cut short or corrupted. Tests that write files put them under TempPath names
 * and remove them at the end.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gif_lib.h>
#include <tiffio.h>
#include <unistd.h>

#include "gdi_test_util.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Opaque gradient whose colour tells the position. Red is x * 40 modulo 256: at x = 7, 280 leaves
// 0x18 and the carry falls into the alpha byte, which is already 0xFF. Green has no such room, so
// y must stay at 4 or below or it spills into red.
plat::Image Sample(int w, int h) {
  plat::Image img;
  img.width = w;
  img.height = h;
  img.pixels.resize(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      img.pixels[size_t(y) * w + x] = 0xFF000000u | (std::uint32_t(x * 40) << 16) | (std::uint32_t(y * 60) << 8) | 0x20;
  return img;
}

// The process id keeps test processes running at the same time from overwriting each other's
// files.
std::string TempPath(const std::string& name) {
  return (std::filesystem::temp_directory_path() / ("plat_gdi_" + std::to_string(getpid()) + "_" + name)).string();
}

Bytes ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Output callback for giflib: UserData is the pointer given to EGifOpen, and returning anything
// but len would count as a write error.
int GifWrite(GifFileType* gif, const GifByteType* data, int len) {
  auto* out = static_cast<Bytes*>(gif->UserData);
  out->insert(out->end(), data, data + len);
  return len;
}

// A 3x2 GIF with index 2 transparent, and a second frame after it.
Bytes MakeGif() {
  Bytes out;
  int err = 0;
  GifFileType* gif = EGifOpen(&out, GifWrite, &err);
  GifColorType colours[4] = {{255, 0, 0}, {0, 255, 0}, {255, 0, 255}, {0, 0, 0}};
  ColorMapObject* map = GifMakeMapObject(4, colours);
  // Graphics control extensions belong to GIF89a, and the version must be set before the screen
  // descriptor, which writes the file header.
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, 3, 2, 2, 0, map);
  for (int frame = 0; frame < 2; ++frame) {
    // The last field is the transparent index. The block applies to the image that follows it, so
    // it is written before each image descriptor.
    GraphicsControlBlock gcb{0, false, 0, 2};
    GifByteType ext[4];
    EGifGCBToExtension(&gcb, ext);
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext);
    EGifPutImageDesc(gif, 0, 0, 3, 2, false, nullptr);
    // The frames differ only in their last pixel, green in the first and red in the second, so
    // pixel 5 shows which frame was decoded.
    GifPixelType row0[3] = {0, 1, 2}, row1[3] = {2, 3, GifPixelType(frame ? 0 : 1)};
    EGifPutLine(gif, row0, 3);
    EGifPutLine(gif, row1, 3);
  }
  EGifCloseFile(gif, &err);
  GifFreeMapObject(map);
  return out;
}

// TIFFOpen works on a path, so the fixture goes through a temporary file. Alpha is dropped: three
// samples per pixel are written.
Bytes MakeTiff(const plat::Image& img) {
  std::string path = TempPath("fixture.tif");
  TIFF* t = TIFFOpen(path.c_str(), "w");
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, img.width);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, img.height);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 1);
  for (int y = 0; y < img.height; ++y) {
    std::vector<std::uint8_t> row;
    for (int x = 0; x < img.width; ++x) {
      std::uint32_t p = img.pixels[size_t(y) * img.width + x];
      row.push_back((p >> 16) & 0xFF), row.push_back((p >> 8) & 0xFF), row.push_back(p & 0xFF);
    }
    TIFFWriteScanline(t, row.data(), std::uint32_t(y), 0);
  }
  // Closing writes out the directory and buffered data, so the file must not be read before this.
  TIFFClose(t);
  Bytes b = ReadFile(path);
  std::remove(path.c_str());
  return b;
}

// Put16 and Put32 store little-endian values in place; the buffer must already reach past the
// field.
void Put16(Bytes& b, size_t at, unsigned v) { b[at] = v & 0xFF, b[at + 1] = (v >> 8) & 0xFF; }
void Put32(Bytes& b, size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = (v >> (8 * i)) & 0xFF;
}

// A 2x2 32-bit icon (or cursor with hot spot) with one masked-out pixel.
Bytes MakeIco(bool cursor) {
  // File header, one directory entry, bitmap header, four pixels and two mask rows: 86 bytes, with
  // the image starting at 6 + 16 = 22.
  Bytes b(6 + 16 + 40 + 16 + 8, 0);
  Put16(b, 2, cursor ? 2 : 1);
  Put16(b, 4, 1);
  b[6] = 2, b[7] = 2;
  Put16(b, 10, cursor ? 1 : 0);  // hot spot x for cursors
  // In an icon entry this field is the bit count; in a cursor entry it is the hot spot's y.
  Put16(b, 12, cursor ? 0 : 32);
  Put32(b, 14, 40 + 16 + 8);
  Put32(b, 18, 22);
  size_t h = 22;
  Put32(b, h, 40);
  Put32(b, h + 4, 2);
  Put32(b, h + 8, 4);  // twice the height: colours then mask
  Put16(b, h + 12, 1);
  Put16(b, h + 14, 32);
  // Rows bottom-up: bottom row red, red; top row green, blue. Alpha bytes 0.
  std::uint32_t px[4] = {0xFF0000, 0xFF0000, 0x00FF00, 0x0000FF};
  // With all alpha bytes 0, opacity has to come from the mask. The high bit is the leftmost pixel,
  // so 0x40 below marks x = 1 of the bottom row, which is pixels[3] once decoded top-down.
  for (int i = 0; i < 4; ++i) Put32(b, h + 40 + 4 * i, px[i]);
  // AND mask, bottom-up, 4 bytes per row: bottom row's second pixel transparent.
  b[h + 56] = 0x40;
  return b;
}

// exactColours is false for lossy formats, which are then compared with a tolerance.
struct Fixture {
  const char* name;
  Bytes bytes;
  bool exactColours;
};

// The tests depend on details here: the BMP must stay first, because the malformed-input test
// takes element 0, and names starting with 'i' or 'c' are checked as icons.
std::vector<Fixture> AllFixtures() {
  plat::Image img = Sample(5, 3);
  Bytes bmp, png, jpg;
  plat::EncodeBmp(img, &bmp);
  plat::EncodePng(img, &png);
  plat::EncodeJpeg(img, 95, &jpg);
  return {{"bmp", bmp, true},     {"png", png, true},         {"jpeg", jpg, false},       {"gif", MakeGif(), true},
          {"tiff", MakeTiff(img), true}, {"ico", MakeIco(false), true}, {"cur", MakeIco(true), true}};
}

TEST(Picture, EveryDecoderReadsItsFixture) {
  plat::Image want = Sample(5, 3);
  for (const Fixture& f : AllFixtures()) {
    SCOPED_TRACE(f.name);
    plat::Image img;
    ASSERT_TRUE(plat::DecodeImage(f.bytes.data(), f.bytes.size(), &img));
    if (std::string(f.name) == "gif") {
      ASSERT_EQ(img.width, 3);
      EXPECT_EQ(img.pixels[0], 0xFFFF0000u);
      EXPECT_EQ(img.pixels[2] >> 24, 0u);  // transparent index
      EXPECT_EQ(img.pixels[5], 0xFF00FF00u);  // first frame, not the second
      EXPECT_TRUE(img.hasAlpha);
      continue;
    }
    if (f.name[0] == 'i' || f.name[0] == 'c') {
      ASSERT_EQ(img.width, 2);
      EXPECT_EQ(img.pixels[0], 0xFF00FF00u);  // top-left
      EXPECT_EQ(img.pixels[3] >> 24, 0u);     // masked out
      EXPECT_EQ(img.pixels[2], 0xFFFF0000u);
      if (f.name[0] == 'c') {
        EXPECT_EQ(img.hotSpot.x, 1);
      }
      continue;
    }
    ASSERT_EQ(img.width, 5);
    ASSERT_EQ(img.height, 3);
    // Alpha is left out of the comparison, and for JPEG just the red channel is checked.
    for (size_t i = 0; i < want.pixels.size(); ++i) {
      if (f.exactColours) {
        EXPECT_EQ(img.pixels[i] & 0xFFFFFF, want.pixels[i] & 0xFFFFFF) << i;
      } else {
        EXPECT_NEAR(int((img.pixels[i] >> 16) & 0xFF), int((want.pixels[i] >> 16) & 0xFF), 40) << i;  // lossy, chroma subsampled
      }
    }
  }
}

// Every cut of every fixture is refused or decoded without reading past the
// end (the decoders run under the address sanitizer in CI's sanitizer build).
TEST(Picture, TruncatedAndMalformedInputFailsCleanly) {
  for (const Fixture& f : AllFixtures()) {
    SCOPED_TRACE(f.name);
    for (size_t n = 0; n < f.bytes.size(); ++n) {
      // A copy of exactly n bytes, so a read past the end is a heap overflow.
      Bytes cut(f.bytes.begin(), f.bytes.begin() + std::ptrdiff_t(n));
      plat::Image img;
      bool ok = plat::DecodeImage(cut.data(), cut.size(), &img);
      // A cut may be accepted, but then the pixel buffer must still match the reported size.
      if (ok) {
        EXPECT_EQ(img.pixels.size(), size_t(img.width) * img.height);
      }
      // Less than half a file must be refused, except for GIF, where either result is accepted.
      if (n < f.bytes.size() / 2 && std::string(f.name) != "gif") {
        EXPECT_FALSE(ok) << n;
      }
    }
  }
  // Headers that claim more than the file holds.
  Bytes bmp = AllFixtures()[0].bytes;
  Bytes wide = bmp;
  Put32(wide, 18, 100000);
  plat::Image img;
  EXPECT_FALSE(plat::DecodeImage(wide.data(), wide.size(), &img));
  Bytes offset = bmp;
  // The pixel data offset is close to the 32-bit limit: adding 16 to it would wrap to 0 and seem
  // to lie within the file.
  Put32(offset, 10, 0xFFFFFFF0u);
  EXPECT_FALSE(plat::DecodeImage(offset.data(), offset.size(), &img));
  Bytes os2 = bmp;
  Put32(os2, 14, 64000);
  EXPECT_FALSE(plat::DecodeImage(os2.data(), os2.size(), &img));
  Bytes ico = MakeIco(false);
  Put32(ico, 18, 0x7FFFFFFF);  // image offset beyond the file
  EXPECT_FALSE(plat::DecodeImage(ico.data(), ico.size(), &img));
  Bytes count = MakeIco(false);
  // 5000 entries of 16 bytes would need 80,000 bytes, far beyond this 86-byte file.
  Put16(count, 4, 5000);
  EXPECT_FALSE(plat::DecodeImage(count.data(), count.size(), &img));
  const char junk[] = "not a picture at all";
  EXPECT_FALSE(plat::DecodeImage(junk, sizeof junk, &img));
  EXPECT_FALSE(plat::DecodeImage(nullptr, 0, &img));
}

TEST(Picture, SavedFilesReadBack) {
  // 641 * 3 = 1,923 bytes, one short of a multiple of four, so the BMP rows need padding.
  plat::Image img = Sample(641, 2);
  std::string bmp = TempPath("wide.bmp"), jpg = TempPath("q.jpg"), png = TempPath("p.png");
  ASSERT_TRUE(plat::SaveImageFile(bmp, img, plat::ImageFormat::Bmp));
  // 24-bit rows padded to 1,924 bytes.
  EXPECT_EQ(std::filesystem::file_size(bmp), 54u + 1924u * 2u);
  ASSERT_TRUE(plat::SaveImageFile(png, img, plat::ImageFormat::Png));
  plat::Image back;
  ASSERT_TRUE(plat::LoadImageFile(png, &back));
  EXPECT_EQ(back.pixels, img.pixels);
  ASSERT_TRUE(plat::SaveImageFile(jpg, img, plat::ImageFormat::Jpeg, 10));
  // The same picture is saved twice to one path, so a larger second file shows that the quality
  // argument takes effect.
  auto low = std::filesystem::file_size(jpg);
  ASSERT_TRUE(plat::SaveImageFile(jpg, img, plat::ImageFormat::Jpeg, 95));
  EXPECT_GT(std::filesystem::file_size(jpg), low);
  for (const auto& p : {bmp, jpg, png}) std::remove(p.c_str());
}

TEST(Picture, LoaderGivesABitmapOfItsOwn) {
  Bytes png;
  plat::EncodePng(Sample(4, 3), &png);
  plat::Picture pic;
  ASSERT_TRUE(plat::LoadPicture(png.data(), png.size(), &pic));
  EXPECT_EQ(pic.width, 4);
  EXPECT_EQ(pic.height, 3);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, pic.bitmap);
  // Sample at (1, 2) gives red 1 * 40 and green 2 * 60.
  EXPECT_EQ(GetPixel(dc, 1, 2), RGB(40, 120, 0x20));
  SelectObject(dc, old);
  DeleteDC(dc);
  // The caller owns the bitmap and deletes it, after taking it out of the DC.
  EXPECT_TRUE(DeleteObject(pic.bitmap));
  plat::Picture none;
  EXPECT_FALSE(plat::LoadPictureFile("/nonexistent/picture.bmp", &none));
  EXPECT_EQ(none.bitmap, nullptr);
}

TEST(Picture, IconsDrawWithTheirMaskAndKeepTheHotSpot) {
  Bytes cur = MakeIco(true);
  HICON c = plat::CreateIconFromImageData(cur.data(), cur.size());
  ASSERT_NE(c, nullptr);
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(c, &info));
  EXPECT_FALSE(info.fIcon);
  EXPECT_EQ(info.xHotspot, 1u);
  // GetIconInfo hands out new bitmaps that the caller must delete; the cursor stays usable.
  DeleteObject(info.hbmMask);
  DeleteObject(info.hbmColor);
  gditest::Canvas canvas(4, 4, RGB(9, 9, 9));
  // Image pixel (0, 0) lands at (1, 1), so the hot spot does not shift the drawing and the masked
  // pixel falls on (2, 2).
  ASSERT_TRUE(DrawIcon(canvas.dc, 1, 1, c));
  EXPECT_EQ(canvas.At(1, 1), RGB(0, 255, 0));
  EXPECT_EQ(canvas.At(2, 2), RGB(9, 9, 9));  // masked-out pixel
  EXPECT_EQ(canvas.At(1, 2), RGB(255, 0, 0));
  ASSERT_TRUE(DrawIconEx(canvas.dc, 0, 0, c, 4, 4, 0, nullptr, DI_NORMAL));
  EXPECT_EQ(canvas.At(0, 0), RGB(0, 255, 0));
  EXPECT_TRUE(DestroyCursor(c));
  // The handle is already destroyed, so a second call must report failure.
  EXPECT_FALSE(DestroyCursor(c));
}

TEST(Picture, PrinterDocumentWithoutOutputGoesToThePort) {
  std::string out = TempPath("port.png");
  // The third argument is the port, used as the output file because the DOCINFO below names none.
  HDC p = CreateDC("PRINTER", "file", out.c_str(), nullptr);
  ASSERT_NE(p, nullptr);
  DOCINFO di{sizeof(DOCINFO), "Printing...", nullptr, nullptr, 0};
  ASSERT_GT(StartDoc(p, &di), 0);
  StartPage(p);
  ASSERT_GT(EndPage(p), 0);
  EndDoc(p);
  DeleteDC(p);
  EXPECT_TRUE(std::filesystem::exists(out));
  std::remove(out.c_str());

  HDC nowhere = CreateDC("PRINTER", "file", nullptr, nullptr);
  EXPECT_EQ(StartDoc(nowhere, &di), 0);  // neither the document nor the port names a file
  DeleteDC(nowhere);
}

TEST(Picture, PrinterWritesPages) {
  HDC p = CreateDC("PRINTER", "file", nullptr, nullptr);
  ASSERT_NE(p, nullptr);
  std::string out = TempPath("print.png");
  DOCINFO di{sizeof(DOCINFO), "doc", out.c_str(), nullptr, 0};
  ASSERT_GT(StartDoc(p, &di), 0);
  StartPage(p);
  RECT r{10, 10, 50, 50};
  FillRect(p, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  ASSERT_GT(EndPage(p), 0);
  // A page with nothing drawn on it must still produce a file.
  StartPage(p);
  ASSERT_GT(EndPage(p), 0);
  EndDoc(p);
  DeleteDC(p);
  plat::Image page;
  ASSERT_TRUE(plat::LoadImageFile(out, &page));
  // (20, 20) lies inside the black rectangle, while (0, 0) lies outside and shows the white paper.
  EXPECT_EQ(page.pixels[size_t(20) * page.width + 20] & 0xFFFFFF, 0u);
  EXPECT_EQ(page.pixels[0] & 0xFFFFFF, 0xFFFFFFu);
  // The first page takes the requested name; the second gets "-2" before the extension.
  std::string second = TempPath("print-2.png");
  EXPECT_TRUE(std::filesystem::exists(second));
  std::remove(out.c_str());
  std::remove(second.c_str());
}

}  // namespace
