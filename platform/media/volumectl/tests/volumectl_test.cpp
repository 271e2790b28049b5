// The volume control window against synthetic sound devices, and the program
// started as the system folder's sound settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "VolumeControl.h"
#include "plat/controls.h"
#include "plat/display.h"
#include "plat/files.h"
#include "plat/kernel.h"
#include "plat/media_test.h"
#include "plat/mmsystem.h"

namespace {

using plat::media::kVolumeControlFirstRow;

// Checks the volume control at three levels: the conversion between slider positions and mixer
// volumes, the window inside this process, and the built program as a child process. The window
// test works on synthetic devices that the fixture adds before each test and removes after it.
// There, Control objects reach the same mixers as the window through separate handles, so a change
// can start on either side and be read on the other. The program test sees just exit codes and a
// saved picture of the screen.
TEST(VolumeControlSlider, EveryPositionSurvivesTheMixersScale) {
  for (int position = 0; position <= 100; ++position)
    EXPECT_EQ(plat::media::VolumeToSliderPos(plat::media::SliderPosToVolume(position)), position) << position;
  EXPECT_EQ(plat::media::SliderPosToVolume(100), 65535u);
  EXPECT_EQ(plat::media::SliderPosToVolume(0), 0u);
  EXPECT_EQ(plat::media::VolumeToSliderPos(65535), 100);
  // Half scale is slightly short of 50: 32767 * 100 / 65535 is 49.999, so the conversion has to
  // round, as cutting off the fraction would give 49.
  EXPECT_EQ(plat::media::VolumeToSliderPos(32767), 50);
}

// A control of a wave device's mixer, through a handle of the test's own.
class Control {
 public:
  // Finds the control in three steps: open the mixer, look up the line by component type, then ask
  // that line for its one control of the wanted type. Only the control's id is kept for Get and
  // Set. The checks are EXPECT because ASSERT returns from the function, which a constructor does
  // not allow.
  Control(bool input, UINT device, DWORD type) {
    // The object flag makes mixerOpen read the number as a wave device's, not as a mixer's.
    EXPECT_EQ(mixerOpen(&mixer_, device, 0, 0, input ? MIXER_OBJECTF_WAVEIN : MIXER_OBJECTF_WAVEOUT), 0u);
    MIXERLINE line{};
    line.cbStruct = sizeof line;
    line.dwComponentType = input ? MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE : MIXERLINE_COMPONENTTYPE_DST_SPEAKERS;
    EXPECT_EQ(mixerGetLineInfo(Obj(), &line, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_COMPONENTTYPE), 0u);
    MIXERCONTROL control{};
    MIXERLINECONTROLS controls{};
    controls.cbStruct = sizeof controls;
    controls.dwLineID = line.dwLineID;
    controls.dwControlType = type;
    controls.cControls = 1;
    controls.cbmxctrl = sizeof control;
    controls.pamxctrl = &control;
    EXPECT_EQ(mixerGetLineControls(Obj(), &controls, MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ONEBYTYPE), 0u);
    id_ = control.dwControlID;
  }
  ~Control() { mixerClose(mixer_); }
  DWORD Get() {
    MIXERCONTROLDETAILS_UNSIGNED value{};
    MIXERCONTROLDETAILS details = Details(&value);
    EXPECT_EQ(mixerGetControlDetails(Obj(), &details, MIXER_OBJECTF_HMIXER | MIXER_GETCONTROLDETAILSF_VALUE), 0u);
    return value.dwValue;
  }
  void Set(DWORD v) {
    MIXERCONTROLDETAILS_UNSIGNED value{v};
    MIXERCONTROLDETAILS details = Details(&value);
    EXPECT_EQ(mixerSetControlDetails(Obj(), &details, MIXER_OBJECTF_HMIXER | MIXER_SETCONTROLDETAILSF_VALUE), 0u);
  }

