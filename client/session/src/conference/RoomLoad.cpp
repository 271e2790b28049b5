// Loading the room once its window exists (WM_LOAD_ROOM_INFO): the chain of
// the edition (room entry and relay join, participants, room users,
// capacity, session start, screen size, confirmation), the room start, and
// the participants that enter and leave while the room is loaded.
#include <algorithm>
#include <memory>
#include <string>

#include "ConferenceController.h"
#include "ConferenceRoomState.h"
#include "DlgWorkProgress.h"
#include "FieldSplitter.h"
#include "GlobalSettings.h"
#include "PLMTRUDPorxy.h"
#include "PushTargets.h"
#include "ServerLink.h"
#include "ServerOptions.h"
#include "ServerPacket.h"
#include "SessionLists.h"
#include "SessionPolicyWnd.h"
#include "SessionRules.h"
#include "UserIdentity.h"
#include "UserMessageServices.h"
#include "plat/win.h"

using namespace session_rules;

namespace {

constexpr const char* kLoadingText = "Getting conference room info. Please wait...";
constexpr const char* kEntryFailedText = "Failed to enter the room.";
constexpr const char* kRelayFailedText = "Fail to enter room.Try again...";
constexpr const char* kRoomFullText = "This room is full with maximum participants.";
constexpr const char* kElearningStudentText = "E-learning room is full, you can not enter as student";
constexpr const char* kTryLaterText = "This room is full. Please try again later";
// Width and height that GetSmallestScreen gives when no other participant has a known size.
constexpr int kUnknownScreen = 3000;

UserMessageServices& Services() { return TheUserMessageServices(); }
const std::string& MyId() { return TheSettings().id; }

void Box(const char* text, UINT icon) {
  ::MessageBox(nullptr, text, TheSettings().GetProgramTitle().c_str(), MB_OK | icon);
}

// The chain of an edition: which optional steps it runs.
struct Chain {
  // Stays false for a site without a chain; OnLoadRoomInfo then skips entry, checks and
  // confirmation and goes straight to StartRoom.
  bool runs = false;
  bool loadState = false;     // LoadRoomState first
  bool roomUsers = false;     // LoadRoomUsers
  // Chooses the place of the report: set, it goes out before RoomStartSession; otherwise the
  // screen flag decides whether one follows the start. With both set there is still one report.
  bool screenBeforeStart = false;
  bool screen = false;        // ReportScreenSize
  bool registerUser = false;  // RegisterUserInfo (editionCode 108)
};

Chain ChainOf(int site) {
  if (site == 45) return {.runs = true, .loadState = true, .roomUsers = true, .screenBeforeStart = false, .screen = false};
  if (SiteIn(site, {52, 53, 54}))
    return {.runs = true, .loadState = true, .roomUsers = true, .screenBeforeStart = true, .screen = true};
  if (site == 58) return {.runs = true, .loadState = false, .roomUsers = true, .screenBeforeStart = false, .screen = true};
  if (IsEEdition(site))
    return {.runs = true, .loadState = false, .roomUsers = false, .screenBeforeStart = false, .screen = true,
            .registerUser = EditionCode() == 108};
  return {};
}

}  // namespace

// Holds the conference lock through the whole chain, so each exit has to release it: failures
// through the leave lambda, success at the end. Both return 1, so the result doesn't tell whether
// the room was loaded.
int ConferenceController::OnLoadRoomInfo(int load) {
  CDlgWorkProgress box(nullptr, nullptr, kLoadingText);
  LockConference();
  const auto leave = [this, &box] {
    // Posted and not called, so this handler can release the lock and close its box without
    // running the leave inside itself.
    PostMessage(WM_LEAVE_CONFERENCE, 0, 0);
    UnlockConference();
    box.Close();
    return 1;
  };
  if (!load) return leave();

  const Chain chain = ChainOf(Site());
  if (chain.runs) {
    if (chain.loadState && !LoadRoomState()) return leave();
    // The participants must be loaded before CheckRoomCapacity, which counts them. When the entry
    // fails, the list is not requested at all.
    if (!RequestRoomEntry() || !LoadParticipants()) return leave();
    if (chain.roomUsers && !LoadRoomUsers(m_roomNumber)) return leave();
    if (!CheckRoomCapacity()) return leave();
    if (chain.registerUser && !RegisterUserInfo()) return leave();
    if (chain.screenBeforeStart) ReportScreenSize();
    Services().RoomStartSession();
    Services().RoomRepaintStatusBar();
    if (chain.screen && !chain.screenBeforeStart) ReportScreenSize();
    if (!ConfirmRoomEntry()) return leave();
  }

  StartRoom();
  UnlockConference();
  box.Close();
  return 1;
}

