// Runs the controls demo on a virtual X server with the SDL backend and checks
// that the dialog reached the screen with its controls drawn.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "plat/gdi.h"
#include "sample_dialog.h"

extern char** environ;

namespace {

// Starts `args` (searched in PATH, no shell) with PLMT_DISPLAY=sdl; its exit status, or -1.
int RunWithSdl(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> env{"PLMT_DISPLAY=sdl"};
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("PLMT_DISPLAY=", 0) != 0) env.emplace_back(*e);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ControlsDemoSmoke, DialogReachesTheSdlDisplay) {
  if (access("/usr/bin/xvfb-run", X_OK) != 0) GTEST_SKIP() << "xvfb-run is not installed";
  const std::string shot = testing::TempDir() + "/controls_demo_" + std::to_string(getpid()) + ".png";
  ASSERT_EQ(RunWithSdl({"xvfb-run", "-a", "-s", "-screen 0 800x600x24", CONTROLS_DEMO_PATH, "--screenshot", shot}), 0);
  plat::Image image;
  ASSERT_TRUE(plat::LoadImageFile(shot, &image));
  const std::uint32_t orange = (std::uint32_t{GetRValue(demo::kOwnerDrawnColour)} << 16) |
                               (std::uint32_t{GetGValue(demo::kOwnerDrawnColour)} << 8) | GetBValue(demo::kOwnerDrawnColour);
  int orangePixels = 0;
  for (std::uint32_t p : image.pixels)
    if ((p & 0xFFFFFF) == orange) ++orangePixels;
  EXPECT_GT(orangePixels, 500);  // the owner-drawn button
  std::remove(shot.c_str());
}

}  // namespace
