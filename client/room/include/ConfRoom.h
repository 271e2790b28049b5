// The in-conference window (dialog 130): from room entry to leave the user
// lives in it. It owns the 42 video panes, creates the room's child panels by
// edition through the panel registry (RoomPanels.h), routes the room's
// messages and timers and lays each participant's video out in the screen
// layouts of 2 to 42 panes. One instance at a time, the process-wide current
// room window; the conference controller creates it and destroys it, and the
// window deletes itself when its window is gone.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "DlgSkin.h"
#include "PeerAliveMonitor.h"
#include "RoomPanels.h"
#include "VideoPane.h"
#include "plat/afx.h"

class CDlgDesktopControl;
class CDlgDesktopView;
class CDlgSharePrepare;
class CDlgLiveStream;
class CDlgRecPlayer;
class CHtmlBrowser;
class CSkinCommandButton;

inline constexpr UINT IDD_CONF_ROOM = 130;
inline constexpr UINT kRoomButtonFirstId = 4357;
inline constexpr int kRoomButtonCount = 12;
inline constexpr UINT kRoomStartTimer = 0;
inline constexpr UINT kRoomStartDelayMs = 100;
inline constexpr UINT WM_ROOM_CALL_ENTRY = 1237;
inline constexpr UINT WM_ROOM_MOBILE_REFRESH = 1235;
inline constexpr UINT WM_NO_KEY_FRAME = 2804;
inline constexpr UINT WM_ROOM_TRAY = 1036;
inline constexpr UINT WM_ROOM_SHARE_QUESTION = 1180;
inline constexpr UINT WM_ROOM_1234 = 1234;
inline constexpr UINT WM_ROOM_CONNECT_FORWARD = 1238;
inline constexpr UINT WM_ROOM_PEER_1245 = 1245;
inline constexpr UINT WM_ROOM_STUDIO = 10702;
inline constexpr UINT WM_ROOM_TRAY_CALLBACK = 32867;
inline constexpr UINT kClockTimer = 1;
inline constexpr UINT kDelayedStartTimer = 2;
inline constexpr UINT kLecturerClockTimer = 4;
inline constexpr UINT kSite59ReportTimer = 8;
inline constexpr UINT kSite59ReportMs = 60000;
inline constexpr UINT kOrganiserTimer = 9;
inline constexpr UINT kSite136ReportTimer = 13;
inline constexpr UINT kSharingPollTimer = 12;
inline constexpr UINT kSharingPollMs = 5000;
inline constexpr UINT kToggleDesktopSharingCommand = 32801;
inline constexpr UINT kSite160Timer = 14;
inline constexpr UINT kLoginKindTimer = 20;
inline constexpr UINT kLoginKindTimeoutMs = 180000;
inline constexpr LPARAM kLoginKindLeaveReason = 6668;
inline constexpr UINT kLecturerClockMs = 30000;
inline constexpr UINT kMainWebPaneId = 4102;
inline constexpr UINT ID_SHARE_MEDIA_FILE = 32849;
inline constexpr UINT ID_LIVE_STREAM = 32857;
inline constexpr UINT ID_LIVE_RECORDING = 32858;
inline constexpr UINT kSeatWebPaneId = 4101;

class CDlgConfRoom : public CDlgSkin {
 public:
  explicit CDlgConfRoom(CWnd* controller);
  ~CDlgConfRoom() override;

  // A new room window, created hidden; null when the dialog cannot be
  // created (nothing is left then). The window deletes itself when its
  // window is destroyed.
  static CDlgConfRoom* Make(CWnd* controller);

