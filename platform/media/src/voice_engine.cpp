// The voice engine (see plat/voiceengine.h): wave devices in 10 ms blocks,
// webrtc audio processing on the captured side, Opus per channel, a playout
// buffer per receiving channel, and one mix for the play-out device.
//
// Threads: the wave-in thread runs capture, processing and coding, and calls
// the transports; the wave-out thread mixes. `mutex_` guards the engine's
// state; `sendMutex_` is held while transports are called, so that StopSend
// and DeleteChannel return only after every call into a transport has ended.
// Neither is held while the devices close (their threads may be in a hook).
#include <opus.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include <webrtc/modules/audio_processing/include/audio_processing.h>
#include <webrtc/modules/interface/module_common_types.h>

#include "audio_devices.h"
#include "plat/mmsystem.h"
#include "voice_audio.h"
#include "voice_duplex.h"
#include "voice_packet.h"

namespace plat::media {
namespace {

// Sound moves through the engine along two paths that meet in `apm_` and in the channel map. A
// captured block is processed, collected by Encode into 20 ms Opus frames and handed to the
// channels' transports by Send. A packet from the network enters through ReceivedPacket, waits in
// its channel's PlayoutBuffer and is decoded by MixChannel when the play-out device asks for a
// block; that finished mix also goes back to `apm_` as the echo reference. Init comes before
// devices and channels, and SetSendCodec before StartSend. Where locks nest, `devicesMutex_` or
// `sendMutex_` is taken before `mutex_`.
constexpr int kRate = 16000;
constexpr int kBlockSamples = WaveDuplex::kBlockSamples;  // 10 ms
constexpr int kMaxChannels = 32;
constexpr int kOpusBitrate = 24000;
constexpr int kOpusPayloadType = 111;

// GetCodec lists these rows by index, but SetSendCodec takes the Opus row alone; asking to send
// with any other row gives kVoiceCodecError.
const VoiceCodecInfo kCodecs[] = {
    {0, "PCMU", 8000, 160, 1, 64000},    {8, "PCMA", 8000, 160, 1, 64000},
    {96, "L16", 8000, 80, 1, 128000},    {97, "L16", 16000, 160, 1, 256000},
    {9, "G722", 16000, 320, 1, 64000},   {13, "CN", 16000, 160, 1, 0},
    {kOpusPayloadType, "opus", kRate, int(kVoiceSamplesPerPacket), 1, kOpusBitrate},
};
// Index of the Opus row in kCodecs. It must follow that row when the table changes, because
// SetSendCodec compares names against it.
constexpr int kOpusEntry = 6;

struct Channel {
  bool sending = false;
  bool playing = false;
  VoiceTransportBase* transport = nullptr;
  OpusEncoder* encoder = nullptr;
  // Two 160-sample blocks fill one 320-sample frame, so this is either empty or half full between
  // captures.
  std::vector<std::int16_t> unsent;  // microphone samples of the frame being filled
  // Raised before use, so the first packet carries 1. StopSend leaves it and the timestamp alone,
  // and a later StartSend continues the same series.
  std::uint16_t sequence = 0;
  std::uint32_t timestamp = 0;
  OpusDecoder* decoder = nullptr;
  bool decodedAny = false;
  PlayoutBuffer playout;
  // Samples decoded but not yet mixed: a 320-sample frame serves one block at once and leaves 160
  // here for the next.
  std::deque<std::int16_t> decoded;

  // The encoder exists only after SetSendCodec, hence the null test.
  ~Channel() {
    if (encoder) opus_encoder_destroy(encoder);
    if (decoder) opus_decoder_destroy(decoder);
  }
};

// A finished packet on its way out of `mutex_`. It keeps the transport it was made for, so that
// Send can tell whether the channel has been given another one since.
struct Outgoing {
  int channel;
  VoiceTransportBase* transport;
  std::vector<std::uint8_t> bytes;
};

class Engine : public VoiceEngineLib, private WaveDuplex::Hooks {
 public:
  int Init() override {
    std::lock_guard lock(mutex_);
    // A repeated Init keeps the processing object and what it has learnt; after Terminate a new
    // one is made and the stored switches are applied to it.
    if (!apm_) apm_.reset(webrtc::AudioProcessing::Create());
    if (!apm_) return Fail(kVoiceNotInitialised);
    ApplyProcessingLocked();
    initialised_ = true;
    return Ok();
  }

