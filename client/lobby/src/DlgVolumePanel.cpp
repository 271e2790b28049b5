// The volume panel and its two sliders: creation by edition, the mute
// buttons and their pictures, the locks, and the sliders' volumes.
#include "DlgVolumePanel.h"

#include <algorithm>
#include <initializer_list>

#include "ClientDrawing.h"
#include "ConferenceController.h"
#include "GlobalSettings.h"
#include "ServerOptions.h"
#include "SkinButton.h"
#include "SkinButtonInfo.h"
#include "SkinLayout.h"
#include "plat/resource.h"

namespace {

PLAT_RESOURCES(VolumeDialogs) {
  plat::DialogResource panel;
  panel.id = IDD_VOLUME_PANEL;
  panel.style = WS_CHILD;
  panel.cx = 209;
  panel.cy = 24;
  plat::RegisterDialog(std::move(panel));
  plat::DialogResource popup;
  popup.id = IDD_VOLUME_POPUP;
  popup.style = WS_CHILD;
  popup.cx = 190;
  popup.cy = 40;
  popup.items = {{"STATIC", IDC_VOLUME_SLIDER, WS_VISIBLE | SS_BITMAP | SS_NOTIFY, 0, 22, 28, 144, 8, ""}};
  plat::RegisterDialog(std::move(popup));
}

bool In(int value, std::initializer_list<int> values) { return std::find(values.begin(), values.end(), value) != values.end(); }
bool Between(int value, int low, int high) { return value >= low && value <= high; }

// The editions with the skinned volume pictures (the panel's background and
// the sliders' channel and thumb).
bool IsSkinnedVolumeEdition(int s) {
  return In(s, {45, 46, 50, 105, 109, 113, 114, 117, 120}) || Between(s, 52, 64) || Between(s, 66, 95) ||
         Between(s, 99, 101);
}

// The edition whose microphone button is always disabled.
constexpr int kNoMicrophoneSite = 79;

int Site() { return TheSettings().GetSiteCode(); }

}  // namespace

// ----- one slider

CDlgVolumePopup::CDlgVolumePopup(int kind, CWnd* parent) : CDlgSkin(IDD_VOLUME_POPUP, parent), kind_(kind) {}

// The window must go while this is still a CDlgVolumePopup: only then does WM_DESTROY reach its
// WindowProc, where Withdraw takes the pointer back from the voice engine.
CDlgVolumePopup::~CDlgVolumePopup() {
  if (m_hWnd) DestroyWindow();
}

BOOL CDlgVolumePopup::OnInitDialog() {
  CDlgSkin::OnInitDialog();
  // The template's static control becomes the slider; its SS_NOTIFY style lets it receive mouse
  // input.
  slider_.SubclassDlgItem(IDC_VOLUME_SLIDER, this);
  if (!IsSkinnedVolumeEdition(Site())) return TRUE;  // range 0 to 100, position 0, not registered
  std::string channel, thumb;
  CSkinLayout().GetVolumeSliderPaths(channel, thumb);
  slider_.SetChannelBitmapFiles(channel.c_str(), nullptr, FALSE, 0, 0, 0);
  slider_.SetThumbBitmapFiles(thumb.c_str(), nullptr, FALSE, 0, 0, 0);
  slider_.SetMargins(0, 0, 2, 0);
  slider_.SetRange(0, kVolumeMaximum);
  GlobalSettings& s = TheSettings();
  // A reference, so the correction below also changes the setting itself, not just the slider's
  // position.
  int& stored = kind_ == kMicrophone ? s.micvol : s.spkvol;
  // A stored 0 would open a silent device with no way to tell: full volume.
  if (stored <= 0) stored = kVolumeMaximum;
  slider_.SetPos(stored);
  // The engine gets both the object and its window handle. registered_ records that this happened,
  // so that Withdraw knows there is something to take back.
  if (VoiceEngine* voice = GetVoiceEngine()) {
    voice->RegisterVolumeSlider(kind_, this);
    voice->SetVolumeWindow(kind_, GetSafeHwnd());
    registered_ = true;
  }
  return TRUE;
}