  // ----- the panes and layouts
  const VideoPane& GetPane(int index) const { return panes_[std::size_t(index)]; }
  VideoPane& Pane(int index) { return panes_[std::size_t(index)]; }
  // The pane showing a user; -1 when none.
  int FindPane(const char* userId) const;
  void ApplyScreenLayout();
  void ApplyLayout(int paneCount);
  void LayoutVideoPanes(int paneCount);
  void InitPanes();
  void LayoutFixedGrid(int paneCount);
  void ClearPanes(bool includeLocal);
  // The pane whose video rectangle holds the client point; -1 when none.
  int PaneAtPoint(CPoint point) const;
  // The seat whose rectangle of the current layout holds the point; -1.
  int SeatAtPoint(CPoint point) const;
  int CountUnconnectedPanes() const;

  // ----- participants: arrivals, departures and the own pane
  // 1 when a pane was filled; 0 for my own id, an unknown id, a user who
  // has a pane already, no free pane or a relay peer that failed.
  int AddParticipant(const char* userId, bool reloading);
  // 1, or 0 when the user had no pane (he still leaves the relay conference).
  int RemoveParticipant(const char* userId, bool guest, bool monitor, bool supporter, bool shown);
  int AddSelfPane();
  void AddExistingParticipants();
  // SiteCode 45's mobile clients: users whose directory type is "tarvumpc".
  static bool IsMobileClientType(const std::string& typeText);
  void AddMobileClientUser(const char* userId);
  void RemoveMobileClientUser(const char* userId);
  void AddAllMobileClientUsers();
  void SetPaneVideoState(const char* userId, int state);
  // User message 17 to every other participant; 0 when there is nobody.
  int BroadcastVideoState(int state);
  // "%s\\%s\\%s_%d.bmp" of the snapshot, the alias reduced to a plain
  // file name (no separators, no "..").
  static std::string SnapshotPath(const std::string& documents, const std::string& appFolder, const std::string& alias,
                                  unsigned ticks);
  // The pane a user gets by the room's rule; -1 when none is free (or the
  // room's seat map names a seat outside the panes or in use).
  int ChooseFreePane(const char* userId) const;
  bool GetFirstRemoteParticipant(std::string& userId) const;
  // The address and relay choice of a newcomer's peer (same public address:
  // the private one, relayed when the private ones differ; relayed too by
  // the monitor option and the relay list).
  RemotePeer ChoosePeer(const std::string& userId, bool reloading) const;
  // ----- talk rights and media sending
  // Media sending decided anew by the one table (MediaSending.h).
  void UpdateMediaSending();
  void UpdateMediaSendingAlias() { UpdateMediaSending(); }
  void OnMediaStateChanged(const char* /*userId*/) {
    UpdateMediaSending();
    RefreshSidePanels();
  }
  void OnTalkRightGranted(const char* userId);
  void OnTalkRightCancelled(const char* userId);
  void OnTalkRightsCleared();
  void OnSecondChannelTalkRight(const char* userId, bool granted);
  // 0 when the user has no pane or no talker window, else 1.
  int ShowTalkerVideo(const char* userId, bool show);
  void ArrangeTalkerVideos();
  // 1 when the voice engine started (always for BaseSiteCode 108).
  int StartVoice();
  void SetMuteFlags(int microphone, int speaker);
  void OnMainSpeakerChanged(const char* oldId, const char* newId);
  void OnMainVideoUserChanged(const char* oldId, const char* newId);
  // Shared screen 1 or 2 gets a new user.
  void AssignScreenUser(const char* oldId, const char* newId);
  void AssignScreen1User(const char* oldId, const char* newId) { AssignScreenUser(oldId, newId); }
  void AssignScreen2User(const char* oldId, const char* newId) { AssignScreenUser(oldId, newId); }
  void RelayoutAfterAssignment();
  void RefreshTalkRightPanel();
  // The application-sharing viewer's control bar (desktop sharing).
  void RefreshSharingViewer() {}
  void SetEnlargedVideo(bool on, const char* userId);
  void ApplyEnlargedVideo();
  void ApplyVideoVisibility();
  RoomPanel* GetEnlargedVideoWindow() const { return enlarged_.get(); }
  bool IsEnlargedVideo() const { return enlargedOn_; }
  CPeerAliveMonitor& PeerMonitor() { return peerMonitor_; }
  void ApplyRemoteAudioState(int micMute, int speakerMute, int micVolume, int speakerVolume, int keep);
  int ForwardAudioStateToParticipantPanel(int micMute, int speakerMute, int micVolume, int speakerVolume, int keep);
  void SetParticipantPanelValue(int value);
  RoomPanel* GetTalkerWindow(int pane) const {
    return pane >= 0 && pane < kPaneCount ? talkers_[std::size_t(pane)].get() : nullptr;
  }
  const std::string& GetStartTimeText() const { return startTimeText_; }
  bool IsLecturerClockTimerRunning() const { return lecturerClockTimer_; }

