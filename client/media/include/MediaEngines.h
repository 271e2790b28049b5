// The voice and video engines as the rest of the client sees them: one global
// instance each. The media adapters (client/media/engines, MediaAdapters.h)
// are the instances the program installs; tests install fakes. While none is
// installed the callers skip the call (GetVoiceEngine() is null), and an
// operation a fake does not override answers 0 and does nothing.
#pragma once

#include <string>

#include "plat/types.h"

struct VideoFormatRecord;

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

  // The engine: 1 when it started (or the room has voice switched off), 0 otherwise.
  virtual int Init(HWND /*window*/) { return 0; }
  virtual void Release() {}
  virtual int Start() { return 0; }
  virtual int Stop() { return 1; }
  // A remote user mixed into the speaker (1 when added).
  virtual int AddUser(const char* /*userId*/) { return 0; }
  virtual void RemoveUser(const char* /*userId*/) {}
  // The first argument is not used.
  virtual int StartRecording(const char* /*ignored*/, const char* /*path*/) { return 0; }
  virtual void StopRecording() {}

  // Volumes 0 to 255.
  virtual int GetMicVolume() = 0;
  virtual int GetSpeakerVolume() = 0;
  virtual int IsMicMuted() = 0;
  virtual int IsSpeakerMuted() = 0;
  virtual void MuteMic(int /*mute*/) {}
  virtual void MuteSpeaker(int /*mute*/) {}
  virtual void SetMicVolume(int /*volume*/) {}
  virtual void SetSpeakerVolume(int /*volume*/) {}

  // Whether my voice is sent; sent even in silence; sent whatever the mutes say.
  virtual void SetDataSend(int /*on*/) {}
  virtual void SetAlwaysSend(int /*on*/) {}
  virtual void SetIgnoreMicSpkMute(int /*on*/) {}
  // Ticks of my last sent voice packet (0 when unknown) and of the last one
  // heard from a user.
  virtual DWORD GetLastSendTime() { return 0; }
  virtual DWORD GetLastReceiveTime(const char* /*userId*/) { return 0; }
  // "<in>|<in name>|<out>|<out name>|" of the saved devices.
  virtual std::string GetDeviceText() { return {}; }

  // The slider of kind 0 (microphone) or 1 (speaker) the adapter keeps
  // current; null withdraws it.
  virtual void RegisterVolumeSlider(int /*kind*/, VolumeSlider* /*slider*/) {}
  // The window told of volume changes of kind 0 (PLMTGAudio_MngrMic) or 1
  // (PLMTGAudio_MngrSpk); null withdraws it.
  virtual void SetVolumeWindow(int /*kind*/, HWND /*window*/) {}

  // Fixed answers of this engine: the volume range, its lowest and default
  // value, the engine-specific configuration at start-up, a device change,
  // and the media report's further status query.
  static constexpr int kLowestVolume = 0;
  static constexpr int kHighestVolume = 255;
  static constexpr int kDefaultVolume = 255;
  static int Configure(int, int, int, int, int) { return 1; }
  static void OnDeviceChange() {}
  static int QueryStatus() { return 0; }
};

// Where a tile's view goes: the record VideoEngine::AddView takes.
struct TileViewRecord {
  int tile = -1;
  std::string userId;
  HWND parent = nullptr;
  RECT rect{};
  int local = 0;
  int viewOption = 0;
  int connectionKind = 0;
  int connectionValue = 10;
};

// The video library's capture mode for the "videocapture" setting (0 -> 1,
// 1 -> 2, 2 -> 0); -1 for any other value, which starts no video library.
inline int CaptureModeOf(int videocapture) {
  switch (videocapture) {
    case 0: return 1;
    case 1: return 2;
    case 2: return 0;
    default: return -1;
  }
}

class VideoEngine {
 public:
  virtual ~VideoEngine() = default;

  // "videocapture" picks the capture path; 0 when it names none.
  virtual int Init(HWND /*window*/) { return 0; }
  virtual void Release() {}
  virtual int IsExist() { return 0; }
  // Whether a capture device of that name exists.
  virtual int IsExistEx(const char* deviceName) = 0;
  virtual int Start() { return 0; }
  virtual void Stop() {}
  virtual int SnapShot(const char* /*userId*/, VideoFormatRecord* /*format*/, void* /*bits*/, int* /*size*/) {
    return 0;
  }

