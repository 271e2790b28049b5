// The volume panel and its sliders against a fake voice engine: the mute
// buttons and their pictures, the locks, the audio state set from outside,
// the sliders' volumes and the reports to the server.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DlgVolumePanel.h"
#include "GlobalSettings.h"
#include "LobbyTestSupport.h"
#include "MediaStatusRequest.h"
#include "ServerOptions.h"
#include "SkinButton.h"
#include "plat/testdriver.h"

namespace {

using lobby_test::LobbyScope;

// Records every call the panel makes of the voice engine.
class FakeVoice : public VoiceEngine {
 public:
  // Mutes and volumes are kept as text in call order, so a test can check sequence and arguments
  // together. Registrations go to the arrays below instead.
  std::vector<std::string> calls;
  // Indexed by kind, 0 for the microphone and 1 for the speaker. A slider that withdraws sets its
  // entry back to null.
  VolumeSlider* sliders[2] = {nullptr, nullptr};
  HWND windows[2] = {nullptr, nullptr};
  // The getters answer 0 whatever was set, so the positions the tests expect have to come from the
  // settings, not from the engine.
  int GetMicVolume() override { return 0; }
  int GetSpeakerVolume() override { return 0; }
  int IsMicMuted() override { return 0; }
  int IsSpeakerMuted() override { return 0; }
  void MuteMic(int mute) override { calls.push_back("mic mute " + std::to_string(mute)); }
  void MuteSpeaker(int mute) override { calls.push_back("speaker mute " + std::to_string(mute)); }
  void SetMicVolume(int volume) override { calls.push_back("mic volume " + std::to_string(volume)); }
  void SetSpeakerVolume(int volume) override { calls.push_back("speaker volume " + std::to_string(volume)); }
  void RegisterVolumeSlider(int kind, VolumeSlider* slider) override { sliders[kind] = slider; }
  void SetVolumeWindow(int kind, HWND window) override { windows[kind] = window; }
};

int g_reports = 0;
// The comma expression counts the report and then returns 1 to the caller.
int CountReport(const char*, const int (&)[13]) { return ++g_reports, 1; }

// The voice engine, the report sender and the two stored volumes are shared by the process. The
// fixture saves them, puts fakes in for the first two, and restores all of them afterwards.
class VolumePanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::StartDisplay();
    savedVoice_ = GetVoiceEngine();
    SetVoiceEngine(&voice);
    savedSender_ = g_command410Sender;
    SetCommand410Sender(&CountReport);
    g_reports = 0;
    // Saved ahead of the ASSERT below, because GoogleTest runs TearDown even when SetUp fails, and
    // it would otherwise write zeros back.
    savedVolumes_[0] = TheSettings().micvol;
    savedVolumes_[1] = TheSettings().spkvol;
    ASSERT_TRUE(room.CreateEx(0, AfxRegisterWndClass(0), "room", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 100),
                              nullptr, 0));
  }
  void TearDown() override {
    // The panel goes first, while its parent window exists and the fake is still the current
    // engine. Its sliders withdraw from the engine as they are destroyed.
    panel.reset();
    room.DestroyWindow();
    SetVoiceEngine(savedVoice_);
    SetCommand410Sender(savedSender_);
    TheSettings().micvol = savedVolumes_[0];
    TheSettings().spkvol = savedVolumes_[1];
  }
  CDlgVolumePanel& Open() {
    panel = std::make_unique<CDlgVolumePanel>(&room);
    // EXPECT rather than ASSERT, as a GoogleTest ASSERT can be used only in functions returning
    // void.
    EXPECT_TRUE(panel->Create(IDD_VOLUME_PANEL, &room));
    panel->ShowWindow(SW_SHOW);
    return *panel;
  }
  // The picture the button shows, by the file name of its strip.
  static bool ShowsPicture(CSkinCommandButton* button, const char* name) {
    // A missing button counts as not showing the picture. The name is searched for within the
    // path, so the skin folder doesn't matter.
    return button && button->GetBitmapFile().find(name) != std::string::npos;
  }

  FakeVoice voice;
  CWnd room;
  std::unique_ptr<CDlgVolumePanel> panel;

 private:
  VoiceEngine* savedVoice_ = nullptr;
  Command410Sender savedSender_ = nullptr;
  int savedVolumes_[2] = {};
};

