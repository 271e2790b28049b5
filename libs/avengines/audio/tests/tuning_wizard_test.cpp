// The audio tuning wizard over a recording tuning object: buttons per step,
// what each page asks of the tuning object and of the engine's volumes, the
// quality test's own end, the status texts and the level meter's rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "PLMTAudio.h"
#include "TuningControls.h"
#include "TuningWizard.h"
#include "plat/clock.h"
#include "plat/controls.h"
#include "plat/dialog.h"
#include "plat/media_test.h"
#include "plat/resource.h"
#include "plat/testdriver.h"

namespace {

using namespace plat::test;

// Keeps every call; results as the test sets them.
struct RecordingTuning : AecTuningWizard {
  std::vector<std::string> calls;
  // Runs inside the call, after it is recorded and before its result goes back, so a test can look
  // at the windows at that very moment.
  std::function<void(const std::string&)> onCall;
  // The results start at 0, which the wizard takes as success; a test changes just the one it is
  // about.
  int initResult = 0, devicesResult = 0, cardResult = 0, playResult = 0, micResult = 0, level = 0, qualityResult = 0;
  // Kept from Init so that a test can report status codes to the wizard itself, as the tuning
  // object would.
  AecTuningStatusCallback callback = nullptr;
  void* context = nullptr;

  int Log(const std::string& call, int result) {
    calls.push_back(call);
    if (onCall) onCall(call);
    return result;
  }
  int Init(AecTuningStatusCallback cb, void* ctx) override {
    callback = cb;
    context = ctx;
    return Log("Init", initResult);
  }
  int SetSoundDevices(int in, int out) override {
    return Log("SetSoundDevices " + std::to_string(in) + " " + std::to_string(out), devicesResult);
  }
  int CheckSoundCard() override { return Log("CheckSoundCard", cardResult); }
  int PlayFile(const char* file, const char* format, int on) override {
    // Only the file name is compared, so the folder the wizard finds the speech file in does not
    // matter here.
    EXPECT_EQ(std::filesystem::path(file).filename(), "UserDemoSpeech.pcm");
    EXPECT_STREQ(format, "pcm");
    return Log("PlayFile " + std::to_string(on), playResult);
  }
  int MicrophoneTest(int mode) override { return Log("MicrophoneTest " + std::to_string(mode), micResult); }
  // Not recorded, unlike the other calls: the meter asks for the level again and again, and those
  // entries would break the tests that compare the whole call list.
  int GetLevel() override { return level; }
  int QualityAssessment(const char*, const char* format, int duration) override {
    EXPECT_STREQ(format, "pcm");
    return Log("QualityAssessment " + std::to_string(duration), qualityResult);
  }
};

// The wizard and its pages use the same numbers for different controls: 14014 is Next in the
// wizard and Test on a page, 14015 is the end button and the slider. Step buttons must therefore
// be looked up in the wizard and page controls in Page(wizard).
constexpr int kPrevious = 14013, kNext = 14014, kEnd = 14015, kStepText = 14018;
constexpr int kTest = 14014, kSlider = 14015, kMeter = 14019, kQualityBar = 14022;

// #32770 is the system's window class for dialogs, so this finds the child dialog of the current
// step. It gives null at the first and the last step, which show a text instead of a page.
HWND Page(HWND wizard) { return FindControlByClass(wizard, "#32770"); }

class TuningWizardTest : public testing::Test {
 protected:
  void SetUp() override {
    plat::media::UseAudioDriverForTests("none");
    mic_ = plat::media::AddSyntheticAudioInput("Test microphone", plat::media::SineSignal(300, 0.1));
    speaker_ = plat::media::AddSyntheticAudioOutput("Test speaker");
    // The wizard reads and sets its volumes on this shared engine, not on the tuning object, so
    // the engine needs Init and devices before a wizard opens.
    VoiceEngineLib& engine = GetVoiceEngineLib();
    ASSERT_EQ(engine.Init(), 0);
    ASSERT_EQ(engine.SetSoundDevices(mic_, speaker_), 0);
    plat::SetClock(&clock_);
  }
  void TearDown() override {
    // The clock is a member of the fixture, so the global pointer to it must be cleared before the
    // fixture is destroyed.
    plat::SetClock(nullptr);
    GetVoiceEngineLib().Terminate();
    plat::media::RemoveSyntheticAudioDevices();
  }
  // Runs act on the wizard once its window is open. The wizard call returns only when the window
  // closes, so act has to end with a click on the end button.
  void Run(const std::function<void(HWND)>& act) {
    ModalScript script;
    script.Expect("Audio Tuning", act);
    audio::RunAudioTuningWizard(nullptr, tuning_);
  }
  // Moves the clock in steps of 100 ms and handles messages after each, so a timer gets its turn
  // at every tick instead of one large jump merging several. A value between steps is rounded up:
  // 250 would move the clock by 300.
  void Advance(int ms) {
    for (int t = 0; t < ms; t += 100) {
      clock_.Advance(100);
      Pump();
    }
  }
  // Clicks Next once for each step between the two. The start is taken on trust from the caller:
  // GoTo(wizard, 0, 3) is three clicks wherever the wizard stands.
  static void GoTo(HWND wizard, int from, int to) {
    for (int s = from; s < to; ++s) Click(FindControl(wizard, kNext));
  }

