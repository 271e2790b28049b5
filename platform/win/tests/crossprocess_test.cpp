// Two programs talking through their window endpoints: the test binary starts
// itself again as the second program (CrossProcessPeer.Run).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "plat/testdriver.h"
#include "plat/win.h"
#include "win_test_util.h"

using wintest::TestWindow;

namespace {

constexpr UINT kQuit = WM_USER + 5;
constexpr UINT kTrySecondSend = WM_USER + 6;
constexpr UINT kSecondSendDone = WM_USER + 7;

// The pid in each title lets either program work out the other's title, the parent from what fork
// returned and the peer from getppid(), and keeps runs at the same time apart.
std::string PeerTitle(pid_t pid) { return "plat-peer-window-" + std::to_string(pid); }
std::string ParentTitle(pid_t pid) { return "plat-parent-window-" + std::to_string(pid); }

// Body of the second program. Without PLAT_WIN_PEER it skips itself, so a plain run of the whole
// binary is unaffected. Failures here reach the parent only through the exit status.
TEST(CrossProcessPeer, Run) {
  const char* peer = std::getenv("PLAT_WIN_PEER");
  if (!peer) GTEST_SKIP() << "the second program of the CrossProcess tests";
  HWND parent = plat::WindowHandleFromString(peer);
  ASSERT_NE(parent, nullptr);
  std::string reply;
  bool quit = false, trySecond = false;
  TestWindow me(
      [&](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        // Runs while the SendMessage below is still waiting, because the parent sends its reply
        // from inside its own handler. The parent adds 1 to the 41 returned here, which gives the
        // 42 expected below.
        if (m == WM_COPYDATA) {
          auto* cds = reinterpret_cast<COPYDATASTRUCT*>(lp);
          reply.assign(static_cast<const char*>(cds->lpData), cds->cbData);
          return 41;
        }
        if (m == kQuit) quit = true;
        if (m == kTrySecondSend) trySecond = true;
        return wintest::Default(h, m, wp, lp);
      },
      WS_POPUP, nullptr, PeerTitle(getpid()).c_str());
  char hello[] = "hello";
  // The size of 5 leaves out the terminating null, so receivers must build the string from pointer
  // and length.
  COPYDATASTRUCT cds{77, 5, hello};
  EXPECT_EQ(SendMessage(parent, WM_COPYDATA, reinterpret_cast<WPARAM>(me.hwnd()), reinterpret_cast<LPARAM>(&cds)), 42);
  EXPECT_EQ(reply, "reply");
  // A search asks every program and waits briefly: a loaded machine may make
  // one miss a program, so it is asked again.
  EXPECT_TRUE(plat::PumpUntil([&] { return FindWindow(nullptr, ParentTitle(getppid()).c_str()) == parent; }, 30000));
  // A system message whose parameter is an address of ours is refused there.
  char text[] = "changed";
  // The parent later checks that its title is unchanged; the 0 here is only half of the proof.
  EXPECT_EQ(SendMessage(parent, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)), 0);
  // The parent posts this only after its filter is in place. Sending earlier would let the second
  // copy through.
  ASSERT_TRUE(plat::PumpUntil([&] { return trySecond; }, 30000));
  // Now the parent refuses copy data from us.
  EXPECT_EQ(SendMessage(parent, WM_COPYDATA, reinterpret_cast<WPARAM>(me.hwnd()), reinterpret_cast<LPARAM>(&cds)), 0);
  EXPECT_TRUE(PostMessage(parent, kSecondSendDone, 0, 0));
  // The window has to outlive the embedding steps, so the peer keeps pumping until it is told to
  // quit.
  ASSERT_TRUE(plat::PumpUntil([&] { return quit; }, 30000));
}

