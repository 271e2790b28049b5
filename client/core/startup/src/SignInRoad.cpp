// The sign-in sequence: the login mode picks the road; the direct road is one
// table of editions (how to sign in, the SiteCode that replaces the edition's,
// the extra step and how it ends).
#include <strings.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "ConferenceController.h"
#include "GlobalSettings.h"
#include "ServerLink.h"
#include "SessionLists.h"
#include "ServerOptions.h"
#include "ServerSql.h"
#include "SignIn.h"
#include "StartupWindowBase.h"
#include "UserRecords.h"
#include "RoomRecords.h"
#include "sign_in_steps.h"

namespace {

// One step per edition beyond signing in. DirectRoad runs kCompanyChecks before the rooms are
// loaded and the others after.
enum class Extra { kNone, kTolls, kPoints, kCompanyChecks, kPasswordAge, kRoleQuery, kDataSharing, kMergerLoader, kClassRoom };

// kEnterGroup1 and kEnterLaunchGroup skip the lobby and go straight into a room; kEnd closes the
// session before a sign-in is tried.
enum class Finish { kLobby, kEnterGroup1, kEnterLaunchGroup, kEnd };

struct DirectRow {
  std::vector<int> sites;
  SignInSpec signIn{};
  int newSite = 0;                   // 0: the SiteCode stays
  bool storeOriginal = true;         // OriginalSiteCode takes the SiteCode before it is replaced
  Extra extra = Extra::kNone;
  Finish finish = Finish::kLobby;
  // When set, a failed sign-in also ends the session; otherwise DirectRoad just returns 0.
  bool signInFailureEnds = false;
};

using K = SignInKind;
using R = SignInRole;

// Built once, on the first call, so pointers into it stay valid. Each site code stands in one row,
// so row order does not matter; a code added twice would use its first row. Designated
// initialisers must keep the field order of DirectRow.
const std::vector<DirectRow>& DirectRows() {
  static const std::vector<DirectRow> rows = {
      {.sites = {45}, .signIn = {.kind = K::kFinish}, .finish = Finish::kEnterGroup1},
      {.sites = {46}, .signIn = {.kind = K::kAliasOnly}, .extra = Extra::kDataSharing, .finish = Finish::kEnterGroup1},
      {.sites = {50, 84, 76}, .signIn = {.kind = K::kLogin}},
      {.sites = {53, 67, 70, 73, 81, 95, 99, 101, 113}},
      {.sites = {54, 69, 72}, .signIn = {.kind = K::kRole}},
      {.sites = {55, 58, 60, 62}},
      {.sites = {56, 144, 145, 152, 155, 162}, .signIn = {.kind = K::kCompanyUnlessPrefixed}, .newSite = 56},
      {.sites = {57, 59, 68}, .signIn = {.kind = K::kRole}, .extra = Extra::kTolls},
      {.sites = {61, 64, 77, 80, 82, 83, 89, 91, 120}},
      {.sites = {63, 132, 149}, .signIn = {.kind = K::kCompany, .role = R::kUserType, .roleName = true}, .newSite = 63},
      {.sites = {66}, .signIn = {.kind = K::kRole, .role = R::kUserType}, .extra = Extra::kPoints},
      {.sites = {71, 78, 92}, .signIn = {.kind = K::kRole, .role = R::kUserType}},
      {.sites = {74}, .signIn = {.kind = K::kRole, .role = R::kUserType}, .signInFailureEnds = true},
      {.sites = {75}, .signIn = {.kind = K::kLoginRoleName}},
      {.sites = {87, 94}, .signIn = {.kind = K::kRole, .registerRole = 0}, .extra = Extra::kCompanyChecks},
      {.sites = {93}, .signIn = {.kind = K::kRole}, .finish = Finish::kEnterLaunchGroup},
      {.sites = {97}, .signIn = {.kind = K::kRole, .registerRole = 0}, .newSite = 56},
      {.sites = {100, 117}, .signIn = {.kind = K::kCompany}},
      {.sites = {107, 108}, .finish = Finish::kEnd},
      {.sites = {111, 154, 165}, .signIn = {.kind = K::kCompany, .role = R::kUserType, .roleName = true}, .newSite = 63},
      {.sites = {112}, .signIn = {.kind = K::kCompany, .roleName = true}, .newSite = 56},
      {.sites = {114}, .extra = Extra::kDataSharing},
      {.sites = {115}, .signIn = {.kind = K::kCompany, .role = R::kUserType, .roleName = true}, .newSite = 63,
       .storeOriginal = false},
      {.sites = {124}, .signIn = {.kind = K::kRole, .role = R::kUserType}, .newSite = 56, .extra = Extra::kPasswordAge},
      {.sites = {125}, .signIn = {.kind = K::kRole, .role = R::kUserType}, .newSite = 63},
      {.sites = {127}, .signIn = {.kind = K::kCompany}, .newSite = 56},
      {.sites = {130, 131, 134, 140, 141}, .newSite = 56},
      {.sites = {133}, .newSite = 56, .extra = Extra::kMergerLoader},
      {.sites = {135}, .signIn = {.kind = K::kRole, .registerRole = 0}, .newSite = 56, .extra = Extra::kRoleQuery},
      {.sites = {138}, .signIn = {.kind = K::kLoginPlain}, .newSite = 56},
      {.sites = {139}, .signIn = {.kind = K::kCompany}, .newSite = 81},
      {.sites = {142}, .signIn = {.kind = K::kCompany, .roleName = true}, .newSite = 56, .extra = Extra::kClassRoom},
      {.sites = {143, 151}, .signIn = {.kind = K::kCompany}, .newSite = 63},
      {.sites = {150, 164}, .signIn = {.kind = K::kRole, .registerRole = 0}, .newSite = 56},
      {.sites = {153, 156}, .newSite = 56},
      {.sites = {159}, .signIn = {.kind = K::kRole}, .newSite = 76},
      {.sites = {161}, .signIn = {.kind = K::kCompany, .role = R::kUserType, .roleName = true}, .newSite = 78},
  };
  return rows;
}

// A null result means the site has no direct road, and DirectRoad then returns 0.
const DirectRow* FindDirectRow(int siteCode) {
  for (const DirectRow& row : DirectRows())
    for (int site : row.sites)
      if (site == siteCode) return &row;
  return nullptr;
}

constexpr const char* kNoPointsText = "잔여 포인터 확인실패. 계속해서 이 메시지가 나오면 관리자에게 문의 바랍니다 ";

// The boxes of the direct road: no owner, top-most, error icon.
void ErrorBox(const std::string& text) { RoadBox(nullptr, text, MB_ICONERROR | MB_TOPMOST); }

const char* RoleNameOfUser() { return RoleTextForCode(TheSettings().UserType); }

// Gives -1 for kByOwnerFlag, the same value CDlgSignIn passes to LoginWithRole when it names no
// role.
int RoleIndex(SignInRole role) {
  const GlobalSettings& s = TheSettings();
  switch (role) {
    case SignInRole::kUserType: return s.UserType;
    case SignInRole::kAltUserType: return s.AltUserType;
    case SignInRole::kByOwnerFlag: break;
  }
  return -1;
}

}  // namespace