  plat::ManualClock clock_;
  RecordingTuning tuning_;
  int mic_ = -1, speaker_ = -1;
};

TEST_F(TuningWizardTest, ButtonsAndTextsAtTheFirstAndLastStep) {
  Run([&](HWND wizard) {
    EXPECT_FALSE(Enabled(FindControl(wizard, kPrevious)));
    EXPECT_TRUE(Enabled(FindControl(wizard, kNext)));
    EXPECT_EQ(Text(FindControl(wizard, kEnd)), "Cancel");
    EXPECT_TRUE(Visible(FindControl(wizard, kStepText)));
    EXPECT_EQ(Text(FindControl(wizard, kStepText)).rfind("This window helps you", 0), 0u);
    EXPECT_EQ(Page(wizard), nullptr);
    // The steps run from 0 to 6, so six clicks reach the last one, where Next is disabled and the
    // end button reads Finish. Going back one step must undo both the caption and the missing
    // page.
    GoTo(wizard, 0, 6);
    EXPECT_TRUE(Enabled(FindControl(wizard, kPrevious)));
    EXPECT_FALSE(Enabled(FindControl(wizard, kNext)));
    EXPECT_EQ(Text(FindControl(wizard, kEnd)), "Finish");
    EXPECT_EQ(Text(FindControl(wizard, kStepText)).rfind("You have reached to the end", 0), 0u);
    EXPECT_EQ(Page(wizard), nullptr);
    Click(FindControl(wizard, kPrevious));
    EXPECT_EQ(Text(FindControl(wizard, kEnd)), "Cancel");
    EXPECT_NE(Page(wizard), nullptr) << "the quality page";
    Click(FindControl(wizard, kEnd));
  });
  EXPECT_EQ(tuning_.calls.front(), "Init");
  EXPECT_EQ(tuning_.calls[1], "SetSoundDevices -1 -1");
}

TEST_F(TuningWizardTest, AFailedInitialisationShowsItsBoxAndLeavesThePagesUsable) {
  tuning_.initResult = -1;
  tuning_.cardResult = -1;
  MessageBoxScript boxes;
  // The first box comes while the wizard opens, the second from the Test button of step 1, which
  // still works after the failed Init.
  boxes.Expect("Tuning Wizard Initialization failed.", IDOK, "Audio");
  boxes.Expect("Play-out and recording capabilities are NOT(!!) available!", IDOK, "Audio");
  Run([&](HWND wizard) {
    GoTo(wizard, 0, 1);
    Click(FindControl(Page(wizard), kTest));
    Click(FindControl(wizard, kEnd));
  });
  // After a failed Init the wizard must not go on to choose devices. The ordinary order, Init and
  // then SetSoundDevices, is checked in the test above.
  EXPECT_EQ(std::count(tuning_.calls.begin(), tuning_.calls.end(), "SetSoundDevices -1 -1"), 0);
  EXPECT_EQ(boxes.Boxes()[0].icon, UINT(MB_ICONERROR));
}

TEST_F(TuningWizardTest, SoundCardResultsShowTheirBoxes) {
  struct Row {
    int result;
    const char* text;
    UINT icon;
  };
  // A null text means that no box may appear: 5 is a result the wizard has no message for. The
  // result 12001 is worded as a warning but carries the error icon.
  const Row rows[] = {
      {0, "Sound card to run acoustic echo cancellation is available", MB_ICONINFORMATION},
      {12001, "Warning: Preferred input audio device and preferred output audio device are different", MB_ICONERROR},
      {-1, "Play-out and recording capabilities are NOT(!!) available!", MB_ICONERROR},
      {5, nullptr, 0},
  };
  for (const Row& row : rows) {
    tuning_.cardResult = row.result;
    // A fresh script for each row keeps the box count at one per result, so a box left from an
    // earlier row cannot satisfy a later one.
    MessageBoxScript boxes;
    if (row.text) boxes.Expect(row.text, IDOK, "Audio");
    Run([&](HWND wizard) {
      GoTo(wizard, 0, 1);
      Click(FindControl(Page(wizard), kTest));
      Click(FindControl(wizard, kEnd));
    });
    if (row.text) {
      ASSERT_EQ(boxes.Boxes().size(), 1u);
      EXPECT_EQ(boxes.Boxes()[0].icon, row.icon) << row.result;
    }
  }
}

TEST_F(TuningWizardTest, LeavingTheMicrophoneStepStopsItsTestBeforeTheSpeakerPageShows) {
  // Starts as true so that the test also fails when the stop call never comes; only a stop made
  // while the speaker page is absent turns it to false.
  bool speakerPageAtStop = true;
  HWND shown = nullptr;
  tuning_.onCall = [&](const std::string& call) {
    if (call == "MicrophoneTest 0") speakerPageAtStop = FindControlByText(shown, "[ Speaker Volume ]") != nullptr;
  };
  Run([&](HWND wizard) {
    shown = wizard;
    GoTo(wizard, 0, 3);
    // The level is above the meter's range on purpose: 14 must show as 9, while 4 below passes
    // unchanged. The clock has to move after each change because the meter reads the level on a
    // timer.
    tuning_.level = 14;
    Advance(200);
    EXPECT_EQ(SendDlgItemMessage(Page(wizard), kMeter, PBM_GETPOS, 0, 0), 9) << "clamped to 0..9";
    tuning_.level = 4;
    Advance(200);
    EXPECT_EQ(SendDlgItemMessage(Page(wizard), kMeter, PBM_GETPOS, 0, 0), 4);
    Click(FindControl(wizard, kPrevious));
    EXPECT_NE(FindControlByText(wizard, "[ Speaker Volume ]"), nullptr);
    Click(FindControl(wizard, kEnd));
  });
  EXPECT_FALSE(speakerPageAtStop);
  // The whole list is compared, so it also proves that walking through the sound card and speaker
  // steps without pressing Test asks nothing of the tuning object.
  const std::vector<std::string> expected = {"Init", "SetSoundDevices -1 -1", "MicrophoneTest 1", "MicrophoneTest 0"};
  EXPECT_EQ(tuning_.calls, expected);
}

TEST_F(TuningWizardTest, SlidersSetTheirOwnVolumeOnly) {
  VoiceEngineLib& engine = GetVoiceEngineLib();
  // The two volumes differ so that a page showing or setting the wrong one is noticed.
  engine.SetSpeakerVolume(200);
  engine.SetMicVolume(100);
  Run([&](HWND wizard) {
    GoTo(wizard, 0, 3);
    HWND slider = FindControl(Page(wizard), kSlider);
    EXPECT_EQ(SendMessage(slider, TBM_GETPOS, 0, 0), 100) << "the engine's microphone volume";
    // Setting the position by message does not notify the parent window. The WM_HSCROLL with the
    // slider's handle is what the end of a drag would send, and it is what makes the page pass 60
    // to the engine.
    SendMessage(slider, TBM_SETPOS, TRUE, 60);
    SendMessage(Page(wizard), WM_HSCROLL, TB_ENDTRACK, LPARAM(slider));
    EXPECT_EQ(engine.GetMicVolume(), 60);
    EXPECT_EQ(engine.GetSpeakerVolume(), 200);
    Click(FindControl(wizard, kPrevious));
    slider = FindControl(Page(wizard), kSlider);
    EXPECT_EQ(SendMessage(slider, TBM_GETPOS, 0, 0), 200);
    SendMessage(slider, TBM_SETPOS, TRUE, 150);
    SendMessage(Page(wizard), WM_HSCROLL, TB_ENDTRACK, LPARAM(slider));
    EXPECT_EQ(engine.GetSpeakerVolume(), 150);
    EXPECT_EQ(engine.GetMicVolume(), 60);
    // The speaker test toggles, and leaving the page stops it.
    HWND test = FindControl(Page(wizard), kTest);
    Click(test);
    EXPECT_EQ(Text(test), "Cancel");
    Click(test);
    EXPECT_EQ(Text(test), "Test");
    Click(test);
    Click(FindControl(wizard, kEnd));
  });
  // The three clicks and the closing give PlayFile 1, 0, 1 and 0. The last three entries cover the
  // second click, the third click and the stop made by closing the wizard while the file plays.
  const std::vector<std::string> tail(tuning_.calls.end() - 3, tuning_.calls.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"PlayFile 0", "PlayFile 1", "PlayFile 0"}));
}

