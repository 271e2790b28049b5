// On a real (virtual) X server: a probe program shown with SDL is captured by
// a host in this process, and a controller's click reaches it through XTest.
#include <fcntl.h>
#include <signal.h>

#include <cstdio>

#include "DeskPortalFixture.h"
#include "real_display_util.h"

namespace desktest {

TEST(DeskOnX11UnderXvfb, EveryCasePasses) {
  if (!realdisplay::HaveXvfb()) GTEST_SKIP() << "xvfb-run is not installed";
  // The dot in the filter keeps this test out of its own run: "DeskOnX11." does not match
  // "DeskOnX11UnderXvfb.".
  EXPECT_EQ(realdisplay::RunUnderXvfb("DeskOnX11.*"), 0);
}

TEST(DeskOnX11, AProbeWindowIsCapturedAndGetsAClick) {
  if (!realdisplay::UnderXvfb()) GTEST_SKIP() << "runs inside DeskOnX11UnderXvfb.EveryCasePasses";
  ASSERT_EQ(plat::StartDisplay(), plat::DisplayBackend::Sdl);
  realdisplay::XServer x;
  ASSERT_TRUE(x.ok());

  int out[2];
  ASSERT_EQ(pipe(out), 0);
  const pid_t probe = fork();
  if (probe == 0) {
    // The probe's standard output becomes the pipe, through which its "click X Y" line comes back.
    dup2(out[1], 1);
    close(out[0]);
    execl(DESKPROBE_PROGRAM, DESKPROBE_PROGRAM, static_cast<char*>(nullptr));
    // Reached only if the program could not be started. _exit ends the child at once, so it does
    // not go on running the tests as a second copy.
    _exit(127);
  }
  // With the parent's write end closed, the probe holds the last one and its end shows as end of
  // file.
  close(out[1]);
  RECT probeRect{};
  ASSERT_TRUE(realdisplay::Eventually([&] { return x.FindWindow("desk probe", &probeRect); }));

  deskgateway::Options options;
  options.secureKey = kKey;
  options.password = kPassword;
  deskgateway::DeskGateway gateway(options);
  ASSERT_TRUE(gateway.Start());
  Portal host(gateway.Port(), "host"), ctl(gateway.Port(), "ctl");
  desk::DeskHostModule hostDesk;
  desk::DeskControlModule ctlDesk;
  hostDesk.SetClient(&host.client);
  ctlDesk.SetClient(&ctl.client);
  ViewLink view;
  ctlDesk.onNewUI = [&](const std::string& user) { view.Bind(&ctlDesk, user); };
  ASSERT_TRUE(host.LogIn());
  ASSERT_TRUE(ctl.LogIn());
  ctlDesk.Open("host");
  // For a probe of 200 x 150 at (100, 100) the centre is (200, 175).
  const int cx = (probeRect.left + probeRect.right) / 2, cy = (probeRect.top + probeRect.bottom) / 2;
  auto shows = [&] {
    const plat::Image& screen = view.Screen();
    // Guards the pixel access until an image large enough has arrived.
    if (cx >= screen.width || cy >= screen.height) return false;
    const std::uint32_t p = screen.pixels[static_cast<size_t>(cy) * screen.width + cx];
    // Image pixels have red in the high byte of the three, unlike a COLORREF: the probe's RGB(220,
    // 0, 0) is 0xDC0000. The mask drops the fourth byte.
    return (p & 0xFFFFFF) == 0xDC0000;
  };
  ASSERT_TRUE(PumpFor(shows)) << "the probe's red shows in the viewer's image";
  EXPECT_EQ(view.Screen().width, 1024);

  view.controlMode = 2;
  view.SendMouse({desk::MouseAction::Move, 0, cx, cy, 0});
  view.SendMouse({desk::MouseAction::Down, 0, cx, cy, 0});
  view.SendMouse({desk::MouseAction::Up, 0, cx, cy, 0});
  // The host injects on this (window) thread: pump while the probe answers.
  std::string said;
  // A blocking read would stop the pumping, the click would never be injected and the probe would
  // never answer.
  fcntl(out[0], F_SETFL, O_NONBLOCK);
  ASSERT_TRUE(PumpFor([&] {
    char buffer[256];
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n > 0) said.append(buffer, static_cast<size_t>(n));
    // The probe prints "shown" first, and a read may end inside a line; the newline makes sure
    // both numbers are there in full.
    return said.find("click") != std::string::npos && said.back() == '\n';
  })) << said;
  int clickX = -1, clickY = -1;
  ASSERT_EQ(std::sscanf(said.c_str() + said.find("click"), "click %d %d", &clickX, &clickY), 2) << said;
  // The probe reports client pixels and has no frame, so the window's corner is all there is to
  // subtract: 200 - 100 = 100.
  EXPECT_EQ(clickX, cx - probeRect.left);
  EXPECT_EQ(clickY, cy - probeRect.top);
  // The probe ends by itself after its first click.
  EXPECT_EQ(realdisplay::Wait(probe), 0);
  close(out[0]);
  view.Unbind();
  host.client.Disconnect();
  ctl.client.Disconnect();
  gateway.Stop();
}

}  // namespace desktest
