// Processes: detached start with an argument vector, waitable handles, exit
// codes, termination, and the process list from /proc.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <thread>

#include "kernel_internal.h"
#include "plat/files.h"
#include "plat/kernel.h"

// Starts child processes, opens running ones, and lets callers wait on, query, kill and list them.
// Handles of one process share a ProcessState guarded by the wait mutex, and a map by process id
// lets a later open find that state again. A detached thread watches the process; when it ends,
// the thread records the exit under the mutex and wakes the waiters, which see it through
// ProcessObject::IsSignaled. Listing and parent lookup read /proc and need no handle.
// CreateProcess and the shell functions turn their arguments into a ProcessStart and end up in
// StartProcess.
extern char** environ;

namespace plat {
namespace {

using detail::WaitMutex;
using detail::WakeWaiters;

// Descriptors of a watch on a process this process did not start; shared by the
// watching thread and the process state so neither closes them under the other.
struct ForeignWatch {
  // Stays -1 when the system offers no pidfd; the watcher then polls /proc, and TerminateProcess
  // falls back to the process id.
  int pidfd = -1;
  // An eventfd: one write to it makes the watcher's poll return, which ends its thread.
  int cancel = -1;
  ~ForeignWatch() {
    if (pidfd >= 0) ::close(pidfd);
    if (cancel >= 0) ::close(cancel);
  }
};

// What every handle of one process shares. Fields change under WaitMutex().
struct ProcessState {
  pid_t pid = 0;
  bool exited = false;
  // Means something once `exited` is true; until then GetExitCodeProcess answers STILL_ACTIVE.
  DWORD exitCode = 0;
  bool terminated = false;  // ended by TerminateProcess from here
  DWORD terminateCode = 0;
  std::shared_ptr<ForeignWatch> watch;  // only for processes we did not start
  // Stops the watcher of a foreign process, which may be blocked in poll without a timeout.
  // Nothing is closed here: the watching thread holds its own reference to the ForeignWatch, and
  // whichever side lets go last closes the descriptors.
  ~ProcessState() {
    if (watch) {
      const std::uint64_t one = 1;
      [[maybe_unused]] auto n = ::write(watch->cancel, &one, sizeof one);
    }
  }
};

// Live states by process id, so that OpenProcess on a process we know shares
// its state (and its exit code). Guarded by WaitMutex().
std::map<pid_t, std::weak_ptr<ProcessState>>& knownProcesses() {
  // Allocated and not freed, so detached watcher threads can still use the map while statics are
  // being destroyed at exit.
  static auto* m = new std::map<pid_t, std::weak_ptr<ProcessState>>;
  return *m;
}

// Call with WaitMutex() held, and call WakeWaiters() afterwards. A code given to TerminateProcess
// wins over the one the system reports: after TerminateProcess(h, 7) a killed child reports 7, not
// 137.
void MarkExited(ProcessState& state, DWORD code) {
  state.exited = true;
  state.exitCode = state.terminated ? state.terminateCode : code;
  auto& known = knownProcesses();
  auto it = known.find(state.pid);
  // The id may by now belong to a newer state, so the entry goes only when it still points at this
  // one.
  if (it != known.end() && it->second.lock().get() == &state) known.erase(it);
}

// Waits for a child to end, records its status, then reaps it. The child stays a
// zombie (its id unused) until the state says it has exited, so a kill from
// TerminateProcess never reaches a stranger.
void WatchChild(std::shared_ptr<ProcessState> state) {
  siginfo_t info{};
  int rc;
  do {
    // WNOWAIT reads the status but leaves the zombie in place, which keeps the id reserved until
    // the waitpid below.
    rc = ::waitid(P_PID, static_cast<id_t>(state->pid), &info, WEXITED | WNOWAIT);
  } while (rc != 0 && errno == EINTR);
  DWORD code = 0;
  if (rc == 0) {
    // A normal exit keeps its status; death by a signal becomes 128 plus the signal number, so
    // SIGKILL (9) gives 137. If waitid failed, the code stays 0.
    code = info.si_code == CLD_EXITED ? static_cast<DWORD>(info.si_status) : 128u + static_cast<DWORD>(info.si_status);
  }
  {
    std::lock_guard<std::mutex> lock(WaitMutex());
    MarkExited(*state, code);
  }
  WakeWaiters();
  // Reaps outside the lock and after `exited` is set. From then on TerminateProcess refuses before
  // it reaches kill, so the id may be reused.
  if (rc == 0) ::waitpid(state->pid, nullptr, 0);
}

// The fields of /proc/<pid>/stat that matter here.
struct ProcStat {
  std::string command;  // the (possibly shortened) command name
  char state = 0;
  DWORD parentPid = 0;
  bool Ended() const { return state == 'Z' || state == 'X'; }  // not yet reaped, or being
};

// Reads one line of /proc/<pid>/stat; empty when the process is gone or the line is malformed.
// Takes the id as text, so ListProcesses can pass directory names straight in.
std::optional<ProcStat> ReadProcStat(const std::string& pid) {
  std::ifstream in("/proc/" + pid + "/stat");
  std::string text;
  if (!std::getline(in, text)) return std::nullopt;
  // "pid (command) state ppid ...": the command may itself hold ") ".
  const auto open = text.find('(');
  // Searching from the end finds the real closing bracket: "12 (a) b) S 1 ..." gives the command
  // "a) b", state 'S' and parent 1.
  const auto close = text.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open || close + 2 >= text.size()) {
    return std::nullopt;
  }
  ProcStat stat;
  stat.command = text.substr(open + 1, close - open - 1);
  stat.state = text[close + 2];
  // Starts at the blank after the state letter; strtoul skips it and stops after the parent id.
  stat.parentPid = static_cast<DWORD>(std::strtoul(text.c_str() + close + 3, nullptr, 10));
  return stat;
}

// A zombie counts as ended, although its id still exists and kill(pid, 0) still succeeds on it.
bool ProcessAlive(pid_t pid) {
  const auto stat = ReadProcStat(std::to_string(pid));
  return stat && !stat->Ended();
}

// Watches a process we did not start until it ends or its last handle goes.
void WatchForeign(std::weak_ptr<ProcessState> weak, std::shared_ptr<ForeignWatch> watch, pid_t pid) {
  // The thread holds just a weak reference to the state. A strong one would keep the state alive
  // after the last handle closed, and its destructor could then not signal `cancel`.
  for (;;) {
    pollfd fds[2] = {{watch->cancel, POLLIN, 0}, {watch->pidfd, POLLIN, 0}};
    // Without a pidfd (old kernels) look at the process now and then.
    const int n = ::poll(fds, watch->pidfd >= 0 ? 2 : 1, watch->pidfd >= 0 ? -1 : 20);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Cancellation means that the state is already being destroyed, so there is nobody left to
    // tell.
    if (fds[0].revents) return;
    const bool ended = watch->pidfd >= 0 ? fds[1].revents != 0 : !ProcessAlive(pid);
    if (!ended) continue;
    if (auto state = weak.lock()) {
      {
        std::lock_guard<std::mutex> lock(WaitMutex());
        // The exit status of a process that is not our child cannot be collected here, so the code
        // is 0 unless TerminateProcess supplied one.
        MarkExited(*state, 0);
      }
      WakeWaiters();
    }
    return;
  }
}

// The waitable object behind a process handle. Once exited it stays signaled, and since it keeps
// the default Take, one exit satisfies any number of waits.
class ProcessObject : public detail::Waitable {
 public:
  explicit ProcessObject(std::shared_ptr<ProcessState> state) : state_(std::move(state)) {}
  ~ProcessObject() override {
    // Dropping the last reference runs the state's destructor under the lock that guards it.
    // WaitMutex() is not recursive, so the last reference to a ProcessObject must not be released
    // while holding it.
    std::lock_guard<std::mutex> lock(WaitMutex());
    state_.reset();
  }
  bool IsSignaled(DWORD) const override { return state_->exited; }
  ProcessState& state() { return *state_; }

