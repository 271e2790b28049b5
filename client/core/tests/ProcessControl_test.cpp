/*
 * Tests starting, finding and ending programs through CProcessControl and CProcessHandle, and
 * showing a program's windows chosen by their title. The process tests launch real programs,
 * mainly a renamed copy of sleep in a temporary folder, and look them up again by name or id. The
 * window tests create hidden windows in the test process and pass its own id to the functions
 * under test. The wanted title and program path come from the process-wide settings, so what a
 * test puts there has to be cleared again afterwards.
 */
#include "ProcessControl.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "GlobalSettings.h"

namespace fs = std::filesystem;

namespace {

// A copy of "sleep" under a name no other test uses, so that finding by name
// sees only the processes this test started.
class ProcessTest : public ::testing::Test {
 protected:
  // mkdtemp writes the folder's real name over the X characters, so the pattern must be a writable
  // array and not a pointer to a literal. The process id in the program's name keeps two test runs
  // on one machine from finding each other's processes.
  void SetUp() override {
    char pattern[] = "/tmp/plmt_proc_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
    name = "plmtsleep" + std::to_string(getpid());
    program = (folder / name).string();
    fs::copy_file("/bin/sleep", program);
    fs::permissions(program, fs::perms::owner_all);
  }
  // Processes still running under the test's name are ended before their folder goes, which covers
  // a test that stopped early at a failed ASSERT. The error_code form of remove_all reports a
  // failure through its argument, so the clean-up does not throw.
  void TearDown() override {
    for (DWORD id : plat::FindProcessesByName(name)) CProcessControl().TerminateById(id);
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
  // No handle for the id counts as already gone. Otherwise the wait lasts at most 10 seconds, and
  // false means the process was still running by then.
  static bool WaitUntilGone(DWORD id) {
    HANDLE process = OpenProcess(PROCESS_ALL_ACCESS, FALSE, id);
    if (!process) return true;
    const bool ended = WaitForSingleObject(process, 10000) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ended;
  }
  fs::path folder;
  std::string name, program;
};

TEST_F(ProcessTest, StartFindAndTerminate) {
  CProcessControl control;
  EXPECT_FALSE(control.IsStarted());
  // The second argument is a whole command line that starts with the program's own name, so sleep
  // gets 30 as its argument and stays alive while the lookups below run.
  ASSERT_EQ(control.Start(program, name + " 30"), 1);
  ASSERT_TRUE(control.IsStarted());
  // The id is copied now because the wait after Terminate needs it, when the control no longer
  // counts as started.
  const DWORD id = control.GetProcessId();

  // An upper-case name must still find the process. The lambda takes unsigned char because toupper
  // is undefined for negative char values.
  std::string upper = name;
  std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
  EXPECT_EQ(control.FindProcessId(upper), id);
  CProcessControl finder;
  // This folder is not where the program lies, yet the process is found: only the part after the
  // last backslash is compared.
  EXPECT_TRUE(finder.OpenByName("C:\\Program Files\\Tools\\" + name));
  EXPECT_EQ(finder.GetProcessId(), id);

  control.Terminate();
  EXPECT_FALSE(control.IsStarted());
  ASSERT_TRUE(WaitUntilGone(id));
  EXPECT_EQ(control.FindProcessId(name), 0u);
  EXPECT_FALSE(CProcessControl().OpenByName(program));
}

TEST_F(ProcessTest, TerminateAfterProgramEndedKeepsTheId) {
  CProcessControl control;
  // This program ends by itself almost at once. Waiting for that first makes sure Terminate meets
  // a process that is already gone, and the id must survive the call.
  ASSERT_EQ(control.Start(program, "0"), 1);
  const DWORD id = control.GetProcessId();
  ASSERT_TRUE(WaitUntilGone(id));
  control.Terminate();
  EXPECT_EQ(control.GetProcessId(), id);
  control.TerminateById(0);  // nothing to do
}

TEST_F(ProcessTest, StartOfMissingProgramFails) {
  CProcessControl control;
  // A program that can't be started gives 0 and leaves the object as if nothing had been launched,
  // with process id 0 for CProcessHandle.
  EXPECT_EQ(control.Start((folder / "missing").string(), ""), 0);
  EXPECT_FALSE(control.IsStarted());
  CProcessHandle handle;
  EXPECT_EQ(handle.Run((folder / "missing").string(), ""), 0);
  EXPECT_EQ(handle.GetProcessId(), 0u);
}

TEST_F(ProcessTest, RunAndWaitReturnsOnceTheProgramEnded) {
  // The shell creates the marker only after sleeping 0.2 seconds. If RunAndWait came back early,
  // the file would not exist yet at the check below.
  const fs::path marker = folder / "done";
  CProcessControl control;
  // The program's exit code does not matter; the wait is on the process.
  EXPECT_EQ(control.RunAndWait("/bin/sh", "sh -c \"sleep 0.2; touch '" + marker.string() + "'; exit 3\""), 1);
  EXPECT_TRUE(fs::exists(marker));
  EXPECT_EQ(control.RunAndWait((folder / "missing").string(), ""), 0);
}

// Windows of this test process stand in for the measurement program's.
class ProgramWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "ProcessTestWindow";
    RegisterClass(&wc);
    // The settings object is shared by the whole process, so TearDown clears this title before
    // other tests run.
    TheSettings().MeasurementProgramTitle = "Gauge Reader";
  }
  void TearDown() override {
    // The functions under test look at all top windows of this process, so a window left over here
    // would turn up in the next test's results.
    for (HWND hwnd : windows) DestroyWindow(hwnd);
    TheSettings().MeasurementProgramTitle.clear();
  }
  HWND Make(const char* title) {
    // Without WS_VISIBLE in the style the window starts hidden. A test can therefore tell from
    // IsWindowVisible which windows the code under test has shown.
    HWND hwnd = CreateWindowEx(0, "ProcessTestWindow", title, WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr,
                               nullptr);
    windows.push_back(hwnd);
    return hwnd;
  }
  std::vector<HWND> windows;
};

