// Participants in the room window: a newcomer gets a pane, a relay peer, a
// view and his rows in the panels; a leaver gives all of it back; the own
// pane, the users already present, SiteCode 45's mobile clients, the video
// state of a pane and the snapshot file of a pane.
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <initializer_list>

#include "RoomEditions.h"
#include "ConfRoom.h"
#include "DlgRecPlayer.h"
#include "RoomEnvironment.h"

namespace {

using room_editions::Between;
using room_editions::In;

// Compares ids as FindPane does, without regard to letter case, so both agree on who is the same
// user.
bool SameId(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

// Marks a lecturer's clock without a start time. RemoveParticipant leaves the session clock alone
// while startTimeText_ holds this text.
constexpr const char* kNoStartTime = "0000-00-00 00:00:00";

// The editions of 45..120 whose arrivals and departures follow no rule of their own.
bool WithoutArrivalRule(int s) {
  return s < 45 || s > 120 || In(s, {47, 48, 49, 51, 65, 115, 116, 118, 119}) || Between(s, 96, 98) ||
         Between(s, 102, 104) || Between(s, 106, 108) || Between(s, 110, 112);
}
// The gaps at 59, 63, 87 and 94 are deliberate in effect: DepartureEditionRules has branches of
// its own for these sites.
bool IsDepartureConferenceEdition(int s) {
  return In(s, {50, 64, 95, 105, 109, 117, 120}) || Between(s, 55, 58) || Between(s, 60, 62) || Between(s, 66, 86) ||
         Between(s, 88, 93) || Between(s, 99, 101);
}

}  // namespace

// ----- the pane rule

int CDlgConfRoom::ChooseFreePane(const char* userId) const {
  // Chooses a pane by role without taking it; TakePane does that. Roles have fixed panes, the
  // others get the first free one from a starting index, and -1 means no pane.
  RoomEnvironment& env = TheRoomEnvironment();
  const std::string id = userId ? userId : "";
  // Panes at or beyond MaxUsers are not given out, even when they are free.
  const int limit = std::clamp(env.MaxUsers(), 0, kPaneCount);
  auto firstFree = [&](int from) {
    for (int i = std::max(from, 0); i < limit; ++i)
      if (!panes_[std::size_t(i)].inUse) return i;
    return -1;
  };
  // A fixed pane that is out of range or already shows somebody gives none:
  // never another user's pane.
  auto fixed = [&](int pane) { return pane >= 0 && pane < limit && !panes_[std::size_t(pane)].inUse ? pane : -1; };
  const int site = env.Site();
  const bool hidden = env.IsGuest(id) || env.IsSupporter(id) || env.IsMonitor(id);
  // Only the stored slot counts in a private room: without a usable one the user gets no pane,
  // even if others are free.
  if (env.IsRoomPrivate()) return fixed(env.GetUserSlot(id));
  if (site == 88) {
    if (env.IsLecturer(id)) return fixed(0);
    if (env.IsInterpreter(id)) return fixed(1);
    if (env.ParticipantType(id) == 2) return fixed(2);
    // Panes 0 to 2 belong to the roles above and stay empty while their holder is absent.
    return firstFree(3);
  }
  if (site == 79 || site == 109) {
    if (env.IsLecturer(id)) return fixed(0);
    if (site == 79 ? env.IsInterpreter(id) : env.HasPresenterRight(id)) return fixed(1);
    // Guests, supporters and monitors start behind the ordinary seats. With a SeatCount of 4 and
    // MaxUsers of 8 they get panes 4 to 7.
    if (hidden) return firstFree(env.SeatCount());
    return firstFree(2);
  }
  if (env.IsLecturer(id)) return fixed(0);
  if (hidden) return firstFree(env.SeatCount());
  // Users without a talk or application right start at pane 5. This keeps panes 1 to 4 for those
  // whom LayoutVideoPanes can show among its five seats.
  if (env.IsSite59Extended() && !env.InTalkRightList(id) && !env.IsAppSharingHolder(id) && !env.IsAppControlHolder(id))
    return firstFree(5);
  return firstFree(1);
}

// First means the lowest pane index, not the earliest arrival. On false userId is unchanged.
bool CDlgConfRoom::GetFirstRemoteParticipant(std::string& userId) const {
  const std::string self = TheRoomEnvironment().SelfId();
  for (const VideoPane& p : panes_) {
    if (p.inUse && !SameId(p.userId, self)) {
      userId = p.userId;
      return true;
    }
  }
  return false;
}

// Picks the address for reaching a user and whether to relay. Equal public addresses select the
// private one; otherwise the public one is used.
RemotePeer CDlgConfRoom::ChoosePeer(const std::string& userId, bool reloading) const {
  RoomEnvironment& env = TheRoomEnvironment();
  RoomEnvironment::PeerRecord record;
  env.GetPeerRecord(userId, record);
  RemotePeer peer;
  peer.userId = userId;
  peer.alias = record.alias;
  peer.port = record.port;
  peer.reloading = reloading;
  // An empty public address must not count as a match, or two unknown addresses would look like
  // one network.
  peer.sameNetwork = !record.publicAddress.empty() && record.publicAddress == env.OwnPublicAddress();
  if (peer.sameNetwork) {
    peer.address = record.privateAddress;
    // On the same network the relay is used unless the private addresses are equal too: own A and
    // peer B give true, A and A give false.
    peer.relay = record.privateAddress != env.OwnPrivateAddress();
  } else {
    peer.address = record.publicAddress;
  }
  const std::string self = env.SelfId();
  // This rule and the next can only switch the relay on; neither takes back what the addresses
  // decided. Either end being in the role or in the list is enough.
  if (env.RelayForMonitorsOption() &&
      (env.IsMonitor(self) || env.IsSupporter(self) || env.IsMonitor(userId) || env.IsSupporter(userId)))
    peer.relay = true;
  if (env.IsInRelayList(self) || env.IsInRelayList(userId)) peer.relay = true;
  return peer;
}

// ----- arrivals

VideoPane& CDlgConfRoom::TakePane(int index, const std::string& id, const std::string& alias, bool local) {
  // The index must come from ChooseFreePane, since neither its range nor whether the pane is free
  // is checked here.
  VideoPane& pane = panes_[std::size_t(index)];
  pane.index = index;
  pane.owner = GetSafeHwnd();
  pane.inUse = 1;
  pane.local = local ? 1 : 0;
  // Panes are reused, so a pause left by the previous user must not pass to the new one.
  pane.paused = 0;
  pane.userId = id;
  pane.alias = alias;
  return pane;
}

void CDlgConfRoom::Relayout() {
  RefreshStatusBar();
  // -1 lets LayoutVideoPanes take the pane count from the current layout type.
  LayoutVideoPanes(-1);
  Invalidate();
}

// Returns 1 only when the user has a pane and a connected view; each refusal gives 0. The pane is
// taken first, because the video, the panels and the edition rules all work from it.
int CDlgConfRoom::AddParticipant(const char* userId, bool reloading) {
  RoomEnvironment& env = TheRoomEnvironment();
  const std::string id = userId ? userId : "";
  // 1.
  RoomEnvironment::PeerRecord record;
  // The own user is refused, as he comes in through AddSelfPane. A user without a record or
  // already shown is refused too, so a repeated arrival does no harm.
  if (id.empty() || SameId(id, env.SelfId()) || !env.GetPeerRecord(id, record) || FindPane(id.c_str()) >= 0) return 0;
  // 2.
  const int index = ChooseFreePane(id.c_str());
  if (index < 0) return 0;
  VideoPane& pane = TakePane(index, id, record.alias, false);
  // 3., 4.
  if (!TheRoomPaneVideo().AddRemote(pane, ChoosePeer(id, reloading))) {
    char text[512];
    // snprintf cuts a long alias to fit the buffer and still ends the text with a zero.
    std::snprintf(text, sizeof text,
                  "%s님을 할당하지 못했습니다. 계속해서 이 문제가 발생하면 관리자에게 문의 바랍니다.",
                  record.alias.c_str());
    env.ShowInformation(this, text);
    // The pane is given back, otherwise it would count as occupied and FindPane would still report
    // the user as present.
    TheRoomPaneVideo().Clear(pane);
    pane.inUse = 0;
    pane.userId.clear();
    pane.alias.clear();
    return 0;
  }
  // 5. The rows of the panels.
  const int site = env.Site();
  // Only the flag 'N' becomes 1; any other value, even an unset one, becomes 0.
  const int camera = record.cameraFlag == 'N' ? 1 : 0;
  const int microphone = record.microphoneFlag == 'N' ? 1 : 0;
  const bool monitor = env.IsMonitor(id);
  // Monitors, and on site 66 supporters, have a pane but no row in the panels.
  if (!monitor && !(site == 66 && env.IsSupporter(id))) {
    if (env.IsLectureSite()) {
      if (auto* side = As<ISidePanel>(side_)) side->AddParticipant(id.c_str(), record.alias.c_str(), camera, microphone);
    } else {
      if (auto* rows = As<IParticipantPanel>(participant_))
        rows->AddParticipant(id.c_str(), record.alias.c_str(), camera, microphone);
      if (auto* lecture = As<ILectureVideoPanel>(lecture_)) lecture->RebuildAll();
    }
    // The limit on index also guards videoType_, which is used here for the first two panes only.
    if (site == 120 && index < 2)
      if (auto* type = As<IVideoTypePanel>(videoType_[std::size_t(index)])) type->AssignVideo(id.c_str(), false);
  }
  // These three panels are told about each newcomer, including those who got no row above.
  if (auto* mobile = As<IMobileVideoPanel>(mobileVideo_)) mobile->OnParticipantAdded(id.c_str());
  if (auto* doc = As<IDocSharePanel>(doc_)) doc->SendSharedAddressTo(id.c_str());
  if (auto* list = As<IMobileClientList>(mobileList_)) list->RefreshList();
  // 6.
  ArrivalEditionRules(id, reloading);
  if (player_) player_->ResyncPlayback();
  // 7. The lecturer's session clock starts anew.
  if (env.IsSessionClockOption() && !env.IsStartTimeOption() && env.IsLecturer(id)) {
    // The text is reset before both timers start, so nothing of the previous session's start time
    // remains.
    startTimeText_ = kNoStartTime;
    StartSessionClockTimer();
    SetTimer(kLecturerClockTimer, kLecturerClockMs);
    lecturerClockTimer_ = true;
  }
  // 8. The states that depend on who is in the room.
  UpdateMediaSending();
  // AddExistingParticipants passes reloading as true, which avoids a refresh of the side panels
  // for each user already present.
  if (!reloading) RefreshSidePanels();
  // RemoveParticipant takes the peer out under the same option, so the two must stay in step.
  if (env.PeerKeepAliveOption()) peerMonitor_.AddPeer(id.c_str());
  SetSeatNetworkText(index, id.c_str());
  return 1;
}

// Exactly one branch runs for a site. The pane must already carry the user's id, because
// SetPaneVideoState and Relayout find it by that id.
void CDlgConfRoom::ArrivalEditionRules(const std::string& id, bool reloading) {
  RoomEnvironment& env = TheRoomEnvironment();
  const int site = env.Site();
  const bool hidden = env.IsGuest(id) || env.IsMonitor(id) || env.IsSupporter(id);
  if (room_editions::IsCallEdition(site)) {
    RefreshStatusBar();
    SetPaneVideoState(id.c_str(), 3);
    Invalidate();
  } else if (Between(site, 52, 54)) {
    RefreshStatusBar();
    Invalidate();
  } else if (site == 59) {
    const bool visible = env.IsLecturer(id) || env.InTalkRightList(id) || env.IsAppSharingHolder(id) ||
                         env.IsAppControlHolder(id);
    // In the extended form only users with a visible role change the layout, and not while
    // reloading. Otherwise everyone who is not hidden does.
    if (env.IsSite59Extended() ? (!reloading && visible) : !hidden) Relayout();
  } else if (site == 63) {
    if (!hidden) Relayout();
    if (env.IsLecturer(id)) StartSessionClockTimer();
  } else if (site == 87 || site == 94) {
    Relayout();
    // These sites lay out again even for a hidden user, unlike site 63 above.
    if (env.IsLecturer(id)) StartSessionClockTimer();
  } else if (!WithoutArrivalRule(site) && !hidden) {
    Relayout();
  }
}

// Gives the own user a pane without a relay peer or a panel row. It returns 0 if he already has
// one or none is free.
int CDlgConfRoom::AddSelfPane() {
  RoomEnvironment& env = TheRoomEnvironment();
  const std::string self = env.SelfId();
  if (FindPane(self.c_str()) >= 0) return 0;
  const int index = ChooseFreePane(self.c_str());
  if (index < 0) return 0;
  RoomEnvironment::PeerRecord record;
  // Without a record the id itself serves as the alias.
  VideoPane& pane = TakePane(index, self, env.GetPeerRecord(self, record) ? record.alias : self, true);
  TheRoomPaneVideo().AddLocal(pane);
  if (auto* lecture = As<ILectureVideoPanel>(lecture_)) lecture->RebuildAll();
  if (env.Site() == 120 && env.SeatCount() == 2 && index < 2)
    if (auto* type = As<IVideoTypePanel>(videoType_[std::size_t(index)])) type->AssignVideo(self.c_str(), true);
  if (GetSafeHwnd()) InvalidateRect(&pane.videoRect, FALSE);
  return 1;
}

// The own user gets only his row here, and his pane comes from AddSelfPane. All others go through
// the full arrival with reloading set.
void CDlgConfRoom::AddExistingParticipants() {
  RoomEnvironment& env = TheRoomEnvironment();
  const std::string self = env.SelfId();
  for (const RoomEnvironment::Participant& p : env.Participants()) {
    if (!SameId(p.id, self)) {
      AddParticipant(p.id.c_str(), true);
      continue;
    }
    RoomEnvironment::PeerRecord record;
    if (!env.GetPeerRecord(self, record)) continue;
    const int camera = record.cameraFlag == 'N' ? 1 : 0;
    const int microphone = record.microphoneFlag == 'N' ? 1 : 0;
    if (env.IsLectureSite()) {
      if (auto* side = As<ISidePanel>(side_)) side->AddParticipant(self.c_str(), record.alias.c_str(), camera, microphone);
    } else if (auto* rows = As<IParticipantPanel>(participant_)) {
      rows->AddParticipant(self.c_str(), record.alias.c_str(), camera, microphone);
    }
  }
}

// ----- departures

void CDlgConfRoom::StopLecturerClock() {
  // The text returns to its marker as well, which tells RemoveParticipant that no clock is left to
  // stop.
  startTimeText_ = kNoStartTime;
  KillTimer(kLecturerClockTimer);
  lecturerClockTimer_ = false;
}

// Undoes AddParticipant. Whatever depends on the user's role or rectangle is read before the pane
// is wiped, and the layout rules run afterwards, when FindPane no longer finds him.
int CDlgConfRoom::RemoveParticipant(const char* userId, bool guest, bool monitor, bool supporter, bool shown) {
  RoomEnvironment& env = TheRoomEnvironment();
  const std::string id = userId ? userId : "";
  const int index = FindPane(id.c_str());
  // 1.
  if (index < 0) {
    // A user without a pane may still be in the conference, so he is removed there. The panels and
    // the layout stay as they are.
    TheRoomPaneVideo().RemoveFromConference(id);
    return 0;
  }
  // 2. The exit bar's full-video state.
  if (auto* bar = As<IFullScreenLecturePanel>(exitBar_); bar && env.ExitBarOption()) {
    // When the lecturer leaves, the bar's full screen is hidden in any case. For another user only
    // the user video is closed, and only while full screen is shown.
    if (env.IsLecturer(id))
      bar->HideFullScreen();
    else if (bar->IsShownFullScreen())
      bar->CloseUserVideo();
  }
  // 3.
  VideoPane& pane = panes_[std::size_t(index)];
  // Rectangle and role are saved now: the layout below may give the pane other rectangles, and
  // step 6 needs to know whether the lecturer left.
  const RECT oldRect = pane.videoRect;
  const bool lecturer = env.IsLecturer(id);
  env.RemoveUserSlot(id);
  TheRoomPaneVideo().Clear(pane);
  pane.inUse = 0;
  pane.local = 0;
  pane.paused = 0;
  pane.videoState = 3;
  pane.userId.clear();
  pane.alias.clear();
  // As gives null for a panel that is absent or of another type, so a seat without such a panel is
  // passed over.
  if (auto* view = As<IVideoViewPanel>(seatVideo_[std::size_t(index)])) view->Reset();
  if (env.CameraControlOption())
    if (auto* camera = As<ICameraControlPanel>(seatCamera_[std::size_t(index)])) camera->Reset();
  if (env.IsLectureSite()) {
    if (auto* side = As<ISidePanel>(side_)) side->RemoveParticipant(id.c_str());
  } else if (auto* rows = As<IParticipantPanel>(participant_)) {
    rows->RemoveParticipant(id.c_str());
  }
  RefreshSidePanels();
  if (env.PeerKeepAliveOption()) peerMonitor_.RemovePeer(id.c_str());
  if (auto* list = As<IMobileClientList>(mobileList_)) list->RefreshList();
  const int site = env.Site();
  if (room_editions::IsCallEdition(site) || room_editions::IsFieldEdition(site)) ResetSharedContents();
  // 4.
  DepartureEditionRules(id, guest || monitor || supporter, shown, oldRect);
  // 5.
  if (site == 120 && env.SeatCount() == 2 && index < 2)
    if (auto* type = As<IVideoTypePanel>(videoType_[std::size_t(index)])) type->ClearVideo();
  // 6.
  if (env.IsSessionClockOption() && !env.IsStartTimeOption() && lecturer && startTimeText_ != kNoStartTime) {
    // Runs only if the lecturer left and a start time had been set.
    StopSessionClock();
    StopLecturerClock();
  }
  // 7.
  ClearSeatNetworkText(index);
  return 1;
}

// hidden joins guest, monitor and supporter into one flag. One branch runs for a site, and a site
// that matches none changes nothing on the screen.
void CDlgConfRoom::DepartureEditionRules(const std::string& id, bool hidden, bool shown, const RECT& oldRect) {
  RoomEnvironment& env = TheRoomEnvironment();
  const int site = env.Site();
  const bool lecturer = env.IsLecturer(id);
  if (site == 45 || site == 46) {
    RefreshStatusBar();
    // Only the area of the freed pane is repainted; the other panes stay where they are.
    if (GetSafeHwnd()) InvalidateRect(&oldRect, FALSE);
  } else if (IsDepartureConferenceEdition(site)) {
    if (!hidden) {
      LayoutVideoPanes(-1);
      // LayoutVideoPanes returns at once for a room policy site, so there is nothing new to
      // repaint there.
      if (!env.IsRoomPolicySite()) Invalidate();
    }
  } else if (Between(site, 52, 54)) {
    if (!hidden) Invalidate();
  } else if (site == 59) {
    // In the extended form the caller's shown flag decides, as a user who had no visible seat
    // leaves no gap to close.
    if (env.IsSite59Extended() ? shown : !hidden) {
      LayoutVideoPanes(-1);
      // The freed pane no longer belongs to a participant, so LayoutVideoPanes does not touch it.
      // Its old area has to be invalidated here.
      if (GetSafeHwnd()) InvalidateRect(&oldRect, FALSE);
    }
  } else if (site == 63) {
    // A hidden user ends the rule before the clock is looked at. On sites 87 and 94 below, the
    // clock is stopped before that test.
    if (hidden) return;
    if (lecturer) StopLecturerClock();
    LayoutVideoPanes(-1);
    Invalidate();
  } else if (site == 87 || site == 94) {
    if (lecturer) StopLecturerClock();
    if (!hidden) {
      LayoutVideoPanes(-1);
      Invalidate();
    }
  } else if (site == 113 || site == 114) {
    if (!hidden) LayoutVideoPanes(-1);
  }
}

// ----- mobile clients of SiteCode 45

bool CDlgConfRoom::IsMobileClientType(const std::string& typeText) { return SameId(typeText, "tarvumpc"); }

// The site and the user's type are both checked here, so callers may pass any id, including null.
void CDlgConfRoom::AddMobileClientUser(const char* userId) {
  RoomEnvironment& env = TheRoomEnvironment();
  if (env.Site() != 45 || !userId || !IsMobileClientType(env.UserTypeText(userId))) return;
  if (auto* list = As<IMobileClientList>(mobileList_)) list->AddMobileUser(userId);
}

void CDlgConfRoom::RemoveMobileClientUser(const char* userId) {
  // The type is not asked for on removal; the list gets the id of any leaver on site 45.
  if (TheRoomEnvironment().Site() != 45 || !userId) return;
  if (auto* list = As<IMobileClientList>(mobileList_)) list->RemoveMobileUser(userId);
}

void CDlgConfRoom::AddAllMobileClientUsers() {
  // Runs through the whole directory and leaves it to AddMobileClientUser to pick out the mobile
  // clients.
  for (const std::string& id : TheRoomEnvironment().DirectoryIds()) AddMobileClientUser(id.c_str());
}

// ----- the video state of a pane

void CDlgConfRoom::SetPaneVideoState(const char* userId, int state) {
  // An unknown, empty or null id gives -1 and changes nothing, so no message is sent either.
  const int index = FindPane(userId);
  if (index < 0) return;
  VideoPane& pane = panes_[std::size_t(index)];
  // The state is kept in the pane for PaintRoom, which draws its labels for 1 and 2, and is also
  // passed to the video. The invalidation then makes the label appear or vanish.
  pane.videoState = state;
  TheRoomPaneVideo().SetState(pane, state);
  if (GetSafeHwnd()) InvalidateRect(&pane.videoRect, FALSE);
  TheRoomEnvironment().SendPresenterReset();
  RefreshStatusBar();
}

// Sends the state to everyone but the own user. It returns 0 when nobody else is in the room or
// when sending fails.
int CDlgConfRoom::BroadcastVideoState(int state) {
  RoomEnvironment& env = TheRoomEnvironment();
  std::vector<std::string> others;
  for (const RoomEnvironment::Participant& p : env.Participants())
    if (!SameId(p.id, env.SelfId())) others.push_back(p.id);
  if (others.empty()) return 0;
  return env.SendVideoState(others, state) ? 1 : 0;
}

// Builds the file name from alias and ticks: documents "D", folder "App", alias "Kim" and ticks
// 1500 give D\App\Kim_1500.bmp. The ticks keep snapshots of the same user taken at different ticks
// apart.
std::string CDlgConfRoom::SnapshotPath(const std::string& documents, const std::string& appFolder,
                                       const std::string& alias, unsigned ticks) {
  // The alias is another user's text to the file system: only a plain name.
  std::string name;
  // Separators go first and double dots after, because dropping a separator can bring two dots
  // together: "./." becomes ".." and then nothing, and "a/../b" becomes "ab". The search repeats
  // until no pair is left.
  for (char c : alias)
    if (c != '\\' && c != '/' && c != ':' && c != '\0') name += c;
  while (name.find("..") != std::string::npos) name.erase(name.find(".."), 2);
  // An alias made only of removed characters would leave the name empty, so a fixed word takes its
  // place.
  if (name.empty()) name = "snapshot";
  char ticksText[16];
  // A 32-bit number has at most ten digits, so the buffer of 16 holds it with its closing zero.
  std::snprintf(ticksText, sizeof ticksText, "%u", ticks);
  return documents + "\\" + appFolder + "\\" + name + "_" + ticksText + ".bmp";
}