// Moves the thumb only; settings and engine volume are left to the caller, as ApplyAudioState
// does. Nothing happens before the slider has a window.
void CDlgVolumePopup::SetSliderPos(int value) {
  if (slider_.GetSafeHwnd()) slider_.SetPos(value);
}

// The setting is stored even when there is no voice engine. A speaker position also goes on to the
// recording player, a microphone position does not.
void CDlgVolumePopup::OnSliderMoved() {
  GlobalSettings& s = TheSettings();
  VoiceEngine* voice = GetVoiceEngine();
  const int position = slider_.GetPos();
  if (kind_ == kSpeaker) {
    s.spkvol = position;
    if (voice) voice->SetSpeakerVolume(position);
    ForwardSliderPosition(position);
  } else {
    s.micvol = position;
    if (voice) voice->SetMicVolume(position);
  }
}

namespace {
// A static inside the function is built at first use, so the callback can be set before a popup
// exists and regardless of the order in which other globals are built.
RecordingPlayerSlider& PlayerSlider() {
  static RecordingPlayerSlider slider;
  return slider;
}
}  // namespace

void SetRecordingPlayerSlider(RecordingPlayerSlider slider) { PlayerSlider() = std::move(slider); }

void CDlgVolumePopup::ForwardSliderPosition(int position) {
  // An empty callback counts as false, so positions go nowhere until SetRecordingPlayerSlider has
  // been called.
  if (const RecordingPlayerSlider& slider = PlayerSlider()) slider(GetSafeHwnd(), position);
}

// The flag is cleared first, so a second call does nothing. The engine is looked up again rather
// than remembered, since there may be none left by now.
void CDlgVolumePopup::Withdraw() {
  if (!registered_) return;
  registered_ = false;
  if (VoiceEngine* voice = GetVoiceEngine()) {
    voice->RegisterVolumeSlider(kind_, nullptr);
    voice->SetVolumeWindow(kind_, nullptr);
  }
}

LRESULT CDlgVolumePopup::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SLIDER_MOVED:
      if (wParam == IDC_VOLUME_SLIDER) OnSliderMoved();
      ReportMediaStatus();
      return 1;
    case WM_MIC_VOLUME_CHANGED:
    case WM_SPEAKER_VOLUME_CHANGED:
      // Both sides are compared as yes or no, so each popup follows its own device. A microphone
      // message at the speaker popup gives true against false and is skipped; a speaker message
      // there gives false against false and moves the thumb.
      if ((message == WM_MIC_VOLUME_CHANGED) == (kind_ == kMicrophone)) SetSliderPos(static_cast<int>(lParam));
      return 1;
    case WM_SIZE:
      CDlgSkin::WindowProc(message, wParam, lParam);
      if (slider_.GetSafeHwnd()) slider_.MoveWindow(0, 0, LOWORD(lParam), HIWORD(lParam));
      return 0;
    case WM_DESTROY:
      // Must come before the window is gone, or the engine would keep a handle and a pointer to a
      // dead popup. The message then goes on to the base class.
      Withdraw();
      break;
    default:
      break;
  }
  return CDlgSkin::WindowProc(message, wParam, lParam);
}

// ----- the panel

CDlgVolumePanel::CDlgVolumePanel(CWnd* parent) : CDlgSkin(IDD_VOLUME_PANEL, parent) {}

CDlgVolumePanel::~CDlgVolumePanel() {
  if (m_hWnd) DestroyWindow();
}

// Index 0 is the microphone and 1 the speaker, here and for the sliders. Null comes back for
// another index, for a button that couldn't be created, and after OnDestroyPanel.
CSkinCommandButton* CDlgVolumePanel::GetButton(int index) const {
  return index == 0 || index == 1 ? buttons_[std::size_t(index)].get() : nullptr;
}

