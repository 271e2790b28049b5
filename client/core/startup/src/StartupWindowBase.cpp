/*
 * Answers the startup window's questions by combining the process-wide settings with requests to
 * the server and a few small dialogs. Most queries go through RequestFields, which lends a
 * fixed-size buffer to a link call, clamps the returned length and splits the reply into strings;
 * callers that read fields check their count first. Several answers are written back into
 * TheSettings(), where later steps read them. The transfer status box and the remote support
 * window are owned here, and the calls that use them do nothing until they exist.
 */
#include "StartupWindowBase.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "DecimalField.h"
#include "DeskHostManager.h"
#include "DlgLobby.h"
#include "DlgWorkProgress.h"
#include "FieldSplitter.h"
#include "ConferenceController.h"
#include "GlobalSettings.h"
#include "InterfaceManager.h"
#include "Md5.h"
#include "NetStatusDialog.h"
#include "PasswordDialogs.h"
#include "ProcessControl.h"
#include "RoomRecords.h"
#include "ServerLink.h"
#include "ServerOptions.h"
#include "ServerSql.h"
#include "UserRecords.h"
#include "plat/kernel.h"
#include "plat/urlmon.h"

namespace {

// Serves both as the size of each reply buffer and as the upper clamp on returned lengths, so the
// two must not drift apart.
constexpr int kReplyBytes = 38400;
constexpr const char* kDownloadFallbackName = "download.dat";

// Takes the splitter by value because Split changes it. The fields are copied into strings, so the
// result outlives both the splitter and the buffer.
std::vector<std::string> FieldsOf(CFieldSplitter splitter, const char* buffer, int length) {
  splitter.Split(buffer, length);
  std::vector<std::string> fields;
  for (int i = 0; i < splitter.GetFieldCount(); ++i) fields.emplace_back(splitter.GetField(i));
  return fields;
}

// The parts of a text cut at '|' (the last part needs no closing '|').
std::vector<std::string> BarParts(const std::string& text) {
  const std::string closed = text + '|';
  return FieldsOf(CFieldSplitter('|', '|'), closed.data(), static_cast<int>(closed.size()));
}

bool SameText(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

// A copy-out request's reply fields; false when the request failed.
template <class Send>
bool RequestFields(Send send, std::vector<std::string>& fields) {
  std::vector<char> buffer(kReplyBytes, 0);
  int length = kReplyBytes;
  // On failure `fields` keeps whatever the caller had in it.
  if (!send(buffer.data(), length)) return false;
  // The length comes back from the link, so it is forced into the buffer's range before splitting:
  // -1 becomes 0 and 40000 becomes 38400.
  fields = FieldsOf(CFieldSplitter(), buffer.data(), std::clamp(length, 0, kReplyBytes));
  return true;
}

}  // namespace

// Reduces an address to a bare file name. The query is cut first, since a slash inside it would
// otherwise count as a path separator: "site/a/pic.jpg?x=b/c" becomes "site/a/pic.jpg", then
// "pic.jpg". Text up to a first colon is dropped too, so "C:pic.jpg" also gives "pic.jpg".
std::string DownloadFileName(const std::string& address) {
  std::string path = address.substr(0, address.find_first_of("?#"));
  const size_t slash = path.find_last_of("/\\");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t colon = name.find(':');
  if (colon != std::string::npos) name = name.substr(colon + 1);
  // An address ending in a slash leaves an empty name, and the dot names mean folders; none of
  // them can be a download target.
  if (name.empty() || name == "." || name == "..") return kDownloadFallbackName;
  return name;
}

bool IsWebAddress(const std::string& address) {
  return strncasecmp(address.c_str(), "http://", 7) == 0 || strncasecmp(address.c_str(), "https://", 8) == 0;
}

// Installs the dialogs on construction, so that runners such as RunChangePasswordDialog have them
// before a sign-in step needs one.
StartupWindowBase::StartupWindowBase() : LaunchArgs(TheSettings()) { InstallStartupDialogs(); }

StartupWindowBase::~StartupWindowBase() = default;

// Posted rather than sent, so the caller finishes its own work before the session end is handled.
void StartupWindowBase::PostSessionEnd() { PostToSelf(WM_SESSION_END, 0, 0); }

int StartupWindowBase::ShowLobby() { return ShowLobbyWindow(); }

int StartupWindowBase::EnterRoom(int groupNumber, int roomNumber) {
  ConferenceController* controller = GetConferenceController();
  // A missing controller counts as a refusal and gives 0.
  return controller && controller->EnterRoom(groupNumber, roomNumber) ? 1 : 0;
}

// Refreshes the stored server address and ports from the company's record; sites other than 128
// and 129 succeed without asking. A separate link is used, so the shared one keeps its connection.
// The second column holds both ports: "5000|5001" gives server port 5000 and relay port 5001,
// while "5000" alone leaves the relay port 0 and fails the lookup.
BOOL StartupWindowBase::CompanyServerLookup(const std::string& companyCode, const std::string& serverAddress,
                                            int port) {
  GlobalSettings& s = TheSettings();
  if (s.GetSiteCode() != 128 && s.GetSiteCode() != 129) return TRUE;
  CServerLink link;
  if (!link.Connect(serverAddress.c_str(), port)) return FALSE;
  std::vector<std::string> fields;
  const bool answered = RequestFields(
      [&](char* buffer, int& length) {
        return link.SendSqlSelectRequest(
            "SELECT serverip, temp FROM companyserverinfo WHERE companycode = " + QuoteSqlText(companyCode), 2, buffer,
            length);
      },
      fields);
  // Disconnects before the reply is judged, so the early returns below leave no connection open.
  link.DisconnectLink();
  if (!answered || fields.size() < 2) return FALSE;
  const std::string& address = fields[0];
  const std::vector<std::string> ports = BarParts(fields[1]);
  const int serverPort = ports.size() > 0 ? ParseDecimalField(ports[0]) : 0;
  const int relayPort = ports.size() > 1 ? ParseDecimalField(ports[1]) : 0;
  if (serverPort <= 0 || relayPort <= 0) return FALSE;
  // Saves only when something differs, ignoring letter case in the address.
  if (!SameText(address, s.ServerAddress) || serverPort != s.GetServerPort() || relayPort != s.GetRelayPort())
    s.SaveSiteBlock(address, serverPort, relayPort);
  return TRUE;
}

// Returns 1 only for sites 46 and 114 while remote support is off. With it on, the program is
// started if needed and the result is 0, the same as for other sites.
int StartupWindowBase::StartDataSharingProgram() {
  GlobalSettings& s = TheSettings();
  if (s.GetSiteCode() != 46 && s.GetSiteCode() != 114) return 0;
  char text[256];
  std::snprintf(text, sizeof text, "Sharing application %s. Please wait a while.", "데이터 공유");
  CDlgWorkProgress progress(nullptr, s.GetProgramTitle().c_str(), text);
  int result = 1;
  if (TheServerOptions().IsRemoteSupportEnabled()) {
    result = 0;
    CProcessHandle program;
    // A program already open under this path is left alone, which prevents a second instance.
    if (!program.OpenByName(s.MeasurementProgramPath)) {
      program.Run(s.MeasurementProgramPath, "");
      program.ShowProgramWindows(SW_SHOWMINIMIZED);
    }
  }
  progress.Close();
  return result;
}

void StartupWindowBase::RunRecordingMergerLoader() {
  const std::string path = TheSettings().ProgramFolder + "\\ClipJoiner\\ClipLauncher.exe";
  ::ShellExecute(GetStartupHwnd(), "open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

bool StartupWindowBase::IsBusyInMessenger(const char* userId) { return CServerSql().IsUserInCurrentRoom(userId); }

// Stores the role as a number from 0 to 3; anything outside, such as 4, becomes 0. A failed
// request leaves the earlier UserType in place.
bool StartupWindowBase::QueryUserType() {
  std::string role;
  if (!TheServerLink().SendUserTypeQueryRequest(TheSettings().id.c_str(), role)) return false;
  const int type = ParseDecimalField(role);
  TheSettings().UserType = type >= 0 && type <= 3 ? type : 0;
  return true;
}

// Takes the group from the second field, but only from a reply of at least four: "a", "2", "c" is
// rejected, and a fourth field makes GroupNo 2.
bool StartupWindowBase::LookupCompanyGroup(const char* companyCode) {
  std::vector<std::string> fields;
  if (!RequestFields([&](char* b, int& l) { return TheServerLink().SendCommand235Request(companyCode, b, l); }, fields) ||
      fields.size() < 4)
    return false;
  TheSettings().GroupNo = ParseDecimalField(fields[1]);
  return true;
}

// Same request and field as LookupCompanyGroup, but returned instead of stored. A failed lookup
// gives 0, which looks the same as a field holding 0.
int StartupWindowBase::LookupCompanyValue(const char* text) {
  std::vector<std::string> fields;
  if (!RequestFields([&](char* b, int& l) { return TheServerLink().SendCommand235Request(text, b, l); }, fields) ||
      fields.size() < 4)
    return 0;
  return ParseDecimalField(fields[1]);
}

// Only the success of the request matters; the reply's fields are thrown away.
bool StartupWindowBase::ProbeUser(const char* text) {
  std::vector<std::string> fields;
  return RequestFields([&](char* b, int& l) { return TheServerLink().SendCommand62Request(text, b, l); }, fields);
}

// Counts the students already in the room, leaving out the user's own entry so that a leftover one
// does not take a seat. One place of MaxUsers is held back: with 10, eight other students still
// leave a seat (8 < 9), nine do not. Lecturers pass without a request, and a failed request means
// no seat.
bool StartupWindowBase::HasStudentSeat(int roomNumber) {
  const GlobalSettings& s = TheSettings();
  if (s.IsLecturer) return true;
  std::vector<char> buffer(kReplyBytes, 0);
  int length = kReplyBytes;
  if (!TheServerLink().SendRoomUserListRequest(roomNumber, buffer.data(), length)) return false;
  CParticipantList participants;
  participants.Load(buffer.data(), std::clamp(length, 0, kReplyBytes));
  int students = 0;
  for (int i = 0; i < participants.GetCount(); ++i) {
    const ParticipantRecord* p = participants.GetAt(i);
    if (!SameText(p->userId, s.id) && std::string(p->role) == "Student") ++students;
  }
  return students < s.MaxUsers - 1;
}

bool StartupWindowBase::CheckPasswordAge(const char* userId) { return RunPasswordAgeCheck(userId); }

// Needs at least three fields although only the first is used; `out` is untouched on failure.
bool StartupWindowBase::QueryRoomText(const char* text, std::string& out) {
  std::vector<std::string> fields;
  if (!RequestFields([&](char* b, int& l) { return TheServerLink().SendCommand740Request(text, b, l); }, fields) ||
      fields.size() <= 2)
    return false;
  out = fields[0];
  return true;
}

bool StartupWindowBase::EnsureOwnRoom(int groupNumber, const char* roomName, const char* roomTitle) {
  if (TheServerOptions().A[33] == 0) return true;
  // Null pointers become empty text, because a std::string must not be built from null.
  return PrepareOwnRoom(groupNumber, roomName ? roomName : "", roomTitle ? roomTitle : "");
}

// Returns true at once when the group already lists a matching room of kind 7. Otherwise it
// creates one and reloads the group's rooms from the server.
bool StartupWindowBase::PrepareOwnRoom(int groupNumber, const std::string& name, const std::string& title) {
  CRoomList& rooms = TheRoomList();
  RoomRecord room{};
  for (int i = 0; rooms.GetRoomAtInGroup(groupNumber, i, room); ++i)
    if (room.kind == 7 && SameText(room.roomName, name)) return true;
  GlobalSettings& s = TheSettings();
  CServerLink& link = TheServerLink();
  // A name the server does not confirm is sent through a login request first. That request's
  // result is not checked; the room creation below decides the outcome.
  if (!s.IsLecturer && !ProbeUser(name.c_str())) {
    SignInUser user;
    user.userId = name;
    user.password = s.pw;
    user.firstName = name;
    user.lastName = name;
    user.gender = s.LoginModeLetter.empty() ? 0 : s.LoginModeLetter[0];
    link.SendLoginRequest(user);
  }
  RoomFields fields;
  fields.group = groupNumber;
  fields.ownerId = name;
  fields.secondId = name;
  fields.name = title;
  if (TheServerOptions().Md5RoomPassword()) fields.password = ComputeMd5OfBuffer("", 0).GetString();
  fields.size = 2;
  fields.kind = 7;
  const int roomNumber = link.SendRoomCreateRequest(fields);
  if (!roomNumber) return false;
  std::vector<char> buffer(kReplyBytes, 0);
  int length = kReplyBytes;
  // The room exists on the server by now, so false from here means only that the local list was
  // not refreshed.
  if (!link.SendRoomListRequest(roomNumber, buffer.data(), length)) return false;
  rooms.SetGroupRooms(groupNumber, buffer.data(), std::clamp(length, 0, kReplyBytes));
  return true;
}

// UserTypeText carries the address in and the local file path out, or becomes empty when nothing
// was loaded. Run it once per address: a second run would see the local path, which is no web
// address, and clear it. Text shorter than four characters is left as it is.
void StartupWindowBase::DownloadRoomPicture() {
  GlobalSettings& s = TheSettings();
  const std::string address = s.UserTypeText;
  if (address.size() < 4) return;
  const std::string target = s.GetAppDataFolder() + "/" + DownloadFileName(address);
  const bool loaded =
      IsWebAddress(address) && ::URLDownloadToFile(nullptr, address.c_str(), target.c_str(), 0, nullptr) == S_OK;
  s.UserTypeText = loaded ? target : std::string();
}

void StartupWindowBase::LoadUserInfoText() {
  GlobalSettings& s = TheSettings();
  if (s.GetSiteCode() != 66) return;
  // Cleared before the request, so a failure cannot leave an earlier user's text behind.
  s.UserInfoText.clear();
  std::vector<std::string> fields;
  if (RequestFields([&](char* b, int& l) { return TheServerLink().SendCommand506Request(s.id.c_str(), b, l); },
                    fields) &&
      !fields.empty())
    s.UserInfoText = fields[0];
}

bool StartupWindowBase::TransferStatusOn() const { return TheServerOptions().Top6Switch[1]; }

void StartupWindowBase::ShowTransferStatus(int mode) {
  if (!TransferStatusOn()) return;
  // The box is made on the first show. Users added or removed before that are ignored, not queued.
  if (!netStatus_) netStatus_ = std::make_unique<CDlgNetStatus>();
  netStatus_->ShowStatus(mode);
}

void StartupWindowBase::AddTransferUser(const char* userId) {
  if (netStatus_ && TransferStatusOn()) netStatus_->AddUser(userId);
}

void StartupWindowBase::RemoveTransferUser(const char* userId) {
  if (netStatus_ && TransferStatusOn()) netStatus_->RemoveUser(userId);
}

bool StartupWindowBase::CreateRemoteSupportWindow() {
  auto window = std::make_unique<DeskHostManager>();
  // The new window replaces deskHost_ only after it was created; on failure the local pointer
  // frees it and the member is unchanged.
  if (!window->Create(GetStartupHwnd(), kRemoteSupportChildId)) return false;
  deskHost_ = std::move(window);
  return true;
}

void StartupWindowBase::DestroyRemoteSupportWindow() {
  if (!deskHost_) return;
  // The window goes before its object, so messages sent during destruction still find a live
  // handler.
  deskHost_->DestroyWindow();
  deskHost_.reset();
}

BOOL StartupWindowBase::PostToSelf(UINT message, WPARAM wParam, LPARAM lParam) const {
  return ::PostMessage(GetStartupHwnd(), message, wParam, lParam);
}

// Null compares as empty text, and letter case is ignored.
bool StartupWindowBase::HeldTextEquals(const char* text) const { return SameText(heldText_, text ? text : ""); }
