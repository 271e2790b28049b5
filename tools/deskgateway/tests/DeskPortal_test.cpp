// The pack end to end: a host and a controller through the gateway.
#include <fstream>

#include "DeskPortalFixture.h"
#include "plat/clock.h"
#include "plat/testhttp.h"

namespace desktest {

TEST_F(DeskPortalTest, ViewerImageShowsTheHostsWindowAndClicksReachIt) {
  ClickWindow target(40, 30, 100, 80, RGB(200, 0, 0));
  StartBoth();
  // Each side learns of the other, whichever came first: the host is logged in before the
  // controller starts, yet the controller is told of it too.
  EXPECT_TRUE(PumpFor([&] { return ctl->usersIn == std::vector<std::string>{"host"}; }));
  EXPECT_TRUE(PumpFor([&] { return host->usersIn == std::vector<std::string>{"ctl"}; }));
  OpenDesktop();
  EXPECT_EQ(hostDesk.Viewers(), std::vector<std::string>{"ctl"});
  // The window's top left is at (40, 30), so the viewer's (50, 40) is its client pixel (10, 10).
  ASSERT_TRUE(ViewerShows(50, 40, RGB(200, 0, 0)));
  EXPECT_EQ(view.Screen().width, 320);
  EXPECT_EQ(At(view.Screen(), 5, 5), plat::kDesktopColour);

  // A change shows too.
  target.Fill(RECT{10, 10, 20, 20}, RGB(0, 0, 255));
  // Client (10, 10) to (20, 20) is (50, 40) to (60, 50) on the screen, so (55, 45) lies inside the
  // blue square.
  ASSERT_TRUE(ViewerShows(55, 45, RGB(0, 0, 255)));

  view.controlMode = 2;
  view.SendMouse({desk::MouseAction::Down, 0, 60, 50, 0});
  view.SendMouse({desk::MouseAction::Up, 0, 60, 50, 0});
  ASSERT_TRUE(PumpFor([&] { return !target.clicks.empty(); }));
  // Viewer coordinates are screen coordinates while the full screen is shown: 60 - 40 = 20 and 50
  // - 30 = 20 in the window.
  EXPECT_EQ(target.clicks[0].x, 20);
  EXPECT_EQ(target.clicks[0].y, 20);
  EXPECT_EQ(hostDesk.CurrentController(), "ctl");
}

TEST_F(DeskPortalTest, InputIsDroppedWithoutModeRightOrAccess) {
  ClickWindow target(40, 30, 100, 80, RGB(200, 0, 0));
  StartBoth();
  OpenDesktop();
  struct Row {
    const char* name;
    std::function<void()> refuse;  // makes the next click one that must not arrive
  };
  // Each row takes away one condition and leaves the others granted. In the super user row
  // userControlDesktop stays true, so the row passes only if the super right alone decides for a
  // name in superUsers.
  const Row rows[] = {
      {"control mode 0", [&] { view.controlMode = 0; }},
      {"no control right", [&] { hostDesk.userControlDesktop = false; }},
      {"outside the access list", [&] {
         hostDesk.accessControl = true;
         hostDesk.users = {"someone"};
       }},
      {"viewing only as a super user", [&] {
         hostDesk.superUsers = {"ctl"};
         hostDesk.superControlDesktop = false;
       }},
  };
  for (const Row& row : rows) {
    // Grants everything again, so that a row is refused for its own reason and not for what the
    // row before it left behind.
    view.controlMode = 2;
    hostDesk.accessControl = false;
    hostDesk.users.clear();
    hostDesk.superUsers.clear();
    hostDesk.userControlDesktop = hostDesk.superControlDesktop = true;
    target.clicks.clear();
    row.refuse();
    view.SendMouse({desk::MouseAction::Down, 0, 50, 40, 0});
    // A missing click proves nothing until the host has handled it; the mark behind it tells when
    // that is so.
    Barrier();
    EXPECT_TRUE(target.clicks.empty()) << row.name;
  }
  // And allowed again, the next click arrives.
  view.controlMode = 2;
  // Undoes the last rows: with superUsers empty the controller counts as a plain user again, whose
  // control right the loop left on.
  hostDesk.accessControl = false;
  hostDesk.superUsers.clear();
  view.SendMouse({desk::MouseAction::Down, 0, 70, 60, 0});
  ASSERT_TRUE(PumpFor([&] { return !target.clicks.empty(); }));
  // 70 - 40 = 30. The refused clicks were at x = 50, client 10, so a late one could not pass for
  // this one.
  EXPECT_EQ(target.clicks[0].x, 30);
}

TEST_F(DeskPortalTest, OpenRefusedWithoutViewRightOrAccess) {
  StartBoth();
  std::vector<std::string> refusals;
  // Refusals are counted, so the two waits below tell the first refusal from the second.
  ctlDesk.onRefused = [&](const std::string& hostName, const std::string&) { refusals.push_back(hostName); };
  hostDesk.userViewDesktop = false;
  ctlDesk.Open("host");
  ASSERT_TRUE(PumpFor([&] { return refusals.size() == 1; }));
  // The view right is back before the second try, which leaves the access list as the only reason
  // to refuse.
  hostDesk.userViewDesktop = true;
  hostDesk.accessControl = true;
  hostDesk.users = {"someone"};
  ctlDesk.Open("host");
  ASSERT_TRUE(PumpFor([&] { return refusals.size() == 2; }));
  EXPECT_EQ(view.data, 0);
  EXPECT_TRUE(hostDesk.Viewers().empty());
}

TEST_F(DeskPortalTest, ColourLimitAndRegionShowInThePixels) {
  ClickWindow target(40, 30, 100, 80, RGB(0x12, 0x34, 0x56));
  StartBoth();
  hostDesk.colorLimit = 1;  // "16 bit = 65.536"
  hostDesk.Restart();
  OpenDesktop();
  // The expected colour is 5, 6 and 5 bits scaled back to 8 with rounding: red 0x12 >> 3 = 2, 2 *
  // 255 / 31 = 16 (0x10); green 0x34 >> 2 = 13, 13 * 255 / 63 = 53 (0x35); blue 0x56 >> 3 = 10, 10
  // * 255 / 31 = 82 (0x52).
  ASSERT_TRUE(ViewerShows(50, 40, RGB(0x10, 0x35, 0x52)));
  hostDesk.fullScreen = false;
  // Right and bottom are exclusive: 140 - 40 = 100 by 110 - 30 = 80, which is the window's own
  // area. Both corner pixels checked below therefore hold its colour.
  hostDesk.region = {40, 30, 140, 110};
  hostDesk.colorLimit = 9;
  hostDesk.Restart();
  // The old full-screen image stays in view until the restarted host sends a new one, so the size
  // is waited for before pixels are read.
  ASSERT_TRUE(PumpFor([&] { return view.Screen().width == 100 && view.Screen().height == 80; }));
  EXPECT_EQ(At(view.Screen(), 0, 0), RGB(0x12, 0x34, 0x56));
  EXPECT_EQ(At(view.Screen(), 99, 79), RGB(0x12, 0x34, 0x56));
  // A click in the region lands at the same place of the screen.
  view.SendMouse({desk::MouseAction::Down, 0, 5, 6, 0});
  ASSERT_TRUE(PumpFor([&] { return !target.clicks.empty(); }));
  // Region (5, 6) is screen (45, 36), and less the window's corner (40, 30) that is (5, 6) again.
  EXPECT_EQ(target.clicks[0].x, 5);
  EXPECT_EQ(target.clicks[0].y, 6);
}

TEST_F(DeskPortalTest, OneFramePerSecondOnAManualClock) {
  ClickWindow target(40, 30, 100, 80, RGB(200, 0, 0));
  plat::ManualClock clock;
  // Set before the logins, so that the clients run on this clock from their start.
  plat::SetClock(&clock);
  StartBoth();
  hostDesk.frameRate = 10;  // "1 FPS"
  hostDesk.Restart();
  OpenDesktop();
  ASSERT_TRUE(ViewerShows(50, 40, RGB(200, 0, 0)));
  // Taken once the first picture is complete; the test counts from here, however many updates that
  // took.
  const int frames = view.data;
  target.Fill(RECT{0, 0, 10, 10}, RGB(0, 200, 0));
  clock.Advance(999);
  // The condition never holds, so this pumps for the full 300 ms of wall time and gives a frame
  // that came too early the chance to show. PumpFor measures with the steady clock, which the
  // manual one does not stop.
  PumpFor([] { return false; }, 300);
  EXPECT_EQ(view.data, frames);
  EXPECT_EQ(At(view.Screen(), 40, 30), RGB(200, 0, 0));
  // 999 + 1 = 1000 ms: the change is due now, in exactly one frame.
  clock.Advance(1);
  EXPECT_TRUE(ViewerShows(40, 30, RGB(0, 200, 0)));
  EXPECT_EQ(view.data, frames + 1);
  // The clock is a local variable and is gone before TearDown runs, so the clients are
  // disconnected and the clock is taken back here.
  host->client.Disconnect();
  ctl->client.Disconnect();
  plat::SetClock(nullptr);
}

TEST_F(DeskPortalTest, WrongKeyPasswordOrRefusalIsFatal) {
  struct Row {
    const char* name;
    std::string key, password;
    bool refuse;
  };
  const Row rows[] = {
      {"wrong secure key", "other-key", kPassword, false},
      {"wrong password", kKey, "nope", false},
      {"gateway refuses", kKey, kPassword, true},
  };
  for (const Row& row : rows) {
    gateway->RefuseLogins(row.refuse);
    // A new portal for each row, under a name of its own, so no earlier failure or session of the
    // fixture's portals plays a part.
    Portal portal(gateway->Port(), "someone", row.key, row.password);
    portal.client.Activate();
    ASSERT_TRUE(PumpFor([&] { return !portal.fatals.empty(); })) << row.name;
    EXPECT_EQ(portal.logins, 0) << row.name;
    EXPECT_FALSE(portal.client.Active()) << row.name;
  }
  gateway->RefuseLogins(false);
  // The log holds names and calls, never a password or the key.
  for (const std::string& line : gateway->RequestLog()) {
    EXPECT_EQ(line.find(kPassword), std::string::npos) << line;
    EXPECT_EQ(line.find("nope"), std::string::npos) << line;
    EXPECT_EQ(line.find(kKey), std::string::npos) << line;
  }
}

TEST_F(DeskPortalTest, DroppedSessionGivesAnErrorAndWithReloginANewLogin) {
  StartBoth();
  gateway->DropSession("ctl");
  ASSERT_TRUE(PumpFor([&] { return !ctl->errors.empty(); }));
  EXPECT_FALSE(ctl->client.Active());
  // The host hears of the drop just as of a logout.
  EXPECT_TRUE(PumpFor([&] { return host->usersOut == std::vector<std::string>{"ctl"}; }));

  ctl->client.autoRelogin = true;
  ASSERT_TRUE(ctl->LogIn());
  // Read after the login by hand, so the one login more that is awaited below can only be the
  // automatic one.
  const int logins = ctl->logins;
  gateway->DropSession("ctl");
  // The errors add up over the test: one from the first drop, one from this. The error is reported
  // even though the client logs in again.
  ASSERT_TRUE(PumpFor([&] { return ctl->errors.size() == 2 && ctl->logins == logins + 1; }));
  EXPECT_TRUE(ctl->client.Active());
}

TEST_F(DeskPortalTest, SecondLoginUnderANameEndsTheOlderSession) {
  StartBoth();
  Portal second(gateway->Port(), "ctl");
  ASSERT_TRUE(second.LogIn());
  ASSERT_TRUE(PumpFor([&] { return !ctl->errors.empty(); }));
  // One "ctl" remains, the second portal's. The expected order is by name, not by login: the host
  // came first.
  EXPECT_EQ(gateway->Sessions(), (std::vector<std::string>{"ctl", "host"}));
}

TEST_F(DeskPortalTest, UnpolledSessionEndsAfterThirtySeconds) {
  plat::ManualClock clock;
  plat::SetClock(&clock);
  StartBoth();
  // The controller stops polling: its threads end without a logout. Its
  // last poll ends at the gateway after 10 s. The host keeps polling: each
  // step of the clock waits until its poll is waiting again.
  auto hostPolls = [&] { return PumpFor([&] { return gateway->PollsWaiting("host") == 1; }); };
  // Both polls must be waiting before the clock moves, or the 10 s would not count from a known
  // moment.
  ASSERT_TRUE(PumpFor([&] { return gateway->PollsWaiting("ctl") == 1; }));
  ASSERT_TRUE(hostPolls());
  ctl->client.Disconnect();
  clock.Advance(10000);
  ASSERT_TRUE(PumpFor([&] { return gateway->PollsWaiting("ctl") == 0; }));
  ASSERT_TRUE(hostPolls());
  // The 30 s count from the end of the last poll, not from its start: 10 s + 29 s is still inside,
  // and the next second ends the session at 40 s on the clock.
  clock.Advance(29000);
  ASSERT_TRUE(hostPolls());
  EXPECT_EQ(gateway->Sessions(), (std::vector<std::string>{"ctl", "host"}));
  clock.Advance(1000);
  EXPECT_TRUE(PumpFor([&] { return gateway->Sessions() == std::vector<std::string>{"host"}; }));
  EXPECT_TRUE(PumpFor([&] { return host->usersOut == std::vector<std::string>{"ctl"}; }));
  host->client.Disconnect();
  plat::SetClock(nullptr);
}

TEST_F(DeskPortalTest, LogoutTellsTheOtherSide) {
  StartBoth();
  OpenDesktop();
  ctl->client.Deactivate();
  ASSERT_TRUE(PumpFor([&] { return ctl->logouts == 1; }));
  // Needs no wait of its own: the bound view has been told by the time the portal's count is seen.
  EXPECT_EQ(view.logouts, 1);
  ASSERT_TRUE(PumpFor([&] { return host->usersOut == std::vector<std::string>{"ctl"}; }));
  EXPECT_TRUE(hostDesk.Viewers().empty());
}

TEST_F(DeskPortalTest, FilesLandInTheInboxUnderPlainNames) {
  StartBoth();
  struct Row {
    const char* sent;
    const char* landed;
  };
  // A backslash is a plain character in a Linux file name, so each of these is one real file in
  // the folder. The receiver must take it as a separator and keep only the last part.
  const Row rows[] = {{"plain.txt", "plain.txt"}, {"..\\x", "x"}, {"a\\..\\..\\b.bin", "b.bin"}};
  std::string content(200000, 'q');
  for (const Row& row : rows) {
    const auto path = folder / row.sent;
    std::ofstream(path, std::ios::binary) << content;
    ASSERT_TRUE(ctlFiles.Send("host", path.string())) << row.sent;
    const auto landed = std::filesystem::path(hostFiles.inbox) / row.landed;
    ASSERT_TRUE(PumpFor([&] { return std::filesystem::exists(landed); })) << row.sent;
    std::ifstream in(landed, std::ios::binary);
    // Read as soon as the name exists, so this also needs the file to get its final name only when
    // it is complete.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), content) << row.sent;
  }
  // The inbox is folder / "host-inbox"; followed as a path, "..\x" would have landed here.
  EXPECT_FALSE(std::filesystem::exists(folder / "x"));
  // Without the upload right nothing lands.
  hostDesk.userUpload = false;
  const auto path = folder / "refused.txt";
  std::ofstream(path) << "no";
  // Send succeeds even though the host refuses: its result does not tell whether the file landed.
  ASSERT_TRUE(ctlFiles.Send("host", path.string()));
  Barrier();
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(hostFiles.inbox) / "refused.txt"));
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(hostFiles.inbox) / "refused.txt.part"));
}

