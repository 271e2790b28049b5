// The room-list road (login mode 2): sign in, learn the number of the lecture
// room (launch line, server, or the lecture wait), register the lecture, load
// the group's rooms and enter the room. The lobby is never shown here.
#include <strings.h>

#include <algorithm>
#include <vector>

#include "ConferenceController.h"
#include "DlgWorkProgress.h"
#include "GlobalSettings.h"
#include "LectureWaitDialog.h"
#include "Log.h"
#include "Md5.h"
#include "PasswordDialogs.h"
#include "RoomRecords.h"
#include "ServerLink.h"
#include "ServerOptions.h"
#include "SignIn.h"
#include "StartupWindowBase.h"
#include "UserIdentity.h"
#include "sign_in_steps.h"

namespace {

// Used both as the capacity of the reply buffer and as the upper bound of the length handed to the
// parser.
constexpr int kRoomListBytes = 38400;
constexpr const char* kNoRoomListText = "Failed to get room list info.";
constexpr const char* kLectureStartFailedText = "강의정보 설정실패.";
constexpr const char* kRoomFullText = "E-learning room is full, you can not enter as student";
constexpr const char* kMessengerBusyText =
    "Ferrotalk 메신저에서 화상통화 중입니다. 종료 후 다시 로그인 해 주시기 바랍니다.";
constexpr const char* kWrongPasswordText = "Please check the Password.";

using K = SignInKind;
using R = SignInRole;

// How a step ended: go on, end the session, or stop with 0 and nothing posted.
enum class Step { kGo, kEnd, kStop };

// The steps of the road over the startup window.
class RoomListSteps {
 public:
  // Keeps references only, so the startup window must outlive the steps.
  explicit RoomListSteps(StartupWindowBase& window) : w_(window), s_(TheSettings()) {}

  HWND Owner() const { return w_.GetStartupHwnd(); }
  // Returns 0 so that a caller can end the session and leave the road in one statement.
  int End() {
    w_.PostSessionEnd();
    return 0;
  }
  // Meant for steps that did not go on: kEnd posts the session end, kStop gives 0 silently. kGo
  // would also give 0, so callers test for it first.
  int Finish(Step step) { return step == Step::kEnd ? End() : 0; }

  // The progress window is painted by one round of messages and closed at once; it does not stay
  // up during the requests that follow.
  void Flash() {
    CDlgWorkProgress progress(nullptr, s_.GetProgramTitle().c_str(), "Getting conference room info. Please wait...");
    progress.PumpMessages();
    progress.Close();
  }
  void UserDirectory() {
    if (w_.HasUserDirectoryWindow()) LoadUserDirectory();
  }
  // SiteCode replaced; the original kept first unless told otherwise.
  // Replacing a SiteCode by itself changes nothing (a reconnect keeps the original).
  void Replace(int newSite, int original) {
    if (newSite == s_.GetSiteCode()) return;
    // A negative original leaves OriginalSiteCode untouched.
    if (original >= 0) s_.OriginalSiteCode = original;
    s_.SetSiteCode(newSite);
  }
  // The present code is read as the argument, before SetSiteCode overwrites it.
  void Replace(int newSite) { Replace(newSite, s_.GetSiteCode()); }

