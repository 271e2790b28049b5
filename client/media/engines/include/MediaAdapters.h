// The voice and video engine adapters: every voice and video call of the main
// client goes through them to the engine libraries' exports (the session's
// table bound by library name, SessionLibraries.h). They add the client's
// rules: voice switched off for the room, the site-114 voice filter, the saved
// sound devices, the capture path, the camera-off option and the answers for
// a user exempt from the camera check. InstallMediaAdapters makes them the
// global instances (MediaEngines.h, CameraControl.h).
#pragma once

#include "MediaEngines.h"

class VoiceEngineAdapter final : public VoiceEngine {
 public:
  int Init(HWND window) override;
  void Release() override;
  int Start() override;
  int Stop() override;
  int AddUser(const char* userId) override;
  void RemoveUser(const char* userId) override;
  int StartRecording(const char* ignored, const char* path) override;
  void StopRecording() override;
  int GetMicVolume() override;
  int GetSpeakerVolume() override;
  int IsMicMuted() override;
  int IsSpeakerMuted() override;
  void MuteMic(int mute) override;
  void MuteSpeaker(int mute) override;
  void SetMicVolume(int volume) override;
  void SetSpeakerVolume(int volume) override;
  void SetDataSend(int on) override;
  void SetAlwaysSend(int on) override;
  void SetIgnoreMicSpkMute(int on) override;
  DWORD GetLastSendTime() override;
  DWORD GetLastReceiveTime(const char* userId) override;
  std::string GetDeviceText() override;
  void RegisterVolumeSlider(int kind, VolumeSlider* slider) override;
  void SetVolumeWindow(int kind, HWND window) override;

  // The two level-control slots (0 microphone, 1 speaker).
  VolumeSlider* GetVolumeSlider(int kind) const { return kind == 0 || kind == 1 ? sliders_[kind] : nullptr; }

 private:
  VolumeSlider* sliders_[2] = {nullptr, nullptr};
};

class VideoEngineAdapter final : public VideoEngine {
 public:
  int Init(HWND window) override;
  void Release() override;
  int IsExist() override;
  int IsExistEx(const char* deviceName) override;
  int Start() override;
  void Stop() override;
  int SnapShot(const char* userId, VideoFormatRecord* format, void* bits, int* size) override;
  int StartCapture(int device, int width, int height, int fps, int quality) override;
  void StopCapture() override;
  int GetDriverCount() override;
  std::string GetDriverName(int index) override;
  int SetFPS(int fps) override;
  int AddView(const TileViewRecord& record) override;
  void RemoveRemote(int flag, const char* userId) override;
  int AddLocalView(HWND parent, int left, int top, int right, int bottom, int option, int caption) override;
  void RemoveLocalView(int view) override;
  void MoveLocalView(int view, int left, int top, int right, int bottom) override;
  int AddRemoteView(const char* userId, HWND parent, int left, int top, int right, int bottom, int option,
                    int caption) override;
  void RemoveRemoteView(const char* userId, int view) override;
  void MoveRemoteView(const char* userId, int view, int left, int top, int right, int bottom) override;
  int ShowRemoteVideo(const char* userId, int show) override;
  int ShowAll(int index, int value) override;
  void RefreshAlias() override;
  void RefreshAliasEx(const char* userId, int view, int local) override;
  void UpdateAlias(const char* userId, const char* alias, int local) override;
  int SetDataSend(int on) override;
  void PauseLocalVideo(int pause) override;
  void PauseRemoteVideo(const char* userId, int pause) override;
  void GetVideoRes(const char* userId, int* width, int* height, int local) override;
  void GetSupportedSize() override;
  int IsSupportedSize(int row, int width, int height) override;
  int GetSupportedFormatCount(int row) override;
  int GetSupportedFormat(int row, int index, int* width, int* height) override;
  int GetLargestSize(int row, int* width, int* height) override;
  int FindDriver(const char* name) override;
  std::string GetDeviceText() override;
  std::string GetResolutionText() override;
  void SetCameraCheckExempt(int exempt) override { cameraCheckExempt_ = exempt; }
  int IsCameraCheckExempt() const { return cameraCheckExempt_; }

 private:
  int cameraCheckExempt_ = 0;
};

// The program's instances, and installing them as the global ones (the voice
// engine, the video engine and the camera head control).
VoiceEngineAdapter& TheVoiceEngineAdapter();
VideoEngineAdapter& TheVideoEngineAdapter();
void InstallMediaAdapters();