TEST_F(TuningWizardTest, QualityTestStopsItselfAfter25Ticks) {
  MessageBoxScript boxes;
  boxes.Expect("Please be quiet during this test!", IDOK, "Audio");
  Run([&](HWND wizard) {
    GoTo(wizard, 0, 5);
    HWND page = Page(wizard);
    HWND bar = FindControl(page, kQualityBar);
    EXPECT_FALSE(Visible(bar));
    Click(FindControl(page, kTest));
    EXPECT_TRUE(Visible(bar));
    EXPECT_EQ(Text(FindControl(page, kTest)), "Cancel");
    // The bar moves by one each second, so 24,000 ms bring it to 24 with the test still running.
    // The next second is the 25th tick, which stops the test, hides the bar and sets it back to 0.
    Advance(24000);
    EXPECT_EQ(SendMessage(bar, PBM_GETPOS, 0, 0), 24);
    Advance(1000);
    EXPECT_FALSE(Visible(bar)) << "stopped without any status";
    EXPECT_EQ(SendMessage(bar, PBM_GETPOS, 0, 0), 0);
    EXPECT_EQ(Text(FindControl(page, kTest)), "Test");
    Click(FindControl(wizard, kEnd));
  });
  // The stop follows the start directly and is the last call, so closing the wizard afterwards
  // does not stop the file a second time.
  const std::vector<std::string> tail(tuning_.calls.end() - 2, tuning_.calls.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"QualityAssessment 15800", "PlayFile 0"}));
}