TEST_F(VolumePanelTest, TheMicrophoneButtonTwiceReturnsToTheFirstStateWithTwoReports) {
  LobbyScope scope(56);
  CDlgVolumePanel& p = Open();
  ASSERT_NE(p.GetButton(0), nullptr);
  ASSERT_NE(p.GetButton(1), nullptr);
  EXPECT_EQ(p.GetButton(0)->GetDlgCtrlID(), static_cast<int>(kVolumeButtonFirstId));
  // Opening the panel can make calls of its own, so the record starts from here.
  voice.calls.clear();

  plat::test::Click(p.GetButton(0)->GetSafeHwnd());
  plat::test::Pump();
  EXPECT_FALSE(p.IsMicOn());
  EXPECT_TRUE(ShowsPicture(p.GetButton(0), "mic_off.bmp"));
  plat::test::Click(p.GetButton(0)->GetSafeHwnd());
  plat::test::Pump();
  EXPECT_TRUE(p.IsMicOn());
  EXPECT_TRUE(ShowsPicture(p.GetButton(0), "mic_on.bmp"));
  EXPECT_TRUE(p.IsSpeakerOn());
  // The engine takes the mute state, the opposite of IsMicOn: switching off sends 1, switching on
  // sends 0.
  EXPECT_EQ(voice.calls, (std::vector<std::string>{"mic mute 1", "mic mute 0"}));
  EXPECT_EQ(g_reports, 2);

  // The speaker button mutes the speaker only.
  voice.calls.clear();
  p.OnButton(1);
  EXPECT_FALSE(p.IsSpeakerOn());
  EXPECT_TRUE(ShowsPicture(p.GetButton(1), "spk_off.bmp"));
  EXPECT_EQ(voice.calls, (std::vector<std::string>{"speaker mute 1"}));
}

TEST_F(VolumePanelTest, TheAudioStateFromOutsideKeepsOrSetsTheVolumes) {
  LobbyScope scope(56);
  TheSettings().micvol = 200;
  TheSettings().spkvol = 180;
  CDlgVolumePanel& p = Open();
  ASSERT_NE(p.GetSlider(0), nullptr);
  voice.calls.clear();

  // The first two arguments are mute flags, microphone then speaker. The final true keeps the
  // stored volumes, so 50 and 60 are ignored and 200 and 180 stay.
  p.ApplyAudioState(true, false, 50, 60, true);
  EXPECT_FALSE(p.IsMicOn());
  EXPECT_TRUE(p.IsSpeakerOn());
  EXPECT_EQ(voice.calls, (std::vector<std::string>{"mic mute 1", "speaker mute 0"}));
  EXPECT_EQ(p.GetSlider(0)->GetSliderPos(), 200);
  EXPECT_EQ(p.GetSlider(1)->GetSliderPos(), 180);
  EXPECT_EQ(TheSettings().micvol, 200);
  EXPECT_EQ(TheSettings().spkvol, 180);
  // One report covers both devices, not one for each.
  EXPECT_EQ(g_reports, 1);

  voice.calls.clear();
  // With false at the end the given volumes count: both mutes are sent first, then both volumes,
  // and sliders and settings follow.
  p.ApplyAudioState(false, true, 50, 60, false);
  EXPECT_EQ(voice.calls,
            (std::vector<std::string>{"mic mute 0", "speaker mute 1", "mic volume 50", "speaker volume 60"}));
  EXPECT_EQ(p.GetSlider(0)->GetSliderPos(), 50);
  EXPECT_EQ(p.GetSlider(1)->GetSliderPos(), 60);
  EXPECT_EQ(TheSettings().micvol, 50);
  EXPECT_EQ(TheSettings().spkvol, 60);
  EXPECT_TRUE(ShowsPicture(p.GetButton(1), "spk_off.bmp"));

  // Display only: the engine is not told.
  voice.calls.clear();
  // These flags run the other way from ApplyAudioState: 0 shows the microphone as off and 1 shows
  // the speaker as on.
  p.SetMuteFlags(0, 1);
  EXPECT_TRUE(voice.calls.empty());
  EXPECT_TRUE(ShowsPicture(p.GetButton(0), "mic_off.bmp"));
  EXPECT_TRUE(ShowsPicture(p.GetButton(1), "spk_on.bmp"));
}

