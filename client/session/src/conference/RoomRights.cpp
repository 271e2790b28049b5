// The rights of the current room as the ConferenceController keeps them in
// step with the server: a pushed room state (holders, notices to me, the
// conference mode, the board colour), the two talk-right lists, push-to-talk,
// the lecture-seat answer, the rights notice, drawing permission, the camera
// list and the head of the talk queue. Nothing happens without the room
// window; ids compare as SameUserId.
#include <strings.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ConferenceController.h"
#include "ConferenceRoomState.h"
#include "FieldSplitter.h"
#include "GlobalSettings.h"
#include "PushTargets.h"
#include "ServerLink.h"
#include "ServerOptions.h"
#include "ServerPacket.h"
#include "SessionLists.h"
#include "SessionRules.h"
#include "UserIdentity.h"
#include "UserMessageChannel.h"
#include "UserMessageServices.h"
#include "plat/win.h"

using namespace session_rules;

namespace {

// Talk numbers carry the list choice: a room number plus this base means the second list, so 5012
// is room 12 there and plain 12 is room 12 in the first list. Room numbers have to stay below 5000
// for the split to work.
constexpr int kSecondListBase = 5000;
constexpr int kNoticeMs = 5000;

UserMessageServices& Services() { return TheUserMessageServices(); }
const std::string& MyId() { return TheSettings().id; }

void Notify(const char* text) { ThePushTargets().ShowNotify(MyId().c_str(), text, 0, 0, kNoticeMs); }

// A right that tells me when I lose or gain it.
struct NoticedHolder {
  // The key passed to RoomHolderChanged when the holder differs.
  const char* name;
  // Pointer to the getter, so one loop can read the same right from the old and the new state.
  std::string (RoomState::*get)() const;
  const char* lost;
  const char* gained;
};

const NoticedHolder kNoticedHolders[] = {
    {"appControl", &RoomState::GetDesktopControlHolder, "Your application control right has been canceled.",
     "You have been granted the application control right."},
    {"webSharing", &RoomState::GetWebSharingHolder, "Your web sharing right has been canceled",
     "You have been granted the web sharing right."},
    {"appSharing", &RoomState::GetAppSharingHolder, "Your application sharing right has been canceled",
     "You have been granted the application sharing right."},
};

struct PlainHolder {
  const char* name;
  std::string (RoomState::*get)() const;
};

const PlainHolder kPlainHolders[] = {
    {"presenter", &RoomState::GetStoredPresenter}, {"control", &RoomState::GetControlHolder},
    {"mainSpeaker", &RoomState::GetMainSpeaker},   {"screen1", &RoomState::GetScreen1User},
    {"screen2", &RoomState::GetScreen2User},
};

bool Same(const std::string& a, const std::string& b) { return SameUserId(a, b); }

// Both lists share the code below; this is where the talk number selects one.
CTalkRightList& ListOf(int talkNumber) {
  return talkNumber >= kSecondListBase ? TheSecondTalkRightList() : TheTalkRightList();
}

}  // namespace

// Compares the pushed state with the stored one, reports each difference, and only then stores it.
// A text that does not parse or names another room changes nothing. Both states must exist side by
// side until the last line, because the loops read the old holder from current and the new one
// from next.
void ConferenceController::ApplyRoomState(const char* fieldList, int length) {
  if (!HasRoomWindow()) return;
  RoomState next;
  if (!next.Parse(fieldList, length) || next.GetRoomNumber() != GetRoomKey()) return;
  RoomState& current = TheRoomState();
  const int site = Site();

  // SiteCode 114 keeps the presenter on a participant.
  if (site == 114 && !next.GetStoredPresenter().empty() && !IsParticipant(next.GetStoredPresenter().c_str()))
    next.SetPresenter(GetCurrentOwnerId());

  // The presenter may have been replaced just above, so this loop reports the corrected one and
  // not what the server sent.
  for (const PlainHolder& holder : kPlainHolders) {
    const std::string now = (next.*holder.get)();
    if (!Same((current.*holder.get)(), now)) Services().RoomHolderChanged(holder.name, now.c_str());
  }
  if (TheServerOptions().GetOptionOutsideConference() && current.GetSlotMemory().size() != next.GetSlotMemory().size())
    Services().RoomHolderChanged("slots", "");

  for (const NoticedHolder& holder : kNoticedHolders) {
    const std::string before = (current.*holder.get)();
    const std::string now = (next.*holder.get)();
    if (Same(before, now)) continue;
    Services().RoomHolderChanged(holder.name, now.c_str());
    const bool appSharing = holder.get == &RoomState::GetAppSharingHolder;
    // Sites 113 and 114 get the holder change for application sharing, but no notice, and a
    // running share of mine is not stopped here.
    if (appSharing && SiteIn(site, {113, 114})) continue;
    if (Same(before, MyId())) {
      Notify(holder.lost);
      CShareStateList& shares = TheShareStateList();
      // Losing the sharing right ends a share that is still running: the desk host stops first,
      // then the server hears "None" with my screen size, then my own entry follows. Without a
      // running share only the notice appears.
      if (appSharing && shares.IsUser(MyId().c_str()) && shares.IsSharing()) {
        Services().StopDeskHost();
        TheServerLink().SendSharingStateRequest(GetRoomKey(), MyId().c_str(), ::GetSystemMetrics(SM_CXSCREEN),
                                                ::GetSystemMetrics(SM_CYSCREEN), "None");
        shares.SetState(MyId().c_str(), "None");
      }
    } else if (Same(now, MyId())) {
      Notify(holder.gained);
    }
  }
  if (site == 114 && !Same(current.GetStoredPresenter(), next.GetStoredPresenter()))
    Services().RoomMainSpeakerChanged(current.GetStoredPresenter().c_str(), next.GetStoredPresenter().c_str());

  const bool modeMayChange = site != 114 || current.HasPresenterRight(MyId().c_str());
  if (next.GetConferenceMode() != current.GetConferenceMode() && modeMayChange) {
    Services().RoomApplyConferenceMode(next.GetConferenceMode());
    Services().RoomApplyFullScreenMode();
    Services().RoomApplyScreenLayout(next.GetScreenLayout());
  } else if (!modeMayChange) {
    // Puts the old mode back into next, since the assignment at the end would otherwise store a
    // mode that was never applied to the room.
    next.SetConferenceMode(current.GetConferenceMode());
  }
  if (next.GetBoardColour() != current.GetBoardColour()) Services().DocResetDrawingOverlay();
  current = next;
}

