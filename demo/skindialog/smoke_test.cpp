// Runs the skin dialog demo headless and, when a virtual X server can be
// started, with the SDL backend, and checks its screenshot.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "plat/gdi.h"

extern char** environ;

namespace {

// Returns the program's exit status, or -1 when it could not be started or did not exit normally.
// The program is looked up in PATH, which lets the SDL test name xvfb-run without a folder.
int RunDemo(std::vector<std::string> args, const char* display) {
  std::vector<std::string> env = {std::string("PLMT_DISPLAY=") + display};
  for (char** e = environ; *e; ++e) {
    // Any inherited PLMT_DISPLAY is left out, so the child sees only the value put first.
    if (std::string(*e).rfind("PLMT_DISPLAY=", 0) != 0) env.emplace_back(*e);
  }
  std::vector<char*> argv, envp;
  // These pointers lead into the strings of args and env, so neither vector may change from here
  // until the spawn.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A failed ASSERT returns from here at once and leaves the picture on disk.
void CheckScreenshot(const std::string& shot) {
  plat::Image image;
  ASSERT_TRUE(plat::LoadImageFile(shot, &image));
  ASSERT_EQ(image.width, 360);
  ASSERT_EQ(image.height, 240);
  // Pixels lie row by row, so (45, 82) is index 82 * 360 + 45 = 29565. The mask drops the top byte
  // and leaves 0xRRGGBB.
  auto at = [&](int x, int y) { return image.pixels[static_cast<std::size_t>(y) * image.width + x] & 0xFFFFFF; };
  EXPECT_EQ(at(45, 82), 0x3CA03Cu);   // the first button's normal frame
  EXPECT_EQ(at(320, 70), 0xE6781Eu);  // the stamp's orange
  // (20, 50) is the top left pixel of the first button.
  EXPECT_NE(at(20, 50), 0xFF00FFu);   // no magenta corner
  std::remove(shot.c_str());
}

TEST(SkinDialogDemo, HeadlessScreenshotShowsTheSkin) {
  const std::string shot = testing::TempDir() + "/skindialog_" + std::to_string(getpid()) + ".png";
  ASSERT_EQ(RunDemo({SKINDIALOG_PATH, "--screenshot", shot}, "headless"), 0);
  CheckScreenshot(shot);
}

TEST(SkinDialogDemo, SdlWindowShowsTheSkin) {
  if (access("/usr/bin/xvfb-run", X_OK) != 0) GTEST_SKIP() << "xvfb-run is not installed";
  const std::string shot = testing::TempDir() + "/skindialog_sdl_" + std::to_string(getpid()) + ".png";
  ASSERT_EQ(RunDemo({"xvfb-run", "-a", "-s", "-screen 0 800x600x24", SKINDIALOG_PATH, "--screenshot", shot}, "sdl"), 0);
  CheckScreenshot(shot);
}

}  // namespace