 private:
  HMIXEROBJ Obj() { return reinterpret_cast<HMIXEROBJ>(mixer_); }
  // The result points at the caller's value, which must outlive the mixer call. One channel means
  // a single value stands for all channels of the line.
  MIXERCONTROLDETAILS Details(MIXERCONTROLDETAILS_UNSIGNED* value) {
    MIXERCONTROLDETAILS details{};
    details.cbStruct = sizeof details;
    details.dwControlID = id_;
    details.cChannels = 1;
    details.cbDetails = sizeof *value;
    details.paDetails = value;
    return details;
  }
  HMIXER mixer_ = nullptr;
  DWORD id_ = 0;
};

class VolumeControlWindow : public testing::Test {
 protected:
  void SetUp() override {
    // The display and audio choices come before StartDisplay and before the devices are added, so
    // that no real screen or sound card is needed.
    setenv("PLMT_DISPLAY", "headless", 1);
    plat::media::UseAudioDriverForTests("dummy");
    plat::StartDisplay();
    speaker_ = plat::media::AddSyntheticAudioOutput("Test speakers");
    microphone_ = plat::media::AddSyntheticAudioInput("Test microphone", plat::media::SineSignal(440, 0.5));
  }
  void TearDown() override {
    // The window goes while its devices still exist. It is null when a test ended before making
    // it.
    if (window_) DestroyWindow(window_);
    plat::media::RemoveSyntheticAudioDevices();
  }
  static void Pump() {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
  }
  // The row whose name holds `device`, or -1.
  int RowOf(const std::string& device) {
    // Control ids are ten apart per row: the name at +0, the slider at +1, the mute box at +2. Row
    // 2's slider is thus the first id + 21. The first missing name ends the search.
    for (int r = 0; r < 64; ++r) {
      HWND name = GetDlgItem(window_, kVolumeControlFirstRow + 10 * r);
      if (!name) return -1;
      char text[256] = {};
      GetWindowText(name, text, sizeof text);
      if (std::string(text).find(device) != std::string::npos) return r;
    }
    return -1;
  }
  HWND Item(int row, int part) { return GetDlgItem(window_, kVolumeControlFirstRow + 10 * row + part); }
  int SliderPos(int row) { return int(SendMessage(Item(row, 1), TBM_GETPOS, 0, 0)); }
  bool Muted(int row) { return SendMessage(Item(row, 2), BM_GETCHECK, 0, 0) == BST_CHECKED; }

  int speaker_ = -1, microphone_ = -1;
  HWND window_ = nullptr;
};

TEST_F(VolumeControlWindow, ShowsFollowsAndSetsTheMixers) {
  Control speakerVolume(false, UINT(speaker_), MIXERCONTROL_CONTROLTYPE_VOLUME);
  Control microphoneVolume(true, UINT(microphone_), MIXERCONTROL_CONTROLTYPE_VOLUME);
  Control microphoneMute(true, UINT(microphone_), MIXERCONTROL_CONTROLTYPE_MUTE);
  // Both values are set before the window exists, so the checks after opening prove that it reads
  // the mixers and does not start from fixed defaults.
  speakerVolume.Set(32767);
  microphoneMute.Set(1);

  window_ = plat::media::CreateVolumeControlWindow();
  ASSERT_NE(window_, nullptr);
  char caption[64] = {};
  GetWindowText(window_, caption, sizeof caption);
  EXPECT_STREQ(caption, "Volume Control");
  const int speakerRow = RowOf("Test speakers"), microphoneRow = RowOf("Test microphone");
  // A row of -1 would send the later lookups to ids below the first row, so the test stops here.
  ASSERT_GE(speakerRow, 0);
  ASSERT_GT(microphoneRow, speakerRow);  // outputs first
  char name[256] = {};
  GetWindowText(Item(microphoneRow, 0), name, sizeof name);
  EXPECT_STREQ(name, "Microphone - Test microphone");
  // What the mixers hold when the window opens.
  EXPECT_EQ(SliderPos(speakerRow), 50);
  EXPECT_FALSE(Muted(speakerRow));
  // Nothing has set the microphone's volume, so 100 is the level a new synthetic input starts
  // with.
  EXPECT_EQ(SliderPos(microphoneRow), 100);
  EXPECT_TRUE(Muted(microphoneRow));

  // The user moves a slider and clicks a check box: the mixers change.
  SendMessage(Item(speakerRow, 1), TBM_SETPOS, TRUE, 20);
  // TBM_SETPOS moves the thumb without telling the parent, so the scroll message a user's drag
  // would cause is sent by hand.
  SendMessage(window_, WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, 20), LPARAM(Item(speakerRow, 1)));
  EXPECT_EQ(speakerVolume.Get(), plat::media::SliderPosToVolume(20));
  SendMessage(Item(microphoneRow, 2), BM_CLICK, 0, 0);
  EXPECT_EQ(microphoneMute.Get(), 0u);
  EXPECT_FALSE(Muted(microphoneRow));

