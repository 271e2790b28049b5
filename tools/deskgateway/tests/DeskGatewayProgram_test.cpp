// The gateway as a program: started as a user would, a portal client logs in.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cstdio>

#include "DeskPortalFixture.h"

namespace desktest {

// Port 0 avoids clashes with other programs, so the port must be read from the program's first
// output line, which also shows that it is listening.
TEST_F(DeskPortalTest, TheProgramServesAPortalClient) {
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  const pid_t child = fork();
  if (child == 0) {
    dup2(out[1], 1);
    close(out[0]);
    execl(DESKGATEWAY_PROGRAM, DESKGATEWAY_PROGRAM, "--port", "0", "--secure-key", kKey, "--password", kPassword,
          static_cast<char*>(nullptr));
    _exit(127);
  }
  // With the parent's write end closed, fgets sees end of file if the child dies early instead of
  // blocking forever.
  close(out[1]);
  FILE* lines = fdopen(out[0], "r");
  char line[256] = {};
  ASSERT_NE(fgets(line, sizeof line, lines), nullptr);
  int port = 0;
  ASSERT_EQ(std::sscanf(line, "deskgateway on 127.0.0.1:%d", &port), 1) << line;
  Portal portal(port, "someone");
  EXPECT_TRUE(portal.LogIn());
  portal.client.Deactivate();
  EXPECT_TRUE(PumpFor([&] { return portal.logouts == 1; }));
  // SIGTERM is the normal way to stop: the program waits for it and returns 0, so death by the
  // signal itself would fail the check below.
  kill(child, SIGTERM);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  fclose(lines);
}

// No password or users file is given, so main prints its usage and returns 2 before a gateway is
// made. A failed exec would give 127 instead.
TEST(DeskGatewayProgram, RefusesAnIncompleteCommandLine) {
  const pid_t child = fork();
  if (child == 0) {
    const int null = open("/dev/null", 1);
    dup2(null, 2);
    execl(DESKGATEWAY_PROGRAM, DESKGATEWAY_PROGRAM, "--port", "0", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2);
}

}  // namespace desktest
