// The room's session: started once the controller has loaded the room,
// stopped when the room is left; the session clock's timer.
#include <algorithm>
#include <climits>
#include <ctime>
#include <initializer_list>

#include "RoomEditions.h"
#include "ConfRoom.h"
#include "RoomEnvironment.h"
#include "SkinLayout.h"

namespace {

using room_editions::Between;
using room_editions::In;

// The editions that start no timer of their own at session start.
bool WithoutEditionTimers(int s) {
  // Every code listed here lies inside the span 50 to 120 that StartSession tests, so this list
  // only cuts gaps into that span. A code outside the span gets no lecturer clock whatever this
  // returns.
  return In(s, {51, 65, 115, 116, 118, 119}) || Between(s, 96, 98) || Between(s, 102, 104) || Between(s, 106, 108) ||
         Between(s, 110, 112);
}

}  // namespace

void CDlgConfRoom::StartSessionClock(time_t start) {
  // The start time and the flag are set even when the window has no handle; only the timer depends
  // on one. Starting again with the same timer id replaces the running timer, so ticks never
  // double.
  sessionStart_ = start;
  sessionRunning_ = true;
  if (GetSafeHwnd()) SetTimer(kClockTimer, 1000);
}

void CDlgConfRoom::StopSessionClock() {
  sessionRunning_ = false;
  if (GetSafeHwnd()) KillTimer(kClockTimer);
}

// Turns seconds into a SetTimer period in milliseconds, with 0 meaning "start no timer". With a
// 32-bit UINT the largest accepted value is 4294967, which gives 4294967000; 4294968 already
// returns 0.
UINT CDlgConfRoom::Timer14Period(long long seconds) {
  // A zero period would fire without pause; an overflowing one at random.
  if (seconds < 1 || seconds > static_cast<long long>(UINT_MAX) / 1000) return 0;
  // The product is formed in long long and the bound above keeps it within UINT, so the cast loses
  // nothing: 30 gives 30000.
  return static_cast<UINT>(seconds * 1000);
}

