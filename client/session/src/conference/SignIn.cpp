// Connecting the session link and signing in: CServerLink's connection
// members, Login, LoginWithRole and their closing steps, the local network
// facts and the user directory.
#include "SignIn.h"

#include <cstring>
#include <memory>
#include <string>

#include "BRXServer.h"
#include "GlobalSettings.h"
#include "NicInfo.h"
#include "PLMTRUDPorxy.h"
#include "ServerLink.h"
#include "ServerOptions.h"
#include "ServerSql.h"
#include "SessionLibraries.h"
#include "SessionRules.h"
#include "SystemInfo.h"
#include "UserIdentity.h"
#include "UserRecords.h"
#include "RecordList.h"
#include "plat/files.h"

using namespace session_rules;

namespace {

// Opens the session link, signs the user in over it and reports this machine's network facts to
// the server. Login and LoginWithRole share one chain: PrepareSignIn clears the network facts,
// ConnectForSignIn has ConnectSession fill in the public address, the company code and
// double-login steps follow, then the login request, ReportNetwork, the alias and the services.
// The steps hand data on through TheSettings() more than through parameters, so their order
// matters. A step that returns 0 or false ends the sign-in, while 1 or true lets it go on.
constexpr const char* kPortsMessage =
    "Failed to connect to the ports(TCP or UDP) of the conference server.\n"
    "We are sorry for the inconvenience, but this may be due to:\n\n"
    "1.Ports(TCP/UDP) are blocked on your personal or network firewall.\n"
    "2.Network connection problem at your side.\n"
    "3.Conference server problem.Please check no. \n\n"
    "1 and 2 issues first and if that  does not solve your problem, please contact your system administrator.";
constexpr const char* kNoResponse = "No response from server.";
constexpr const char* kInUse140 =
    "Your Employee Number is being used by another computer.Please access the other Employee Number.\n"
    "(입력하신 Employee Number는 다른 컴퓨터에서 사용 중입니다.다른 Employee Number로 접속하여 주시기 바랍니다)";
constexpr const char* kInUse = "This user is already logged in on other PC.";
constexpr const char* kTakeOverQuestion = "This user is already logged in on other PC.\nDo you want to login from here?.";
constexpr const char* kCompanyNotRegistered = "Company code is not registered. Please contact system administrator.";
constexpr const char* kRegisterFailed = "Failed to register user ID(Code : 4000)";
constexpr const char* kNetworkInfoFailed =
    "Failed to get network info. If this problem continues, please contact system admin.";
// Serves as both the offset step and the requested page size in LoadUserDirectory, so the pages
// join without gaps or overlaps whatever the value.
constexpr int kDirectoryPage = 500;

// GetLocalNetworkInfo reads the adapter through this pointer without a null check, so it must
// always hold a function.
PrimaryAdapterReader g_adapterReader = NicInfo_GetPrimaryShortInfo;

// Without a parent the box has no owner window. The result is the id of the pressed button, which
// PassDoubleLoginCheck compares with IDYES.
int Box(CWnd* parent, const char* text, UINT type) {
  const std::string title = TheSettings().GetProgramTitle();
  return MessageBox(parent ? parent->GetSafeHwnd() : nullptr, text, title.c_str(), type);
}
void ErrorBox(CWnd* parent, const char* text) { Box(parent, text, MB_OK | MB_ICONERROR); }
void InfoBox(CWnd* parent, const char* text) { Box(parent, text, MB_OK | MB_ICONINFORMATION); }

// Closes a link whose sign-in ended before the connected flag was set.
void CloseHalfOpenLink() {
  // CServerLink::Disconnect returns at once while the connected flag is off, so ConnectSession
  // needs this separate way to undo a partly opened link.
  BRXServer_DisconnectFromServer();
  PLMTRUDProxy_Logout();
}

// Either number is enough: code 142 matches SiteCode 142 and also another site whose edition code
// is 142. An edition code of -1 leaves only the SiteCode to match.
bool IsSiteOrEdition(int code) { return Site() == code || EditionCode() == code; }

// Steps 2 and 3 of both sign-ins: log folder, network facts cleared, the
// libraries told who signs in.
void PrepareSignIn(const std::string& userId) {
  GlobalSettings& s = TheSettings();
  const std::string logFolder = plat::GetKnownFolder(CSIDL_PERSONAL) + "\\" + s.GetAppFolderName() + "\\Log";
  // Addresses of an earlier sign-in must not reach ReportNetwork. ConnectSession refills the Nat
  // fields and GetLocalNetworkInfo the gateway and local ones. The sizeof form clears a whole
  // field only as long as it is an array, not a pointer.
  std::memset(s.NatAddress, 0, sizeof(s.NatAddress));
  s.NatPort = 0;
  s.RelayExtraValue = 0;
  std::memset(s.GatewayAddress, 0, sizeof(s.GatewayAddress));
  std::memset(s.LocalAddress, 0, sizeof(s.LocalAddress));
  // BRXServer names its log file after the id and keeps only its plain file name.
  BRXServer_SetInfo(userId.c_str());
  // ConnectSession requests the server's options only after connecting, so the value used here is
  // the one held before that request.
  BRXServer_SetConnectWaitTime(TheServerOptions().GetConnectWaitTime());
  PLMTRUDProxy_SetSelfInfo(userId.c_str(), 1);
  CallSessionVoidExport(&SessionLibraryExports::PLMTGAudio_SetSelfInfo, "PLMTGAudio_SetSelfInfo", userId.c_str(),
                        logFolder.c_str());
}

// Step 4: the session link; "No response from server." on failure.
bool ConnectForSignIn(CWnd* parent) {
  GlobalSettings& s = TheSettings();
  // The settings' own fields are passed as outputs: the public address, port and extra value land
  // where ReportNetwork later reads them.
  if (TheServerLink().ConnectSession(s.ServerAddress.c_str(), s.NatAddress, s.NatPort, s.RelayExtraValue)) return true;
  ErrorBox(parent, kNoResponse);
  return false;
}

// Step 5: the company code from the server when the options ask for it.
void RefreshCompanyCode() {
  if (!TheServerOptions().RefreshesCompanyCode()) return;
  std::string code = TheSettings().CompanyCode;
  // The request works on a copy, so a failed one leaves the stored code as it was. A failure does
  // not end the sign-in either.
  if (TheServerLink().SendCommand722Request(code)) TheSettings().CompanyCode = code;
}

// Step 6: false when the sign-in ends here.
bool PassDoubleLoginCheck(CWnd* parent, const std::string& userId) {
  if (!TheServerLink().SendLoginStateRequest(userId.c_str())) return true;  // not signed in elsewhere
  if (!TheServerOptions().AllowsLoginTakeOver()) {
    InfoBox(parent, IsSiteOrEdition(140) ? kInUse140 : kInUse);
    return false;  // the link stays connected
  }
  // Yes goes on over the link that is already open; another answer closes it before the sign-in
  // ends.
  if (Box(parent, kTakeOverQuestion, MB_YESNO | MB_ICONQUESTION) == IDYES) return true;
  TheServerLink().Disconnect();
  return false;
}

// A failed request of the sign-in: disconnect and show `text`.
int FailSignIn(CWnd* parent, const char* text, UINT icon) {
  // The message box blocks until it is answered, so the link is closed first and does not stay
  // open behind it. The fixed 0 lets callers return this call directly as their own failure.
  TheServerLink().Disconnect();
  Box(parent, text, MB_OK | icon);
  return 0;
}

int FailWithLastError(CWnd* parent) {
  // The text is copied before FailSignIn disconnects, and the local string keeps the pointer valid
  // while the box is shown.
  const std::string text = TheServerLink().GetLastError();
  return FailSignIn(parent, text.c_str(), MB_ICONINFORMATION);
}

// The user type of Login's step 7.
bool SendUserType(const std::string& userId, const char* roleText) {
  CServerLink& link = TheServerLink();
  // Code 142 registers the user type together with the settings' RoomKey; other editions send just
  // the id and the role.
  if (IsSiteOrEdition(142))
    return link.SendUserTypeWithCodeRequest(userId.c_str(), roleText, TheSettings().RoomKey.c_str()) != 0;
  return link.SendUserTypeForUserRequest(userId.c_str(), roleText) != 0;
}

// The one name fills both name fields: Login passes its extra text, LoginWithRole the alias. The
// gender field carries the first character of LoginModeLetter, or 0 when that is empty. Fields not
// set here keep the defaults of SignInUser.
SignInUser UserRecordOf(const std::string& userId, const std::string& password, const std::string& name) {
  SignInUser user;
  user.userId = userId;
  user.password = password;
  user.firstName = name;
  user.lastName = name;
  const std::string& mode = TheSettings().LoginModeLetter;
  user.gender = mode.empty() ? 0 : mode[0];
  return user;
}

// Steps 8 to 10: network facts and the two reports. `camera` and `audio` are
// the device flags reported.
int ReportNetwork(CWnd* parent, bool camera, bool audio) {
  GlobalSettings& s = TheSettings();
  // Must run before the two reports, because both send the local address and the second also sends
  // the gateway.
  if (!GetLocalNetworkInfo(s.LocalAddress, s.GatewayAddress)) return FailSignIn(parent, kNetworkInfoFailed, MB_ICONERROR);
  CServerLink& link = TheServerLink();
  // The presence flags travel as the characters 'Y' and 'N'; the third flag is 'N' for both
  // sign-ins.
  if (!link.SendDeviceStateRequest(camera ? 'Y' : 'N', audio ? 'Y' : 'N', 'N', s.LocalAddress))
    return FailSignIn(parent, kNoResponse, MB_ICONERROR);
  if (!link.SendNetworkAddressRequest(s.NatAddress, s.NatPort, s.GatewayAddress, s.LocalAddress, s.RelayExtraValue))
    return FailSignIn(parent, kNoResponse, MB_ICONERROR);
  return 1;
}

// An alias shorter than two characters is replaced by the user id.
void FixAlias() {
  GlobalSettings& s = TheSettings();
  // The size counts bytes: "A" is replaced and "Al" stays, and a single character stored in two or
  // more bytes also stays.
  if (s.alias.size() < 2) s.alias = s.id;
}

// Repairs the alias in the settings before sending it, so the server and the settings hold the
// same text. The request's result is not checked: a refused alias does not undo the sign-in.
// `wait` puts a pause of 10 ms in front.
void ReportAlias(bool wait) {
  if (wait) Sleep(10);
  FixAlias();
  TheServerLink().SendAliasChangeRequest(TheSettings().alias.c_str());
}

// Step 13: the alive check, the relay send queue and the file server port.
void StartSessionServices() {
  // Runs last in both sign-ins, after the server has accepted the login and the reports, so a
  // failed sign-in does not start the alive check.
  ServerOptions& options = TheServerOptions();
  if (options.StartsAliveCheck()) BRXServer_StartAliveCheck();
  PLMTRUDProxy_UseSendQueue(options.GetRelaySendQueue());
  CALL_SESSION_EXPORT(PLMTFileEx_SetPort, 0, options.GetFileServerPort());
}

bool IsCompanyEdition() { return TheSettings().GetCompanyEdition() != 0; }

}  // namespace

