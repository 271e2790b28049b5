// The presenter picture on the screen: the keyed 1280 x 720 picture drawn into
// a layered colour-keyed window of that size and the display's composition of
// it over a full-screen picture window, step by step and together with the key
// itself (studio_bench.cpp times the key and the memcpy it is compared with).
// The headless display composes in memory as the screen would.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "VRCardLink.h"
#include "plat/display.h"
#include "plat/gdi.h"
#include "plat/media_test.h"
#include "plat/win.h"

namespace {

constexpr int kW = 1280, kH = 720, kSourceW = 1320, kSourceH = 723, kFrames = 8;
constexpr COLORREF kKey = RGB(0, 255, 0);

LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }

// The screen with the stage picture at the back and the presenter window in front.
struct Stage {
  HWND picture = nullptr, presenter = nullptr;
  BITMAPINFO info{};
  std::vector<std::vector<std::uint8_t>> camera, key;
  std::vector<std::vector<char>> keyed;
  plat::Image screen;

  Stage() {
    setenv("PLMT_DISPLAY", "headless", 1);
    plat::SetScreenSize(kW, kH);
    plat::StartDisplay();
    WNDCLASSA cls{};
    cls.lpfnWndProc = Proc;
    cls.lpszClassName = "ComposeBenchWindow";
    RegisterClassA(&cls);
    picture = CreateWindowExA(0, cls.lpszClassName, "", WS_POPUP | WS_VISIBLE, 0, 0, kW, kH, nullptr, nullptr, nullptr,
                              nullptr);
    presenter = CreateWindowExA(WS_EX_LAYERED | WS_EX_TOPMOST, cls.lpszClassName, "", WS_POPUP | WS_VISIBLE, 0, 0, kW,
                                kH, nullptr, nullptr, nullptr, nullptr);
    SetLayeredWindowAttributes(presenter, kKey, 255, LWA_COLORKEY);
    info.bmiHeader = plat::media::RgbFrameHeader(kW, kH);
    // The stage picture: the synthetic picture, drawn once.
    const std::vector<std::uint8_t> back = plat::media::SyntheticPicture(kW, kH, 0);
    Draw(picture, back.data());
    // Card-like sources of the key's size (as studio_bench.cpp makes them).
    for (int f = 0; f < kFrames; ++f) {
      const auto rgb = plat::media::ExpectedCardRgb(720, 486, std::uint32_t(f));
      const auto yuv = plat::media::ExpectedCardYuv(720, 486, std::uint32_t(f));
      std::vector<std::uint8_t> c(std::size_t(kSourceW) * kSourceH * 3), k(c.size());
      for (int y = 0; y < kSourceH; ++y)
        for (int x = 0; x < kSourceW; ++x)
          for (int b = 0; b < 3; ++b) {
            const std::size_t from = (std::size_t(y % 486) * 720 + std::size_t(x % 720)) * 3 + std::size_t(b);
            const std::size_t to = (std::size_t(y) * kSourceW + std::size_t(x)) * 3 + std::size_t(b);
            c[to] = rgb[from];
            k[to] = yuv[from];
          }
      camera.push_back(std::move(c));
      key.push_back(std::move(k));
      keyed.emplace_back(std::size_t(kW) * kH * 3);
      MakeKeyed(std::size_t(f));
    }
  }
  void MakeKeyed(std::size_t f) {
    VRCardLink_MakeBothImage(nullptr, keyed[f].data(), kW, kH, camera[f].data(), key[f].data(), kSourceW, kSourceH, 28,
                             kKey);
  }
  // A bottom-up 24-bit 1280 x 720 picture into a window, as its frame handler draws it.
  void Draw(HWND window, const void* bits) {
    HDC dc = GetDC(window);
    SetDIBitsToDevice(dc, 0, 0, kW, kH, 0, 0, 0, kH, bits, &info, DIB_RGB_COLORS);
    ReleaseDC(window, dc);
  }
  void Compose() { plat::CaptureScreen(&screen); }
};

Stage& TheStage() {
  static Stage stage;
  return stage;
}

void BM_DrawKeyedIntoLayeredWindow(benchmark::State& state) {
  Stage& s = TheStage();
  int i = 0;
  for (auto _ : state) s.Draw(s.presenter, s.keyed[std::size_t(i++ % kFrames)].data());
}
BENCHMARK(BM_DrawKeyedIntoLayeredWindow);

void BM_ComposeScreen(benchmark::State& state) {
  Stage& s = TheStage();
  for (auto _ : state) {
    s.Compose();
    benchmark::DoNotOptimize(s.screen.pixels.data());
  }
}
BENCHMARK(BM_ComposeScreen);

// The whole presenter path of one frame: key, draw, compose.
void BM_KeyDrawCompose(benchmark::State& state) {
  Stage& s = TheStage();
  int i = 0;
  for (auto _ : state) {
    const std::size_t f = std::size_t(i++ % kFrames);
    s.MakeKeyed(f);
    s.Draw(s.presenter, s.keyed[f].data());
    s.Compose();
    benchmark::DoNotOptimize(s.screen.pixels.data());
  }
}
BENCHMARK(BM_KeyDrawCompose);

}  // namespace
