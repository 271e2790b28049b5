// Starting, finding, waiting for and ending outside programs.
#pragma once

#include <string>
#include <vector>

#include "plat/base.h"
#include "plat/win.h"

// One object per task that needs a program: start it detached, run it and
// wait, find it by file name, end it.
class CProcessControl {
 public:
  CProcessControl() = default;
  // Ends nothing.
  virtual ~CProcessControl() = default;
  CProcessControl(const CProcessControl&) = delete;
  CProcessControl& operator=(const CProcessControl&) = delete;

  // Starts the program detached (arguments in `commandLine`); 1 and the id
  // kept when it started, else 0.
  int Start(const std::string& programPath, const std::string& commandLine);
  // Starts the program and blocks until it has ended. 1 once it ended, 0 when
  // it could not be started.
  int RunAndWait(const std::string& programPath, const std::string& commandLine);
  // The id of the first running process with this file name (case ignored)
  // that can be opened with full access; 0 when none. Stores nothing.
  DWORD FindProcessId(const std::string& fileName) const;
  // Looks for a running process with the file name of `programPath`; keeps its id.
  bool OpenByName(const std::string& programPath);
  // Ends the held process with exit code 0 and forgets it, when it can be opened.
  void Terminate();
  // Ends the given process with exit code 0 when it can be opened; 0 does nothing.
  void TerminateById(DWORD processId);
  bool IsStarted() const { return processId_ != 0; }
  DWORD GetProcessId() const { return processId_; }

  // The first top-level window of the process in the system's window order.
  static HWND FindTopWindowOfProcess(DWORD processId);
  // The title (up to 511 characters) of the first top-level window of every
  // process that has one, appended to `titles`. 0 when the process list cannot
  // be taken, else 1.
  static int ListProcessWindowTitles(std::vector<std::string>& titles);

  // The measurement program's windows (by its title in the settings): shown
  // with the command and brought to the front; true when one had the title.
  bool ShowProgramWindows(int showCommand);
  // As ShowProgramWindows, then each matching window is moved to `rect` and repainted.
  bool ShowProgramWindows(int showCommand, const RECT& rect);

 private:
  DWORD processId_ = 0;
};

// The measurement program whose path and window title the settings hold.
class CProcessHandle {
 public:
  CProcessHandle() = default;
  virtual ~CProcessHandle() = default;
  CProcessHandle(const CProcessHandle&) = delete;
  CProcessHandle& operator=(const CProcessHandle&) = delete;

  bool OpenByName(const std::string& programPath);
  // As CProcessControl::Start.
  int Run(const std::string& programPath, const std::string& commandLine);
  // Finds the program when no id is held, then shows each of its top-level
  // windows titled as the settings say (case ignored) with the command, and
  // brings it to the front unless the command minimises. True when at least
  // one window had the title.
  bool ShowProgramWindows(int showCommand);
  // Finds the program when no id is held, then shows each of the first 512
  // top-level windows of it titled as the settings say (case ignored) with
  // the command, placed at the rectangle above the others and brought to the
  // front. 1 when at least one window was placed, else 0.
  int ShowWindowsAt(int left, int top, int right, int bottom, int showCommand);
  // The text after the last backslash; the whole path when it has none.
  static std::string GetFileName(const std::string& path);
  DWORD GetProcessId() const { return processId_; }

 private:
  DWORD processId_ = 0;
  [[maybe_unused]] DWORD reserved_ = 0;
};

namespace process_detail {
// Top-level windows of the process in the system's order, at most `limit`.
std::vector<HWND> TopWindowsOfProcess(DWORD processId, std::size_t limit);
// Starts the program detached; the id of the started process, 0 on failure.
// The measurement program's windows among the first `limit` top-level windows
// of the process, shown with the command (and brought to the front when
// asked); with a rectangle also moved there and repainted. True when one matched.
bool ShowTitledWindows(DWORD processId, std::size_t limit, int showCommand, bool toFront, const RECT* rect);
DWORD StartDetached(const std::string& programPath, const std::string& commandLine, HANDLE* processHandle);
}  // namespace process_detail
