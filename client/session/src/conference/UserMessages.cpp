// CUserMessageChannel::OnUserMessage: the received user messages (pushed
// command 61). The body is read only within what arrived; the text form is
// split into the sender id and the payload items, the raw forms (memo 12,
// file offer 14) are checked against their own limits.
//
// A peer's command acts on my devices, my session or my desktop, so it is
// obeyed only from a sender entitled to give it (the Entitlement of each
// row): a participant of my current room, never my own id, with the role the
// command asks for; ids compare as SameUserId. A refused message is logged
// and does nothing else (a refused 42 to 45 sends no report).
#include <cstdint>
#include <cstring>
#include <string>

#include "ConferenceController.h"
#include "ConferenceRoomState.h"
#include "DecimalField.h"
#include "FieldSplitter.h"
#include "FileOfferPacket.h"
#include "GlobalSettings.h"
#include "InterfaceManager.h"
#include "PLMTRUDPorxy.h"
#include "Log.h"
#include "PushTargets.h"
#include "ServerOptions.h"
#include "UserIdentity.h"
#include "UserMessageChannel.h"
#include "UserMessageServices.h"
#include "UserRecords.h"
#include "plat/win.h"

void PlayNotifySound();

namespace {

constexpr int kMessageHeaderBytes = 8;         // u8 code, three zeros, u32 text length
constexpr int kRawPayloadLimit = 36384;        // keeps request 60 within 38,400 bytes
constexpr int kRawSenderIdBytes = 52;          // the sender-id field of the raw forms
constexpr int kMemoHeaderBytes = 56;           // sender id and the u32 memo length
constexpr UINT kRoomInvitationMessage = 1225;  // WM_ROOM_INVITATION, to the lobby
constexpr UINT kRoomCallMessage = 1238;        // to the in-conference window
constexpr UINT kRoomCallDisconnectMessage = 1237;
constexpr UINT kRoomRemoteAccessOffMessage = 6128;

// Serves whenever no other services are installed, so TheUserMessageServices has an object to
// return at all times.
UserMessageServices g_defaultServices;
// Not owned: nothing here deletes it, so an installed object must outlive its use. Null selects
// the default.
UserMessageServices* g_services = nullptr;

UserMessageServices& Services() { return TheUserMessageServices(); }
ConferenceController* Controller() { return GetConferenceController(); }
int Site() { return TheSettings().GetSiteCode(); }
bool SiteIn(int site, std::initializer_list<int> codes) {
  for (int code : codes)
    if (code == site) return true;
  return false;
}
// True only with both a controller and its room window, so code behind this test may use
// Controller() without a null check.
bool InRoom() {
  ConferenceController* controller = Controller();
  return controller && controller->HasRoomWindow();
}
bool IsMe(const std::string& id) { return SameUserId(id, TheSettings().id); }

// Posted, not sent: the handler returns before the window acts. With no room window the message is
// dropped silently.
void PostToRoom(UINT message, WPARAM wParam, LPARAM lParam) {
  if (HWND room = ThePushTargets().RoomWindow()) ::PostMessage(room, message, wParam, lParam);
}
void PostToStartup(UINT message, LPARAM lParam) {
  // The startup window is the parent of the interface manager; either may be missing, and then
  // nothing is posted.
  InterfaceManager* manager = GetInterfaceManager();
  CWnd* startup = manager ? manager->GetParent() : nullptr;
  if (startup && startup->GetSafeHwnd()) ::PostMessage(startup->GetSafeHwnd(), message, 0, lParam);
}
void PostToController(UINT message, LPARAM lParam) {
  ConferenceController* controller = Controller();
  if (controller && controller->GetSafeHwnd()) ::PostMessage(controller->GetSafeHwnd(), message, 0, lParam);
}

// Who may give a command.
enum class Entitlement {
  // Passes IsEntitled without any test, even those for the room and for my own id. A row marked so
  // leaves further checks to its handler, as codes 1, 10 and 65 show.
  Anyone,
  Participant,                   // a participant of my room
  RegularParticipant,            // ... who is neither guest nor monitor
  LecturerOrPresenter,           // ... who is a lecturer or holds the presenter right
  LecturerSupporterOrPresenter,  // ... a lecturer, a supporter or the presenter
};

bool IsEntitled(Entitlement entitlement, const std::string& sender) {
  // Comes first because such a command may arrive with no controller and no room.
  if (entitlement == Entitlement::Anyone) return true;
  ConferenceController* controller = Controller();
  // The tests every other entitlement shares. They also guarantee the controller used below.
  if (!controller || !controller->HasRoomWindow() || sender.empty() || IsMe(sender)) return false;
  const char* id = sender.c_str();
  if (!controller->IsParticipant(id)) return false;
  // The presenter right belongs to the room state, apart from the roles the controller knows, so
  // it can entitle someone who is neither lecturer nor supporter.
  const bool presenter = TheRoomState().HasPresenterRight(id);
  switch (entitlement) {
    case Entitlement::Participant: return true;
    case Entitlement::RegularParticipant: return !controller->IsGuest(id) && !controller->IsMonitor(id);
    case Entitlement::LecturerOrPresenter: return controller->IsLecturer(id) || presenter;
    case Entitlement::LecturerSupporterOrPresenter:
      return controller->IsLecturer(id) || controller->IsSupporter(id) || presenter;
    // Already answered at the top. A new enum value needs its own case here, since falling out of
    // the switch returns true for every participant.
    case Entitlement::Anyone: break;
  }
  return true;
}

// An invitation (code 1) is believed only from a user whose room in the
// directory is the invited room.
bool IsInviterOf(const std::string& sender, int room) {
  // Without the room test an invitation to room 0 would match a sender whose record holds room
  // number 0.
  if (room <= 0 || sender.empty() || IsMe(sender)) return false;
  const UserRecord* record = TheUserDirectory().Find(sender.c_str());
  return record && record->roomNumber == room;
}

// One received text message.
struct Message {
  int code = 0;
  std::string sender;
  std::string payload;
  CFieldSplitter items{',', ','};

