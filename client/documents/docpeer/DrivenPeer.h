// A docpeer in a program of its own for tests and the stroke benchmark: a
// home folder of its own (0700), the headless display, a member of relay
// room 101, driven through PLMT_TEST_DRIVER. Ended (SIGTERM) with the object.
// The including target defines DOCPEER_PROGRAM, the program's path.
#pragma once

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "plat/testdriver.h"

class DrivenPeer {
 public:
  // `arguments`: more docpeer options ("--store", folder, ...).
  DrivenPeer(const std::string& user, const std::filesystem::path& home, int relayPort,
             std::vector<std::string> arguments = {}) {
    std::filesystem::create_directories(home);
    chmod(home.c_str(), 0700);
    const std::string socket = (home / "driver.sock").string();
    arguments.insert(arguments.begin(), {"--user", user, "--room", "101", "--relay", std::to_string(relayPort)});
    pid_ = fork();
    if (pid_ == 0) {
      for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DOCUMENTS_DIR", "XDG_RUNTIME_DIR"})
        setenv(name, home.c_str(), 1);
      setenv("PLMT_DISPLAY", "headless", 1);
      setenv("PLMT_TEST_DRIVER", socket.c_str(), 1);
      std::vector<char*> argv{const_cast<char*>(DOCPEER_PROGRAM)};
      for (std::string& a : arguments) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(DOCPEER_PROGRAM, argv.data());
      _exit(127);
    }
    // The driver listens from the program's first window on: its frame and
    // view (id 1) come a little later.
    if (!driver.Connect(socket, 20000)) return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!view && std::chrono::steady_clock::now() < deadline) {
      if ((frame = driver.FindWindow("", "docpeer " + user))) view = driver.FindControl(frame, 1);
      if (!view) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  ~DrivenPeer() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  DrivenPeer(const DrivenPeer&) = delete;
  DrivenPeer& operator=(const DrivenPeer&) = delete;

  bool Ready() const { return view != nullptr; }

  plat::test::RemoteDriver driver;
  HWND frame = nullptr;
  HWND view = nullptr;

 private:
  pid_t pid_ = -1;
};