  // Changes made elsewhere reach the window through the change notices.
  microphoneVolume.Set(13107);
  speakerVolume.Set(65535);
  // The sliders are read only after the queued messages have been dispatched. 13107 is a fifth of
  // 65535, hence position 20.
  Pump();
  EXPECT_EQ(SliderPos(microphoneRow), 20);
  EXPECT_EQ(SliderPos(speakerRow), 100);
}

// Dark pixels (text) in the window's client area at the screen's top left.
int DarkPixelsBelowTheCaption(const std::string& png) {
  plat::Image screen;
  // A picture that can't be loaded gives -1, which also fails the caller's check for more than 100
  // pixels.
  if (!plat::LoadImageFile(png, &screen)) return -1;
  int dark = 0;
  for (int y = 30; y < std::min(screen.height, 130); ++y)
    for (int x = 5; x < std::min(screen.width, 460); ++x) {
      const std::uint32_t p = screen.pixels[std::size_t(y) * std::size_t(screen.width) + std::size_t(x)];
      // A pixel counts when all three colour channels are below 64, so a pure dark blue of 128 is
      // left out.
      if (((p >> 16) & 0xFF) < 64 && ((p >> 8) & 0xFF) < 64 && (p & 0xFF) < 64) ++dark;
    }
  return dark;
}

// The program where the sound settings are looked for: the volume control
// (no arguments) and the control panel's sound page; other pages are not here.
TEST(VolumeControlProgram, StartsFromTheSystemFolderUnderBothNames) {
  // The child process inherits these variables, so they must be set before it is started.
  setenv("PLMT_SYSTEM_FOLDER", PLMT_BUILT_SYSTEM_FOLDER, 1);
  setenv("PLMT_DISPLAY", "headless", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  char system[MAX_PATH] = {};
  ASSERT_EQ(SHGetFolderPath(nullptr, CSIDL_SYSTEM, nullptr, 0, system), S_OK);
  const std::string shot = testing::TempDir() + "/volume_control_" + std::to_string(::getpid()) + ".png";
  setenv("PLMT_SCREENSHOT", shot.c_str(), 1);
  struct Case {
    const char* program;
    const char* parameters;
    DWORD exitCode;
  } cases[] = {{"control.exe", "mmsys.cpl sounds", 0}, {"sndvol32.exe", nullptr, 0}, {"control.exe", "desk.cpl", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + (c.parameters ? c.parameters : ""));
    // A picture left by the previous case would make the existence check pass for a program that
    // saved none.
    std::filesystem::remove(shot);
    const std::string path = std::string(system) + "\\" + c.program;
    SHELLEXECUTEINFO info{};
    info.cbSize = sizeof info;
    // Without this flag ShellExecuteEx returns no process handle to wait on.
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpVerb = "open";
    info.lpFile = path.c_str();
    info.lpParameters = c.parameters;
    ASSERT_TRUE(ShellExecuteEx(&info));
    // Shown, the program saves the screen once idle and ends (PLMT_SCREENSHOT).
    ASSERT_EQ(WaitForSingleObject(info.hProcess, 60000), WAIT_OBJECT_0);
    // No case expects 99, so a failed exit code query shows up as a mismatch.
    DWORD code = 99;
    GetExitCodeProcess(info.hProcess, &code);
    CloseHandle(info.hProcess);
    EXPECT_EQ(code, c.exitCode);
    EXPECT_EQ(std::filesystem::exists(shot), c.exitCode == 0);
    if (c.exitCode == 0) {
      EXPECT_GT(DarkPixelsBelowTheCaption(shot), 100) << "the rows' texts are drawn";
    }
  }
  std::filesystem::remove(shot);
  unsetenv("PLMT_SCREENSHOT");
}

}  // namespace
