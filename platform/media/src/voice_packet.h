// The voice engine's packets (header layout in plat/voiceengine.h) and the
// per-channel playout buffer. Plain logic over bytes: no devices, no threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "plat/voiceengine.h"

namespace plat::media {

struct VoicePacket {
  std::uint16_t sequence = 0;
  std::uint32_t timestamp = 0;  // in 16 kHz samples
  bool silence = false;         // a discontinuous-transmission frame
  std::uint8_t level = 0;
  std::vector<std::uint8_t> payload;  // one Opus frame
};

constexpr std::uint32_t kVoiceSamplesPerPacket = 320;  // 20 ms at 16 kHz

// Writes header and payload; returns the packet length, 0 when it would
// exceed the packet limit.
std::size_t WriteVoicePacket(const VoicePacket& packet, std::uint8_t* out, std::size_t capacity);
// Reads a received packet; false for anything that is not one whole packet
// of this layout within the limit.
bool ParseVoicePacket(const void* data, std::size_t length, VoicePacket* out);

// Received packets of one channel, in sequence order. Bounded: it holds at
// most kCapacity packets (200 ms); a late or repeated packet is dropped; a
// jump in sequence or time restarts it rather than making it wait or grow.
class PlayoutBuffer {
 public:
  static constexpr std::size_t kCapacity = 10;
  static constexpr int kMaxSequenceStep = 50;             // packets (one second)
  static constexpr std::uint32_t kMaxTimeStep = 16000;    // samples (one second) beyond the sequence's time

  enum class Added { kQueued, kRestarted, kLate, kDuplicate };
  Added Add(VoicePacket packet);

  enum class Next { kPacket, kConceal, kNothing };
  // The frame to play now: the expected packet, a gap to conceal (a later
  // packet is waiting), or nothing (the sender is quiet or not there). After
  // nothing was played, the next packet waiting plays at once: the frames
  // missing before it are not concealed after their time.
  Next Take(VoicePacket* packet);

  void Clear();
  std::size_t Size() const { return packets_.size(); }

 private:
  bool started_ = false;
  bool dry_ = false;  // the last Take found nothing
  // Sequences unwrapped to 64 bits around the expected one: map order is play order.
  std::int64_t expected_ = 0;
  std::int64_t lastSequence_ = 0;
  std::uint32_t lastTimestamp_ = 0;
  std::map<std::int64_t, VoicePacket> packets_;
  void Restart(VoicePacket packet);
};

}  // namespace plat::media
