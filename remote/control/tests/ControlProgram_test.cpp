// DeskControl and DeskViewer as the main client starts and drives them: this
// test is the main client's window; a host logs in through an in-process
// gateway.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "CopyDataCommand.h"
#include "DeskPortalFixture.h"

extern char** environ;

namespace desktest {

namespace {

struct Message {
  HWND from;
  ULONG_PTR code;
  std::string text;
  bool null;
};
std::vector<Message> g_messages;

LRESULT CALLBACK MainClientProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COPYDATA) {
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    g_messages.push_back({reinterpret_cast<HWND>(wParam), data->dwData, DeskCopyDataText(*data), !data->lpData});
    return 1;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

constexpr char kInstallKey[] = "PalometRemote";  // the installation's default remote-support key

class ControlProgramTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("PLMT_DISPLAY", "headless", 1);
    plat::StartDisplay();
    plat::EndpointPath();  // other programs reach this one's windows
    WNDCLASS wc{};
    wc.lpfnWndProc = MainClientProc;
    wc.lpszClassName = "ControlProgramTestClient";
    RegisterClass(&wc);
  }
  static void TearDownTestSuite() { plat::StopDisplay(); }
  void SetUp() override {
    g_messages.clear();
    folder = std::filesystem::temp_directory_path() / ("deskcontrol-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    client = CreateWindowEx(0, "ControlProgramTestClient", "main client", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                            nullptr);
    deskgateway::Options options;
    options.secureKey = kInstallKey;
    options.password = kPassword;
    gateway = std::make_unique<deskgateway::DeskGateway>(options);
    ASSERT_TRUE(gateway->Start());
  }
  void TearDown() override {
    if (child > 0) {
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
    }
    if (host) host->client.Disconnect();
    gateway->Stop();
    DestroyWindow(client);
    std::filesystem::remove_all(folder);
  }
  pid_t Spawn(const char* program, std::vector<std::string> arguments) {
    std::vector<std::string> env = {"XDG_CONFIG_HOME=" + folder.string(), "PLMT_DISPLAY=headless"};
    for (char** e = environ; *e; ++e) {
      const std::string entry(*e);
      if (entry.rfind("XDG_CONFIG_HOME=", 0) && entry.rfind("PLMT_DISPLAY=", 0))
        env.push_back(entry);
    }
    arguments.insert(arguments.begin(), program);
    std::vector<char*> argv, envp;
    for (auto& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    posix_spawn(&pid, program, nullptr, nullptr, argv.data(), envp.data());
    return pid;
  }
  std::string Handle() const { return std::to_string(reinterpret_cast<std::uintptr_t>(client)); }
  // Starts the program as the main client does and waits for its event 5.
  void StartProgram(const char* program) {
    child = Spawn(program, {"127.0.0.1", std::to_string(gateway->Port()), Handle()});
    ASSERT_GT(child, 0);
    ASSERT_TRUE(PumpFor([&] { return Event(DeskEvent::Ready) != nullptr; }));
    window = Event(DeskEvent::Ready)->from;
  }
  const Message* Event(DeskEvent code, const std::string& text = "") const {
    for (const Message& m : g_messages)
      if (m.code == static_cast<ULONG_PTR>(code) && (text.empty() || m.text == text)) return &m;
    return nullptr;
  }
  // Sends a command and returns the reply it got (nested in the send).
  std::string Command(DeskCommand code, const std::string& text = "") {
    const size_t before = g_messages.size();
    const std::string bytes = DeskCommandBytes(text);
    const COPYDATASTRUCT data = DeskCommandData(static_cast<ULONG_PTR>(code), bytes);
    EXPECT_EQ(SendMessage(window, WM_COPYDATA, reinterpret_cast<WPARAM>(client), reinterpret_cast<LPARAM>(&data)), 1);
    // Events of the same code may come in while the send waits; the reply is
    // the last message before the send returns.
    for (size_t i = g_messages.size(); i > before; --i)
      if (g_messages[i - 1].code == static_cast<ULONG_PTR>(code)) return g_messages[i - 1].text;
    return "<no reply>";
  }
  void HostLogsIn() {
    host = std::make_unique<Portal>(gateway->Port(), "host", kInstallKey);
    hostDesk.SetClient(&host->client);
    ASSERT_TRUE(host->LogIn());
  }
  bool WindowTitled(const std::string& title) const {
    for (const plat::WindowSummary& w : plat::ListTopLevelWindows())
      if (w.text == title) return true;
    return false;
  }

  std::filesystem::path folder;
  HWND client = nullptr, window = nullptr;
  pid_t child = -1;
  std::unique_ptr<deskgateway::DeskGateway> gateway;
  std::unique_ptr<Portal> host;
  desk::DeskHostModule hostDesk;
};

}  // namespace

TEST_F(ControlProgramTest, AWrongCommandLineEndsWithoutEvents) {
  const pid_t pid = Spawn(DESKCONTROL_PROGRAM, {"127.0.0.1", std::to_string(gateway->Port())});
  int status = -1;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status));
  plat::PumpPending();
  EXPECT_TRUE(g_messages.empty());
}

