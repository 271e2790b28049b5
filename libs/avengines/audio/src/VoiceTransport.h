// The data path of PLMTAudio: every engine packet of the own microphone
// wrapped in a VoicePacketHeader and sent on relay channel 1; every packet of
// channel 1 handed to the engine channel of its sender, who must hold one of
// the seven slots of the channel table; loss counting, levels, volume notices.
//
// Threads: SendPacket runs on the engine's thread (the send buffer and the
// sequence are its alone); Receive on the relay's receive thread; the table
// and the callback lists change on the caller's thread. One lock guards the
// table, the callback lists and the slots' counters.
#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "VoicePacket.h"
#include "plat/voiceengine.h"
#include "plat/win.h"

namespace audio {

inline constexpr UINT kMicVolumeChanged = 6570;  // WM_VOLUME_CHANGED of the microphone
inline constexpr UINT kSpkVolumeChanged = 6571;  // WM_VOLUME_CHANGED of the speaker

using DecibelCallback = void (*)(const char* userId, int level);
using LogFn = std::function<void(const std::string& line)>;

struct VoiceChannelEntry {
  int level = 0;
  DWORD lastReceiveTick = 0;
  int channel = -1;
  bool inUse = false;
  std::string userId;
  std::uint32_t lastSequence = 0;
  std::uint32_t lost = 0;
  // Counts the packets missing before `sequence`; a step back (the sender
  // started again) starts the count again.
  void CountSequence(std::uint32_t sequence);
};

class VoiceChannelTable {
 public:
  static constexpr int kSlots = 7;
  VoiceChannelTable(VoiceEngineLib& engine, LogFn log) : engine_(engine), log_(std::move(log)) {}
  int FindUser(const std::string& userId) const;
  int AddUser(const std::string& userId);
  void RemoveUser(const std::string& userId);
  void RemoveAll();
  VoiceChannelEntry& operator[](int slot) { return slots_[std::size_t(slot)]; }
  const VoiceChannelEntry& operator[](int slot) const { return slots_[std::size_t(slot)]; }

 private:
  void Free(VoiceChannelEntry& entry);
  VoiceEngineLib& engine_;
  LogFn log_;
  std::array<VoiceChannelEntry, kSlots> slots_{};
};

class CVoiceTransport final : public VoiceTransportBase {
 public:
  using SendFn = std::function<void(const void* packet, int length)>;
  CVoiceTransport(VoiceEngineLib& engine, SendFn send, LogFn log);

  // The engine's send operation (its thread).
  int SendPacket(int channel, const void* data, int length) override;
  // Channel 1's receive function (the relay thread).
  void Receive(const char* senderId, const void* payload, int length);
  // Registers a level callback (local: the own level, else remote users').
  void AddCallback(DecibelCallback callback, bool local);
  void ClearCallbacks();
  // Starts a send run: the sequence begins at 1 again.
  void BeginSending() { sendSequence_ = 1; }

  int LossPercent(const std::string& userId, unsigned* received, unsigned* lost);

  std::mutex lock;  // the library's one lock
  VoiceChannelTable table;
  std::atomic<bool> started{false};
  std::atomic<int> micMute{0}, spkMute{0}, dataSend{1}, alwaysSend{0}, ignoreMute{0};
  std::atomic<HWND> micWindow{nullptr}, spkWindow{nullptr};
  std::string ownUserId;
  std::atomic<DWORD> lastSendTick{0};

 private:
  VoiceEngineLib& engine_;
  SendFn send_;
  std::vector<DecibelCallback> localCallbacks_, remoteCallbacks_;
  std::uint32_t sendSequence_ = 1;
  int lastMicVolume_ = 0, lastSpkVolume_ = 0;
  std::array<std::uint8_t, kVoiceHeaderSize + kVoiceMaxData> sendBuffer_{};
};

}  // namespace audio
