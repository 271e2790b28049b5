// The fixture of the main client's remote-support windows: a fake program
// (deskfake) installed as "RTC/<name>" in a folder of the test, the window
// that gets the posted results, a manual clock for the window timers, and
// the main client's log.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "DeskProgramLink.h"
#include "GlobalSettings.h"
#include "plat/clock.h"
#include "plat/display.h"
#include "plat/win.h"

namespace deskremotetest {

struct Post {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  bool operator==(const Post&) const = default;
};
inline std::vector<Post> g_posted;

inline LRESULT CALLBACK NotifyProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message >= 6124 && message <= 6130) {
    g_posted.push_back({message, wParam, lParam});
    return 0;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

// One command as the fake received it.
struct Command {
  std::string line;  // "<code> <cbData> <wParam is the sender: 1/0> <text>"
  const std::string& Line() const { return line; }
};

// Whether the process has ended (gone, or a zombie not yet reaped).
inline bool ProcessGone(DWORD id) { return ProcessHasEnded(id); }

class DeskRemoteTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("PLMT_DISPLAY", "headless", 1);
    plat::StartDisplay();
    plat::EndpointPath();  // the fake reaches this process's windows
    WNDCLASS wc{};
    wc.lpfnWndProc = NotifyProc;
    wc.lpszClassName = "DeskRemoteNotify";
    RegisterClass(&wc);
  }
  static void TearDownTestSuite() { plat::StopDisplay(); }
  void SetUp() override {
    g_posted.clear();
    folder = std::filesystem::temp_directory_path() /
             ("deskremote-" + std::to_string(getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "RTC");
    std::filesystem::create_directories(folder / "docs");
    setenv("XDG_DOCUMENTS_DIR", (folder / "docs").c_str(), 1);
    setenv("DESKFAKE_LOG", (folder / "fake.log").c_str(), 1);
    unsetenv("DESKFAKE_SCRIPT");
    TheSettings().remoteSupportPassword = "s3cret";
    parent = CreateWindowEx(0, "DeskRemoteNotify", "main", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    notify = CreateWindowEx(0, "DeskRemoteNotify", "room", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    plat::SetClock(&clock);
  }
  void TearDown() override {
    plat::SetClock(nullptr);
    DestroyWindow(notify);
    DestroyWindow(parent);
    std::filesystem::remove_all(folder);
  }
  // The fake as "RTC/<name>" (a copy: the running program's name is its file's).
  void InstallFake(const std::string& name) {
    std::filesystem::copy_file(DESKFAKE_PROGRAM, folder / "RTC" / name,
                               std::filesystem::copy_options::overwrite_existing);
  }
  void Script(const std::string& script) {
    setenv("DESKFAKE_SCRIPT", script.c_str(), 1);
    ClearReceived();
    g_posted.clear();
  }
  void ClearReceived() { std::filesystem::remove(folder / "fake.log"); }
  std::vector<Command> Received() const {
    std::vector<Command> lines;
    std::ifstream in(folder / "fake.log");
    for (std::string line; std::getline(in, line);) lines.push_back({line});
    return lines;
  }
  const std::vector<Post>& Posted() const { return g_posted; }
  void Pump() { plat::PumpPending(); }
  void Advance(std::uint64_t ms) {
    clock.Advance(ms);
    Pump();
  }
  // Pumps until `done` holds; a generous real-time limit.
  bool WaitFor(const std::function<bool()>& done, int limitMs = 30000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    for (;;) {
      Pump();
      if (done()) return true;
      if (std::chrono::steady_clock::now() >= end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  bool WaitForExit(DWORD process) {
    return WaitFor([&] { return ProcessGone(process); });
  }
  // Whether any log file of the main client holds the text.
  bool LogHas(const std::string& text) const {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder / "docs")) {
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path());
      std::stringstream all;
      all << in.rdbuf();
      if (all.str().find(text) != std::string::npos) return true;
    }
    return false;
  }

  std::filesystem::path folder;
  HWND parent = nullptr, notify = nullptr;
  plat::ManualClock clock;
};

}  // namespace deskremotetest