// MB_OK is added here, so type should carry just the icon and window flags.
void RoadBox(HWND owner, const std::string& text, UINT type) {
  ::MessageBox(owner, text.c_str(), TheSettings().GetProgramTitle().c_str(), MB_OK | type);
}

// Returns nonzero when the sign-in succeeded or none was needed. The id, password and alias come
// from the settings and must be there before the call. The fields of spec count for certain kinds
// alone: registerRole for kRole, roleName for the company login, and role for kRole and the
// company fallback.
int SignInAs(CWnd* owner, const SignInSpec& spec) {
  GlobalSettings& s = TheSettings();
  const int roleIndex = RoleIndex(spec.role);
  auto company = [&] {
    // Both the company edition and its login switch are needed for the company login. Otherwise
    // the user signs in by role, with a fixed 1 in place of spec.registerRole.
    if (s.GetCompanyEdition() && s.CompanyLogin)
      return Login(owner, s.id.c_str(), s.pw.c_str(), s.alias.c_str(), spec.roleName ? RoleNameOfUser() : nullptr, 0, 1);
    return LoginWithRole(owner, 1, roleIndex);
  };
  switch (spec.kind) {
    case K::kNone: return 1;
    case K::kFinish: return FinishSignIn(owner);
    case K::kAliasOnly: return SendOwnAlias(owner);
    case K::kLogin: return Login(owner, s.id.c_str(), s.pw.c_str(), s.alias.c_str(), nullptr, 1, 1);
    case K::kLoginRoleName: return Login(owner, s.id.c_str(), s.pw.c_str(), s.alias.c_str(), RoleNameOfUser(), 1, 1);
    case K::kLoginRoleNameNoDigest:
      return Login(owner, s.id.c_str(), s.pw.c_str(), s.alias.c_str(), RoleNameOfUser(), 0, 1);
    case K::kLoginPlain: return Login(owner, s.id.c_str(), s.pw.c_str(), s.alias.c_str(), nullptr, 0, 0);
    case K::kRole: return LoginWithRole(owner, spec.registerRole, roleIndex);
    case K::kCompany: return company();
    // With user id prefixes in use this reports success without calling a login function; without
    // them it is the same as kCompany.
    case K::kCompanyUnlessPrefixed: return s.Site.UseUserIdPrefix ? 1 : company();
  }
  return 0;
}

