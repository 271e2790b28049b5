// The sending rules. The first step that applies decides.
#include "DocumentRules.h"

#include "DocumentPacket.h"
#include "UserIdentity.h"

namespace {

// Decides whether a user may send a kind of document command in the present room. The same rules
// judge the own user before sending and the sender of a received packet; JudgedUser::self picks
// between the room's own-user queries and those by id. The relay and server rules share their
// first and last steps, while the scroll and web rules have ladders of their own.
// CheckDocumentSender chooses the rule by command and returns null for yes or a reason for the
// log.
bool Lecturer(const DocumentRoom& room, const JudgedUser& user) {
  return user.self ? room.IsSelfLecturer() : room.IsLecturer(user.id);
}

// The own user needs the granting right itself; anyone else passes by being neither guest nor
// monitor.
bool MayGrant(const DocumentRoom& room, const JudgedUser& user) {
  return user.self ? room.MayGrantRights(user.id) : !room.IsGuest(user.id) && !room.IsMonitor(user.id);
}

// Steps 1 to 3 of the relay rule, shared by the server rule; true when one applied.
bool FirstSteps(const DocumentRoom& room, const JudgedUser& user, bool& allowed) {
  if (room.DrawingPermissionMode()) {
    allowed = MayGrant(room, user);
    return true;
  }
  if (!room.IsConferenceSite()) {
    // Being lecturer does not help here, although the scroll rule accepts it in the same place.
    allowed = room.HasControlRight(user.id);
    return true;
  }
  if (room.IsSharedScreenRoom()) {
    allowed = Lecturer(room, user) || room.HasControlRight(user.id);
    return true;
  }
  // Nothing applied and allowed was not set, so the caller has to go on to its own steps.
  return false;
}

// Steps 4 to 6 of the relay rule.
bool LastSteps(const DocumentRoom& room, const JudgedUser& user) {
  // Site 120 never reaches the drawing-holder step: a holder who is neither lecturer nor presenter
  // passes only while exactly two seats are free.
  if (room.SiteCode() == 120)
    return room.FreeSeatCount() == 2 || Lecturer(room, user) || room.HasPresenterRight(user.id);
  if (room.CanGrantWebSharing() && room.IsDrawingHolder(user.id)) return true;
  return Lecturer(room, user) || room.HasPresenterRight(user.id);
}

// A new drawing command must lie between kDocMark and kDocEraseRect or be named here, or
// CheckDocumentSender will judge it by another rule.
bool IsDrawingCommand(int command) { return (command >= kDocMark && command <= kDocEraseRect) || command == kDocPicture; }

}  // namespace

bool RelayRuleAllows(const DocumentRoom& room, const JudgedUser& user) {
  bool allowed = false;
  if (FirstSteps(room, user, allowed)) return allowed;
  return LastSteps(room, user);
}

bool ServerRuleAllows(const DocumentRoom& room, const JudgedUser& user) {
  bool allowed = false;
  if (FirstSteps(room, user, allowed)) return allowed;
  // At site 79 the interpreter passes and the presenter right does not count, whereas the relay
  // rule goes by LastSteps there.
  if (room.SiteCode() == 79) return Lecturer(room, user) || room.IsInterpreter(user.id);
  if (room.SiteCode() == 109) return Lecturer(room, user) || room.HasPresenterRight(user.id);
  return LastSteps(room, user);
}

bool ScrollRuleAllows(const DocumentRoom& room, const JudgedUser& user) {
  if (room.DrawingPermissionMode()) return MayGrant(room, user);
  if (!room.IsConferenceSite() || room.IsSharedScreenRoom()) return Lecturer(room, user) || room.HasControlRight(user.id);
  return Lecturer(room, user) || room.HasPresenterRight(user.id);
}

bool WebRuleAllows(const DocumentRoom& room, const JudgedUser& user) {
  if (room.IsConferenceSite()) {
    if (room.SiteCode() == 79) return room.IsInterpreter(user.id);
    if (room.SiteCode() == 109) return Lecturer(room, user);
    if (room.WebByPresenter()) return room.HasPresenterRight(user.id);
    if (room.CanGrantWebSharing()) return room.IsDrawingHolder(user.id);
    return Lecturer(room, user);
  }
  if (room.WebByPresenter()) return room.HasPresenterRight(user.id);
  return room.IsDrawingHolder(user.id);
}

// Has no split by conference site and no case for 109, and its last resort is the lecturer, where
// WebRuleAllows ends with the drawing holder outside conference sites.
bool WebSyncRuleAllows(const DocumentRoom& room, const JudgedUser& user) {
  if (room.SiteCode() == 79) return room.IsInterpreter(user.id);
  if (room.WebByPresenter()) return room.HasPresenterRight(user.id);
  if (room.CanGrantWebSharing()) return room.IsDrawingHolder(user.id);
  return Lecturer(room, user);
}

const char* CheckDocumentSender(const DocumentRoom& room, int command, const std::string& senderId) {
  // An empty id gets the same reason as the own id, so the log text does not tell the two apart.
  if (senderId.empty() || SameUserId(senderId, room.OwnUserId())) return "sent under my own id";
  if (!room.IsParticipant(senderId)) return "sender is not a participant of my room";
  // For drawing, being a participant is enough. This matches StoreAndSend, which sends drawings
  // without asking the relay rule.
  if (IsDrawingCommand(command)) return nullptr;
  const JudgedUser sender = JudgedUser::Sender(senderId);
  switch (command) {
    case kDocZoom:
    case kDocContentRemoved:
      return ServerRuleAllows(room, sender) ? nullptr : "server rule refuses the sender";
    case kDocScroll:
      // Both rules must agree, as in SendDocumentScroll. Outside a conference site, without
      // drawing permission mode, a lecturer passes the scroll rule but still needs the control
      // right for the relay rule.
      return ScrollRuleAllows(room, sender) && RelayRuleAllows(room, sender) ? nullptr : "scroll rule refuses the sender";
    case kDocWebAddress:
      return WebRuleAllows(room, sender) ? nullptr : "web rule refuses the sender";
    case kDocWebScroll:
      return WebRuleAllows(room, sender) && RelayRuleAllows(room, sender) ? nullptr : "web rule refuses the sender";
    default:  // 22 and every other code
      return RelayRuleAllows(room, sender) ? nullptr : "relay rule refuses the sender";
  }
}
