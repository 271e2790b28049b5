// Room entry of the ConferenceController: EnterRoom with its edition table,
// the seat-position check, the room state, the SiteCode 66 path, the default
// layout and camera format of a room and the creation of the room window.
//
// The conference lock is held across the whole entry, message boxes
// included. Every way out goes through EndEntry, which closes the wait box,
// forgets the room of a refused entry and releases the lock, so a refusal
// leaves no window, relay join or room behind.
#include <memory>
#include <string>

#include "CameraControl.h"
#include "ConferenceController.h"
#include "ConferenceRoomState.h"
#include "DlgWorkProgress.h"
#include "EntryModeDialog.h"
#include "GlobalSettings.h"
#include "Log.h"
#include "MediaEngines.h"
#include "PLMTRUDPorxy.h"
#include "RecordList.h"
#include "RoomRecords.h"
#include "RoomWindowService.h"
#include "ServerLink.h"
#include "SessionEngines.h"
#include "ServerOptions.h"
#include "ServerSql.h"
#include "SessionLibraries.h"
#include "SessionRules.h"
#include "UserIdentity.h"
#include "UserRecords.h"
#include "plat/ini.h"

using namespace session_rules;

namespace {

constexpr const char* kWaitText = "Getting conference room info. Please wait...";
constexpr const char* kNoPosition =
    "No available user position for you in this room. Please contact system administrator.";
constexpr const char* kTryAgain = "Fail to enter room.Try again...";
constexpr const char* kRoomFull = "This room is full with maximum participants.";
constexpr const char* kPointsCheckFailed =
    "잔여 포인터 확인실패. 계속해서 이 메시지가 나오면 관리자에게 문의 바랍니다 ";
constexpr const char* kNoPoints = "잔여 포인터가 없어서 강의실에 입장 하실 수 없습니다.";
constexpr const char* kPrivateRoomFull = "This room is full. Please try again later";
constexpr const char* kEntryFailed = "Failed to enter the room.";
// Stands in when the server names a rate outside 1 to 30.
constexpr int kDefaultRoomFrameRate = 5;
constexpr int kSite66ReservedSeats = 3;

int Box(HWND owner, const char* text, UINT type) {
  return MessageBox(owner, text, TheSettings().GetProgramTitle().c_str(), type);
}

}  // namespace

// What the edition step decided: whether the entry goes on, whether the
// edition is listed at all, and the relay exchange argument (when called).
struct ConferenceController::EditionStep {
  bool proceed = true;
  // False ends the entry with result 1 but without a room window.
  bool listed = true;
  bool callExchange = true;
  int exchange = 0;
  bool hideMainAlias = false;  // PLMTVideo_ShowMainAlias (0) after the video format
};

// Runs while m_groupNumber and m_roomNumber still hold their earlier values, so nothing called
// here can take the room being entered from them.
void ConferenceController::PrepareEntry() {
  GlobalSettings& s = TheSettings();
  m_cameraCheckException = CServerSql().IsCameraCheckExempt();
  if (VideoEngine* video = GetVideoEngine()) video->SetCameraCheckExempt(m_cameraCheckException ? 1 : 0);
  if (TheServerOptions().GetCameraControlOption() && !s.CameraActive)
    if (CameraControl* camera = GetCameraControl()) camera->Open();
  FetchRoomMedia();
  const std::string config = s.ProgramFolder + "\\Config\\Config.ini";
  // A missing file or key gives 0.
  m_fieldDeviceControl = static_cast<int>(GetPrivateProfileInt("info", "usedfvctrl", 0, config.c_str()));
  // The check receives the addresses of the device, volume and camera settings, so it can change
  // them for the whole session.
  if (TheServerOptions().GetDeviceCheckAtRoomEntry())
    CALL_SESSION_EXPORT(PLMTDCkr_ChcekDevice, 0, GetSafeHwnd(), &s.camindex, &s.camwidth, &s.camheight,
                        &s.AudioDeviceIDIn, &s.AudioDeviceIDOut, &s.micvol, &s.spkvol, &s.AutoAVCheck, 0, 1,
                        s.avcheckmethod == 11 ? 1 : 0);
  LoadRoomLists();
}

