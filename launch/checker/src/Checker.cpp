// PLMTChecker's check (see Checker.h).
#include "Checker.h"

#include <strings.h>
#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>

#include "ServerSql.h"
#include "launch/LauncherMessages.h"
#include "launch/MngrClient.h"
#include "launch/MngrCommands.h"
#include "launch/UpdateFiles.h"
#include "launch/UpdateWindows.h"
#include "plat/files.h"
#include "plat/ini.h"
#include "plat/kernel.h"
#include "plat/win.h"

namespace checker {

namespace {

// Counts fields that end in a comma; text after the last comma is not a field.
constexpr std::size_t kMinimumFields = 19;
// The company server query needs the address list in field 23 and the company code in field 25,
// and StartUpdater hands on fields up to 27. A shorter line skips the query.
constexpr std::size_t kCompanyFields = 28;
constexpr std::size_t kLogLineLimit = 4095;
constexpr char kDefaultDownloadFolder[] = "admintool/software";

// Numbers put into message texts that hold a "%d". kDownloadFailed also covers a file name,
// address or folder refused before any download.
enum Code { kNoUpdater = 10000, kEmptyList = 10001, kNoCompanyServer = 10002, kDownloadFailed = 10003,
            kStillOld = 10005 };

// Fills in only the placeholders the text has. A filled text is cut at 1,023 bytes; one with
// neither placeholder is returned whole.
std::string Printf(const std::string& pattern, const std::string& text, long number) {
  char out[1024];
  // Entries hold "%s" then "%d", or one of them, or neither.
  const auto s = pattern.find("%s"), d = pattern.find("%d");
  if (s != std::string::npos && d != std::string::npos) std::snprintf(out, sizeof out, pattern.c_str(), text.c_str(), number);
  else if (s != std::string::npos) std::snprintf(out, sizeof out, pattern.c_str(), text.c_str());
  else if (d != std::string::npos) std::snprintf(out, sizeof out, pattern.c_str(), number);
  else return pattern;
  return out;
}

std::string Common(const std::string& relative) {
  return plat::ResolvePath(plat::GetKnownFolder(CSIDL_COMMON_APPDATA) + "\\" + relative);
}

}  // namespace

// The name follows the local date, so each day has its own file. The folder must exist before the
// file is opened, which WriteLog sees to.
std::string LogPath() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char name[64];
  std::snprintf(name, sizeof name, "%s_%04d%02d%02d.log", "PLMTWMNGR", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday);
  return plat::GetKnownFolder(CSIDL_PERSONAL) + "/PalometChecker/Log/" + name;
}

void WriteLog(const std::string& message) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "Main - [%04d/%02d/%02d, %02d:%02d:%02d] ", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  std::string line = std::string(stamp) + "[PLMTChecker] " + message;
  // The limit is in bytes and includes the stamp and the program tag, but not the line end.
  if (line.size() > kLogLineLimit) line.resize(kLogLineLimit);
  launch::CreateFolderPath(plat::GetKnownFolder(CSIDL_PERSONAL) + "/PalometChecker/Log");
  // Opened and closed for every line, so nothing stays buffered between calls. A line is dropped
  // silently when the file cannot be opened.
  if (std::FILE* out = std::fopen(LogPath().c_str(), "a")) {
    std::fprintf(out, "%s\n", line.c_str());
    std::fclose(out);
  }
}

std::string SystemUpdaterPath() { return plat::ResolvePath(plat::GetKnownFolder(CSIDL_SYSTEM) + "\\PLMTWUdr.exe"); }
std::string CommonUpdaterPath() { return Common("PLMTChecker\\PLMTWUdr.exe"); }
std::string UpdaterConfigPath() { return Common("PLMTChecker\\Config\\config.ini"); }

Checker::Checker() : openPage_([](const std::string& url) { plat::ShellOpen(url); }) {}

