// Runs the lists demo on a virtual X server with the SDL backend and checks
// that the window reached the screen with its chat history drawn.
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

TEST(ListsDemoSmoke, WindowReachesTheSdlDisplay) {
  if (access("/usr/bin/xvfb-run", X_OK) != 0) GTEST_SKIP() << "xvfb-run is not installed";
  const std::string shot = testing::TempDir() + "/lists_demo_" + std::to_string(getpid()) + ".png";
  std::vector<std::string> args{"xvfb-run", "-a", "-s", "-screen 0 1024x768x24", LISTS_DEMO_PATH, "--screenshot", shot};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env{"PLMT_DISPLAY=sdl"};
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("PLMT_DISPLAY=", 0) != 0) env.emplace_back(*e);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);

  plat::Image image;
  ASSERT_TRUE(plat::LoadImageFile(shot, &image));
  int history = 0;  // pixels of the history's background colour
  for (std::uint32_t p : image.pixels)
    if ((p & 0xFFFFFF) == 0xFEF8E9) ++history;
  EXPECT_GT(history, 50000);
  std::remove(shot.c_str());
}

}  // namespace
