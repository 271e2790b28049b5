/*
 * Splits a compressed frame into numbered fragments and rebuilds it on the other side. The
 * fragmenter copies the frame in Load and hands out pieces in order, each led by count, index and
 * data length. The reassembler keeps one frame at a time in cells placed by index, so fragments
 * may arrive in any order, and a higher frame number discards an unfinished frame.
 */
#include "VideoFrames.h"

#include <algorithm>
#include <cstring>

namespace video {

VideoFragmenter::VideoFragmenter() : frame_(kVideoMaxFrame) {}

void VideoFragmenter::Reset() {
  count_ = running_ = 0;
  total_ = remaining_ = 0;
  fragment_.fill(0);
}

int VideoFragmenter::Load(const void* data, int length) {
  Reset();
  if (!data || length <= 0 || length > kVideoMaxFrame) return 0;
  std::memcpy(frame_.data(), data, std::size_t(length));
  // 2,000 bytes make two full fragments of 768 and one of 464, so 3. The largest frame gives 200,
  // which fits the byte.
  count_ = std::uint8_t(length / kVideoFragmentData + (length % kVideoFragmentData ? 1 : 0));
  total_ = remaining_ = length;
  return count_;
}

// Call it once per index, ascending from 0: the running index and the remainder advance with each
// call, whatever index is passed.
bool VideoFragmenter::GetFragment(int index, void* destination, int* length) {
  if (index < 0 || index >= count_) return false;
  fragment_.fill(0);
  fragment_[0] = count_;
  fragment_[1] = running_;
  const int offset = index * kVideoFragmentData;
  const int n = remaining_ >= kVideoFragmentData ? kVideoFragmentData : remaining_;
  if (offset + n > total_) return false;
  std::memcpy(fragment_.data() + kVideoFragmentHeadSize, frame_.data() + offset, std::size_t(n));
  // Low byte first: 768 is written as 0, 3.
  fragment_[2] = std::uint8_t(n);
  fragment_[3] = std::uint8_t(n >> 8);
  remaining_ -= n;
  ++running_;
  *length = n + kVideoFragmentHeadSize;
  std::memcpy(destination, fragment_.data(), std::size_t(*length));
  return true;
}

FrameReassembly::FrameReassembly() : cells_(kVideoMaxFragments) {}

void FrameReassembly::Reset() {
  currentFrame_ = 0;
  fragmentCount_ = 0;
  // Old data stays in the cells but is out of reach while present is 0.
  for (Cell& cell : cells_) cell.present = 0, cell.length = 0;
}

bool FrameReassembly::AddFragment(std::uint32_t n, const std::uint8_t* fragment, int available,
                                  std::uint32_t fragmentLength) {
  // The length field must cover the head (a field below 4 would make the
  // data limit negative) and stay within one fragment.
  if (fragmentLength > std::uint32_t(kVideoFragmentHeadSize + kVideoFragmentData) ||
      fragmentLength < std::uint32_t(kVideoFragmentHeadSize))
    return false;
  if (!fragment || available < kVideoFragmentHeadSize) return false;
  VideoFragmentHead head;
  std::memcpy(&head, fragment, sizeof head);
  if (n < currentFrame_) {
    // At frame 500 a fragment of frame 3 resets the number and is dropped; the next one is
    // accepted. A step back of 20 or less counts as a late packet.
    if (currentFrame_ - n > 20) currentFrame_ = 0;  // the sender restarted its numbering
    return false;
  }
  if (n > currentFrame_) {
    Reset();
    fragmentCount_ = head.total;
    if (head.total == 0 || head.total > kVideoMaxFragments) return false;
  }
  if (head.index >= kVideoMaxFragments) return false;
  if (head.dataLength > kVideoFragmentData || head.dataLength > int(fragmentLength) - kVideoFragmentHeadSize ||
      head.dataLength > available - kVideoFragmentHeadSize)
    return false;
  // Set only after all checks, so a bad first fragment leaves the number at 0 and the next good
  // one starts the frame afresh.
  currentFrame_ = n;
  Cell& cell = cells_[head.index];
  cell.present = 1;
  cell.length = head.dataLength;
  std::memcpy(cell.data.data(), fragment + kVideoFragmentHeadSize, head.dataLength);
  return true;
}

bool FrameReassembly::Assemble(std::uint8_t* out, int capacity, int* length) const {
  *length = 0;
  if (fragmentCount_ <= 0 || fragmentCount_ > kVideoMaxFragments) return false;
  int used = 0;
  for (int i = 0; i < fragmentCount_; ++i) {
    const Cell& cell = cells_[std::size_t(i)];
    // A gap ends the attempt, but the cells stay as they are for the next fragment.
    if (!cell.present) return false;
    if (used + cell.length > capacity) return false;
    std::memcpy(out + used, cell.data.data(), cell.length);
    used += cell.length;
  }
  *length = used;
  return true;
}

}  // namespace video
