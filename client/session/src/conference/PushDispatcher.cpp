// CUserMessageChannel::DispatchPacket: the table of pushed commands. Each row
// names the highest field position it reads; a packet that split into fewer
// fields is dropped before its handler runs.
#include <cstring>
#include <mutex>
#include <string>

#include "ConferenceController.h"
#include "DecimalField.h"
#include "FieldSplitter.h"
#include "GlobalSettings.h"
#include "InterfaceManager.h"
#include "PushTargets.h"
#include "RoomRecords.h"
#include "ServerLink.h"
#include "ServerOptions.h"
#include "ServerPacket.h"
#include "UserMessageChannel.h"
#include "UserRecords.h"
#include "plat/outsidelibs.h"
#include "plat/win.h"

void PlayNotifySound();

namespace {

// The texts of the two session ends.
constexpr const char* kLoggedInElsewhereText = "It was logged in from other computer with your User ID.";
constexpr const char* kDisconnectedByAdminText = "You have been this connected from server by administrator.";
// Posted to the in-conference window: the virtual studio stops.
constexpr UINT kStopVirtualStudioMessage = 10702;

// A static inside a function is built on first use, so the observer can be set from another file's
// static initialisation as well.
std::function<void(const char*, int)>& Observer() {
  static std::function<void(const char*, int)> observer;
  return observer;
}

// Serves until SetUserMessageChannel names another channel, and again after it is called with
// null.
CUserMessageChannel g_defaultChannel;
CUserMessageChannel* g_channel = nullptr;

// One pushed packet: its command, its body and the body's fields.
struct Push {
  int command = 0;
  const char* body = nullptr;
  int length = 0;
  CFieldSplitter fields;

  // A missing field reads as an empty text, not as null, so handlers can dereference the result
  // directly. The pointer refers to this packet's fields and must not be kept after the handler
  // returns.
  const char* Text(int index) const {
    const char* field = fields.GetField(index);
    return field ? field : "";
  }
  int Number(int index) const { return ParseDecimalField(Text(index)); }
};

ConferenceController* Controller() { return GetConferenceController(); }
PushTargets& Targets() { return ThePushTargets(); }

bool InRoom() {
  ConferenceController* controller = Controller();
  return controller && controller->HasRoomWindow();
}

// The order matters: InRoom proves that there is a controller before its room key is read.
bool InRoomAndMatches(int room) { return InRoom() && Controller()->GetRoomKey() == room; }

// Holds the conference lock for one handler (when a controller exists).
class ConferenceLockScope {
 public:
  // The controller is looked up once and kept, so the destructor unlocks the same object that was
  // locked here, even if the global controller has changed in between.
  ConferenceLockScope() : controller_(Controller()) {
    if (controller_) controller_->LockConference();
  }
  ~ConferenceLockScope() {
    if (controller_) controller_->UnlockConference();
  }

