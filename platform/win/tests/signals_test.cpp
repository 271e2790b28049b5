#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <cstdio>

#include "plat/signals.h"
#include "plat/testdriver.h"
#include "win_test_util.h"

namespace {

// The first signal closes the main window through WM_CLOSE; a second one,
// while the close has not ended the program, ends it. (Run in a child of
// its own: the handlers stay installed for the rest of the process.)
TEST(StopSignals, FirstClosesTheMainWindowSecondEndsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(sig);
    EXPECT_EXIT(
        {
          std::atomic<int> closes{0};
          wintest::TestWindow main([&](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
            if (m == WM_CLOSE) {
              ++closes;
              return 0;  // a close path that does not end the program
            }
            return wintest::Default(h, m, wp, lp);
          });
          HWND hwnd = main.hwnd();
          plat::CloseMainWindowOnSignals([hwnd] { return hwnd; });
          raise(sig);
          if (!plat::test::PumpUntil([&] { return closes.load() == 1; })) _exit(3);
          std::fputs("closed once\n", stderr);
          raise(sig);
          for (;;) pause();
        },
        testing::KilledBySignal(sig), "closed once");
  }
}

TEST(StopSignals, WithoutAMainWindowTheSignalEndsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        plat::CloseMainWindowOnSignals([] { return HWND{}; });
        raise(SIGTERM);
        for (;;) pause();
      },
      testing::KilledBySignal(SIGTERM), "");
}

}  // namespace