TEST(CrossProcess, CopyDataWithNestedReplyFindByTitleRefusalAndEmbedding) {
  DWORD senderPid = 0;
  std::string received;
  ULONG_PTR receivedTag = 0;
  int copies = 0;
  bool secondDone = false;
  TestWindow parent(
      [&](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_COPYDATA) {
          ++copies;
          senderPid = plat::GetSendingProcessId();
          auto* cds = reinterpret_cast<COPYDATASTRUCT*>(lp);
          received.assign(static_cast<const char*>(cds->lpData), cds->cbData);
          receivedTag = cds->dwData;
          // Answer with a send of our own while the peer waits for us.
          char text[] = "reply";
          COPYDATASTRUCT back{1, 5, text};
          // For WM_COPYDATA wParam holds the sender's window, so the reply goes straight back to
          // the peer.
          return SendMessage(reinterpret_cast<HWND>(wp), WM_COPYDATA, reinterpret_cast<WPARAM>(h),
                             reinterpret_cast<LPARAM>(&back)) + 1;
        }
        if (m == kSecondSendDone) secondDone = true;
        return wintest::Default(h, m, wp, lp);
      },
      WS_POPUP, nullptr, ParentTitle(getpid()).c_str());

  const std::string handle = plat::WindowHandleToString(parent.hwnd());
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child replaces itself at once, taking only the handle string along in the environment. If
  // execl fails, _exit ends the copy without running the parent's destructors or exit handlers.
  if (child == 0) {
    setenv("PLAT_WIN_PEER", handle.c_str(), 1);
    execl("/proc/self/exe", "plat_win_tests", "--gtest_filter=CrossProcessPeer.Run", static_cast<char*>(nullptr));
    _exit(127);
  }
  // Pumping, rather than plain waiting, lets this thread serve the peer's send.
  ASSERT_TRUE(plat::PumpUntil([&] { return copies == 1; }, 30000));
  EXPECT_EQ(senderPid, static_cast<DWORD>(child));
  EXPECT_EQ(received, "hello");
  EXPECT_EQ(receivedTag, 77u);

  HWND peer = nullptr;
  ASSERT_TRUE(plat::PumpUntil([&] { return (peer = FindWindow(nullptr, PeerTitle(child).c_str())) != nullptr; }, 30000));
  EXPECT_EQ(plat::WindowHandleProcess(peer), static_cast<DWORD>(child));
  DWORD pid = 0;
  EXPECT_NE(GetWindowThreadProcessId(peer, &pid), 0u);
  EXPECT_EQ(pid, static_cast<DWORD>(child));
  char text[64];
  EXPECT_EQ(GetWindowText(peer, text, sizeof text), static_cast<int>(PeerTitle(child).size()));
  EXPECT_EQ(PeerTitle(child), text);
  bool listed = false;
  for (const auto& s : plat::ListTopLevelWindows()) listed = listed || (s.hwnd == peer && s.processId == static_cast<DWORD>(child));
  EXPECT_TRUE(listed);

  // Returning false refuses a message. Only the child's WM_COPYDATA is blocked, so its
  // kSecondSendDone still arrives.
  plat::SetForeignMessageFilter([child](DWORD from, HWND, UINT msg) { return !(from == static_cast<DWORD>(child) && msg == WM_COPYDATA); });
  EXPECT_TRUE(PostMessage(peer, kTrySecondSend, 0, 0));
  ASSERT_TRUE(plat::PumpUntil([&] { return secondDone; }, 30000));
  // The peer posts kSecondSendDone after its second send has returned, so an accepted copy would
  // already have been counted.
  EXPECT_EQ(copies, 1);
  EXPECT_EQ(plat::test::Text(parent.hwnd()), ParentTitle(getpid()));
  plat::SetForeignMessageFilter({});

  // Embed the other program's window: drop its frame, adopt it, place it.
  const LONG_PTR style = GetWindowLongPtr(peer, GWL_STYLE);
  // WS_CHILD and WS_POPUP exclude each other, so one is cleared as the other is set. The call
  // returns the style from before the change.
  EXPECT_EQ(SetWindowLongPtr(peer, GWL_STYLE, (style & ~(WS_POPUP | WS_CAPTION | WS_THICKFRAME)) | WS_CHILD), style);
  EXPECT_TRUE(GetWindowLongPtr(peer, GWL_STYLE) & WS_CHILD);
  EXPECT_EQ(SetParent(peer, parent.hwnd()), GetDesktopWindow());
  EXPECT_TRUE(SetWindowPos(peer, nullptr, 5, 6, 120, 110, SWP_NOZORDER | SWP_NOACTIVATE));
  // ShowWindow reports the earlier visibility: the peer was created without WS_VISIBLE, hence
  // false.
  EXPECT_FALSE(ShowWindow(peer, SW_SHOW));
  // A child's position counts from its parent's client area, so (5, 6) must appear on screen at
  // the client origin plus 5 and 6.
  POINT origin{0, 0};
  ClientToScreen(parent.hwnd(), &origin);
  const RECT placed = plat::test::ScreenRect(peer);
  EXPECT_EQ(placed.left, origin.x + 5);
  EXPECT_EQ(placed.top, origin.y + 6);
  EXPECT_EQ(placed.right - placed.left, 120);
  EXPECT_EQ(FindWindow(nullptr, PeerTitle(child).c_str()), nullptr);  // no longer top-level
  // Detaching returns the old parent and makes the window top-level again, so the title search
  // finds it once more.
  EXPECT_EQ(SetParent(peer, nullptr), parent.hwnd());
  EXPECT_TRUE(plat::PumpUntil([&] { return FindWindow(nullptr, PeerTitle(child).c_str()) == peer; }, 30000));

  EXPECT_TRUE(PostMessage(peer, kQuit, 0, 0));
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  // Zero means that the peer's own expectations held too, since a failed test makes the binary
  // exit with another code.
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The handle now names a window of an ended process; a send to it must come back with 0.
  EXPECT_FALSE(IsWindow(peer));
  EXPECT_EQ(SendMessage(peer, WM_USER, 0, 0), 0);
}

}  // namespace