  // RoomNo changes only after a successful request; a failure shows the box and keeps the old
  // number.
  Step RoomByTeacher(const std::string& key) {
    int room = 0;
    if (!TheServerLink().SendCommand236Request(key.c_str(), s_.GroupNo, room)) {
      RoadBox(Owner(), kNoRoomListText, MB_ICONERROR);
      return Step::kEnd;
    }
    s_.RoomNo = room;
    return Step::kGo;
  }
  Step RoomByTeacher() { return RoomByTeacher(s_.RoomKey); }
  // RoomKey fills three arguments of the request. The result is passed on, but only SiteCode 109
  // tests it; elsewhere a failed registration does not stop the road.
  int Register() {
    return TheServerLink().SendCommand137Request(s_.RoomNo, s_.RoomName.c_str(), s_.RoomKey.c_str(),
                                                 s_.RoomKey.c_str(), s_.RoomKey.c_str(), s_.MaxUsers);
  }
  void ShortRegister() { TheServerLink().SendCommand136Request(s_.RoomNo, s_.RoomName.c_str()); }
  bool TeacherOnline() { return w_.ProbeUser(s_.RoomKey.c_str()); }
  // Closing the wait with anything but IDOK ends the session without a box and leaves RoomNo
  // alone.
  Step Wait() {
    int room = 0;
    if (w_.WaitForTeacher(room) != IDOK) return Step::kEnd;
    s_.RoomNo = room;
    return Step::kGo;
  }
  // The order matters: Register sends the RoomNo that RoomByTeacher has just stored.
  Step ByTeacherAndRegister() {
    if (RoomByTeacher() != Step::kGo) return Step::kEnd;
    Register();
    return Step::kGo;
  }
  // A lecturer looks the room up and registers it; others do the same when the shortcut is on and
  // the teacher is online, and wait otherwise. The option is tested first, so no probe is made
  // while it is off. Callers that have already dealt with the lecturer pass false.
  Step ThreeWay(bool ownerTest = true) {
    if (ownerTest && s_.IsLecturer) return ByTeacherAndRegister();
    if (TheServerOptions().GetTeacherOnlineShortcut() && TeacherOnline()) return ByTeacherAndRegister();
    return Wait();
  }
  Step OwnerOrWait() { return s_.IsLecturer ? ByTeacherAndRegister() : Wait(); }
  // With the option off, this goes on without a request. A failed request shows its box and gives
  // kStop, so the road returns 0 but the session end is not posted.
  Step LectureStart(int flag) {
    if (!TheServerOptions().GetStartTimeOption()) return Step::kGo;
    if (!TheServerLink().SendCommand510Request(s_.ClassIdText.c_str(), s_.ClassNoText.c_str(), flag,
                                               s_.ClassInfoText)) {
      RoadBox(Owner(), kLectureStartFailedText, MB_ICONERROR | MB_TOPMOST);
      return Step::kStop;
    }
    return Step::kGo;
  }
  // The common ending: load the groups, fetch the room list, hang the rooms under the group, then
  // enter. The groups come first because SetGroupRooms works on the list they were loaded into. A
  // failure at any of these shows the same box and ends the session.
  int Tail() {
    auto fail = [&] {
      RoadBox(Owner(), kNoRoomListText, MB_ICONERROR | MB_TOPMOST);
      return End();
    };
    CRoomList& rooms = TheRoomList();
    if (!rooms.LoadGroupsOnly()) return fail();
    std::vector<char> buffer(kRoomListBytes, 0);
    int length = kRoomListBytes;
    if (!TheServerLink().SendRoomListRequest(s_.RoomNo, buffer.data(), length)) return fail();
    // The clamp keeps the parser inside the buffer: a length of 40000 is read as 38400, a negative
    // one as 0.
    if (!rooms.SetGroupRooms(s_.GroupNo, buffer.data(), std::clamp(length, 0, kRoomListBytes))) return fail();
    if (!w_.EnterRoom(s_.GroupNo, s_.RoomNo)) return fail();
    return 1;
  }
  // A step then the tail.
  int Then(Step step) { return step == Step::kGo ? Tail() : Finish(step); }
  // For SiteCodes that have already loaded their rooms through LoadRoomsAndUsers; it fetches no
  // list and shows no box on failure.
  int Enter() { return w_.EnterRoom(s_.GroupNo, s_.RoomNo) ? 1 : End(); }

  // The two checks are switched separately because SiteCode 87 loads the user directory between
  // them.
  Step CompanyChecks(bool group, bool contents) {
    if (group && !w_.LookupCompanyGroup(s_.CompanyCode.c_str())) {
      RoadBox(nullptr, kUnknownCompanyText, MB_ICONERROR | MB_TOPMOST);
      return Step::kEnd;
    }
    if (contents && TheServerOptions().GetCompanyContents()) {
      s_.CompanyIndex = w_.LookupCompanyValue(s_.CompanyContents.c_str());
      // An index of 0 means the contents value was not found, so a valid one is never 0.
      if (s_.CompanyIndex == 0) {
        RoadBox(nullptr, std::string(kUnknownCompanyText) + "(Contents : " + s_.CompanyContents + ")",
                MB_ICONERROR | MB_TOPMOST);
        return Step::kEnd;
      }
    }
    return Step::kGo;
  }

  Step Report314() {
    if (TheServerLink().SendCommand314Request(s_.ClassIdText.c_str())) return Step::kGo;
    RoadBox(Owner(), TheServerLink().GetLastError(), MB_OK);
    return Step::kEnd;
  }