 private:
  std::shared_ptr<ProcessState> state_;
};

// Maps the errno values that posix_spawn returns to Windows error codes; whatever is not listed
// becomes ERROR_INVALID_PARAMETER.
DWORD ErrorFromErrno(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM:
      return ERROR_ACCESS_DENIED;
    case ENOMEM:
    case EAGAIN:
      return ERROR_NOT_ENOUGH_MEMORY;
    default:
      return ERROR_INVALID_PARAMETER;
  }
}

// The name must be longer than the suffix, so ".exe" alone does not match and callers that cut
// four characters are left with a non-empty name.
bool EndsWithExe(const std::string& name) {
  return name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".exe") == 0;
}

// Either separator counts. This decides between running a given path and searching PATH.
bool HasFolder(const std::string& program) {
  return program.find('/') != std::string::npos || program.find('\\') != std::string::npos;
}

// The file to run: a path resolved as the layer resolves paths, where a
// "name.exe" that does not exist stands for "name".
std::string ProgramFile(const std::string& program) {
  if (!HasFolder(program)) return program;
  std::string path = ResolvePath(program);
  // Strips the suffix only when the name with it is missing and the name without it exists:
  // "tools/View.exe" becomes "tools/View". Otherwise the full path is returned, and the spawn
  // reports the error.
  if (EndsWithExe(path) && ::access(path.c_str(), F_OK) != 0) {
    std::string bare = ResolvePath(program.substr(0, program.size() - 4));
    if (::access(bare.c_str(), F_OK) == 0) return bare;
  }
  return path;
}

