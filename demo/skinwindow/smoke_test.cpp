// Runs the skinned-window demo on a virtual X server with the SDL backend and
// checks what the SDL window shows.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "plat/gdi.h"

namespace {

bool HaveProgram(const char* name) {
  const char* path = std::getenv("PATH");
  std::string p = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= p.size()) {
    size_t end = p.find(':', start);
    std::string dir = p.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!dir.empty() && access((dir + "/" + name).c_str(), X_OK) == 0) return true;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return false;
}

// Runs a program with arguments (no shell) and returns its exit status.
int RunProgram(const std::vector<std::string>& args) {
  pid_t pid = fork();
  if (pid == 0) {
    setenv("PLMT_DISPLAY", "sdl", 1);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SkinWindowSmoke, SdlWindowShowsTheSkin) {
  if (!HaveProgram("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed";
  std::string shot = testing::TempDir() + "/skinwindow_" + std::to_string(getpid()) + ".png";
  ASSERT_EQ(RunProgram({"xvfb-run", "-a", "-s", "-screen 0 800x600x24 +extension SHAPE", SKINWINDOW_PATH, "--screenshot", shot}), 0);
  plat::Image img;
  ASSERT_TRUE(plat::LoadImageFile(shot, &img));
  ASSERT_EQ(img.width, 240);
  ASSERT_EQ(img.height, 160);
  auto at = [&](int x, int y) { return img.pixels[size_t(y) * img.width + x] & 0xFFFFFF; };
  EXPECT_EQ(at(30, 80), 0x1E90FFu);  // the panel (RGB 30, 144, 255)
  EXPECT_NE(at(0, 0), 0xFF00FFu);    // magenta corner left out of the window
  std::remove(shot.c_str());
}

}  // namespace