 private:
  ConferenceController* controller_;
};

// Fields f[first]..f[last] written again as a FieldList: each followed by
// 0x01, the last by 0x02; a missing field is an empty text.
std::string Rewrite(const Push& push, int first, int last) {
  // For example, the fields "a", "" and "b" become a 0x01 0x01 b 0x02: the empty field keeps its
  // place, so the positions after it do not shift.
  std::string list;
  for (int i = first; i <= last; ++i) {
    list += push.Text(i);
    list += (i == last) ? '\x02' : '\x01';
  }
  return list;
}

void OnSignedIn(const Push& push) {
  const char* userId = push.Text(0);
  if (!*userId) return;
  char record[kServerPacketMaxBody];
  int length = 0;
  // The push carries only the ID, so the full record is fetched from the server. If that fails,
  // the directory keeps what it had, but the room and the lobby still show the user.
  if (TheServerLink().SendCommand228Request(userId, record, length) && length > 0) {
    TheUserDirectory().AddRecord(record, length);
    Targets().OnlineUsersUpdateUser(userId);
  }
  if (TheSettings().GetSiteCode() == 63) Targets().LobbyInvalidateStatusLine();
  if (InRoom()) Targets().RoomAddMobileUser(userId);
  Targets().LobbyAddUser(userId);
}

void OnSignedOut(const Push& push) {
  const char* userId = push.Text(0);
  if (!*userId) return;
  TheUserDirectory().Remove(userId);
  if (TheSettings().GetSiteCode() == 63) Targets().LobbyInvalidateStatusLine();
  if (InRoom()) {
    Targets().RoomRemoveMobileUser(userId);
    // This packet names no room, so the participant is taken out of the room the client is in.
    Controller()->OnParticipantLeft(Controller()->GetRoomKey(), userId);
  }
  Targets().LobbyRemoveUser(userId);
  Targets().OnlineUsersRemoveUser(userId);
}

void OnAliasChanged(const Push& push) {
  const char* userId = push.Text(0);
  TheUserDirectory().SetAlias(userId, push.Text(1));
  if (InRoom()) Targets().RoomUpdateAlias(userId, push.Text(1));
  Targets().OnlineUsersUpdateUser(userId);
  Targets().LobbyUpdateUserAlias(userId);
}

// Commands 55 (entered) and 56 (left).
void OnRoomMove(const Push& push, bool entered) {
  const char* userId = push.Text(0);
  const int room = push.Number(1);
  // Room 0 stands for "in no room". The other calls below still get the real number, since the
  // room that was left needs its new user count too.
  TheUserDirectory().SetRoom(userId, entered ? room : 0);
  // The count is asked from the server instead of being raised or lowered here; a failed request
  // keeps the old count.
  TheRoomList().RefreshUserCount(0, room);
  Targets().LobbyRefreshUser(userId);
  Targets().LobbyRoomUpdated(room);
  if (ConferenceController* controller = Controller()) {
    if (entered) controller->OnParticipantEntered(room, userId);
    else controller->OnParticipantLeft(room, userId);
  }
  Targets().OnlineUsersUpdateUser(userId);
}

void OnGroupChanged(const Push& push) {
  const int group = push.Number(1);
  // When the server does not deliver the rooms, ReloadGroup empties the group, so the lobby is
  // told to redraw in either case.
  TheRoomList().ReloadGroup(group);
  Targets().LobbyRoomListChanged(group);
}

// Command 73: the capture size of the size code and the frame rate.
void ApplyVideoFormat(const Push& push) {
  // Field 1 is the room, 2 the frame rate and 3 the size code. A format meant for another room is
  // ignored before the progress box opens.
  if (!InRoomAndMatches(push.Number(1))) return;
  PushTargets& video = Targets();
  video.ShowProgress("Applying changes. Please wait...");
  // Used for size codes other than 1 to 4.
  int width = 160, height = 120;
  switch (push.Number(3)) {
    case 1: width = 176, height = 144; break;
    case 2: width = 320, height = 240; break;
    case 3: width = 640, height = 480; break;
    case 4: width = 1280, height = 720; break;
    default: break;
  }
  int currentWidth = 0, currentHeight = 0;
  video.GetCaptureSize(currentWidth, currentHeight);
  // Capture restarts only when the size really changes and video is on. The frame rate below is
  // set in either case.
  if ((width != currentWidth || height != currentHeight) && !TheServerOptions().IsVideoOff()) {
    // A size the camera cannot deliver falls back to 176x144, not to the size in use.
    if (!video.IsSupportedSize(width, height)) width = 176, height = 144;
    video.RestartCapture(width, height);
  }
  int fps = push.Number(2);
  // A rate out of range becomes 5 and is not clamped: with a maximum of 15, a pushed 20 gives 5,
  // not 15.
  if (fps < 1 || fps > TheServerOptions().GetMaxFrameRate()) fps = 5;
  video.SetFrameRate(fps);
  // Pairs with ShowProgress above; a return added between the two would leave the box open.
  video.CloseProgress();
}

// Commands 85 and 242: the session ends, with a box unless login kind 6669.
void EndSession(const char* text) {
  GlobalSettings& settings = TheSettings();
  // MessageBox blocks until the user closes it, so the session end below is posted only after
  // that.
  if (!TheServerOptions().IsLoginKind6669())
    ::MessageBox(nullptr, text, settings.GetProgramTitle().c_str(), MB_OK | MB_ICONINFORMATION);
  InterfaceManager* manager = GetInterfaceManager();
  CWnd* startup = manager ? manager->GetParent() : nullptr;
  if (startup && startup->GetSafeHwnd()) ::PostMessage(startup->GetSafeHwnd(), WM_SESSION_END, 0, 0);
}

void OnRoomState(const Push& push) {
  // f2..f9 and f10 (an empty text when the packet has exactly 10 fields).
  const std::string state = Rewrite(push, 2, 10);
  if (Controller()) Controller()->ApplyRoomState(state.c_str(), static_cast<int>(state.size()));
}

void OnTalkRight(const Push& push, int kind) {
  ConferenceController* controller = Controller();
  if (!controller) return;
  const int talkNumber = push.Number(1);
  // 323 adds a speaker, 324 removes one and 325 clears them. Only clearing needs an open room
  // window; the other two need just a controller.
  if (kind == 323) controller->AddSpeaker(talkNumber, push.Text(2));
  else if (kind == 324) controller->RemoveSpeaker(talkNumber, push.Text(2));
  else if (InRoom()) controller->ClearSpeakers(talkNumber);
}

void OnRoomUser(const Push& push) {
  if (!InRoom()) return;
  // Fields 2 to 15 form the record and field 0 is the user it is stored under.
  const std::string record = Rewrite(push, 2, 15);
  Controller()->StoreRoomUser(push.Text(0), record.c_str());
}

void OnNewContent(const Push& push) {
  if (!InRoom()) return;
  Targets().BridgeQueueContent(push.Text(1));
  if (TheServerOptions().GetRoomContents()) Targets().DocumentFetchContent(push.Text(1));
}

void OnNotice(const Push& push) {
  // Kind 10 is a request to enter the room. It ends here even when the room differs or the
  // presenter right is missing, so it never appears as an ordinary notice.
  if (push.Number(1) == 10) {
    if (InRoomAndMatches(push.Number(2)) && Targets().HasPresenterRight()) Targets().RoomShowEntryRequest(push.Text(0));
    return;
  }
  Targets().ShowNotify(push.Text(0), push.Text(2), 2, 0, 60000);
  PlayNotifySound();
}

void OnStudio(const Push& push, int command) {
  ConferenceLockScope lock;
  switch (command) {
    case 772:
      if (InRoomAndMatches(push.Number(1))) Targets().RoomStartScenario(push.Text(3));
      break;
    case 774:
      if (InRoomAndMatches(push.Number(1)) && Targets().RoomWindow())
        ::PostMessage(Targets().RoomWindow(), kStopVirtualStudioMessage, 0, 0);
      break;
    case 780:
      if (InRoomAndMatches(push.Number(2))) {
        char reply[kServerPacketMaxBody];
        int length = 0;
        if (TheServerLink().SendCommand778Request(push.Number(2), push.Number(3), reply, length)) {
          CFieldSplitter fields;  // read, not used further
          fields.Split(reply, length);
        }
      }
      break;
    default: break;  // 782: the lock is entered and left
  }
}

struct Row {
  int command;
  int highestField;  // -1: the body is not split by fields
  // A plain function pointer, so the lambdas in the table must not capture anything.
  void (*handle)(const Push&);
};

// For commands that are known but need no action; the packet is accepted and nothing changes.
void Nothing(const Push&) {}

// The first row with a matching command wins, so a command may appear only once. When a handler
// starts to read a higher field, raise its highestField too, or short packets will reach it and
// read as empty texts.
const Row kRows[] = {
    {3, 0, Nothing},
    {30, 0, OnSignedIn},
    {31, 0, OnSignedOut},
    {33, 1, OnAliasChanged},
    {55, 1, [](const Push& p) { OnRoomMove(p, true); }},
    {56, 1, [](const Push& p) { OnRoomMove(p, false); }},
    {61, -1, [](const Push& p) { TheUserMessageChannel().OnUserMessage(p.body, p.length); }},
    {65, 2, OnGroupChanged},
    {66, 2, OnGroupChanged},
    {67, 2, OnGroupChanged},
    {73, 3, ApplyVideoFormat},
    {77, 1, Nothing},
    {82, 2, Nothing},
    {85, -1, [](const Push&) { EndSession(kLoggedInElsewhereText); }},
    {102, 1, Nothing},
    {109, -1, Nothing},
    {111, 1, Nothing},
    {128, 9, OnRoomState},
    {167, -1, Nothing},
    {242, -1, [](const Push&) { EndSession(kDisconnectedByAdminText); }},
    {246, 2, Nothing},
    {323, 2, [](const Push& p) { OnTalkRight(p, 323); }},
    {324, 2, [](const Push& p) { OnTalkRight(p, 324); }},
    {325, 1, [](const Push& p) { OnTalkRight(p, 325); }},
    {411, 16, OnRoomUser},
    {433, 4,
     [](const Push& p) {
       if (InRoomAndMatches(p.Number(2))) Targets().RoomApplySharedScreen(p.Text(3), p.Text(4));
     }},
    {461, 1, OnNewContent},
    {470, 1,
     [](const Push& p) {
       // An empty field 1 gives the character 0, since Text returns an empty text and its
       // terminator is read.
       if (InRoom()) Controller()->Participants().SetSecondDeviceFlag(p.Text(0), p.Text(1)[0]);
     }},
    {527, 2,
     [](const Push& p) {
       if (InRoom()) Polling_CreatePolling(p.Text(1), p.Text(2), Targets().RoomWindow());
     }},
    {531, 2,
     [](const Push& p) {
       if (InRoom()) Polling_CreatePollingResult(p.Text(1), Targets().RoomWindow());
     }},
    {671, 2, OnNotice},
    {704, -1,
     [](const Push&) {
       if (InRoom() && !Controller()->IsRoomPolicySite() && !Controller()->IsControlSite())
         Targets().RoomRefreshSharedFolder();
     }},
    {718, 4,
     [](const Push& p) {
       if (InRoomAndMatches(p.Number(1))) Targets().RoomOpenSharedRecording(p.Text(2), p.Text(4));
     }},
    {719, 1, Nothing},
    {721, 2, Nothing},
    {772, 7, [](const Push& p) { OnStudio(p, 772); }},
    {774, 1, [](const Push& p) { OnStudio(p, 774); }},
    {776, -1, Nothing},
    {780, 3, [](const Push& p) { OnStudio(p, 780); }},
    {782, 4, [](const Push& p) { OnStudio(p, 782); }},
    {798, 2, [](const Push& p) { Targets().LobbyRoomListChanged(p.Number(2)); }},
};

}  // namespace

