// The room window's volume panel (dialog 135): a microphone and a speaker
// button, each with a volume slider (dialog 136) under it. The buttons mute
// and unmute the local devices through the voice engine facade; the sliders
// set the volumes, which live in GlobalSettings (micvol, spkvol, 0 to 255).
// Every change the user makes is reported to the server (ReportMediaStatus).
// Everything runs on the window thread.
#pragma once

#include <array>
#include <functional>
#include <memory>

#include "BitmapSlider.h"
#include "DlgSkin.h"
#include "MediaEngines.h"
#include "plat/afx.h"

class CSkinCommandButton;

inline constexpr UINT IDD_VOLUME_PANEL = 135;
inline constexpr UINT IDD_VOLUME_POPUP = 136;
inline constexpr UINT IDC_VOLUME_SLIDER = 1008;
inline constexpr UINT kVolumeButtonFirstId = 4357;
// The voice library's notices of a new volume: 6570 the microphone's, 6571 the speaker's.
inline constexpr UINT WM_MIC_VOLUME_CHANGED = 6570;
inline constexpr UINT WM_SPEAKER_VOLUME_CHANGED = 6571;
inline constexpr int kVolumeMaximum = 255;

// The recording player's position slider, which the speaker slider moves
// (with the slider's window and value) while media sharing is on; the room
// installs it, and while none is installed nothing follows the speaker.
using RecordingPlayerSlider = std::function<void(HWND window, int position)>;
void SetRecordingPlayerSlider(RecordingPlayerSlider slider);

// One slider of the panel: kind 0 the microphone, 1 the speaker.
class CDlgVolumePopup : public CDlgSkin, public VolumeSlider {
 public:
  enum Kind { kMicrophone = 0, kSpeaker = 1 };
  CDlgVolumePopup(int kind, CWnd* parent);
  ~CDlgVolumePopup() override;

  // Moves the slider without applying the value.
  void SetSliderPos(int value) override;
  int GetSliderPos() const { return slider_.GetPos(); }
  int GetKind() const { return kind_; }
  CBitmapSlider& Slider() { return slider_; }

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override {}
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void OnSliderMoved();
  // The recording player's position slider follows the speaker volume; with
  // no player there is nothing to follow it.
  void ForwardSliderPosition(int position);
  void Withdraw();

  const int kind_;
  bool registered_ = false;
  CBitmapSlider slider_;
};

class CDlgVolumePanel : public CDlgSkin {
 public:
  explicit CDlgVolumePanel(CWnd* parent);
  ~CDlgVolumePanel() override;

  void SetMicMute(bool mute);
  void SetSpeakerMute(bool mute);
  // The audio state set from outside: both mutes applied; unless
  // keepVolumes, the sliders, the stored volumes and the engine take the
  // volumes. Then reported and both buttons redrawn.
  void ApplyAudioState(bool micMute, bool speakerMute, int micVolume, int speakerVolume, bool keepVolumes);
  // Display only: the engine is not touched.
  void SetMuteFlags(int micOn, int speakerOn);
  // A press of button 0 (microphone) or 1 (speaker); other indexes only
  // report and redraw. The new state then goes to the sink (the room
  // window's participant panel) when one is set.
  void OnButton(int index);
  using AudioStateSink = std::function<void(int micOn, int speakerOn, int micVolume, int speakerVolume)>;
  void SetAudioStateSink(AudioStateSink sink) { sink_ = std::move(sink); }

  bool IsMicOn() const { return micOn_ != 0; }
  bool IsSpeakerOn() const { return speakerOn_ != 0; }
  CSkinCommandButton* GetButton(int index) const;
  CDlgVolumePopup* GetSlider(int index) const;

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override {}
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void CreateButtons();
  void CreateSliders();
  void ApplyLocks();
  void RedrawButton(int index);
  void OnDestroyPanel();

  AudioStateSink sink_;
  int micOn_ = 1;
  int speakerOn_ = 1;
  std::array<std::unique_ptr<CSkinCommandButton>, 2> buttons_;
  std::array<std::unique_ptr<CDlgVolumePopup>, 2> sliders_;
};
