// Cutting a compressed frame into fragments and putting received fragments
// back together. Both sides keep to the limits of VideoPacket.h: at most 200
// fragments of 768 bytes.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "VideoPacket.h"

namespace video {

// One frame (at most 153,600 bytes) handed out fragment by fragment.
class VideoFragmenter {
 public:
  VideoFragmenter();
  // Copies the frame; the number of fragments (0 for an empty or oversized frame).
  int Load(const void* data, int length);
  // Writes fragment `index` (head + data) to destination (room for 772 bytes);
  // false past the last one.
  bool GetFragment(int index, void* destination, int* length);
  void Reset();

 private:
  std::uint8_t count_ = 0;
  std::uint8_t running_ = 0;
  std::vector<std::uint8_t> frame_;  // kVideoMaxFrame bytes, allocated once
  int total_ = 0;
  int remaining_ = 0;
  std::array<std::uint8_t, 4100> fragment_{};
};

// The fragments of the current frame of one sender.
class FrameReassembly {
 public:
  FrameReassembly();
  // `fragment` holds `available` bytes; `fragmentLength` is the header's field.
  bool AddFragment(std::uint32_t frameNumber, const std::uint8_t* fragment, int available,
                   std::uint32_t fragmentLength);
  // Appends the cells in index order; false while one is missing.
  bool Assemble(std::uint8_t* out, int capacity, int* length) const;
  void Reset();
  std::uint32_t CurrentFrame() const { return currentFrame_; }
  int FragmentCount() const { return fragmentCount_; }

 private:
  struct Cell {
    std::uint32_t present = 0;
    std::uint16_t length = 0;
    std::array<std::uint8_t, kVideoFragmentData> data{};
  };
  std::uint32_t currentFrame_ = 0;
  int fragmentCount_ = 0;
  std::vector<Cell> cells_;  // 200
};

}  // namespace video
