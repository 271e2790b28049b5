// The window endpoint against programs that misbehave: floods of frames that
// declare large sizes, connections that never send, hung programs during a
// search, endpoints left behind, sizes no drawing layer can hold.
#include <gtest/gtest.h>
#include <linux/sockios.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "plat/clock.h"
#include "plat/win.h"
#include "win_test_util.h"

namespace {

using namespace std::chrono_literals;

long ResidentKb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

// Real-time safety net while other threads or programs act.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = 10s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

int ConnectToEndpoint(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// The endpoint has read everything sent on `fd`.
bool AllRead(int fd) {
  int queued = 1;
  return ioctl(fd, SIOCOUTQ, &queued) == 0 && queued == 0;
}

// The endpoint closed `fd` (the read ends without a byte).
bool ClosedByEndpoint(int fd) {
  char byte;
  const ssize_t n = recv(fd, &byte, 1, MSG_DONTWAIT);
  return n == 0 || (n < 0 && errno == ECONNRESET);
}

class ManualClockScope {
 public:
  ManualClockScope() { plat::SetClock(&clock_); }
  ~ManualClockScope() { plat::SetClock(nullptr); }
  plat::ManualClock& clock() { return clock_; }

 private:
  plat::ManualClock clock_;
};

TEST(Endpoint, DeclaredLargeFramesCostOnlyTheBytesSentAndIdleConnectionsEnd) {
  ManualClockScope manual;
  const std::string path = plat::EndpointPath();
  ASSERT_FALSE(path.empty());
  const long before = ResidentKb();
  // More connections than one program may hold, each declaring an almost
  // 64 MiB frame and sending one byte of it.
  std::vector<int> fds;
  for (int i = 0; i < 20; ++i) {
    const int fd = ConnectToEndpoint(path);
    ASSERT_GE(fd, 0);
    const std::uint32_t declared = (64u << 20) - 1;
    char bytes[5];
    std::memcpy(bytes, &declared, 4);
    bytes[4] = 1;
    send(fd, bytes, sizeof bytes, MSG_NOSIGNAL);
    fds.push_back(fd);
  }
  // The first connections are being served; the rest were closed at once.
  ASSERT_TRUE(WaitUntil([&] {
    int settled = 0;
    for (int fd : fds) settled += AllRead(fd) || ClosedByEndpoint(fd);
    return settled == static_cast<int>(fds.size());
  }));
  std::vector<int> served;
  for (int fd : fds)
    if (!ClosedByEndpoint(fd)) served.push_back(fd);
  EXPECT_EQ(served.size(), 16u) << "a program holds at most 16 connections at once";
  EXPECT_LT(ResidentKb() - before, 16 * 1024) << "memory grows with the bytes that arrived, not the declared sizes";

  // A request that does not arrive in time ends its connection.
  manual.clock().Advance(4999);
  for (int fd : served) EXPECT_FALSE(ClosedByEndpoint(fd));
  manual.clock().Advance(1);
  EXPECT_TRUE(WaitUntil([&] {
    for (int fd : served)
      if (!ClosedByEndpoint(fd)) return false;
    return true;
  }));
  for (int fd : fds) close(fd);
  // Served again once the connections are gone.
  wintest::TestWindow window({}, WS_POPUP, nullptr, "plat-endpoint-after-flood");
  plat::WindowSummary summary;
  EXPECT_TRUE(plat::GetWindowSummary(window.hwnd(), &summary));
}

TEST(Endpoint, WindowSidesStayWithinWhatTheDrawingLayerHolds) {
  struct Row {
    const char* name;
    int width, height;
    LONG expectedWidth, expectedHeight;
  };
  // name               asked width, height      kept width, height
  const Row rows[] = {
      {"largest", 32767, 32767, 32767, 32767},
      {"one more", 32768, 32768, 32767, 32767},
      {"far too large", 100000, 100000, 32767, 32767},
      {"negative", -5, -1, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    HWND hwnd = CreateWindowEx(0, wintest::ClassName(), "sized", WS_POPUP, 0, 0, row.width, row.height, nullptr, nullptr,
                               nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    RECT rect;
    GetWindowRect(hwnd, &rect);
    EXPECT_EQ(rect.right - rect.left, row.expectedWidth);
    EXPECT_EQ(rect.bottom - rect.top, row.expectedHeight);
    ASSERT_TRUE(SetWindowPos(hwnd, nullptr, 10, 10, 20, 20, SWP_NOZORDER));
    ASSERT_TRUE(SetWindowPos(hwnd, nullptr, 0, 0, row.width, row.height, SWP_NOZORDER | SWP_NOMOVE));
    GetWindowRect(hwnd, &rect);
    EXPECT_EQ(rect.right - rect.left, row.expectedWidth);
    EXPECT_EQ(rect.bottom - rect.top, row.expectedHeight);
    DestroyWindow(hwnd);
  }
}

std::string HungTitle(pid_t pid) { return "plat-hung-peer-" + std::to_string(pid); }

TEST(EndpointPeer, Run) {
  if (!std::getenv("PLAT_HUNG_PEER")) GTEST_SKIP() << "the second program of the Endpoint search test";
  wintest::TestWindow window({}, WS_POPUP, nullptr, HungTitle(getpid()).c_str());
  for (;;) pause();  // stopped, then killed, by the test
}

TEST(Endpoint, SearchesAnswerAtOnceWhateverOtherProgramsDo) {
  const std::string path = plat::EndpointPath();
  const std::string folder = path.substr(0, path.rfind('/'));
  wintest::TestWindow mine({}, WS_POPUP, nullptr, "plat-endpoint-searcher");

  const pid_t peer = fork();
  ASSERT_GE(peer, 0);
  if (peer == 0) {
    setenv("PLAT_HUNG_PEER", "1", 1);
    execl("/proc/self/exe", "plat_win_tests", "--gtest_filter=EndpointPeer.Run", static_cast<char*>(nullptr));
    _exit(127);
  }
  // The peer goes with the test however it ends: one left pausing would keep
  // the test's output open, and the test runner would wait for it.
  struct Reaper {
    pid_t pid;
    ~Reaper() {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  } reaper{peer};
  HWND peerWindow = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return (peerWindow = FindWindow(nullptr, HungTitle(peer).c_str())) != nullptr; }));
  kill(peer, SIGSTOP);  // hung: its endpoint accepts nothing and answers nothing

  // An endpoint left behind by a program whose id is alive but that does not
  // listen there (an id used again), and one of a program that ended.
  const std::string leftBehind = folder + "/1.sock", ofDeadProgram = folder + "/999999999.sock";
  for (const std::string& stale : {leftBehind, ofDeadProgram}) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, stale.c_str(), sizeof addr.sun_path - 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    close(fd);
  }

  struct Search {
    const char* name;
    std::function<bool()> run;  // true when it found this program's window
  };
  const Search searches[] = {
      {"FindWindow", [] { return FindWindow(nullptr, "plat-endpoint-searcher") != nullptr; }},
      {"ListTopLevelWindows",
       [&] {
         bool found = false;
         for (const auto& s : plat::ListTopLevelWindows()) found = found || s.hwnd == mine.hwnd();
         return found;
       }},
      {"GetWindowText of the hung program's window",
       [&] {
         char text[64];
         return GetWindowText(peerWindow, text, sizeof text) == 0;
       }},
  };
  for (const Search& search : searches) {
    SCOPED_TRACE(search.name);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(search.run());
    // About 100 ms at most; before, each hung program cost 5 s.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
  }
  struct stat st;
  EXPECT_NE(stat(leftBehind.c_str(), &st), 0) << "nobody listens there: it is removed";
  EXPECT_NE(stat(ofDeadProgram.c_str(), &st), 0);
}

}  // namespace