TEST_F(VolumePanelTest, LocksDisableTheButtons) {
  struct Case {
    const char* name;
    int site;
    bool avCheck;
    bool micEnabled, speakerEnabled;
    std::vector<std::string> calls;
  };
  // The two locks differ. Site 79 only disables the microphone button, while the device check
  // disables both buttons and also mutes both devices.
  const Case cases[] = {
      {"open", 56, false, true, true, {}},
      {"79 has no microphone", 79, false, false, true, {}},
      {"device check", 56, true, false, false, {"mic mute 1", "speaker mute 1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LobbyScope scope(c.site);
    // Set after the scope and before Open, because the locks take effect while the panel is being
    // created.
    TheServerOptions().E[18] = c.avCheck ? 1 : 0;
    TheServerOptions().D[33] = 0;
    voice.calls.clear();
    CDlgVolumePanel& p = Open();
    EXPECT_EQ(p.GetButton(0)->IsWindowEnabled() != FALSE, c.micEnabled);
    EXPECT_EQ(p.GetButton(1)->IsWindowEnabled() != FALSE, c.speakerEnabled);
    EXPECT_EQ(voice.calls, c.calls);
    // Closed inside the loop so that the panel is gone before this round's LobbyScope ends.
    panel.reset();
  }
}

TEST_F(VolumePanelTest, SlidersStoreApplyAndReportTheirVolume) {
  LobbyScope scope(56);
  TheSettings().micvol = 250;
  TheSettings().spkvol = 0;
  CDlgVolumePanel& p = Open();
  CDlgVolumePopup* mic = p.GetSlider(0);
  CDlgVolumePopup* speaker = p.GetSlider(1);
  ASSERT_NE(mic, nullptr);
  ASSERT_NE(speaker, nullptr);
  // A stored 0 opens at full volume, stored back.
  EXPECT_EQ(speaker->GetSliderPos(), 255);
  EXPECT_EQ(TheSettings().spkvol, 255);
  EXPECT_EQ(mic->Slider().GetRangeMax(), 255);
  // Both registered with the engine, each by its kind.
  EXPECT_EQ(voice.sliders[0], mic);
  EXPECT_EQ(voice.sliders[1], speaker);
  EXPECT_EQ(voice.windows[1], speaker->GetSafeHwnd());

  // The microphone slider released at 128: stored, applied, reported once.
  voice.calls.clear();
  mic->Slider().SetPos(128);
  // SetPos moves the thumb only. This message is what makes the popup store, apply and report the
  // volume.
  mic->SendMessage(WM_SLIDER_MOVED, IDC_VOLUME_SLIDER, 128);
  EXPECT_EQ(TheSettings().micvol, 128);
  EXPECT_EQ(voice.calls, (std::vector<std::string>{"mic volume 128"}));
  EXPECT_EQ(g_reports, 1);

  // Page Down at 250 ends at 255 (the slider keeps to its range).
  mic->Slider().SetPos(250);
  voice.calls.clear();
  // Keys go to the focused window, so the slider needs the focus before Page Down is sent.
  mic->Slider().SetFocus();
  plat::test::Key(VK_NEXT);
  plat::test::Pump();
  EXPECT_EQ(mic->GetSliderPos(), 255);
  EXPECT_EQ(TheSettings().micvol, 255);
  EXPECT_EQ(voice.calls, (std::vector<std::string>{"mic volume 255"}));

  // The engine's notices move the slider of their kind only, without applying.
  voice.calls.clear();
  // A speaker notice sent to the microphone slider is ignored, so it stays at 255.
  mic->SendMessage(WM_SPEAKER_VOLUME_CHANGED, 0, 30);
  EXPECT_EQ(mic->GetSliderPos(), 255);
  mic->SendMessage(WM_MIC_VOLUME_CHANGED, 0, 30);
  EXPECT_EQ(mic->GetSliderPos(), 30);
  speaker->SendMessage(WM_SPEAKER_VOLUME_CHANGED, 0, 40);
  EXPECT_EQ(speaker->GetSliderPos(), 40);
  EXPECT_TRUE(voice.calls.empty());
  // The slider now shows 30, but the stored volume is still 255: a notice changes the display and
  // leaves the settings alone.
  EXPECT_EQ(TheSettings().micvol, 255);

  // Destroyed: withdrawn from the engine.
  panel.reset();
  EXPECT_EQ(voice.sliders[0], nullptr);
  EXPECT_EQ(voice.windows[1], nullptr);
}

// At site 130 the range stays 0 to 100 and a stored 0 remains 0, where site 56 would open at 255
// and store that. The slider is not registered with the engine either.
TEST_F(VolumePanelTest, EditionsWithoutTheSkinKeepTheSliderDefaults) {
  LobbyScope scope(130);
  TheSettings().micvol = 0;
  CDlgVolumePanel& p = Open();
  ASSERT_NE(p.GetSlider(0), nullptr);
  EXPECT_EQ(p.GetSlider(0)->Slider().GetRangeMax(), 100);
  EXPECT_EQ(p.GetSlider(0)->GetSliderPos(), 0);
  EXPECT_EQ(TheSettings().micvol, 0);
  EXPECT_EQ(voice.sliders[0], nullptr);
}

}  // namespace