// Returns 1 when the user ends up in the wanted state, including when nothing had to be done, and
// 0 on refusal. A lecturer counts as done in both directions and never enters the list here.
int ConferenceController::SetTalking(const char* userId, int grant) {
  if (!HasRoomWindow() || !userId) return 0;
  if (IsLecturer(userId)) return 1;
  CTalkRightList& list = TheTalkRightList();
  const int room = GetRoomKey();
  if (grant) {
    if (list.Contains(userId)) return 1;
    // The limit counts those already listed: with a maximum of 4 and 4 talkers the next grant is
    // refused before the server is asked.
    if (list.GetCount() >= TheServerOptions().GetMaxTalkers()) return 0;
    if (!TheServerLink().SendTalkRightGrantRequest(room, userId)) return 0;
    // The list changes only after the server accepted the grant. AddSpeaker picks its list from
    // the number, so the room key must be below 5000 to reach the list tested above.
    AddSpeaker(room, userId);
  } else {
    if (!list.Contains(userId)) return 1;
    TheServerLink().SendTalkRightCancelRequest(room, userId);
    RemoveSpeaker(room, userId);
  }
  Services().RepaintPushToTalkBar();
  return 1;
}

// Changes the local list and raises the event, but sends nothing; a caller with a request to make
// sends it first.
void ConferenceController::AddSpeaker(int talkNumber, const char* userId) {
  if (!HasRoomWindow() || !userId) return;
  const bool second = talkNumber >= kSecondListBase;
  // No event goes out when the list does not take the user.
  if (!ListOf(talkNumber).Add(userId)) return;
  Services().RoomTalkRightGranted(userId, second);
  // The first list is repainted by SetTalking, so only my own second-list change needs it here.
  if (second && IsMine(userId)) Services().RepaintPushToTalkBar();
}

void ConferenceController::RemoveSpeaker(int talkNumber, const char* userId) {
  if (!HasRoomWindow() || !userId) return;
  CTalkRightList& list = ListOf(talkNumber);
  const bool second = talkNumber >= kSecondListBase;
  // Tested before removing, so a user who is not listed causes no cancel event.
  if (!list.Contains(userId)) return;
  list.Remove(userId);
  Services().RoomTalkRightCancelled(userId, second);
  if (second && IsMine(userId)) Services().RepaintPushToTalkBar();
}

// Empties one list with a single event instead of one cancellation per user.
void ConferenceController::ClearSpeakers(int talkNumber) {
  if (!HasRoomWindow()) return;
  ListOf(talkNumber).RemoveAll();
  Services().RoomTalkRightsCleared(talkNumber >= kSecondListBase);
}

// Fills room only on success, and text with the reason on refusal. Not being ready is told apart
// from the other refusals; a wrong lecturer, a wrong room name and a full room share one text.
int ConferenceController::PrepareLectureEntry(const char* userId, const char* request, int& room, std::string& text) {
  const bool ready = HasRoomWindow() && IsRelayJoined() && IsRoomLoaded();
  bool matches = userId && IsSelfLecturer();
  // Site 69 also wants the requested name to equal my room name, ignoring case; a null request
  // fails.
  if (Site() == 69) matches = matches && request && !strcasecmp(request, TheSettings().RoomName.c_str());
  // The newcomer needs a free place: 9 of 10 passes, 10 of 10 does not.
  if (ready && matches && GetParticipantCount() < GetMaxUsers()) {
    room = GetRoomKey();
    text.clear();
    return 1;
  }
  text = ready ? "The teacher is in another session. Please wait..." : "Prepparing lecture session. Please wait...";
  return 0;
}

