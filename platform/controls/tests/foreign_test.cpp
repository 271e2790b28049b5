// What another program of the same user can do to this program's controls:
// the test binary starts itself again as that program (ForeignPeer.Run).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "ctl_test_util.h"
#include "plat/controls.h"

namespace {

constexpr UINT kPeerDone = WM_APP + 40;

TEST(ForeignPeer, Run) {
  const char* handles = std::getenv("PLAT_FOREIGN_TARGETS");
  if (!handles) GTEST_SKIP() << "the second program of the ForeignControls test";
  std::istringstream in(handles);
  std::string host, bar, password, plain;
  in >> host >> bar >> password >> plain;
  const HWND hostWnd = plat::WindowHandleFromString(host), barWnd = plat::WindowHandleFromString(bar);
  const HWND passwordWnd = plat::WindowHandleFromString(password), plainWnd = plat::WindowHandleFromString(plain);

  // Control messages take addresses: sent or posted from here they are refused.
  struct Row {
    const char* name;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
  };
  const Row refused[] = {
      {"range into a chosen address", PBM_GETRANGE, TRUE, 0x10000},
      {"new range", PBM_SETRANGE32, 7, 9},
      {"new position", PBM_SETPOS, 60, 0},
      {"registered message", RegisterWindowMessage("plat-foreign-test"), 0, 0},
  };
  for (const Row& row : refused) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(SendMessage(barWnd, row.msg, row.wParam, row.lParam), 0);
    EXPECT_FALSE(PostMessage(barWnd, row.msg, row.wParam, row.lParam));
  }

  // A password edit's text and its length stay in its program; other texts do not.
  char text[64] = "untouched";
  EXPECT_EQ(GetWindowText(passwordWnd, text, sizeof text), 0);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(SendMessage(passwordWnd, WM_GETTEXTLENGTH, 0, 0), 0);
  EXPECT_EQ(GetWindowText(plainWnd, text, sizeof text), 7);
  EXPECT_STREQ(text, "visible");

  // Application messages to the program's own windows still arrive.
  EXPECT_TRUE(PostMessage(hostWnd, kPeerDone, 0, 0));
}

TEST(ForeignControls, ControlMessagesAndPasswordTextAreRefusedToAnotherProgram) {
  ctltest::Host host;
  const HWND bar = host.Add(PROGRESS_CLASS, "", 0, 10, 10, 200, 20, 900);
  SendMessage(bar, PBM_SETRANGE32, 0, 100);
  SendMessage(bar, PBM_SETPOS, 25, 0);
  const HWND password = host.Add(WC_EDIT, "s3cret", ES_PASSWORD, 10, 40, 200, 20, 901);
  const HWND plain = host.Add(WC_EDIT, "visible", 0, 10, 70, 200, 20, 902);
  bool peerDone = false;
  // The host's own messages come through the parent's window procedure.
  const LONG_PTR hostProc = GetWindowLongPtr(host.hwnd(), GWLP_WNDPROC);
  static bool* done = nullptr;
  static WNDPROC original = nullptr;
  done = &peerDone;
  original = reinterpret_cast<WNDPROC>(hostProc);
  SetWindowLongPtr(host.hwnd(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                     if (m == kPeerDone) *done = true;
                     return CallWindowProc(original, h, m, w, l);
                   }));

  const std::string targets = plat::WindowHandleToString(host.hwnd()) + " " + plat::WindowHandleToString(bar) + " " +
                              plat::WindowHandleToString(password) + " " + plat::WindowHandleToString(plain);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setenv("PLAT_FOREIGN_TARGETS", targets.c_str(), 1);
    execl("/proc/self/exe", "plat_controls_tests", "--gtest_filter=ForeignPeer.Run", static_cast<char*>(nullptr));
    _exit(127);
  }
  EXPECT_TRUE(plat::PumpUntil([&] { return peerDone; }, 30000));
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "a check of the other program failed";

  // Nothing the other program sent reached the bar.
  PBRANGE range{};
  SendMessage(bar, PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range));
  EXPECT_EQ(range.iLow, 0);
  EXPECT_EQ(range.iHigh, 100);
  EXPECT_EQ(SendMessage(bar, PBM_GETPOS, 0, 0), 25);
  char text[32];
  EXPECT_EQ(GetWindowText(password, text, sizeof text), 6) << "this program still reads its own password edit";
  SetWindowLongPtr(host.hwnd(), GWLP_WNDPROC, hostProc);
}

}  // namespace