  int Count() const { return items.GetFieldCount(); }
  int Number(int index) const {
    const char* item = items.GetField(index);
    // A missing item reads as 0 and cannot be told from a real 0. Where that matters, the row must
    // demand enough items or the handler must check Count.
    return item ? ParseDecimalField(item) : 0;
  }
};

// Answers a status request (40) and closes the handling of 42 to 45, so the sender sees the state
// that resulted.
void ReplyStatus(CUserMessageChannel& channel, const Message& m) { channel.SendUserMessage41(m.sender.c_str()); }

// After the inviter check the site code decides: site 46 answers or takes the call, site 114
// leaves the conference with the room noted, and the listed sites tell the lobby. For any other
// site the invitation has no effect.
void OnInvitation(CUserMessageChannel& channel, const Message& m) {
  if (m.Count() < 1) return;
  const int room = m.Number(0);
  if (!IsInviterOf(m.sender, room)) {
    WriteLog("User message 1 from %s ignored: not in room %d", m.sender.c_str(), room);
    return;
  }
  const int site = Site();
  if (site == 46) {
    // The refusals are tested in order: no room window or no open dialog answers 2, and only then
    // can a busy room answer 3.
    if (!InRoom() || !Services().RoomCallDialogOpen()) {
      channel.SendUserMessage2(m.sender.c_str(), 2);
    } else if (Services().RoomIsBusy()) {
      channel.SendUserMessage2(m.sender.c_str(), 3);
    } else {
      // The controller exists here, because InRoom was true. The room is taken before the window
      // is told about the call.
      Controller()->TakeInvitedRoom(1, room);
      PostToRoom(kRoomCallMessage, 0, 0);
    }
  } else if (site == 114) {
    // The room is stored before the leave message is posted, so it is in place when the controller
    // handles that message.
    if (ConferenceController* controller = Controller()) controller->SetPendingInvitation(room);
    PostToController(WM_LEAVE_CONFERENCE, 3);
  } else if (SiteIn(site, {50, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 66, 67, 68, 69, 70, 71, 72,
                           73, 74, 75, 76, 77, 78, 79, 80, 81, 82, 83, 84, 85, 86, 87, 88, 89, 90, 91, 92, 93,
                           94, 95, 99, 100, 101, 105, 109, 113, 117, 120}) &&
             !InRoom()) {
    // The room number travels in lParam. A listed site that already has a room window never gets
    // here and ignores the invitation.
    if (HWND lobby = Services().LobbyWindow()) ::PostMessage(lobby, kRoomInvitationMessage, 0, room);
  }
}

void OnForcedOut(const Message& m) {
  // Leaves early when there is no room, so the entitlement test below does not log a refusal for
  // it.
  if (!InRoom()) return;
  const int site = Site();
  // The role needed depends on the site, which a fixed table row cannot express; hence row 10 says
  // Anyone and the check is made here. On site 46 any other participant will do.
  const Entitlement who = site == 46 ? Entitlement::Participant : Entitlement::LecturerSupporterOrPresenter;
  if (!IsEntitled(who, m.sender)) {
    WriteLog("User message 10 from %s ignored: not entitled", m.sender.c_str());
    return;
  }
  // Stands after the check, so site 45 still logs a sender who is not entitled before it ignores
  // the command.
  if (site == 45) return;
  if (site == 46) {
    if (Services().RoomCallFlag()) PostToRoom(kRoomCallDisconnectMessage, 0, 0);
  } else if (site == 66) {
    // Site 66 leaves through the controller with lParam 2, where a site 114 invitation uses 3; the
    // remaining sites end the session through the startup window.
    PostToController(WM_LEAVE_CONFERENCE, 2);
  } else {
    PostToStartup(WM_SESSION_END, 0);
  }
}

// Code 18: a privilege request, as talk permission in the class modes.
void OnPrivilegeRequest(const Message& m) {
  // The text shows the alias, while ShowNotify also gets the sender id itself.
  const std::string alias = TheUserDirectory().GetAlias(m.sender.c_str());
  const int mode = TheSettings().LaunchMode;
  const bool classMode = mode == 1 || mode == 2;
  char text[160];
  // snprintf cuts a long alias to the 160 byte buffer and still ends the text with a zero.
  std::snprintf(text, sizeof(text),
                classMode ? "(%s) has requested for talk permission." : "(%s) has requested for administrative privilege.",
                alias.c_str());
  // The notification kind follows the wording: 8 for talk permission, as in OnTalkRequest, and 7
  // for administrative privilege.
  ThePushTargets().ShowNotify(m.sender.c_str(), text, classMode ? 8 : 7, 0, 5000);
  PlayNotifySound();
}

// Three courses by site: 45 plays its sound file, notifies, marks the participant and refreshes
// the panels; 113 only marks; the others only notify. All of them end with the notify sound.
void OnTalkRequest(const Message& m) {
  ConferenceController* controller = Controller();
  const int site = Site();
  char text[160];
  std::snprintf(text, sizeof(text), "(%s) has requested for talk permission.",
                TheUserDirectory().GetAlias(m.sender.c_str()).c_str());
  if (site == 45) {
    Services().PlaySoundFile(TheSettings().ProgramFolder + "\\Sound\\sound1.wav");
    ThePushTargets().ShowNotify(m.sender.c_str(), text, 8, 0, 5000);
    // The controller may be null, because row 19 does not require a room.
    if (controller) controller->Participants().ToggleTalkRequest(m.sender.c_str());
    Services().RoomRefreshPanels();
  } else if (site == 113) {
    if (controller) controller->Participants().ToggleTalkRequest(m.sender.c_str());
  } else {
    ThePushTargets().ShowNotify(m.sender.c_str(), text, 8, 0, 5000);
  }
  PlayNotifySound();
}

void OnStatusReport(const Message& m) {
  const bool remoteSite = SiteIn(Site(), {45, 46, 113, 114});
  if (remoteSite && m.Count() > 9) {
    // Read by the positions FormatStatusReport writes. In "60,70,0,0,2,15,1,1,0,5,1920,1080," item
    // 7 is 1, so the desktop control opens for 1920 by 1080; a 0 there posts the off message
    // instead.
    if (m.Number(7) != 0)
      Services().RoomShowDesktopControl(m.sender.c_str(), m.Number(10), m.Number(11));
    else
      PostToRoom(kRoomRemoteAccessOffMessage, 0, 0);
  }
  // The report is shown on every site; the last argument is false on the four listed above.
  Services().ShowStatusReport(m.sender.c_str(), m.payload.c_str(), !remoteSite);
}

// Code 43: camera index, capture size and frame rate.
void ApplyVideoFormat(const Message& m) {
  // On site 46 an idle camera is left alone; the row still sends its status report.
  if (Site() == 46 && !Services().ReadDeviceStatus().capturing) return;
  const int camera = m.Number(3);
  // An index out of range keeps the current camera, while the size and rate are still applied.
  if (camera >= 0 && camera < Services().GetCameraCount()) Services().SetCurrentCamera(camera);
  PushTargets& video = ThePushTargets();
  int width = m.Number(0), height = m.Number(1);
  int currentWidth = 0, currentHeight = 0;
  video.GetCaptureSize(currentWidth, currentHeight);
  // Capture restarts only when the requested size differs from the current one and video is not
  // switched off, so a mere change of rate does not interrupt it.
  if ((width != currentWidth || height != currentHeight) && !TheServerOptions().IsVideoOff()) {
    if (!video.IsSupportedSize(width, height)) width = 176, height = 144;
    video.RestartCapture(width, height);
  }
  int fps = m.Number(2);
  // A rate above the maximum is not lowered to the maximum but replaced by 5, as is one of 0 or
  // less.
  if (fps <= 0 || fps > TheServerOptions().GetMaxFrameRate()) fps = 5;
  video.SetFrameRate(fps);
}

// Code 44: the camera on or off, under the work-progress window.
void SwitchCamera(const Message& m) {
  PushTargets& video = ThePushTargets();
  // The state is read once, before anything changes. A request for the state already in force
  // matches neither branch below and only shows and closes the progress window.
  const bool capturing = Services().ReadDeviceStatus().capturing;
  video.ShowProgress("Checking video device. Please wait...");
  if (m.Number(0) != 0 && !capturing && !TheServerOptions().IsVideoOff()) {
    int width = 0, height = 0;
    video.GetCaptureSize(width, height);
    // An unsupported capture size is replaced before the start is tried.
    if (!video.IsSupportedSize(width, height)) video.RestartCapture(176, 144);
    // The sending flag and the panel change only if capture really started, so a failed start does
    // not announce video.
    if (Services().StartCapture()) {
      Services().SetLocalVideoSent(true);
      Services().SetParticipantPanelVideo(1);
    }
  } else if (m.Number(0) == 0 && capturing) {
    Services().StopCapture();
    Services().SetLocalVideoSent(false);
    Services().RoomRepaint();
    Services().SetParticipantPanelVideo(0);
  }
  // Reached on every path, so the progress window is closed even when nothing was switched.
  video.CloseProgress();
}

// Only a first item of 0 has an effect here. The second then starts hosting for the sender if it
// is nonzero, or ends it otherwise.
void OnDesktopHost(const Message& m) {
  if (m.Number(0) == 0) {
    // With remote support off the command is passed over, yet the sender still gets the status
    // report from the row.
    if (TheSettings().RemoteSupportEnabled) {
      if (m.Number(1) != 0)
        Services().RoomStartRemoteDesktopHost(m.sender.c_str());
      else if (Site() == 114)
        Services().RoomShowRemoteDesktopWindow(0);
      else
        Services().StopDeskHost();
    }
  }
}

// The rows of the text form: the entitlement, whether the in-conference
// window must exist, the items the handler needs, and the handler.
struct Row {
  int code;
  Entitlement who;
  bool inRoom;
  int items;
  void (*handle)(CUserMessageChannel&, const Message&);
};

// OnUserMessage takes the first row with a matching code, so a second row for the same code would
// never run. Codes 12, 14 and 31 are handled before the table, and a code without a row is dropped
// silently.
const Row kRows[] = {
    {1, Entitlement::Anyone, false, 1, [](CUserMessageChannel& c, const Message& m) { OnInvitation(c, m); }},
    {2, Entitlement::Anyone, true, 1, [](CUserMessageChannel&, const Message& m) { Services().CallInResult(m.Number(0)); }},
    {10, Entitlement::Anyone, true, 0, [](CUserMessageChannel&, const Message& m) { OnForcedOut(m); }},
    {11, Entitlement::Anyone, true, 1,
     [](CUserMessageChannel&, const Message& m) {
       Services().RoomSetStatusValue(m.Number(0));
       Services().RoomRepaintStatusBar();
     }},
    {13, Entitlement::Anyone, false, 0,
     [](CUserMessageChannel&, const Message& m) {
       char text[160];
       std::snprintf(text, sizeof(text), "You are requested to receive a file from user (%s).", m.sender.c_str());
       // The payload goes on with its length, as kind 4; the checked offer of code 14 uses kind 3.
       Services().ShowNotifyData(m.sender.c_str(), text, 4, m.payload.data(), static_cast<int>(m.payload.size()), 30000);
       PlayNotifySound();
     }},
    {16, Entitlement::RegularParticipant, true, 1,
     [](CUserMessageChannel&, const Message& m) { Services().RoomSetConferenceMode(m.Number(0)); }},
    {17, Entitlement::Anyone, true, 1,
     [](CUserMessageChannel&, const Message& m) { Services().RoomSetPaneVideoState(m.sender.c_str(), m.Number(0)); }},
    {18, Entitlement::Anyone, false, 0, [](CUserMessageChannel&, const Message& m) { OnPrivilegeRequest(m); }},
    {19, Entitlement::Anyone, false, 0, [](CUserMessageChannel&, const Message& m) { OnTalkRequest(m); }},
    {20, Entitlement::Anyone, true, 0,
     [](CUserMessageChannel&, const Message&) {
       // No null check is needed, because the row requires the room window and thus a controller.
       ConferenceController* controller = Controller();
       if (controller->IsRoomPolicySite() || controller->IsControlSite()) return;
       ThePushTargets().RoomRefreshSharedFolder();
     }},
    {21, Entitlement::LecturerOrPresenter, true, 4,
     [](CUserMessageChannel&, const Message& m) {
       // The four items are passed in the order they came. Code 42 feeds the same call from its
       // items 2, 3, 0 and 1, so the two payloads are not interchangeable.
       Services().RoomApplyAudioState(m.Number(0), m.Number(1), m.Number(2), m.Number(3));
     }},
    {30, Entitlement::Anyone, false, 0,
     [](CUserMessageChannel& c, const Message& m) {
       // This row works without a room, so the controller may be missing; then no reply is sent.
       ConferenceController* controller = Controller();
       const char* request = m.items.GetField(0);
       // PrepareLectureEntry fills both by reference, and they are sent back only if it returns
       // true.
       int room = 0;
       std::string text;
       if (controller && controller->PrepareLectureEntry(m.sender.c_str(), request ? request : "", room, text))
         c.SendUserMessage31(m.sender.c_str(), room, text);
     }},
    {40, Entitlement::Anyone, false, 0, [](CUserMessageChannel& c, const Message& m) { ReplyStatus(c, m); }},
    {41, Entitlement::Anyone, false, 0, [](CUserMessageChannel&, const Message& m) { OnStatusReport(m); }},
    {42, Entitlement::LecturerSupporterOrPresenter, true, 4,
     [](CUserMessageChannel& c, const Message& m) {
       // Items: mic volume, speaker volume, mic mute, speaker mute.
       Services().RoomApplyAudioState(m.Number(2), m.Number(3), m.Number(0), m.Number(1));
       // Sent after the change is applied, since SendUserMessage41 reads the device state at that
       // moment.
       ReplyStatus(c, m);
     }},
    {43, Entitlement::LecturerSupporterOrPresenter, true, 0,
     [](CUserMessageChannel& c, const Message& m) {
       // The row demands no items, so a request that is too short changes nothing but still gets
       // its report.
       if (m.Count() >= 4) ApplyVideoFormat(m);
       ReplyStatus(c, m);
     }},
    {44, Entitlement::LecturerSupporterOrPresenter, true, 1,
     [](CUserMessageChannel& c, const Message& m) {
       SwitchCamera(m);
       ReplyStatus(c, m);
     }},
    {45, Entitlement::LecturerSupporterOrPresenter, true, 4,
     [](CUserMessageChannel& c, const Message& m) {
       OnDesktopHost(m);
       ReplyStatus(c, m);
     }},
    {50, Entitlement::RegularParticipant, true, 1,
     [](CUserMessageChannel&, const Message& m) { Services().RoomPauseLocalVideo(m.Number(0)); }},
    {51, Entitlement::Anyone, true, 1,
     [](CUserMessageChannel&, const Message& m) { Services().RoomPausePane(m.sender.c_str(), m.Number(0)); }},
    {60, Entitlement::RegularParticipant, true, 1,
     [](CUserMessageChannel&, const Message& m) {
       // With drawing permission mode 0 a grant is ignored.
       if (TheServerOptions().GetDrawingPermissionMode() == 0) return;
       // The grant concerns me, so it is stored under my id; the sender matters only for the
       // entitlement.
       Controller()->Participants().SetGrantWord(TheSettings().id.c_str(), static_cast<uint32_t>(m.Number(0)));
       Services().RoomRepaintStatusBar();
     }},
    {61, Entitlement::Anyone, true, 1,
     [](CUserMessageChannel&, const Message& m) { Services().RoomToggleEditionPanel(m.Number(0)); }},
    {62, Entitlement::LecturerSupporterOrPresenter, true, 0,
     [](CUserMessageChannel&, const Message& m) { Services().RoomSyncDocuments(m.payload.c_str()); }},
    {63, Entitlement::LecturerSupporterOrPresenter, true, 2,
     [](CUserMessageChannel&, const Message& m) { Services().RoomRecordingPlayer(m.Number(0), m.Number(1)); }},
    {64, Entitlement::Participant, true, 1,
     [](CUserMessageChannel&, const Message& m) { Services().CameraOperation(m.Number(0)); }},
    {65, Entitlement::Anyone, true, 0,
     [](CUserMessageChannel&, const Message& m) {
       // The relay is switched only for a listed participant of my room.
       if (Controller()->IsParticipant(m.sender.c_str())) Services().SetUseExchangeServer(m.sender.c_str());
     }},
    {70, Entitlement::Anyone, true, 1,
     [](CUserMessageChannel&, const Message& m) {
       // Stored under the id of the sender, in contrast to code 60, and then passed on with the
       // same number.
       Controller()->Participants().SetInfoWord(m.sender.c_str(), static_cast<uint32_t>(m.Number(0)));
       Services().RoomForwardMobileInfo(m.sender.c_str(), m.Number(0));
     }},
    {71, Entitlement::Anyone, true, 0,
     [](CUserMessageChannel&, const Message& m) { Services().RoomSnapshotPane(m.sender.c_str()); }},
};

// The raw forms: the sender id is the first 52 bytes, read as at most 51.
std::string RawSenderId(const char* text, int length) {
  // Too short a text gives an empty id, which OnFileOffer takes as a reason to stop.
  if (length < kRawSenderIdBytes) return {};
  // strnlen ends the id at its first zero byte, or after 51 bytes when there is none.
  return std::string(text, strnlen(text, kRawSenderIdBytes - 1));
}

void OnMemo(const char* text, int length) {
  if (length < kMemoHeaderBytes) return;
  uint32_t memoLength = 0;
  std::memcpy(&memoLength, text + kRawSenderIdBytes, sizeof(memoLength));
  // The length is at least 56 here, so the subtraction cannot go negative before the unsigned
  // comparison. With 100 bytes received, a memo of up to 44 is accepted.
  if (memoLength > static_cast<uint32_t>(length - kMemoHeaderBytes)) {
    WriteLog("User message 12 dropped: memo length %u beyond %d bytes", memoLength, length);
    return;
  }
  const std::string sender = RawSenderId(text, length);
  char notice[160];
  std::snprintf(notice, sizeof(notice), "You have got a message from user (%s).", sender.c_str());
  // The whole text is handed on, sender field and memo length included, not just the memo.
  Services().ShowNotifyData(sender.c_str(), notice, 6, text, length, 10000);
  PlayNotifySound();
}

void OnFileOffer(const char* text, int length) {
  const std::string sender = RawSenderId(text, length);
  // Also catches a text shorter than 52 bytes, so the packet reader is not called for one.
  if (sender.empty()) return;
  // The offer names its sender twice: the server checked the message's, and
  // the packet's is the one later packets are matched against.
  const auto offer = ReadFileOfferPacket(text, static_cast<size_t>(length));
  // The empty result is tested first, because the other two conditions read the packet.
  if (!offer || offer->code != kOfferRequest || !SameUserId(offer->senderId, sender)) {
    WriteLog("User message 14 from %s dropped: not an offer of its sender", sender.c_str());
    return;
  }
  char notice[160];
  std::snprintf(notice, sizeof(notice), "You are requested to receive a file from user (%s).", sender.c_str());
  Services().ShowNotifyData(sender.c_str(), notice, 3, text, length, 30000);
  PlayNotifySound();
}

}  // namespace

