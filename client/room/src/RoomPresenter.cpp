// The presenter, the main video user and the two shared screens, the
// enlarged video and the audio state forwarded to the panels.
#include <strings.h>

#include <algorithm>

#include "ConfRoom.h"
#include "RoomEditions.h"
#include "RoomEnvironment.h"
#include "SkinLayout.h"

namespace {

// Keeps voices, pane layout, the enlarged picture and the audio panels in step when the room's
// roles change. Presenter and main video changes both end in PresenterSteps, whose branches depend
// on the kind of site, while shared screen users take a shorter path through AssignScreenUser. The
// enlarged video is driven by two stored members that SetEnlargedVideo sets before the apply
// methods read them. Panels are optional throughout: a missing one is skipped.
bool SameId(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

}  // namespace

// ----- presenter and main video user

bool CDlgConfRoom::IsMeOrLecturer(const std::string& id) const {
  // An empty id counts as a match, so a change from or to nobody adds or removes no voice. Ids
  // compare without regard to case.
  RoomEnvironment& env = TheRoomEnvironment();
  return id.empty() || SameId(id, env.SelfId()) || env.IsLecturer(id);
}

void CDlgConfRoom::SwapVoices(const std::string& oldId, const std::string& newId) {
  if (!IsMeOrLecturer(oldId)) RemoveVoice(oldId);
  if (!IsMeOrLecturer(newId)) AddVoice(newId);
}

// The site tests form a chain in which the first match wins: a policy site never reaches the large
// room branch, even when that mode is on. Status bar, media sending and side panels are refreshed
// afterwards on every site.
void CDlgConfRoom::PresenterSteps(const std::string& oldId, const std::string& newId) {
  RoomEnvironment& env = TheRoomEnvironment();
  // 1.-3.
  if (env.IsRoomPolicySite()) {
    if (!(env.LectureVideoOption() && env.CanPushToTalk())) {
      ResetSharedContents();
      SwapVoices(oldId, newId);
    }
  } else if (env.IsLargeRoomMode()) {
    SwapVoices(oldId, newId);
    LayoutVideoPanes(-1);
    Invalidate();
  } else if (env.Site() == 109) {
    if (env.CanPushToTalk()) {
      // An old presenter who still holds a talk right keeps the voice. If A hands over to B while
      // A is in the talk right list, B is added and A stays audible.
      if (!IsMeOrLecturer(oldId) && !env.InTalkRightList(oldId)) RemoveVoice(oldId);
      if (!IsMeOrLecturer(newId)) AddVoice(newId);
    }
    LayoutVideoPanes(-1);
    Invalidate();
  }
  // 5.
  RefreshStatusBar();
  UpdateMediaSending();
  RefreshSidePanels();
  // This test stands apart from the chain above and looks at the base site, so it can run in
  // addition to one of those branches.
  if (env.BaseSite() == 162) {
    if (env.CanPushToTalk()) SwapVoices(oldId, newId);
    LayoutVideoPanes(-1);
  }
}

void CDlgConfRoom::OnMainSpeakerChanged(const char* oldId, const char* newId) {
  RoomEnvironment& env = TheRoomEnvironment();
  // Outside conference sites the whole change is ignored, including the voice swap.
  // OnMainVideoUserChanged has no such test and moves no presenter mark.
  if (!env.IsConferenceSite()) return;
  // Null ids become empty strings, which IsMeOrLecturer then treats as nobody.
  const std::string from = oldId ? oldId : "";
  const std::string to = newId ? newId : "";
  if (env.IsLectureSite()) {
    if (auto* side = As<ISidePanel>(side_)) side->MovePresenterMark(from.c_str(), to.c_str());
  } else if (auto* rows = As<IParticipantPanel>(participant_)) {
    rows->MovePresenterMark(from.c_str(), to.c_str());
  }
  RefreshStatusBar();
  UpdateMediaSending();
  PresenterSteps(from, to);
}

void CDlgConfRoom::OnMainVideoUserChanged(const char* oldId, const char* newId) {
  PresenterSteps(oldId ? oldId : "", newId ? newId : "");
}

void CDlgConfRoom::AssignScreenUser(const char* oldId, const char* newId) {
  const std::string from = oldId ? oldId : "";
  const std::string to = newId ? newId : "";
  if (!IsMeOrLecturer(from)) TheRoomPaneVideo().RemoveVoice(from);
  // The screens' users are heard whatever their role.
  if (!IsMeOrLecturer(to)) TheRoomPaneVideo().AddVoice(to);
  RelayoutAfterAssignment();
}

void CDlgConfRoom::RelayoutAfterAssignment() {
  UpdateMediaSending();
  LayoutVideoPanes(-1);
}

void CDlgConfRoom::RefreshTalkRightPanel() {
  RoomEnvironment& env = TheRoomEnvironment();
  if (!env.IsConferenceSite()) return;
  if (env.IsLectureSite()) {
    if (auto* side = As<ISidePanel>(side_)) side->RefreshRights();
  } else if (auto* rows = As<IParticipantPanel>(participant_)) {
    rows->RefreshRights();
  }
}

// ----- the enlarged video

void CDlgConfRoom::SetEnlargedVideo(bool on, const char* userId) {
  RoomEnvironment& env = TheRoomEnvironment();
  // Both members must be set before the two calls below, which take no arguments and read the
  // state from here.
  enlargedOn_ = on;
  enlargedUser_ = userId ? userId : "";
  ApplyEnlargedVideo();
  ApplyVideoVisibility();
  if (env.IsSelfLecturer()) env.SendRoomState();
  RefreshStatusBar();
}

void CDlgConfRoom::ApplyEnlargedVideo() {
  RoomEnvironment& env = TheRoomEnvironment();
  if (!env.EnlargedVideoOption()) return;
  RoomPaneVideo& media = TheRoomPaneVideo();
  // 1. The size the enlarged picture is captured at.
  const int camera = std::max(env.CameraIndex(), 0);
  int targetWidth = 0, targetHeight = 0;
  // The fallbacks run in order: the camera's largest size, else 1280x720, and whichever results is
  // replaced by 640x480 if the camera does not support it.
  if (!media.LargestCaptureSize(camera, targetWidth, targetHeight)) targetWidth = 1280, targetHeight = 720;
  if (!media.IsSupportedSize(camera, targetWidth, targetHeight)) targetWidth = 640, targetHeight = 480;
  // 2. Off: my capture size goes back to the one saved when it was raised.
  if (!enlargedOn_) {
    // Only the widths are compared. Saved 640 against a current 1280 restores the saved size and
    // restarts capture; equal widths leave the running capture alone.
    if (captureWidth_ != env.CaptureWidth()) {
      env.SetCaptureSize(captureWidth_, captureHeight_);
      StartLocalCapture();
    }
    if (enlarged_ && enlarged_->Window() && enlarged_->Window()->GetSafeHwnd()) enlarged_->Window()->ShowWindow(SW_HIDE);
    return;
  }
  // 3. Only my own enlarged picture raises my capture size.
  const std::string& user = enlargedUser_;
  const bool mine = SameId(user, env.SelfId());
  // The strict comparison protects the saved size. Going from 640 to 1280 saves 640; on a repeated
  // call 1280 is not below 1280, so the raised size does not overwrite the 640 needed for going
  // back.
  if (mine && env.CaptureWidth() < targetWidth) {
    captureWidth_ = env.CaptureWidth();
    captureHeight_ = env.CaptureHeight();
    env.SetCaptureSize(targetWidth, targetHeight);
    StartLocalCapture();
  }
  // 4. Where it shows.
  const RECT area = CSkinLayout().GetDocShareWindowRect();
  CRect rect;
  if (env.CentreEnlargedVideoOption()) {
    // Centres the picture, then shifts it down by 40 and clips it to the area. For an area of
    // 1600x740 at 0,0 and a 1280x720 picture, left is 160, top is 10 + 40 = 50, right is 1440, and
    // bottom is min(770, 740) = 740, so 690 rows remain.
    rect.left = std::max<LONG>(0, area.left + (area.right - area.left - targetWidth) / 2);
    rect.top = std::max<LONG>(0, area.top + (area.bottom - area.top - targetHeight) / 2) + 40;
    rect.right = std::min<LONG>(rect.left + targetWidth, area.right);
    rect.bottom = std::min<LONG>(rect.top + targetHeight, area.bottom);
  } else {
    rect = CRect(area.left + 2, area.top + 40, area.right - 2, area.bottom - 2);
  }
  // 5. The window, as a child of the room or a pop-up over the screen.
  const bool fullScreen = env.FullScreenEnlargedVideoOption();
  // A change of the full screen option needs a new window, since the panel is made either as a
  // child or as a pop-up. Otherwise the existing one is reused and only moved.
  if (!enlarged_ || enlargedFullScreen_ != fullScreen) {
    DestroyPanel(enlarged_);
    CRect place = rect;
    if (fullScreen) place = CRect(0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN));
    enlarged_ = MakePanel(kEnlargedVideoKind, place, false, -1, nullptr, fullScreen);
    enlargedFullScreen_ = fullScreen;
  }
  // Making the panel can fail, and everything below dereferences it.
  if (!enlarged_) return;
  if (CWnd* window = enlarged_->Window(); window && window->GetSafeHwnd()) {
    if (fullScreen)
      window->MoveWindow(0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN), TRUE);
    else
      window->MoveWindow(&rect, TRUE);
  }
  // The user is attached before the window is shown.
  if (auto* view = As<IVideoViewPanel>(enlarged_)) view->Attach(user.c_str(), mine);
  if (enlarged_->Window() && enlarged_->Window()->GetSafeHwnd()) enlarged_->Window()->ShowWindow(SW_SHOW);
}