// Returning 0 lets callers write "return End();", so their own caller sees the same value as for a
// failed sign-in.
int StartupWindowBase::End() {
  PostSessionEnd();
  return 0;
}

// Mode 0 has nothing to do and counts as success. An unknown mode returns 0 without ending the
// session.
int StartupWindowBase::SignInAndEnter() {
  switch (TheSettings().Site.LoginMode) {
    case 0: return 1;
    case 1: return DirectRoad();
    case 2: return RoomListRoad();
    default: return 0;
  }
}

// Needs the user to be signed in, since the permission query uses s.id. Just a failed room list
// makes it return false; the other loads are not checked.
bool StartupWindowBase::LoadRoomsAndUsers() {
  GlobalSettings& s = TheSettings();
  if (TheServerOptions().GetRoomPermissions()) {
    s.AuxMode = 1;
    // The query asks for a missing permission, so 1 means the user has none and 0 means the user
    // has it.
    s.AuxModeValue = CServerSql().HasNoRoomPermission(s.id.c_str()) ? 1 : 0;
  }
  if (!TheRoomList().Load()) return false;
  if (HasUserDirectoryWindow()) LoadUserDirectory();
  if (s.GetSiteCode() == 135) TheSubRoomDataList().Load();
  return true;
}

// Runs the table row of the site code in a fixed order: sign in, replace the site code, do the
// company checks, load rooms and users, take the extra step, then finish. It returns 1 once the
// lobby or room is open and 0 otherwise.
int StartupWindowBase::DirectRoad() {
  GlobalSettings& s = TheSettings();
  const int entered = s.GetSiteCode();
  const DirectRow* row = FindDirectRow(entered);
  if (!row) return 0;
  if (row->finish == Finish::kEnd) return End();

  const int signedIn = SignInAs(CWnd::FromHandle(GetStartupHwnd()), row->signIn);
  // These two kinds end the session on failure whatever signInFailureEnds says.
  if (!signedIn && (row->signIn.kind == K::kFinish || row->signIn.kind == K::kAliasOnly)) return End();
  if (!signedIn) return row->signInFailureEnds ? End() : 0;

  // A branch that keeps its own SiteCode (56 on a reconnect) replaces
  // nothing, so the edition that was started stays in OriginalSiteCode.
  if (row->newSite && row->newSite != entered) {
    // Must come before SetSiteCode for the settings to remember the edition: site 133 leaves 133
    // here and goes on as 56. Site 115 becomes 63 without touching OriginalSiteCode.
    if (row->storeOriginal) s.OriginalSiteCode = entered;
    s.SetSiteCode(row->newSite);
    // Of the rows, 161 alone changes to 78. An edition started as 78 has no new site and so does
    // not get this launch mode.
    if (row->newSite == 78) s.LaunchMode = 1;
  }
  // The company checks come before the rooms are loaded; every other step after.
  if (row->extra == Extra::kCompanyChecks) {
    if (!LookupCompanyGroup(s.CompanyCode.c_str())) {
      ErrorBox(kUnknownCompanyText);
      return End();
    }
    if (TheServerOptions().GetCompanyContents()) {
      s.CompanyIndex = LookupCompanyValue(s.CompanyContents.c_str());
      // 0 is the value for contents that were not found, so a valid company index is nonzero.
      if (s.CompanyIndex == 0) {
        ErrorBox(std::string(kUnknownCompanyText) + "(Contents : " + s.CompanyContents + ")");
        return End();
      }
    }
  }
  if (!LoadRoomsAndUsers()) return End();

  switch (row->extra) {
    case Extra::kTolls: {
      int balance = 0;
      // A failed request is passed over and the user goes on with RemainingTolls unchanged.
      if (TheServerLink().SendCommand701Request(s.id.c_str(), balance)) {
        s.RemainingTolls = balance;
        // Some debt is allowed: a balance of -99 goes on, while -100 ends the session.
        if (balance <= -100) {
          ErrorBox(kNoTollsText);
          return End();
        }
      }
      break;
    }
    case Extra::kPoints:
      // Lecturers skip the points request. For others a failed request ends the session, but the
      // number of points itself is not tested.
      if (!s.IsLecturer) {
        int points = 0;
        if (!TheServerLink().SendRemainingPointsRequest(s.id.c_str(), points)) {
          ErrorBox(kNoPointsText);
          return End();
        }
        s.RemainingPoints = points;
      }
      DownloadRoomPicture();
      LoadUserInfoText();
      // The directory's site list: the edition's fake rooms (request 680).
      TheFakeRoomList().Load();
      break;
    case Extra::kPasswordAge:
      if (!CheckPasswordAge(s.id.c_str())) return End();
      break;
    case Extra::kRoleQuery:
      // When the role query fails, the user goes on with role 0.
      if (!QueryUserType()) s.UserType = 0;
      break;
    case Extra::kDataSharing: StartDataSharingProgram(); break;
    case Extra::kMergerLoader: RunRecordingMergerLoader(); break;
    case Extra::kClassRoom:
      if (TheServerOptions().GetClassRoomOption() == 0) s.IsLecturer = 1;
      else PrepareOwnRoom(s.GroupNo, s.RoomKey, s.RoomName);
      break;
    // Named without a default so that a compiler can warn when a new Extra value has no case. The
    // company checks were already done above.
    case Extra::kNone:
    case Extra::kCompanyChecks: break;
  }

  // A lobby that does not open returns 0 and leaves the session running, unlike a failed EnterRoom
  // below.
  if (row->finish == Finish::kLobby) return ShowLobby() ? 1 : 0;
  // Sites 45 and 46 go to group 1 and site 93 to the group in the settings; the room number comes
  // from the settings in both cases.
  const int group = row->finish == Finish::kEnterGroup1 ? 1 : s.GroupNo;
  if (!EnterRoom(group, s.RoomNo)) return End();
  return 1;
}