// Empties fields 6 to 15 for the log but keeps their commas, so the later fields keep their
// numbers: "a,b,c,d,e,f,g,h" becomes "a,b,c,d,e,f,,". It suits the line StartUpdater builds too,
// which has the same numbering.
std::string Checker::BlankLaunchParameters(const std::string& line) {
  std::string out;
  std::size_t field = 0;
  for (char c : line) {
    if (c == ',') {
      ++field;
      out += c;
    } else if (field < 6 || field > 15) {
      out += c;
    }
  }
  return out;
}

std::string Checker::Message(int entry) const { return launch::LauncherMessage(language_, entry); }

void Checker::Fail(const std::string& text, UINT icon) {
  WriteLog(text);
  MessageBox(nullptr, text.c_str(), title_.c_str(), MB_OK | icon);
}

// Splits at commas and stores the settings that the later steps read. Field 0 holds whatever
// precedes the first comma, including the program path when the whole command line is passed. A
// line that is too short is reported here and changes no setting except `fields_`.
bool Checker::ParseLaunchLine(const std::string& commandLine) {
  fields_.clear();
  for (std::size_t at = 0, comma; (comma = commandLine.find(',', at)) != std::string::npos; at = comma + 1)
    fields_.push_back(commandLine.substr(at, comma - at));
  WriteLog("CommandLine Param : " + BlankLaunchParameters(commandLine));
  if (fields_.size() < kMinimumFields) {
    // The language field has not been read: the Korean row.
    const std::string text = Printf(launch::LauncherMessage(0, launch::kMsgUnknownCommand), "", static_cast<long>(fields_.size()));
    WriteLog(text);
    MessageBox(nullptr, text.c_str(), "Palomet", MB_OK | MB_ICONERROR);
    return false;
  }
  // The fallback serves a missing or empty field; text that is not a number gives 0 instead.
  // Nineteen fields end at index 18, so all four settings from 19 on are optional.
  const auto number = [&](std::size_t index, int fallback) {
    return index < fields_.size() && !fields_[index].empty() ? std::atoi(fields_[index].c_str()) : fallback;
  };
  launch::SetManagerProtocol(number(19, 0));
  webPort_ = number(20, 80);
  managerPort_ = number(21, launch::kManagerPort);
  filePort_ = number(22, 0);
  title_ = Field(5);
  language_ = std::atoi(Field(4).c_str());
  launch::SetUpdateTitle(title_);
  return true;
}

std::string Checker::WorkingFolder() const {
  return plat::GetKnownFolder(CSIDL_LOCAL_APPDATA) + "/" + Field(1);
}

// A product id that is not a plain name creates nothing and reports nothing; UpdateUpdater repeats
// the test before it downloads into Upgrade.
void Checker::PrepareFolders() {
  // The product id names a folder: a plain name only.
  if (!launch::IsPlainFileName(Field(1))) return;
  for (const char* sub : {"Upgrade", "Config", "Temp"}) launch::CreateFolderPath(WorkingFolder() + "/" + sub);
}

// Asks the listed servers in order for the company's server and updater version, brings the
// updater up to date and starts it. If the update fails, an updater already installed is started;
// if there is none, the user gets a message and the install page. ParseLaunchLine must have
// succeeded first.
void Checker::RunCheck() {
  // Declared before the dialog that receives its address, so it is destroyed after it.
  std::atomic<bool> keepGoing{true};
  launch::CDlgWorkProgress progress(&keepGoing, title_.c_str());
  progress.SetText(Printf(Message(launch::kMsgConnecting), title_, 0));
  progress.PumpMessages();
  if (fields_.size() < kCompanyFields) {
    if (!StartUpdaterFromInstall()) Fail(Printf(Message(launch::kMsgNoResponse), Field(2), kNoUpdater), MB_ICONERROR);
    return;
  }
  std::string list = Field(23);
  // The closing bar lets the loop take the last address as well: "a||b" becomes "a||b|" and gives
  // a and b, as empty entries are skipped.
  if (list.empty() || list.back() != '|') list += '|';
  std::vector<std::string> addresses;
  for (std::size_t at = 0, bar; (bar = list.find('|', at)) != std::string::npos; at = bar + 1)
    if (bar > at) addresses.push_back(list.substr(at, bar - at));
  if (addresses.empty()) {
    Fail(Printf(Message(launch::kMsgNoResponse), list, kEmptyList), MB_ICONERROR);
    return;
  }
  CompanyServer company;
  bool found = false;
  for (const std::string& address : addresses)
    if ((found = QueryCompanyServer(address, Field(25), &company))) break;
  if (!found) {
    Fail(Printf(Message(launch::kMsgNoResponse), list, kNoCompanyServer), MB_ICONERROR);
    return;
  }
  std::string failure;
  // True also when the updater was already current. The updater is given the address from the
  // reply, which may differ from the one that was asked.
  if (UpdateUpdater(company, &failure)) {
    StartUpdater(CommonUpdaterPath(), company.address);
  } else if (!StartUpdaterFromInstall()) {
    WriteLog(failure);
    MessageBox(nullptr, Printf(Message(launch::kMsgInstallerMissing), title_, 0).c_str(), title_.c_str(),
               MB_OK | MB_ICONINFORMATION);
    // The address goes into a URL, so the page opens only when it passes as host text.
    if (launch::IsHostText(company.address))
      openPage_("http://" + company.address + ":" + std::to_string(webPort_) + "/plmtinstall.html");
  }
}

