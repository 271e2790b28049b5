// A participant left the loaded room (pushed command 56, or signed out): the
// record goes, the talk rights and rights the user held go back, and the
// edition decides whether I stay. Runs on the window thread without the
// conference lock.
#include <string>

#include "ConferenceController.h"
#include "ConferenceRoomState.h"
#include "GlobalSettings.h"
#include "ServerLink.h"
#include "ServerOptions.h"
#include "SessionLists.h"
#include "SessionRules.h"
#include "SkinButton.h"
#include "UserIdentity.h"
#include "UserMessageServices.h"
#include "plat/win.h"

using namespace session_rules;

namespace {

constexpr UINT kRoomCallEndMessage = 1237;
constexpr LPARAM kLecturerPaneGone = 2;

UserMessageServices& Services() { return TheUserMessageServices(); }

}  // namespace

// The web-sharing right after a leave in the editions 128 and 129.
ConferenceController::WebSharingAfterLeave ConferenceController::ChooseWebSharingAfterLeave(
    const LeaveFacts& facts) {
  using W = WebSharingAfterLeave;
  if (!facts.heldWebSharing) return facts.meLecturer && facts.userInterpreter ? W::Me : W::Unchanged;
  // From here on the leaver held the right. My being an interpreter is tested first and settles
  // it.
  if (facts.meInterpreter) return W::Me;
  if (facts.meLecturer) return facts.userInterpreter ? W::Me : W::Unchanged;
  if (facts.userInterpreter) return facts.lecturerPresent ? W::Nobody : W::Me;
  if (!facts.userLecturer || facts.otherInterpreterPresent) return W::Nobody;
  return W::Me;
}

// Only chooses; OnParticipantLeft carries the choice out. The site is tested from top to bottom
// and the first match decides, so the order of the tests matters.
ConferenceController::AfterParticipantLeft ConferenceController::ChooseAfterParticipantLeft(const LeaveFacts& facts) {
  using A = AfterParticipantLeft;
  const int site = Site();
  const int edition = EditionCode();
  if (site == 45) return facts.meLecturer && facts.hadPane ? A::NotifyPaneGoneAndRefresh : A::Refresh;
  if (site == 46) return facts.userLecturer ? A::EndCallAndRefresh : A::Refresh;
  if (SiteIn(site, {63, 71, 86, 92})) {
    // These tests settle some cases early, and the rest fall to the return after the block. In
    // edition 129 with the switch on and me not the lecturer, nothing returns here: a leaving
    // lecturer gives Leave, another user Refresh.
    if (LaunchMode() == 1) {
      const bool leaveSwitch = TheServerOptions().GetLeaveWithLecturer() != 0;
      if (edition == 129) {
        if (facts.meLecturer || !leaveSwitch) return A::Refresh;
      } else if (SiteIn(edition, {143, 151})) {
        if (facts.meLecturer || TheSettings().EditionFlagA) return A::Refresh;
      } else if (leaveSwitch) {
        // Tested before my own role, so a leaver who had a pane makes even the lecturer leave.
        if (facts.hadPane) return A::Leave;
        if (facts.meLecturer) return A::Refresh;
      } else if (facts.meLecturer || TheServerOptions().IsLoginKind6668()) {
        return A::Refresh;
      }
    }
    return facts.userLecturer ? A::Leave : A::Refresh;
  }
  // Here the id in RoomKey, not the lecturer role, names the user whose leaving ends my stay.
  if (SiteIn(site, {74, 90, 105}))
    return !facts.meLecturer && SameUserId(facts.userId, TheSettings().RoomKey) ? A::Leave : A::Refresh;
  if (SiteIn(site, {79, 109})) return A::Nothing;
  if (SiteIn(site, {87, 94})) {
    if (!facts.meMonitorOrSupporter) return A::Nothing;
    return facts.participantsLeft <= 1 ? A::Leave : A::Refresh;
  }
  if (site == 78 || IsReservedEdition(site)) return A::Refresh;
  if (TheServerOptions().GetLeaveWithLecturer() && !facts.meLecturer && facts.userLecturer) return A::Leave;
  return A::RefreshAndAutoRecord;
}