TEST_F(DeskPortalTest, ChatIsRefusedWithoutTheRightOrAccess) {
  StartBoth();
  struct Row {
    const char* name;
    std::function<void()> refuse;
  };
  // In the super user row userChat is still on, so the row shows that a super user's chat depends
  // on superChat alone.
  const Row rows[] = {
      {"no chat right", [&] { hostDesk.userChat = false; }},
      {"a super user without it", [&] {
         hostDesk.superUsers = {"ctl"};
         hostDesk.superChat = false;
       }},
      {"outside the access list", [&] {
         hostDesk.accessControl = true;
         hostDesk.users = {"someone"};
       }},
  };
  for (const Row& row : rows) {
    hostDesk.userChat = hostDesk.superChat = true;
    hostDesk.superUsers.clear();
    hostDesk.accessControl = false;
    row.refuse();
    ctlChat.Open("host");
    ASSERT_TRUE(PumpFor([&] { return ctlChatLink.BoundModule() != nullptr; })) << row.name;
    // Sent while the link is still bound, so the refusal has to keep back the text as well as the
    // window.
    ctlChatLink.SendText("hello");
    // The host answers the open with a close: the controller's link ends.
    ASSERT_TRUE(PumpFor([&] { return ctlChatLink.BoundModule() == nullptr; })) << row.name;
    EXPECT_TRUE(hostChatLink.messages.empty()) << row.name;
    // The fixture binds this link when the host's chat asks for a window; unbound means it never
    // asked.
    EXPECT_EQ(hostChatLink.BoundModule(), nullptr) << row.name;
  }
}

