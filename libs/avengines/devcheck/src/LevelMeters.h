// The two level rules of the device check, kept apart from any device so
// that they can be tried on plain buffers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace devcheck {

// The floor and start value of the loopback bar's scale. Without a floor a
// long silence would lower the scale to zero and the bar would divide by it.
inline constexpr float kWaveLevelScaleFloor = 1.0f;

// The bar (0..100) of the wave loopback for one 16-bit buffer: the square root
// of the summed magnitude of its first 160 samples over a scale that rises at
// once to loud input and relaxes by 0.001 per buffer.
int WaveLoopbackLevel(const std::int16_t* samples, std::size_t count, float* scale);

// The level meter's value (0..100) of an 8-bit buffer: the mean distance of
// the bytes from 127, times 100 / 127.
int EightBitLevel(const std::uint8_t* bytes, std::size_t count);

}  // namespace devcheck
