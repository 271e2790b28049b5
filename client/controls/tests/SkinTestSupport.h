// Pictures made in memory, pixels read back from windows and memory
// contexts, and a scratch folder for the skinned-control tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "plat/afx.h"
#include "plat/resource.h"

namespace skintest {

inline constexpr COLORREF kMagenta = RGB(255, 0, 255);

using PixelFn = std::function<COLORREF(int x, int y)>;

// Calls pixel once per position, row by row from y = 0, and stores the result as opaque 32-bit
// values.
inline plat::Image MakeImage(int width, int height, const PixelFn& pixel) {
  plat::Image image;
  image.width = width;
  image.height = height;
  // Widening before the multiplication keeps the product from overflowing int.
  image.pixels.resize(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // A COLORREF has red in its low byte, while the image wants alpha, red, green, blue from the
      // top down. RGB(255, 0, 0) is 0x000000FF and is stored as 0xFFFF0000.
      const COLORREF c = pixel(x, y);
      image.pixels[static_cast<std::size_t>(y) * width + x] =
          0xFF000000u | (std::uint32_t{GetRValue(c)} << 16) | (std::uint32_t{GetGValue(c)} << 8) | GetBValue(c);
    }
  }
  return image;
}

// The caller owns the handle and has to release it with DeleteObject, as MemoryCanvas does.
inline HBITMAP MakeBitmap(int width, int height, const PixelFn& pixel) {
  return plat::CreateBitmapFromImage(MakeImage(width, height, pixel));
}

// Registers a bitmap resource of the program from an image.
inline void RegisterBitmapResource(UINT id, const plat::Image& image) {
  // The resource holds a bare pointer into the encoded bytes, so the buffers are kept until the
  // program ends. Each sits behind its own unique_ptr and stays put when this vector grows.
  static std::vector<std::unique_ptr<std::vector<std::uint8_t>>> keep;
  auto bytes = std::make_unique<std::vector<std::uint8_t>>();
  plat::EncodeBmp(image, bytes.get());
  plat::BinaryResource resource;
  resource.kind = plat::ResourceKind::Bitmap;
  resource.id = id;
  resource.bytes = bytes->data();
  resource.size = bytes->size();
  plat::RegisterBinary(resource);
  keep.push_back(std::move(bytes));
}

// Colour of a pixel of a top-level window's surface, after painting.
inline COLORREF WindowPixel(HWND topLevel, int x, int y) {
  // Lets waiting paint messages run first, otherwise the surface could still show the previous
  // picture.
  plat::PumpPending();
  plat::WindowPixels pixels;
  // CLR_INVALID has a non-zero top byte, so it can't be mistaken for a colour made by RGB.
  if (!plat::GetWindowPixels(topLevel, &pixels) || x < 0 || y < 0 || x >= pixels.width || y >= pixels.height) {
    return CLR_INVALID;
  }
  // Rows are stepped by stride, not width, because they may be padded: a stride of 48 bytes is 12
  // pixels even if the window is 10 wide.
  const std::uint32_t v =
      pixels.bits[static_cast<std::size_t>(y) * static_cast<std::size_t>(pixels.strideBytes / 4) + x];
  return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

// A memory context holding a fresh bitmap filled with one colour.
class MemoryCanvas {
 public:
  MemoryCanvas(int width, int height, COLORREF fill) {
    dc = CreateCompatibleDC(nullptr);
    bitmap = MakeBitmap(width, height, [fill](int, int) { return fill; });
    old = SelectObject(dc, bitmap);
  }
  // The old bitmap goes back first, since a bitmap still selected into a context can't be deleted.
  ~MemoryCanvas() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  COLORREF At(int x, int y) const { return GetPixel(dc, x, y); }
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
};

// A fresh folder removed at the end of the test.
class ScratchFolder {
 public:
  ScratchFolder() {
    // An array and not a pointer to a literal, because mkdtemp writes the chosen name over the six
    // X characters.
    char pattern[] = "/tmp/plmt_skin_XXXXXX";
    path = mkdtemp(pattern);
  }
  ~ScratchFolder() {
    // The error_code overload reports a failed removal here instead of throwing out of the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::string File(const std::string& name) const { return path + "/" + name; }
  std::string SaveBmp(const std::string& name, const plat::Image& image) const {
    const std::string file = File(name);
    plat::SaveImageFile(file, image, plat::ImageFormat::Bmp);
    return file;
  }
  std::string path;
};

inline std::string SkinPicture(const std::string& name) { return std::string(PLMT_TEST_DATA_DIR) + "/skin/" + name; }

// A top-level pane that records the messages posted to it.
class RecordingPane : public CWnd {
 public:
  struct Posted {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
  };
  BOOL CreatePane(int width, int height) {
    return CreateEx(0, AfxRegisterWndClass(0, nullptr, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))), "pane",
                    WS_POPUP | WS_VISIBLE, CRect(0, 0, width, height), nullptr, 0);
  }
  std::vector<Posted> posted;
  // Returns copies in order of arrival.
  std::vector<Posted> Of(UINT message) const {
    std::vector<Posted> out;
    for (const auto& p : posted) {
      if (p.message == message) out.push_back(p);
    }
    return out;
  }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // Scroll messages lie below WM_USER and so are named separately. Recording happens before the
    // base class handles the message, and covers sent messages as well as posted ones.
    if (message >= WM_USER || message == WM_HSCROLL || message == WM_VSCROLL) posted.push_back({message, wParam, lParam});
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

}  // namespace skintest
