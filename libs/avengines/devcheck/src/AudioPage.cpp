// The audio step: the sound device lists, the two volume sliders, the level
// bar and the loopback test through the voice engine or the wave devices.
#include <atomic>
#include <cstdio>
#include <string>

#include "DeviceCheck.h"
#include "LevelMeters.h"
#include "plat/controls.h"
#include "plat/dialog.h"
#include "plat/files.h"
#include "plat/kernel.h"
#include "plat/sysinfo.h"

namespace devcheck {

namespace {

// Pause between opening the devices and setting running_; 0 or less skips it. Atomic because
// SetAudioStartSettleMs can change it from outside the page.
std::atomic<int> g_settleMs{500};

// The speaker's change notices carry this user data.
constexpr DWORD_PTR kSpeakerUserData = 0x10000;
// OnMixerChange compares only with the speaker's value, so any other user data counts as the
// microphone.
constexpr DWORD_PTR kMicrophoneUserData = 0;

// Each entry carries its device number as item data, since the default entry shifts the positions
// and they cannot serve as device numbers.
void FillList(HWND list, const CSoundDeviceList& devices, bool input, int selected) {
  SendMessage(list, CB_RESETCONTENT, 0, 0);
  const int count = input ? devices.GetInputCount() : devices.GetOutputCount();
  // With no device even the default entry is left out; SelectedDevice then answers -1, the same as
  // for the default.
  if (count == 0) return;
  auto add = [list](const std::string& name, int device) {
    const LRESULT at = SendMessage(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    SendMessage(list, CB_SETITEMDATA, WPARAM(at), LPARAM(device));
  };
  add("Default Windows Device", -1);
  for (int i = 0; i < count; ++i) {
    SoundDeviceInfo info;
    if (input ? devices.GetInputDevice(i, &info) : devices.GetOutputDevice(i, &info)) add(info.name, info.device);
  }
  // A selected device that is no longer listed falls back to the first entry.
  int chosen = 0;
  const int entries = int(SendMessage(list, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < entries; ++i)
    if (int(SendMessage(list, CB_GETITEMDATA, WPARAM(i), 0)) == selected) chosen = i;
  SendMessage(list, CB_SETCURSEL, WPARAM(chosen), 0);
}

void SetSlider(HWND slider, int maximum, int position) {
  SendMessage(slider, TBM_SETRANGEMIN, FALSE, 0);
  SendMessage(slider, TBM_SETRANGEMAX, TRUE, maximum);
  SendMessage(slider, TBM_SETPOS, TRUE, position);
}

int SliderPos(HWND slider) { return int(SendMessage(slider, TBM_GETPOS, 0, 0)); }

}  // namespace

void SetAudioStartSettleMs(int ms) { g_settleMs = ms; }

HWND CDeviceCheckAudioPage::Create(HWND wizard) {
  return CreateDialogParam(Module(), MAKEINTRESOURCE(IDD_AUDIO), wizard, Proc, 0);
}

CDeviceCheckAudioPage* CDeviceCheckAudioPage::FromWindow(HWND page) {
  return reinterpret_cast<CDeviceCheckAudioPage*>(GetWindowLongPtr(page, DWLP_USER));
}

INT_PTR CALLBACK CDeviceCheckAudioPage::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Null until WM_INITDIALOG has stored the object and after WM_DESTROY has cleared it; a dialog
  // gets messages on both sides of that span, hence the checks below.
  CDeviceCheckAudioPage* self = FromWindow(hwnd);
  switch (msg) {
    case WM_INITDIALOG:
      self = new CDeviceCheckAudioPage(hwnd);
      // Stored before OnInit, which starts the test and sends messages, so that any that reach
      // this procedure find the object.
      SetWindowLongPtr(hwnd, DWLP_USER, reinterpret_cast<LONG_PTR>(self));
      self->OnInit();
      return TRUE;
    case WM_COMMAND:
      if (!self) return FALSE;
      if (HIWORD(wParam) == CBN_SELCHANGE && (LOWORD(wParam) == IDC_INPUT_LIST || LOWORD(wParam) == IDC_OUTPUT_LIST)) {
        self->OnListChange();
        return TRUE;
      }
      if (LOWORD(wParam) == IDC_VOLUME_CONTROL && HIWORD(wParam) == BN_CLICKED) {
        self->OnVolumeControl();
        return TRUE;
      }
      return FALSE;
    case WM_HSCROLL:
    case WM_VSCROLL:
      // Both sliders are applied whichever one moved, so the message's own details are not needed.
      if (self) self->ApplySliders();
      return TRUE;
    case CWaveLoopbackTest::kInputFullMessage:
      if (self && self->waveTest_) {
        // Stays -1 when the buffer gives no level, and the bar then keeps its position.
        int level = -1;
        self->waveTest_->OnInputFull(wParam, lParam, self->running_, &self->levelScale_, &level);
        if (level >= 0) SendMessage(self->Item(IDC_LEVEL_BAR), PBM_SETPOS, WPARAM(level), 0);
      }
      return TRUE;
    case CWaveLoopbackTest::kOutputPlayedMessage:
      if (self && self->waveTest_) self->waveTest_->OnOutputPlayed(wParam, lParam, self->running_);
      return TRUE;
    case WM_DESTROY:
      if (self) {
        // Tests are shut down while the object is still whole; the pointer is cleared after the
        // delete so that later messages do not reach a dead page.
        self->OnDestroy();
        delete self;
        SetWindowLongPtr(hwnd, DWLP_USER, 0);
      }
      return FALSE;
    default:
      return FALSE;
  }
}

void CDeviceCheckAudioPage::OnInit() {
  const DeviceCheckSettings& s = Settings();
  FillList(Item(IDC_INPUT_LIST), devices_, true, s.waveIn);
  FillList(Item(IDC_OUTPUT_LIST), devices_, false, s.waveOut);
  // The two tests report levels on different scales: 0 to 10 for the voice engine, 0 to 100 for
  // the wave devices.
  SendMessage(Item(IDC_LEVEL_BAR), PBM_SETRANGE32, 0, s.useVoiceEngine ? 10 : 100);
  SendMessage(Item(IDC_LEVEL_BAR), PBM_SETPOS, 0, 0);
  StartTest(SelectedDevice(IDC_INPUT_LIST), SelectedDevice(IDC_OUTPUT_LIST));
  const bool inputs = devices_.GetInputCount() > 0;
  const bool outputs = devices_.GetOutputCount() > 0;
  EnableWindow(Item(IDC_INPUT_LIST), inputs);
  EnableWindow(Item(IDC_MIC_SLIDER), inputs);
  EnableWindow(Item(IDC_OUTPUT_LIST), outputs);
  EnableWindow(Item(IDC_SPK_SLIDER), outputs);
}

// The test is stopped first, then the engine test's thread is ended, and only then are the objects
// that they use freed.
void CDeviceCheckAudioPage::OnDestroy() {
  StopTest();
  if (engineTest_) engineTest_->EndThread();
  engineTest_.reset();
  waveTest_.reset();
}

int CDeviceCheckAudioPage::SelectedDevice(int listId) const {
  HWND list = Item(listId);
  const LRESULT at = SendMessage(list, CB_GETCURSEL, 0, 0);
  // CB_GETCURSEL answers a negative value when nothing is selected, which is turned into the
  // default device.
  if (at < 0) return -1;
  return int(SendMessage(list, CB_GETITEMDATA, WPARAM(at), 0));
}

void CDeviceCheckAudioPage::OnListChange() {
  const int in = SelectedDevice(IDC_INPUT_LIST);
  const int out = SelectedDevice(IDC_OUTPUT_LIST);
  StartTest(in, out);
  // The choice is kept whether or not the test could be started with it.
  Settings().waveIn = in;
  Settings().waveOut = out;
}

void CDeviceCheckAudioPage::StartTest(int waveIn, int waveOut) {
  // The old test must let go of its devices before they are opened again, perhaps by the same
  // choice.
  StopTest();
  if (Settings().useVoiceEngine)
    StartEngineTest(waveIn, waveOut);
  else
    StartWaveTest(waveIn, waveOut);
}

void CDeviceCheckAudioPage::StartEngineTest(int waveIn, int waveOut) {
  DeviceCheckSettings& s = Settings();
  SetSlider(Item(IDC_MIC_SLIDER), 255, SliderPos(Item(IDC_MIC_SLIDER)));
  SetSlider(Item(IDC_SPK_SLIDER), 255, SliderPos(Item(IDC_SPK_SLIDER)));
  if (!engineTest_) engineTest_ = std::make_unique<CEngineLoopbackTest>(Item(IDC_LEVEL_BAR));
  if (!engineTest_->Start(waveIn, waveOut)) {
    // Clears up a start that got only part of the way; running_ is still false from StopTest.
    engineTest_->Stop();
    return;
  }
  VoiceEngineLib& engine = GetVoiceEngineLib();
  engine.SetMicVolume(s.micVolume);
  engine.SetSpeakerVolume(s.spkVolume);
  // The sliders show what the engine reports back, which may differ from the volumes asked for.
  SendMessage(Item(IDC_SPK_SLIDER), TBM_SETPOS, TRUE, engine.GetSpeakerVolume());
  SendMessage(Item(IDC_MIC_SLIDER), TBM_SETPOS, TRUE, engine.GetMicVolume());
  if (g_settleMs > 0) Sleep(DWORD(g_settleMs.load()));
  running_ = true;
}

void CDeviceCheckAudioPage::StartWaveTest(int waveIn, int waveOut) {
  // A negative number stands for the default device, which the mixer calls need as WAVE_MAPPER;
  // the loopback test gets the number as it was given.
  const UINT in = waveIn < 0 ? WAVE_MAPPER : UINT(waveIn);
  const UINT out = waveOut < 0 ? WAVE_MAPPER : UINT(waveOut);
  SendMessage(Item(IDC_SPK_SLIDER), TBM_SETRANGEMIN, FALSE, 0);
  SendMessage(Item(IDC_SPK_SLIDER), TBM_SETRANGEMAX, TRUE, 65535);
  if (devices_.GetOutputCount() > 0 && speaker_.Open(CMixerVolume::Kind::Speaker, out)) {
    speaker_.SwitchLineOn();
    // Both lines report to OnMixerChange, and the user data tells it which slider to move.
    speaker_.SetCallback([this](DWORD v, DWORD_PTR user) { OnMixerChange(v, user); }, kSpeakerUserData);
    DWORD value = 0;
    // The slider follows the mixer's present value; the volume in the settings is not written to
    // the mixer here, unlike in the engine test.
    if (speaker_.GetValue(&value)) SendMessage(Item(IDC_SPK_SLIDER), TBM_SETPOS, TRUE, LPARAM(value));
  }
  SendMessage(Item(IDC_MIC_SLIDER), TBM_SETRANGEMIN, FALSE, 0);
  SendMessage(Item(IDC_MIC_SLIDER), TBM_SETRANGEMAX, TRUE, 65535);
  if (devices_.GetInputCount() > 0 && microphone_.Open(CMixerVolume::Kind::Microphone, in)) {
    microphone_.SetCallback([this](DWORD v, DWORD_PTR user) { OnMixerChange(v, user); }, kMicrophoneUserData);
    DWORD value = 0;
    if (microphone_.GetValue(&value)) SendMessage(Item(IDC_MIC_SLIDER), TBM_SETPOS, TRUE, LPARAM(value));
  }
  // Each test starts from the floor again, so a scale reached in an earlier test does not carry
  // over.
  levelScale_ = kWaveLevelScaleFloor;
  if (!waveTest_) waveTest_ = std::make_unique<CWaveLoopbackTest>(hwnd_);
  const MMRESULT error = waveTest_->Open(waveIn, waveOut);
  if (error != MMSYSERR_NOERROR) {
    // Closed before the message box, which runs its own message loop and could otherwise let
    // buffer messages in while the error is shown.
    waveTest_->Close();
    char text[MAXERRORLENGTH] = {};
    waveInGetErrorText(error, text, sizeof text);
    MessageBox(hwnd_, text, "MMSYSTEM Error", MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  if (g_settleMs > 0) Sleep(DWORD(g_settleMs.load()));
  running_ = true;
}

void CDeviceCheckAudioPage::StopTest() {
  // Cleared first, so that buffer messages handled from here on are passed on as belonging to a
  // stopped test. The rest covers both kinds of test, as either may have been started.
  running_ = false;
  if (engineTest_) engineTest_->Stop();
  if (waveTest_) waveTest_->Close();
  speaker_.Close();
  microphone_.Close();
}

void CDeviceCheckAudioPage::ApplySliders() {
  DeviceCheckSettings& s = Settings();
  const int mic = SliderPos(Item(IDC_MIC_SLIDER));
  const int spk = SliderPos(Item(IDC_SPK_SLIDER));
  if (s.useVoiceEngine) {
    VoiceEngineLib& engine = GetVoiceEngineLib();
    engine.SetMicVolume(mic);
    engine.SetSpeakerVolume(spk);
  } else {
    speaker_.SetValue(DWORD(spk));
    microphone_.SetValue(DWORD(mic));
  }
  // The numbers are kept on the scale of the test in use: up to 255 with the voice engine, up to
  // 65535 with the mixer.
  s.micVolume = mic;
  s.spkVolume = spk;
}

void CDeviceCheckAudioPage::OnMixerChange(DWORD value, DWORD_PTR userData) {
  // The engine sets its own volumes: only the wave test follows the mixer.
  if (Settings().useVoiceEngine) return;
  if (userData == kSpeakerUserData) {
    Settings().spkVolume = int(value);
    // TBM_SETPOS sends no scroll message, so the change does not come back through ApplySliders to
    // the mixer.
    SendMessage(Item(IDC_SPK_SLIDER), TBM_SETPOS, TRUE, LPARAM(value));
  } else {
    Settings().micVolume = int(value);
    SendMessage(Item(IDC_MIC_SLIDER), TBM_SETPOS, TRUE, LPARAM(value));
  }
}

void CDeviceCheckAudioPage::OnVolumeControl() {
  char system[MAX_PATH] = {};
  SHGetFolderPath(nullptr, CSIDL_SYSTEM, nullptr, 0, system);
  OSVERSIONINFO version{};
  // GetVersionEx fails unless the size is filled in first; the version would then stay 0 and the
  // older program below would be chosen.
  version.dwOSVersionInfoSize = sizeof version;
  GetVersionEx(&version);
  // The extra 32 bytes leave room for the program name after a system folder of full length.
  char path[MAX_PATH + 32] = {};
  // From Windows Vista on, version 6, there is no sndvol32.exe, so the sound control panel is
  // opened instead.
  if (version.dwMajorVersion >= 6) {
    std::snprintf(path, sizeof path, "%s\\control.exe", system);
    ShellExecute(hwnd_, "open", path, "mmsys.cpl sounds", nullptr, SW_SHOWNORMAL);
  } else {
    std::snprintf(path, sizeof path, "%s\\sndvol32.exe", system);
    ShellExecute(hwnd_, "open", path, nullptr, nullptr, SW_SHOWNORMAL);
  }
}

}  // namespace devcheck
