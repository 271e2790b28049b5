// PLMTRun's start sequence (see Launcher.h).
#include "Launcher.h"

#include <strings.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "SiteBlock.h"
#include "launch/MngrClient.h"
#include "launch/MngrCommands.h"
#include "launch/UpdateFiles.h"
#include "launch/UpdateWindows.h"
#include "plat/files.h"
#include "plat/kernel.h"
#include "plat/sysinfo.h"
#include "plat/vfw.h"
#include "plat/win.h"

namespace plmtrun {

namespace {

// Brings the installed program up to date and starts it. RunStartSequence drives the steps, which
// share state_: the edition data supplies the title, folder, version and server, the version check
// may run an upgrade, and the codec check and program start follow. ReadEditionData has to come
// first, because the local paths, box captions and server requests are built from what it stores.
// Upgrades and the codec installer both arrive through FetchSigned.
constexpr char kCorrupted[] = "Library file corrupted. Please re-install the program.";
constexpr char kNoResponse[] = "No response from server.";
constexpr char kUpgradeFailed[] = "Failed to upgrade.";
constexpr char kCodecName[] = "DivX ;-) MPEG-4 Fast-Motion";
constexpr char kCodecInstaller[] = "PLMTAscry.exe";

// Patterns may hold at most two %s and no other conversions; with one, the second argument is
// ignored. Text beyond 1023 bytes is cut.
std::string Format(const char* pattern, const std::string& a, const std::string& b = {}) {
  char text[1024];
  std::snprintf(text, sizeof text, pattern, a.c_str(), b.c_str());
  return text;
}

int g_versionRead = 0;  // 0 unread, 1 keeps names, 2 renames
// True from NT version 5.2 on: 5.1 gives false, 5.2 and 6.0 give true. A failed query counts as
// false, and the answer is kept until ForgetVersionRecord clears it.
bool RenamesUpdates() {
  if (g_versionRead == 0) {
    OSVERSIONINFO info{};
    info.dwOSVersionInfoSize = sizeof info;
    const bool later = GetVersionEx(&info) && info.dwPlatformId == VER_PLATFORM_WIN32_NT &&
                       (info.dwMajorVersion > 5 || (info.dwMajorVersion == 5 && info.dwMinorVersion >= 2));
    g_versionRead = later ? 2 : 1;
  }
  return g_versionRead == 2;
}

// The block and the launcher's texts in it, each ending inside its field.
bool ReadBlock(const std::string& path, SiteBlock* block) {
  return block->Read(path) && SiteBlock::EndsInside(block->VersionText, sizeof block->VersionText) &&
         SiteBlock::EndsInside(block->AltServerAddress, sizeof block->AltServerAddress) &&
         SiteBlock::EndsInside(block->VersionLabel, sizeof block->VersionLabel) &&
         SiteBlock::EndsInside(block->MainProgramFile, sizeof block->MainProgramFile);
}

// A text field of the block as the launcher uses it.
std::string Text(const char* field, std::size_t width) { return SiteBlock::FieldText(field, width); }

}  // namespace

// Where updates are renamed, "a.b.zip" becomes "a.b.exe" and "setup" becomes "setup.exe". A name
// already ending in exe, in either case, is returned unchanged.
std::string AdjustUpdateFileName(const std::string& name) {
  const auto dot = name.rfind('.');
  const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
  if (strcasecmp(extension.c_str(), "exe") == 0 || !RenamesUpdates()) return name;
  return (dot == std::string::npos ? name : name.substr(0, dot)) + ".exe";
}

void ForgetVersionRecord() { g_versionRead = 0; }

Launcher::Launcher(HWND owner) : owner_(owner) {}

int Launcher::Box(const std::string& text, UINT icon) {
  // No owner: the launcher's own window is never seen (0 by 0 at 0,0), and a
  // box it owned would be centred there, off the screen.
  return MessageBox(nullptr, text.c_str(), state_.title.c_str(), MB_OK | icon);
}

std::string Launcher::ProgramEditionPath() const {
  return plat::ResolvePath(plat::GetProgramFolder() + "\\config\\PLMT.dat");
}
std::string Launcher::LocalFolder() const {
  return plat::GetKnownFolder(CSIDL_LOCAL_APPDATA) + "/" + state_.appFolder;
}
std::string Launcher::LocalEditionPath() const { return plat::ResolvePath(LocalFolder() + "\\config\\PLMT.dat"); }
std::string Launcher::UpgradeFolder() const { return LocalFolder() + "/Upgrade"; }

// False means that the launcher has nothing to wait for. The codec check's result is dropped on
// purpose of order only: the main program starts whether or not the codec was found or installed.
bool Launcher::RunStartSequence() {
  if (!ReadEditionData()) {
    Box(kCorrupted, MB_ICONERROR);
    return false;
  }
  state_.upgraded = false;
  if (!CheckVersion()) return false;
  // An upgrade counts only if the version read again from disk now equals the server's; the
  // installer's own result is not consulted.
  if (state_.upgraded &&
      !(ReadEditionData() && strcasecmp(state_.currentVersion.c_str(), state_.serverVersion.c_str()) == 0)) {
    Box(Format("%s 설치가 완료되지 않았습니다.", state_.title), MB_ICONERROR);
    return false;
  }
  CheckVideoCodec();
  return StartMainProgram();
}

// Reads two blocks. The program's own gives title, folder name and current version; the local copy
// gives the server addresses, port and main program, because SaveServerAddress writes to that
// copy. The folder name must be known before the local path can be formed.
bool Launcher::ReadEditionData() {
  SiteBlock program;
  if (!ReadBlock(ProgramEditionPath(), &program)) return false;
  state_.title = Format("%s V%s", Text(program.ProgramTitle, sizeof program.ProgramTitle),
                        Text(program.VersionLabel, sizeof program.VersionLabel));
  state_.appFolder = Text(program.AppFolderName, sizeof program.AppFolderName);
  state_.currentVersion = Text(program.VersionText, sizeof program.VersionText);
  launch::SetUpdateTitle(state_.title);
  // The folder name becomes a path: a plain name only.
  if (!launch::IsPlainFileName(state_.appFolder) || !CopyEditionDataIfNewer()) return false;
  SiteBlock local;
  if (!ReadBlock(LocalEditionPath(), &local)) return false;
  state_.serverAddress = Text(local.ServerAddress, sizeof local.ServerAddress);
  state_.altServerAddress = Text(local.AltServerAddress, sizeof local.AltServerAddress);
  // Port 0 in the block selects the default manager port.
  state_.managerPort = local.ServerPort == 0 ? launch::kManagerPort : local.ServerPort;
  state_.mainProgram = Text(local.MainProgramFile, sizeof local.MainProgramFile);
  if (state_.mainProgram.empty()) state_.mainProgram = "PLMTMAIN.exe";
  if (owner_) SetWindowText(owner_, state_.title.c_str());
  return true;
}

// Makes sure a local block exists and is not older than the program's. A newer program block
// replaces the local one whole, including a server address saved there earlier.
bool Launcher::CopyEditionDataIfNewer() {
  namespace fs = std::filesystem;
  const std::string source = ProgramEditionPath();
  std::error_code error;
  if (!fs::is_regular_file(source, error)) return false;
  launch::CreateFolderPath(LocalFolder() + "/config");
  const std::string local = LocalEditionPath();
  // With no local copy to fall back on, a failed first copy fails the whole read.
  if (!fs::exists(local, error)) return fs::copy_file(source, local, fs::copy_options::overwrite_existing, error);
  const auto sourceTime = fs::last_write_time(source, error);
  if (error) return false;
  const auto localTime = fs::last_write_time(local, error);
  if (error) return false;
  using std::chrono::duration_cast;
  using std::chrono::seconds;
  // Compared in whole seconds: a local time of 10.2 and a source time of 10.9 count as equal,
  // while 9.9 against 10.0 causes a copy. If this refresh fails, the existing local copy stays in
  // use.
  if (duration_cast<seconds>(localTime.time_since_epoch()) < duration_cast<seconds>(sourceTime.time_since_epoch()))
    fs::copy_file(source, local, fs::copy_options::overwrite_existing, error);
  return true;
}

// True means the start may go on, not that the version was confirmed. Tries the stored server,
// then the alternate, then an address typed by the user, and keeps the one that opened in
// state_.serverAddress, which later downloads use too.
bool Launcher::CheckVersion() {
  launch::SetManagerProtocol(1);  // the version request travels in the 8-byte form only
  auto packet = std::make_unique<launch::CMngrPacket>(launch::kProgramConnectWaitMs);
  if (!packet->Startup()) {
    Box("Socket initialization failed.", MB_ICONERROR);
    return false;
  }
  bool fellBack = false;
  if (!packet->Open(state_.serverAddress, state_.managerPort)) {
    fellBack = true;
    if (!state_.altServerAddress.empty() && packet->Open(state_.altServerAddress, state_.managerPort)) {
      state_.serverAddress = state_.altServerAddress;
    } else {
      std::string typed = state_.serverAddress;
      // The prompt starts from the stored address and edits it in place. Without a prompt handler
      // the check ends here.
      if (!prompt_ || !prompt_(&typed) || !packet->Open(typed, state_.managerPort)) {
        Box(kNoResponse, MB_ICONERROR);
        return false;
      }
      state_.serverAddress = typed;
    }
  }
  if (fellBack) SaveServerAddress();
  launch::ManagerReply reply;
  // A request that fails or is refused skips the upgrade and lets the installed version start.
  if (!launch::RequestOnPacket(*packet, launch::kMngrVersionCheck, {state_.appFolder}, &reply) ||
      reply.status != kServerStatusSuccess) {
    packet->Close();
    return true;
  }
  packet->Close();
  if (reply.fields.size() < 3) {
    Box(kNoResponse, MB_ICONERROR);
    return false;
  }
  state_.serverVersion = reply.fields[0];
  // Any difference triggers the upgrade, not just an older version: 3.0 installed against 2.9 on
  // the server also runs it. The installation is examined only when the versions match.
  if (strcasecmp(state_.currentVersion.c_str(), state_.serverVersion.c_str()) != 0 || !IsInstallationComplete()) {
    if (!RunUpgrade(state_.serverAddress, reply.fields[1])) {
      Box(kUpgradeFailed, MB_ICONERROR);
      return false;
    }
    state_.upgraded = true;
  }
  return true;
}

// Reads the block first so that its other fields are written back unchanged. Clearing the field
// removes the tail of a longer old address, and copying at most its size less one keeps a final
// zero byte.
void Launcher::SaveServerAddress() {
  SiteBlock local;
  const std::string path = LocalEditionPath();
  if (!local.Read(path)) return;
  std::memset(local.ServerAddress, 0, sizeof local.ServerAddress);
  std::memcpy(local.ServerAddress, state_.serverAddress.data(),
              std::min(state_.serverAddress.size(), sizeof local.ServerAddress - 1));
  local.Write(path);
}

// Looks at the block under the program files folder, not the local copy. Install kind 3
// additionally needs the sound library in the system folder.
bool Launcher::IsInstallationComplete() {
  SiteBlock installed;
  const std::string path =
      plat::ResolvePath(plat::GetKnownFolder(CSIDL_PROGRAM_FILES) + "/" + state_.appFolder + "\\config\\PLMT.dat");
  if (!ReadBlock(path, &installed)) return false;
  if (installed.InstallKind == 3)
    return std::filesystem::exists(plat::ResolvePath(plat::GetKnownFolder(CSIDL_SYSTEM) + "\\GIPSSoundWareDLL.dll"));
  return true;
}

// Host and file name are checked before they enter the URL and path. *target is set before the
// download, so it can name a file that is absent or failed verification; use it only when this
// returns true. Callers remove the upgrade folder.
bool Launcher::FetchSigned(const std::string& server, const std::string& fileName, std::string* target) {
  std::string encoded;
  if (!launch::IsHostText(server) || !launch::EncodeUrlPath(fileName, &encoded)) return false;
  const std::string url = "http://" + server + "/Admintool/software/" + encoded;
  launch::CreateFolderPath(UpgradeFolder());
  *target = UpgradeFolder() + "/" + fileName;
  launch::CDownloadDlg download(url, *target, Format("Downloading %s . \nPlease wait...", state_.title));
  return download.DoModal() == IDOK && launch::VerifyDownload(url, *target);
}

// Refuses while the main program runs, since the upgrade replaces its files. On false,
// CheckVersion shows its own failure box as well.
bool Launcher::RunUpgrade(const std::string& server, const std::string& updateFile) {
  if (!plat::FindProcessesByName(state_.mainProgram).empty()) {
    Box(Format("%s is already running, software upgrade cannot proceed.\nPlease close %s first and then try again.",
               state_.title, state_.title),
        MB_ICONINFORMATION);
    return false;
  }
  if (!launch::IsPlainFileName(updateFile)) return false;
  // The adjusted name is used for the URL, the saved file and the choice below, so a renamed
  // "x.zip" is requested as "x.exe" and run, not unpacked.
  const std::string fileName = AdjustUpdateFileName(updateFile);
  std::string target;
  bool ok = FetchSigned(server, fileName, &target);
  if (ok) {
    const auto dot = fileName.rfind('.');
    if (dot != std::string::npos && strcasecmp(fileName.c_str() + dot + 1, "exe") == 0) {
      // The downloaded file needs the execute permission before it can be started.
      chmod(target.c_str(), 0700);
      launch::RunAndWait(target);
    } else {
      launch::CUnpackDlg unpack(target, plat::GetProgramFolder(), "", true);
      ok = unpack.DoModal() == IDOK;
    }
  }
  // Comes after the wait, so the installer is not deleted while it is still running; failed
  // downloads are cleared here too.
  launch::RemoveFolderTree(UpgradeFolder());
  return ok;
}

// Walks the installed video codecs by index until ICInfo reports no more or a usable match is
// found. If there is none, fetches the installer from the server chosen by CheckVersion and runs
// it.
bool Launcher::CheckVideoCodec() {
  std::atomic<bool> keepGoing{true};
  launch::CDlgWorkProgress progress(&keepGoing, state_.title.c_str());
  progress.SetText(Format("Checking current version of %s. Please wait...", state_.title));
  progress.PumpMessages();
  bool installed = false;
  ICINFO info{};
  for (DWORD index = 0; !installed && ICInfo(ICTYPE_VIDEO, index, &info); ++index) {
    const HIC query = ICOpen(info.fccType, info.fccHandler, ICMODE_QUERY);
    if (!query) continue;
    // ICInfo does not fill in the description, so the codec is opened for query and asked for it.
    ICINFO described{};
    ICGetInfo(query, &described, sizeof described);
    ICClose(query);
    std::string description;
    for (WCHAR c : described.szDescription) {
      if (!c) break;
      // Characters outside ASCII become '?', which cannot create a false match because the wanted
      // name has none.
      description += static_cast<char>(c < 0x80 ? c : '?');
    }
    if (description.find(kCodecName) == std::string::npos) continue;
    // A matching name is not enough: the codec must also open for fast compression, otherwise the
    // search goes on.
    if (const HIC fast = ICOpen(info.fccType, info.fccHandler, ICMODE_FASTCOMPRESS)) {
      ICClose(fast);
      installed = true;
    }
  }
  if (installed) return true;
  std::string target;
  if (!FetchSigned(state_.serverAddress, kCodecInstaller, &target)) {
    launch::RemoveFolderTree(UpgradeFolder());
    return false;
  }
  chmod(target.c_str(), 0700);
  launch::RunAndWait(target);
  return true;
}

// Returns whether the wait for the launch signal is running.
bool Launcher::StartMainProgram() {
  std::atomic<bool> keepGoing{true};
  launch::CDlgWorkProgress progress(&keepGoing, state_.title.c_str());
  progress.SetText(Format("Bringing up %s. \nPlease wait...", state_.title));
  progress.PumpMessages();
  // Listening begins before the process exists, so a signal sent early in its start is not lost.
  const bool listening = listener_.Start(onSignal_);
  const std::string folder = plat::GetProgramFolder();
  // The main program receives one argument: for folder F it is "Palomet,Mirlan,F,".
  const HANDLE started =
      plat::StartProcess({plat::ResolvePath(folder + "\\" + state_.mainProgram), {"Palomet,Mirlan," + folder + ","}, ""});
  // Closing the handle only gives up this reference; the started process keeps running.
  if (started) CloseHandle(started);
  return listening;
}

}  // namespace plmtrun
