// The main client's side of the remote-support programs for their tests: a
// window that takes replies and events, a gateway, a host or controller
// portal in this process, and the program started as the main client starts
// it (three arguments) and driven with its commands.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "CopyDataCommand.h"
#include "DeskPortalFixture.h"

extern char** environ;

namespace desktest {

struct Message {
  HWND from;
  ULONG_PTR code;
  std::string text;
  bool null;
  bool reply = false;  // marked by Command(): an answer, not an event
};
inline std::vector<Message> g_messages;

inline LRESULT CALLBACK MainClientProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COPYDATA) {
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    g_messages.push_back({reinterpret_cast<HWND>(wParam), data->dwData, DeskCopyDataText(*data), !data->lpData});
    return 1;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

inline constexpr char kInstallKey[] = "PalometRemote";  // the installation's default remote-support key

class MainClientTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("PLMT_DISPLAY", "headless", 1);
    plat::StartDisplay();
    plat::EndpointPath();  // other programs reach this one's windows
    WNDCLASS wc{};
    wc.lpfnWndProc = MainClientProc;
    wc.lpszClassName = "MainClientTestWindow";
    RegisterClass(&wc);
  }
  static void TearDownTestSuite() { plat::StopDisplay(); }
  void SetUp() override {
    g_messages.clear();
    folder = std::filesystem::temp_directory_path() / ("deskcontrol-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    client = CreateWindowEx(0, "MainClientTestWindow", "main client", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr,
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
      if (!m.reply && m.code == static_cast<ULONG_PTR>(code) && (text.empty() || m.text == text)) return &m;
    return nullptr;
  }
  // Sends a command and returns the reply it got (nested in the send).
  std::string Command(DeskCommand code, const std::string& text = "") {
    const size_t before = g_messages.size();
    const std::string bytes = DeskCommandBytes(text);
    const COPYDATASTRUCT data = DeskCommandData(static_cast<ULONG_PTR>(code), bytes);
    const LRESULT handled =
        SendMessage(window, WM_COPYDATA, reinterpret_cast<WPARAM>(client), reinterpret_cast<LPARAM>(&data));
    // The result of 99 may be lost with the program that ends; the main client never reads it.
    if (code != DeskCommand::Close) {
      EXPECT_EQ(handled, 1) << "command " << static_cast<int>(code);
    }
    // The program's events travel beside its replies: an event it sends
    // just before or after handling the command may come in while this send
    // waits, so a reply of code 10 or 20 is told from an event of that code
    // only when no such event can be due (the tests wait for it first). Of
    // the messages of the code, the last one is taken.
    for (size_t i = g_messages.size(); i > before; --i)
      if (g_messages[i - 1].code == static_cast<ULONG_PTR>(code)) {
        g_messages[i - 1].reply = true;
        return g_messages[i - 1].text;
      }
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

}  // namespace desktest