TEST_F(ProgramWindowsTest, ShowsOnlyWindowsWithTheProgramTitle) {
  // Title and setting differ only in case, and the window must still match.
  HWND match = Make("GAUGE reader");
  HWND other = Make("Something else");
  ASSERT_TRUE(match && other);
  EXPECT_EQ(CProcessControl::FindTopWindowOfProcess(GetCurrentProcessId()) != nullptr, true);

  EXPECT_TRUE(process_detail::ShowTitledWindows(GetCurrentProcessId(), 512, SW_SHOWMINIMIZED, false, nullptr));
  EXPECT_TRUE(IsIconic(match));
  EXPECT_TRUE(IsWindowVisible(match));
  EXPECT_FALSE(IsWindowVisible(other));

  // The same window is now restored from its minimized state, and with true as the fourth argument
  // it must also end as the foreground window.
  EXPECT_TRUE(process_detail::ShowTitledWindows(GetCurrentProcessId(), 512, SW_SHOWNORMAL, true, nullptr));
  EXPECT_FALSE(IsIconic(match));
  EXPECT_EQ(GetForegroundWindow(), match);

  TheSettings().MeasurementProgramTitle = "Not there";
  EXPECT_FALSE(process_detail::ShowTitledWindows(GetCurrentProcessId(), 512, SW_SHOW, true, nullptr));
}

TEST_F(ProgramWindowsTest, PlacedWindowsTakeTheRectangleAndTheLaterEndsInFront) {
  HWND first = Make("Gauge Reader");
  HWND second = Make("gauge READER");
  // This title begins with the wanted one but is longer. It must stay hidden, so a match on the
  // beginning alone is not enough.
  HWND other = Make("Gauge Reader 2");
  // The window placed later in the system's order ends in front.
  HWND laterPlaced = nullptr;
  for (HWND hwnd : process_detail::TopWindowsOfProcess(GetCurrentProcessId(), 512))
    if (hwnd == first || hwnd == second) laterPlaced = hwnd;
  // A RECT holds edges, not sizes: 330 - 10 gives the width 320 and 260 - 20 the height 240
  // checked below.
  const RECT rect{10, 20, 330, 260};
  ASSERT_TRUE(process_detail::ShowTitledWindows(GetCurrentProcessId(), 512, SW_SHOW, true, &rect));
  for (HWND placed : {first, second}) {
    RECT at{};
    GetWindowRect(placed, &at);
    EXPECT_EQ(at.left, 10);
    EXPECT_EQ(at.top, 20);
    EXPECT_EQ(at.right - at.left, 320);
    EXPECT_EQ(at.bottom - at.top, 240);
    EXPECT_TRUE(IsWindowVisible(placed));
  }
  EXPECT_EQ(GetForegroundWindow(), laterPlaced);
  EXPECT_FALSE(IsWindowVisible(other));
}

TEST_F(ProgramWindowsTest, OnlyTheFirst512WindowsCount) {
  HWND titled = Make("Gauge Reader");
  // The titled window must come after the 512 fillers in the listing, at index 512. A limit of 512
  // then stops just short of it and 513 reaches it, which shows that the limit counts windows of
  // any title.
  for (int i = 0; i < 512; ++i) Make("filler");
  const std::vector<HWND> order = process_detail::TopWindowsOfProcess(GetCurrentProcessId(), 100000);
  const auto at = std::find(order.begin(), order.end(), titled);
  ASSERT_NE(at, order.end());
  ASSERT_GE(at - order.begin(), 512) << "the titled window is found after 512 others";
  const RECT rect{0, 0, 100, 100};
  EXPECT_FALSE(process_detail::ShowTitledWindows(GetCurrentProcessId(), 512, SW_SHOW, true, &rect));
  EXPECT_FALSE(IsWindowVisible(titled));
  EXPECT_TRUE(process_detail::ShowTitledWindows(GetCurrentProcessId(), 513, SW_SHOW, true, &rect));
}

TEST(ProcessHandleTest, FileNameIsTheTextAfterTheLastBackslash) {
  EXPECT_EQ(CProcessHandle::GetFileName("C:\\Gauge\\reader.exe"), "reader.exe");
  EXPECT_EQ(CProcessHandle::GetFileName("reader.exe"), "reader.exe");
  // A path ending in a backslash has an empty file name, and a forward slash does not separate, so
  // the last path comes back whole.
  EXPECT_EQ(CProcessHandle::GetFileName("C:\\Gauge\\"), "");
  EXPECT_EQ(CProcessHandle::GetFileName("/opt/gauge/reader"), "/opt/gauge/reader");
}

TEST_F(ProgramWindowsTest, TitlesOfProcessWindowsAreListed) {
  Make("Gauge Reader");
  std::vector<std::string> titles;
  EXPECT_EQ(CProcessControl::ListProcessWindowTitles(titles), 1);
  EXPECT_FALSE(titles.empty());
}

TEST(ProcessHandleTest, ShowWindowsOfAProgramNotRunning) {
  // No process has this name, so both calls must report that nothing was shown. The path is
  // cleared at the end because the settings outlive the test.
  TheSettings().MeasurementProgramPath = "C:\\Gauge\\no-such-gauge-program.exe";
  CProcessHandle handle;
  EXPECT_FALSE(handle.ShowProgramWindows(SW_SHOW));
  EXPECT_EQ(handle.ShowWindowsAt(0, 0, 100, 100, SW_SHOW), 0);
  TheSettings().MeasurementProgramPath.clear();
}

}  // namespace