  virtual int StartCapture(int /*device*/, int /*width*/, int /*height*/, int /*fps*/, int /*quality*/) { return 0; }
  virtual void StopCapture() {}
  virtual int GetDriverCount() { return 0; }
  // Empty when the device has no readable name.
  virtual std::string GetDriverName(int /*index*/) { return {}; }
  virtual int SetFPS(int /*fps*/) { return 0; }

  // Views: a tile's (local, or a remote user's), and the plain view calls.
  virtual int AddView(const TileViewRecord& /*record*/) { return 0; }
  // Only with flag 0.
  virtual void RemoveRemote(int /*flag*/, const char* /*userId*/) {}
  virtual int AddLocalView(HWND /*parent*/, int /*left*/, int /*top*/, int /*right*/, int /*bottom*/, int /*option*/,
                           int /*caption*/) {
    return -1;
  }
  virtual void RemoveLocalView(int /*view*/) {}
  virtual void MoveLocalView(int /*view*/, int /*left*/, int /*top*/, int /*right*/, int /*bottom*/) {}
  virtual int AddRemoteView(const char* /*userId*/, HWND /*parent*/, int /*left*/, int /*top*/, int /*right*/,
                            int /*bottom*/, int /*option*/, int /*caption*/) {
    return -1;
  }
  virtual void RemoveRemoteView(const char* /*userId*/, int /*view*/) {}
  virtual void MoveRemoteView(const char* /*userId*/, int /*view*/, int /*left*/, int /*top*/, int /*right*/,
                              int /*bottom*/) {}
  virtual int ShowRemoteVideo(const char* /*userId*/, int /*show*/) { return 0; }
  virtual int ShowAll(int /*index*/, int /*value*/) { return 1; }
  virtual void RefreshAlias() {}
  virtual void RefreshAliasEx(const char* /*userId*/, int /*view*/, int /*local*/) {}
  virtual void UpdateAlias(const char* /*userId*/, const char* /*alias*/, int /*local*/) {}
  virtual int SetDataSend(int /*on*/) { return 0; }
  virtual void PauseLocalVideo(int /*pause*/) {}
  virtual void PauseRemoteVideo(const char* /*userId*/, int /*pause*/) {}

  // Sizes of a capture device (by its row, the device index).
  virtual void GetVideoRes(const char* /*userId*/, int* width, int* height, int /*local*/) {
    if (width) *width = 0;
    if (height) *height = 0;
  }
  virtual void GetSupportedSize() {}
  // Whether the device supports the size (1 while the camera-check exemption holds).
  virtual int IsSupportedSize(int row, int width, int height) = 0;
  virtual int GetSupportedFormatCount(int /*row*/) { return 0; }
  virtual int GetSupportedFormat(int /*row*/, int /*index*/, int* /*width*/, int* /*height*/) { return 0; }
  // The format of largest area (the first on a tie); 0 when the row has none.
  virtual int GetLargestSize(int /*row*/, int* /*width*/, int* /*height*/) { return 0; }
  // The index of the device of that name (any case), -1 when absent.
  virtual int FindDriver(const char* /*name*/) { return -1; }
  // "camindex|count|name|name|...|" and "count|camwidth|camheight|WWWWHHHH|...|".
  virtual std::string GetDeviceText() { return {}; }
  virtual std::string GetResolutionText() { return {}; }

  // Set at room entry when the server lists my id among the users exempt
  // from the camera check.
  virtual void SetCameraCheckExempt(int /*exempt*/) {}
};

inline VoiceEngine* g_pVoiceEngine = nullptr;
inline VideoEngine* g_pVideoEngine = nullptr;

inline VoiceEngine* GetVoiceEngine() { return g_pVoiceEngine; }
inline void SetVoiceEngine(VoiceEngine* engine) { g_pVoiceEngine = engine; }
inline VideoEngine* GetVideoEngine() { return g_pVideoEngine; }
inline void SetVideoEngine(VideoEngine* engine) { g_pVideoEngine = engine; }
