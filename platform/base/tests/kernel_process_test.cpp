/*
 * Runs real child processes to check how programs are started, found, waited on, terminated and
 * opened through the shell calls, and how named mutexes behave between processes. Small shell
 * scripts and a copy of sleep act as the children, and they report back through exit codes or
 * files in the temporary folder. For the mutex test the executable starts itself again in a helper
 * mode chosen during static initialisation. Files that a test polls for are written under a
 * temporary name and then renamed, because the poller takes existence as completion. Several tests
 * change PATH, XDG_RUNTIME_DIR or the working directory, which are shared by the whole process.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "plat/kernel.h"
#include "temp_folder.h"

namespace {

// The test program doubles as a helper process: started with
// "--plat-child hold-mutex <name> <report file>" it creates the named mutex,
// writes the last error to the report file and stays alive until killed.
std::vector<std::string> OwnArguments() {
  // Static initialisation has no argv, so the arguments come from the kernel. Each one ends in a
  // zero byte there, and splitting on that byte keeps spaces and empty arguments intact.
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::vector<std::string> args;
  std::string arg;
  while (std::getline(in, arg, '\0')) args.push_back(arg);
  return args;
}

int RunAsChildWhenAsked() {
  const auto args = OwnArguments();
  // The five entries are the program, the flag, the mode, the mutex name and the report path; with
  // any other shape the program goes on as a normal test run.
  if (args.size() == 5 && args[1] == "--plat-child" && args[2] == "hold-mutex") {
    HANDLE mutex = CreateMutex(nullptr, TRUE, args[3].c_str());
    // Read at once, before the file work below can change the last error.
    const DWORD error = GetLastError();
    {
      // The report is closed by this scope and then renamed, so the waiting test sees either no
      // file or a complete one. 0xFFFFFFFF stands for a mutex that could not be created.
      std::ofstream report(args[4] + ".part");
      report << (mutex ? error : 0xFFFFFFFFu) << "\n";
    }
    std::rename((args[4] + ".part").c_str(), args[4].c_str());
    // pause returns after a handled signal, so the loop keeps the process, and with it the mutex,
    // alive.
    for (;;) pause();
  }
  return 0;
}
// The initialiser does the work: in helper mode it never returns, so the child does not go on to
// run the tests. In a normal run it yields 0.
[[maybe_unused]] const int kChildMode = RunAsChildWhenAsked();

std::string SelfPath() {
  char path[4096];
  // readlink adds no terminating zero, so the string is built from the returned length. A failure
  // gives an empty path.
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  return std::string(path, n > 0 ? static_cast<std::size_t>(n) : 0);
}

// Polls for a file another process writes; false after ten seconds.
bool AwaitFile(const std::string& path, std::string* content) {
  for (int i = 0; i < 1000; ++i) {
    std::ifstream in(path);
    if (in) {
      // Only the first line is read, and the file is taken as finished as soon as it can be
      // opened. Writers must therefore rename a complete file into place. On a timeout the
      // caller's string is left as it was.
      std::getline(in, *content);
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

class ProcessesTest : public TempFolderTest {};
class NamedMutexTest : public TempFolderTest {};

DWORD ExitCodeOf(HANDLE process) {
  DWORD code = 0;
  // A failed query is recorded as a test failure and the function still returns 0, so the caller
  // carries on.
  EXPECT_TRUE(GetExitCodeProcess(process, &code));
  return code;
}

TEST(Processes, ExitCodeIsStillActiveThenTheProgramsStatus) {
  DWORD pid = 0;
  HANDLE process = plat::StartProcess({"/bin/sh", {"-c", "read never; exit 3"}, {}}, &pid);
  // stdin is /dev/null for a detached program: read fails at once, exit 3 follows.
  ASSERT_NE(process, nullptr);
  EXPECT_EQ(GetProcessId(process), pid);
  EXPECT_EQ(WaitForSingleObject(process, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(ExitCodeOf(process), 3u);
  CloseHandle(process);

  EXPECT_EQ(plat::RunProcessAndWait({"sh", {"-c", "exit 5"}, {}}), 5);  // found on PATH
  // A program that cannot be started gives -1, which sets it apart from the exit status of a
  // program that ran; the reason is in the last error.
  EXPECT_EQ(plat::RunProcessAndWait({"/no/such/program", {}, {}}), -1);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(ProcessesTest, ArgumentsReachTheProgramUnchangedAndNoShellSeesThem) {
  const std::string out = root_ + "/args";
  // Shell characters in an argument stay plain text: nothing expands or runs.
  const std::string tricky = "a b;$(touch " + root_ + "/ran)'\"*";
  // After -c and its script, sh takes the next word as $0. The "sh" fills that place, so "$@"
  // holds just the tricky text and the empty string, each printed on its own line.
  ASSERT_EQ(plat::RunProcessAndWait({"/bin/sh", {"-c", "printf '%s\\n' \"$@\" > " + out, "sh", tricky, ""}, {}}), 0);
  std::ifstream in(out);
  std::string first, second;
  std::getline(in, first);
  std::getline(in, second);
  EXPECT_EQ(first, tricky);
  EXPECT_EQ(second, "");
  // Had any shell expanded the argument, touch would have created this file.
  EXPECT_NE(access((root_ + "/ran").c_str(), F_OK), 0);
}

TEST_F(ProcessesTest, CreateProcessSplitsTheCommandLine) {
  const std::string out = root_ + "/args";
  // Without the C++ escapes the last word is a\\\"b, three backslashes and a quote. By the 2n+1
  // rule with n = 1 this becomes one backslash and a literal quote, a\"b. The script itself is one
  // quoted word with \" around $@.
  std::string commandLine = "/bin/sh -c \"printf '%s|' \\\"$@\\\" > " + out + "\" sh \"two words\" a\\\\\\\"b";
  STARTUPINFO si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  // With no application name given, the program is the first word of the command line. That
  // parameter is a writable buffer, hence data() on a non-const string.
  ASSERT_TRUE(CreateProcess(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, INFINITE), WAIT_OBJECT_0);
  // A zero timeout is enough: once the process has ended, its thread handle must be signalled as
  // well.
  EXPECT_EQ(WaitForSingleObject(pi.hThread, 0), WAIT_OBJECT_0);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  std::string text;
  std::getline(std::ifstream(out), text);
  EXPECT_EQ(text, "two words|a\\\"b|");
}

TEST(Processes, SplitCommandLineRules) {
  struct Case {
    const char* line;
    std::vector<std::string> words;
  } cases[] = {
      {"", {}},
      {"  a   b  ", {"a", "b"}},
      {"\"C:\\Program Files\\x.exe\" /S", {"C:\\Program Files\\x.exe", "/S"}},
      {"a\\\\b c\\d", {"a\\\\b", "c\\d"}},     // backslashes not before a quote stay
      {"\"a\\\\\" b", {"a\\", "b"}},          // 2n backslashes + quote: n, quote ends the group
      {"a\\\"b", {"a\"b"}},                   // 2n+1: n and a literal quote
      {"\"\"", {""}},                         // an empty quoted word is a word
      {"\"say \"\"hi\"\"\"", {"say \"hi\""}},  // doubled quote inside quotes
  };
  for (const auto& c : cases) EXPECT_EQ(plat::SplitCommandLine(c.line), c.words) << c.line;
}

TEST_F(ProcessesTest, FindOpenAndTerminateByName) {
  // A copy of sleep under a name of our own, so that only our process matches.
  // The process id in the name keeps two test runs on one machine apart.
  const std::string name = "PlatSleeper" + std::to_string(getpid());
  const std::string program = root_ + "/" + name;
  {
    // The scope closes the copy before it is started, since Linux refuses to execute a file that
    // is still open for writing.
    std::ifstream src("/bin/sleep", std::ios::binary);
    std::ofstream dst(program, std::ios::binary);
    dst << src.rdbuf();
  }
  ASSERT_EQ(chmod(program.c_str(), 0755), 0);
  DWORD pid = 0;
  HANDLE started = plat::StartProcess({program, {"30"}, {}}, &pid);
  ASSERT_NE(started, nullptr);

  const std::string upper = "PLATSLEEPER" + std::to_string(getpid());
  // Letter case, a leading Windows folder and an .exe ending must all be ignored when names are
  // compared.
  for (const std::string& asked : {"platsleeper" + std::to_string(getpid()), upper + ".EXE", "C:\\Tools\\" + name + ".exe"}) {
    EXPECT_EQ(plat::FindProcessesByName(asked.c_str()), std::vector<DWORD>{pid}) << asked;
  }
  // The name without its last digit must find nothing: whole names are compared, not beginnings.
  EXPECT_TRUE(plat::FindProcessesByName(name.substr(0, name.size() - 1).c_str()).empty());
  const auto ids = plat::ListProcessIds();
  // binary_search needs ascending order, so these checks also depend on the list being sorted.
  EXPECT_TRUE(std::binary_search(ids.begin(), ids.end(), pid));
  EXPECT_TRUE(std::binary_search(ids.begin(), ids.end(), GetCurrentProcessId()));

  // This is a second, independent handle to the running child. What is done through it must show
  // through the first one too.
  HANDLE opened = OpenProcess(PROCESS_ALL_ACCESS, FALSE, pid);
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(ExitCodeOf(opened), STILL_ACTIVE);
  EXPECT_EQ(WaitForSingleObject(opened, 0), WAIT_TIMEOUT);
  EXPECT_TRUE(TerminateProcess(opened, 9));
  // Both handles become signalled, and the code 9 passed to one is read back through the other.
  EXPECT_EQ(WaitForSingleObject(started, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(opened, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(ExitCodeOf(started), 9u);
  EXPECT_FALSE(TerminateProcess(started, 0));  // ended already
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  CloseHandle(opened);
  CloseHandle(started);
  // Once the program has ended, its name no longer matches, even though the file is still in the
  // folder.
  EXPECT_TRUE(plat::FindProcessesByName(name.c_str()).empty());
}

TEST(Processes, OpenProcessOfOthers) {
  EXPECT_EQ(OpenProcess(PROCESS_ALL_ACCESS, FALSE, 0), nullptr);
  // Root may open process 1, so the refusal can only be expected for other users.
  if (geteuid() != 0) {
    // Process 1 belongs to the system: it cannot be opened with full access.
    EXPECT_EQ(OpenProcess(PROCESS_ALL_ACCESS, FALSE, 1), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  }
  // A process this program did not start: waited on through its own watch.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The argument list is variadic, so its end must be a real pointer; a bare integer zero might
    // not have the right size.
    execl("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr));
    // Reached only if execl fails. _exit leaves without running the exit handlers or flushing the
    // buffers inherited from the test program.
    _exit(127);
  }
  HANDLE process = OpenProcess(PROCESS_ALL_ACCESS, FALSE, static_cast<DWORD>(pid));
  ASSERT_NE(process, nullptr);
  EXPECT_EQ(WaitForSingleObject(process, 0), WAIT_TIMEOUT);
  EXPECT_TRUE(TerminateProcess(process, 4));
  EXPECT_EQ(WaitForSingleObject(process, INFINITE), WAIT_OBJECT_0);
  // sleep does not end with 4 by itself, so this is the code handed to TerminateProcess.
  EXPECT_EQ(ExitCodeOf(process), 4u);
  CloseHandle(process);
  // The child was forked here, so the test collects it, after the handle has delivered its result.
  // The return value is ignored because the child may have been collected already.
  waitpid(pid, nullptr, 0);
}

TEST(Processes, ParentOfAStartedProgramIsThisProcess) {
  DWORD child = 0;
  HANDLE process = plat::StartProcess({.program = "/bin/sleep", .args = {"30"}, .workingFolder = {}}, &child);
  ASSERT_NE(process, nullptr);
  EXPECT_EQ(plat::GetParentProcessId(child), GetCurrentProcessId());
  EXPECT_NE(plat::GetParentProcessId(GetCurrentProcessId()), GetCurrentProcessId());
  TerminateProcess(process, 1);
  // The child must have ended before its parent is asked for again, or the expected 0 could still
  // be the id of this process.
  WaitForSingleObject(process, INFINITE);
  CloseHandle(process);
  EXPECT_EQ(plat::GetParentProcessId(child), 0u);  // gone
  EXPECT_EQ(plat::GetParentProcessId(0), 0u);
}

TEST_F(NamedMutexTest, RefusedInASecondProcessAndFreedWhenTheHolderDies) {
  // Set before the child starts, so that it inherits the same runtime folder. The two processes
  // can only meet on the mutex name if they use one folder.
  setenv("XDG_RUNTIME_DIR", root_.c_str(), 1);
  const std::string name = "_Brannix_Palomet_No_1";
  const std::string report = root_ + "/child-report";
  HANDLE child = plat::StartProcess({SelfPath(), {"--plat-child", "hold-mutex", name, report}, {}});
  ASSERT_NE(child, nullptr);
  std::string childError;
  ASSERT_TRUE(AwaitFile(report, &childError));
  EXPECT_EQ(childError, "0");  // the first holder
  struct stat st {};
  ASSERT_EQ(stat((root_ + "/palomet").c_str(), &st), 0);
  // The folder made for the mutexes is open to its owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  HANDLE second = CreateMutex(nullptr, TRUE, name.c_str());
  // An existing mutex still gives a usable handle; only the last error tells the caller that it
  // was not the first.
  EXPECT_NE(second, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_FALSE(ReleaseMutex(second));  // an existing mutex is not given to the creator
  CloseHandle(second);

  // Other names are independent.
  HANDLE other = CreateMutex(nullptr, FALSE, "Local\\another/name");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));

  // The child is killed while holding the mutex and never releases it. Waiting for its end makes
  // sure the name is free before it is asked for again.
  TerminateProcess(child, 0);
  WaitForSingleObject(child, INFINITE);
  CloseHandle(child);
  HANDLE mine = CreateMutex(nullptr, TRUE, name.c_str());
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  // Releasing succeeds because the mutex was new this time, so the request for initial ownership
  // was honoured.
  EXPECT_TRUE(ReleaseMutex(mine));
  // Asked again in this process while the first handle is open: it exists.
  HANDLE again = CreateMutex(nullptr, FALSE, name.c_str());
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  CloseHandle(again);
  CloseHandle(mine);
  CloseHandle(other);
  unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace

namespace {

class ShellTest : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    // Copied now, because setenv may invalidate the text getenv returned.
    savedPath_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    // A stand-in desktop handler that records its arguments, one per line.
    WriteScript("xdg-open", "printf '%s\\n' \"$@\" > " + Path("opened") + ".part; mv " + Path("opened") + ".part " +
                                Path("opened"));
    // The temporary folder goes first, so the script is found ahead of a real xdg-open, while the
    // rest of PATH still supplies sh, mv and printf.
    setenv("PATH", (root_ + ":" + savedPath_).c_str(), 1);
  }
  void TearDown() override {
    setenv("PATH", savedPath_.c_str(), 1);
    TempFolderTest::TearDown();
  }
  void WriteScript(const std::string& name, const std::string& body) {
    // The shebang line lets the kernel start the script directly, and the execute bits set next
    // are needed for that.
    WriteText(name, "#!/bin/sh\n" + body + "\n");
    chmod(Path(name).c_str(), 0755);
  }
  std::string savedPath_;
};

TEST_F(ShellTest, AddressesAndDocumentsGoToTheHandlerAsOneArgument) {
  // A shell would split this at the space, the & and the ; and would run id. The handler writes
  // one argument per line, so finding the whole text on the first line proves it arrived in one
  // piece.
  const std::string url = "http://127.0.0.1/a b?x=1&y=$(id);z";
  ASSERT_TRUE(plat::ShellOpen(url));
  std::string opened;
  ASSERT_TRUE(AwaitFile(Path("opened"), &opened));
  EXPECT_EQ(opened, url);
  // Removed so that the second wait cannot pick up the result of the first.
  std::remove(Path("opened").c_str());

  WriteText("notes.txt", "text");
  // By the ShellExecute convention a result above 32 means success, and lower values are error
  // codes.
  EXPECT_GT(reinterpret_cast<INT_PTR>(ShellExecute(nullptr, "open", Path("notes.txt").c_str(), nullptr, nullptr, 1)), 32);
  ASSERT_TRUE(AwaitFile(Path("opened"), &opened));
  EXPECT_EQ(opened, Path("notes.txt"));
}

TEST_F(ShellTest, ProgramsStartWithTheirParametersAndAHandleWhenAsked) {
  // The script writes its result directly, with no rename, because the test reads it only after
  // the process has ended.
  WriteScript("setup", "printf '%s|' \"$@\" > " + Path("args") + "; exit 6");
  SHELLEXECUTEINFO info{};
  info.cbSize = sizeof info;
  // This flag asks for the process handle in info.hProcess; the caller must then close it.
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  const std::string file = Path("SETUP.exe");  // stands for "setup"; case found by the path resolution
  info.lpFile = file.c_str();
  info.lpParameters = "/VERYSILENT \"two words\"";
  ASSERT_TRUE(ShellExecuteEx(&info));
  ASSERT_NE(info.hProcess, nullptr);
  EXPECT_EQ(WaitForSingleObject(info.hProcess, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(ExitCodeOf(info.hProcess), 6u);
  CloseHandle(info.hProcess);
  EXPECT_EQ(ReadText("args"), "/VERYSILENT|two words|");
}

TEST_F(ShellTest, NamesStartingWithADashAreFilesAndBareNamesRunWhereTheyWereFound) {
  // A document named like an option reaches the handler as a path.
  WriteText("-h", "text");
  // The working directory belongs to the whole process, so it is remembered here and restored at
  // the end.
  char saved[4096];
  ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
  ASSERT_EQ(chdir(root_.c_str()), 0);
  EXPECT_GT(reinterpret_cast<INT_PTR>(ShellExecute(nullptr, "open", "-h", nullptr, nullptr, 1)), 32);
  std::string opened;
  EXPECT_TRUE(AwaitFile(Path("opened"), &opened));
  // The added ./ keeps the handler from reading the name as an option.
  EXPECT_EQ(opened, "./-h");

  // "tool" exists here and along PATH: the one here, which was checked, runs.
  ASSERT_EQ(mkdir(Path("bin").c_str(), 0755), 0);
  WriteScript("bin/tool", "echo path > " + Path("ran"));
  WriteScript("tool", "echo here > " + Path("ran"));
  // bin comes before the temporary folder, so a plain PATH search would start bin/tool and write
  // "path". The text "here" appears only if the file in the working directory ran.
  setenv("PATH", (Path("bin") + ":" + root_ + ":" + savedPath_).c_str(), 1);
  SHELLEXECUTEINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.lpFile = "tool";
  EXPECT_TRUE(ShellExecuteEx(&info));
  if (info.hProcess) {
    WaitForSingleObject(info.hProcess, INFINITE);
    CloseHandle(info.hProcess);
  }
  EXPECT_EQ(ReadText("ran"), "here\n");
  ASSERT_EQ(chdir(saved), 0);
}

TEST_F(ShellTest, MissingFilesAndOtherVerbsFail) {
  EXPECT_EQ(reinterpret_cast<INT_PTR>(ShellExecute(nullptr, nullptr, Path("missing.exe").c_str(), nullptr, nullptr, 1)),
            SE_ERR_FNF);
  WriteText("doc.txt", "x");
  // The document exists, so the verb is the only reason left for this refusal.
  EXPECT_EQ(reinterpret_cast<INT_PTR>(ShellExecute(nullptr, "print", Path("doc.txt").c_str(), nullptr, nullptr, 1)),
            SE_ERR_NOASSOC);
  SHELLEXECUTEINFO info{};
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.lpFile = "";
  EXPECT_FALSE(ShellExecuteEx(&info));
  EXPECT_EQ(info.hProcess, nullptr);
}

}  // namespace