void SetPrimaryAdapterReader(PrimaryAdapterReader reader) {
  // Null brings back the default reader, which keeps the pointer callable.
  g_adapterReader = reader ? reader : NicInfo_GetPrimaryShortInfo;
}

// ----- CServerLink's connection

int CServerLink::ConnectSession(const char* serverAddress, char* publicAddress, int& publicPort, int& extraValue) {
  const int port = TheSettings().GetServerPort();
  // A failure here needs no closing, as no connection was made; the later failures in this method
  // go through CloseHalfOpenLink.
  if (!BRXServer_ConnectToServer(serverAddress, port)) return 0;
  // The options are requested over the new link before the connected flag is set, so the request
  // has to work with that flag still off.
  if (!RequestServerOptions(*this)) {
    CloseHalfOpenLink();
    return 0;
  }
  PLMTRUDProxy_UseRTPHeader(0);
  extraValue = 0;
  if (!PLMTRUDProxy_GetNATInfo(serverAddress, publicAddress, &publicPort)) {
    MessageBox(nullptr, kPortsMessage, TheSettings().GetProgramTitle().c_str(), MB_OK | MB_ICONERROR | MB_TOPMOST);
    CloseHalfOpenLink();
    return 0;
  }
  // Set only once both the server connection and the NAT query have succeeded. From here on
  // Disconnect is the way to close the link.
  SetConnected(true);
  return 1;
}

