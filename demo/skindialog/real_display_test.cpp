// The skinned demo on a real (virtual) X server with the SDL display: every
// skinned button and the slider are shown at start and after a click, pixel
// for pixel as the headless rendering draws them, and SIGTERM closes the demo
// through its normal close path.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdio>
#include <string>

#include "real_display_util.h"

namespace {

constexpr const char* kTitle = "Skinned dialog";
// The rows of the buttons and of the slider, in window coordinates.
constexpr RECT kButtons{0, 40, 300, 100};
constexpr RECT kSlider{0, 140, 300, 180};
constexpr POINT kFirstButton{45, 70};

TEST(SkinDialogUnderXvfb, EveryCasePasses) {
  if (!realdisplay::HaveXvfb()) GTEST_SKIP() << "xvfb-run is not installed";
  EXPECT_EQ(realdisplay::RunUnderXvfb("SkinDialogRealDisplay.*"), 0);
}

TEST(SkinDialogRealDisplay, ButtonsShowAtStartAndAfterAClickAsHeadless) {
  if (!realdisplay::UnderXvfb()) GTEST_SKIP() << "runs inside SkinDialogUnderXvfb.EveryCasePasses";
  const std::string shot = testing::TempDir() + "/skindialog_headless_" + std::to_string(getpid()) + ".png";
  ASSERT_EQ(realdisplay::Wait(realdisplay::Start({SKINDIALOG_PATH, "--screenshot", shot}, {"PLMT_DISPLAY=headless"})), 0);
  plat::Image headless;
  ASSERT_TRUE(plat::LoadImageFile(shot, &headless));
  std::remove(shot.c_str());

  realdisplay::XServer x;
  ASSERT_TRUE(x.ok());
  const pid_t demo = realdisplay::Start({SKINDIALOG_PATH});
  ASSERT_GT(demo, 0);
  RECT r{};
  ASSERT_TRUE(realdisplay::Eventually([&] { return x.FindWindow(kTitle, &r); }));
  auto showsTheSkin = [&] {
    const plat::Image shown = x.Capture(r);
    return shown.width == headless.width && realdisplay::SamePixels(shown, headless, kButtons) &&
           realdisplay::SamePixels(shown, headless, kSlider);
  };
  EXPECT_TRUE(realdisplay::Eventually(showsTheSkin)) << "at start";

  const plat::Image before = x.Capture(r);
  x.Click(r.left + kFirstButton.x, r.top + kFirstButton.y);
  x.MovePointer(r.right + 50, r.bottom + 50);  // off the buttons: no hover picture
  const RECT status{20, 110, 320, 130};
  EXPECT_TRUE(realdisplay::Eventually([&] { return !realdisplay::SamePixels(x.Capture(r), before, status); }))
      << "the click reached the dialog";
  EXPECT_TRUE(realdisplay::Eventually(showsTheSkin)) << "after a click";

  kill(demo, SIGTERM);
  EXPECT_EQ(realdisplay::Wait(demo), 0);  // closed through WM_CLOSE, not killed
  EXPECT_FALSE(x.FindWindow(kTitle, nullptr));
}

// Without a display and without --screenshot the demo says once how to stop
// it, and SIGTERM closes it through its normal close path.
TEST(SkinDialogHeadless, RunWithoutScreenshotSaysHowToStop) {
  const std::string log = testing::TempDir() + "/skindialog_stderr_" + std::to_string(getpid()) + ".txt";
  const pid_t demo = realdisplay::Start({SKINDIALOG_PATH}, {"PLMT_DISPLAY=headless"}, log);
  ASSERT_GT(demo, 0);
  auto said = [&] {
    std::string text;
    if (FILE* f = std::fopen(log.c_str(), "r")) {
      char buffer[4096];
      size_t n;
      while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
      std::fclose(f);
    }
    return text;
  };
  const std::string notice = "Stop it with Ctrl+C or kill " + std::to_string(demo);
  EXPECT_TRUE(realdisplay::Eventually([&] { return said().find(notice) != std::string::npos; })) << said();
  kill(demo, SIGTERM);
  EXPECT_EQ(realdisplay::Wait(demo), 0);
  const std::string text = said();
  EXPECT_EQ(text.find("headless display ("), text.rfind("headless display ("));  // once
  std::remove(log.c_str());
}

}  // namespace