void CUserMessageChannel::SetObserver(std::function<void(const char*, int)> observer) {
  Observer() = std::move(observer);
}

CUserMessageChannel& TheUserMessageChannel() { return g_channel ? *g_channel : g_defaultChannel; }
void SetUserMessageChannel(CUserMessageChannel* channel) { g_channel = channel; }

void CUserMessageChannel::DispatchPacket(const char* packet, int size) {
  // The observer comes first and sees the raw bytes, including packets that the checks below drop;
  // it must cope with null and short input.
  if (Observer()) Observer()(packet, size);
  if (!packet || size < kServerPacketHeaderSize) return;
  ServerPacketHeader header;
  // Copied out because the packet's bytes need not be aligned for the header type.
  std::memcpy(&header, packet, sizeof(header));
  // Only the bytes that arrived are read; a header announcing more is a
  // malformed packet.
  if (header.length > size - kServerPacketHeaderSize) return;
  for (const Row& row : kRows) {
    if (row.command != header.command) continue;
    Push push;
    push.command = header.command;
    // Points into the caller's buffer, so the body is valid only during this call.
    push.body = packet + kServerPacketHeaderSize;
    push.length = header.length;
    if (row.highestField >= 0) {
      push.fields.Split(push.body, push.length);
      // Positions count from 0: a row with highestField 2 needs three fields, and a packet with
      // two is dropped.
      if (push.fields.GetFieldCount() <= row.highestField) return;
    }
    row.handle(push);
    return;
  }
}