CDlgVolumePopup* CDlgVolumePanel::GetSlider(int index) const {
  return index == 0 || index == 1 ? sliders_[std::size_t(index)].get() : nullptr;
}

BOOL CDlgVolumePanel::OnInitDialog() {
  CDlgSkin::OnInitDialog();
  CSkinLayout layout;
  if (IsSkinnedVolumeEdition(Site())) {
    const std::string background = layout.GetAudioBoxBackgroundPath();
    if (!background.empty()) SetBackgroundPicture(background.c_str(), kCentred, layout.GetBackgroundColour(), FALSE);
  }
  // Buttons have to exist before the two steps that disable them, so the locks come last.
  CreateButtons();
  CreateSliders();
  if (Site() == kNoMicrophoneSite && buttons_[0]) buttons_[0]->EnableWindow(FALSE);
  ApplyLocks();
  return TRUE;
}

void CDlgVolumePanel::CreateButtons() {
  CSkinLayout layout;
  EnableToolTips(TRUE);
  for (int i = 0; i < 2; ++i) {
    SkinButtonInfo info{};
    // Picture state 0 is the one RedrawButton uses for "on". A failure ends the loop, so without a
    // microphone button there is no speaker button either.
    if (!layout.GetVolumePanelButton(i, info, 0)) break;
    auto button = std::make_unique<CSkinCommandButton>(i, 0);
    const UINT id = kVolumeButtonFirstId + UINT(i);
    if (!button->CreateFromInfo(info, this, id)) break;
    if (info.tip[0]) AddToolTip(id, info.tip);
    buttons_[std::size_t(i)] = std::move(button);
  }
}

void CDlgVolumePanel::CreateSliders() {
  CSkinLayout layout;
  for (int i = 0; i < 2; ++i) {
    auto slider = std::make_unique<CDlgVolumePopup>(i, this);
    // Unlike the buttons, a slider that fails is skipped and the other is still tried. Its slot
    // stays null, which later users of sliders_ test for.
    if (!slider->Create(IDD_VOLUME_POPUP, this)) continue;
    const RECT r = layout.GetVolumeSliderRect(i);
    slider->MoveWindow(r.left, r.top, r.right - r.left, r.bottom - r.top);
    slider->ShowWindow(SW_SHOW);
    sliders_[std::size_t(i)] = std::move(slider);
  }
}

// Two separate locks. In editions 87 and 94 the owner's option disables the buttons for students,
// which needs a controller to tell who is one. A pending audio and video check disables them for
// everybody and mutes both devices too. Nothing here enables a button again.
void CDlgVolumePanel::ApplyLocks() {
  auto disableBoth = [this] {
    for (auto& button : buttons_)
      if (button) button->EnableWindow(FALSE);
  };
  const ServerOptions& options = TheServerOptions();
  ConferenceController* controller = GetConferenceController();
  if ((Site() == 87 || Site() == 94) && options.GetOptionC18ForOwner() && controller &&
      controller->IsStudent(TheSettings().id.c_str()))
    disableBoth();
  if (options.NeedsAvCheck()) {
    disableBoth();
    if (VoiceEngine* voice = GetVoiceEngine()) {
      voice->MuteMic(1);
      voice->MuteSpeaker(1);
    }
  }
}

// The member holds "on" while the engine takes "mute", so the value is turned round: mute true
// gives micOn_ 0 and MuteMic(1). Unlike OnButton, this neither reports the media status nor calls
// sink_.
void CDlgVolumePanel::SetMicMute(bool mute) {
  micOn_ = mute ? 0 : 1;
  if (VoiceEngine* voice = GetVoiceEngine()) voice->MuteMic(mute ? 1 : 0);
  RedrawButton(0);
}

void CDlgVolumePanel::SetSpeakerMute(bool mute) {
  speakerOn_ = mute ? 0 : 1;
  if (VoiceEngine* voice = GetVoiceEngine()) voice->MuteSpeaker(mute ? 1 : 0);
  RedrawButton(1);
}