// Only the lecturer or a holder of the presenter right may send it; others get 0 and nothing
// leaves.
int ConferenceController::SendRightsNotice(const char* targetId, const int (&audio)[4]) {
  if (!HasRoomWindow()) return 0;
  if (!IsSelfLecturer() && !TheRoomState().HasPresenterRight(MyId().c_str())) return 0;
  return TheUserMessageChannel().SendUserMessage21(targetId, audio) ? 1 : 0;
}

int ConferenceController::GrantDrawing(const char* userId, int value) {
  if (!TheServerOptions().GetDrawingPermissionMode() || !HasRoomWindow()) return 0;
  // The message goes first, so a failed send leaves the stored grant word as it was.
  if (!TheUserMessageChannel().SendUserMessage60(userId, value)) return 0;
  m_participants.SetGrantWord(userId, static_cast<uint32_t>(value));
  return 1;
}

// The storing half of GrantDrawing: it sends no message, and it repaints the status bar.
void ConferenceController::SetDrawingEntry(const char* userId, int value) {
  if (!TheServerOptions().GetDrawingPermissionMode() || !HasRoomWindow()) return;
  m_participants.SetGrantWord(userId, static_cast<uint32_t>(value));
  Services().RoomRepaintStatusBar();
}

void ConferenceController::SetOwnDrawingEntry(int value) { SetDrawingEntry(MyId().c_str(), value); }

int ConferenceController::MayGrantRights(const char* userId) {
  if (!TheServerOptions().GetDrawingPermissionMode() || !HasRoomWindow()) return 0;
  // This test looks at my own role, the ones after it at userId. Guests and monitors get 0 even if
  // drawing is open to all.
  if (IsGuest(MyId().c_str()) || IsMonitor(MyId().c_str())) return 0;
  if (IsLecturer(userId) || TheRoomState().HasPresenterRight(userId) || TheSettings().DrawingForAll) return 1;
  // The stored word is returned as it is, so callers should test for nonzero and not for 1.
  return static_cast<int>(m_participants.GetGrantWord(userId));
}

int ConferenceController::IsCameraUser(const char* userId) {
  if (!TheServerOptions().GetCameraControlOption() || !userId) return 0;
  return std::any_of(m_cameraUsers.begin(), m_cameraUsers.end(),
                     [&](const std::string& id) { return SameUserId(id, userId); })
             ? 1
             : 0;
}

// Builds a key "queueText|userId|" per eligible participant and takes the smallest, ignoring case.
// Equal queue texts are thus ordered by user id. The order is textual: "10" comes before "9", so
// numbers need equal width.
bool ConferenceController::FindFirstQueuedUser(std::string& userId) {
  std::vector<std::string> keys;
  for (int i = 0; i < m_participants.GetCount(); ++i) {
    const ParticipantRecord* p = m_participants.GetAt(i);
    const std::string role = p->role;
    if (role == kRoleGuest || role == kRoleSupportor || role == kRoleMonitor) continue;
    // With an empty queueText the key starts with '|', which sorts behind digits and letters. Such
    // a user is still found if no one else has a text.
    keys.push_back(std::string(p->queueText) + "|" + p->userId + "|");
  }
  if (keys.empty()) return false;
  const auto first = std::min_element(keys.begin(), keys.end(), [](const std::string& a, const std::string& b) {
    return strcasecmp(a.c_str(), b.c_str()) < 0;
  });
  const size_t bar = first->find('|');
  // In "0930|kim|" the bars stand at 4 and 8, so 8 - 4 - 1 = 3 characters from position 5 give
  // "kim". A '|' inside queueText would shift this.
  userId = first->substr(bar + 1, first->find('|', bar + 1) - bar - 1);
  return true;
}

bool ConferenceController::IsFirstQueuedUser(const char* userId) {
  std::string head;
  return userId && ConferenceController::FindFirstQueuedUser(head) && SameUserId(head, userId);
}

namespace {
// The texts of a reply (every field of every record).
std::vector<std::string> TextsOf(const char* body, int length) {
  CFieldSplitter fields;
  fields.Split(body, length);
  std::vector<std::string> texts;
  for (int i = 0; i < fields.GetFieldCount(); ++i) texts.emplace_back(fields.GetField(i));
  return texts;
}
}  // namespace

// A list whose option is off or whose request fails keeps its earlier content. The texts are
// copied out, so one buffer serves both replies.
void ConferenceController::LoadRoomLists() {
  auto buffer = std::make_unique<char[]>(kServerPacketMaxBody);
  int length = 0;
  if (TheServerOptions().GetCommand571Switch() && TheServerLink().SendCommand571Request(buffer.get(), length))
    m_relayList = TextsOf(buffer.get(), length);
  // Reset so that the first reply's length cannot be taken for the second's.
  length = 0;
  if (TheServerOptions().GetCameraControlOption() && TheServerLink().SendCommand742Request(buffer.get(), length))
    m_cameraUsers = TextsOf(buffer.get(), length);
}