  int SetSoundDevices(int recordingDevice, int playoutDevice) override {
    if (!IsInitialised()) return Fail(kVoiceNotInitialised);
    std::lock_guard devices(devicesMutex_);
    // Opened without `mutex_`: Open first closes the former devices and waits for their hooks, and
    // both hooks take `mutex_`, so holding it here could block for good.
    if (!duplex_.Open(recordingDevice, playoutDevice)) return Fail(kVoiceNoDevice);
    std::lock_guard lock(mutex_);
    inDevice_ = duplex_.Input(), outDevice_ = duplex_.Output();
    return Ok();
  }

  int SetEcStatus(int on) override { return SetProcessing(&ec_, on != 0); }
  int SetAgcStatus(int on) override { return SetProcessing(&agc_, on != 0); }
  int SetNsStatus(int on) override { return SetProcessing(&ns_, on != 0); }
  int SetNsMode(int mode) override {
    std::lock_guard lock(mutex_);
    // A mode outside 0 to 3 becomes 0, which keeps nsMode_ a valid index into kLevels. It is
    // stored even before Init, which then applies it although this call reports failure.
    nsMode_ = mode >= 0 && mode <= 3 ? mode : 0;
    if (!initialised_) return Fail(kVoiceNotInitialised);
    ApplyProcessingLocked();
    return Ok();
  }

  int CreateChannel() override {
    std::lock_guard lock(mutex_);
    if (!initialised_) return Fail(kVoiceNotInitialised);
    if (channels_.size() >= std::size_t(kMaxChannels)) return Fail(kVoiceTooManyChannels);
    int error = 0;
    auto channel = std::make_unique<Channel>();
    channel->decoder = opus_decoder_create(kRate, 1, &error);
    if (!channel->decoder) return Fail(kVoiceCodecError);
    // Numbers are not reused after a deletion, so an old channel number cannot reach a newer
    // channel.
    const int id = nextChannel_++;
    channels_[id] = std::move(channel);
    lastError_ = kVoiceOk;
    return id;
  }

  int GetCodec(int index, VoiceCodecInfo* codec) override {
    if (!codec || index < 0 || index >= int(std::size(kCodecs))) return Fail(kVoiceBadArgument);
    *codec = kCodecs[index];
    return Ok();
  }

  int SetSendCodec(int channel, const VoiceCodecInfo& codec) override {
    std::lock_guard lock(mutex_);
    Channel* c = Find(channel);
    if (!c) return Fail(kVoiceBadChannel);
    // Name, rate and channel count decide; the bit rate, packet size and payload type the caller
    // passes are not read.
    if (std::strcmp(codec.name, kCodecs[kOpusEntry].name) != 0 || codec.frequency != kRate || codec.channels != 1)
      return Fail(kVoiceCodecError);
    // A second call keeps the existing encoder, whose state carries on across frames.
    if (!c->encoder) {
      int error = 0;
      c->encoder = opus_encoder_create(kRate, 1, OPUS_APPLICATION_VOIP, &error);
      if (!c->encoder) return Fail(kVoiceCodecError);
      opus_encoder_ctl(c->encoder, OPUS_SET_BITRATE(kOpusBitrate));
      // With discontinuous transmission on, Opus returns frames of two bytes or less during
      // silence; Encode marks those as silence.
      opus_encoder_ctl(c->encoder, OPUS_SET_DTX(1));
      opus_encoder_ctl(c->encoder, OPUS_SET_COMPLEXITY(5));
    }
    return Ok();
  }

  int SetSendTransport(int channel, VoiceTransportBase* transport) override {
    // Taken before `mutex_`, in the same order as Send. Once this returns, no other thread is
    // still inside the former transport.
    std::lock_guard sending(sendMutex_);
    std::lock_guard lock(mutex_);
    Channel* c = Find(channel);
    if (!c) return Fail(kVoiceBadChannel);
    c->transport = transport;
    return Ok();
  }

  int StartSend(int channel) override {
    std::lock_guard lock(mutex_);
    Channel* c = Find(channel);
    if (!c) return Fail(kVoiceBadChannel);
    // Encode uses the encoder without a test, so a channel must not start sending without one. A
    // missing transport is allowed: its packets are dropped.
    if (!c->encoder) return Fail(kVoiceCodecError);
    c->sending = true;
    return Ok();
  }

