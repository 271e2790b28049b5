// The main client as a user starts it: the program in a program folder of its
// own with the demo edition file, against the conference and relay servers of
// this test process, headless, with folders of its own (so its single-instance
// mutex, settings and log are private). The idle screenshot ends each run.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <csignal>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "SiteBlock.h"
#include "confserver/ConfServer.h"
#include "confserver/Model.h"
#include "plat/gdi.h"
#include "relayserver/RelayServer.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("plmt_program_" + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "program");
    fs::create_directories(root_ / "home");
    fs::create_directories(root_ / "runtime");
    fs::permissions(root_ / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    fs::copy_file(PLMTMAIN_PROGRAM, root_ / "program" / "PLMTMAIN");
    model_.Attach(server_);
    model_.With([](confserver::Model& m) {
      m.directory.users.push_back({"demo1", "palomet", "Demo One", "", 0});
      return 0;
    });
    ASSERT_NE(server_.Start(), 0);
    ASSERT_NE(relay_.Start(), 0);
  }
  void TearDown() override {
    server_.Stop();
    relay_.Stop();
    fs::remove_all(root_);
  }

  // The demo edition file (SiteCode 50) pointing at this process's servers.
  void WriteEdition(const char* userIdPrefix = nullptr, int serverPort = -1, int siteCode = 50) {
    fs::create_directories(root_ / "program" / "Config");
    const fs::path path = root_ / "program" / "Config" / "PLMT.dat";
    { std::ofstream(path, std::ios::binary) << std::string(SiteBlock::kMinFileSize, '\0'); }
    SiteBlock block;
    std::strcpy(block.ProgramTitle, "Palomet");
    std::strcpy(block.AppFolderName, "Palomet");
    block.SiteCode = siteCode;
    if (userIdPrefix) {  // a company edition that prefixes its user ids
      block.CompanyEdition = 1;
      block.UseUserIdPrefix = 1;
      std::strcpy(block.UserIdPrefix, userIdPrefix);
    }
    block.LoginMode = 1;
    std::strcpy(block.ServerAddress, "127.0.0.1");
    block.ServerPort = serverPort >= 0 ? serverPort : server_.Port();
    block.RelayServerPort = relay_.Port();
    ASSERT_TRUE(block.Write(path.string()));
  }

  // Starts the program with `line`; its process id. Without the screenshot
  // it runs until it is stopped.
  pid_t Start(const std::string& line, bool screenshot = true) {
    std::vector<std::string> env = {"HOME=" + (root_ / "home").string(),
                                    "XDG_CONFIG_HOME=" + (root_ / "home" / ".config").string(),
                                    "XDG_DATA_HOME=" + (root_ / "home" / ".local" / "share").string(),
                                    "XDG_RUNTIME_DIR=" + (root_ / "runtime").string(),
                                    "PLMT_DISPLAY=headless",
                                    "PATH=/usr/bin:/bin"};
    if (screenshot) env.push_back("PLMT_SCREENSHOT=" + (root_ / "screen.png").string());
    // A sanitizer build's settings (suppressions among them) reach the program too.
    for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"})
      if (const char* value = getenv(name)) env.push_back(std::string(name) + "=" + value);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = (root_ / "program" / "PLMTMAIN").string();
    std::string argument = line;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    EXPECT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp.data()), 0);
    return pid;
  }
  // Waits for the program to end; its exit code, -1 when it did not exit normally.
  static int Finish(pid_t pid) {
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Log() const {
    std::string all;
    for (const auto& entry : fs::recursive_directory_iterator(root_ / "home"))
      if (entry.path().filename().string().rfind("PLMTMAIN_", 0) == 0) all += ReadAll(entry.path());
    return all;
  }
  std::vector<std::uint16_t> Commands() const {
    std::vector<std::uint16_t> commands;
    for (const auto& request : server_.Requests()) commands.push_back(request.header.command);
    return commands;
  }

  fs::path root_;
  confserver::ConfServer server_;
  confserver::Model model_;
  relayserver::RelayServer relay_;
};

