// The voice and video engine facades as the client core sees them. The media
// subsystem installs its instances; while none is installed the questions
// answer 0 (no device, nothing supported).
#pragma once

#include "plat/types.h"

// A volume slider the voice engine adapter keeps current (SetSliderPos
// moves it without applying the value).
class VolumeSlider {
 public:
  virtual ~VolumeSlider() = default;
  virtual void SetSliderPos(int value) = 0;
};

class VoiceEngine {
 public:
  virtual ~VoiceEngine() = default;
  virtual int GetMicVolume() = 0;
  virtual int GetSpeakerVolume() = 0;
  virtual int IsMicMuted() = 0;
  virtual int IsSpeakerMuted() = 0;
  // Mutes (non-zero) or unmutes the local microphone or speaker.
  virtual void MuteMic(int /*mute*/) {}
  virtual void MuteSpeaker(int /*mute*/) {}
  // Volumes 0 to 255.
  virtual void SetMicVolume(int /*volume*/) {}
  virtual void SetSpeakerVolume(int /*volume*/) {}
  // The slider of kind 0 (microphone) or 1 (speaker) the adapter keeps
  // current; null withdraws it.
  virtual void RegisterVolumeSlider(int /*kind*/, VolumeSlider* /*slider*/) {}
  // The window told of volume changes of kind 0 (PLMTGAudio_MngrMic) or 1
  // (PLMTGAudio_MngrSpk); null withdraws it.
  virtual void SetVolumeWindow(int /*kind*/, HWND /*window*/) {}
};

class VideoEngine {
 public:
  virtual ~VideoEngine() = default;
  // Whether a capture device of that name exists.
  virtual int IsExistEx(const char* deviceName) = 0;
  // Whether the device supports the size (1 while the camera-check exception holds).
  virtual int IsSupportedSize(const char* device, int width, int height) = 0;
};

inline VoiceEngine* g_pVoiceEngine = nullptr;
inline VideoEngine* g_pVideoEngine = nullptr;

inline VoiceEngine* GetVoiceEngine() { return g_pVoiceEngine; }
inline void SetVoiceEngine(VoiceEngine* engine) { g_pVoiceEngine = engine; }
inline VideoEngine* GetVideoEngine() { return g_pVideoEngine; }
inline void SetVideoEngine(VideoEngine* engine) { g_pVideoEngine = engine; }