// Returns 1 when the room window was created or the edition is not listed, and 0 when the entry is
// refused or a room window already exists. The order is fixed: clear the last room's state, set
// the new room, check the seat, run the edition step, then create the window.
int ConferenceController::EnterRoom(int groupNumber, int roomNumber) {
  LockConference();
  ++m_entryDepth;
  GlobalSettings& s = TheSettings();
  s.TimeoutRelogin = 0;
  s.SavedGroupNo = s.GroupNo;
  s.GroupNo = groupNumber;
  // Leaves without EndEntry: there is no wait box yet, and the numbers of the open room must stay.
  // The depth and the lock are still given back here.
  if (HasRoomWindow()) {
    --m_entryDepth;
    UnlockConference();
    return 0;
  }
  PrepareEntry();
  m_waitBox = new CDlgWorkProgress(nullptr, nullptr, kWaitText);

  m_roomLoaded = 0;
  m_relayJoined = 0;
  // Must be zero before the edition step, because many of its branches never set it and would
  // inherit the last room's seats.
  m_reservedSeats = 0;
  TheTalkRightList().RemoveAll();
  TheSecondTalkRightList().RemoveAll();
  m_assignments.Clear();
  CALL_SESSION_EXPORT(PLMTVideo_ShowAll, 0, 0, 1);
  m_largeRoom = 0;
  m_exchangeArgument = -1;
  // The facts of the room being entered read these; a refusal clears them.
  m_groupNumber = groupNumber;
  m_roomNumber = roomNumber;

  // Comes before the edition step, so the position is compared with a capacity that has no
  // reserved seats set.
  if (!CheckUserPosition()) return EndEntry(0);
  // Only a failed request refuses the entry here; the balance itself is stored and not tested.
  if (Site() == 59) {
    int balance = 0;
    if (!TheServerLink().SendCommand701Request(s.id.c_str(), balance)) {
      Box(nullptr, kTryAgain, MB_OK | MB_ICONINFORMATION);
      return EndEntry(0);
    }
    s.RemainingPoints = balance;
  }
  PLMTRUDProxy_SetEXSWExUser(std::to_string(TheServerOptions().GetExchangeUserValue()).c_str());

  const EditionStep step = RunEditionStep();
  // A refusal is tested before the listing. An unlisted edition still has proceed true and so
  // reaches the next line.
  if (!step.proceed) return EndEntry(0);
  if (!step.listed) return EndEntry(1);  // nothing to do for this edition
  if (step.callExchange) PLMTRUDProxy_SetExchangeType(step.exchange);
  // -1 records that this function made no exchange call, also for the editions whose step already
  // passed 0 to the relay itself.
  m_exchangeArgument = step.callExchange ? step.exchange : -1;
  SetVideoFormatForRoom();
  if (step.hideMainAlias) CALL_SESSION_EXPORT(PLMTVideo_ShowMainAlias, 0, 0);
  return EndEntry(CreateRoomWindow(SW_SHOW) ? 1 : 0);
}

// Ends an entry that has passed the room window test, whether it succeeded or not. It must be
// called exactly once, since it gives back one depth count and one lock.
int ConferenceController::EndEntry(int result) {
  if (m_waitBox) {
    m_waitBox->Close();
    delete m_waitBox;
    m_waitBox = nullptr;
  }
  // The window decides, not the result: an unlisted edition returns 1 yet has no window, so its
  // room is forgotten as well.
  if (!HasRoomWindow()) {
    m_groupNumber = 0;
    m_roomNumber = 0;
  }
  --m_entryDepth;
  // Released last, so a thread waiting for the lock finds the wait box gone and the room numbers
  // settled.
  UnlockConference();
  return result;
}