// Asks `done` until it holds: the server notices a closed link on its own
// thread. The limit is a safety net only.
bool Eventually(const std::function<bool()>& done) {
  for (int waited = 0; waited < 10000; waited += 10) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

// True when `wanted` appear in `seen` in this order (others may lie between).
bool InOrder(const std::vector<std::uint16_t>& seen, const std::vector<std::uint16_t>& wanted) {
  auto at = seen.begin();
  for (std::uint16_t command : wanted) {
    at = std::find(at, seen.end(), command);
    if (at == seen.end()) return false;
    ++at;
  }
  return true;
}

constexpr const char* kDemoLine = "Palomet,Mirlan,127.0.0.1,demo1,palomet,Demo One,,,,,";

TEST_F(ProgramTest, DemoLineSignsInShowsTheLobbyAndSignsOut) {
  WriteEdition();
  ASSERT_EQ(Finish(Start(kDemoLine)), 0);

  EXPECT_TRUE(InOrder(Commands(), {315, 14, 15, 173, 34, 91, 92}));
  EXPECT_GE(relay_.Logouts(), 1);  // it logged in to the relay and out again
  // The idle screen shows a window (the lobby) over much of the desktop, not
  // the empty desktop of a start that ended early.
  plat::Image screen;
  ASSERT_TRUE(plat::LoadImageFile((root_ / "screen.png").string(), &screen));
  ASSERT_FALSE(screen.pixels.empty());
  const std::uint32_t desktop = screen.pixels[0];
  const auto covered = std::count_if(screen.pixels.begin(), screen.pixels.end(),
                                     [desktop](std::uint32_t pixel) { return pixel != desktop; });
  EXPECT_GT(covered, static_cast<std::ptrdiff_t>(screen.pixels.size() / 4));
  const std::string log = Log();
  EXPECT_NE(log.find("Parameter : "), std::string::npos);
  EXPECT_EQ(log.find("palomet"), std::string::npos) << log;
  std::string settings;
  for (const auto& entry : fs::recursive_directory_iterator(root_ / "home"))
    if (entry.path().filename() == "PLMT.ini") settings = ReadAll(entry.path());
  EXPECT_NE(settings.find("pw"), std::string::npos);
  EXPECT_EQ(settings.find("palomet"), std::string::npos);
}

TEST_F(ProgramTest, ALaunchRoomEditionSignsInAndEntersItsRoom) {
  model_.With([](confserver::Model& m) {
    m.directory.users.push_back({"DEMO9", "", "Demo Nine", "", 0});
    return 0;
  });
  WriteEdition(nullptr, -1, 93);
  // Group 1, room 1 of the demo set; the room's clock keeps the client busy,
  // so it runs until it is stopped.
  const pid_t client = Start("Palomet,Mirlan,127.0.0.1,demo9,Demo Nine,1,1,TEACHER,,Room,4", false);
  ASSERT_TRUE(server_.WaitForRequests(50, 1, 30000)) << Log();
  EXPECT_TRUE(server_.RequestsFor(14).empty()) << "93 signs in with its role, not the plain form";
  EXPECT_FALSE(server_.RequestsFor(173).empty());

  ::kill(client, SIGTERM);  // leaves the room and signs out as "Exit..." does
  EXPECT_EQ(Finish(client), 0);
  EXPECT_GE(relay_.Logouts(), 1);
  EXPECT_TRUE(Eventually([&] { return server_.Clients().empty(); })) << "the link is closed";
}

TEST_F(ProgramTest, FailedStartsSayWhyInTheLogAndConnectNothing) {
  enum Edition { kNone, kDemo, kShort, kNoServer };
  struct Case {
    const char* name;
    Edition edition;
    const char* prefix;
    const char* line;
    const char* logged;
  };
  const Case cases[] = {
      {"edition file missing", kNone, nullptr, kDemoLine, "Library file corrupted. Please re-install the program."},
      {"edition file too short", kShort, nullptr, kDemoLine, "Library file corrupted. Please re-install the program."},
      {"short launch line", kDemo, nullptr, "Palomet,Mirlan", "Required file missing."},
      {"quote in the user id", kDemo, nullptr, "Palomet,Mirlan,127.0.0.1,de'mo1,palomet,Demo One,,,,,",
       "Special character('\\\") is not permitted in User Information"},
      {"company prefix of 2 characters", kDemo, "AB", kDemoLine,
       "Failed to Initialize. Please contact system administrator."},
      // Port 1 on loopback: nothing listens there, the connection is refused.
      {"server unreachable", kNoServer, nullptr, kDemoLine, "No response from server."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(root_ / "home");
    fs::create_directories(root_ / "home");
    fs::remove(root_ / "program" / "Config" / "PLMT.dat");
    if (c.edition == kDemo) WriteEdition(c.prefix);
    if (c.edition == kNoServer) WriteEdition(nullptr, 1);
    if (c.edition == kShort) {
      WriteEdition();
      fs::resize_file(root_ / "program" / "Config" / "PLMT.dat", SiteBlock::kMinFileSize - 1);
    }
    server_.ClearRequests();
    EXPECT_EQ(Finish(Start(c.line)), 0);
    EXPECT_NE(Log().find(c.logged), std::string::npos) << Log();
    EXPECT_TRUE(Commands().empty());
  }
}

TEST_F(ProgramTest, RefusedSignInsShowWhyCloseTheLinkAndEnd) {
  struct Case {
    const char* name;
    const char* line;
    const char* logged;
  };
  const Case cases[] = {
      {"wrong password", "Palomet,Mirlan,127.0.0.1,demo1,wrong,Demo One,,,,,", "Please check the Password."},
      {"unknown user", "Palomet,Mirlan,127.0.0.1,nobody,palomet,Nobody,,,,,", "Please check the User ID."},
  };
  WriteEdition();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(root_ / "home");
    fs::create_directories(root_ / "home");
    server_.ClearRequests();
    EXPECT_EQ(Finish(Start(c.line)), 0);
    EXPECT_NE(Log().find(c.logged), std::string::npos) << Log();
    EXPECT_EQ(Log().find("wrong"), std::string::npos) << "no password in the log";
    EXPECT_FALSE(server_.RequestsFor(315).empty());
    EXPECT_TRUE(server_.RequestsFor(173).empty()) << "never signed in";
    EXPECT_TRUE(Eventually([&] { return server_.Clients().empty(); })) << "the link is closed";
  }
}

TEST_F(ProgramTest, SecondCopyEndsAndTheFirstStaysSignedIn) {
  WriteEdition();
  const pid_t first = Start(kDemoLine, false);
  ASSERT_TRUE(server_.WaitForRequests(92, 1, 30000));

  EXPECT_EQ(Finish(Start(kDemoLine)), 0);
  EXPECT_NE(Log().find("It seems Palomet has been running already."), std::string::npos);
  EXPECT_EQ(server_.RequestsFor(315).size(), 1u);  // the second copy never connected

  ::kill(first, SIGTERM);  // signs out as the tray's "Exit..." does
  EXPECT_EQ(Finish(first), 0);
  EXPECT_GE(relay_.Logouts(), 1);
}

}  // namespace
