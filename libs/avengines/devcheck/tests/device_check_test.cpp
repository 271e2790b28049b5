// The device check wizard driven as a user does: navigation, what "Finish"
// and "Cancel" write back, the audio step's loopback tests and volumes on
// synthetic sound devices, and the camera step on synthetic cameras.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "DeviceCheck.h"
#include "PLMTDCkr.h"
#include "plat/com.h"
#include "plat/controls.h"
#include "plat/dialog.h"
#include "plat/media_test.h"
#include "plat/testdriver.h"
#include "plat/voiceengine.h"

namespace {

using namespace plat::media;
using namespace plat::test;
using namespace devcheck;

// Run passes this caption to ModalScript to name the dialog that `act` drives, so it has to change
// together with the wizard's title.
constexpr const char* kWizardCaption = "Welcome to Audio/Video Setting Wizard";

// The caller's variables.
struct Vars {
  // In engine mode, with the box hidden, a finished run hands these defaults back unchanged, so a
  // test names only the values it cares about. A sound device of -1 is no device number: it means
  // that none was picked. 255 is the top of the engine mode's volume sliders.
  int camera = 0, width = 320, height = 240, in = -1, out = -1, mic = 255, spk = 255, autoStart = 0;
  // Compares member by member, so the cancel test's single comparison also covers a field added
  // later.
  bool operator==(const Vars&) const = default;
};

// "#32770" is the window class of Windows dialogs, and the step's page is a dialog inside the
// wizard. Fetch the page again after moving to another step: the old handle belongs to the step
// that was left.
HWND Page(HWND wizard) { return FindControlByClass(wizard, "#32770"); }
int SliderPos(HWND page, int id) { return int(SendDlgItemMessage(page, id, TBM_GETPOS, 0, 0)); }
int BarPos(HWND page) { return int(SendDlgItemMessage(page, IDC_LEVEL_BAR, PBM_GETPOS, 0, 0)); }
// The text of the chosen entry, or an empty string when nothing is chosen and CB_GETCURSEL answers
// -1.
std::string ListText(HWND list) {
  const LRESULT at = SendMessage(list, CB_GETCURSEL, 0, 0);
  if (at < 0) return "";
  // CB_GETLBTEXT is given no buffer size, so an entry has to fit into 256 bytes with its
  // terminating zero.
  char text[256] = {};
  SendMessage(list, CB_GETLBTEXT, WPARAM(at), reinterpret_cast<LPARAM>(text));
  return text;
}
// The entries are in list order, so a position in the result can be handed to Choose. An empty
// list gives an empty vector.
std::vector<std::string> ListItems(HWND list) {
  std::vector<std::string> items;
  const int n = int(SendMessage(list, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    char text[256] = {};
    SendMessage(list, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
    items.push_back(text);
  }
  return items;
}
// CB_SETCURSEL sent by a program raises no CBN_SELCHANGE, so the notification that a user's click
// would cause is sent to the page by hand. Without it the list would show the new entry and the
// page would not know.
void Choose(HWND page, int listId, int index) {
  SendDlgItemMessage(page, listId, CB_SETCURSEL, WPARAM(index), 0);
  SendMessage(page, WM_COMMAND, MAKEWPARAM(listId, CBN_SELCHANGE), LPARAM(GetDlgItem(page, listId)));
}
// As with Choose, TBM_SETPOS alone tells the parent nothing. WM_HSCROLL follows, with the slider's
// handle in LPARAM so that the page can tell which slider moved.
void MoveSlider(HWND page, int id, int pos) {
  SendDlgItemMessage(page, id, TBM_SETPOS, TRUE, pos);
  SendMessage(page, WM_HSCROLL, TB_ENDTRACK, LPARAM(GetDlgItem(page, id)));
}
// The root mean square over the samples of all blocks taken as one run, in 16-bit units: 300 and
// -300 give sqrt(180000 / 2) = 300. No samples give 0, which lets a polling loop call it before
// anything has played.
double Rms(const std::vector<PlayedAudio>& blocks) {
  double sum = 0;
  std::size_t n = 0;
  for (const PlayedAudio& b : blocks)
    for (std::int16_t s : b.samples) sum += double(s) * s, ++n;
  return n ? std::sqrt(sum / double(n)) : 0;
}

// A mixer handle of the test's own, as another program would hold one.
class OtherMixer {
 public:
  // Opens the mixer behind a wave device number, finds the microphone or speaker line by its
  // component type, and then asks that line for its volume and its mute control. Later calls need
  // only the two control ids and the channel count kept here.
  OtherMixer(UINT device, bool input) {
    mixerOpen(&mixer_, device, 0, 0, input ? MIXER_OBJECTF_WAVEIN : MIXER_OBJECTF_WAVEOUT);
    MIXERLINE line{};
    line.cbStruct = sizeof line;
    // In the mixer's terms a microphone is a source line and a speaker a destination line, hence
    // the two families of constants.
    line.dwComponentType = input ? MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE : MIXERLINE_COMPONENTTYPE_DST_SPEAKERS;
    mixerGetLineInfo(Obj(), &line, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_COMPONENTTYPE);
    // Taken from the line before any Set or Get, since both size their value arrays by it.
    channels_ = line.cChannels;
    MIXERCONTROL control{};
    MIXERLINECONTROLS controls{};
    controls.cbStruct = sizeof controls;
    controls.dwLineID = line.dwLineID;
    controls.dwControlType = MIXERCONTROL_CONTROLTYPE_VOLUME;
    controls.cControls = 1;
    controls.cbmxctrl = sizeof control;
    controls.pamxctrl = &control;
    mixerGetLineControls(Obj(), &controls, MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ONEBYTYPE);
    // Saved before the next query, which writes its answer into the same `control`.
    volume_ = control.dwControlID;
    controls.dwControlType = MIXERCONTROL_CONTROLTYPE_MUTE;
    mixerGetLineControls(Obj(), &controls, MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ONEBYTYPE);
    mute_ = control.dwControlID;
  }
  ~OtherMixer() { mixerClose(mixer_); }
  // Writes one value to all channels of the line, so left and right never differ after it.
  void Set(DWORD control, DWORD value) {
    std::vector<MIXERCONTROLDETAILS_UNSIGNED> v(channels_, MIXERCONTROLDETAILS_UNSIGNED{value});
    MIXERCONTROLDETAILS d{};
    d.cbStruct = sizeof d;
    d.dwControlID = control;
    d.cChannels = channels_;
    // The size of one element, not of the whole array; the mixer multiplies it by the channel
    // count.
    d.cbDetails = sizeof v[0];
    d.paDetails = v.data();
    EXPECT_EQ(mixerSetControlDetails(Obj(), &d, MIXER_OBJECTF_HMIXER | MIXER_SETCONTROLDETAILSF_VALUE), 0u);
  }
  // Reads all channels but returns the first, which is enough for controls that are set alike on
  // all channels.
  DWORD Get(DWORD control) {
    std::vector<MIXERCONTROLDETAILS_UNSIGNED> v(channels_);
    MIXERCONTROLDETAILS d{};
    d.cbStruct = sizeof d;
    d.dwControlID = control;
    d.cChannels = channels_;
    d.cbDetails = sizeof v[0];
    d.paDetails = v.data();
    mixerGetControlDetails(Obj(), &d, MIXER_OBJECTF_HMIXER | MIXER_GETCONTROLDETAILSF_VALUE);
    return v[0].dwValue;
  }
  void SetVolume(DWORD value) { Set(volume_, value); }
  DWORD Volume() { return Get(volume_); }
  void SetMute(bool on) { Set(mute_, on ? 1 : 0); }
  DWORD Mute() { return Get(mute_); }

 private:
  // The mixer functions take either a device number or a handle in this parameter. The cast is
  // right only together with the MIXER_OBJECTF_HMIXER flag that each caller passes.
  HMIXEROBJ Obj() { return reinterpret_cast<HMIXEROBJ>(mixer_); }
  HMIXER mixer_ = nullptr;
  DWORD channels_ = 1;
  DWORD volume_ = 0, mute_ = 0;
};

// Gives each test a microphone with a 300 Hz tone, a speaker and a visible host window. Tests that
// need other sound devices remove these two first; cameras are added by the tests themselves,
// because there are none at the start.
class DeviceCheckTest : public testing::Test {
 protected:
  void SetUp() override {
    // A driver SDL does not have: the machine has no sound devices but the
    // synthetic ones, so that device 0 and the default devices are the test's.
    UseAudioDriverForTests("none");
    RemoveSyntheticCameras();
    CoInitialize(nullptr);
    SetAudioStartSettleMs(0);
    mic_ = AddSyntheticAudioInput("Test microphone", SineSignal(300, 0.3));
    speaker_ = AddSyntheticAudioOutput("Test speaker");
    WNDCLASSA cls{};
    cls.lpfnWndProc = DefWindowProc;
    cls.lpszClassName = "DeviceCheckHost";
    // Runs again for each test. Once the class is registered a further attempt changes nothing, so
    // the result is not looked at.
    RegisterClassA(&cls);
    host_ = CreateWindowEx(0, "DeviceCheckHost", "host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 600, nullptr,
                           nullptr, nullptr, nullptr);
  }
  // The level check is stopped before its host window is destroyed, and the callback is cleared,
  // so a test that an ASSERT ended early leaves nothing running for the next one.
  void TearDown() override {
    PLMTDCkr_StopDecibelCheck();
    PLMTDCkr_SetCallbackAudiiLevel(nullptr);
    DestroyWindow(host_);
    RemoveSyntheticAudioDevices();
    RemoveSyntheticCameras();
    CoUninitialize();
  }
  // Runs the wizard; `act` drives it on its modal loop and must end it.
  void Run(Vars* v, int showBox, int mode, int engine, const std::function<void(HWND)>& act) {
    // The script has to be in place first: the call below returns only once the wizard has closed,
    // and `act` runs in between.
    ModalScript script;
    script.Expect(kWizardCaption, act);
    PLMTDCkr_ChcekDevice(host_, &v->camera, &v->width, &v->height, &v->in, &v->out, &v->mic, &v->spk,
                         &v->autoStart, showBox, mode, engine);
  }
  static void Next(HWND wizard) { Click(FindControl(wizard, IDC_NEXT)); }
  // One button serves as "Cancel" and "Finish". Pressed on the first two steps it abandons the
  // run; on the camera step it writes the results back.
  static void End(HWND wizard) { Click(FindControl(wizard, IDC_END)); }

  HWND host_ = nullptr;
  int mic_ = -1, speaker_ = -1;
};

TEST_F(DeviceCheckTest, StepsShowTheirTitlesButtonsAndBoxAndIgnoreEnterEscapeAndClose) {
  Vars v;
  // The box is asked for here (showBox 1), yet the table below expects it on the last step alone.
  Run(&v, 1, 1, 1, [](HWND wizard) {
    EXPECT_NE(SendMessage(FindControl(wizard, IDC_SIDE_PICTURE), STM_GETIMAGE, IMAGE_BITMAP, 0), 0) << "bitmap 14003";
    struct Row {
      const char* title;
      bool previous, next;
      const char* end;
      bool box;
    };
    const Row rows[] = {{"Audio/Video Setting Wizard", false, true, "Cancel", false},
                        {"Audio Setup", true, true, "Cancel", false},
                        {"Camera Configuration", true, false, "Finish", true}};
    for (int step = 0; step < 3; ++step) {
      const Row& r = rows[step];
      EXPECT_EQ(Text(FindControl(wizard, IDC_TITLE)), r.title);
      EXPECT_EQ(Enabled(FindControl(wizard, IDC_PREVIOUS)), r.previous) << step;
      EXPECT_EQ(Enabled(FindControl(wizard, IDC_NEXT)), r.next) << step;
      EXPECT_EQ(Text(FindControl(wizard, IDC_END)), r.end) << step;
      EXPECT_EQ(Visible(FindControl(wizard, IDC_NO_AUTOSTART)), r.box) << step;
      HWND page = Page(wizard);
      ASSERT_NE(page, nullptr);
      RECT rc = ScreenRect(page), frame = ScreenRect(wizard);
      POINT origin{0, 0};
      // ScreenRect gives screen coordinates. Taking off the client area's origin leaves the page's
      // place inside the wizard, whatever the width of the frame and caption.
      ClientToScreen(wizard, &origin);
      EXPECT_EQ(rc.left - origin.x, 160);
      EXPECT_EQ(rc.top - origin.y, 60);
      EXPECT_EQ(rc.right - rc.left, 450);
      (void)frame;
      // Enter, Escape and the close box leave the wizard where it is.
      Key(VK_RETURN);
      Key(VK_ESCAPE);
      SendMessage(wizard, WM_SYSCOMMAND, SC_CLOSE, 0);
      // Delivers what is still queued, so that a wizard about to close would be gone before the
      // check.
      Pump();
      EXPECT_TRUE(IsWindow(wizard));
      if (step < 2) Next(wizard);
    }
    // Going back from the last step must hide the box again and turn "Finish" back into "Cancel",
    // which is why the variables are untouched after End.
    Click(FindControl(wizard, IDC_PREVIOUS));
    EXPECT_EQ(Text(FindControl(wizard, IDC_TITLE)), "Audio Setup");
    EXPECT_FALSE(Visible(FindControl(wizard, IDC_NO_AUTOSTART)));
    End(wizard);
  });
  EXPECT_EQ(v, Vars{}) << "cancelled";
}

TEST_F(DeviceCheckTest, FinishWritesBackAndCancelWritesNothing) {
  // One row is one complete run of the wizard: `in` goes in, and `out` is what the caller's
  // variables must hold afterwards.
  struct Row {
    const char* name;
    Vars in;
    int showBox, engine;
    // tickBox is tried with the box hidden as well: in the row "no box keeps autoStart" the tick
    // must have no effect.
    bool finish, tickBox;
    int moveSpk;  // -1: leave the slider alone
    Vars out;
  };
  Vars big;
  big.width = 640, big.height = 480;
  Vars bigOut = big;
  bigOut.width = 320, bigOut.height = 240;
  // The wave rows check the scaling between 0..255 and the mixer's 16 bits. 65535 is 255 * 257, so
  // the factor 257 fills the range and divides back without loss: 1 -> 257 -> 1. The rows take the
  // top of the range and its smallest step.
  Vars wave255;
  Vars wave1;
  wave1.mic = 1, wave1.spk = 1;
  Vars autoOn;
  autoOn.autoStart = 1;
  Vars autoOff;
  Vars lostDevice;
  // No device here has the number 57. The list then shows the default device, but the caller's 57
  // must survive "Finish".
  lostDevice.in = 57;
  Vars lostOut = lostDevice;  // kept: only a choice in the list changes it
  Vars noCamera;
  noCamera.camera = -1;
  Vars cameraZero;
  Vars moved;
  moved.spk = 100;
  const Row rows[] = {
      {"640 x 480 comes back as 320 x 240", big, 0, 1, true, false, -1, bigOut},
      {"cancel after the slider moved", Vars{}, 0, 1, false, false, 100, Vars{}},
      {"finish after the slider moved", Vars{}, 0, 1, true, false, 100, moved},
      {"wave mode 255 -> 65535 -> 255", wave255, 0, 0, true, false, -1, wave255},
      {"wave mode 1 -> 257 -> 1", wave1, 0, 0, true, false, -1, wave1},
      {"no box keeps autoStart", autoOn, 0, 1, true, true, -1, autoOn},
      {"box ticked: no automatic start", autoOn, 1, 1, true, true, -1, autoOff},
      {"box left clear: automatic start", autoOff, 1, 1, true, false, -1, autoOn},
      {"a saved input device that is gone", lostDevice, 0, 1, true, false, -1, lostOut},
      {"camera -1 becomes camera 0", noCamera, 0, 1, true, false, -1, cameraZero},
  };
  // The camera offers 640 x 480 too, so the first row's 320 x 240 cannot come from a camera that
  // lacks the larger size.
  AddSyntheticCamera({.name = "Webcam", .modes = {{320, 240, "RGB24"}, {640, 480, "RGB24"}}});
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A copy, because the run writes into it while row.in is still needed for the checks inside.
    Vars v = row.in;
    Run(&v, row.showBox, 1, row.engine, [&](HWND wizard) {
      Next(wizard);
      HWND page = Page(wizard);
      // 57 marks the lost-device row here, so it has to stay the same as the value given to
      // lostDevice above.
      if (row.in.in == 57) {
        EXPECT_EQ(ListText(GetDlgItem(page, IDC_INPUT_LIST)), "Default Windows Device");
      }
      if (!row.engine) {
        EXPECT_EQ(SendDlgItemMessage(page, IDC_SPK_SLIDER, TBM_GETRANGEMAX, 0, 0), 65535);
      }
      if (row.moveSpk >= 0) MoveSlider(page, IDC_SPK_SLIDER, row.moveSpk);
      // Still on the audio step, where End is "Cancel": the slider's 100 must not reach the
      // caller.
      if (!row.finish) {
        End(wizard);
        return;
      }
      Next(wizard);
      HWND camera = Page(wizard);
      // The size and camera number are expected back as a working camera gives them, so "Finish"
      // waits for it. Without a camera the caller's values stay as they were, as a test further
      // down shows.
      EXPECT_TRUE(PumpUntil([&] { return CDeviceCheckCameraPage::FromWindow(camera)->CameraReady(); }));
      // The box has the opposite sense of the variable: ticked gives autoStart 0, clear gives 1.
      if (row.tickBox) CheckDlgButton(wizard, IDC_NO_AUTOSTART, BST_CHECKED);
      // Cleared outright, so the row does not depend on the state in which the wizard first shows
      // the box.
      if (!row.tickBox && row.showBox) CheckDlgButton(wizard, IDC_NO_AUTOSTART, BST_UNCHECKED);
      End(wizard);
    });
    // Compared one by one, so that a failure names the variable.
    EXPECT_EQ(v.camera, row.out.camera);
    EXPECT_EQ(v.width, row.out.width);
    EXPECT_EQ(v.height, row.out.height);
    EXPECT_EQ(v.in, row.out.in);
    EXPECT_EQ(v.out, row.out.out);
    EXPECT_EQ(v.mic, row.out.mic);
    EXPECT_EQ(v.spk, row.out.spk);
    EXPECT_EQ(v.autoStart, row.out.autoStart);
  }
  EXPECT_EQ(GetVoiceEngineLib().GetSpeakerVolume() >= 0, true);
}

TEST_F(DeviceCheckTest, EngineLoopbackPlaysTheMicrophoneAndLeavingTheStepEndsIt) {
  Vars v;
  v.in = mic_;
  v.out = speaker_;
  Run(&v, 0, 1, 1, [&](HWND wizard) {
    Next(wizard);
    HWND page = Page(wizard);
    CDeviceCheckAudioPage* audio = CDeviceCheckAudioPage::FromWindow(page);
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(ListText(GetDlgItem(page, IDC_INPUT_LIST)), "Test microphone");
    EXPECT_EQ(ListItems(GetDlgItem(page, IDC_OUTPUT_LIST)).front(), "Default Windows Device");
    EXPECT_EQ(SendDlgItemMessage(page, IDC_MIC_SLIDER, TBM_GETRANGEMAX, 0, 0), 255);
    EXPECT_TRUE(audio->Running());
    EXPECT_GE(audio->EngineTest()->Channel(), 0);
    TakeSyntheticAudioOutput(speaker_);
    int best = 0;
    EXPECT_TRUE(PumpUntil([&] {
      // The bar rises and falls with the signal, so the highest reading is kept instead of
      // whatever it shows at the last poll.
      best = std::max(best, BarPos(page));
      return best > 0;
    })) << "the bar follows the engine's speech level";
    // With the engine the bar reads 0 to 10; in wave mode the tests allow up to 100.
    EXPECT_LE(best, 10);
    std::vector<PlayedAudio> played;
    EXPECT_TRUE(PumpUntil([&] {
      // Each take empties the speaker's buffer, so the blocks are collected across polls. Quiet
      // blocks from the start hold the average down until enough of the tone has followed.
      for (PlayedAudio& b : TakeSyntheticAudioOutput(speaker_)) played.push_back(std::move(b));
      return Rms(played) > 300;
    })) << "the user hears himself";

    // Two different values, so that swapped sliders would show.
    MoveSlider(page, IDC_MIC_SLIDER, 90);
    MoveSlider(page, IDC_SPK_SLIDER, 120);
    EXPECT_EQ(GetVoiceEngineLib().GetMicVolume(), 90);
    EXPECT_EQ(GetVoiceEngineLib().GetSpeakerVolume(), 120);

    // A mixer change from elsewhere moves nothing while the engine tests.
    OtherMixer other(UINT(speaker_), false);
    other.SetVolume(5000);
    Pump();
    EXPECT_EQ(SliderPos(page, IDC_SPK_SLIDER), 120);

    // Leaves by "Previous" and not by ending the wizard, so the next two checks show that leaving
    // the step is enough to stop the test.
    Click(FindControl(wizard, IDC_PREVIOUS));
    EXPECT_EQ(CEngineLoopbackTest::LiveThreads(), 0) << "the loopback thread ended with the page";
    EXPECT_EQ(GetVoiceEngineLib().CreateChannel(), -1) << "the engine was terminated";
    End(wizard);
  });
  EXPECT_EQ(v.mic, 255) << "cancelled";
}

TEST_F(DeviceCheckTest, WaveLoopbackCopiesTheMicrophoneAndFollowsTheMixer) {
  const int second = AddSyntheticAudioOutput("Second speaker");
  // The second speaker is set to 30000 and muted before the wizard opens. Choosing it later must
  // take over the volume and lift the mute, and neither could be seen if it started like the first
  // speaker.
  OtherMixer secondMixer(UINT(second), false);
  secondMixer.SetVolume(30000);
  secondMixer.SetMute(true);
  OtherMixer speakerMixer(UINT(speaker_), false);
  speakerMixer.SetVolume(65535);
  OtherMixer micMixer(UINT(mic_), true);
  micMixer.SetVolume(65535);
  Vars v;
  v.in = mic_;
  v.out = speaker_;
  v.mic = 200;
  v.spk = 255;
  Run(&v, 0, 1, 0, [&](HWND wizard) {
    Next(wizard);
    HWND page = Page(wizard);
    CDeviceCheckAudioPage* audio = CDeviceCheckAudioPage::FromWindow(page);
    ASSERT_TRUE(audio->Running());
    EXPECT_EQ(SliderPos(page, IDC_SPK_SLIDER), 65535) << "the mixer's volume, not the caller's";
    // Drops what has played so far, so that the wait below judges only sound from here on.
    TakeSyntheticAudioOutput(speaker_);
    std::vector<PlayedAudio> played;
    EXPECT_TRUE(PumpUntil([&] {
      for (PlayedAudio& b : TakeSyntheticAudioOutput(speaker_)) played.push_back(std::move(b));
      return Rms(played) > 2000;
    })) << "the microphone is heard on the speaker";
    EXPECT_TRUE(PumpUntil([&] { return BarPos(page) > 0; }));
    EXPECT_LE(BarPos(page), 100);

    // The sliders set the mixers.
    MoveSlider(page, IDC_SPK_SLIDER, 40000);
    MoveSlider(page, IDC_MIC_SLIDER, 20000);
    // Read through the test's own handles: the value has to have reached the device's mixer, not
    // just the page.
    EXPECT_EQ(speakerMixer.Volume(), 40000u);
    EXPECT_EQ(micMixer.Volume(), 20000u);

    // Another handle's change moves the slider.
    speakerMixer.SetVolume(12345);
    // A change made through another handle reaches the page as a notification, so messages are
    // pumped until the slider has followed.
    EXPECT_TRUE(PumpUntil([&] { return SliderPos(page, IDC_SPK_SLIDER) == 12345; }));
    micMixer.SetVolume(23456);
    EXPECT_TRUE(PumpUntil([&] { return SliderPos(page, IDC_MIC_SLIDER) == 23456; }));

    // Another output: its line is switched on and the slider takes its volume.
    const std::vector<std::string> outputs = ListItems(GetDlgItem(page, IDC_OUTPUT_LIST));
    // Choose takes a position in the list, which need not be the device number, since the default
    // device has an entry of its own at the front.
    const auto at = std::find(outputs.begin(), outputs.end(), "Second speaker") - outputs.begin();
    Choose(page, IDC_OUTPUT_LIST, int(at));
    EXPECT_EQ(SliderPos(page, IDC_SPK_SLIDER), 30000);
    EXPECT_EQ(secondMixer.Mute(), 0u);
    // A change on the speaker that was left. If the page still listened to it, the slider would
    // jump from 30000 to 999.
    speakerMixer.SetVolume(999);
    Pump();
    EXPECT_EQ(SliderPos(page, IDC_SPK_SLIDER), 30000) << "the old speaker's control was let go";
    TakeSyntheticAudioOutput(second);
    // Each poll judges only what played since the one before, so a single loud stretch is enough.
    EXPECT_TRUE(PumpUntil([&] { return Rms(TakeSyntheticAudioOutput(second)) > 500; }));
    End(wizard);
  });
  EXPECT_EQ(v.out, speaker_) << "cancelled: nothing written back";
}

TEST_F(DeviceCheckTest, WaveLoopbackKeepsPlayingSilenceWhenTheMicrophoneIsSilent) {
  // The fixture's microphone carries a tone, so both devices are replaced before the wizard opens.
  RemoveSyntheticAudioDevices();
  mic_ = AddSyntheticAudioInput("Silent microphone", [](double) { return 0.0; });
  speaker_ = AddSyntheticAudioOutput("Test speaker");
  Vars v;
  v.in = mic_;
  v.out = speaker_;
  Run(&v, 0, 1, 0, [&](HWND wizard) {
    Next(wizard);
    HWND page = Page(wizard);
    CDeviceCheckAudioPage* audio = CDeviceCheckAudioPage::FromWindow(page);
    std::size_t samples = 0;
    EXPECT_TRUE(PumpUntil([&] {
      // Counts samples and not loudness: the output must keep being fed even though every sample
      // of the microphone is zero.
      for (const PlayedAudio& b : TakeSyntheticAudioOutput(speaker_)) samples += b.samples.size();
      return samples >= 8000;
    })) << "a second of sound went out";
    EXPECT_EQ(BarPos(page), 0);
    // Silence leaves the scale at its floor of 1.
    EXPECT_FLOAT_EQ(audio->LevelScale(), 1.0f);
    End(wizard);
  });
}

TEST_F(DeviceCheckTest, WithoutSoundDevicesTheListsAreDisabledAndTheWaveErrorIsShown) {
  RemoveSyntheticAudioDevices();
  Vars v;
  // Set up before Run, because the message box appears while the wizard's modal loop is running.
  MessageBoxScript boxes;
  boxes.Expect("", IDOK, "MMSYSTEM Error");
  Run(&v, 0, 1, 0, [&](HWND wizard) {
    Next(wizard);
    HWND page = Page(wizard);
    EXPECT_TRUE(ListItems(GetDlgItem(page, IDC_INPUT_LIST)).empty());
    for (int id : {IDC_INPUT_LIST, IDC_OUTPUT_LIST, IDC_MIC_SLIDER, IDC_SPK_SLIDER})
      EXPECT_FALSE(Enabled(GetDlgItem(page, id))) << id;
    EXPECT_FALSE(CDeviceCheckAudioPage::FromWindow(page)->Running());
    End(wizard);
  });
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  // The expected text is asked of the system for the same error code, so no wording is fixed here.
  char text[MAXERRORLENGTH] = {};
  waveInGetErrorText(MMSYSERR_BADDEVICEID, text, sizeof text);
  EXPECT_EQ(boxes.Boxes()[0].text, text) << "the system's own text";
}

TEST_F(DeviceCheckTest, CameraStepPreviewsTheChosenCameraInModeOne) {
  AddSyntheticCamera({.name = "Front", .modes = {{320, 240, "RGB24"}}});
  AddSyntheticCamera({.name = "Back", .modes = {{320, 240, "RGB24"}}});
  Vars v;
  // Starts with the second camera, so a wizard that ignored the caller's choice and took the first
  // would be noticed.
  v.camera = 1;
  Run(&v, 0, 1, 1, [&](HWND wizard) {
    Next(wizard);
    Next(wizard);
    HWND page = Page(wizard);
    EXPECT_FALSE(Visible(GetDlgItem(page, IDC_FORMAT)));
    EXPECT_FALSE(Visible(GetDlgItem(page, IDC_SOURCE)));
    CDeviceCheckCameraPage* camera = CDeviceCheckCameraPage::FromWindow(page);
    ASSERT_TRUE(PumpUntil([&] { return camera->CameraReady(); }));
    EXPECT_EQ(ListItems(GetDlgItem(page, IDC_CAMERA_LIST)), (std::vector<std::string>{"Front", "Back"}));
    EXPECT_EQ(ListText(GetDlgItem(page, IDC_CAMERA_LIST)), "Back");
    // Mode 1 previews in this child window; mode 0 uses the one with kAviCapWindowId.
    EXPECT_NE(GetDlgItem(page, kRplWindowId), nullptr);
    // The pixels below are read from the screen, so a few frames must have been drawn first.
    ASSERT_TRUE(PumpUntil([&] { return camera->FramesShown() >= 3; }));
    // The picture's colour bars fill the area: the top left is the first bar's light grey.
    HWND area = GetDlgItem(page, IDC_PREVIEW_AREA);
    HDC dc = GetDC(area);
    RECT rc{};
    GetClientRect(area, &rc);
    // Three pixels in from the edges, to keep clear of a border.
    const COLORREF topRight = GetPixel(dc, rc.right - 3, 3);
    const COLORREF middle = GetPixel(dc, rc.right * 5 / 16, 3);
    ReleaseDC(area, dc);
    EXPECT_NE(topRight, middle);
    // The three channels add up to at most 765. More than 200 rules out an area that was never
    // painted and stayed black.
    EXPECT_GT(GetRValue(middle) + GetGValue(middle) + GetBValue(middle), 200) << "not a dark area";

    Choose(page, IDC_CAMERA_LIST, 0);
    EXPECT_TRUE(camera->CameraReady());
    const int before = camera->FramesShown();
    // At least three frames beyond the old count, so one last frame of the previous camera cannot
    // pass for the new preview.
    EXPECT_TRUE(PumpUntil([&] { return camera->FramesShown() > before + 2; })) << "the new camera's preview";
    End(wizard);
  });
  EXPECT_EQ(v.camera, 0) << "finished with the camera chosen last";
}

TEST_F(DeviceCheckTest, NoCameraLeavesTheListEmptyAndFinishStillWorks) {
  Vars v;
  // Unusual values on purpose: if "Finish" wrote default values without a camera, they would
  // differ from these.
  v.width = 160, v.height = 120, v.camera = 3;
  Run(&v, 0, 1, 1, [&](HWND wizard) {
    Next(wizard);
    Next(wizard);
    HWND page = Page(wizard);
    Pump();
    // The preview window is created even though there is no camera to fill it.
    EXPECT_TRUE(PumpUntil([&] { return GetDlgItem(page, kRplWindowId) != nullptr; }));
    EXPECT_TRUE(ListItems(GetDlgItem(page, IDC_CAMERA_LIST)).empty());
    EXPECT_FALSE(Enabled(GetDlgItem(page, IDC_FORMAT)));
    EXPECT_FALSE(Enabled(GetDlgItem(page, IDC_SOURCE)));
    EXPECT_FALSE(CDeviceCheckCameraPage::FromWindow(page)->CameraReady());
    End(wizard);
  });
  EXPECT_EQ(v.width, 160);
  EXPECT_EQ(v.camera, 3);
}

TEST_F(DeviceCheckTest, KitModeListsOnlyCamerasWithAFormatOtherThanMjpeg) {
  AddSyntheticCamera({.name = "Jpeg only", .modes = {{320, 240, "MJPG"}}});
  // MJPG comes first in this camera's modes, so a filter that looked at the first mode only would
  // drop it.
  AddSyntheticCamera({.name = "Plain", .modes = {{320, 240, "MJPG"}, {320, 240, "YUY2"}}});
  Vars v;
  Run(&v, 0, 2, 1, [&](HWND wizard) {
    Next(wizard);
    Next(wizard);
    HWND page = Page(wizard);
    CDeviceCheckCameraPage* camera = CDeviceCheckCameraPage::FromWindow(page);
    ASSERT_TRUE(PumpUntil([&] { return camera->CameraReady(); }));
    EXPECT_EQ(ListItems(GetDlgItem(page, IDC_CAMERA_LIST)), std::vector<std::string>{"Plain"});
    EXPECT_TRUE(PumpUntil([&] { return camera->FramesShown() >= 2; }));
    End(wizard);
  });
}

TEST_F(DeviceCheckTest, CaptureWindowModeShowsThePreviewAndFormatTakesTheNewSize) {
  AddSyntheticCamera({.name = "Desk cam", .modes = {{320, 240, "RGB24"}, {160, 120, "RGB24"}}});
  Vars v;
  Run(&v, 0, 0, 1, [&](HWND wizard) {
    Next(wizard);
    Next(wizard);
    HWND page = Page(wizard);
    CDeviceCheckCameraPage* camera = CDeviceCheckCameraPage::FromWindow(page);
    ASSERT_TRUE(PumpUntil([&] { return camera->CameraReady(); }));
    EXPECT_EQ(ListItems(GetDlgItem(page, IDC_CAMERA_LIST)), std::vector<std::string>{"Desk cam"});
    EXPECT_NE(GetDlgItem(page, kAviCapWindowId), nullptr);
    EXPECT_TRUE(Visible(GetDlgItem(page, IDC_FORMAT)));
    EXPECT_TRUE(Enabled(GetDlgItem(page, IDC_FORMAT)));
    EXPECT_TRUE(Enabled(GetDlgItem(page, IDC_SOURCE)));
    // One RGB24 frame of 320 x 240 is 230400 bytes, so this size shows that whole frames in the
    // first mode arrive.
    EXPECT_TRUE(PumpUntil([] { return CAviCapWnd::LastFrameBytes() == 320u * 240 * 3; })) << "the preview runs";
    {
      // The format dialog is modal inside the wizard's own loop: its script must exist before the
      // click that opens it, and the braces end it before the wizard is finished.
      ModalScript formats;
      formats.Expect("Video Format", [](HWND frame) {
        Click(FindControlByText(frame, "160 x 120 RGB24"));
        Click(FindControlByText(frame, "OK"));
      });
      Click(GetDlgItem(page, IDC_FORMAT));
    }
    End(wizard);
  });
  // In this mode the size picked in the format dialog is what the caller gets back.
  EXPECT_EQ(v.width, 160);
  EXPECT_EQ(v.height, 120);
}

// ---------------------------------------------------------------- the level check

std::vector<int> g_levels;
// Kept so that the test can compare it with its own thread.
DWORD g_levelThread = 0;
// The callback is a plain function without a context argument, so it reports through globals. They
// have no lock, which holds only while the levels arrive on the test's own thread; the next test
// checks that.
void OnLevel(int level) {
  g_levels.push_back(level);
  g_levelThread = GetCurrentThreadId();
}

TEST_F(DeviceCheckTest, DecibelCheckReportsLevelsOnTheWindowThreadOnceAtATime) {
  RemoveSyntheticAudioDevices();
  AddSyntheticAudioInput("Loud microphone", SineSignal(440, 0.9));
  g_levels.clear();
  EXPECT_EQ(PLMTDCkr_SetCallbackAudiiLevel(OnLevel), &OnLevel);
  ASSERT_EQ(PLMTDCkr_StartDecibelCheck(host_), 1);
  // 4103 is the id of a child window that the check puts into the host. It is there while a check
  // runs and gone after the stop.
  EXPECT_NE(FindControl(host_, 4103), nullptr);
  EXPECT_EQ(PLMTDCkr_StartDecibelCheck(host_), 0) << "one check at a time";
  ASSERT_TRUE(PumpUntil([] { return g_levels.size() >= 5; }));
  EXPECT_EQ(g_levelThread, GetCurrentThreadId());
  for (int level : g_levels) {
    EXPECT_GE(level, 0);
    EXPECT_LE(level, 100);
  }
  // The loudest level and not the first, since the early ones may still be low.
  EXPECT_GT(*std::max_element(g_levels.begin(), g_levels.end()), 30);
  PLMTDCkr_StopDecibelCheck();
  EXPECT_EQ(FindControl(host_, 4103), nullptr);
  // Lets levels that were queued before the stop arrive now, so that they are counted in `heard`.
  Pump();
  const std::size_t heard = g_levels.size();
  PLMTDCkr_StopDecibelCheck();  // nothing runs: nothing happens
  // A refused start must leave nothing behind: the start on the next line has to succeed.
  EXPECT_EQ(PLMTDCkr_StartDecibelCheck(nullptr), 0) << "no window for it";
  ASSERT_EQ(PLMTDCkr_StartDecibelCheck(host_), 1) << "a new check after the stop";
  PLMTDCkr_StopDecibelCheck();
  Pump();
  // The short second check may still deliver a level or two before its stop. More would mean that
  // a stopped check goes on reporting.
  EXPECT_LE(g_levels.size(), heard + 2);
}

TEST_F(DeviceCheckTest, DecibelCheckWithoutAMicrophoneStartsButNeverReports) {
  RemoveSyntheticAudioDevices();
  g_levels.clear();
  PLMTDCkr_SetCallbackAudiiLevel(OnLevel);
  EXPECT_EQ(PLMTDCkr_StartDecibelCheck(host_), 1);
  // The wait has to run out: its second argument limits it, and a single reported level would end
  // it early and fail the test.
  EXPECT_FALSE(PumpUntil([] { return !g_levels.empty(); }, 300));
  PLMTDCkr_StopDecibelCheck();
}

}  // namespace
