// Main clients started for a test as separate programs: each headless, in a
// home, settings and run-time folder of its own, driven through the remote
// test driver; the lobby's tiles as its "tiles" command gives them.
#pragma once

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "SiteBlock.h"
#include "plat/testdriver.h"
#include "plat/text.h"

namespace headless_clients {

namespace fs = std::filesystem;

// "<temp>/<prefix>_<pid>_<test name>", emptied.
inline fs::path FreshTestRoot(const std::string& prefix) {
  const fs::path root = fs::temp_directory_path() / (prefix + "_" + std::to_string(::getpid()) + "_" +
                                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
  fs::remove_all(root);
  fs::create_directories(root);
  return root;
}

// Polls (real time: the other programs run on their own) until `done` holds.
inline bool Eventually(const std::function<bool()>& done, int timeoutMs = 20000) {
  for (int waited = 0; waited < timeoutMs; waited += 20) {
    if (done()) return true;
    ::usleep(20000);
  }
  return done();
}

// The edition file "Config\PLMT.dat" of the program folder: the edition, a
// direct sign-in (login mode 1) and the servers on loopback.
inline bool WriteEdition(const fs::path& programFolder, int site, int serverPort, int relayPort) {
  const fs::path path = programFolder / "Config" / "PLMT.dat";
  fs::create_directories(path.parent_path());
  { std::ofstream(path, std::ios::binary) << std::string(SiteBlock::kMinFileSize, '\0'); }
  SiteBlock block;
  std::strcpy(block.ProgramTitle, "Palomet");
  std::strcpy(block.AppFolderName, "Palomet");
  block.SiteCode = site;
  block.LoginMode = 1;
  std::strcpy(block.ServerAddress, "127.0.0.1");
  block.ServerPort = serverPort;
  block.RelayServerPort = relayPort;
  return block.Write(path.string());
}

struct Client {
  std::string id;
  fs::path home;
  pid_t pid = 0;
  plat::test::RemoteDriver driver;
  HWND lobby = nullptr;
};

// Starts `program` for the user (the launch line of a direct sign-in) with
// its home under `root`/<id> and connects the driver; `extraEnv` adds
// "NAME=value" entries. False (with a test failure) when it did not start.
inline bool SpawnClient(Client& c, const fs::path& program, const fs::path& root, const std::string& id,
                        const std::string& alias, const std::vector<std::string>& extraEnv = {}) {
  c.id = id;
  c.home = root / id;
  fs::create_directories(c.home / "runtime");
  fs::permissions(c.home / "runtime", fs::perms::owner_all, fs::perm_options::replace);
  const std::string socket = (c.home / "driver.sock").string();
  std::vector<std::string> env = {"HOME=" + c.home.string(),
                                  "XDG_CONFIG_HOME=" + (c.home / ".config").string(),
                                  "XDG_DATA_HOME=" + (c.home / ".local" / "share").string(),
                                  "XDG_RUNTIME_DIR=" + (c.home / "runtime").string(),
                                  "PLMT_DISPLAY=headless",
                                  "PLMT_TEST_DRIVER=" + socket,
                                  "PATH=/usr/bin:/bin"};
  env.insert(env.end(), extraEnv.begin(), extraEnv.end());
  for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"})
    if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string path = program.string();
  std::string line = "Palomet,Mirlan,127.0.0.1," + id + ",palomet," + alias + ",,,,,";
  char* argv[] = {path.data(), line.data(), nullptr};
  if (posix_spawn(&c.pid, path.c_str(), nullptr, nullptr, argv, envp.data()) != 0) {
    ADD_FAILURE() << "cannot start " << path;
    return false;
  }
  if (!c.driver.Connect(socket, 30000)) {
    ADD_FAILURE() << c.driver.LastError();
    return false;
  }
  return true;
}

inline void StopClient(Client& c) {
  if (c.pid <= 0) return;
  ::kill(c.pid, SIGTERM);
  int status = 0;
  ::waitpid(c.pid, &status, 0);
  c.pid = 0;
}

// The tiles as the lobby's "tiles" command gives them.
struct Tile {
  HWND window, button;
  std::string ordinal, name, owner, count;
};

inline std::vector<Tile> Tiles(Client& c) {
  std::vector<std::string> values;
  std::vector<Tile> tiles;
  if (!c.lobby || !c.driver.Call({"tiles", plat::WindowHandleToString(c.lobby)}, &values)) return tiles;
  for (size_t i = 0; i + 6 <= values.size(); i += 6)
    tiles.push_back({plat::WindowHandleFromString(values[i]), plat::WindowHandleFromString(values[i + 1]),
                     values[i + 2], values[i + 3], values[i + 4], values[i + 5]});
  return tiles;
}

}  // namespace headless_clients
