/*
 * Reduces sample buffers to levels from 0 to 100, with the caller's scale as the only state kept
 * between buffers.
 */
#include "LevelMeters.h"

#include <algorithm>
#include <cmath>

namespace devcheck {

int WaveLoopbackLevel(const std::int16_t* samples, std::size_t count, float* scale) {
  double sum = 0;
  for (std::size_t i = 0; i < std::min<std::size_t>(count, 160); ++i) sum += std::abs(int(samples[i]));
  const double amplitude = std::sqrt(sum);
  while (amplitude / *scale > 100) *scale += 1;
  *scale = std::max(kWaveLevelScaleFloor, *scale - 0.001f);
  return std::min(100, int(amplitude / *scale));
}

int EightBitLevel(const std::uint8_t* bytes, std::size_t count) {
  if (count == 0) return 0;
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < count; ++i) sum += bytes[i] > 126 ? bytes[i] - 127u : 127u - bytes[i];
  // Both divisions drop fractions: bytes all at 255 have a mean of 128, and 12800 / 127 gives 100.
  return int(sum / count * 100 / 127);
}

}  // namespace devcheck