  int StartPlayout(int channel) override {
    std::lock_guard lock(mutex_);
    Channel* c = Find(channel);
    if (!c) return Fail(kVoiceBadChannel);
    c->playing = true;
    return Ok();
  }

  int StopSend(int channel) override {
    std::lock_guard sending(sendMutex_);
    std::lock_guard lock(mutex_);
    Channel* c = Find(channel);
    if (!c) return Fail(kVoiceBadChannel);
    c->sending = false;
    // Drops a half-filled frame, which would otherwise be joined to sound captured after the next
    // StartSend.
    c->unsent.clear();
    return Ok();
  }

  int StopPlayout(int channel) override {
    std::lock_guard lock(mutex_);
    Channel* c = Find(channel);
    if (!c) return Fail(kVoiceBadChannel);
    c->playing = false;
    // Both stores go, or a later StartPlayout would begin with old speech. The cleared buffer
    // takes its position from the next packet that arrives.
    c->playout.Clear();
    c->decoded.clear();
    return Ok();
  }

  int DeleteChannel(int channel) override {
    std::lock_guard sending(sendMutex_);
    std::lock_guard lock(mutex_);
    // Erasing destroys the coders. `mutex_` keeps both hooks out of the channel meanwhile, and
    // `sendMutex_` has waited for a running Send.
    if (!channels_.erase(channel)) return Fail(kVoiceBadChannel);
    return Ok();
  }

  int ReceivedPacket(int channel, const void* data, int length) override {
    VoicePacket packet;
    // The sign is tested before the cast, since a negative length would turn into a huge size.
    // Parsing needs no engine state and so runs before the lock.
    if (length <= 0 || !ParseVoicePacket(data, std::size_t(length), &packet)) return Fail(kVoiceBadArgument);
    std::lock_guard lock(mutex_);
    Channel* c = Find(channel);
    if (!c) return Fail(kVoiceBadChannel);
    // Packets for a channel that is not playing are dropped and reported as success, as are late
    // and repeated ones that the playout buffer refuses.
    if (!c->playing) return Ok();
    c->playout.Add(std::move(packet));
    return Ok();
  }

  int GetSpeechInputLevel() override { return level_; }

  int SetMicVolume(int volume) override { return SetVolume(true, volume); }
  int GetMicVolume() override { return GetVolume(true); }
  int SetSpeakerVolume(int volume) override { return SetVolume(false, volume); }
  int GetSpeakerVolume() override { return GetVolume(false); }

  int PlayFileLocally(int channel, const char* fileName, int loop, int fileFormat, int startMs,
                      float volumeScale) override {
    (void)fileFormat;  // the file's own header tells WAV from raw samples
    std::vector<std::int16_t> samples;
    // The file is read before `mutex_` is taken, so a slow disk does not hold up the sound
    // threads.
    if (!fileName || !ReadVoiceFile(fileName, &samples)) return Fail(kVoiceFileError);
    std::lock_guard lock(mutex_);
    if (!Find(channel)) return Fail(kVoiceBadChannel);
    // There is one file player for the whole engine: a new file replaces the one playing, and the
    // channel number is merely checked to exist.
    file_.samples = std::move(samples);
    // Milliseconds to samples: 250 ms gives 250 * 16000 / 1000 = 4000. A negative start counts as
    // 0, and one past the end is cut to the end, where MixFile stops or loops.
    file_.position = std::min<std::size_t>(file_.samples.size(), std::size_t(std::max(startMs, 0)) * kRate / 1000);
    file_.loop = loop != 0;
    file_.scale = volumeScale;
    return Ok();
  }

  int StopPlayingFileLocally(int channel) override {
    std::lock_guard lock(mutex_);
    if (!Find(channel)) return Fail(kVoiceBadChannel);
    file_ = {};
    return Ok();
  }

  int StartRecording(const char* fileName, int options) override {
    (void)options;
    std::lock_guard lock(mutex_);
    if (!fileName) return Fail(kVoiceBadArgument);
    if (recording_) std::fclose(recording_);
    // OnPlayout appends the bare samples of the play-out mix, with no header; WriteFile turns such
    // a raw file into a WAV.
    recording_ = std::fopen(fileName, "wb");
    return recording_ ? Ok() : Fail(kVoiceFileError);
  }

  int StopRecording() override {
    std::lock_guard lock(mutex_);
    if (!recording_) return Fail(kVoiceBadArgument);
    std::fclose(recording_);
    recording_ = nullptr;
    return Ok();
  }