// Each branch stores its settings and reserved seats at once but only picks the exchange rule. The
// room state is loaded next and the rule is run last. A branch that sets no mode or flag leaves
// the value found in the settings.
ConferenceController::EditionStep ConferenceController::RunEditionStep() {
  GlobalSettings& s = TheSettings();
  const int site = Site();
  const int edition = EditionCode();
  const int cap = GetRoomCapacity(m_roomNumber);  // before the reserved seats
  const bool option = TheServerOptions().GetLargeRoomSwitch() != 0;
  EditionStep step;
  bool needsState = true;
  auto setMode = [&](int mode) { s.LaunchMode = mode; };
  auto setFlag = [&](int flag) { s.EditionFlagA = flag; };
  // The exchange argument is computed after the state, with the reserved seats in place.
  std::function<int()> exchange = [] { return 0; };
  auto capNow = [this] { return GetRoomCapacity(m_roomNumber); };
  auto maxNow = [this] { return GetMaxUsers(); };

  if (SiteIn(site, {45, 46})) {
    // The relay is told here, and callExchange goes false so that EnterRoom does not call it a
    // second time.
    PLMTRUDProxy_SetExchangeType(0);
    needsState = false;
    step.callExchange = false;
    step.hideMainAlias = true;
  } else if (SiteIn(site, {50, 55})) {
    needsState = false;
    // Nine users give 1, eight give 0; the later rules work the same way with their own limits.
    exchange = [&] { return maxNow() > 8; };
  } else if (site == 52) {
    needsState = false;
    exchange = [&] { return maxNow() > 6; };
  } else if (SiteIn(site, {53, 54})) {
    PLMTRUDProxy_SetExchangeType(0);
    needsState = false;
    step.callExchange = false;
  } else if (SiteIn(site, {56, 100, 117})) {
    // Below or above 40 seats the mode is reset for five editions only, and the others keep
    // theirs. At exactly 40 the mode is 2, and edition 160 keeps its flag.
    if (cap != 40) {
      setFlag(1);
      if (SiteIn(edition, {127, 132, 133, 134, 135})) setMode(0);
    } else {
      setMode(2);
      if (edition != 160) setFlag(1);
    }
    // Fills the room up to 40: a capacity of 12 reserves 28 seats.
    if (IsSharedScreenRoom()) m_reservedSeats = 40 - cap;
    exchange = [&] {
      // The order matters: edition 97 goes by capacity even in a shared-screen room, while other
      // editions get 1 there. Elsewhere the switch forces 0, except for edition 132.
      if (edition == 97) return capNow() > 3 ? 1 : 0;
      if (IsSharedScreenRoom()) return 1;
      return (!option || edition == 132) && capNow() > 3 ? 1 : 0;
    };
  } else if (SiteIn(site, {57, 60, 61})) {
    exchange = [&] { return capNow() > 8; };
  } else if (site == 58) {
    exchange = [&] { return capNow() > 7; };
  } else if (site == 59) {
    if (cap == 40 && !IsSite59Extended()) {
      setMode(2);
      setFlag(1);
    } else {
      setFlag(0);
    }
    exchange = [&] { return capNow() > 7; };
  } else if (site == 62) {
    m_largeRoom = cap > 9;
    exchange = [&] { return capNow() > 7; };
  } else if (site == 63) {
    setMode(1);
    // A switch value of 0 reserves one seat, a value of 1 reserves two.
    m_reservedSeats = TheServerOptions().GetLargeRoomSwitch() + 1;
    exchange = [&] {
      if (edition == 108) return option ? 0 : 1;
      // The condition covers both tests: 0 needs the switch on and fewer than five free seats.
      // With the switch on and five free seats the result is 1.
      if (SiteIn(edition, {111, 132})) return option && GetFreeSeatCount() < 5 ? 0 : 1;
      return option ? 0 : 1;
    };
  } else if (SiteIn(site, {64, 89})) {
    if (cap == 40) {
      setMode(2);
      setFlag(0);
    } else {
      setFlag(1);
    }
    // The explicit std::function gives both arms a common type, as two lambdas have none. SiteCode
    // 64 needs a capacity of 8, SiteCode 89 a maximum of 7 users.
    exchange = site == 64 ? std::function<int()>([&] { return capNow() > 7; }) : [&] { return maxNow() >= 7; };
  } else if (site == 66) {
    // This step can refuse the entry by itself and then has already shown its message, unless the
    // user cancelled or the room state failed to load.
    if (!RunSite66Step(step)) return step;
    needsState = false;  // loaded by the SiteCode 66 step
    exchange = [&] { return maxNow() > 4; };
  } else if (site == 67) {
    setMode(cap == 40 ? 2 : 0);
    exchange = [] { return 1; };
  } else if (SiteIn(site, {68, 69, 72})) {
    if (cap >= 40) setMode(2);
    setFlag(1);
    exchange = [&] { return maxNow() > 7; };
  } else if (site == 70) {
    setMode(cap == 40 ? 2 : 0);
    setFlag(cap == 40 ? 1 : 0);
    exchange = [&] { return maxNow() > 7; };
  } else if (SiteIn(site, {71, 76})) {
    // Keeps the default rule, so the exchange argument is 0.
    setMode(1);
  } else if (site == 73) {
    setFlag(1);
    exchange = [&] { return maxNow() > 7; };
  } else if (site == 74) {
    // Depends on the mode the entry started with, as this branch does not set one.
    m_reservedSeats = s.LaunchMode == 1 ? 1 : 0;
    exchange = [&] { return maxNow() > 7; };
  } else if (site == 75) {
    m_reservedSeats = 2;
    exchange = [&] { return !option && capNow() >= 7; };
  } else if (site == 77) {
    setMode(cap == 40 ? 2 : 0);
    exchange = [&] { return capNow() > 6; };
  } else if (site == 78) {
    setFlag(s.LaunchMode == 1 ? 1 : 0);
    m_reservedSeats = 4;
    exchange = [&] { return capNow() > 6; };
  } else if (site == 79) {
    m_largeRoom = cap > 9;
    CheckGuestType();
    // Called directly and not through hideMainAlias, so it happens before the video format is set.
    CALL_SESSION_EXPORT(PLMTVideo_ShowMainAlias, 0, 0);
    m_reservedSeats = 280;
    exchange = [] { return 1; };
  } else if (site == 80) {
    exchange = [&] { return capNow() >= 7; };
  } else if (SiteIn(site, {81, 82, 83, 84, 85, 99, 105, 87, 92})) {
    if (site == 87) m_reservedSeats = 2;
    if (site == 92) m_reservedSeats = 1;
    exchange = [&] { return maxNow() >= 7; };
  } else if (SiteIn(site, {86, 88, 90})) {
    exchange = [&] { return maxNow() >= 5; };
  } else if (site == 91) {
    exchange = [&] { return maxNow() >= 8; };
  } else if (SiteIn(site, {93, 101})) {
    if (cap == 40) setMode(2);
    setFlag(1);
    exchange = [&] { return maxNow() >= 7; };
  } else if (site == 94) {
    m_reservedSeats = 2;
  } else if (site == 95) {
    setMode(cap == 40 ? 2 : 0);
    exchange = [&] { return maxNow() >= 6; };
  } else if (site == 109) {
    exchange = [] { return 1; };
  } else if (SiteIn(site, {113, 114})) {
    if (cap >= 40) setMode(2);
    setFlag(1);
    exchange = [&] { return option ? 0 : 1; };
  } else if (site == 120) {
    setFlag(1);
    exchange = [&] { return capNow() > 6; };
  } else {
    // Returns before the room state is queried, so an unlisted edition sends no state request.
    step.listed = false;
    return step;
  }
  // Must follow the branch, whose mode and reserved seats are then in place, and precede the rule,
  // which reads the capacity again.
  if (needsState && !LoadRoomState()) {
    step.proceed = false;
    return step;
  }
  if (step.callExchange) step.exchange = exchange() ? 1 : 0;
  return step;
}