TEST_F(ControlProgramTest, DeskControlOpensTheHostsDesktopOnCommand) {
  HostLogsIn();
  StartProgram(DESKCONTROL_PROGRAM);
  EXPECT_EQ(Command(DeskCommand::Status), "CONTORL,0");
  EXPECT_EQ(Command(DeskCommand::Login, "ctl,pass,word"), "100");  // a comma in the password
  EXPECT_EQ(Command(DeskCommand::OpenDesktop, "host"), "10");      // not logged in
  EXPECT_EQ(Command(DeskCommand::SetOption, "0,2"), "0");
  EXPECT_EQ(Command(DeskCommand::Login, std::string("ctl,") + kPassword), "0");
  EXPECT_EQ(Command(DeskCommand::Status), "CONTORL,-1");
  EXPECT_EQ(Command(DeskCommand::Login, std::string("ctl,") + kPassword), "11");
  ASSERT_TRUE(PumpFor([&] { return Event(DeskEvent::LoggedIn, "0") != nullptr; }));
  ASSERT_TRUE(PumpFor([&] { return Command(DeskCommand::List) == ",host"; }));
  EXPECT_EQ(Command(DeskCommand::GetOption, "x"), "100");
  EXPECT_EQ(Command(DeskCommand::GetOption, "12"), "101");
  EXPECT_EQ(Command(DeskCommand::GetOption, "0"), "2");
  EXPECT_EQ(Command(DeskCommand::OpenDesktop, "host"), "0");
  ASSERT_TRUE(PumpFor([&] { return Event(DeskEvent::Desktop, "0") != nullptr; }));
  EXPECT_TRUE(PumpFor([&] { return WindowTitled("host - Desktop Control"); }));
  // An unlisted host is awaited.
  EXPECT_EQ(Command(DeskCommand::OpenDesktop, "later"), "20");
  Portal later(gateway->Port(), "later", kInstallKey);
  desk::DeskHostModule laterDesk;
  laterDesk.SetClient(&later.client);
  ASSERT_TRUE(later.LogIn());
  EXPECT_TRUE(PumpFor([&] { return Event(DeskEvent::Desktop, "0,later") != nullptr; }));
  later.client.Deactivate();
  EXPECT_TRUE(PumpFor([&] { return Event(DeskEvent::HostLeft, "30,later") != nullptr; }));
  EXPECT_EQ(Command(DeskCommand::Logout), "0");
  EXPECT_TRUE(PumpFor([&] { return Event(DeskEvent::LoggedOut, "0") != nullptr; }));
  EXPECT_EQ(Command(DeskCommand::Status), "CONTORL,0");
  EXPECT_EQ(Command(DeskCommand::Close), "0");
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  child = -1;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(ControlProgramTest, DeskViewerIgnoresControlOptions) {
  StartProgram(DESKVIEWER_PROGRAM);
  EXPECT_EQ(Command(DeskCommand::Status), "VIEWER,0");
  EXPECT_EQ(Command(DeskCommand::GetOption, "0"), "2");
  EXPECT_EQ(Command(DeskCommand::SetOption, "0,1"), "0");
  EXPECT_EQ(Command(DeskCommand::GetOption, "0"), "2");  // nothing changed
  EXPECT_EQ(Command(DeskCommand::SetOption, "2,True"), "0");
  EXPECT_EQ(Command(DeskCommand::GetOption, "2"), "-1");
  EXPECT_EQ(Command(DeskCommand::List), "");
  EXPECT_TRUE(g_messages.back().null);  // an empty list: cbData 0, null data
  EXPECT_EQ(Command(DeskCommand::Close), "0");
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  child = -1;
}

}  // namespace desktest