  int WriteFile(const char* rawFileName, const char* wavFileName) override {
    if (!rawFileName || !wavFileName) return Fail(kVoiceBadArgument);
    return WriteWavFromRaw(rawFileName, wavFileName) ? Ok() : Fail(kVoiceFileError);
  }

  int Terminate() override {
    {
      // The devices close first and outside `mutex_`, because Close waits for hooks that may
      // themselves be waiting for that lock. Afterwards no hook touches the channels cleared
      // below.
      std::lock_guard devices(devicesMutex_);
      duplex_.Close();
    }
    std::lock_guard sending(sendMutex_);
    std::lock_guard lock(mutex_);
    channels_.clear();
    file_ = {};
    level_ = 0;
    // The processing keeps the last milliseconds it took in: the next Init
    // starts a fresh one, so that nothing of this call is sent in the next.
    apm_.reset();
    initialised_ = false;
    return Ok();
  }

  int LastError() override { return lastError_; }

 private:
  struct FilePlayer {
    std::vector<std::int16_t> samples;
    std::size_t position = 0;
    bool loop = false;
    float scale = 1.0f;
  };

  int Ok() {
    // Atomic, because several callers get here without holding `mutex_`.
    lastError_ = kVoiceOk;
    return 0;
  }
  int Fail(int error) {
    lastError_ = error;
    return -1;
  }
  bool IsInitialised() {
    std::lock_guard lock(mutex_);
    return initialised_;
  }
  // Call with `mutex_` held and drop the pointer before releasing it: DeleteChannel may destroy
  // the channel as soon as the lock is free.
  Channel* Find(int id) {
    auto it = channels_.find(id);
    return it == channels_.end() ? nullptr : it->second.get();
  }

  // The switch is stored before the test for Init, so a setting made too early fails but still
  // takes effect at the next Init.
  int SetProcessing(bool* flag, bool on) {
    std::lock_guard lock(mutex_);
    *flag = on;
    if (!initialised_) return Fail(kVoiceNotInitialised);
    ApplyProcessingLocked();
    return Ok();
  }

  // Sets every switch from the stored fields, so Init can bring a new processing object up to date
  // with one call. `mutex_` held.
  void ApplyProcessingLocked() {
    if (!apm_) return;
    apm_->echo_cancellation()->Enable(ec_);
    // The digital mode changes the samples alone; OnCapture therefore need not report the device's
    // microphone volume before each block, as the analog mode would require.
    apm_->gain_control()->set_mode(webrtc::GainControl::kAdaptiveDigital);
    apm_->gain_control()->Enable(agc_);
    static constexpr webrtc::NoiseSuppression::Level kLevels[] = {
        webrtc::NoiseSuppression::kLow, webrtc::NoiseSuppression::kModerate, webrtc::NoiseSuppression::kHigh,
        webrtc::NoiseSuppression::kVeryHigh};
    apm_->noise_suppression()->set_level(kLevels[nsMode_]);
    apm_->noise_suppression()->Enable(ns_);
  }

  int SetVolume(bool input, int volume) {
    if (volume < 0 || volume > 255) return Fail(kVoiceBadArgument);
    std::shared_ptr<AudioDevice> device;
    {
      std::lock_guard lock(mutex_);
      // The copied pointer keeps the device alive after the lock is released, even if
      // SetSoundDevices replaces it meanwhile.
      device = input ? inDevice_ : outDevice_;
    }
    if (!device) return Fail(kVoiceNoDevice);
    // Spreads 0..255 over 0..65535: 255 * 257 = 65535 and 128 * 257 = 32896. GetVolume divides by
    // the same 257, so a value set here reads back unchanged.
    SetMixerVolume(*device, DWORD(volume) * 257);
    return Ok();
  }

  int GetVolume(bool input) {
    std::lock_guard lock(mutex_);
    const auto& device = input ? inDevice_ : outDevice_;
    if (!device) return Fail(kVoiceNoDevice);
    return int(device->levels.volume / 257);
  }