// Starts `file` in a session of its own with null standard streams. Returns 0 or an errno value;
// posix_spawn hands the error back rather than setting errno.
int Spawn(const std::string& file, const std::vector<std::string>& argv, const std::string& folder, pid_t* pid) {
  // These pointers borrow from `argv`, which must stay unchanged until the spawn returns. The list
  // ends with the null that exec requires.
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // Closes everything above the standard streams, so the child does not keep this process's files,
  // sockets or locks open.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, ResolvePath(folder).c_str());

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  // Signal masks and ignored signals survive exec. The child therefore starts with nothing blocked
  // and default handling, whatever the calling thread had set.
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  // A file with a folder is run as it stands; posix_spawnp looks a bare name up along PATH.
  const int error = HasFolder(file) ? ::posix_spawn(pid, file.c_str(), &actions, &attr, args.data(), environ)
                                    : ::posix_spawnp(pid, file.c_str(), &actions, &attr, args.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  return error;
}

HANDLE HandleOfState(const std::shared_ptr<ProcessState>& state) { return MakeHandle(new ProcessObject(state)); }

std::string FileNameOf(const std::string& path) {
  auto slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// Splits by the Windows quoting rules. Backslashes are literal unless a quote follows; then each
// pair gives one backslash, and an odd one left over makes the quote literal. For example a\\"b c"
// d gives the two words a\b c and d.
std::vector<std::string> SplitCommandLine(const std::string& commandLine) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  bool quoted = false;
  for (std::size_t i = 0; i < commandLine.size();) {
    const char c = commandLine[i];
    if (c == '\\') {
      std::size_t slashes = 0;
      while (i < commandLine.size() && commandLine[i] == '\\') {
        ++slashes;
        ++i;
      }
      if (i < commandLine.size() && commandLine[i] == '"') {
        word.append(slashes / 2, '\\');
        // An even count leaves the quote unread, so the next round of the loop treats it as an
        // opening or closing quote.
        if (slashes % 2) {
          word += '"';
          ++i;
        }
      } else {
        word.append(slashes, '\\');
      }
      inWord = true;
      continue;
    }
    if (c == '"') {
      // Inside quotes, a doubled quote is one literal quote.
      if (quoted && i + 1 < commandLine.size() && commandLine[i + 1] == '"') {
        word += '"';
        i += 2;
        continue;
      }
      quoted = !quoted;
      // Set on the quote itself, so an empty pair of quotes still yields an empty word.
      inWord = true;
      ++i;
      continue;
    }
    if ((c == ' ' || c == '\t' || c == '\n' || c == '\r') && !quoted) {
      if (inWord) words.push_back(std::move(word));
      word.clear();
      inWord = false;
      ++i;
      continue;
    }
    word += c;
    inWord = true;
    ++i;
  }
  if (inWord) words.push_back(std::move(word));
  return words;
}

// Starts the program and returns a waitable handle, or null with the last error set. The watcher
// thread holds its own reference to the state, so the child is still reaped if the caller closes
// the handle at once.
HANDLE StartProcess(const ProcessStart& start, DWORD* processId) {
  if (start.program.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const std::string file = ProgramFile(start.program);
  std::vector<std::string> argv{file};
  argv.insert(argv.end(), start.args.begin(), start.args.end());
  pid_t pid = 0;
  int error = Spawn(file, argv, start.workingFolder, &pid);
  // A bare "name.exe" missing from PATH is tried again as "name". Names with a folder have had
  // this done by ProgramFile.
  if (error == ENOENT && !HasFolder(file) && EndsWithExe(file)) {
    argv[0] = file.substr(0, file.size() - 4);
    error = Spawn(argv[0], argv, start.workingFolder, &pid);
  }
  if (error != 0) {
    SetLastError(ErrorFromErrno(error));
    return nullptr;
  }
  auto state = std::make_shared<ProcessState>();
  state->pid = pid;
  {
    std::lock_guard<std::mutex> lock(WaitMutex());
    // Registered before the watcher starts: a child that ended at once would otherwise be marked
    // exited first, and its entry would then be added with nobody to remove it.
    knownProcesses()[pid] = state;
  }
  std::thread(WatchChild, state).detach();
  if (processId) *processId = static_cast<DWORD>(pid);
  SetLastError(ERROR_SUCCESS);
  return HandleOfState(state);
}

// Blocks until the program ends and returns its exit code, or -1 when it could not be started.
int RunProcessAndWait(const ProcessStart& start) {
  HANDLE process = StartProcess(start);
  if (!process) return -1;
  WaitForSingleObject(process, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process, &code);
  CloseHandle(process);
  return static_cast<int>(code);
}

// Answers 0 when the process is missing, ended or unreadable.
DWORD GetParentProcessId(DWORD pid) {
  const auto stat = ReadProcStat(std::to_string(pid));
  return stat && !stat->Ended() ? stat->parentPid : 0;
}

std::vector<ProcessEntry> ListProcesses() {
  std::vector<ProcessEntry> entries;
  DIR* proc = ::opendir("/proc");
  if (!proc) return entries;
  while (dirent* entry = ::readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    // Skips entries that are not plain process ids, such as "self", which parses as 0, or names
    // with trailing text.
    if (pid <= 0 || *end) continue;
    const auto stat = ReadProcStat(entry->d_name);
    if (!stat || stat->Ended()) continue;  // gone meanwhile, or ended
    ProcessEntry e{};
    e.pid = static_cast<DWORD>(pid);
    e.parentPid = stat->parentPid;
    char target[4096];
    const ssize_t n = ::readlink((std::string("/proc/") + entry->d_name + "/exe").c_str(), target, sizeof target - 1);
    if (n > 0) {
      e.exePath.assign(target, static_cast<std::size_t>(n));
      const std::string deleted = " (deleted)";
      // Linux appends this mark to the link when the running file has been removed or replaced;
      // without the cut the name would not match in FindProcessesByName.
      if (e.exePath.size() > deleted.size() && e.exePath.ends_with(deleted)) e.exePath.resize(e.exePath.size() - deleted.size());
      e.exeName = FileNameOf(e.exePath);
    } else {
      e.exeName = stat->command;  // another user's process: only its command name is readable
    }
    entries.push_back(std::move(e));
  }
  ::closedir(proc);
  // Callers get ascending ids whatever order the directory was read in.
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.pid < b.pid; });
  return entries;
}