// Entry takes two steps, the server and then the relay. If the relay join fails, the server entry
// is given back, so this user does not stay listed in a room that was not reached.
int ConferenceController::RequestRoomEntry() {
  const int site = Site();
  // For example, site 63 sends 0, and site 45 sends 1 unless the room is a shared screen room.
  const int last = SiteIn(site, {63, 66, 74, 75, 78, 79, 87, 92, 94, 109}) || IsSharedScreenRoom() ? 0 : 1;
  CServerLink& link = TheServerLink();
  if (!link.SendRoomEnterRequest(m_roomNumber, MyId().c_str(), GetCurrentOwnerId().c_str(), GetCurrentRoomName().c_str(),
                                 last)) {
    Box(link.GetLastError().c_str(), MB_ICONINFORMATION);
    return 0;
  }
  if (!PLMTRUDProxy_ConfJoin(m_roomNumber)) {
    link.SendRoomLeaveRequest(m_roomNumber, MyId().c_str());
    Box(kRelayFailedText, MB_ICONINFORMATION);
    return 0;
  }
  // Set only after both steps succeed. LeaveRoomOnServer needs it to know that there is a relay to
  // exit, and OnParticipantEntered ignores arrivals until then.
  m_relayJoined = 1;
  return 1;
}

// At site 66 command 507 must succeed before command 46 is sent. A failure here sends no leave
// request itself; OnLoadRoomInfo posts the leave.
int ConferenceController::ConfirmRoomEntry() {
  const GlobalSettings& s = TheSettings();
  if (Site() == 66 &&
      !TheServerLink().SendCommand507Request(s.id.c_str(), m_remainingPoints, s.CompanyCode.c_str(), m_roomNumber)) {
    Box(kEntryFailedText, MB_ICONERROR);
    return 0;
  }
  if (!TheServerLink().SendCommand46Request(m_roomNumber)) {
    Box(kEntryFailedText, MB_ICONERROR);
    return 0;
  }
  return 1;
}

// Emptying the list first means that a failed request leaves no participants of an earlier load
// behind.
int ConferenceController::LoadParticipants() {
  m_participants.RemoveAll();
  auto buffer = std::make_unique<char[]>(kServerPacketMaxBody);
  int length = 0;
  if (!TheServerLink().SendRoomUserListRequest(m_roomNumber, buffer.get(), length)) {
    TheServerLink().SendRoomLeaveRequest(m_roomNumber, MyId().c_str());
    Box(kEntryFailedText, MB_ICONERROR);
    return 0;
  }
  // The reply must be parsed before command 508 reuses the buffer. A failure of 508 does not fail
  // the load; the assignments then stay as they were.
  m_participants.Load(buffer.get(), length);
  if (Site() == 66 && TheServerLink().SendCommand508Request(m_roomNumber, buffer.get(), length))
    m_assignments.Parse(buffer.get(), length);
  // Comes after Load because it asks for the sizes of the participants now in the list.
  LoadScreenSizes();
  return 1;
}

// Fails without a message or a leave request, unlike LoadParticipants; the caller decides what
// follows.
int ConferenceController::LoadRoomUsers(int room) {
  m_roomUsers.RemoveAll();
  auto buffer = std::make_unique<char[]>(kServerPacketMaxBody);
  int length = 0;
  if (!TheServerLink().SendCommand412Request(room, buffer.get(), length)) return 0;
  m_roomUsers.Load(buffer.get(), length);
  return 1;
}