  // ----- operations other parts call
  void GetContentAreaRect(CRect& rect) const;
  void MoveMobileClientList(int x, int y, int width, int height);
  void SetSeatNetworkText(int seat, const char* userId);
  void ClearSeatNetworkText(int seat);
  bool IsInCaption(CPoint point) const;
  bool IsZoomedRoom() const { return IsZoomed() != FALSE; }
  void SetButtonState(int button, int state);
  void RefreshStatusBar();
  void RefreshSidePanels() {}
  // Session start and stop of the room's chat: while no side panel holds the
  // room's chat window, the window keeps one docked in itself at the skin's
  // chat rectangle, given the room number at start and closed at the end.
  void OpenRoomChat();
  void CloseRoomChat();
  int GetChatSlot() const { return chatSlot_; }

  // ----- the session: what the room starts once loaded and stops at leave
  // 1; the parts of the start that need the media engines, the studio and
  // the reports are not part of this window yet.
  int StartSession();
  int StopSession();
  bool IsSessionRunning() const { return sessionRunning_; }
  // The period of timer 14 for a configured number of seconds; 0 (no timer)
  // for a value below 1 or one whose milliseconds do not fit 32 bits.
  static UINT Timer14Period(long long seconds);

  // ----- the own camera: 1 when it runs or no camera is needed
  int StartLocalCapture();
  bool IsCaptureRunning() const { return captureRunning_; }
  // SiteCode 46's connect dialog allows video.
  void AllowVideo46(bool allowed) { videoAllowed46_ = allowed; }
  // The outside capture of SiteCodes 46 and 114: the others see state 1,
  // the camera stops and the window waits; the helper's end message (or no
  // helper at all) brings state 3 and the camera back.
  void StartOutsideCapture();
  void EndOutsideCapture();
  // A running process whose program file has this name (letter case ignored).
  static bool IsProgramRunning(const std::string& fileName);
  // Starts the program on its own (own session, no shell); false on failure.
  bool StartDetached(const std::string& path);
  const std::vector<int>& GetHelperPids() const { return helperPids_; }
  // The leave question and request; 0 when the user said No.
  int ConfirmLeave();

  // ----- conference modes 100 (video) to 104 (documents in full screen)
  // Store the mode and send the room state; a refused send restores the old
  // mode (ChangeConferenceMode says so). SetConferenceMode always applies
  // the mode, ChangeConferenceMode only when it changed. 1 when sent.
  int SetConferenceMode(int mode);
  int ChangeConferenceMode(int mode);
  void ApplyConferenceMode();
  // Which arrangement the last ApplyConferenceMode chose: 0 none, 1 video, 2 documents.
  int GetArrangement() const { return arrangement_; }
  bool IsDocumentFullScreen() const { return documentFullScreen_; }

  // ----- the session clock (started and stopped by the session rules);
  // timer 1 repaints the status area every second while it runs
  void StartSessionClock(time_t start);
  void StopSessionClock();
  // "%02d:%02d:%02d" of the seconds since the start, hours modulo 24.
  static std::string FormatElapsed(long long seconds);
  // The three lines of SiteCode 66's strip (the point line only for role 0).
  static std::vector<std::string> Site66Lines(const std::string& id, const std::string& login, int role,
                                              int balance);

