// PLMTFileEx against the file server on loopback, time driven by a manual clock.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "FileTransferDialog.h"
#include "PLMTFileEx.h"
#include "fileserver/FileServer.h"
#include "plat/afx.h"
#include "plat/clock.h"
#include "plat/com.h"
#include "plat/files.h"
#include "plat/kernel.h"
#include "plat/win.h"

namespace fs = std::filesystem;

namespace {

// Messages a progress bar received.
std::mutex g_progressLock;
std::vector<std::pair<UINT, LPARAM>> g_progress;  // (message, wParam or lParam)

// The bar lives on the operation's thread while the test reads g_progress from its own, hence the
// lock. The range message carries its data in lParam and the position message in wParam, so each
// entry keeps the one that matters.
LRESULT CALLBACK ProgressProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == 1025 || message == 1026) {
    std::lock_guard<std::mutex> hold(g_progressLock);
    g_progress.emplace_back(message, message == 1025 ? lParam : static_cast<LPARAM>(wParam));
    return 0;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

// A file that cannot be opened reads as an empty string, so a comparison with real content fails
// instead of throwing.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Gives each test its own folder tree, its own running server and a clock that moves only when
// told to. Start brings an operation as far as its session opening and Finish collects the result.
class FileEx : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/fileex-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    base_ = pattern;
    for (const char* folder : {"server", "local", "program/Log", "down"}) fs::create_directories(base_ / folder);
    // Read before the next line moves the program folder into the temporary tree; afterwards the
    // built library could no longer be found this way.
    binFolder_ = plat::GetProgramFolder();  // where the component library is built
    // The error log is written beside the running program, so this sends it to program/Log, where
    // LogLines reads it.
    plat::SetProgramFileForTesting((base_ / "program" / "PLMTMAIN").string());
    // Code that honours this variable then writes into the temporary tree and not into the user's
    // own configuration.
    setenv("XDG_CONFIG_HOME", (base_ / "config").c_str(), 1);
    fileserver::Options options;
    options.root = (base_ / "server").string();
    server_ = std::make_unique<fileserver::FileServer>(options);
    ASSERT_TRUE(server_->Start());
    // The port is asked for after Start, once the server is running, and replaces whatever an
    // earlier test stored.
    PLMTFileEx_SetPort(server_->Port());
    plat::SetClock(&clock_);
    WNDCLASS wc{};
    wc.lpfnWndProc = ProgressProc;
    wc.lpszClassName = "FileExTestProgress";
    RegisterClass(&wc);
    std::lock_guard<std::mutex> hold(g_progressLock);
    // The vector is global and outlives the fixture, so entries from an earlier test must go.
    g_progress.clear();
  }
  void TearDown() override {
    server_->Stop();
    // The clock is a member of the fixture, so the global pointer to it has to be withdrawn before
    // the fixture is destroyed.
    plat::SetClock(nullptr);
    plat::SetProgramFileForTesting("");
    fs::remove_all(base_);
  }

  // Tests that need a working component call this after SetUp. It runs the library's own
  // registration export, found by name.
  void RegisterComponent() {
    HMODULE library = LoadLibrary((binFolder_ + "/libbsFileClientSDK.so").c_str());
    ASSERT_NE(library, nullptr);
    auto registerServer = reinterpret_cast<HRESULT (*)()>(GetProcAddress(library, "DllRegisterServer"));
    ASSERT_EQ(registerServer(), S_OK);
  }

  // Runs `operation` on a thread of its own (as a caller's window thread) and
  // opens its session by moving the clock past timer 0. `withProgress` gives
  // the operation a progress bar of that thread.
  std::future<int> Start(std::function<int(CWnd* progress)> operation, bool withProgress = false) {
    // The thread is detached and may outlive this call, so it shares ownership of the promise
    // through its copied pointer.
    auto result = std::make_shared<std::promise<int>>();
    std::future<int> future = result->get_future();
    {
      std::lock_guard<std::mutex> hold(threadLock_);
      // Without the reset, WaitUntilIdle could find the window of an operation started earlier and
      // take it for the new one.
      operationThread_ = 0;  // the new thread names itself
    }
    std::thread([this, operation, result, withProgress] {
      CoInitialize(nullptr);
      // A window's messages go to the thread that created it, so the bar is made here, where the
      // dialog's modal loop will pump them.
      HWND bar = withProgress ? CreateWindowEx(0, "FileExTestProgress", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                               nullptr, nullptr)
                              : nullptr;
      {
        std::lock_guard<std::mutex> hold(threadLock_);
        operationThread_ = GetCurrentThreadId();
      }
      result->set_value(operation(bar ? CWnd::FromHandle(bar) : nullptr));
      if (bar) DestroyWindow(bar);
      CoUninitialize();
    }).detach();
    // Timer 0 must be set before the clock moves. Advancing first would spend the 500 ms before
    // the timer exists, and the session would never open.
    WaitUntilIdle();
    clock_.Advance(500);
    return future;
  }

  // Waits until the operation's dialog exists and has handled everything so
  // far (its timers are set), by sending it a message it answers from its loop.
  void WaitUntilIdle() {
    HWND dialog = nullptr;
    // Up to 2000 rounds of 5 ms allow about ten seconds of real time for the window to appear.
    for (int i = 0; i < 2000 && !dialog; ++i) {
      DWORD thread;
      {
        std::lock_guard<std::mutex> hold(threadLock_);
        thread = operationThread_;
      }
      if (thread)
        EnumThreadWindows(
            thread,
            [](HWND hwnd, LPARAM found) -> BOOL {
              char name[64] = {};
              GetClassName(hwnd, name, sizeof name);
              // The bar belongs to the same thread and may be listed first. TRUE moves on to the
              // next window, and FALSE below stops at the dialog.
              if (std::string(name) == "FileExTestProgress") return TRUE;
              *reinterpret_cast<HWND*>(found) = hwnd;
              return FALSE;
            },
            reinterpret_cast<LPARAM>(&dialog));
      if (!dialog) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_NE(dialog, nullptr);
    SendMessage(dialog, WM_NULL, 0, 0);
  }

  // The limit is real time, not the manual clock. A hung operation yields -1, which matches
  // neither expected result, 0 or 1.
  static int Finish(std::future<int>& result) {
    if (result.wait_for(std::chrono::seconds(30)) != std::future_status::ready) return -1;
    return result.get();
  }

  // A log that was never created yields no lines, which is what the tests for silent outcomes rely
  // on.
  std::vector<std::string> LogLines() {
    std::vector<std::string> lines;
    std::ifstream in(base_ / "program" / "Log" / "Error.log");
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // Waits until `count` requests starting with `start` arrived.
  void WaitForRequests(const std::string& start, size_t count) {
    for (int i = 0; i < 2000; ++i) {
      size_t seen = 0;
      // rfind with position 0 matches only at the start of the line, and the true or false result
      // is added as 1 or 0. The count covers the server's whole life, so callers pass a running
      // total.
      for (const std::string& line : server_->RequestLog()) seen += line.rfind(start, 0) == 0;
      if (seen >= count) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    FAIL() << "no request " << start;
  }

  fs::path base_;
  std::string binFolder_;
  std::unique_ptr<fileserver::FileServer> server_;
  plat::ManualClock clock_;
  std::mutex threadLock_;
  DWORD operationThread_ = 0;
};

// Runs first, before any test sets the port.
TEST(FileExPort, SessionsUse7085UntilThePortIsSet) {
  static bool ranBefore = false;  // a repeated run in one process finds the port set
  if (ranBefore) GTEST_SKIP() << "the port was set by an earlier run in this process";
  ranBefore = true;
  EXPECT_EQ(PLMTFileEx_Start(), 1);
  EXPECT_EQ(fileex::FileServerPort().load(), 7085);
  EXPECT_EQ(PLMTFileEx_SetPort(7201), 7201);
  EXPECT_EQ(fileex::FileServerPort().load(), 7201);
}

// Runs first in a process that has not loaded the component yet.
TEST_F(FileEx, AComponentThatIsNotRegisteredFailsWithItsLine) {
  CLSID loaded;
  if (SUCCEEDED(plat::ClsidFromProgId("bsFileClientSDK.FileClient", &loaded)))
    GTEST_SKIP() << "an earlier test of this process loaded the component";
  // Start is not used here: the dialog ends inside OnInitDialog, so WaitUntilIdle could find no
  // window to wait for.
  auto result = std::async(std::launch::async, [] {
    CoInitialize(nullptr);
    const int ok = PLMTFileEx_CreateFolder("127.0.0.1", "\\a");
    CoUninitialize();
    return ok;
  });
  EXPECT_EQ(Finish(result), 0);
  ASSERT_EQ(LogLines().size(), 1u);
  EXPECT_NE(LogLines()[0].find("] [Palomet File Client] Can't connect to the COM library!"), std::string::npos);
}

// The rows run in order against one server and build on each other: the created folder receives
// the upload, and the uploaded file is the one downloaded.
TEST_F(FileEx, OperationsAgainstTheServer) {
  RegisterComponent();
  const std::string content(300 * 1024, 'p');
  std::ofstream(base_ / "local" / "doc.ecf", std::ios::binary) << content;
  std::ofstream(base_ / "server" / "exists.txt") << "x";
  const std::string local = (base_ / "local" / "doc.ecf").string();
  const std::string down = (base_ / "down").string();

  const struct {
    const char* name;
    std::function<void(fileserver::FileServer&)> arrange;
    std::function<int(CWnd*)> operation;
    int result;
    const char* logEnd;  // the line's ending, or nullptr for no line
  } rows[] = {
      {"create a folder", nullptr, [](CWnd*) { return PLMTFileEx_CreateFolder("127.0.0.1", "\\DocFiles\\Contents"); }, 1,
       nullptr},
      {"create it again", nullptr, [](CWnd*) { return PLMTFileEx_CreateFolder("127.0.0.1", "\\DocFiles\\Contents"); }, 1,
       nullptr},
      {"upload", nullptr, [&](CWnd* bar) { return PLMTFileEx_Upload("127.0.0.1", local.c_str(), "\\DocFiles\\Contents", bar); },
       1, nullptr},
      {"download", nullptr,
       [&](CWnd* bar) { return PLMTFileEx_Download("127.0.0.1", "\\DocFiles\\Contents\\doc.ecf", down.c_str(), bar); }, 1,
       nullptr},
      {"upload refused by the server (302)", nullptr,
       [&](CWnd* bar) { return PLMTFileEx_Upload("127.0.0.1", local.c_str(), "C:\\Windows", bar); }, 0,
       "파일 업로드 실패(파일명 : LOCAL, 폴더 : C:\\Windows, Error : Access denied)"},
      {"upload refused by the component (212)", nullptr,
       [&](CWnd* bar) { return PLMTFileEx_Upload("127.0.0.1", "/nowhere/x.txt", "\\", bar); }, 0,
       "파일 업로드 실패(파일명 : /nowhere/x.txt, 폴더 : \\, Error : Cannot open file (client))"},
      {"delete a file that is gone (311)", nullptr,
       [](CWnd*) { return PLMTFileEx_DeleteFile("127.0.0.1", "\\missing.txt"); }, 0,
       "파일 삭제  실패(폴더 : \\missing.txt, Error : Cannot delete file (server))"},
      {"delete a file", nullptr, [](CWnd*) { return PLMTFileEx_DeleteFile("127.0.0.1", "\\exists.txt"); }, 1, nullptr},
      {"session rejected", [](fileserver::FileServer& s) { s.RejectSessions(302); },
       [](CWnd*) { return PLMTFileEx_DeleteFile("127.0.0.1", "\\x"); }, 0, nullptr},
  };
  // The log is never cleared between rows, so this holds the number of lines that earlier rows
  // should have left.
  size_t lines = 0;
  for (const auto& row : rows) {
    // Undoes a rejection arranged by an earlier row, so that each row starts with sessions
    // allowed.
    server_->RejectSessions(0);
    if (row.arrange) row.arrange(*server_);
    auto result = Start(row.operation, true);
    EXPECT_EQ(Finish(result), row.result) << row.name;
    const auto log = LogLines();
    if (row.logEnd) {
      ASSERT_EQ(log.size(), lines + 1) << row.name;
      std::string expected = row.logEnd;
      // The temporary path is known only at run time, so the table holds LOCAL as a marker for it.
      if (const size_t at = expected.find("LOCAL"); at != std::string::npos) expected.replace(at, 5, local);
      // Only the ending is compared, because the line begins with the time of writing.
      EXPECT_EQ(log.back().substr(log.back().size() - expected.size()), expected) << row.name;
      // The bracket, 10 characters of date, a comma with a space and 8 of time make 1 + 10 + 2 + 8
      // = 21, so the closing bracket stands at index 21.
      EXPECT_EQ(log.back().find("] [Palomet File Client] "), 21u) << log.back();
      ++lines;
    } else {
      EXPECT_EQ(log.size(), lines) << row.name;
    }
  }
  EXPECT_EQ(ReadFile(base_ / "down" / "doc.ecf"), content);
  EXPECT_FALSE(fs::exists(base_ / "server" / "exists.txt"));

  // Progress: the range before every position, percentages rising to 100.
  std::lock_guard<std::mutex> hold(g_progressLock);
  ASSERT_GE(g_progress.size(), 4u);
  // One progress event sends a range and then a position, and the operations run one after
  // another, so entries come in pairs.
  for (size_t i = 0; i < g_progress.size(); i += 2) {
    EXPECT_EQ(g_progress[i].first, 1025u);
    EXPECT_EQ(g_progress[i].second, 0x00640000);
    EXPECT_EQ(g_progress[i + 1].first, 1026u);
  }
  EXPECT_EQ(g_progress.back().second, 100);
}

// A null bar must neither fail the upload nor send a message anywhere.
TEST_F(FileEx, WithoutAProgressBarNothingIsSent) {
  RegisterComponent();
  std::ofstream(base_ / "local" / "a.bin", std::ios::binary) << std::string(200 * 1024, 'a');
  const std::string local = (base_ / "local" / "a.bin").string();
  auto result = Start([&](CWnd*) { return PLMTFileEx_Upload("127.0.0.1", local.c_str(), "\\", nullptr); });
  EXPECT_EQ(Finish(result), 1);
  std::lock_guard<std::mutex> hold(g_progressLock);
  EXPECT_TRUE(g_progress.empty());
}

TEST_F(FileEx, FolderDeletionCountsOnlyAnAnswerWithinFiveSeconds) {
  RegisterComponent();
  size_t deletions = 0;
  // The limit is 5000 ms: at 4900 the dialog still waits and can take the answer, at exactly 5000
  // the timer ends it.
  for (const auto& [wait, expected] : {std::pair{4900, 1}, std::pair{5000, 0}}) {
    // The first round really deletes the folder, so each round creates it anew.
    fs::create_directories(base_ / "server" / "old" / "inner");
    server_->HoldRepliesFrom("RMDIR");
    auto result = Start([](CWnd*) { return PLMTFileEx_DeleteFolder("127.0.0.1", "\\old"); });
    // The request must have reached the server before the clock moves, otherwise the wait would
    // not be measured against a pending deletion.
    WaitForRequests("RMDIR", ++deletions);
    WaitUntilIdle();  // timer 1 is set
    clock_.Advance(static_cast<std::uint64_t>(wait));
    if (expected == 1) {
      WaitUntilIdle();  // the timer did not end it; now the answer comes
      server_->HoldReplies(false);
      EXPECT_EQ(Finish(result), 1) << wait;
    } else {
      EXPECT_EQ(Finish(result), 0) << wait;  // ended by the timer; the answer comes too late
      server_->HoldReplies(false);
    }
    // Neither a late success nor a timeout writes to the error log.
    EXPECT_TRUE(LogLines().empty());
  }
}

// Each operation has its own dialog, component and sink, and they share only the port. The second
// Start moves the clock again while the first upload may still run, which does no harm because
// uploads set no timer after their session opens.
TEST_F(FileEx, TwoThreadsRunOperationsAtOnce) {
  RegisterComponent();
  std::ofstream(base_ / "local" / "one.bin", std::ios::binary) << std::string(150 * 1024, '1');
  std::ofstream(base_ / "local" / "two.bin", std::ios::binary) << std::string(150 * 1024, '2');
  const std::string one = (base_ / "local" / "one.bin").string();
  const std::string two = (base_ / "local" / "two.bin").string();
  auto first = Start([&](CWnd*) { return PLMTFileEx_Upload("127.0.0.1", one.c_str(), "\\", nullptr); });
  auto second = Start([&](CWnd*) { return PLMTFileEx_Upload("127.0.0.1", two.c_str(), "\\", nullptr); });
  EXPECT_EQ(Finish(first), 1);
  EXPECT_EQ(Finish(second), 1);
  EXPECT_EQ(ReadFile(base_ / "server" / "one.bin"), std::string(150 * 1024, '1'));
  EXPECT_EQ(ReadFile(base_ / "server" / "two.bin"), std::string(150 * 1024, '2'));
}

}  // namespace
