/*
 * Carries voice between the engine and a send function, giving each remote user a slot with its
 * own engine channel. Outgoing data passes the mute gate in SendPacket, gets a header with
 * sequence and level, and goes to send_. Incoming data is parsed, matched to its sender's slot and
 * handed to that slot's channel, while the sequence numbers feed the loss figures. AddUser has to
 * come first, because packets from unknown senders are dropped. The table takes no lock itself;
 * Receive and LossPercent hold `lock` around their use of it.
 */
#include "VoiceTransport.h"

#include <cstdio>
#include <cstring>

#include "plat/clock.h"
#include "plat/text.h"

namespace audio {

void VoiceChannelEntry::CountSequence(std::uint32_t sequence) {
  // 0 means nothing received yet. Starting from the first number seen keeps a late join from
  // counting as loss: a first packet of 500 gives a step of 0.
  if (lastSequence == 0) lastSequence = sequence;
  if (sequence < lastSequence) {
    // The sender started again (its sequence begins at 1 at every start).
    lost = 0;
  } else if (const std::uint32_t step = sequence - lastSequence; step > 1) {
    lost += step;
  }
  lastSequence = sequence;
}

// Ids match without regard to case, and free slots are skipped.
int VoiceChannelTable::FindUser(const std::string& userId) const {
  for (int i = 0; i < kSlots; ++i)
    if (slots_[std::size_t(i)].inUse && plat::EqualsNoCase(slots_[std::size_t(i)].userId, userId)) return i;
  return -1;
}

void VoiceChannelTable::Free(VoiceChannelEntry& entry) {
  // Playout and sending are stopped before the channel they run on is deleted.
  engine_.StopPlayout(entry.channel);
  engine_.StopSend(entry.channel);
  engine_.DeleteChannel(entry.channel);
  entry.userId.clear();
  entry.channel = -1;
  entry.inUse = false;
}

int VoiceChannelTable::AddUser(const std::string& userId) {
  // A user who joins again gets a new channel and fresh counters.
  if (FindUser(userId) >= 0) RemoveUser(userId);
  if (FindUser(userId) >= 0) {
    log_("이미 있어 할당하지 않았다 - " + userId);
    return 1;
  }
  int slot = -1;
  for (int i = 0; i < kSlots && slot < 0; ++i)
    if (!slots_[std::size_t(i)].inUse) slot = i;
  if (slot < 0) {
    log_("할당할 채널이 없다 - " + userId);
    for (int i = 0; i < kSlots; ++i) {
      char line[160];
      std::snprintf(line, sizeof line, "할당할 채널 정보 - 채널 : %d, 아이디 : %s", i,
                    slots_[std::size_t(i)].userId.c_str());
      log_(line);
    }
    return 0;
  }
  // The channel is created before the slot is touched, so a failure leaves the slot free.
  const int channel = engine_.CreateChannel();
  if (channel == -1) {
    log_("채널을 할당하지 못했다 - " + userId);
    return 0;
  }
  engine_.StartPlayout(channel);
  VoiceChannelEntry& entry = slots_[std::size_t(slot)];
  // Clears the counters left by the slot's previous user.
  entry = VoiceChannelEntry{};
  entry.userId = userId;
  entry.channel = channel;
  entry.inUse = true;
  return 1;
}

void VoiceChannelTable::RemoveUser(const std::string& userId) {
  const int slot = FindUser(userId);
  if (slot < 0) {
    log_("사용자 할당 취소 실패 - " + userId);
    return;
  }
  Free(slots_[std::size_t(slot)]);
}

void VoiceChannelTable::RemoveAll() {
  for (VoiceChannelEntry& entry : slots_)
    if (entry.inUse) Free(entry);
}

CVoiceTransport::CVoiceTransport(VoiceEngineLib& engine, SendFn send, LogFn log)
    : table(engine, std::move(log)), engine_(engine), send_(std::move(send)) {}

void CVoiceTransport::AddCallback(DecibelCallback callback, bool local) {
  std::lock_guard hold(lock);
  (local ? localCallbacks_ : remoteCallbacks_).push_back(callback);
}

void CVoiceTransport::ClearCallbacks() {
  std::lock_guard hold(lock);
  localCallbacks_.clear();
  remoteCallbacks_.clear();
}

int CVoiceTransport::SendPacket(int, const void* data, int length) {
  // 1.
  if (length > 25) lastSendTick = GetTickCount();
  // 2. Volume notices, posted so that this thread never waits for a window.
  const int mic = engine_.GetMicVolume();
  // A notice goes out only when the volume differs from the last one seen, even while muted.
  if (mic != lastMicVolume_) {
    lastMicVolume_ = mic;
    if (HWND window = micWindow) PostMessage(window, kMicVolumeChanged, 0, mic);
  }
  const int spk = engine_.GetSpeakerVolume();
  if (spk != lastSpkVolume_) {
    lastSpkVolume_ = spk;
    if (HWND window = spkWindow) PostMessage(window, kSpkVolumeChanged, 0, spk);
  }
  // 3. The gate.
  if (!((ignoreMute || !micMute) && (alwaysSend || dataSend))) return 0;
  // 4. Local levels.
  {
    const int level = engine_.GetSpeechInputLevel();
    std::lock_guard hold(lock);
    for (DecibelCallback callback : localCallbacks_) callback(ownUserId.c_str(), level);
  }
  // 5. Short packets are silence; longer ones than the buffer cannot be sent whole.
  if (length <= 25 || length > kVoiceMaxData || !data) return 0;
  // 6-7.
  sendBuffer_.fill(0);
  VoicePacketHeader header{};
  // Taken only after the gate and the length test, so packets held back leave no gap in the
  // receiver's count.
  header.sequence = sendSequence_++;
  header.level = std::uint16_t(engine_.GetSpeechInputLevel() & 0xFF);
  header.length = std::uint16_t(length);
  std::memcpy(sendBuffer_.data(), &header, sizeof header);
  std::memcpy(sendBuffer_.data() + kVoiceHeaderSize, data, std::size_t(length));
  send_(sendBuffer_.data(), kVoiceHeaderSize + length);
  return 0;
}

void CVoiceTransport::Receive(const char* senderId, const void* payload, int length) {
  if (!started) return;
  if (!ignoreMute && spkMute) return;
  // Peers' bytes: the header's length must lie inside the payload and the limits.
  VoicePacketHeader header{};
  const std::uint8_t* data = nullptr;
  if (!ReadVoicePacket(payload, length, &header, &data)) return;
  // Held to the end, so the slot cannot change under `entry` through code that takes the same
  // lock.
  std::lock_guard hold(lock);
  const int slot = table.FindUser(senderId ? senderId : "");
  if (slot < 0) return;
  VoiceChannelEntry& entry = table[slot];
  engine_.ReceivedPacket(entry.channel, data, header.length);
  entry.CountSequence(header.sequence);
  entry.lastReceiveTick = GetTickCount();
  entry.level = header.level;
  for (DecibelCallback callback : remoteCallbacks_) callback(senderId, header.level);
}

int CVoiceTransport::LossPercent(const std::string& userId, unsigned* received, unsigned* lost) {
  std::lock_guard hold(lock);
  const int slot = table.FindUser(userId);
  if (slot < 0) return -1;
  const VoiceChannelEntry& entry = table[slot];
  // Avoids a division by zero; the two outputs are left untouched here and for an unknown user.
  if (entry.lastSequence == 0) return 0;
  if (received) *received = entry.lastSequence;
  if (lost) *lost = entry.lost;
  // The fraction is cut off: 5 lost at sequence 200 is 2.5 and returns 2.
  return int(double(entry.lost) * 100.0 / double(entry.lastSequence));
}

}  // namespace audio