TEST_F(DeskPortalTest, AGatewayThatAnswersUnsealedIsRefused) {
  // Both calls succeed as plain HTTP, so only the content of the answers can make the client give
  // up.
  plat::TestHttpServer plain;
  plain.Set("/desk/hello", plat::TestHttpServer::Response{200, "application/octet-stream", std::string(16, 'n')});
  plain.Set("/desk/login", plat::TestHttpServer::Response{200, "application/octet-stream", std::string(1, '\0') + "\x02\0ok"});
  Portal portal(plain.Port(), "someone");
  portal.client.Activate();
  ASSERT_TRUE(PumpFor([&] { return !portal.fatals.empty(); }));
  EXPECT_EQ(portal.logins, 0);
}

TEST_F(DeskPortalTest, TheDailyLogHoldsNoPasswordOrKey) {
  Portal portal(gateway->Port(), "someone", kKey, "secret-pw");
  // No proxy is configured; the password is set only to be searched for in the log.
  portal.client.proxyPassword = "proxy-secret";
  portal.client.logFolder = (folder / "LOG").string();
  portal.client.logName = "DeskHost";
  portal.client.Activate();
  ASSERT_TRUE(PumpFor([&] { return !portal.fatals.empty(); }));  // a wrong password
  std::string all;
  for (const auto& entry : std::filesystem::directory_iterator(folder / "LOG")) {
    EXPECT_EQ(entry.path().filename().string().rfind("DeskHost.", 0), 0u);
    std::ifstream in(entry.path());
    all += std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Proves that something was logged, without which the searches below would pass on an empty
  // text.
  EXPECT_NE(all.find("; Logging in as \"someone\""), std::string::npos) << all;
  EXPECT_EQ(all.find("secret-pw"), std::string::npos);
  EXPECT_EQ(all.find("proxy-secret"), std::string::npos);
  EXPECT_EQ(all.find(kKey), std::string::npos);
}

}  // namespace desktest