TEST_F(TuningWizardTest, StatusCodesShowTheirOwnTexts) {
  EXPECT_NE(audio::TuningStatusText(12206), audio::TuningStatusText(12207));
  EXPECT_EQ(audio::TuningStatusText(12206).rfind("The loudspeaker volume is extremely loud, and background", 0), 0u);
  EXPECT_EQ(audio::TuningStatusText(0), "The AEC should perform well!");
  // 12203 shares the text of 0, so this code counts as a good result, unlike its neighbours.
  EXPECT_EQ(audio::TuningStatusText(12203), "The AEC should perform well!");
  EXPECT_EQ(audio::TuningStatusText(-1), "Quality Assessment failed!");
  EXPECT_EQ(audio::TuningStatusText(12202), "File is already playing.");
  // An unknown code gives an empty text, and the wizard shows no box for it, as the second
  // callback below proves.
  EXPECT_EQ(audio::TuningStatusText(12345), "");
  MessageBoxScript boxes;
  boxes.Expect("background noise level is high! \nPlease reduce loudspeaker volume and background noise.", IDOK,
               "Audio");
  Run([&](HWND wizard) {
    tuning_.callback(12206, tuning_.context);
    tuning_.callback(12345, tuning_.context);  // shows nothing
    // Handles whatever the two callbacks left in the message queue before the wizard closes, so a
    // late box is still counted.
    Pump();
    Click(FindControl(wizard, kEnd));
  });
  EXPECT_EQ(boxes.Boxes().size(), 1u);
}

