// Window areas as 24-bit BMP files (bottom-up rows, blue, green, red).
#include "ScreenSnapshot.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "plat/files.h"

namespace {

// Copies a rectangle of a window's device context through a memory bitmap into one buffer laid out
// as a complete BMP file, then writes that buffer in a single call. SnapshotFileSize checks the
// dimensions and fixes the buffer's length before GDI is touched, and Put16 and Put32 fill the
// header fields inside it. The device contexts and the bitmap are released before the file is
// opened, so a file error leaves no GDI object to undo.
constexpr std::uint32_t kHeaderBytes = 54;

void Put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
  b[at] = std::uint8_t(v), b[at + 1] = std::uint8_t(v >> 8);
}
void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
}

}  // namespace

std::uint64_t SnapshotFileSize(int width, int height) {
  if (width <= 0 || height <= 0) return 0;
  // Each row is padded to a multiple of four bytes: a width of 5 gives 15 bytes, and 15 + 3 = 18
  // masked to 16. With a height of 2 the file is 54 + 32 = 86 bytes.
  const std::uint64_t stride = (std::uint64_t(width) * 3 + 3) & ~std::uint64_t(3);
  const std::uint64_t size = kHeaderBytes + stride * std::uint64_t(height);
  // The size field in the header has 32 bits, so a larger picture is refused with 0 instead of
  // being stored with a wrapped size.
  return size > 0xFFFFFFFFull ? 0 : size;
}

int ScreenSnapshot::SaveWindowArea(HWND window, int left, int top, int right, int bottom, const std::string& path) {
  // An inverted rectangle would make a wrapped, huge picture.
  if (right <= left || bottom <= top) return 0;
  const int width = right - left;
  const int height = bottom - top;
  const std::uint64_t fileSize = SnapshotFileSize(width, height);
  if (fileSize == 0) return 0;
  // 1.
  HDC source = GetDC(window);
  if (!source) return 0;
  HDC memory = CreateCompatibleDC(source);
  // Made from source, not memory: a new memory DC holds a monochrome bitmap, and one compatible
  // with it would lose the colours.
  HBITMAP bitmap = memory ? CreateCompatibleBitmap(source, width, height) : nullptr;
  std::vector<std::uint8_t> block;
  bool drawn = false;
  if (bitmap) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, source, left, top, SRCCOPY);
    // GetDIBits requires that the bitmap is not selected into a device context, so the old one
    // goes back first.
    SelectObject(memory, old);
    // 2.
    block.assign(std::size_t(fileSize), 0);
    block[0] = 'B', block[1] = 'M';
    Put32(block, 2, std::uint32_t(fileSize));
    Put32(block, 10, kHeaderBytes);
    Put32(block, 14, 40);
    Put32(block, 18, std::uint32_t(width));
    Put32(block, 22, std::uint32_t(height));
    Put16(block, 26, 1);
    Put16(block, 28, 24);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    drawn = GetDIBits(memory, bitmap, 0, UINT(height), block.data() + kHeaderBytes, &info, DIB_RGB_COLORS) != 0;
  }
  if (bitmap) DeleteObject(bitmap);
  if (memory) DeleteDC(memory);
  ReleaseDC(window, source);
  if (!drawn) return 0;
  // 3. A file only when all of it was written: a short write removes the
  // part this call created.
  const std::string file = plat::ResolvePath(path);
  std::FILE* out = std::fopen(file.c_str(), "wb");
  if (!out) return 0;
  const bool whole = std::fwrite(block.data(), 1, block.size(), out) == block.size();
  const bool closed = std::fclose(out) == 0;
  if (whole && closed) return 1;
  std::error_code ignored;
  if (std::filesystem::is_regular_file(file, ignored)) std::filesystem::remove(file, ignored);
  return 0;
}
