// Drawing speed: a full repaint of a 1024x734 skinned window (tiled background,
// 40 child bitmaps and text) and SRCCOPY blit throughput against memcpy.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "plat/gdi.h"

namespace {

// Draws a window-like picture into memory bitmaps and times it, then times a plain copy of a
// picture that size through the drawing layer and through memcpy. Scene builds the device
// contexts, bitmaps and font once, outside the timed loops, and Repaint draws with them. The blit
// benchmark uses the scene's screen only as a source. Both copy benchmarks count the same bytes
// per pass, so their throughputs compare directly.
constexpr int kW = 1024, kH = 734;

// The positive height makes the rows run bottom-up, so the first row in memory is the lowest one
// drawn. `bits` receives the pixel memory, which lives as long as the bitmap; the caller deletes
// the bitmap.
HBITMAP Section(int w, int h, void** bits) {
  BITMAPINFO bi{};
  bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), w, h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  return CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, bits, nullptr, 0);
}

struct Scene {
  HDC screen = nullptr, tile = nullptr, child = nullptr;
  HBITMAP screenBm = nullptr, tileBm = nullptr, childBm = nullptr;
  HFONT font = nullptr;

  Scene() {
    void* bits = nullptr;
    screen = CreateCompatibleDC(nullptr);
    screenBm = Section(kW, kH, &bits);
    SelectObject(screen, screenBm);
    tile = CreateCompatibleDC(nullptr);
    tileBm = Section(64, 64, &bits);
    auto* t = static_cast<std::uint32_t*>(bits);
    // A ramp over the columns: the last one adds 63 to each channel, giving 0x5F6F7F, so no
    // channel overflows into the next.
    for (int i = 0; i < 64 * 64; ++i) t[i] = 0x203040u + std::uint32_t(i % 64) * 0x010101u;
    SelectObject(tile, tileBm);
    child = CreateCompatibleDC(nullptr);
    childBm = Section(96, 48, &bits);
    auto* c = static_cast<std::uint32_t*>(bits);
    // The first 6 columns and first 4 rows in memory get magenta, the colour Repaint passes as
    // transparent. It reads the same as a pixel and as RGB(255, 0, 255), though the two order red
    // and blue differently.
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 96; ++x) c[y * 96 + x] = (x < 6 || y < 4) ? 0xFF00FFu : 0x4080C0u + std::uint32_t(x);
    SelectObject(child, childBm);
    LOGFONT lf{};
    // A negative height asks for the character height, not the cell height.
    lf.lfHeight = -12;
    std::strcpy(lf.lfFaceName, "Arial");
    font = CreateFontIndirect(&lf);
    SelectObject(screen, font);
    SetBkMode(screen, TRANSPARENT);
  }
  ~Scene() {
    // The contexts go first, because a bitmap or font should not be deleted while it is still
    // selected into one.
    DeleteDC(screen);
    DeleteDC(tile);
    DeleteDC(child);
    DeleteObject(screenBm);
    DeleteObject(tileBm);
    DeleteObject(childBm);
    DeleteObject(font);
  }

  void Repaint() {
    // 12 rows of 16 tiles make 192 blits. The last row starts at 704 and would reach 768, so it is
    // cut off at the bitmap's edge, 734.
    for (int y = 0; y < kH; y += 64)
      for (int x = 0; x < kW; x += 64) BitBlt(screen, x, y, 64, 64, tile, 0, 0, SRCCOPY);
    for (int i = 0; i < 40; ++i) {
      // Eight columns by five rows: i = 39 gives x = 885 and y = 580, so the last child and its
      // text, down to y = 650, still fit.
      int x = 10 + (i % 8) * 125, y = 20 + (i / 8) * 140;
      // Children alternate between a plain and a colour-keyed copy, 20 of each, so both paths
      // weigh in the result.
      if (i % 2) {
        BitBlt(screen, x, y, 96, 48, child, 0, 0, SRCCOPY);
      } else {
        TransparentBlt(screen, x, y, 96, 48, child, 0, 0, 96, 48, RGB(255, 0, 255));
      }
      RECT r{x, y + 52, x + 110, y + 70};
      DrawText(screen, "Participant name", -1, &r, DT_SINGLELINE | DT_CENTER | DT_END_ELLIPSIS);
    }
    RECT caption{0, 0, kW, 18};
    DrawText(screen, "Conference room - 40 participants", -1, &caption, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
  }
};

void BM_FullRepaint(benchmark::State& state) {
  Scene scene;
  scene.Repaint();  // warm the glyph cache
  for (auto _ : state) {
    scene.Repaint();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMillisecond);

void BM_SrcCopyBlit(benchmark::State& state) {
  Scene scene;
  HDC dst = CreateCompatibleDC(nullptr);
  void* bits = nullptr;
  HBITMAP dstBm = Section(kW, kH, &bits);
  SelectObject(dst, dstBm);
  for (auto _ : state) {
    BitBlt(dst, 0, 0, kW, kH, scene.screen, 0, 0, SRCCOPY);
    benchmark::ClobberMemory();
  }
  // The cast comes first so that the product is worked out in 64 bits; one pass is 1024 * 734 * 4
  // = 3,006,464 bytes.
  state.SetBytesProcessed(std::int64_t(state.iterations()) * kW * kH * 4);
  DeleteDC(dst);
  DeleteObject(dstBm);
}
BENCHMARK(BM_SrcCopyBlit)->Unit(benchmark::kMicrosecond);

void BM_Memcpy(benchmark::State& state) {
  // Both vectors are filled here, so their memory has been written before timing starts.
  std::vector<std::uint32_t> a(size_t(kW) * kH, 1), b(size_t(kW) * kH);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size() * 4);
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * kW * kH * 4);
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