  // The window's own painting over the skin (status texts, labels, pictures).
  void PaintRoom(HDC dc);

  // ----- the web panes of idle-pane mode 2 (made at session start)
  void CreateWebPanes();
  // "%s?id=%s&type=%d" with the room key percent-encoded; empty when the
  // server's address is not an http or https address.
  static std::string RoomPageAddress(const std::string& page, const std::string& roomKey, int type);
  CHtmlBrowser* GetMainWebPane() const { return mainWeb_; }
  CHtmlBrowser* GetSeatWebPane(int seat) const {
    return seat >= 0 && seat < kPaneCount ? seatWeb_[std::size_t(seat)] : nullptr;
  }

  // ----- the shared recording player and the live-stream window (only
  // while the server's media-sharing option, C 14, is on for the player)
  // The player, made hidden on first use; null while the option is off.
  CDlgRecPlayer* EnsureRecordingPlayer();
  CDlgRecPlayer* GetRecordingPlayer() const { return player_.get(); }
  // The server announced a playback: the player shows it from the start.
  void OpenSharedRecording(const char* recording);
  // A player command of the lecturer (user message 63).
  void ControlSharedRecording(int command, int argument);
  // Opens the live-stream window (recording or live stream), or brings the
  // open one to the front.
  void OpenLiveStreamWindow(bool recording);
  // 6131: the live-stream window goes, whatever the reason.
  void OnLiveStreamClosed();
  CDlgLiveStream* GetLiveStreamWindow() const { return live_.get(); }

  // ----- read access for tests and panels
  bool IsRoomStarted() const { return roomStarted_; }
  RoomPanel* GetPanel(UINT kind, int seat = -1) const;
  CSkinCommandButton* GetSkinButton(int index) const { return buttons_[std::size_t(index)].get(); }
  int GetSelectedPane() const { return selectedPane_; }
  struct SkinState {
    int mode;
    bool overlay;
    bool overlayShown;
    bool logo;
  };
  SkinState GetSkinState() const { return {backgroundMode_, overlayRequested_, overlayShown_, stampOn_}; }
  // Outside-capture ends obeyed (10524-10527), for the helper filter tests.
  int GetOutsideCaptureEnds() const { return outsideCaptureEnds_; }

  // ----- desktop sharing: my desktop through the desk host manager, the
  // sharing viewer of another participant's desktop, the desktop-control
  // dialog (RoomDesktop.cpp)
  // Command 32801: my sharing stops when it runs, else it starts.
  void ToggleDesktopSharing();
  // The host started and the prepare dialog run modally; 1 when the host
  // became active and the server took "Sharing" (a refusal stops the host).
  int StartDesktopSharing();
  // My desktop host runs, or the share state names me as the sharer.
  bool IsSharingDesktop() const;
  // A new viewer of the sharer's desktop (the old one destroyed first).
  void OpenSharingViewer(const char* sharerId);
  // The pushed share state ("id|width|height|", "Sharing" or "None").
  void OnSharedScreenSettings(const char* settings, const char* state);
  // Request 430: a sharer present in the room gets a viewer, unless one is
  // open for him; nobody sharing closes it; a stale "me" is cleared.
  void PollSharingState();
  void ShowDesktopControl(const char* userId, int width, int height);
  bool IsDesktopControlShown() const;
  CDlgDesktopView* GetSharingViewer() const { return viewer_.get(); }
  CDlgDesktopControl* GetDesktopControl() const { return deskControl_.get(); }
  CDlgSharePrepare* GetSharePrepare() const { return prepare_; }

  // The process-wide current room window; null while none exists.
  static CDlgConfRoom* Current();

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override;