  // The wave-in thread: one 10 ms block of the microphone.
  void OnCapture(const std::int16_t* block) override {
    // Packets are gathered under `mutex_` and sent after it is released, since Send takes
    // `sendMutex_` first and then `mutex_` again.
    std::vector<Outgoing> outgoing;
    {
      std::lock_guard lock(mutex_);
      if (!initialised_) return;
      webrtc::AudioFrame frame;
      frame.UpdateFrame(0, 0, block, kBlockSamples, kRate, webrtc::AudioFrame::kNormalSpeech,
                        webrtc::AudioFrame::kVadUnknown, 1);
      if (apm_) {
        // The echo canceller wants the delay stated before each ProcessStream call; two queued
        // blocks of 10 ms make 20 ms.
        apm_->set_stream_delay_ms(WaveDuplex::kBuffers * 10);
        apm_->ProcessStream(&frame);
      }
      // Measured after processing, so suppressed noise does not count. Encode writes the same
      // level into the packet header.
      level_ = SpeechLevel(frame.data_, kBlockSamples);
      for (auto& [id, channel] : channels_)
        if (channel->sending) Encode(id, *channel, frame.data_, &outgoing);
    }
    if (!outgoing.empty()) Send(outgoing);
  }

  void Encode(int id, Channel& channel, const std::int16_t* samples, std::vector<Outgoing>* outgoing) {
    channel.unsent.insert(channel.unsent.end(), samples, samples + kBlockSamples);
    // The first block of a frame (160 samples) returns here; the second makes 320 and goes on to
    // the coder.
    if (channel.unsent.size() < kVoiceSamplesPerPacket) return;
    std::uint8_t coded[VoicePacketLayout::kMaxPacketBytes];
    // Opus may fill the packet limit less the header, so header and payload together stay within
    // the limit.
    const int bytes = opus_encode(channel.encoder, channel.unsent.data(), int(kVoiceSamplesPerPacket), coded,
                                  VoicePacketLayout::kMaxPacketBytes - VoicePacketLayout::kHeaderBytes);
    // Judged over the whole 20 ms frame, and before the samples are cleared.
    const bool silent = SpeechLevel(channel.unsent.data(), channel.unsent.size()) == 0;
    channel.unsent.clear();
    // A frame the coder refuses is lost without using a sequence number or moving the timestamp,
    // so the receiver sees no gap.
    if (bytes <= 0) return;
    VoicePacket packet;
    packet.sequence = ++channel.sequence;
    packet.timestamp = channel.timestamp;
    channel.timestamp += kVoiceSamplesPerPacket;
    // A silent frame travels as Opus's own discontinuous-transmission frame
    // (the table-of-contents byte alone), even when the coder would refresh
    // its comfort noise: silence never makes a packet of more than 25 bytes.
    packet.silence = silent || bytes <= 2;
    packet.level = std::uint8_t(level_.load());
    packet.payload.assign(coded, coded + (silent ? 1 : bytes));
    // The low two bits of Opus's first byte hold the frame count code; clearing them, as in 0x0B
    // to 0x08, lets the byte stand alone as a valid packet.
    if (silent) packet.payload[0] &= 0xFC;  // code 0: one frame, here empty
    Outgoing o{id, channel.transport, std::vector<std::uint8_t>(VoicePacketLayout::kMaxPacketBytes)};
    // WriteVoicePacket returns 0 for a packet that does not fit, which leaves the bytes empty and
    // drops it on the next line.
    o.bytes.resize(WriteVoicePacket(packet, o.bytes.data(), o.bytes.size()));
    if (!o.bytes.empty() && o.transport) outgoing->push_back(std::move(o));
  }

  // Calls each transport unless its channel stopped sending meanwhile.
  void Send(const std::vector<Outgoing>& outgoing) {
    // Held for the whole batch, while `mutex_` is taken just for each check: the channel may have
    // been stopped, deleted or given another transport since Encode ran.
    std::lock_guard sending(sendMutex_);
    for (const Outgoing& o : outgoing) {
      {
        std::lock_guard lock(mutex_);
        Channel* c = Find(o.channel);
        if (!c || !c->sending || c->transport != o.transport) continue;
      }
      // `mutex_` is free here, so a transport may call back into the engine, for instance
      // ReceivedPacket to loop a packet back.
      o.transport->SendPacket(o.channel, o.bytes.data(), int(o.bytes.size()));
    }
  }