// Fills `server` only on success, so the caller can try the next address with the same object.
// Each failure is logged and shows no box.
bool Checker::QueryCompanyServer(const std::string& address, const std::string& companyCode, CompanyServer* server) {
  WriteLog("Get Company Server info => Server IP : " + address + ", Company Code : " + companyCode);
  auto packet = std::make_unique<launch::CMngrPacket>(launch::kProgramConnectWaitMs);
  if (!packet->Startup()) {
    WriteLog(Message(launch::kMsgSocketFailed));
    return false;
  }
  const std::string connectFailed = Printf(Message(launch::kMsgConnectFailed), address, managerPort_);
  if (!packet->Open(address, managerPort_)) {
    WriteLog(connectFailed);
    return false;
  }
  const std::string query = "SELECT serverip, checkerversion, checkername FROM companyserverinfo WHERE companycode = " +
                            QuoteSqlText(companyCode);
  launch::ManagerReply reply;
  // The order matters: nothing is sent unless the manager form is Long, and the reply is looked at
  // only after the request succeeded. Another form is logged as a failed connection.
  const bool answered = launch::CurrentManagerForm() == launch::ManagerForm::Long &&
                        launch::RequestOnPacket(*packet, launch::kMngrQuery, {query, "3"}, &reply) &&
                        reply.status == kServerStatusSuccess && !reply.fields.empty();
  packet->Close();
  if (!answered) {
    WriteLog(connectFailed);
    return false;
  }
  // An answer may hold fewer columns than were selected, so the count is tested before the three
  // are indexed.
  if (reply.fields.size() < 3) {
    WriteLog(Message(launch::kMsgNoResponse));
    return false;
  }
  *server = {reply.fields[0], reply.fields[1], reply.fields[2]};
  WriteLog("Company Server info => Server IP : " + server->address + ", CVersion : " + server->updaterVersion +
           ", CName : " + server->updaterFile);
  return true;
}

// Any difference counts, not just a newer version: an installed 1.3 is replaced when the server
// names 1.2. Letter case is ignored. UpdateUpdater calls this before and after the installer runs.
bool Checker::UpdaterNeedsUpdate(const std::string& expectedVersion) {
  if (!launch::ProgramFileExists(CommonUpdaterPath())) {
    WriteLog("File not found : " + CommonUpdaterPath());
    return true;
  }
  char installed[260] = {};
  GetPrivateProfileString("info", "version", "0.000.000", installed, sizeof installed, UpdaterConfigPath().c_str());
  char probe[8] = {};
  // The first read fills in a default, so it cannot tell a missing entry from a real one. Here
  // only the returned count matters, which is why eight bytes are enough.
  if (GetPrivateProfileString("info", "version", "", probe, sizeof probe, UpdaterConfigPath().c_str()) == 0) {
    WriteLog("Missing config file : " + UpdaterConfigPath());
    return true;
  }
  if (strcasecmp(expectedVersion.c_str(), installed) != 0) {
    WriteLog("Version Mismatch => New : " + expectedVersion + ", Old : " + installed);
    return true;
  }
  return false;
}

