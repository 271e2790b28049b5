/*
 * Starts other programs, finds them by file name, ends them and arranges their windows through
 * Win32 process ids. CProcessControl and CProcessHandle both rely on the helpers in process_detail
 * and each remembers one process in processId_, where 0 stands for none. Starting or opening by
 * name fills that id; the window methods look the measurement program up by name while it is still
 * 0, then act on those of its top-level windows whose title equals the configured one. Path and
 * title come from TheSettings(), where LoadIni sets them.
 */
#include "ProcessControl.h"

#include <vector>

#include "GlobalSettings.h"
#include "plat/text.h"

namespace process_detail {

// Gives the new process id, or 0 when the start fails. A caller that passes processHandle owns the
// handle it receives and has to close it; on failure the variable is left untouched.
DWORD StartDetached(const std::string& programPath, const std::string& commandLine, HANDLE* processHandle) {
  STARTUPINFO startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  // CreateProcess wants a writable, zero-terminated command line, which a const string cannot
  // supply, hence the copy.
  std::vector<char> line(commandLine.begin(), commandLine.end());
  line.push_back('\0');
  // With an empty programPath null is passed, and Windows takes the program from the first token
  // of the command line.
  if (!CreateProcess(programPath.empty() ? nullptr : programPath.c_str(), line.data(), nullptr, nullptr, FALSE,
                     DETACHED_PROCESS, nullptr, nullptr, &startup, &info)) {
    return 0;
  }
  // Closing a handle does not end the process; it only gives up this side's reference. The thread
  // handle has no further use, the process handle is kept only if the caller asked for it.
  CloseHandle(info.hThread);
  if (processHandle) *processHandle = info.hProcess;
  else CloseHandle(info.hProcess);
  return info.dwProcessId;
}

// Walks the top-level windows from the top of the Z order down, so the first entry is the
// uppermost window of the process. The limit counts matching windows, not visited ones, and hidden
// windows are included.
std::vector<HWND> TopWindowsOfProcess(DWORD processId, std::size_t limit) {
  std::vector<HWND> windows;
  for (HWND hwnd = GetTopWindow(nullptr); hwnd && windows.size() < limit; hwnd = GetWindow(hwnd, GW_HWNDNEXT)) {
    DWORD owner = 0;
    GetWindowThreadProcessId(hwnd, &owner);
    if (owner == processId) windows.push_back(hwnd);
  }
  return windows;
}

namespace {

// Whether the process can be opened with full access; the handle only proves it.
bool CanOpen(DWORD processId) {
  HANDLE process = OpenProcess(PROCESS_ALL_ACCESS, FALSE, processId);
  if (!process) return false;
  CloseHandle(process);
  return true;
}

// Several processes may share the file name; the first that opens with full access is taken and
// those that refuse it are passed over. 0 means none was found.
DWORD FindOpenable(const std::string& fileName) {
  for (DWORD id : plat::FindProcessesByName(fileName)) {
    if (CanOpen(id)) return id;
  }
  return 0;
}

// Cuts at the last separator of either kind, so "C:\tools/run.exe" gives "run.exe"; a path without
// one is returned whole.
std::string FileNamePart(const std::string& path) {
  const auto cut = path.find_last_of("\\/");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

bool TerminateProcessId(DWORD processId) {
  // 0 is the mark for "no process held", so it is turned away before any attempt to open it.
  if (processId == 0) return false;
  HANDLE process = OpenProcess(PROCESS_ALL_ACCESS, FALSE, processId);
  if (!process) return false;
  TerminateProcess(process, 0);
  CloseHandle(process);
  return true;
}

// A title is cut at 511 characters, as the buffer also holds the terminating zero.
std::string WindowTitle(HWND hwnd) {
  char title[512] = {};
  GetWindowText(hwnd, title, sizeof title);
  return title;
}

}  // namespace

// True when at least one window carried the wanted title. The limit applies before the titles are
// compared, so windows with other titles use it up as well.
bool ShowTitledWindows(DWORD processId, std::size_t limit, int showCommand, bool toFront, const RECT* rect) {
  const std::string& wanted = TheSettings().MeasurementProgramTitle;
  bool found = false;
  for (HWND hwnd : TopWindowsOfProcess(processId, limit)) {
    // The list is a snapshot, and a window may have been destroyed before its turn comes.
    if (!IsWindow(hwnd) || plat::CompareNoCase(WindowTitle(hwnd), wanted) != 0) continue;
    found = true;
    ShowWindow(hwnd, showCommand);
    if (toFront) SetForegroundWindow(hwnd);
    // The rectangle holds edges while MoveWindow takes a size: 100, 50, 740, 530 becomes 640 by
    // 480 at 100, 50.
    if (rect) MoveWindow(hwnd, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, TRUE);
  }
  return found;
}

}  // namespace process_detail

using namespace process_detail;

namespace {
// Only the first windows found of the program are considered.
constexpr std::size_t kMaxProgramWindows = 512;
}  // namespace

int CProcessControl::Start(const std::string& programPath, const std::string& commandLine) {
  const DWORD id = StartDetached(programPath, commandLine, nullptr);
  if (id == 0) return 0;
  // Replaced only after a successful start, so a failed one leaves the process held before in
  // place.
  processId_ = id;
  return 1;
}

// Blocks the calling thread without a time limit until the program ends. The result is 1 whatever
// its exit code, and processId_ is not changed.
int CProcessControl::RunAndWait(const std::string& programPath, const std::string& commandLine) {
  HANDLE process = nullptr;
  if (StartDetached(programPath, commandLine, &process) == 0) return 0;
  // Waiting on the process itself: an exit code that happens to equal the
  // "still active" value must not keep the caller waiting.
  WaitForSingleObject(process, INFINITE);
  CloseHandle(process);
  return 1;
}

DWORD CProcessControl::FindProcessId(const std::string& fileName) const { return FindOpenable(fileName); }

// Only the file name is searched for; the folder in programPath plays no part.
bool CProcessControl::OpenByName(const std::string& programPath) {
  const DWORD id = FindOpenable(FileNamePart(programPath));
  if (id == 0) return false;
  processId_ = id;
  return true;
}

void CProcessControl::Terminate() {
  // Once the id is back to 0, the next ShowProgramWindows searches by name again.
  if (TerminateProcessId(processId_)) processId_ = 0;
}

void CProcessControl::TerminateById(DWORD processId) { TerminateProcessId(processId); }

HWND CProcessControl::FindTopWindowOfProcess(DWORD processId) {
  const auto windows = TopWindowsOfProcess(processId, 1);
  return windows.empty() ? nullptr : windows.front();
}

// Appends to the titles already in the vector. A process without a top-level window adds nothing,
// and the result is 0 only when no process ids were obtained.
int CProcessControl::ListProcessWindowTitles(std::vector<std::string>& titles) {
  const auto processes = plat::ListProcessIds();
  if (processes.empty()) return 0;
  for (DWORD id : processes) {
    if (HWND hwnd = FindTopWindowOfProcess(id)) titles.push_back(WindowTitle(hwnd));
  }
  return 1;
}

bool CProcessControl::ShowProgramWindows(int showCommand) {
  // The search by name runs only while no process is held; if it finds nothing, no window is
  // touched.
  if (processId_ == 0 && !OpenByName(TheSettings().MeasurementProgramPath)) return false;
  return ShowTitledWindows(processId_, 256, showCommand, true, nullptr);
}

bool CProcessControl::ShowProgramWindows(int showCommand, const RECT& rect) {
  if (processId_ == 0 && !OpenByName(TheSettings().MeasurementProgramPath)) return false;
  return ShowTitledWindows(processId_, 256, showCommand, true, &rect);
}

bool CProcessHandle::OpenByName(const std::string& programPath) {
  const DWORD id = FindOpenable(FileNamePart(programPath));
  if (id == 0) return false;
  processId_ = id;
  return true;
}

int CProcessHandle::Run(const std::string& programPath, const std::string& commandLine) {
  const DWORD id = StartDetached(programPath, commandLine, nullptr);
  if (id == 0) return 0;
  processId_ = id;
  return 1;
}

int CProcessHandle::ShowWindowsAt(int left, int top, int right, int bottom, int showCommand) {
  if (processId_ == 0 && !OpenByName(TheSettings().MeasurementProgramPath)) return 0;
  const RECT rect{left, top, right, bottom};
  return ShowTitledWindows(processId_, kMaxProgramWindows, showCommand, true, &rect) ? 1 : 0;
}

// Cuts at backslashes only, unlike FileNamePart: "a/b.exe" comes back whole.
std::string CProcessHandle::GetFileName(const std::string& path) {
  const auto cut = path.rfind('\\');
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

bool CProcessHandle::ShowProgramWindows(int showCommand) {
  if (processId_ == 0 && !OpenByName(TheSettings().MeasurementProgramPath)) return false;
  // Windows being minimised are not brought to the foreground; with any other show command they
  // are.
  return ShowTitledWindows(processId_, 512, showCommand, showCommand != SW_SHOWMINIMIZED, nullptr);
}