 private:
  int OnCreateRoom();
  void CreateButtons();
  void CreateEditionPanels();
  void CreateCommonTail();
  std::unique_ptr<RoomPanel> MakePanel(UINT kind, CRect rect, bool visible, int seat = -1, CWnd* parent = nullptr,
                                       bool floating = false);
  void DestroyPanel(std::unique_ptr<RoomPanel>& panel);
  void OnDestroyRoom();
  void OnTimerRoom(UINT_PTR id);
  void OnSizeRoom(int width, int height);
  void OnPaintRoom();
  void PaintIdlePanes(HDC dc);
  void PaintOnCallPictures(HDC dc);
  BOOL OnEraseRoom(HDC dc);
  void OnLButtonDownRoom(CPoint point);
  void OnMouseMoveRoom(CPoint point);
  void OnLButtonUpRoom(CPoint point);
  // Routed messages whose rules live with other parts of the room (pane
  // menus, room commands, notices, tray, helpers, call-in, desktop, studio,
  // session clock); empty until those parts fill them in.
  bool RouteRoomMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
  void OnRButtonDownRoom(CPoint /*point*/) {}
  void OnLButtonDblClkRoom(CPoint /*point*/) {}
  void OnPaneCommand(UINT /*id*/) {}
  void OnRoomCommand(UINT id) {
    if (id == kToggleDesktopSharingCommand)
      ToggleDesktopSharing();
    else
      OnStreamingCommand(id);
  }
  // The commands of the recording player and the live-stream window.
  void OnStreamingCommand(UINT id);
  void OnNotice(LPARAM /*code*/) {}
  void OnTrayMenu(LPARAM /*lParam*/) {}
  void OnShareQuestion(WPARAM /*wParam*/, LPARAM /*lParam*/) {}
  void OnRoomMessage1234(WPARAM /*wParam*/, LPARAM /*lParam*/) {}
  void OnCallEntry(LPARAM /*lParam*/) {}
  // 1238 goes on to the call-in road's connect-request panel while it has a window.
  void OnConnectForward() {}
  void OnPeerTimeout(WPARAM /*wParam*/, LPARAM /*lParam*/) {}
  void OnPeerMessage1245(WPARAM /*wParam*/, LPARAM /*lParam*/) {}
  void OnMoveRoom() {}
  void OnNoKeyFrame(LPARAM /*peer*/) {}
  // 6124-6130: the desk host manager's and the desktop dialogs' results.
  void OnHelperMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void DestroySharingViewer();
  // At the window's end: both dialogs go and my sharing stops.
  void EndDesktopSharing();
  void DestroyDesktopControl();
  // Request 431 for me and the state stored in the share-state list.
  void RecordMySharingState(const char* state);
  void OnStudioMessage(WPARAM /*wParam*/, LPARAM /*lParam*/) {}
  void OnOutsideCaptureEnd(UINT message, WPARAM wParam, LPARAM lParam);
  void OnTrayCallback(WPARAM /*wParam*/, LPARAM /*lParam*/) {}
  // The leave rules of the session clock, reports and recording (run first
  // at destruction) and the field helper made ready before the first
  // layout; empty until their parts land.
  void RunLeaveRules() {}
  // Timers whose rules live with the window: 9 (organiser check over) and
  // 20 (the login kind's time-out).
  static bool IsOneShotTimer(UINT_PTR id);
  void OnRoomTimer(UINT_PTR id);
  void StartSessionClockTimer() {}
  void ResetSharedContents() {}
  void ArrivalEditionRules(const std::string& id, bool reloading);
  void DepartureEditionRules(const std::string& id, bool hidden, bool shown, const RECT& oldRect);
  void StopLecturerClock();
  // Refresh, layout and repaint after an arrival or departure.
  void Relayout();
  // The voice membership rule: never my own voice, nor a guest's or a
  // monitor's (nor a supporter's in SiteCode 66).
  void AddVoice(const std::string& id);
  void RemoveVoice(const std::string& id);
  void MarkTalker(const std::string& id, bool on);
  void OnTalkRightChanged(const char* userId, bool granted);
  bool IsMeOrLecturer(const std::string& id) const;
  void SwapVoices(const std::string& oldId, const std::string& newId);
  void PresenterSteps(const std::string& oldId, const std::string& newId);
  VideoPane& TakePane(int index, const std::string& id, const std::string& alias, bool local);
  void VideoArrangement();
  void DocumentArrangement();
  void PrepareFieldHelper();
  CHtmlBrowser* MakeWebPane(UINT id, const CRect& rect, const std::string& address);
  void DestroyWebPane(CHtmlBrowser*& pane);
  // The seat rectangle of the default table for the current layout, centred
  // when maximised; false for a seat at or beyond the pane count.
  bool DefaultSeatRect(int seat, RECT& video) const;
  // The seat rectangles of the edition's table, centred when maximised.
  bool SeatRects(int seat, int paneCount, RECT& video, RECT& label, bool style) const;
  void Centre(RECT& video, RECT& label) const;
  void SetPaneRects(int pane, const RECT& video, const RECT& label);

