// DeskHost as the main client starts and drives it: this test is the main
// client's window; a controller logs in through an in-process gateway.
#include "MainClient.h"

namespace desktest {

using HostProgramTest = MainClientTest;

TEST_F(HostProgramTest, HostsOnACommandLoginWithTheDefaultOptions) {
  StartProgram(DESKHOST_PROGRAM);
  EXPECT_EQ(Command(DeskCommand::Status), "HOST,0");
  EXPECT_EQ(Command(DeskCommand::Login, ",pw"), "100");  // one field: the empty name is dropped
  EXPECT_EQ(Command(DeskCommand::Login, std::string("host,") + kPassword), "0");
  ASSERT_TRUE(PumpFor([&] { return Event(DeskEvent::LoggedIn, "0") != nullptr; }));
  // After event 10: no other message of code 10 can come with the reply.
  EXPECT_EQ(Command(DeskCommand::Login, std::string("host,") + kPassword), "11");
  EXPECT_EQ(Command(DeskCommand::Status), "HOST,-1");
  struct Row {
    const char* text;
    const char* reply;
  };
  const Row options[] = {
      {"9", "1"},   {"10", "0"}, {"11", "-1"}, {"0", "-1"}, {"4", "-1"}, {"5", "-1"}, {"6", "0"},
      {"12", "101"}, {"x", "100"}, {"", "100"},
  };
  for (const Row& row : options) EXPECT_EQ(Command(DeskCommand::GetOption, row.text), row.reply) << row.text;
  EXPECT_EQ(Command(DeskCommand::SetOption, "9,2"), "0");
  EXPECT_EQ(Command(DeskCommand::GetOption, "9"), "2");
  EXPECT_EQ(Command(DeskCommand::SetOption, "12,1"), "101");
  EXPECT_EQ(Command(DeskCommand::SetRegion, "0,0,100"), "100");
  EXPECT_EQ(Command(DeskCommand::SetRegion, "0,0,100,80"), "0");
  EXPECT_EQ(Command(DeskCommand::GetOption, "11"), "0");  // full screen off
  EXPECT_EQ(Command(DeskCommand::OpenDesktop, "x"), "0");

  // Nobody connected: an empty reply. A controller opens the desktop: listed.
  EXPECT_EQ(Command(DeskCommand::List), "");
  EXPECT_TRUE(g_messages.back().null);
  Portal ctl(gateway->Port(), "ctl", kInstallKey);
  desk::DeskControlModule ctlDesk;
  ctlDesk.SetClient(&ctl.client);
  ViewLink view;
  ctlDesk.onNewUI = [&](const std::string& user) { view.Bind(&ctlDesk, user); };
  ASSERT_TRUE(ctl.LogIn());
  ASSERT_TRUE(PumpFor([&] { return ctl.usersIn == std::vector<std::string>{"host"}; }));
  ctlDesk.Open("host");
  ASSERT_TRUE(PumpFor([&] { return view.data > 0; }));
  EXPECT_EQ(view.Screen().width, 100);  // the region of command 22
  EXPECT_EQ(Command(DeskCommand::List), ",ctl");
  view.Unbind();
  ctl.client.Disconnect();

  EXPECT_EQ(Command(DeskCommand::Logout), "0");
  EXPECT_TRUE(PumpFor([&] { return Event(DeskEvent::LoggedOut, "0") != nullptr; }));
  EXPECT_EQ(Command(DeskCommand::Close), "0");
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  child = -1;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(HostProgramTest, AWrongPasswordIsReportedAsEvent1000) {
  StartProgram(DESKHOST_PROGRAM);
  EXPECT_EQ(Command(DeskCommand::Login, "host,wrong"), "0");
  EXPECT_TRUE(PumpFor([&] { return Event(DeskEvent::Error) != nullptr; }));
  EXPECT_EQ(Command(DeskCommand::Status), "HOST,0");
}

TEST_F(HostProgramTest, HostingLaterThanThreeSecondsGivesEvent20Then0) {
  StartProgram(DESKHOST_PROGRAM);
  gateway->DelayReplies(2000);  // hello, login and the host parameters: 6 s
  EXPECT_EQ(Command(DeskCommand::Login, std::string("host,") + kPassword), "0");
  ASSERT_TRUE(PumpFor([&] { return Event(DeskEvent::LoggedIn, "0") != nullptr; }, 30000));
  std::vector<std::string> events;
  for (const Message& m : g_messages)
    if (!m.reply && m.code == static_cast<ULONG_PTR>(DeskEvent::LoggedIn)) events.push_back(m.text);
  EXPECT_EQ(events, (std::vector<std::string>{"20", "0"}));
  gateway->DelayReplies(0);
}

// The alive rule in real time (the program's own clock): 28 to 32 s.
TEST_F(HostProgramTest, EightSilentTicksLogOutWithoutEvent11AndClose) {
  StartProgram(DESKHOST_PROGRAM);
  EXPECT_EQ(Command(DeskCommand::Login, std::string("host,") + kPassword), "0");
  ASSERT_TRUE(PumpFor([&] { return Event(DeskEvent::LoggedIn, "0") != nullptr; }));
  int status = -1;
  ASSERT_TRUE(PumpFor([&] { return waitpid(child, &status, WNOHANG) == child; }, 90000));
  child = -1;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  plat::PumpPending();
  EXPECT_EQ(Event(DeskEvent::LoggedOut), nullptr);
}

TEST_F(HostProgramTest, ACommandFromAThirdProgramIsNotObeyed) {
  StartProgram(DESKHOST_PROGRAM);
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  const std::string target = std::to_string(reinterpret_cast<std::uintptr_t>(window));
  char* argv[] = {const_cast<char*>(COPYDATA_PROBE), const_cast<char*>(target.c_str()), const_cast<char*>("30"),
                  const_cast<char*>(""), nullptr};
  pid_t probe = -1;
  ASSERT_EQ(posix_spawn(&probe, COPYDATA_PROBE, &actions, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  // The program may send to this process while the probe waits: keep pumping.
  std::string said;
  ASSERT_TRUE(PumpFor([&] {
    int status = 0;
    return waitpid(probe, &status, WNOHANG) == probe;
  }));
  char buffer[128];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<size_t>(n));
  close(out[0]);
  EXPECT_EQ(said, "result 0 replies 0\n");
  // The main client is still obeyed.
  EXPECT_EQ(Command(DeskCommand::Status), "HOST,0");
}

}  // namespace desktest