// Hands the id on to the proxy; both the sender and the receiver of code 65 reach the relay
// through here.
void UserMessageServices::SetUseExchangeServer(const char* userId) { PLMTRUDProxy_SetUseExchangeServer(userId); }

UserMessageServices& TheUserMessageServices() { return g_services ? *g_services : g_defaultServices; }
// Passing null goes back to the default services.
void SetUserMessageServices(UserMessageServices* services) { g_services = services; }

// Undoes MessageRecord: checks the lengths, sends the raw codes to their own handlers, splits a
// text into sender and items, and then looks up the row for its code. Nothing is returned, so the
// caller cannot tell a refused message from one obeyed.
void CUserMessageChannel::OnUserMessage(const char* body, int length) {
  if (!body || length < kMessageHeaderBytes) return;
  // The cast keeps codes above 127 positive where char is signed.
  const int code = static_cast<unsigned char>(body[0]);
  uint32_t textLength = 0;
  std::memcpy(&textLength, body + 4, sizeof(textLength));
  // The stated length is limited by what arrived, which also makes the later cast to int fit.
  // Bytes beyond the text are ignored.
  if (textLength > static_cast<uint32_t>(length - kMessageHeaderBytes)) {
    WriteLog("User message %d dropped: text length %u beyond what arrived", code, textLength);
    return;
  }
  const char* text = body + kMessageHeaderBytes;
  const int n = static_cast<int>(textLength);
  // Raw forms leave before the split, because their bytes may contain 0x01 or 0x02 as data.
  if (code == 12 || code == 14) {
    if (n > kRawPayloadLimit) {
      WriteLog("User message %d dropped: %d raw bytes", code, n);
      return;
    }
    if (code == 12) OnMemo(text, n);
    else OnFileOffer(text, n);
    return;
  }
  if (code == 31) {
    // The seat reply goes to the waiting dialog only; nobody waits: dropped.
    if (!m_seatReply) return;
  }

  // Built with its length, since the text need not end with a zero byte.
  const std::string whole(text, n);
  const size_t idEnd = whole.find('\x01');
  // Without the first separator there is no sender to check, so the message is dropped.
  if (idEnd == std::string::npos) return;
  Message m;
  m.code = code;
  m.sender = whole.substr(0, idEnd);
  const size_t payloadEnd = whole.find('\x02', idEnd + 1);
  // In ann, 0x01, "5,0,", 0x02 the separators are at 3 and 8, so the payload has 8 - 3 - 1 = 4
  // bytes. If the closing 0x02 is missing, the rest of the text counts as payload.
  m.payload = whole.substr(idEnd + 1, payloadEnd == std::string::npos ? std::string::npos : payloadEnd - idEnd - 1);
  m.items.Split(m.payload.data(), static_cast<int>(m.payload.size()));

  if (code == 31) {
    // Bypasses the table and its entitlements: sender and payload go unjudged to the callback,
    // which was found to be set above.
    m_seatReply(m.sender.c_str(), m.payload.c_str(), static_cast<int>(m.payload.size()));
    return;
  }
  for (const Row& row : kRows) {
    if (row.code != code) continue;
    // Tested before the entitlement, so a room command that arrives outside a room is dropped
    // without a log line.
    if (row.inRoom && !InRoom()) return;
    if (!IsEntitled(row.who, m.sender)) {
      WriteLog("User message %d from %s ignored: sender not entitled", code, m.sender.c_str());
      return;
    }
    // Lets the handler read its required items by position without counting them again.
    if (m.Count() < row.items) return;
    row.handle(*this, m);
    return;
  }
}