  StartupWindowBase& w_;
  GlobalSettings& s_;
};

// The sign-in of each SiteCode that has a row on this road.
struct RoomListRow {
  std::vector<int> sites;
  SignInSpec signIn;
};

// Built once, on the first call, and not changed afterwards, so pointers to its rows stay valid. A
// SiteCode needs both a row here and a case in RoomListRoad: without the row its case is not
// reached, without the case it signs in and then falls to the default.
const std::vector<RoomListRow>& RoomListRows() {
  const SignInSpec company{.kind = K::kCompany, .role = R::kUserType, .roleName = true};
  static const std::vector<RoomListRow> rows = {
      {{52, 93, 59, 71, 105, 136}, {.kind = K::kRole}},
      {{63, 107, 108, 111, 154, 165, 115, 116, 118, 122, 128, 129, 132, 161, 137, 143, 151, 149, 152, 160, 163},
       company},
      {{69, 86, 90}, {.kind = K::kCompany}},
      {{74, 78, 79, 85, 92, 109}, {.kind = K::kRole, .role = R::kUserType}},
      {{88}, {.kind = K::kRole, .role = R::kAltUserType}},
      {{75}, {.kind = K::kLoginRoleName}},
      {{87}, {.kind = K::kCompany, .role = R::kUserType}},
      {{112}, {.kind = K::kCompany, .roleName = true}},
      {{106}, {.kind = K::kLoginRoleNameNoDigest}},
      {{123}, {}},
  };
  return rows;
}

const RoomListRow* FindRoomListRow(int site) {
  for (const RoomListRow& row : RoomListRows())
    if (std::find(row.sites.begin(), row.sites.end(), site) != row.sites.end()) return &row;
  return nullptr;
}

}  // namespace

// The room number is written even when the dialog was cancelled, so callers must test the result
// before using it.
int StartupWindowBase::WaitForTeacher(int& roomNumber) {
  CDlgLectureWait dialog(CWnd::FromHandle(GetStartupHwnd()));
  const INT_PTR result = dialog.DoModal();
  roomNumber = dialog.GetRoomNumber();
  return static_cast<int>(result);
}

