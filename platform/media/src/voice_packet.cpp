// Voice packets and the playout buffer (see voice_packet.h).
#include "voice_packet.h"

#include <algorithm>
#include <cstring>

namespace plat::media {

namespace {
void Put16(std::uint8_t* p, std::uint16_t v) { p[0] = std::uint8_t(v), p[1] = std::uint8_t(v >> 8); }
void Put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(v >> (8 * i));
}
std::uint16_t Get16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
std::uint32_t Get32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}
constexpr std::size_t kHeader = VoicePacketLayout::kHeaderBytes;
}  // namespace

std::size_t WriteVoicePacket(const VoicePacket& packet, std::uint8_t* out, std::size_t capacity) {
  const std::size_t total = kHeader + packet.payload.size();
  if (total > std::size_t(VoicePacketLayout::kMaxPacketBytes) || total > capacity) return 0;
  out[0] = VoicePacketLayout::kVersion;
  out[1] = packet.silence ? 1 : 0;
  Put16(out + 2, packet.sequence);
  Put32(out + 4, packet.timestamp);
  Put16(out + 8, std::uint16_t(packet.payload.size()));
  out[10] = packet.level;
  out[11] = 0;
  if (!packet.payload.empty()) std::memcpy(out + kHeader, packet.payload.data(), packet.payload.size());
  return total;
}

bool ParseVoicePacket(const void* data, std::size_t length, VoicePacket* out) {
  if (!data || length < kHeader || length > std::size_t(VoicePacketLayout::kMaxPacketBytes)) return false;
  const auto* p = static_cast<const std::uint8_t*>(data);
  if (p[0] != VoicePacketLayout::kVersion || (p[1] & ~1u) != 0 || p[10] > 9) return false;
  const std::size_t payload = Get16(p + 8);
  if (payload == 0 || kHeader + payload != length) return false;
  out->silence = p[1] & 1;
  out->sequence = Get16(p + 2);
  out->timestamp = Get32(p + 4);
  out->level = p[10];
  out->payload.assign(p + kHeader, p + length);
  return true;
}

void PlayoutBuffer::Clear() {
  started_ = false;
  dry_ = false;
  packets_.clear();
}

void PlayoutBuffer::Restart(VoicePacket packet) {
  packets_.clear();
  started_ = true;
  dry_ = false;
  expected_ = packet.sequence;
  lastSequence_ = expected_;
  lastTimestamp_ = packet.timestamp;
  packets_.emplace(expected_, std::move(packet));
}

PlayoutBuffer::Added PlayoutBuffer::Add(VoicePacket packet) {
  if (!started_) {
    Restart(std::move(packet));
    return Added::kQueued;
  }
  // The sequence nearest to the expected one with these low 16 bits.
  const std::int64_t sequence = expected_ + std::int16_t(std::uint16_t(packet.sequence - std::uint16_t(expected_)));
  const std::int64_t step = sequence - lastSequence_;
  const std::int64_t timeGap = std::int64_t(std::int32_t(packet.timestamp - lastTimestamp_)) -
                               step * std::int64_t(kVoiceSamplesPerPacket);
  if (step > kMaxSequenceStep || step < -kMaxSequenceStep || timeGap > std::int64_t(kMaxTimeStep) ||
      timeGap < -std::int64_t(kMaxTimeStep)) {
    Restart(std::move(packet));
    return Added::kRestarted;
  }
  if (sequence < expected_) return Added::kLate;
  if (packets_.count(sequence)) return Added::kDuplicate;
  if (sequence > lastSequence_) {
    lastSequence_ = sequence;
    lastTimestamp_ = packet.timestamp;
  }
  packets_.emplace(sequence, std::move(packet));
  // Full: the oldest frames give way; play goes on from the oldest kept.
  while (packets_.size() > kCapacity) packets_.erase(packets_.begin());
  if (packets_.begin()->first > expected_ && packets_.size() == kCapacity) expected_ = packets_.begin()->first;
  return Added::kQueued;
}

PlayoutBuffer::Next PlayoutBuffer::Take(VoicePacket* packet) {
  if (packets_.empty()) {
    dry_ = true;
    return Next::kNothing;
  }
  auto first = packets_.begin();
  // After silence was played, frames missing before the first waiting one
  // had their time already (a sender sends nothing while quiet): concealing
  // them now would only delay the speech that has come.
  if (dry_) expected_ = std::max(expected_, first->first);
  dry_ = false;
  if (first->first == expected_) {
    *packet = std::move(first->second);
    packets_.erase(first);
    ++expected_;
    return Next::kPacket;
  }
  ++expected_;  // the expected frame is missing and a later one waits
  return Next::kConceal;
}

}  // namespace plat::media