// proceed is cleared first and set only at the end, so each early return refuses the entry. The
// steps are the full-room query, settings, room state, points, role choice and the role report to
// the server.
bool ConferenceController::RunSite66Step(EditionStep& step) {
  GlobalSettings& s = TheSettings();
  step.proceed = false;
  auto buffer = std::make_unique<char[]>(kServerPacketMaxBody);
  int length = 0;
  // The reply names full rooms, with the room number in field 0. A failed request counts as not
  // listed, and the entry goes on.
  if (TheServerLink().SendCommand680Request(0, buffer.get(), length)) {
    bool listed = false;
    ForEachRecord(buffer.get(), length, [&](const char* record, int bytes) {
      RecordFields fields(record, bytes);
      if (fields.Number(0) == m_roomNumber) listed = true;
    });
    if (listed) {
      Box(nullptr, kRoomFull, MB_OK | MB_ICONERROR);
      return false;
    }
  }
  s.LaunchMode = 1;
  s.EditionFlagA = 1;
  m_reservedSeats = kSite66ReservedSeats;
  if (!LoadRoomState()) return false;
  // A supportor skips the points, the role choice and the role report.
  if (!MyRoleIs(kUserRoleSupportor)) {
    int points = 0;
    if (!TheServerLink().SendRemainingPointsRequest(s.id.c_str(), points)) {
      Box(nullptr, kPointsCheckFailed, MB_OK | MB_ICONINFORMATION);
      return false;
    }
    // Has to be stored before the role is chosen, because ChooseRoleInGroup reads it.
    m_remainingPoints = points;
    const std::string role = ChooseEntryRole();
    // No message here: an empty role means that a box has already been shown or that the user
    // cancelled.
    if (role.empty()) return false;
    if (!TheServerLink().SendUserTypeRequest(role.c_str())) {
      Box(nullptr, kEntryFailed, MB_OK | MB_ICONERROR);
      return false;
    }
  }
  step.proceed = true;
  return true;
}