// Returns 1 once the room is entered, and also for a SiteCode without a row, which is left
// untouched. 0 means the road stopped, in most branches with the session end posted.
int StartupWindowBase::RoomListRoad() {
  GlobalSettings& s = TheSettings();
  // Kept as a local because Replace changes the code in the settings, while the switch and the
  // later tests need the one the road began with.
  const int site = s.GetSiteCode();
  if (site == 45 || site == 46) return 0;
  const RoomListRow* row = FindRoomListRow(site);
  if (!row) return 1;
  RoomListSteps steps(*this);
  CWnd* owner = CWnd::FromHandle(GetStartupHwnd());

  // This SiteCode asks for the password first, since it has to be in the settings before SignInAs
  // runs.
  if (site == 106) {
    CDlgRoomPassword prompt(owner);
    if (prompt.DoModal() != IDOK) return steps.End();
    s.pw = prompt.GetPasswordText();
  } else {
    steps.Flash();
  }
  // A failed sign-in leaves with 0 and posts no session end here.
  if (!SignInAs(owner, row->signIn)) return 0;

  switch (site) {
    case 52:
    case 93:
    case 79:
      steps.UserDirectory();
      return steps.Tail();
    case 59: {
      if (!LoadRoomsAndUsers()) {
        RoadBox(GetStartupHwnd(), kNoRoomListText, MB_ICONERROR);
        return steps.End();
      }
      int balance = 0;
      // Only a balance that was received can end the session: -100 does, -99 passes, and a failed
      // request lets the user go on.
      if (TheServerLink().SendCommand701Request(s.id.c_str(), balance)) {
        s.RemainingTolls = balance;
        if (balance <= -100) {
          RoadBox(nullptr, kNoTollsText, MB_ICONERROR | MB_TOPMOST);
          return steps.End();
        }
      }
      if (IsBusyInMessenger(s.id.c_str())) {
        RoadBox(nullptr, kMessengerBusyText, MB_ICONINFORMATION | MB_TOPMOST);
        return steps.End();
      }
      RoomRecord room{};
      if (!TheRoomList().GetRoom(s.GroupNo, s.RoomNo, room)) {
        RoadBox(GetStartupHwnd(), kNoRoomListText, MB_ICONERROR);
        return steps.End();
      }
      if (room.AsksPassword()) {
        CDlgRoomPassword prompt(owner);
        if (prompt.DoModal() != IDOK) return steps.End();
        std::string typed = prompt.GetPasswordText();
        // With the option on, the typed text is replaced by its MD5 text before the comparison,
        // which ignores letter case, so upper and lower hex digits match.
        if (TheServerOptions().Md5RoomPassword()) typed = ComputeMd5OfBuffer(typed.data(), typed.size()).GetString();
        if (strcasecmp(typed.c_str(), room.password) != 0) {
          RoadBox(GetStartupHwnd(), kWrongPasswordText, MB_ICONINFORMATION | MB_TOPMOST);
          return steps.End();
        }
      }
      return steps.Enter();
    }
    case 63:
    case 137:
    case 143:
    case 151:
      steps.UserDirectory();
      // The one-argument form records 137, 143 or 151 as the original code; 63 itself is not
      // replaced.
      if (site == 137) steps.Replace(56);
      if (site == 143 || site == 151) steps.Replace(63);
      return steps.Then(steps.ThreeWay());
    case 69:
    case 86:
    case 90:
      steps.UserDirectory();
      // A lecturer, or anyone in a room for eight, gets the number from the server without
      // registering the lecture; the others wait.
      if (s.MaxUsers == 8 || s.IsLecturer) return steps.Then(steps.RoomByTeacher());
      return steps.Then(steps.Wait());
    case 71: {
      steps.UserDirectory();
      if (s.IsLecturer) return steps.Then(steps.ByTeacherAndRegister());
      // The start is reported before the wait opens. If it gives kStop, Then returns 0 without
      // waiting or ending the session.
      const Step start = steps.LectureStart(0);
      return steps.Then(start == Step::kGo ? steps.Wait() : start);
    }
    case 74: {
      steps.UserDirectory();
      // In mode 2 a lecturer goes straight to the tail with the RoomNo already in the settings, as
      // everybody does in a mode other than 1 and 2.
      if (s.LaunchMode == 2) return steps.Then(s.IsLecturer ? Step::kGo : steps.Wait());
      if (s.LaunchMode == 1) {
        if (s.IsLecturer) return steps.Then(steps.ByTeacherAndRegister());
        const Step start = steps.LectureStart(0);
        return steps.Then(start == Step::kGo ? steps.Wait() : start);
      }
      return steps.Tail();
    }
    case 75:
    case 92:
    case 105:
      steps.UserDirectory();
      return steps.Then(steps.OwnerOrWait());
    case 118:
      steps.UserDirectory();
      steps.Replace(63);
      return steps.Then(steps.OwnerOrWait());
    case 78:
    case 88: {
      steps.UserDirectory();
      const Step step = steps.RoomByTeacher();
      // Registered only when a number was found, since the request carries RoomNo.
      if (step == Step::kGo) steps.ShortRegister();
      return steps.Then(step);
    }
    case 85:
      steps.UserDirectory();
      return steps.Then(steps.RoomByTeacher());
    case 87: {
      Step step = steps.CompanyChecks(true, false);
      if (step != Step::kGo) return steps.Finish(step);
      steps.UserDirectory();
      step = steps.CompanyChecks(false, true);
      if (step != Step::kGo) return steps.Finish(step);
      // The lookup key joins both ids: "T1" and "u7" give "T1u7". It is used for the lookup only;
      // registering goes by RoomKey.
      const std::string key = s.ParticipantId + s.id;
      s.RoomName = s.ClassIdText + "-" + s.ClassNoText;
      if (s.IsLecturer) {
        step = steps.RoomByTeacher(key);
        // Set before Register, which sends RoomKey; the lookup above has used the joined key.
        s.RoomKey = s.id;
        if (step == Step::kGo) steps.Register();
        return steps.Then(step);
      }
      // TeacherOnline probes the user named by RoomKey, so the teacher's id has to be in place
      // first.
      s.RoomKey = s.ParticipantId;
      if (TheServerOptions().GetTeacherOnlineShortcut() && steps.TeacherOnline()) {
        step = steps.RoomByTeacher(key);
        if (step == Step::kGo) steps.Register();
        return steps.Then(step);
      }
      step = steps.Wait();
      if (step == Step::kGo) steps.ShortRegister();
      return steps.Then(step);
    }
    case 106: {
      steps.Replace(63, 106);
      steps.UserDirectory();
      // The number comes from the server for a lecturer and from the wait for others, but both
      // register afterwards.
      const Step step = s.IsLecturer ? steps.RoomByTeacher() : steps.Wait();
      if (step == Step::kGo) steps.Register();
      return steps.Then(step);
    }
    case 107: {
      steps.UserDirectory();
      steps.Replace(63, 107);
      if (s.IsLecturer) return steps.Then(steps.ByTeacherAndRegister());
      const Step start = steps.LectureStart(0);
      return steps.Then(start == Step::kGo ? steps.Wait() : start);
    }
    case 108: {
      steps.UserDirectory();
      Step step = Step::kGo;
      // Looks the room up under the old RoomKey and only then puts the user's own id in its place,
      // so Register sends the new key. The two fields change even when the lookup failed.
      auto asOwner = [&] {
        const Step found = steps.RoomByTeacher();
        s.RoomKey = s.id;
        s.ClassNoText = s.id;
        if (found == Step::kGo) steps.Register();
        return found;
      };
      // Three users still take the small-room way with its wait; from four on the room is looked
      // up for everybody.
      if (s.MaxUsers <= 3) {
        if (s.IsLecturer) step = asOwner();
        else if ((step = steps.Wait()) == Step::kGo) step = steps.Report314();
      } else {
        step = steps.RoomByTeacher();
        if (step == Step::kGo) {
          WriteLog("Class Info : Key : %s, ID : %s, NO : %d", s.RoomKey.c_str(), s.id.c_str(), s.RoomNo);
          // Seats are counted only for those who are not the lecturer, and only once RoomNo is
          // known.
          if (!s.IsLecturer && !HasStudentSeat(s.RoomNo)) {
            RoadBox(GetStartupHwnd(), kRoomFullText, MB_ICONINFORMATION | MB_TOPMOST);
            return steps.End();
          }
          // Type 0 sends the report, type 1 looks the room up again and registers it under the own
          // id, and other types send the short registration.
          if (s.UserType == 0) step = steps.Report314();
          else if (s.UserType == 1) step = asOwner();
          else steps.ShortRegister();
        }
      }
      // Leaving here keeps 108 as the SiteCode; it is replaced only when all steps went well.
      if (step != Step::kGo) return steps.Finish(step);
      steps.Replace(63, 108);
      return steps.Tail();
    }
    case 109: {
      steps.UserDirectory();
      Step step = steps.RoomByTeacher(s.ClassKeyText);
      // Here a registration that returns 0 is an error: it shows the box and ends the session
      // instead of going on to the tail.
      if (step == Step::kGo && s.IsLecturer && !steps.Register()) {
        RoadBox(GetStartupHwnd(), kNoRoomListText, MB_ICONERROR);
        step = Step::kEnd;
      }
      return steps.Then(step);
    }
    case 111:
    case 154:
    case 165: {
      steps.UserDirectory();
      steps.Replace(63);
      if (!s.IsLecturer) return steps.Then(steps.Wait());
      Step step = steps.RoomByTeacher(s.CompanyRoomKey);
      if (step != Step::kGo) return steps.Finish(step);
      if (!TheServerLink().SendCommand741Request(s.CompanyRoomKey.c_str(), s.id.c_str(), s.RoomNo, "")) {
        RoadBox(GetStartupHwnd(), kNoRoomListText, MB_ICONERROR);
        return steps.End();
      }
      // The lookup and the request above go by CompanyRoomKey; RoomKey becomes the user's id just
      // before Register sends it.
      s.RoomKey = s.id;
      steps.Register();
      return steps.Tail();
    }
    case 112: {
      steps.UserDirectory();
      steps.Replace(69, 112);
      return steps.Then(steps.ByTeacherAndRegister());
    }
    case 115:
      steps.UserDirectory();
      // The -1 keeps OriginalSiteCode as it is, so 115 is not recorded there.
      steps.Replace(63, -1);
      return steps.Then(steps.ThreeWay());
    case 116:
      steps.UserDirectory();
      // Set before OwnerOrWait, because a lecturer's registration sends MaxUsers.
      s.MaxUsers = 2;
      steps.Replace(81, 116);
      {
        const Step step = steps.OwnerOrWait();
        s.LaunchMode = 0;
        return steps.Then(step);
      }
    case 122:
      steps.UserDirectory();
      steps.Replace(56, 122);
      return steps.Tail();
    case 123:
      steps.UserDirectory();
      s.LaunchMode = 2;
      // The room number is fixed, so neither a lookup nor a wait is needed before the tail.
      s.RoomNo = 951;
      steps.Replace(56, 123);
      return steps.Tail();
    case 128:
    case 129: {
      steps.UserDirectory();
      steps.Replace(63);
      const Step step = steps.RoomByTeacher();
      s.MaxUsers = 3;
      return steps.Then(step);
    }
    case 132:
    case 161: {
      steps.UserDirectory();
      // Five users give 63, six give 56.
      steps.Replace(s.MaxUsers > 5 ? 56 : 63);
      Step step;
      if (s.IsLecturer) step = steps.ByTeacherAndRegister();
      else if (s.OwnRoomKey) step = steps.RoomByTeacher();
      else step = steps.ThreeWay(false);
      if (site == 161) {
        s.LaunchMode = 1;
        // The original is passed explicitly because the code has already been replaced once: with
        // six users 161 became 56, and the short form would record 56 instead of 161.
        steps.Replace(78, site);
      }
      return steps.Then(step);
    }
    case 136: {
      int room = 0;
      if (WaitForTeacher(room) != IDOK) return steps.End();
      s.RoomNo = room;
      // Read before the rooms are loaded and handed to Replace below as the original code.
      const int saved = s.GetSiteCode();
      if (!LoadRoomsAndUsers()) return steps.End();
      RoomRecord record{};
      if (!TheRoomList().GetRoom(s.GroupNo, s.RoomNo, record)) return steps.End();
      s.MaxUsers = record.maxUsers;
      // The role is worked out anew from the room: the user is the lecturer only if the record's
      // owner id equals the user's id, ignoring letter case.
      s.IsLecturer = 0;
      s.RoomKey = record.ownerId;
      if (strcasecmp(s.RoomKey.c_str(), s.id.c_str()) == 0) s.IsLecturer = 1;
      switch (s.ConferenceType) {
        case 1:
          s.LaunchMode = 0;
          steps.Replace(56, saved);
          break;
        case 2:
          s.LaunchMode = 1;
          steps.Replace(63, saved);
          // The server is told the new role for this conference type only, and UserType is brought
          // in line with it.
          TheServerLink().SendUserTypeRequest(s.IsLecturer ? kRoleLecturer : kRoleStudent);
          s.UserType = s.IsLecturer ? 1 : 0;
          break;
        case 3:
          // Overrides the limit just taken from the room record.
          s.MaxUsers = 40;
          s.LaunchMode = 2;
          steps.Replace(56, saved);
          break;
        default: break;
      }
      return steps.Enter();
    }
    case 149: {
      steps.UserDirectory();
      Step step;
      if (s.IsLecturer) {
        s.RoomKey = s.id;
        step = steps.RoomByTeacher(s.ClassKeyText);
        if (step == Step::kGo) steps.Register();
      } else {
        std::string teacher;
        // The order of the tests matters: the teacher's id is fetched first, and the comma stores
        // it in RoomKey because TeacherOnline probes that field. If the teacher is offline,
        // RoomKey keeps the fetched id; if the query fails, it is unchanged.
        if (TheServerOptions().GetTeacherOnlineShortcut() && QueryRoomText(s.ClassKeyText.c_str(), teacher) &&
            (s.RoomKey = teacher, steps.TeacherOnline())) {
          step = steps.ByTeacherAndRegister();
        } else {
          s.CompanyRoomKey = s.ClassKeyText;
          step = steps.Wait();
        }
      }
      // Done after the steps and whatever their outcome, so the lookup, registration or wait still
      // runs under 149.
      steps.Replace(s.MaxUsers > 5 ? 56 : 63);
      return steps.Then(step);
    }
    case 152:
      steps.UserDirectory();
      // Set before ThreeWay so that a registration there carries the limit of 200.
      s.MaxUsers = 200;
      steps.Replace(56);
      return steps.Then(steps.ThreeWay());
    case 160:
    case 163: {
      steps.UserDirectory();
      steps.Replace(s.GroupNo == 1 ? 63 : 56);
      if (s.IsLecturer) return steps.Then(steps.ByTeacherAndRegister());
      // The flag is 1 here, where the other SiteCodes pass 0. The lecturer has already left, so
      // ThreeWay skips the owner test.
      const Step start = steps.LectureStart(1);
      return steps.Then(start == Step::kGo ? steps.ThreeWay(false) : start);
    }
    default: return 1;
  }
}