// Sets both devices at once. With keepVolumes the two volume arguments are ignored, and sliders,
// settings and engine volumes stay as they are. The status is reported after the changes so that
// it covers them; sink_ is not called.
void CDlgVolumePanel::ApplyAudioState(bool micMute, bool speakerMute, int micVolume, int speakerVolume,
                                      bool keepVolumes) {
  micOn_ = micMute ? 0 : 1;
  speakerOn_ = speakerMute ? 0 : 1;
  VoiceEngine* voice = GetVoiceEngine();
  if (voice) {
    voice->MuteMic(micMute ? 1 : 0);
    voice->MuteSpeaker(speakerMute ? 1 : 0);
  }
  if (!keepVolumes) {
    if (sliders_[0]) sliders_[0]->SetSliderPos(micVolume);
    if (sliders_[1]) sliders_[1]->SetSliderPos(speakerVolume);
    GlobalSettings& s = TheSettings();
    s.micvol = micVolume;
    s.spkvol = speakerVolume;
    if (voice) {
      voice->SetMicVolume(micVolume);
      voice->SetSpeakerVolume(speakerVolume);
    }
  }
  ReportMediaStatus();
  RedrawButton(0);
  RedrawButton(1);
}

// Changes only the flags and pictures, not the engine. The arguments mean "on", the reverse of
// those of SetMicMute and SetSpeakerMute.
void CDlgVolumePanel::SetMuteFlags(int micOn, int speakerOn) {
  micOn_ = micOn;
  speakerOn_ = speakerOn;
  RedrawButton(0);
  RedrawButton(1);
}

// A click flips the flag and then tells the engine: micOn_ 1 becomes 0, and MuteMic gets 1. Report
// and sink_ come afterwards so that they see the new state; sink_ also gets both stored volumes,
// though a click leaves these alone.
void CDlgVolumePanel::OnButton(int index) {
  VoiceEngine* voice = GetVoiceEngine();
  if (index == 0) {
    micOn_ = micOn_ ? 0 : 1;
    if (voice) voice->MuteMic(micOn_ ? 0 : 1);
  } else if (index == 1) {
    speakerOn_ = speakerOn_ ? 0 : 1;
    if (voice) voice->MuteSpeaker(speakerOn_ ? 0 : 1);
  }
  ReportMediaStatus();
  if (sink_) sink_(micOn_, speakerOn_, TheSettings().micvol, TheSettings().spkvol);
  RedrawButton(index);
}

void CDlgVolumePanel::RedrawButton(int index) {
  CSkinCommandButton* button = GetButton(index);
  if (!button || !button->GetSafeHwnd()) return;
  const int on = index == 0 ? micOn_ : speakerOn_;
  SkinButtonInfo info{};
  // Picture state 0 stands for on and 1 for off. If the skin has no such picture, the button keeps
  // its present one.
  if (!CSkinLayout().GetVolumePanelButton(index, info, on ? 0 : 1)) return;
  button->SetBitmapFile(info.picturePath);
  button->Invalidate();
}

// Runs on the panel's WM_DESTROY, when the child windows still exist. Destroying a slider's window
// makes it withdraw from the voice engine before its object is freed.
void CDlgVolumePanel::OnDestroyPanel() {
  for (auto& button : buttons_) {
    if (button && button->GetSafeHwnd()) button->DestroyWindow();
    button.reset();
  }
  for (auto& slider : sliders_) {
    if (slider && slider->GetSafeHwnd()) slider->DestroyWindow();
    slider.reset();
  }
}

LRESULT CDlgVolumePanel::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DIALOG_NOTIFY:
      OnButton(static_cast<int>(lParam));
      return 0;
    case WM_DESTROY:
      OnDestroyPanel();
      break;
    default:
      break;
  }
  return CDlgSkin::WindowProc(message, wParam, lParam);
}