// A lecturer is let in whatever his points and the number of people present.
std::string ConferenceController::ChooseEntryRole() {
  if (IsSelfLecturer()) return kRoleLecturer;
  return ChooseRoleInGroup(TheRoomList().IsGroupPrivate(m_groupNumber));
}

// Answers the role to enter with, or an empty text for no entry. Points are required in a private
// group only; the seat counts apply to both kinds.
std::string ConferenceController::ChooseRoleInGroup(bool privateGroup) {
  if (privateGroup && m_remainingPoints <= 0) {
    Box(nullptr, kNoPoints, MB_OK | MB_ICONINFORMATION);
    return {};
  }
  auto buffer = std::make_unique<char[]>(kServerPacketMaxBody);
  int length = 0;
  if (!TheServerLink().SendRoomUserListRequest(m_roomNumber, buffer.get(), length)) {
    Box(nullptr, kEntryFailed, MB_OK | MB_ICONINFORMATION);
    return {};
  }
  CParticipantList present;
  // The result is not tested, since Load answers false even after reading every record. An empty
  // body simply leaves nobody to count.
  present.Load(buffer.get(), length);
  int guests = 0;
  int students = 0;
  for (int i = 0; i < present.GetCount(); ++i) {
    // As a string_view the role is compared by its characters; two char pointers would be compared
    // by address.
    const std::string_view role = present.GetAt(i)->role;
    if (role == kRoleGuest) ++guests;
    if (role == kRoleStudent) ++students;
  }
  // With 10 free seats and 8 students, 9 < 10 holds: the user may choose while guests are below
  // the reserved seats, otherwise he becomes a student unasked. With 9 students the test fails and
  // only a guest seat can be offered.
  if (students + 1 < GetFreeSeatCount()) return guests < m_reservedSeats ? AskEntryRole(false) : kRoleStudent;
  if (guests < m_reservedSeats) return AskEntryRole(true);
  Box(nullptr, privateGroup ? kPrivateRoomFull : kNoPoints, MB_OK | MB_ICONINFORMATION);
  return {};
}

// Cancelling gives an empty text, which the callers take as a refusal.
std::string ConferenceController::AskEntryRole(bool guestOnly) {
  switch (RunEntryModeDialog(GetSafeHwnd(), guestOnly)) {
    case EntryModeChoice::Guest: return kRoleGuest;
    case EntryModeChoice::Student: return kRoleStudent;
    case EntryModeChoice::Cancelled: break;
  }
  return {};
}

int ConferenceController::CheckGuestType() {
  // SiteCode 79: my role of the launch arguments is what the server knows.
  return 1;
}

int ConferenceController::CheckUserPosition() {
  const bool lectureModeE = IsEEdition(Site()) && (LaunchMode() == 1 || LaunchMode() == 2);
  // Only private rooms assign positions, and E editions in launch mode 1 or 2 are exempt even
  // there. Both cases return without asking the server.
  if (lectureModeE || !IsRoomPrivate()) return 1;
  // Cleared before the request, so a failed one leaves no positions of another room.
  m_positions.RemoveAll();
  auto buffer = std::make_unique<char[]>(kServerPacketMaxBody);
  int length = 0;
  const std::string& me = TheSettings().id;
  if (TheServerLink().SendRoomPositionsRequest(m_roomNumber, buffer.get(), length)) {
    m_positions.Parse(buffer.get(), length);
    // Tested after parsing, so the positions are loaded for guests and monitors too, although they
    // need none themselves.
    if (IsGuest(me.c_str()) || IsMonitor(me.c_str())) return 1;
    const int position = m_positions.GetPosition(me.c_str());
    // Positions count from 0: a capacity of 20 accepts 0 to 19. Anything else, like a failed
    // request, ends in the message below.
    if (position >= 0 && position < GetRoomCapacity(m_roomNumber)) return 1;
  }
  Box(GetSafeHwnd(), kNoPosition, MB_OK | MB_ICONINFORMATION);
  return 0;
}