std::vector<DWORD> ListProcessIds() {
  std::vector<DWORD> ids;
  for (const auto& e : ListProcesses()) ids.push_back(e.pid);
  return ids;
}

// Compares file names without regard to folder or case. "C:\x\App.exe" finds processes named
// "App.exe" and "App", while a plain "App" does not find "App.exe".
std::vector<DWORD> FindProcessesByName(const std::string& exeName) {
  std::string wanted = FileNameOf(exeName);
  std::string bare = EndsWithExe(wanted) ? wanted.substr(0, wanted.size() - 4) : wanted;
  std::vector<DWORD> ids;
  if (wanted.empty()) return ids;
  for (const auto& e : ListProcesses()) {
    if (strcasecmp(e.exeName.c_str(), wanted.c_str()) == 0 || strcasecmp(e.exeName.c_str(), bare.c_str()) == 0) {
      ids.push_back(e.pid);
    }
  }
  return ids;
}

// True means that the opener was started, not that it could handle the target. Closing the handle
// does not stop it.
bool ShellOpen(const std::string& target) {
  if (target.empty()) return false;
  // A name that begins with '-' would reach the handler as one of its options.
  const std::string argument = target[0] == '-' ? "./" + target : target;
  HANDLE opener = StartProcess({"xdg-open", {argument}, {}});
  if (!opener) return false;
  CloseHandle(opener);
  return true;
}

}  // namespace plat