void CDlgConfRoom::ApplyVideoVisibility() {
  RoomEnvironment& env = TheRoomEnvironment();
  if (env.IsControlSite() || env.IsRoomPolicySite()) return;
  // Turning the enlarged video off shows the panes again only in conference mode 100; in other
  // modes this method leaves them as they are.
  if (enlargedOn_)
    TheRoomPaneVideo().ShowAll(0);
  else if (env.ConferenceMode() == 100)
    TheRoomPaneVideo().ShowAll(1);
}

// ----- audio state

void CDlgConfRoom::ApplyRemoteAudioState(int micMute, int speakerMute, int micVolume, int speakerVolume, int keep) {
  if (auto* volume = As<IVolumePanel>(volume_)) volume->ApplyAudioState(micMute, speakerMute, micVolume, speakerVolume, keep);
  // The participant panel gets 1 as its last argument whatever keep was, whereas the volume
  // panel's own callback passes 0.
  ForwardAudioStateToParticipantPanel(micMute, speakerMute, micVolume, speakerVolume, 1);
}

int CDlgConfRoom::ForwardAudioStateToParticipantPanel(int micMute, int speakerMute, int micVolume, int speakerVolume,
                                                      int keep) {
  auto* assign = As<IVideoAssignPanel>(assign_);
  // Without the panel the result is 0, which a caller cannot tell from a 0 returned by the panel
  // itself.
  return assign ? assign->SetMyAudioState(micMute, speakerMute, micVolume, speakerVolume, keep) : 0;
}

void CDlgConfRoom::SetParticipantPanelValue(int value) {
  if (auto* assign = As<IVideoAssignPanel>(assign_)) assign->SetMyCamera(value);
}