  CWnd* controller_;
  std::array<std::unique_ptr<CSkinCommandButton>, kRoomButtonCount> buttons_;
  std::array<VideoPane, kPaneCount> panes_;
  std::array<std::unique_ptr<RoomPanel>, kPaneCount> seatVideo_;
  std::array<std::unique_ptr<RoomPanel>, kPaneCount> seatCamera_;
  std::array<std::unique_ptr<RoomPanel>, kPaneCount> seatNetwork_;
  std::unique_ptr<RoomPanel> dragPanel_;
  // The floating talker windows, one per pane, made on first use.
  std::array<std::unique_ptr<RoomPanel>, kPaneCount> talkers_;
  // The enlarged-video window (made on first use).
  std::unique_ptr<RoomPanel> enlarged_;
  bool enlargedFullScreen_ = false;
  // The enlarged video's flag and user (the shared room state has no place for them).
  // The keep-alive of the room's peers: started with the session, kept
  // across StopSession, stopped first when the window goes.
  CPeerAliveMonitor peerMonitor_;
  bool enlargedOn_ = false;
  std::string enlargedUser_;
  // The web panes delete themselves with their windows.
  CHtmlBrowser* mainWeb_ = nullptr;
  std::array<CHtmlBrowser*, kPaneCount> seatWeb_{};
  std::unique_ptr<RoomPanel> volume_, record_, mobileList_, mobileVideo_, side_, doc_, sharedFolder_, participant_,
      lecture_, assign_, grid_, twoVideo_, exitBar_;
  std::array<std::unique_ptr<RoomPanel>, 2> videoType_;
  int selectedPane_ = -1;
  time_t sessionStart_ = 0;
  bool sessionRunning_ = false;
  bool videoStarted_ = false;
  bool roomStarted_ = false;
  char site66TalkState_ = 'N';
  std::string startTimeText_ = "0000-00-00 00:00:00";
  int captureWidth_ = 0;
  int captureHeight_ = 0;
  // The pane drag: the press point and whether a drag runs.
  bool dragging_ = false;
  CPoint dragStart_;
  std::string dragUser_;
  bool registered_ = false;
  int outsideCaptureEnds_ = 0;
  bool lecturerClockTimer_ = false;
  bool captureRunning_ = false;
  bool videoAllowed46_ = false;
  std::vector<int> helperPids_;
  int arrangement_ = 0;
  bool documentFullScreen_ = false;
  int chatSlot_ = -1;
  std::unique_ptr<CDlgRecPlayer> player_;
  std::unique_ptr<CDlgLiveStream> live_;
  // While Make creates the window, a destroyed window leaves the object to Make.
  bool creating_ = false;
  // Desktop sharing: the viewer and the control dialog (one each), and the
  // prepare dialog while it runs modally.
  std::unique_ptr<CDlgDesktopView> viewer_;
  std::unique_ptr<CDlgDesktopControl> deskControl_;
  CDlgSharePrepare* prepare_ = nullptr;
};