// Returns 0 only when the query or the lecturer's send fails. An empty reply is a success and not
// an error.
int ConferenceController::LoadRoomState() {
  auto buffer = std::make_unique<char[]>(kServerPacketMaxBody);
  int length = 0;
  if (!TheServerLink().SendRoomStateQueryRequest(m_roomNumber, buffer.get(), length)) return 0;
  RoomState& state = TheRoomState();
  const int site = Site();
  if (length > 0) {
    state.ParseForRoom(m_roomNumber, buffer.get(), length);
  } else if (SiteIn(site, {45, 46}) || IsEEdition(site)) {
    // SiteCodes 45 and 46 start a new room in mode 101, E editions in mode 100.
    const int mode = SiteIn(site, {45, 46}) ? 101 : 100;
    state.InitNewRoom(m_roomNumber, GetRoomOwnerId(m_roomNumber).c_str(), mode, GetDefaultLayout());
  }
  // The tests run from left to right, so the state is sent only for a lecturer whose edition is
  // neither 128 nor 129. A failed send then fails the whole load.
  if (IsSelfLecturer() && !SiteIn(EditionCode(), {128, 129}) && !SendRoomState()) return 0;
  // Comes after the send and changes the local state only; nothing in this function sends the new
  // mode.
  if ((LaunchMode() == 1 || LaunchMode() == 2) && state.GetConferenceMode() == 100) state.SetConferenceMode(101);
  return 1;
}

int ConferenceController::SendRoomState() {
  auto buffer = std::make_unique<char[]>(kServerPacketMaxBody);
  const int length = TheRoomState().Serialize(m_roomNumber, buffer.get(), kServerPacketMaxBody);
  // A length of zero or less counts as failure, and no request is made.
  if (length <= 0) return 0;
  return TheServerLink().SendRoomStateRequest(buffer.get(), length);
}

int ConferenceController::CreateRoomWindow(int showCommand) {
  if (HasRoomWindow()) return 0;
  GlobalSettings& s = TheSettings();
  if (TheServerOptions().GetFrameRateSwitch()) {
    // A reply of more than two fields sets the rate from its first; a failed
    // or short reply leaves the rate as it was.
    int length = 0;
    auto buffer = std::make_unique<char[]>(kServerPacketMaxBody);
    if (TheServerLink().SendCommand71Request(m_roomNumber, buffer.get(), length)) {
      const RecordFields fields(buffer.get(), length);
      if (fields.Count() > 2) {
        const int rate = fields.Number(0);
        // 30 is kept, while 0, 31 and a text without digits, which reads as 0, all give 5.
        s.fps = rate >= 1 && rate <= 30 ? rate : kDefaultRoomFrameRate;
      }
    }
  }
  RoomWindowFactory* factory = GetRoomWindowFactory();
  // A missing factory and a factory that creates nothing end the same way, with a log line and no
  // message box.
  CWnd* window = factory ? factory->CreateRoomWindow(this) : nullptr;
  if (!window) {
    WriteLog("The conference room window could not be created");
    return 0;
  }
  // Stored before the engines are told and the window is shown, so HasRoomWindow is already true
  // for code that those calls reach.
  m_roomWindow = window;
  TheSessionEngines().RoomWindowOpened(window->GetSafeHwnd());
  window->ShowWindow(showCommand);
  if (Site() == 46) window->ShowWindow(SW_RESTORE);
  return 1;
}

void ConferenceController::OnRoomWindowDestroyed() {
  // The engines need the handle, so they are told before the pointer is cleared. A repeated call
  // finds no pointer and tells them nothing.
  if (m_roomWindow) TheSessionEngines().RoomWindowClosed(m_roomWindow->GetSafeHwnd());
  m_roomWindow = nullptr;
}