// The role seat checks: the refusal text, or null when my role may sit.
const char* ConferenceController::CheckRoleSeats() {
  // The rules are tried in the order student, supporter, guest, monitor, and the first refusal is
  // returned. They use the participant list, so it must be loaded.
  const int site = Site();
  const bool learning = LaunchMode() == 1;
  const char* me = MyId().c_str();
  const int seats = GetFreeSeatCount();
  const int students = CountStudents();
  // Someone who is also lecturer, monitor, supporter or interpreter is not held to the student
  // limits.
  const bool student = IsStudent(me) && !IsSelfLecturer() && !IsMonitor(me) && !IsSupporter(me) && !IsInterpreter(me);
  if (student) {
    const char* full = nullptr;
    // With 8 free seats, editions 128 and 129 refuse from 6 students on and the other editions
    // from 7. Outside learning mode these sites set no student limit here.
    if (SiteIn(site, {63, 74, 94}) && learning) {
      if (SiteIn(EditionCode(), {128, 129}))
        full = students >= seats - 2 ? "One buyer is already in this room. You can not enter this room as a buyer at this moment" : nullptr;
      else
        full = students >= seats - 1 ? kElearningStudentText : nullptr;
    } else if (site == 75) {
      full = students >= seats - 1 ? kElearningStudentText : nullptr;
    } else if (SiteIn(site, {78, 85, 86, 87, 90, 92}) && learning) {
      // Site 90 with 8 seats has the same limit as the others, 7 students; only the text differs.
      full = students >= seats - 1 ? (site == 90 && seats == 8 ? kRoomFullText : kElearningStudentText) : nullptr;
    } else if (site == 79) {
      // Two seats are kept from students here, while site 109 below keeps none: with 8 free seats
      // the limits are 6 and 8 students.
      full = students >= seats - 2 ? kTryLaterText : nullptr;
    } else if (site == 109) {
      full = students >= seats ? kTryLaterText : nullptr;
    }
    if (full) return full;
  }
  if (SiteIn(site, {63, 78, 92, 94}) && IsSupporter(me) && CountOtherSupporters() > 0)
    return "Supporter is already in this room. You can not enter this room as a supporter";
  // Sites 75, 79 and 109 limit guests in every launch mode, sites 78 and 92 only in learning mode.
  // With 5 reserved seats a guest is refused once 4 are counted.
  const bool guestRule = SiteIn(site, {75, 79, 109}) || (SiteIn(site, {78, 92}) && learning);
  if (guestRule && IsGuest(me) && CountGuests() >= GetReservedSeats() - 1)
    return "E-learning room is full, you can not enter as guest";
  const char* monitorText = "Monitor is already in this room. You can not enter this room as a supporter";
  // The limit comes from the server options; site 75 below has a fixed limit of two other monitors
  // instead.
  if (SiteIn(site, {63, 74, 92, 94}) && IsMonitor(me) && CountOtherMonitors() >= TheServerOptions().GetMonitorLimit())
    return monitorText;
  if (site == 75 && IsMonitor(me) && CountOtherMonitors() >= 2) return monitorText;
  return nullptr;
}

