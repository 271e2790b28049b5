// DeskHost and DeskControl started and driven as the main client starts and
// drives them, against the deskgateway program: the commands of a sharing
// participant's client and of a controlling participant's client, in their
// order, end in the host's desktop window on the controller's side.
#include <fcntl.h>

#include <cstdio>

#include "MainClient.h"

namespace desktest {

class DeskEndToEnd : public MainClientTest {
 protected:
  void TearDown() override {
    for (pid_t* pid : {&hostPid, &gatewayPid}) {
      if (*pid <= 0) continue;
      kill(*pid, pid == &gatewayPid ? SIGTERM : SIGKILL);
      waitpid(*pid, nullptr, 0);
      *pid = -1;
    }
    if (gatewayOut) fclose(gatewayOut);
    MainClientTest::TearDown();
  }
  // The gateway program on a free port with the installation's key.
  int StartGateway() {
    int out[2];
    if (pipe(out) != 0) return 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    char* argv[] = {const_cast<char*>(DESKGATEWAY_PROGRAM), const_cast<char*>("--port"), const_cast<char*>("0"),
                    const_cast<char*>("--secure-key"), const_cast<char*>(kInstallKey),
                    const_cast<char*>("--password"), const_cast<char*>(kPassword), nullptr};
    posix_spawn(&gatewayPid, DESKGATEWAY_PROGRAM, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    gatewayOut = fdopen(out[0], "r");
    char line[256] = {};
    int port = 0;
    if (!gatewayOut || !fgets(line, sizeof line, gatewayOut) ||
        std::sscanf(line, "deskgateway on 127.0.0.1:%d", &port) != 1)
      return 0;
    return port;
  }
  // Starts a program with the gateway's port and waits for its event 5.
  HWND Start(const char* program, int port, pid_t* pid) {
    const size_t before = g_messages.size();
    *pid = Spawn(program, {"127.0.0.1", std::to_string(port), Handle()});
    HWND from = nullptr;
    PumpFor([&] {
      for (size_t i = before; i < g_messages.size(); ++i)
        if (g_messages[i].code == static_cast<ULONG_PTR>(DeskEvent::Ready)) from = g_messages[i].from;
      return from != nullptr;
    });
    return from;
  }
  bool EventFrom(HWND from, DeskEvent code, const std::string& text) const {
    for (const Message& m : g_messages)
      if (!m.reply && m.from == from && m.code == static_cast<ULONG_PTR>(code) && m.text == text) return true;
    return false;
  }
  std::string To(HWND program, DeskCommand code, const std::string& text = "") {
    window = program;
    return Command(code, text);
  }

  pid_t hostPid = -1, gatewayPid = -1;
  FILE* gatewayOut = nullptr;
};

TEST_F(DeskEndToEnd, HostAndControlAsTheMainClientDrivesThemOpenTheDesktopWindow) {
  const int port = StartGateway();
  ASSERT_GT(port, 0);
  HWND host = Start(DESKHOST_PROGRAM, port, &hostPid);
  ASSERT_TRUE(host);
  // The sharing side: frame rate "Maximum", the login, then status polls.
  EXPECT_EQ(To(host, DeskCommand::SetOption, "10,0"), "0");
  EXPECT_EQ(To(host, DeskCommand::Login, std::string("A,") + kPassword), "0");
  ASSERT_TRUE(PumpFor([&] { return EventFrom(host, DeskEvent::LoggedIn, "0"); }));
  EXPECT_EQ(To(host, DeskCommand::Status), "HOST,-1");

  HWND control = Start(DESKCONTROL_PROGRAM, port, &child);
  ASSERT_TRUE(control);
  // The controlling side: smooth view on, the login, status, open the desktop.
  EXPECT_EQ(To(control, DeskCommand::SetOption, "3,-1"), "0");
  EXPECT_EQ(To(control, DeskCommand::Login, std::string("CtrlB_0,") + kPassword), "0");
  ASSERT_TRUE(PumpFor([&] { return EventFrom(control, DeskEvent::LoggedIn, "0"); }));
  EXPECT_EQ(To(control, DeskCommand::Status), "CONTORL,-1");
  ASSERT_TRUE(PumpFor([&] { return To(control, DeskCommand::List) == ",A"; }));
  To(control, DeskCommand::OpenDesktop, "A");
  ASSERT_TRUE(PumpFor([&] { return EventFrom(control, DeskEvent::Desktop, "0"); }));
  EXPECT_TRUE(PumpFor([&] { return WindowTitled("A - Desktop Control"); }));
  EXPECT_TRUE(PumpFor([&] { return To(host, DeskCommand::List) == ",CtrlB_0"; }));

  EXPECT_EQ(To(control, DeskCommand::Close), "0");
  EXPECT_EQ(To(host, DeskCommand::Close), "0");
  // Closing, each program may still send to this window: pump meanwhile.
  for (pid_t* pid : {&child, &hostPid}) {
    int status = -1;
    ASSERT_TRUE(PumpFor([&] { return waitpid(*pid, &status, WNOHANG) == *pid; }));
    *pid = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
}

}  // namespace desktest
