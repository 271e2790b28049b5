// The voice engine: one per process (GetVoiceEngineLib). It captures the
// microphone and plays out through the wave devices (numbered as wave
// devices; -1 is the default), cleans the captured sound with echo
// cancelling against the play-out, noise suppression and gain control,
// codes it with Opus and hands packets to a transport; received packets are
// decoded per channel and mixed with every played file into the play-out.
//
// Sound moves in 10 ms blocks of 16 kHz mono 16-bit samples; a packet carries
// 20 ms: a 12-byte header of our own (VoicePacketLayout) followed by one
// Opus frame. Opus runs with discontinuous transmission, so a packet of
// silence is at most 14 bytes and a voiced one more than 25.
//
// A channel may send (StartSend: its transport gets every packet of the
// microphone) and receive (StartPlayout: ReceivedPacket feeds its bounded
// playout buffer, whose gaps are concealed). Once a channel's sending has
// stopped its transport is never called again.
//
// Results: 0 (or a value) on success, -1 on failure; LastError() tells why.
#pragma once

#include <cstdint>

#include "plat/types.h"

// The codec record of the engine's list (52 bytes). Entry 6 is Opus.
struct VoiceCodecInfo {
  int payloadType;
  char name[32];
  int frequency;
  int packetSamples;
  int channels;
  int rate;
};
static_assert(sizeof(VoiceCodecInfo) == 52);

// The packet header: u8 version (1), u8 flags (bit 0: discontinuous silence
// frame), u16 sequence, u32 timestamp in 16 kHz samples, u16 Opus bytes that
// follow, u8 speech level 0..9, u8 reserved 0; little-endian.
struct VoicePacketLayout {
  static constexpr int kHeaderBytes = 12;
  static constexpr int kMaxPacketBytes = 2048;
  static constexpr std::uint8_t kVersion = 1;
};

// Error codes of LastError().
enum VoiceEngineError {
  kVoiceOk = 0,
  kVoiceNotInitialised = 8001,
  kVoiceNoDevice = 8002,
  kVoiceBadChannel = 8003,
  kVoiceBadArgument = 8004,
  kVoiceFileError = 8005,
  kVoiceCodecError = 8006,
  kVoiceTooManyChannels = 8007,
};

// What the engine calls with every packet of a sending channel, on its own
// thread.
class VoiceTransportBase {
 public:
  virtual ~VoiceTransportBase() = default;
  virtual int SendPacket(int channel, const void* data, int length) = 0;
};

class VoiceEngineLib {
 public:
  virtual ~VoiceEngineLib() = default;
  // 1. Prepares the engine (again after a failed start or a Terminate).
  virtual int Init() = 0;
  // 2. Opens the recording and play-out devices (wave numbers, -1 default).
  virtual int SetSoundDevices(int recordingDevice, int playoutDevice) = 0;
  // 3. Echo cancelling against the play-out.
  virtual int SetEcStatus(int on) = 0;
  // 4. Automatic gain control.
  virtual int SetAgcStatus(int on) = 0;
  // 5. Noise suppression.
  virtual int SetNsStatus(int on) = 0;
  // 6. Noise suppression strength 0..3 (others mean 0).
  virtual int SetNsMode(int mode) = 0;
  // 7.
  virtual int CreateChannel() = 0;
  // 8. Entry `index` of the codec list (6 = Opus, 16 kHz, 20 ms).
  virtual int GetCodec(int index, VoiceCodecInfo* codec) = 0;
  // 9.
  virtual int SetSendCodec(int channel, const VoiceCodecInfo& codec) = 0;
  // 10. The transport stays the caller's.
  virtual int SetSendTransport(int channel, VoiceTransportBase* transport) = 0;
  // 11. Starts sending the microphone on the channel.
  virtual int StartSend(int channel) = 0;
  // 12. Starts decoding the channel's received packets into the play-out.
  virtual int StartPlayout(int channel) = 0;
  // 13.
  virtual int StopSend(int channel) = 0;
  virtual int StopPlayout(int channel) = 0;
  // 14.
  virtual int DeleteChannel(int channel) = 0;
  // 15. One received packet (at most 2,048 bytes; others are refused).
  virtual int ReceivedPacket(int channel, const void* data, int length) = 0;
  // 16. Speech level of the cleaned microphone signal, 0 (silence) .. 9.
  virtual int GetSpeechInputLevel() = 0;
  // 17. Volumes 0..255: the mixer controls of the chosen devices.
  virtual int SetMicVolume(int volume) = 0;
  virtual int GetMicVolume() = 0;
  virtual int SetSpeakerVolume(int volume) = 0;
  virtual int GetSpeakerVolume() = 0;
  // 18. Mixes a WAV file (16-bit PCM) or raw 16 kHz mono 16-bit samples (any
  // other name) into the play-out; loop repeats it until another file plays.
  virtual int PlayFileLocally(int channel, const char* fileName, int loop, int fileFormat, int startMs,
                              float volumeScale) = 0;
  virtual int StopPlayingFileLocally(int channel) = 0;
  // 19. Recording writes the raw play-out mix (16 kHz mono 16-bit) to a file;
  // WriteFile turns such a file into a WAV file.
  virtual int StartRecording(const char* fileName, int options) = 0;
  virtual int StopRecording() = 0;
  virtual int WriteFile(const char* rawFileName, const char* wavFileName) = 0;
  // 20. Stops everything and closes the devices.
  virtual int Terminate() = 0;
  virtual int LastError() = 0;
};

VoiceEngineLib& GetVoiceEngineLib();

// The echo-cancelling tuning wizard's object (one per process).
using AecTuningStatusCallback = int (*)(int status, void* context);
enum AecTuningStatus {
  kTuningAecGood = 12203,
  kTuningBadFile = 12201,
  kTuningFileAlreadyPlaying = 12202,
  kTuningSpeakerTooLoud = 12204,
  kTuningNoiseTooHigh = 12205,
  kTuningSpeakerLoudAndNoisy = 12206,
  kTuningAecTrouble = 12207,
  kTuningSpeakerHigh = 12210,
  kTuningNoiseHigh = 12211,
  kTuningWrongOrder = 12301,
  kTuningDevicesDiffer = 12001,
};

class AecTuningWizard {
 public:
  virtual ~AecTuningWizard() = default;
  // 1.
  virtual int Init(AecTuningStatusCallback callback, void* context) = 0;
  // 2. Wave numbers, -1 default.
  virtual int SetSoundDevices(int recordingDevice, int playoutDevice) = 0;
  // 3. 0 when echo cancelling can run; kTuningDevicesDiffer when the input and
  // output are not the same sound device; -1 without both devices.
  virtual int CheckSoundCard() = 0;
  // 4. on 1 plays the sample (format "pcm" = raw 16 kHz) through the speaker,
  // on 0 stops it and any quality assessment. 0 on success.
  virtual int PlayFile(const char* fileName, const char* format, int on) = 0;
  // 5. 1 meters the microphone, 2 also plays it over the speaker, 0 stops.
  virtual int MicrophoneTest(int mode) = 0;
  // 6. The microphone level, 0..9.
  virtual int GetLevel() = 0;
  // 7. Plays the sample while measuring echo and noise for about `durationMs`
  // of clock time, then reports one status through the callback.
  virtual int QualityAssessment(const char* fileName, const char* format, int durationMs) = 0;
};

AecTuningWizard& GetAecTuningWizard();
