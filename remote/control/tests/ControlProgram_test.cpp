// DeskControl and DeskViewer as the main client starts and drives them: this
// test is the main client's window; a host logs in through an in-process
// gateway.
#include "MainClient.h"
#include "remote/DeskSettings.h"

namespace desktest {

using ControlProgramTest = MainClientTest;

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
  ASSERT_TRUE(PumpFor([&] { return Event(DeskEvent::LoggedIn, "0") != nullptr; }));
  EXPECT_EQ(Command(DeskCommand::Login, std::string("ctl,") + kPassword), "11");
  ASSERT_TRUE(PumpFor([&] { return Command(DeskCommand::List) == ",host"; }));
  EXPECT_EQ(Command(DeskCommand::GetOption, "x"), "100");
  EXPECT_EQ(Command(DeskCommand::GetOption, "12"), "101");
  EXPECT_EQ(Command(DeskCommand::GetOption, "0"), "2");
  EXPECT_EQ(Command(DeskCommand::OpenDesktop, "host"), "0");
  ASSERT_TRUE(PumpFor([&] { return Event(DeskEvent::Desktop, "0") != nullptr; }));
  EXPECT_TRUE(PumpFor([&] { return WindowTitled("host - Desktop Control"); }));
  // An unlisted host is awaited: 3 s later event 20 "20", and the wait goes on.
  EXPECT_EQ(Command(DeskCommand::OpenDesktop, "later"), "20");
  EXPECT_TRUE(PumpFor([&] { return Event(DeskEvent::Desktop, "20") != nullptr; }));
  Portal later(gateway->Port(), "later", kInstallKey);
  desk::DeskHostModule laterDesk;
  laterDesk.SetClient(&later.client);
  ASSERT_TRUE(later.LogIn());
  EXPECT_TRUE(PumpFor([&] { return Event(DeskEvent::Desktop, "0,later") != nullptr; }));
  // The event opens no window.
  PumpFor([] { return false; }, 200);
  EXPECT_FALSE(WindowTitled("later - Desktop Control"));
  later.client.Deactivate();
  EXPECT_TRUE(PumpFor([&] { return Event(DeskEvent::HostLeft, "30,later") != nullptr; }));
  // Another host logging in first ends the wait without the event; the
  // awaited host coming afterwards gets none either.
  EXPECT_EQ(Command(DeskCommand::OpenDesktop, "second"), "20");
  Portal other(gateway->Port(), "other", kInstallKey), second(gateway->Port(), "second", kInstallKey);
  desk::DeskHostModule otherDesk, secondDesk;
  otherDesk.SetClient(&other.client);
  secondDesk.SetClient(&second.client);
  ASSERT_TRUE(other.LogIn());
  ASSERT_TRUE(PumpFor([&] { return Command(DeskCommand::List) == ",host,other"; }));
  ASSERT_TRUE(second.LogIn());
  ASSERT_TRUE(PumpFor([&] { return Command(DeskCommand::List) == ",host,other,second"; }));
  EXPECT_EQ(Event(DeskEvent::Desktop, "0,other"), nullptr);
  EXPECT_EQ(Event(DeskEvent::Desktop, "0,second"), nullptr);
  other.client.Deactivate();
  second.client.Deactivate();
  EXPECT_EQ(Command(DeskCommand::Logout), "0");
  EXPECT_TRUE(PumpFor([&] { return Event(DeskEvent::LoggedOut, "0") != nullptr; }));
  EXPECT_EQ(Command(DeskCommand::Status), "CONTORL,0");
  EXPECT_EQ(Command(DeskCommand::Close), "0");
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  child = -1;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // Closing stored the form's place.
  const auto position = remote::LoadFormPosition(
      (std::filesystem::path(DESKCONTROL_PROGRAM).parent_path() / "DeskControl.ini").string());
  ASSERT_TRUE(position);
  EXPECT_EQ(position->width, 274);
  EXPECT_EQ(position->height, 375);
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