// The flag makes a second call harmless. Undoes both halves of ConnectSession, the server
// connection and the proxy.
void CServerLink::Disconnect() {
  if (!IsConnected()) return;
  // Works through this link, so it has to come before the connection is closed.
  if (EditionCode() == 129) CServerSql(*this).DeleteUser(TheSettings().id.c_str());
  BRXServer_DisconnectFromServer();
  SetConnected(false);
  PLMTRUDProxy_Logout();
}

// Opens only the server connection, without the options request or the NAT query of
// ConnectSession. DisconnectLink is its counterpart.
int CServerLink::Connect(const char* address, int port) {
  if (!BRXServer_ConnectToServer(address, port)) return 0;
  SetConnected(true);
  return 1;
}

// Leaves the proxy logged in and deletes no user, unlike Disconnect, so it does not fully undo a
// ConnectSession.
void CServerLink::DisconnectLink() {
  if (!IsConnected()) return;
  BRXServer_DisconnectFromServer();
  SetConnected(false);
}

// ----- The sign-ins

int Login(CWnd* parent, const char* userId, const char* password, const char* extraText, const char* roleText,
          int hashFlag, int companyNumber) {
  GlobalSettings& s = TheSettings();
  // Counts as success without touching the link or the settings; LoginWithRole has the same
  // shortcut.
  if (TheServerOptions().IsLoginKind6668() && s.TimeoutRelogin) return 1;
  // Own copies turn null into empty text and stay valid even if the caller passed pointers into
  // settings strings that later steps rewrite.
  const std::string id = userId ? userId : "";
  const std::string pw = password ? password : "";
  const std::string extra = extraText ? extraText : "";
  PrepareSignIn(id);
  if (!ConnectForSignIn(parent)) return 0;
  RefreshCompanyCode();
  if (TheServerOptions().IsDoubleLoginCheckOn() && !PassDoubleLoginCheck(parent, id)) return 0;

  CServerLink& link = TheServerLink();
  const bool hasRole = roleText && *roleText;
  if (!IsCompanyEdition()) {
    // Here and in the plain company branch the role is registered before the login request; with
    // CompanyLogin it follows the login. An empty role text skips the step.
    if (hasRole && !SendUserType(id, roleText)) return FailSignIn(parent, kRegisterFailed, MB_ICONERROR);
    if (!link.SendPasswordLoginRequest(id.c_str(), pw.c_str(), hashFlag ? DigestAsked::Yes : DigestAsked::No))
      return FailWithLastError(parent);
  } else if (s.CompanyLogin) {
    int companyId = 0;
    if (!link.SendExtendedLoginRequest(UserRecordOf(id, pw, extra), s.CompanyCode.c_str(), companyId))
      return FailWithLastError(parent);
    // The company id returned by the server becomes the group number, in both company branches.
    s.GroupNo = companyId;
    if (hasRole && !SendUserType(id, roleText)) return FailSignIn(parent, kRegisterFailed, MB_ICONERROR);
  } else {
    if (hasRole && !SendUserType(id, roleText)) return FailSignIn(parent, kRegisterFailed, MB_ICONERROR);
    int companyId = 0;
    if (!link.SendCompanyLoginRequest(id.c_str(), pw.c_str(), companyNumber, companyId)) return FailWithLastError(parent);
    s.GroupNo = companyId;
    // The request gets a copy, so the settings keep their company code if the id turns out not to
    // be registered.
    std::string code = s.CompanyCode;
    if (!link.SendCompanyInfoRequest(companyId, code))
      return FailSignIn(parent, kCompanyNotRegistered, MB_ICONINFORMATION);
    s.CompanyCode = code;
  }

  if (!ReportNetwork(parent, CALL_SESSION_EXPORT(PLMTVideo_IsExist, 0) != 0, s.AudioPresent != 0)) return 0;
  // Stored only after the login and both reports succeeded, so an attempt that fails earlier keeps
  // the previous id and password. It must stay ahead of the alias step, since FixAlias falls back
  // on s.id.
  s.id = id;
  s.pw = pw;
  // The alias flows in one of two directions: a CompanyLogin sign-in and site 114 send the local
  // alias to the server, the rest fetch the server's and keep the local one if that request fails.
  if (IsCompanyEdition() && s.CompanyLogin) {
    ReportAlias(true);
  } else if (Site() == 114) {
    ReportAlias(false);
  } else {
    std::string alias;
    if (link.SendUserAliasRequest(id.c_str(), alias)) s.alias = alias;
    FixAlias();
  }
  StartSessionServices();
  return 1;
}