// Returns 1 when the whole sequence ran and 0 when my own pane or the voice could not be set up;
// the participants, timers and web panes further down are then skipped. A call made while
// videoStarted_ is set skips the media block and runs the rest again.
int CDlgConfRoom::StartSession() {
  RoomEnvironment& env = TheRoomEnvironment();
  const int site = env.Site();
  StartSessionClock(std::time(nullptr));
  OpenRoomChat();
  ApplyScreenLayout();
  if (!videoStarted_) {
    videoStarted_ = true;
    TheRoomPaneVideo().StartVideoEngine();
    StartLocalCapture();
    if (!AddSelfPane()) return 0;
    // StartVoice has already told the user about the failure, so only the video engine started
    // above is taken down here.
    if (!StartVoice()) {
      TheRoomPaneVideo().StopVideoEngine();
      return 0;
    }
    if (site == 45) AddAllMobileClientUsers();
  }
  // 7. Microphones that stay closed by role.
  const std::string self = env.SelfId();
  // Three independent reasons to mute. At site 79 everyone but the lecturer and the interpreters
  // is muted, while the monitor option applies at every site except 66.
  if ((In(site, {74, 78, 92, 94}) && env.IsSupporter(self)) ||
      (site == 79 && !env.IsLecturer(self) && !env.IsInterpreter(self)) ||
      (site != 66 && env.IsMonitor(self) && env.MonitorMuteOption()))
    TheRoomPaneVideo().MuteMicrophone();
  // 8.
  if (env.PeerKeepAliveOption()) peerMonitor_.Start(GetSafeHwnd());
  // 9.
  AddExistingParticipants();
  // The panes are laid out only after the participants already in the room were added, and sending
  // is decided after that.
  LayoutVideoPanes(-1);
  UpdateMediaSending();
  // 10. The edition's timers.
  if (site == 59) {
    // Site 59 also lies between 50 and 120, so it must be tested first; otherwise it could get the
    // lecturer clock in place of its report timer.
    SetTimer(kSite59ReportTimer, kSite59ReportMs);
  } else if (Between(site, 50, 120) && site != 73 && site != 87 && site != 94 && !WithoutEditionTimers(site) &&
             env.BaseSite() != 107 && !env.IsSelfLecturer()) {
    SetTimer(kLecturerClockTimer, kLecturerClockMs);
    lecturerClockTimer_ = true;
  }
  // 11.
  if (env.BaseSite() == 135 && !env.IsMultiVideo()) ShowWindow(SW_MAXIMIZE);
  // Maximising above can change the window's size, so the layout is applied once more after it.
  ApplyScreenLayout();
  UpdateMediaSending();
  SetTimer(kDelayedStartTimer, 3000);
  Invalidate();
  // 15. A screen smaller than the skin: the window covers it.
  if (env.BaseSite() == 111 || env.SmallScreenOption()) {
    const int width = ::GetSystemMetrics(SM_CXSCREEN);
    const int height = ::GetSystemMetrics(SM_CYSCREEN);
    // One short side is enough: a 1024 x 768 screen with a 1280 x 700 background gets a window of
    // 1024 x 768 at the origin.
    if (width < GetBackgroundWidth() || height < GetBackgroundHeight()) MoveWindow(0, 0, width, height, TRUE);
  }
  // 16.
  if (env.BaseSite() == 136) SetTimer(kSite136ReportTimer, 30000);
  // 17. SiteCode 113's lecturer becomes the main speaker.
  if (site == 113 && env.IsSelfLecturer() && !env.HasPresenterRight(self)) {
    // The previous speaker must be read before SetMainSpeaker replaces it, because the calls below
    // need both ids to move the mark. The room state goes out last, once the new speaker is in
    // place.
    const std::string previous = env.MainSpeaker();
    env.SetMainSpeaker(self);
    OnMainVideoUserChanged(previous.c_str(), self.c_str());
    if (auto* side = As<ISidePanel>(side_)) side->MovePresenterMark(previous.c_str(), self.c_str());
    if (auto* rows = As<IParticipantPanel>(participant_)) rows->MovePresenterMark(previous.c_str(), self.c_str());
    env.SendRoomState();
  }
  CreateWebPanes();
  // Timer14Period returns 0 for a value it cannot use, and then no timer is started.
  if (env.BaseSite() == 160 && !env.IsSelfLecturer())
    if (const UINT period = Timer14Period(env.Site160CheckSeconds())) SetTimer(kSite160Timer, period);
  if (env.LoginKindTimeout()) SetTimer(kLoginKindTimer, kLoginKindTimeoutMs);
  // The room's sharer is looked up every 5 s, so late joiners see him too.
  if (env.RemoteSupportOption()) SetTimer(kSharingPollTimer, kSharingPollMs);
  return 1;
}

// Takes the session down and returns 1 in every case. Shared contents are reset only in the call
// and field editions, and before the video engine stops; the panes are cleared after both video
// and voice have stopped.
int CDlgConfRoom::StopSession() {
  const int site = TheRoomEnvironment().Site();
  if (room_editions::IsCallEdition(site) || room_editions::IsFieldEdition(site)) ResetSharedContents();
  TheRoomPaneVideo().StopVideoEngine();
  TheRoomPaneVideo().StopVoice();
  if (GetSafeHwnd()) KillTimer(kSharingPollTimer);
  captureRunning_ = false;
  ClearPanes(false);
  RefreshStatusBar();
  StopSessionClock();
  CloseRoomChat();
  return 1;
}

// ----- conference modes