// Returns true when the updater matches the server's version, whether or not a download was
// needed. `failure` is filled before the first test that can fail, so every false return carries a
// text; after a true return it may still hold one.
bool Checker::UpdateUpdater(const CompanyServer& server, std::string* failure) {
  if (!UpdaterNeedsUpdate(server.updaterVersion)) return true;
  *failure = Printf(Message(launch::kMsgUpgradeFailed), server.updaterFile, kDownloadFailed);
  // A folder of one character, such as "/", counts as not given.
  std::string folder = Field(24).size() < 2 ? std::string(kDefaultDownloadFolder) : Field(24);
  std::string encodedFolder, encodedFile;
  // The file name and the product id become parts of a local path, the address and the folder
  // parts of the URL; all are tested before either is put together.
  if (!launch::IsPlainFileName(server.updaterFile) || !launch::IsHostText(server.address) ||
      !launch::EncodeUrlPath(folder, &encodedFolder) || !launch::EncodeUrlPath(server.updaterFile, &encodedFile) ||
      !launch::IsPlainFileName(Field(1)))
    return false;
  const std::string url =
      "http://" + server.address + ":" + std::to_string(webPort_) + "/" + encodedFolder + "/" + encodedFile;
  const std::string target = WorkingFolder() + "/Upgrade/" + server.updaterFile;
  // Removes a file left by an earlier run, so what is run below comes from this download.
  std::remove(target.c_str());
  launch::CDownloadDlg download(url, target, Printf(Message(launch::kMsgDownloading), title_, 0), title_);
  // A dialog that does not end with IDOK skips the verification, and in both cases the file is not
  // run.
  if (download.DoModal() != IDOK || !launch::VerifyDownload(url, target)) return false;
  // The downloaded file needs its execute permission before RunAndWait.
  chmod(target.c_str(), 0700);
  launch::RunAndWait(target);
  // The installer's own result is not used; success means the installed version now matches. If it
  // does not, the code in the text changes from 10003 to 10005.
  if (UpdaterNeedsUpdate(server.updaterVersion)) {
    *failure = Printf(Message(launch::kMsgUpgradeFailed), server.updaterFile, kStillOld);
    return false;
  }
  return true;
}

// Tries the system folder before the common one and passes on the server address from the launch
// line. True means a program file was found, not that its process started.
bool Checker::StartUpdaterFromInstall() {
  for (const std::string& path : {SystemUpdaterPath(), CommonUpdaterPath()}) {
    if (!launch::ProgramFileExists(path)) continue;
    StartUpdater(path, Field(2));
    return true;
  }
  return false;
}

// Builds the updater's line with the field numbers ParseLaunchLine uses: field 0 stays empty, 1 to
// 5 are the product id, server, field 3, language and title, and 6 to 16 are copied.
void Checker::StartUpdater(const std::string& program, const std::string& serverAddress) {
  std::string comma = "," + Field(1) + "," + serverAddress + "," + Field(3) + "," + std::to_string(language_) + "," +
                      title_;
  for (std::size_t field = 6; field <= 16; ++field) comma += "," + Field(field);
  // The double comma leaves field 17 empty and puts the download folder in field 18.
  comma += ",," + Field(24);
  // Protocol and ports land in fields 19 to 22 with their defaults filled in; the old fields 25 to
  // 27 move to 23 to 25. The last comma is needed because only text before a comma counts as a
  // field.
  const std::string line = comma + "," + std::to_string(launch::GetManagerProtocol()) + "," +
                           std::to_string(webPort_) + "," + std::to_string(managerPort_) + "," +
                           std::to_string(filePort_) + "," + Field(25) + "," + Field(26) + "," + Field(27) + ",";
  const HANDLE started = plat::StartProcess({program, {line}, ""});
  // Closing the handle does not end the updater; it runs on without being waited for.
  if (started) CloseHandle(started);
  WriteLog("Run(1) : " + program);
  WriteLog("Run(2) : " + BlankLaunchParameters(line));
}

}  // namespace checker