// Maps a role code to the text sent to the server. Code 142 ignores the number and goes by
// IsLecturer, as does a negative code elsewhere. The same number can differ by site: 4 is the
// student at site 88 and the monitor at others. Null means that the code has no role, such as 7,
// or 0 and 5 at site 88.
const char* RoleTextForCode(int roleCode) {
  const GlobalSettings& s = TheSettings();
  const char* byFlag = s.IsLecturer ? kRoleLecturer : kRoleStudent;
  if (IsSiteOrEdition(142)) return byFlag;
  if (roleCode < 0) return byFlag;
  if (Site() == 88) {
    static constexpr const char* kSite88[] = {nullptr, kRoleLecturer, kRoleLecturer2, kRoleLecturer3,
                                              kRoleStudent, nullptr, kRoleInterpreter};
    return roleCode < 7 ? kSite88[roleCode] : nullptr;
  }
  static constexpr const char* kOthers[] = {kRoleStudent, kRoleLecturer, kRoleGuest, kRoleSupportor,
                                            kRoleMonitor, kRoleLecturer2, kRoleInterpreter};
  return roleCode < 7 ? kOthers[roleCode] : nullptr;
}

int LoginWithRole(CWnd* parent, int setRole, int roleCode) {
  GlobalSettings& s = TheSettings();
  if (TheServerOptions().IsLoginKind6668() && s.TimeoutRelogin) return 1;
  const std::string id = s.id;
  PrepareSignIn(id);
  if (!ConnectForSignIn(parent)) return 0;
  RefreshCompanyCode();
  // Site 92 needs the settings' DoubleLoginCheck as well as the server option; other sites follow
  // the option alone.
  const bool checkDouble =
      TheServerOptions().IsDoubleLoginCheckOn() && (Site() != 92 || s.DoubleLoginCheck != 0);
  if (checkDouble && !PassDoubleLoginCheck(parent, id)) return 0;

  CServerLink& link = TheServerLink();
  if (!link.SendAlternateLoginRequest(UserRecordOf(id, s.pw, s.alias))) return FailWithLastError(parent);
  if (!ReportNetwork(parent, s.CameraPresent != 0, s.AudioPresent != 0)) return 0;
  // The role is set after the login here, and with `setRole` 0 no role request is sent.
  if (setRole) {
    const char* role = RoleTextForCode(roleCode);
    if (!role) return 0;  // a code without a row: silently, still connected
    const bool sent = IsSiteOrEdition(142) ? link.SendUserTypeWithCodeRequest(id.c_str(), role, s.RoomKey.c_str())
                                           : link.SendUserTypeRequest(role);
    if (!sent) return FailSignIn(parent, kNoResponse, MB_ICONERROR);
  }
  ReportAlias(true);
  StartSessionServices();
  return 1;
}