  // The wave-out thread: mixes the next 10 ms block.
  void OnPlayout(std::int16_t* samples) override {
    std::lock_guard lock(mutex_);
    // Sums are kept in 32 bits and limited once at the end: 30000 + 10000 stays 40000 here and
    // leaves as 32767. Before Init the block is silence.
    std::int32_t mix[kBlockSamples] = {};
    if (initialised_) {
      for (auto& [id, channel] : channels_)
        if (channel->playing) MixChannel(*channel, mix);
      MixFile(mix);
    }
    for (int i = 0; i < kBlockSamples; ++i) samples[i] = std::int16_t(std::clamp(mix[i], -32768, 32767));
    if (apm_) {
      webrtc::AudioFrame far;
      far.UpdateFrame(0, 0, samples, kBlockSamples, kRate, webrtc::AudioFrame::kNormalSpeech,
                      webrtc::AudioFrame::kVadUnknown, 1);
      // The echo canceller is shown exactly the samples that will be played, after limiting and
      // including silent blocks.
      apm_->AnalyzeReverseStream(&far);
    }
    if (recording_) std::fwrite(samples, sizeof(std::int16_t), kBlockSamples, recording_);
  }

  void MixChannel(Channel& channel, std::int32_t* mix) {
    // Loops because a sender may use short Opus frames: one of 40 samples needs three more takes
    // to fill 160. An ordinary 320-sample frame covers this block and the next.
    while (channel.decoded.size() < std::size_t(kBlockSamples)) {
      std::int16_t pcm[kVoiceSamplesPerPacket];
      VoicePacket packet;
      int samples = 0;
      const PlayoutBuffer::Next next = channel.playout.Take(&packet);
      switch (next) {
        case PlayoutBuffer::Next::kPacket:
          // The room is one 20 ms frame; a packet holding more gives a negative result and is
          // replaced by silence below.
          samples = opus_decode(channel.decoder, packet.payload.data(), opus_int32(packet.payload.size()), pcm,
                                int(kVoiceSamplesPerPacket), 0);
          break;
        case PlayoutBuffer::Next::kConceal:
          // Null data asks Opus to invent a frame from its decoder state, covering the lost 320
          // samples.
          samples = opus_decode(channel.decoder, nullptr, 0, pcm, int(kVoiceSamplesPerPacket), 0);
          break;
        case PlayoutBuffer::Next::kNothing:
          break;
      }
      if (samples <= 0) {
        // A frame that would not decode keeps its time as silence. With
        // nothing to play, only this block is silent: a packet that arrives
        // meanwhile plays from the next block, not a frame's time later.
        samples = next == PlayoutBuffer::Next::kNothing ? kBlockSamples - int(channel.decoded.size())
                                                         : int(kVoiceSamplesPerPacket);
        std::fill(pcm, pcm + samples, std::int16_t(0));
      }
      channel.decoded.insert(channel.decoded.end(), pcm, pcm + samples);
    }
    for (int i = 0; i < kBlockSamples; ++i) {
      mix[i] += channel.decoded.front();
      channel.decoded.pop_front();
    }
  }

  void MixFile(std::int32_t* mix) {
    for (int i = 0; i < kBlockSamples && !file_.samples.empty(); ++i) {
      // Tested before reading, so a start position at the very end is handled too: a looping file
      // wraps to 0, another is released.
      if (file_.position >= file_.samples.size()) {
        if (!file_.loop) {
          file_ = {};
          break;
        }
        file_.position = 0;
      }
      // May exceed 16 bits when scaled up; OnPlayout limits the sum. A sample of 1001 at scale 0.5
      // gives 501.
      mix[i] += std::int32_t(std::lround(file_.samples[file_.position++] * file_.scale));
    }
  }

  std::mutex devicesMutex_;  // opening and closing the devices; never held by the hooks
  std::mutex mutex_;
  // Recursive so that a transport can call StopSend or DeleteChannel from within SendPacket on the
  // same thread.
  std::recursive_mutex sendMutex_;
  std::atomic<int> lastError_{kVoiceOk};
  bool initialised_ = false;
  std::unique_ptr<webrtc::AudioProcessing> apm_;
  // Terminate leaves these and nsMode_ as they are, so the next Init restores them.
  bool ec_ = false, agc_ = false, ns_ = false;
  int nsMode_ = 0;
  std::shared_ptr<AudioDevice> inDevice_, outDevice_;
  WaveDuplex duplex_{this};
  std::map<int, std::unique_ptr<Channel>> channels_;
  int nextChannel_ = 0;
  FilePlayer file_;
  std::FILE* recording_ = nullptr;
  std::atomic<int> level_{0};
};

}  // namespace
}  // namespace plat::media

VoiceEngineLib& GetVoiceEngineLib() {
  // Built on the first call and shared by the whole process.
  static plat::media::Engine engine;
  return engine;
}