// Runs after the server entry, so each refusal has to give that entry back. The relay stays joined
// and m_relayJoined stays 1; LeaveRoomOnServer exits it during the leave. A null text refuses
// without a message.
int ConferenceController::CheckRoomCapacity() {
  const auto refuse = [this](const char* text) {
    TheServerLink().SendRoomLeaveRequest(m_roomNumber, MyId().c_str());
    if (text) Box(text, MB_ICONERROR);
    return 0;
  };
  const char* me = MyId().c_str();
  if (const char* refused = CheckRoleSeats()) return refuse(refused);
  if (IsInterpreter(me)) {
    // Interpreters are admitted at site 63 alone, and there one at a time.
    if (Site() != 63) return refuse(nullptr);
    if (CountOtherInterpreters() > 0)
      return refuse("Interpreter is already in this room. You can not enter this room as a interpreter at this moment");
  }
  const bool seminarLimit = Site() == 74 && LaunchMode() == 2;
  const int count = GetParticipantCount();
  // Only a count above the limit refuses everyone; a count equal to it is left to the test further
  // down. With a limit of 10, a count of 11 stops here and a count of 10 goes on.
  if (count > GetMaxUsers() || (seminarLimit && count > TheSettings().SeminarMaxUsers)) return refuse(kRoomFullText);
  if (IsSelfLecturer() && IsLecturerPresent()) return refuse("This room is full. Please try again later(OWNER)");
  const bool seatsTaken = count == GetMaxUsers() || (seminarLimit && count == TheSettings().SeminarMaxUsers);
  // At exactly the limit, a user who is not the lecturer gets in only if the room's owner is among
  // the participants. A full room without its owner is thus closed to others but not to the
  // lecturer.
  if (seatsTaken && !IsSelfLecturer() && !IsParticipant(GetCurrentOwnerId().c_str()))
    return refuse("Teacher is already in this room. You can not enter this room as a teacher");
  return 1;
}

// Returns 0 without a request when the option is off, there is no window or this user is the
// lecturer. OnLoadRoomInfo ignores the result, so a failed report does not stop the load.
int ConferenceController::ReportScreenSize() {
  if (!TheServerOptions().GetScreenSizeSwitch() || !HasRoomWindow() || IsSelfLecturer()) return 0;
  RECT client{};
  ::GetClientRect(GetRoomWindowHandle(), &client);
  return TheServerLink().SendScreenSizeRequest(client.right - client.left, client.bottom - client.top);
}

namespace {
// Command 750 for one participant: a reply of 10 fields or more gives the screen size.
void LoadScreenSize(CParticipantList& participants, const std::string& id) {
  auto buffer = std::make_unique<char[]>(kServerPacketMaxBody);
  int length = 0;
  if (!TheServerLink().SendCommand750Request(id.c_str(), buffer.get(), length)) return;
  CFieldSplitter fields;
  fields.Split(buffer.get(), length);
  // A shorter reply leaves the stored size as it is. A field that is not a number becomes 0, which
  // GetSmallestScreen treats as unknown.
  if (fields.GetFieldCount() < 10) return;
  participants.SetScreenSize(id.c_str(), static_cast<uint32_t>(atoi(fields.GetField(0))),
                             static_cast<uint32_t>(atoi(fields.GetField(1))));
}
}  // namespace

void ConferenceController::LoadScreenSizes() {
  if (!TheServerOptions().GetScreenSizeSwitch()) return;
  std::vector<std::string> ids;
  // The ids are copied out first, so the participant list is not being walked while LoadScreenSize
  // changes its records. Each id costs one request to the server.
  CollectOtherParticipantIds(ids);
  for (const std::string& id : ids) LoadScreenSize(m_participants, id);
}

// Width and height are minimised separately, so the result may match no real screen: 1920x1080 and
// 1280x1200 give 1280x1080. This user and records with a zero side are skipped.
void ConferenceController::GetSmallestScreen(int& width, int& height) const {
  width = height = kUnknownScreen;
  bool known = false;
  for (int i = 0; i < m_participants.GetCount(); ++i) {
    const ParticipantRecord* p = m_participants.GetAt(i);
    if (SameUserId(p->userId, MyId()) || p->screenWidth == 0 || p->screenHeight == 0) continue;
    const int w = static_cast<int>(p->screenWidth), h = static_cast<int>(p->screenHeight);
    // The first known size replaces the default instead of being compared with it; otherwise a
    // single screen 3840 wide would come out as 3000.
    width = known ? std::min(width, w) : w;
    height = known ? std::min(height, h) : h;
    known = true;
  }
}

