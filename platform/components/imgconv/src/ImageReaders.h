// The readers behind PLMTImgConv: bytes in, an RGB image out. Every size and
// count is checked against the bytes before use; a refusal is an empty optional.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace imgconv {

// The largest picture taken: 64 M pixels (192 MB of RGB).
inline constexpr std::uint64_t kMaxPixels = 64ull * 1024 * 1024;

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // top-down rows of width * 3 bytes
};

std::optional<RgbImage> ReadPcx(const std::uint8_t* data, std::size_t size);
std::optional<RgbImage> ReadWbmp(const std::uint8_t* data, std::size_t size);
std::optional<RgbImage> ReadPnm(const std::uint8_t* data, std::size_t size);
std::optional<RgbImage> ReadJpeg2000(const std::uint8_t* data, std::size_t size);

// A 24-bit bottom-up BMP file of the image.
std::vector<std::uint8_t> EncodeBmp(const RgbImage& image);

// Sizes within limits: both positive and their product at most kMaxPixels.
bool IsTakenSize(std::uint64_t width, std::uint64_t height);

}  // namespace imgconv