void ConferenceController::OnParticipantLeft(int room, const char* userId) {
  // A repeated notice for the same user ends here, because the first one removed the id from
  // m_participants.
  if (!userId || !HasRoomWindow() || m_leaving || room != GetRoomKey() || !m_participants.Contains(userId)) return;
  const std::string id = userId;  // the caller's text may live in the record that goes
  const std::string& me = TheSettings().id;
  RoomState& state = TheRoomState();

  // 1. The roles, read while the record exists.
  LeaveFacts facts;
  facts.userId = id;
  facts.userLecturer = IsLecturer(id.c_str());
  facts.userInterpreter = IsInterpreter(id.c_str());
  const bool guest = IsGuest(id.c_str()), monitor = IsMonitor(id.c_str()), supporter = IsSupporter(id.c_str());
  facts.heldWebSharing = state.IsWebSharingHolder(id.c_str());

  // 2. The window's panes.
  const bool fifth = IsSite59Extended() && (facts.userLecturer || TheTalkRightList().Contains(id.c_str()) ||
                                            state.IsScreen1User(id.c_str()) || state.IsScreen2User(id.c_str()));
  // The fifth argument is worked out before step 3 takes the id off the talk-right list and before
  // the screens are handed on; later it could miss a user who had either.
  facts.hadPane = Services().RoomRemoveParticipant(id.c_str(), guest, monitor, supporter, fifth);
  m_participants.Remove(id.c_str());

  // 3. Talk rights and the assignment.
  TheTalkRightList().Remove(id.c_str());
  TheSecondTalkRightList().Remove(id.c_str());
  facts.meLecturer = IsSelfLecturer();
  // Only the lecturer's client sends the cancels, one per list. The second list's number is the
  // room number plus a base: with a base of 1000, room 12 sends 12 and 1012.
  if (facts.meLecturer) {
    TheServerLink().SendTalkRightCancelRequest(m_roomNumber, id.c_str());
    TheServerLink().SendTalkRightCancelRequest(m_roomNumber + GetSecondListBase(), id.c_str());
  }
  m_assignments.Remove(id.c_str());

  // 4. Rights the user held go back to the room's owner.
  ReturnRightsOf(facts);

  // 5. and 6.
  if (facts.userLecturer) SetOwnDrawingEntry(0);
  facts.meMonitorOrSupporter = IsMonitor(me.c_str()) || IsSupporter(me.c_str());
  // Read after the removal, so the leaver is no longer counted.
  facts.participantsLeft = GetParticipantCount();
  const HWND window = GetRoomWindowHandle();
  switch (ChooseAfterParticipantLeft(facts)) {
    // Nothing and Leave return without a repaint, and the auto-record case does its own; the
    // others break to the repaint at the end.
    case AfterParticipantLeft::Nothing: return;
    // Posted, so this method finishes its work before the room starts to leave.
    case AfterParticipantLeft::Leave: PostMessage(WM_LEAVE_CONFERENCE, 0, 0); return;
    case AfterParticipantLeft::NotifyPaneGoneAndRefresh:
      if (window) ::PostMessage(window, WM_DIALOG_NOTIFY, 0, kLecturerPaneGone);
      break;
    case AfterParticipantLeft::EndCallAndRefresh:
      if (window) ::PostMessage(window, kRoomCallEndMessage, 0, 0);
      break;
    case AfterParticipantLeft::RefreshAndAutoRecord:
      Services().RoomRepaintStatusBar();
      Services().RoomStartAutoRecordTimer();
      return;
    case AfterParticipantLeft::Refresh: break;
  }
  Services().RoomRepaintStatusBar();
}

// Each right is tested by itself, since one user may hold several. The owner is read once, so the
// rights that go back to the owner reach the same person.
void ConferenceController::ReturnRightsOf(const LeaveFacts& facts) {
  RoomState& state = TheRoomState();
  const char* id = facts.userId.c_str();
  const std::string& me = TheSettings().id;
  const std::string owner = GetCurrentOwnerId();
  // Writes the room state first and tells the window second, so a window that reads the state on
  // the notice finds the new holder.
  const auto give = [&](void (RoomState::*set)(const std::string&), const char* holder, const std::string& to) {
    (state.*set)(to);
    Services().RoomHolderChanged(holder, to.c_str());
  };

  if (state.HasPresenterRight(id)) {
    if (Site() == 114 && state.HasPresenterRight(me.c_str()) && facts.userLecturer) {
      give(&RoomState::SetPresenter, "presenter", facts.userId);
      Services().RoomMainSpeakerChanged(me.c_str(), id);
    } else {
      give(&RoomState::SetPresenter, "presenter", owner);
      Services().RoomMainSpeakerChanged(id, owner.c_str());
    }
  }
  if (state.IsAppControlHolder(id)) give(&RoomState::SetDesktopControlHolder, "appControl", owner);
  if (state.IsAppSharingHolder(id)) {
    give(&RoomState::SetAppSharingHolder, "appSharing", owner);
    Services().RoomRefreshTalkRightPanel();
  }
  if (TheServerOptions().CanGrantWebSharing()) {
    if (!SiteIn(EditionCode(), {128, 129})) {
      if (facts.heldWebSharing) give(&RoomState::SetWebSharingHolder, "webSharing", owner);
    } else {
      // The passed facts are const and these three are still open, so a copy is completed. They
      // are asked now, with the leaver already off the participant list.
      LeaveFacts now = facts;
      now.meInterpreter = IsInterpreter(me.c_str());
      now.lecturerPresent = IsLecturerPresent();
      now.otherInterpreterPresent = CountOtherInterpreters() > 0;
      switch (ChooseWebSharingAfterLeave(now)) {
        case WebSharingAfterLeave::Me:
          // Of the three outcomes only this one sends the room state, so the client that takes the
          // right is the one to announce it.
          give(&RoomState::SetWebSharingHolder, "webSharing", me);
          SendRoomState();
          break;
        case WebSharingAfterLeave::Nobody: give(&RoomState::SetWebSharingHolder, "webSharing", ""); break;
        case WebSharingAfterLeave::Unchanged: break;
      }
    }
  }
  if (state.HasControlRight(id) && (TheServerOptions().GetDrawingPermissionMode() || IsSharedScreenRoom()))
    give(&RoomState::SetControlHolder, "control", owner);
  // This right goes to me instead of the owner, and only on the lecturer's client, which then
  // sends the new state for the room.
  if (state.IsMainSpeaker(id) && UsesTalkQueue() && facts.meLecturer) {
    give(&RoomState::SetMainSpeaker, "mainSpeaker", me);
    SendRoomState();
    Services().RoomRefreshParticipantPanel();
  }
  if (!state.GetAssignedSlotUser().empty() && SameUserId(state.GetAssignedSlotUser(), facts.userId))
    Services().RoomHolderChanged("slot", owner.c_str());
  if (IsSite59Extended()) {
    // Tested separately because one user may be on both screens; then both go to the owner.
    if (state.IsScreen1User(id)) give(&RoomState::SetScreen1User, "screen1", owner);
    if (state.IsScreen2User(id)) give(&RoomState::SetScreen2User, "screen2", owner);
  }
}
