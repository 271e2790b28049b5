// The recorded-video player (dialog 182): a skinned, resizable pop-up in which
// the room's lecturer plays a recording from the streaming server for the
// whole room. The video plays in the "FLVRecording.swf" movie through
// PLMTFlash; the window only calls the movie and follows its events. Every
// play, pause, seek and stop of the lecturer goes to the server (716, 717)
// and to the other participants (user message 63), whose players follow
// through HandleRemoteCommand. Everything runs on the window thread.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "DlgSkin.h"
#include "SliderBar.h"
#include "plat/afx.h"

class CSkinCommandButton;

inline constexpr UINT IDD_REC_PLAYER = 182;
inline constexpr UINT kPlayerButtonFirstId = 4357;
inline constexpr int kPlayerButtonCount = 7;
inline constexpr UINT WM_PLAYER_VOLUME_SLIDER = 13324;
inline constexpr UINT WM_PLAYER_POSITION_SLIDER = 13325;
inline constexpr UINT kPlayerVolumeSliderId = 4390;
inline constexpr UINT kPlayerPositionSliderId = 4391;

// The player's states.
enum PlayerState { kPlayerInitial = 0, kPlayerPlaying = 1, kPlayerPaused = 2, kPlayerStopped = 3 };
// The commands the lecturer's player sends to the others (user message 63).
enum PlayerCommand { kPlayerResume = 0, kPlayerStopAndHide = 1, kPlayerSeek = 2, kPlayerPause = 3 };
// The skin buttons, by their lParam of 1034.
enum PlayerButton {
  kPlayerOpen = 0,
  kPlayerPlay = 1,
  kPlayerPauseButton = 2,
  kPlayerStop = 3,
  kPlayerMinimise = 4,
  kPlayerMaximise = 5,
  kPlayerClose = 6
};

// What "StartPlay" is called with for a recording.
struct PlayCall {
  std::string fileName;  // the path after its last separator
  std::string stream;    // "mp4:<file>" for f4v, else the file less its extension
  std::string argument;  // address 0x01 stream 0x01 640 0x01 480 0x02
};
// The call for `path` on the conference server `serverAddress`; false when the
// file name holds a field separator (0x01 or 0x02), which would add fields to
// the call: such a name comes from a list other users fill.
bool BuildPlayCall(const std::string& serverAddress, const std::string& path, PlayCall& out);

// Which of the seven buttons are enabled for the role in the state.
std::array<bool, kPlayerButtonCount> PlayerButtonsEnabled(bool lecturer, int state);
// A time event moves the position slider only forwards and within the total.
inline bool MovesPositionSlider(int last, int value, int total) { return last < value && value <= total; }

// The places of the window's parts for a client area of width by height.
struct PlayerLayout {
  CRect flash;
  std::array<CPoint, kPlayerButtonCount> buttons;
  CRect volume;
  CRect position;
  CRect elapsedText;
  CRect totalText;
};
PlayerLayout ComputePlayerLayout(int width, int height);

// The document box in media mode (Part of the documents subsystem): asks the
// user for a recording; true with its path when the box ended with OK.
// Until the documents subsystem installs it, the open button finds nothing.
using MediaDocumentPicker = std::function<bool(CWnd* parent, std::string& path)>;
void SetMediaDocumentPicker(MediaDocumentPicker picker);

class CDlgRecPlayer : public CDlgSkin {
 public:
  explicit CDlgRecPlayer(CWnd* parent);
  ~CDlgRecPlayer() override;

  // Creates the window hidden, 800 by 600 and centred on the desktop.
  BOOL CreatePlayer();

  // Plays a recording; true when the movie accepted it (and, for the
  // lecturer, the server the announcement).
  bool StartPlay(const std::string& path);
  // A command of the lecturer's player: 0 resume, 1 stop and hide, 2 seek to
  // the argument (kept within 0..total), 3 pause.
  void HandleRemoteCommand(int command, int argument);
  // A participant joined: the lecturer's player tells the others where it is.
  void ResyncPlayback();
  // Moves the position slider; the first caller's window is kept.
  void SetPositionSlider(HWND window, int position);
  // A press of a skin button (as its 1034).
  void OnButton(int index);

  int GetFlashIndex() const { return flash_; }
  int GetState() const { return state_; }
  bool IsShared() const { return shared_; }
  int GetTotalTime() const { return total_; }
  int GetLastTime() const { return last_; }
  const std::string& GetFileName() const { return fileName_; }
  HWND GetSliderOwner() const { return sliderOwner_; }
  CSliderBar& VolumeSlider() { return volume_; }
  CSliderBar& PositionSlider() { return position_; }
  CSkinCommandButton* GetButton(int index) const;

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override {}
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void SetUpSkin();
  void CreateButtons();
  void LoadMovie();
  void Layout(int width, int height);
  void OnDestroyPlayer();
  void OnTotalTime(int total);
  void OnTime(int time);
  void OnPlayStopped();
  void OnVolumeSlider();
  void OnPositionSlider(bool released);
  void PaintTimes();
  // "ClosePlay", state 3, both sliders back; `announce` adds 717 for the lecturer.
  void Stop(bool announce);
  void Seek(int position);
  void UpdateButtons();
  void ResetSliders();
  bool IsLecturer() const;
  // The lecturer's player command to the other participants.
  void SendCommand(int command, int argument);
  bool CallMovie(const char* function, const std::string& argument);

  int flash_ = -1;
  std::string fileName_;
  int state_ = kPlayerInitial;
  bool shared_ = false;
  int total_ = 0;
  int last_ = 0;
  CSliderBar volume_;
  CSliderBar position_;
  std::array<std::unique_ptr<CSkinCommandButton>, kPlayerButtonCount> buttons_;
  HWND sliderOwner_ = nullptr;
};