namespace {


// Sites 63, 71, 76 and 113 are absent here; ApplyConferenceMode adds them itself because they have
// mode rules of their own.
bool IsModeConferenceEdition(int s) {
  return In(s, {50, 64, 105, 109, 117, 120}) || Between(s, 52, 62) || Between(s, 66, 70) || Between(s, 72, 75) ||
         Between(s, 77, 95) || Between(s, 99, 101);
}

// Accepts a null panel, a panel without a window and a window without a handle, so the
// arrangements can name panels that the edition did not create.
void ShowPanel(RoomPanel* panel, bool show) {
  if (panel && panel->Window() && panel->Window()->GetSafeHwnd()) panel->Window()->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

}  // namespace

// The new mode is stored before SendRoomState, which takes no argument, and put back if sending
// fails. Unlike ChangeConferenceMode it applies the arrangement even when the mode is unchanged,
// and it fails without a message.
int CDlgConfRoom::SetConferenceMode(int mode) {
  RoomEnvironment& env = TheRoomEnvironment();
  const int old = env.ConferenceMode();
  env.SetConferenceModeValue(mode);
  if (!env.SendRoomState()) {
    env.SetConferenceModeValue(old);
    return 0;
  }
  ApplyConferenceMode();
  return 1;
}

int CDlgConfRoom::ChangeConferenceMode(int mode) {
  RoomEnvironment& env = TheRoomEnvironment();
  const int old = env.ConferenceMode();
  env.SetConferenceModeValue(mode);
  if (!env.SendRoomState()) {
    env.SetConferenceModeValue(old);
    env.ShowError(this, "Failed to change mode");
    return 0;
  }
  // Asking for 101 while 101 is set still sends the room state but leaves the arrangement alone.
  if (mode != old) ApplyConferenceMode();
  return 1;
}

void CDlgConfRoom::VideoArrangement() {
  RoomEnvironment& env = TheRoomEnvironment();
  arrangement_ = 1;
  ShowPanel(doc_.get(), false);
  ShowPanel(lecture_.get(), false);
  // A maximised window is restored before LayoutVideoPanes runs, so the panes are placed for the
  // restored size.
  if (env.IsMultiVideo() && GetSafeHwnd() && IsZoomed()) {
    ShowWindow(SW_RESTORE);
    SetButtonState(4, 0);
  }
  if (env.IsSharedScreenRoom()) {
    if (auto* grid = As<IVideoGridPanel>(grid_)) grid->Show();
  }
  LayoutVideoPanes(-1);
}

void CDlgConfRoom::DocumentArrangement() {
  RoomEnvironment& env = TheRoomEnvironment();
  arrangement_ = 2;
  ShowPanel(doc_.get(), true);
  // The lecture panel gives way in full screen, so documentFullScreen_ must be set before this
  // method is called.
  ShowPanel(lecture_.get(), !documentFullScreen_);
  if (env.IsSharedScreenRoom())
    if (auto* grid = As<IVideoGridPanel>(grid_)) grid->Hide();
}

void CDlgConfRoom::ApplyConferenceMode() {
  RoomEnvironment& env = TheRoomEnvironment();
  const int site = env.Site();
  const int mode = env.ConferenceMode();
  // Editions that match neither branch below keep 0, which means neither the video (1) nor the
  // document (2) arrangement.
  arrangement_ = 0;
  if (site == 45 || site == 114 || site == 46) {
    DocumentArrangement();
  } else if (IsModeConferenceEdition(site) || In(site, {63, 71, 76, 113})) {
    const bool toDocuments = In(site, {63, 71, 76}) || env.IsRoomPolicySite() || env.IsControlSite();
    if (mode == 100 && toDocuments && site != 113) {
      // These rooms show no video arrangement: documents instead.
      env.SetConferenceModeValue(101);
      // The mode was rewritten from 100 to 101 in the environment only; nothing is sent here. Site
      // 63 with mode 100 thus ends with mode 101 and arrangement_ 2.
      documentFullScreen_ = false;
      DocumentArrangement();
    } else if (mode == 100) {
      documentFullScreen_ = false;
      VideoArrangement();
    } else if (mode >= 101 && mode <= 103) {
      // Site 113 keeps the full-screen flag in modes 101 and 102: going from 104 to 101 leaves the
      // lecture panel hidden, and 103 brings it back.
      if (site != 113 || mode == 103) documentFullScreen_ = false;
      DocumentArrangement();
    } else if (mode == 104) {
      documentFullScreen_ = true;
      DocumentArrangement();
    }
  }
  RefreshStatusBar();
}
