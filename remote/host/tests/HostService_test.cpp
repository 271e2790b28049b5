// DeskHost's service mode: the user unit written and removed, and a service
// run that logs in with the stored settings and logs its lines in order.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "DeskPortalFixture.h"
#include "remote/DeskSettings.h"

// Runs a private copy of the real program as a child process and judges it by its exit code, the
// unit file and the log it leaves. The fixture builds a temporary folder per test process, Run
// starts the copy with chosen arguments and variables, and LogLines reads back what it wrote. One
// test installs and uninstalls the unit; the other saves settings, starts the service against an
// in-process gateway, waits for its last start line and stops it with SIGTERM.
extern char** environ;

namespace desktest {

namespace {

namespace fs = std::filesystem;

class HostServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time apart; remove_all clears what
    // an earlier run with the same id may have left.
    folder = fs::temp_directory_path() / ("deskhost-service-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder / "RTC");
    // A copy of the program in a folder of its own (its settings and log
    // files live beside it), its libraries one folder up as in the build.
    fs::copy_file(DESKHOST_PROGRAM, folder / "RTC" / "DeskHost");
    // Links, not copies, are enough for the libraries. They go into the parent of RTC so that the
    // copy finds them at the same relative place as the built program does.
    for (const auto& entry : fs::directory_iterator(fs::path(DESKHOST_PROGRAM).parent_path().parent_path()))
      if (entry.path().extension() == ".so") fs::create_symlink(entry.path(), folder / entry.path().filename());
    // Set in the test's own environment, which Run hands on to the child, so the unit lands in the
    // temporary folder and not in the user's real configuration.
    setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
  }
  void TearDown() override { fs::remove_all(folder); }
  // Without `started` it waits and gives the exit code, or -1 if the spawn failed or a signal
  // ended the child. With `started` it returns 0 at once, and the caller has to wait for the
  // process.
  int Run(std::vector<std::string> arguments, std::vector<std::string> extra, pid_t* started = nullptr) {
    const std::string program = (folder / "RTC" / "DeskHost").string();
    arguments.insert(arguments.begin(), program);
    // The extra variables go in front of the inherited ones, so a lookup from the front meets the
    // test's value first.
    std::vector<std::string> env = std::move(extra);
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    std::vector<char*> argv, envp;
    // argv and envp point into these strings, so both string vectors must be complete before this
    // point and stay unchanged until the spawn.
    for (auto& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
    if (started) {
      *started = pid;
      return 0;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::vector<std::string> LogLines() const {
    std::vector<std::string> lines;
    // The service may not have made its log folder yet while a test polls; that gives an empty
    // list, not an exception.
    if (!fs::exists(folder / "RTC" / "LOG")) return lines;
    for (const auto& entry : fs::directory_iterator(folder / "RTC" / "LOG")) {
      std::ifstream in(entry.path());
      for (std::string line; std::getline(in, line);) {
        // Cuts the prefix up to the first "; ", so "x; HOST READY." becomes "HOST READY." and can
        // be compared without its changing part.
        const size_t cut = line.find("; ");
        lines.push_back(cut == std::string::npos ? line : line.substr(cut + 2));
      }
    }
    return lines;
  }

  fs::path folder;
};

}  // namespace

TEST_F(HostServiceTest, InstallWritesTheUserUnitAndUninstallRemovesIt) {
  const fs::path unit = folder / "config" / "systemd" / "user" / "Rtc_HostService.service";
  ASSERT_EQ(Run({"/INSTALL"}, {}), 0);
  ASSERT_TRUE(fs::exists(unit));
  std::ifstream in(unit);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("Environment=PLMT_RTC_HOST_SERVICE=1"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("ExecStart=\"" + (folder / "RTC" / "DeskHost").string() + "\""), std::string::npos);
  EXPECT_NE(text.str().find("Description=DeskHost"), std::string::npos);
  // The other spelling on purpose: a dash and lower case have to select the same mode as
  // "/UNINSTALL".
  ASSERT_EQ(Run({"-uninstall"}, {}), 0);
  EXPECT_FALSE(fs::exists(unit));
  EXPECT_EQ(LogLines().front(), "DeskHost Service ...");
}

TEST_F(HostServiceTest, TheServiceLogsInWithTheStoredSettingsAndLogsItsLines) {
  deskgateway::Options options;
  // The gateway and the stored settings must hold the same key and password, or the login under
  // test fails.
  options.secureKey = "service-key";
  options.password = kPassword;
  deskgateway::DeskGateway gateway(options);
  ASSERT_TRUE(gateway.Start());
  remote::DeskSettings settings;
  settings.address = "127.0.0.1";
  settings.port = std::to_string(gateway.Port());
  settings.secureKey = "service-key";
  settings.userName = "svc";
  settings.password = kPassword;
  settings.savePassword = true;
  // Saved beside the copied program and with the host's settings key, since that is where and how
  // the service reads it.
  ASSERT_TRUE(remote::SaveDeskSettings((folder / "RTC" / "DeskHost.inf").string(), settings,
                                       remote::SettingsProgram::Host, remote::kHostSettingsKey));
  pid_t service = -1;
  ASSERT_EQ(Run({}, {"PLMT_RTC_HOST_SERVICE=1", "PLMT_DISPLAY=headless"}, &service), 0);
  // "HOST READY." as the last line means login and start are over; polling the log is how the test
  // learns this from another process.
  ASSERT_TRUE(PumpFor([&] {
    const auto lines = LogLines();
    return !lines.empty() && lines.back() == "HOST READY.";
  }));
  EXPECT_EQ(gateway.Sessions(), std::vector<std::string>{"svc"});
  kill(service, SIGTERM);
  int status = 0;
  waitpid(service, &status, 0);
  // A normal exit with 0 shows that SIGTERM went through the message loop; a process killed by the
  // signal would fail WIFEXITED.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const std::vector<std::string> expected = {
      "DeskHost Service ...",
      "CREATING HOST MODULES ...",
      "Set INBOX Path = " + (folder / "RTC" / "INBOX").string(),
      "Loading Settings from file \"" + (folder / "RTC" / "DeskHost.inf").string() + "\" ...",
      "Gateway Address = 127.0.0.1",
      "Gateway Port = " + std::to_string(gateway.Port()),
      "Using Secure Key",
      "Username = svc",
      "Using Password",
      "... end of Host Settings.",
      "MAKING FIRST LOGIN ATTEMPT ...",
  };
  // Read again after the process has ended, so the list also holds the lines written while
  // stopping.
  std::vector<std::string> lines = LogLines();
  std::vector<std::string> first;
  // Skips the "Logging in as" lines, which are not part of the fixed sequence, and stops after as
  // many lines as expected has, 11 here.
  for (const std::string& line : lines)
    if (line.rfind("Logging in as", 0) != 0 && first.size() < expected.size()) first.push_back(line);
  EXPECT_EQ(first, expected);
  // Gives the index of the first match, or lines.size() if there is none, so a missing "LOGGED
  // IN." fails the comparison below.
  const auto at = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) - lines.begin(); };
  EXPECT_LT(at("LOGGED IN."), at("STARTING HOST ..."));
  EXPECT_LT(at("STARTING HOST ..."), at("HOST READY."));
  for (const std::string& line : lines) EXPECT_EQ(line.find(kPassword + std::string(" ")), std::string::npos);
  gateway.Stop();
}

}  // namespace desktest
