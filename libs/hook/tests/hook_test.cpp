// The hook posts Ctrl presses and releases to its window from this program's
// own input and, under a virtual X server, from every program of the display.
#include "hook.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "plat/win.h"

// After the platform headers: X11 defines short macro names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

extern char** environ;

namespace {

constexpr UINT kHookMessage = WM_USER + 611;
constexpr const char* kUnderXvfbMarker = "PLMT_HOOK_XVFB_RUN";

// A hidden window that keeps the lParam of each hook message it gets.
class KeyWindow {
 public:
  KeyWindow() {
    WNDCLASS wc{};
    wc.lpfnWndProc = [](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
      if (message == kHookMessage) {
        reinterpret_cast<KeyWindow*>(GetWindowLongPtr(hwnd, GWLP_USERDATA))
            ->codes.push_back(static_cast<DWORD>(lParam));
        return 0;
      }
      return DefWindowProc(hwnd, message, wParam, lParam);
    };
    wc.lpszClassName = "HookTestWindow";
    RegisterClass(&wc);
    hwnd = CreateWindow("HookTestWindow", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    SetWindowLongPtr(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~KeyWindow() { DestroyWindow(hwnd); }
  // Handles what is waiting; the codes seen so far.
  const std::vector<DWORD>& Pump() {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    return codes;
  }

  HWND hwnd = nullptr;
  std::vector<DWORD> codes;
};

TEST(Hook, PostsEachCtrlPressAndReleaseOfThisProgramUntilRemoved) {
  KeyWindow window;
  const HookHandle hook = SetHook(window.hwnd, kHookMessage);
  ASSERT_NE(hook, 0u);
  plat::InjectKey(VK_CONTROL, true);
  plat::InjectKey(VK_CONTROL, true);  // held: the key repeats
  plat::InjectKey('A', true);         // other keys are not posted
  plat::InjectKey('A', false);
  plat::InjectKey(VK_CONTROL, false);
  const std::vector<DWORD> expected{kCtrlPressedCode, kCtrlPressedCode, kCtrlReleasedCode};
  EXPECT_EQ(window.Pump(), expected);

  EXPECT_TRUE(RemoveHook(hook));
  EXPECT_FALSE(RemoveHook(hook));
  plat::InjectKey(VK_CONTROL, true);
  plat::InjectKey(VK_CONTROL, false);
  EXPECT_EQ(window.Pump(), expected);
}

TEST(Hook, NeedsAWindowAndKnowsOnlyItsOwnHandles) {
  EXPECT_EQ(SetHook(nullptr, kHookMessage), 0u);
  EXPECT_FALSE(RemoveHook(0));
  EXPECT_FALSE(RemoveHook(12345));
}

// Runs under a virtual X server (this program starts itself again there): a
// Ctrl key another program of the display presses reaches the hook.
TEST(Hook, SeesCtrlOfTheWholeDisplay) {
  const char* marker = std::getenv(kUnderXvfbMarker);
  if (!marker) {
    if (access("/usr/bin/xvfb-run", X_OK) != 0) GTEST_SKIP() << "no xvfb-run";
    char self[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    std::string filter = "--gtest_filter=Hook.SeesCtrlOfTheWholeDisplay";
    std::string markerEntry = std::string(kUnderXvfbMarker) + "=1";
    std::vector<std::string> env{markerEntry};
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string xvfb = "xvfb-run", a = "-a";
    char* argv[] = {xvfb.data(), a.data(), self, filter.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawnp(&pid, "xvfb-run", nullptr, nullptr, argv, envp.data()), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return;
  }
  KeyWindow window;
  const HookHandle hook = SetHook(window.hwnd, kHookMessage);
  ASSERT_NE(hook, 0u);
  Display* other = XOpenDisplay(nullptr);  // another program of the display
  ASSERT_NE(other, nullptr);
  const KeyCode ctrl = XKeysymToKeycode(other, XK_Control_R);
  XTestFakeKeyEvent(other, ctrl, True, CurrentTime);
  XTestFakeKeyEvent(other, ctrl, False, CurrentTime);
  XSync(other, False);
  XCloseDisplay(other);
  const std::vector<DWORD> expected{kCtrlPressedCode, kCtrlReleasedCode};
  // The hook's thread posts as the X server delivers; the limit is a safety net only.
  for (int waited = 0; window.Pump().size() < expected.size() && waited < 10000; waited += 10) usleep(10000);
  EXPECT_EQ(window.codes, expected);
  EXPECT_TRUE(RemoveHook(hook));
}

}  // namespace
