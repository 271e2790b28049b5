// The studio's presenter picture: VRCardLink's keyed crop of a 1280 x 720
// picture from 1320 x 723 sources, and the conversion of a 720 x 486 card
// frame, each against a memcpy of its output frame. Every run cycles over 8
// frames so that neither side is cache-hot.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "CardPictures.h"
#include "VRCardLink.h"
#include "plat/media_test.h"

namespace {

constexpr int kW = 1280, kH = 720, kSourceW = 1320, kSourceH = 723, kFrames = 8;

// Card-like sources of the key's size: the synthetic card's 24-bit and Y U V
// pictures scaled by repetition (their content is what matters for the key).
struct Sources {
  std::vector<std::vector<std::uint8_t>> camera, key;
  Sources() {
    for (int f = 0; f < kFrames; ++f) {
      const auto rgb = plat::media::ExpectedCardRgb(720, 486, std::uint32_t(f));
      const auto yuv = plat::media::ExpectedCardYuv(720, 486, std::uint32_t(f));
      std::vector<std::uint8_t> c(std::size_t(kSourceW) * kSourceH * 3), k(c.size());
      for (int y = 0; y < kSourceH; ++y)
        for (int x = 0; x < kSourceW; ++x) {
          const std::size_t from = (std::size_t(y % 486) * 720 + std::size_t(x % 720)) * 3;
          const std::size_t to = (std::size_t(y) * kSourceW + std::size_t(x)) * 3;
          std::memcpy(&c[to], &rgb[from], 3);
          std::memcpy(&k[to], &yuv[from], 3);
        }
      camera.push_back(std::move(c));
      key.push_back(std::move(k));
    }
  }
};

const Sources& TheSources() {
  static const Sources sources;
  return sources;
}

void BM_MemcpyKeyedFrame(benchmark::State& state) {
  std::vector<std::vector<std::uint8_t>> frames(kFrames, std::vector<std::uint8_t>(std::size_t(kW) * kH * 3, 1));
  std::vector<std::uint8_t> out(frames[0].size());
  int i = 0;
  for (auto _ : state) {
    std::memcpy(out.data(), frames[std::size_t(i++ % kFrames)].data(), out.size());
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_MemcpyKeyedFrame);

void BM_MakeBothImageKeyed(benchmark::State& state) {
  const Sources& s = TheSources();
  std::vector<std::vector<char>> outs(kFrames, std::vector<char>(std::size_t(kW) * kH * 3));
  int i = 0;
  for (auto _ : state) {
    const std::size_t f = std::size_t(i++ % kFrames);
    VRCardLink_MakeBothImage(nullptr, outs[f].data(), kW, kH, const_cast<unsigned char*>(s.camera[f].data()),
                             const_cast<unsigned char*>(s.key[f].data()), kSourceW, kSourceH, 28, 0x0000FF00);
    benchmark::DoNotOptimize(outs[f].data());
  }
}
BENCHMARK(BM_MakeBothImageKeyed);

void BM_MemcpyCardFrame(benchmark::State& state) {
  std::vector<std::vector<std::uint8_t>> frames(kFrames, std::vector<std::uint8_t>(std::size_t(720) * 486 * 3, 1));
  std::vector<std::uint8_t> out(frames[0].size());
  int i = 0;
  for (auto _ : state) {
    std::memcpy(out.data(), frames[std::size_t(i++ % kFrames)].data(), out.size());
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_MemcpyCardFrame);

void BM_ConvertCardFrame(benchmark::State& state) {
  std::vector<std::vector<std::uint8_t>> frames;
  for (int f = 0; f < kFrames; ++f) frames.push_back(plat::media::CardFrameBytes(720, 486, std::uint32_t(f), 1440));
  plmt::vrcard::ConvertedFrame out;
  int i = 0;
  for (auto _ : state) {
    plmt::vrcard::ConvertFrame(frames[std::size_t(i++ % kFrames)].data(), 720, 486, 1440, &out);
    benchmark::DoNotOptimize(out.picture.data());
  }
}
BENCHMARK(BM_ConvertCardFrame);

}  // namespace

BENCHMARK_MAIN();