// With an application name, the command line supplies only arguments; without one, its first word
// is the program. The caller owns both handles in `processInformation`; without that structure the
// process runs on and its handle is closed.
BOOL CreateProcess(LPCSTR applicationName, LPSTR commandLine, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL,
                   DWORD, LPVOID, LPCSTR currentDirectory, LPSTARTUPINFO, LPPROCESS_INFORMATION processInformation) {
  std::vector<std::string> words = plat::SplitCommandLine(commandLine ? commandLine : "");
  plat::ProcessStart start;
  if (applicationName && *applicationName) {
    start.program = applicationName;
    if (!words.empty()) {
      const std::string first = plat::FileNameOf(words.front());
      const std::string program = plat::FileNameOf(start.program);
      // Command lines usually repeat the program as first word, and StartProcess adds it itself.
      // "/opt/Tool" with "tool -x" passes just "-x"; a first word that names something else is
      // kept as an argument.
      if (strcasecmp(first.c_str(), program.c_str()) == 0) words.erase(words.begin());
    }
  } else {
    if (words.empty()) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    start.program = words.front();
    words.erase(words.begin());
  }
  start.args = std::move(words);
  if (currentDirectory) start.workingFolder = currentDirectory;
  DWORD pid = 0;
  HANDLE process = plat::StartProcess(start, &pid);
  if (!process) return FALSE;
  if (processInformation) {
    processInformation->hProcess = process;
    // No thread handles of other processes here: the second handle is the process's own.
    plat::KernelObject* object = plat::AcquireObject(process);
    // Both handles refer to one object, so a wait on hThread is satisfied when the process ends.
    // Each has to be closed.
    processInformation->hThread = plat::MakeHandle(object);
    processInformation->dwProcessId = pid;
    processInformation->dwThreadId = pid;
  } else {
    CloseHandle(process);
  }
  return TRUE;
}

