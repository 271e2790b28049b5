// What the device check's pieces share: the settings one call of the wizard
// works on, the ids of its dialogs and controls, and its three pages.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "AviCapWnd.h"
#include "LoopbackTests.h"
#include "MixerVolume.h"
#include "SoundDeviceList.h"
#include "plat/camerakit.h"
#include "plat/gdi.h"
#include "plat/win.h"

namespace devcheck {

// The caller's values for one wizard, in the audio step's scale (0..255 with
// the voice engine, 0..65,535 with the mixer). They stay after the call.
struct DeviceCheckSettings {
  int captureMode = 1;
  int cameraIndex = 0;
  int width = 320;
  int height = 240;
  int waveIn = -1;
  int waveOut = -1;
  int micVolume = 255;
  int spkVolume = 255;
  int autoStart = 0;
  int showAutoStartBox = 0;
  int useVoiceEngine = 1;
};
DeviceCheckSettings& Settings();

HINSTANCE Module();

enum : int {
  IDD_WIZARD = 133,
  IDD_INTRO = 134,
  IDD_AUDIO = 135,
  IDD_CAMERA = 132,
  IDB_WIZARD_SIDE = 14003,
  IDC_PREVIOUS = 1000,
  IDC_NEXT = 1001,
  IDC_END = 1002,
  IDC_TITLE = 1003,
  IDC_SIDE_PICTURE = 1010,
  IDC_NO_AUTOSTART = 17001,
  IDC_INPUT_LIST = 17000,
  IDC_OUTPUT_LIST = 17001,
  IDC_MIC_SLIDER = 1001,
  IDC_SPK_SLIDER = 1002,
  IDC_LEVEL_BAR = 1004,
  IDC_VOLUME_CONTROL = 1005,
  IDC_CAMERA_LIST = 1006,
  IDC_PREVIEW_AREA = 1007,
  IDC_FORMAT = 1008,
  IDC_SOURCE = 1009,
  kRplWindowId = 4101,
  kAviCapWindowId = 4102,
};

// How long a start of the audio test waits before it counts as running (500 ms;
// tests shorten it).
void SetAudioStartSettleMs(int ms);

// The audio step (dialog 135).
class CDeviceCheckAudioPage {
 public:
  static HWND Create(HWND wizard);
  static CDeviceCheckAudioPage* FromWindow(HWND page);

  // Stops what runs, releases the mixer controls and starts anew on these devices.
  void StartTest(int waveIn, int waveOut);
  void StopTest();
  // Both sliders to the engine or the mixer.
  void ApplySliders();
  bool Running() const { return running_; }
  CEngineLoopbackTest* EngineTest() { return engineTest_.get(); }
  CWaveLoopbackTest* WaveTest() { return waveTest_.get(); }
  float LevelScale() const { return levelScale_; }

 private:
  static INT_PTR CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  explicit CDeviceCheckAudioPage(HWND hwnd) : hwnd_(hwnd) {}
  void OnInit();
  void OnDestroy();
  void OnListChange();
  void OnVolumeControl();
  void OnMixerChange(DWORD value, DWORD_PTR userData);
  int SelectedDevice(int listId) const;
  HWND Item(int id) const { return GetDlgItem(hwnd_, id); }
  void StartEngineTest(int waveIn, int waveOut);
  void StartWaveTest(int waveIn, int waveOut);

  HWND hwnd_;
  CSoundDeviceList devices_;
  std::unique_ptr<CEngineLoopbackTest> engineTest_;
  std::unique_ptr<CWaveLoopbackTest> waveTest_;
  CMixerVolume speaker_;
  CMixerVolume microphone_;
  float levelScale_ = 1.0f;
  bool running_ = false;
};

// The camera step (dialog 132).
class CDeviceCheckCameraPage {
 public:
  static HWND Create(HWND wizard);
  static CDeviceCheckCameraPage* FromWindow(HWND page);
  bool CameraReady() const { return cameraReady_; }
  // Frames drawn into the preview area so far.
  int FramesShown() const { return framesShown_; }

 private:
  static INT_PTR CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  static void RplFrame(BITMAPINFOHEADER* format, BYTE* pixels);
  static int KitFrame(const CameraKitImage* image, void* user);
  explicit CDeviceCheckCameraPage(HWND hwnd) : hwnd_(hwnd) {}
  void OnInit();
  void OnTimer();
  void OnDestroy();
  void OnCameraChange();
  bool StartPreview(int camera);
  void StopPreview();
  void ReleaseSource();
  void TakeFrame(const BITMAPINFOHEADER& format, const BYTE* pixels);
  void PaintFrame();
  void UpdateButtons();
  HWND Item(int id) const { return GetDlgItem(hwnd_, id); }

  HWND hwnd_;
  bool cameraReady_ = false;
  bool sourceReady_ = false;
  int framesShown_ = 0;
  bool CreateAviCap();
  void OnFormat();
  void OnSource();
  HWND aviHolder_ = nullptr;  // the hidden child 4102 that stands for the capture window's owner
  std::unique_ptr<CAviCapWnd> aviCap_;
  HWND rplWindow_ = nullptr;
  bool rplSelected_ = false;
  CameraKit* kit_ = nullptr;
  std::vector<int> kitCameras_;  // kit device number of each listed camera
  std::mutex frameMutex_;
  BITMAPINFOHEADER frameFormat_ = {};
  std::vector<BYTE> frame_;
  bool framePending_ = false;
};

HWND CreateIntroPage(HWND wizard);

}  // namespace devcheck