void ConferenceController::OnParticipantEntered(int room, const char* userId) {
  LockConference();
  // Arrivals count only for the room this client is in, with its window open, the relay joined and
  // no leave under way. At site 114 only lecturers are taken in.
  const bool wanted = userId && HasRoomWindow() && !m_leaving && room == GetRoomKey() && m_relayJoined &&
                      (Site() != 114 || IsLecturer(userId));
  if (wanted && LoadParticipant(userId)) {
    // The window is told only after LoadParticipant has put the record in the list, so it can look
    // the user up.
    Services().RoomAddParticipant(userId);
    if (HWND window = GetRoomWindowHandle()) ::PostMessage(window, WM_PARTICIPANT_ADDED, 0, 0);
  }
  UnlockConference();
}

bool ConferenceController::LoadParticipant(const char* userId) {
  // A user already in the list gives false, so a repeated arrival neither adds a second record nor
  // notifies the window again.
  if (!userId || m_participants.Contains(userId)) return false;
  auto buffer = std::make_unique<char[]>(kServerPacketMaxBody);
  int length = 0;
  if (!TheServerLink().SendCommand176Request(userId, buffer.get(), length)) return false;
  m_participants.AddRecord(buffer.get(), length);
  // The participant's record has been taken over by now, so the buffer can be reused; the length
  // is cleared so that the old one does not carry over. From here on a failed request costs only
  // the extra data and the participant stays.
  length = 0;
  if (Site() == 66 && TheServerLink().SendCommand509Request(userId, buffer.get(), length))
    m_assignments.AddRecord(buffer.get(), length);
  if (TheServerOptions().GetScreenSizeSwitch()) LoadScreenSize(m_participants, userId);
  return true;
}

// Repeats the loading steps in order and stops at the first failure. It does not check capacity,
// start the session or confirm the entry, and a failure posts no leave.
int ConferenceController::ReloadRoom() {
  return LoadRoomState() && RequestRoomEntry() && LoadParticipants() && LoadRoomUsers(m_roomNumber) ? 1 : 0;
}

// Both lists are emptied before any rule is tried, so a site that loads nothing, or a failed
// request, ends with empty lists and not with those of an earlier room.
void ConferenceController::LoadTalkRightLists(int room) {
  TheTalkRightList().RemoveAll();
  TheSecondTalkRightList().RemoveAll();
  const auto fill = [](CTalkRightList& list, int talkNumber) {
    auto buffer = std::make_unique<char[]>(kServerPacketMaxBody);
    int length = 0;
    if (TheServerLink().SendCommand319Request(talkNumber, buffer.get(), length)) list.Parse(buffer.get(), length);
  };
  const int site = Site();
  const bool seminar = LaunchMode() == 2;
  // Tested first, so a seminar in these editions loads the one list even if the shared screen or
  // site rules below would choose otherwise.
  if (SiteIn(EditionCode(), {133, 135}) && seminar) {
    fill(TheTalkRightList(), room);
    return;
  }
  if (IsSharedScreenRoom()) {
    fill(TheTalkRightList(), room);
    // The second list is asked for under a shifted number: room 12 with a base of 1000 would
    // request 1012. Up to 8 shared screens need only the first list.
    if (TheServerOptions().GetSharedScreenCount() > 8) fill(TheSecondTalkRightList(), room + GetSecondListBase());
    return;
  }
  // Sites not named here, such as 74, load the first list; site 59 does so only when it is
  // extended.
  const bool loadsNothing = SiteIn(site, {45, 46, 50, 53, 54, 55, 56, 57, 58, 60, 61, 62, 63, 64, 66, 67, 68, 69, 70,
                                          71, 72, 73, 75, 76, 77, 78, 79, 80, 81, 82, 83, 84, 85, 86, 87, 88, 89,
                                          90, 91, 92, 93, 94, 95, 99, 100, 101, 105, 109, 113, 114, 117, 120}) ||
                            (site == 59 && !IsSite59Extended());
  if (!loadsNothing) fill(TheTalkRightList(), room);
}