// Looks first for a state already known, so all handles of a child this process started report its
// real exit code. Otherwise it builds a state with a watcher of its own.
HANDLE OpenProcess(DWORD, BOOL, DWORD processId) {
  const auto pid = static_cast<pid_t>(processId);
  if (pid <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  {
    std::lock_guard<std::mutex> lock(plat::WaitMutex());
    auto& known = plat::knownProcesses();
    auto it = known.find(pid);
    if (it != known.end()) {
      if (auto state = it->second.lock()) return plat::HandleOfState(state);
    }
  }
  if (::kill(pid, 0) != 0) {
    SetLastError(errno == EPERM ? ERROR_ACCESS_DENIED : ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // kill with signal 0 succeeds on a zombie too, so the state in /proc has the last word.
  if (!plat::ProcessAlive(pid)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto watch = std::make_shared<plat::ForeignWatch>();
  // A failure leaves -1, which WatchForeign takes as the signal to poll. The eventfd has no such
  // substitute: without it the watcher could not be stopped.
  watch->pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  watch->cancel = ::eventfd(0, EFD_CLOEXEC);
  if (watch->cancel < 0) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto state = std::make_shared<plat::ProcessState>();
  state->pid = pid;
  state->watch = watch;
  {
    std::lock_guard<std::mutex> lock(plat::WaitMutex());
    plat::knownProcesses()[pid] = state;
  }
  std::thread(plat::WatchForeign, std::weak_ptr<plat::ProcessState>(state), watch, pid).detach();
  return plat::HandleOfState(state);
}

// Declared before the lock, `ref` is destroyed after it. That order matters if it holds the last
// reference, as ~ProcessObject locks the same mutex.
BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode) {
  plat::HandleRef<plat::ProcessObject> ref(process);
  if (!ref || !exitCode) {
    SetLastError(ref ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(plat::WaitMutex());
  *exitCode = ref->state().exited ? ref->state().exitCode : STILL_ACTIVE;
  return TRUE;
}

BOOL TerminateProcess(HANDLE process, UINT exitCode) {
  plat::HandleRef<plat::ProcessObject> ref(process);
  if (!ref) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Held across the kill and the two assignments below. The watcher needs this lock to record the
  // exit, so it cannot do so before the requested code is stored.
  std::lock_guard<std::mutex> lock(plat::WaitMutex());
  plat::ProcessState& state = ref->state();
  if (state.exited) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // A process we did not start is reached through its pidfd, so a recycled id is never hit.
  const int rc = state.watch && state.watch->pidfd >= 0
                     ? static_cast<int>(::syscall(SYS_pidfd_send_signal, state.watch->pidfd, SIGKILL, nullptr, 0))
                     : ::kill(state.pid, SIGKILL);
  if (rc != 0) {
    SetLastError(errno == EPERM ? ERROR_ACCESS_DENIED : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  state.terminated = true;
  state.terminateCode = exitCode;
  return TRUE;
}

DWORD GetProcessId(HANDLE process) {
  plat::HandleRef<plat::ProcessObject> ref(process);
  if (!ref) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  // Read without the lock: the id is set before the first handle exists and does not change.
  return static_cast<DWORD>(ref->state().pid);
}

namespace {

// The shell functions report success as a value above 32; ShellExecuteEx tests for exactly that.
constexpr INT_PTR kShellSuccess = 42;

bool IsAddress(const std::string& target) {
  return target.find("://") != std::string::npos || strncasecmp(target.c_str(), "mailto:", 7) == 0;
}

// The executable a shell start runs, or empty when `file` is not one.
std::string ExecutableOf(const std::string& file) {
  // Tries the name as given, then without ".exe"; the second candidate is empty, and skipped, when
  // there is no such suffix.
  for (const std::string& candidate : {file, plat::EndsWithExe(file) ? file.substr(0, file.size() - 4) : std::string()}) {
    if (candidate.empty()) continue;
    const std::string path = plat::ResolvePath(candidate);
    struct stat st {};
    // A bare name found in the current folder is started from there ("./name"),
    // not looked up again along PATH: one resolution decides what runs.
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0)
      return path.find('/') == std::string::npos ? "./" + path : path;
  }
  return {};
}

// Addresses go to the desktop's opener, executables are started directly, and other existing files
// go to the opener. `process` receives a handle only in the executable case and is null otherwise.
INT_PTR ShellStart(LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory, HANDLE* process) {
  if (process) *process = nullptr;
  if (verb && *verb && strcasecmp(verb, "open") != 0) return SE_ERR_NOASSOC;
  const std::string target = file ? file : "";
  if (target.empty()) return SE_ERR_FNF;
  if (IsAddress(target)) return plat::ShellOpen(target) ? kShellSuccess : SE_ERR_NOASSOC;
  const std::string program = ExecutableOf(target);
  if (program.empty()) {
    const std::string path = plat::ResolvePath(target);
    if (::access(path.c_str(), F_OK) != 0) {
      SetLastError(ERROR_FILE_NOT_FOUND);
      return SE_ERR_FNF;
    }
    return plat::ShellOpen(path) ? kShellSuccess : SE_ERR_NOASSOC;
  }
  HANDLE started = plat::StartProcess(
      {program, plat::SplitCommandLine(parameters ? parameters : ""), directory ? directory : ""});
  // Relies on the last error StartProcess has just set, so no call that may change it belongs in
  // between.
  if (!started) return GetLastError() == ERROR_ACCESS_DENIED ? SE_ERR_ACCESSDENIED : SE_ERR_FNF;
  if (process) {
    *process = started;
  } else {
    CloseHandle(started);
  }
  return kShellSuccess;
}

}  // namespace

HINSTANCE ShellExecute(HWND, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory, INT) {
  return reinterpret_cast<HINSTANCE>(ShellStart(verb, file, parameters, directory, nullptr));
}

BOOL ShellExecuteEx(LPSHELLEXECUTEINFO info) {
  if (!info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  HANDLE process = nullptr;
  const INT_PTR result = ShellStart(info->lpVerb, info->lpFile, info->lpParameters, info->lpDirectory,
                                    (info->fMask & SEE_MASK_NOCLOSEPROCESS) ? &process : nullptr);
  info->hInstApp = reinterpret_cast<HINSTANCE>(result);
  info->hProcess = process;
  return result > 32 ? TRUE : FALSE;
}