// Makes the same service calls as StartSessionServices but sends the alias in between, as it
// stands and without FixAlias. Returns 1 whatever the requests answer.
int FinishSignIn(CWnd* /*parent*/) {
  ServerOptions& options = TheServerOptions();
  if (options.StartsAliveCheck()) BRXServer_StartAliveCheck();
  TheServerLink().SendAliasChangeRequest(TheSettings().alias.c_str());
  PLMTRUDProxy_UseSendQueue(options.GetRelaySendQueue());
  CALL_SESSION_EXPORT(PLMTFileEx_SetPort, 0, options.GetFileServerPort());
  return 1;
}

int SendOwnAlias(CWnd* /*parent*/) {
  TheServerLink().SendAliasChangeRequest(TheSettings().alias.c_str());
  return 1;
}

// ----- Network facts and directory

int GetLocalNetworkInfo(char* privateAddress, char* gatewayAddress) {
  char address[64] = {};
  char gateway[64] = {};
  // On failure the caller's two buffers stay untouched.
  if (!g_adapterReader(address, gateway)) return 0;
  std::string privateText = address;
  if (privateText == "0.0.0.0" || privateText.size() <= 6) {
    char relayAddress[64] = {};
    if (PLMTRUDProxy_GetLocalIP(relayAddress)) privateText = relayAddress;
  }
  std::string gatewayText = gateway;
  if (gatewayText == "0.0.0.0" || gatewayText.empty()) gatewayText = CAdapterInfoReader().GetFirstGateway();
  if (gatewayText.size() <= 4) gatewayText = "0.0.0.0";
  // Both output buffers must hold 20 bytes. A dotted IPv4 address needs at most 16 with its
  // terminator; longer text is cut.
  std::snprintf(privateAddress, 20, "%s", privateText.c_str());
  std::snprintf(gatewayAddress, 20, "%s", gatewayText.c_str());
  return 1;
}

int LoadUserDirectory() {
  CUserList& directory = TheUserDirectory();
  // Cleared before the count is requested, so a failure there leaves an empty directory rather
  // than the old one.
  directory.RemoveAll();
  const int count = TheServerLink().SendUserCountRequest();
  if (count <= 0) return 0;
  // Rounds up: 1200 users give 2 + 1 = 3 pages, while 1000 give exactly 2.
  const int pages = count / kDirectoryPage + (count % kDirectoryPage ? 1 : 0);
  auto buffer = std::make_unique<char[]>(kServerPacketMaxBody);
  for (int page = 0; page < pages; ++page) {
    int length = 0;
    // A failed page leaves the directory partial: the caller learns it.
    if (!TheServerLink().SendUserListPageRequest('1', page * kDirectoryPage, kDirectoryPage, buffer.get(), length))
      return 0;
    // Handled inside the loop because the next page reuses the same buffer.
    ForEachRecord(buffer.get(), length, [&](const char* record, int bytes) { directory.AddRecord(record, bytes); });
  }
  return 1;
}
