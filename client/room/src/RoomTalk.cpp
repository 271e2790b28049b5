// Talk rights and media sending in the room window: whose voices the voice
// engine mixes, the talker windows, and whether my picture and voice go out
// (decided by the one table of MediaSending.h).
#include <strings.h>

#include <algorithm>

#include "ConfRoom.h"
#include "MediaSending.h"
#include "RoomEnvironment.h"

namespace {

// User ids are compared without regard to case, so "Anna" and "anna" are one user.
bool SameId(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

}  // namespace

// ----- voices

void CDlgConfRoom::AddVoice(const std::string& id) {
  RoomEnvironment& env = TheRoomEnvironment();
  // My own voice and those of guests and monitors are not mixed in. Callers may therefore pass any
  // id, their own included, and rely on this filter.
  if (id.empty() || SameId(id, env.SelfId()) || env.IsGuest(id) || env.IsMonitor(id)) return;
  if (env.Site() == 66 && env.IsSupporter(id)) return;
  TheRoomPaneVideo().AddVoice(id);
}

// Tests fewer conditions than AddVoice: roles are not looked at, so a voice can be taken out
// whatever role its user has by now.
void CDlgConfRoom::RemoveVoice(const std::string& id) {
  if (id.empty() || SameId(id, TheRoomEnvironment().SelfId())) return;
  TheRoomPaneVideo().RemoveVoice(id);
}

void CDlgConfRoom::MarkTalker(const std::string& id, bool on) {
  RoomEnvironment& env = TheRoomEnvironment();
  // Lecture sites show their rows in the side panel, other sites in the participant panel. The
  // casts give both branches one pointer type; when the panel is absent the result is null and the
  // mark is skipped.
  IParticipantRows* rows = env.IsLectureSite() ? static_cast<IParticipantRows*>(As<ISidePanel>(side_))
                                               : static_cast<IParticipantRows*>(As<IParticipantPanel>(participant_));
  if (!rows) return;
  if (on)
    rows->SetTalkMark(id.c_str());
  else
    rows->ClearTalkMark(id.c_str());
}

// ----- the talk-right handlers

void CDlgConfRoom::OnTalkRightGranted(const char* userId) { OnTalkRightChanged(userId, true); }
void CDlgConfRoom::OnTalkRightCancelled(const char* userId) { OnTalkRightChanged(userId, false); }

// A grant and a withdrawal mirror each other: the voice, the marks, the
// talker window or the shared-screen panel, then media sending.
void CDlgConfRoom::OnTalkRightChanged(const char* userId, bool granted) {
  RoomEnvironment& env = TheRoomEnvironment();
  if (!env.IsConferenceSite() || !userId) return;
  const std::string id = userId;
  const bool other = !SameId(id, env.SelfId());
  // The two steps are lambdas because the branches below combine them differently: some skip the
  // voice, and others put window work between voice and mark.
  auto voice = [&] { granted ? AddVoice(id) : RemoveVoice(id); };
  auto markAndSend = [&] {
    MarkTalker(id, granted);
    UpdateMediaSending();
  };
  if (env.IsSharedScreenRoom()) {
    voice();
    markAndSend();
    // A large shared screen shows the talker in a window of his own; a smaller one adds him to the
    // video grid or removes him from it.
    if (env.IsLargeSharedScreen()) {
      ShowTalkerVideo(id.c_str(), granted);
    } else {
      if (auto* grid = As<IVideoGridPanel>(grid_)) granted ? grid->AddUser(id.c_str()) : grid->RemoveUser(id.c_str());
      RefreshSidePanels();
    }
    RefreshStatusBar();
    return;
  }
  // This pair of conditions is tested ahead of the general room-policy branch below, which would
  // otherwise take the same rooms.
  const bool policy135 = env.BaseSite() == 135 && env.IsRoomPolicySite();
  if (policy135 || env.IsSharedScreenSite()) {
    voice();
    markAndSend();
    // A withdrawal always refreshes; a grant not on a large shared screen.
    if (policy135 && (!granted || !env.IsLargeSharedScreen())) RefreshSidePanels();
    return;
  }
  if (env.IsSite59Extended()) {
    voice();
    // All panes are laid out again here instead of one talker window being opened. For my own id
    // the voice step does nothing, since AddVoice and RemoveVoice both drop it.
    LayoutVideoPanes(-1);
  } else if (env.IsRoomPolicySite() || env.IsControlSite()) {
    if (env.IsRoomPolicySite() && env.LectureVideoOption() && env.CanPushToTalk() && other) {
      voice();
      ShowTalkerVideo(id.c_str(), granted);
    }
    RefreshSidePanels();
  } else if (env.CanPushToTalk() && other) {
    // Push-to-talk for somebody else: mix his voice and show his window. My own grant skips this
    // and reaches only the mark and the sending decision.
    voice();
    ShowTalkerVideo(id.c_str(), granted);
  }
  // Shared last step of the three branches above; the earlier paths have already done it before
  // they returned.
  markAndSend();
}

void CDlgConfRoom::OnTalkRightsCleared() {
  RoomEnvironment& env = TheRoomEnvironment();
  if (!env.IsConferenceSite()) return;
  IParticipantRows* rows = env.IsLectureSite() ? static_cast<IParticipantRows*>(As<ISidePanel>(side_))
                                               : static_cast<IParticipantRows*>(As<IParticipantPanel>(participant_));
  if (rows) rows->ClearAllTalkMarks();
  // My own sending is decided again as well, since the talk right is one of the facts that
  // DecideMediaSending weighs.
  UpdateMediaSending();
}

// Serves shared-screen rooms only. It updates the mark, the media sending and the video grid, and
// makes no voice call of its own.
void CDlgConfRoom::OnSecondChannelTalkRight(const char* userId, bool granted) {
  RoomEnvironment& env = TheRoomEnvironment();
  if (!env.IsConferenceSite() || !env.IsSharedScreenRoom() || !userId) return;
  if (auto* rows = As<IParticipantPanel>(participant_)) {
    if (granted)
      rows->SetTalkMark(userId);
    else
      rows->ClearTalkMark(userId);
  }
  UpdateMediaSending();
  if (auto* grid = As<IVideoGridPanel>(grid_)) {
    if (granted)
      grid->AddUser(userId);
    else
      grid->RemoveUser(userId);
  }
  RefreshStatusBar();
  RefreshSidePanels();
}

// ----- the talker windows

int CDlgConfRoom::ShowTalkerVideo(const char* userId, bool show) {
  RoomEnvironment& env = TheRoomEnvironment();
  const std::string id = userId ? userId : "";
  // A talker window needs all of these: no room-policy or control site, a large shared screen or
  // both push-to-talk conditions, a user other than me, and the option switched on.
  const bool wanted = !env.IsRoomPolicySite() && !env.IsControlSite() &&
                      ((env.IsSharedScreenRoom() && env.IsLargeSharedScreen()) ||
                       (env.CanPushToTalk() && env.CanPushToTalkAlt())) &&
                      !SameId(id, env.SelfId()) && env.TalkerWindowsOption();
  // No window being wanted counts as success. The result 0 is left for a user without a pane or a
  // panel that is no video view.
  if (!wanted) return 1;
  const int index = FindPane(id.c_str());
  if (index < 0) return 0;
  // Talker windows share the index of the user's pane. Each is made when first needed and then
  // kept; hiding it only detaches the video, so the next grant can use it again.
  auto& window = talkers_[std::size_t(index)];
  if (!window) window = MakePanel(kVideoViewKind, CRect(0, 0, 320, 240), false, index, nullptr, true);
  auto* view = As<IVideoViewPanel>(window);
  if (!view) return 0;
  if (!show) {
    view->Detach();
    if (window->Window() && window->Window()->GetSafeHwnd()) window->Window()->ShowWindow(SW_HIDE);
    return 1;
  }
  // Outside mode 100 the video is attached only if the option for every mode is on; the window may
  // exist by now but stays as it was.
  if (env.TalkerWindowsInEveryMode() || env.ConferenceMode() == 100) {
    view->AttachAt(id.c_str(), false, CPoint(320, 240));
    ArrangeTalkerVideos();
  }
  return 1;
}

// Places the talker windows that have video side by side, centred on the screen. Three of them on
// a 1920 x 1080 screen start at x = (1920 - 960) / 2 = 480, then 800 and 1120, all at y = 420 +
// 150 = 570. From seven on, that screen is too narrow and the first x is negative.
void CDlgConfRoom::ArrangeTalkerVideos() {
  std::vector<CWnd*> shown;
  for (auto& window : talkers_)
    if (auto* view = As<IVideoViewPanel>(window); view && view->HasVideo() && window->Window()) shown.push_back(window->Window());
  const int width = ::GetSystemMetrics(SM_CXSCREEN);
  const int height = ::GetSystemMetrics(SM_CYSCREEN);
  int x = (width - static_cast<int>(shown.size()) * 320) / 2;
  const int y = (height - 240) / 2 + 150;
  for (CWnd* window : shown) {
    if (window->GetSafeHwnd()) {
      window->MoveWindow(x, y, 320, 240, TRUE);
      window->ShowWindow(SW_SHOW);
    }
    // Advances even for a window without a handle, so the others keep the places computed from the
    // full count.
    x += 320;
  }
}

// ----- media sending

void CDlgConfRoom::UpdateMediaSending() {
  RoomEnvironment& env = TheRoomEnvironment();
  MediaFacts facts;
  env.FillMediaFacts(facts);
  // A negative video, voice or showAll means "leave it as it is", which is why each is tested
  // before it is applied. The table also says whether ShowAll comes before or after the two send
  // switches.
  const MediaDecision d = DecideMediaSending(facts);
  RoomPaneVideo& media = TheRoomPaneVideo();
  if (d.showAllFirst && d.showAll >= 0) media.ShowAll(d.showAll);
  if (d.video >= 0) media.SetVideoSend(d.video);
  if (d.voice >= 0) media.SetVoiceSend(d.voice);
  if (!d.showAllFirst && d.showAll >= 0) media.ShowAll(d.showAll);
  if (d.refresh)
    if (auto* doc = As<IDocSharePanel>(doc_)) doc->RefreshViews();
}

int CDlgConfRoom::StartVoice() {
  RoomEnvironment& env = TheRoomEnvironment();
  const bool started = TheRoomPaneVideo().StartVoice();
  // With base site 108 the session goes on without a working audio device. Everywhere else a
  // failed start is reported and returns 0, which makes StartSession stop the video engine.
  if (env.BaseSite() == 108 || started) {
    TheRoomPaneVideo().SetVoiceSend(1);
    return 1;
  }
  env.ShowError(this, "No avaliable audio device.\nPlease check it.");
  return 0;
}

void CDlgConfRoom::SetMuteFlags(int microphone, int speaker) {
  if (auto* volume = As<IVolumePanel>(volume_)) volume->SetMuteFlags(microphone, speaker);
}