TEST(LevelMeterCtrl, PercentRuleAndClamp) {
  WNDCLASSA cls{};
  cls.lpfnWndProc = DefWindowProc;
  cls.lpszClassName = "MeterHost";
  RegisterClassA(&cls);
  HWND host = CreateWindowEx(0, "MeterHost", "", WS_OVERLAPPEDWINDOW, 0, 0, 300, 100, nullptr, nullptr, nullptr,
                             nullptr);
  // The width of 202 is the factor in the fill rule below, so the expected edges hold for this
  // size only.
  HWND bar = CreateWindowEx(0, PROGRESS_CLASS, "", WS_CHILD | WS_VISIBLE, 0, 0, 202, 16, host, nullptr, nullptr,
                            nullptr);
  {
    // The inner block ends the meter's life before the host window, and with it the bar, is
    // destroyed.
    audio::CLevelMeterCtrl meter(bar);
    EXPECT_TRUE(meter.LoadBitmap(plat::ResourceModule("PLMTAudio"), 14004)) << "the meter's picture";
    meter.SetRange(0, 9);
    struct Row {
      int position, stored, right;
    };
    // percent = trunc(position * (100 / 9)); right = 202 * percent / 100, at most 201.
    for (const Row& row : {Row{0, 0, 0}, Row{1, 1, 22}, Row{4, 4, 88}, Row{9, 9, 201}, Row{12, 9, 201},
                           Row{-3, 0, 0}}) {
      // Position 4 gives 44.4, cut to 44 percent, and 202 * 44 / 100 is 88. Position 9 gives 100
      // percent and 202, which is held at 201, the last column inside the bar. Positions 12 and -3
      // are first clamped to 9 and 0, so the stored value changes too, not just the drawing.
      meter.SetPos(row.position);
      EXPECT_EQ(meter.GetPos(), row.stored) << row.position;
      EXPECT_EQ(meter.FilledRight(), row.right) << row.position;
    }
    // An empty range would divide by 0. With the span taken as 1, position 5 gives 500 percent and
    // 1010, which the upper limit cuts to 201.
    meter.SetRange(5, 5);
    meter.SetPos(5);
    EXPECT_EQ(meter.FilledRight(), 201) << "a span of 0 counts as 1 and the edge stays inside";
  }
  DestroyWindow(host);
}

TEST(ColorSliderCtrl, ShadesStayInRange) {
  // The amount is added to each colour part separately: 7, 117 and 169 become 58, 168 and 220.
  EXPECT_EQ(audio::CColorSliderCtrl::Shade(RGB(7, 117, 169), 51), RGB(58, 168, 220));
  EXPECT_EQ(audio::CColorSliderCtrl::Shade(RGB(7, 117, 169), 102), RGB(109, 219, 255));
  EXPECT_EQ(audio::CColorSliderCtrl::Shade(RGB(7, 117, 169), -51), RGB(0, 66, 118));
}

}  // namespace
