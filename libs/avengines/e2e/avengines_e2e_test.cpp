// Two peers exchange camera video through the relay server: this process is
// one side, the child program avpeer the other. Each reads the frames painted
// into its view of the other and matches them with the other's camera picture.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <future>
#include <string>

#include "VideoPeer.h"
#include "plat/media_test.h"
#include "relayserver/RelayServer.h"

namespace {

using avengines::e2e::PeerOptions;
using avengines::e2e::PeerResult;

// Starts avpeer with `args`; its stdout comes back through the returned descriptor.
pid_t StartPeer(std::vector<std::string> args, int* out) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipeFds[1], 1);
    close(pipeFds[0]);
    std::vector<char*> argv{const_cast<char*>(AVPEER_PROGRAM)};
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(AVPEER_PROGRAM, argv.data());  // the environment (sanitizer options too) goes along
    _exit(127);
  }
  close(pipeFds[1]);
  *out = pipeFds[0];
  return pid;
}

std::string ReadAll(int fd) {
  std::string text;
  char buffer[1024];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, std::size_t(n));
  close(fd);
  return text;
}

TEST(AvEnginesEndToEnd, TwoPeersExchangeVideoAndVoiceThroughRelayServer) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("avengines_e2e_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder / "child");
  setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
  plat::media::UseAudioDriverForTests("dummy");
  relayserver::RelayServer server;
  const int port = server.Start(0);
  ASSERT_GT(port, 0) << server.StartError();

  int childOut = -1;
  const pid_t child = StartPeer({std::to_string(port), "bob", "alice", "320", "240", "640", "480",
                                 (folder / "child").string(), folder.string()},
                                &childOut);
  ASSERT_GT(child, 0);
  auto childReport = std::async(std::launch::async, [childOut] { return ReadAll(childOut); });

  PeerOptions options;
  options.relayPort = port;
  options.self = "alice";
  options.other = "bob";
  options.width = 640, options.height = 480;
  options.otherWidth = 320, options.otherHeight = 240;
  options.folder = folder.string();
  options.rendezvous = folder.string();
  options.voicePitch = 200;
  options.otherVoicePitch = 300;
  options.muteAfterHeard = true;
  const PeerResult mine = avengines::e2e::RunVideoPeer(options);

  int status = 0;
  waitpid(child, &status, 0);
  const std::string line = childReport.get();
  const PeerResult theirs = PeerResult::Parse(line.substr(0, line.find('\n')));
  server.Stop();
  std::filesystem::remove_all(folder);

  EXPECT_EQ(mine.error, "");
  EXPECT_GE(mine.matched, 20) << mine.Line();
  EXPECT_EQ(mine.lost, 0);
  EXPECT_EQ(mine.width, 320);
  EXPECT_EQ(mine.height, 240);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "avpeer ended with status " << status;
  EXPECT_EQ(theirs.error, "") << line;
  EXPECT_GE(theirs.matched, 20) << line;
  EXPECT_EQ(theirs.lost, 0);
  EXPECT_EQ(theirs.width, 640);
  EXPECT_EQ(theirs.height, 480);
  // Voice: each speaker carries the other's pitch (within 5 %), loud enough, nothing lost.
  EXPECT_NEAR(mine.heardPitch, 300, 15) << mine.Line();
  EXPECT_GT(mine.heardDbfs, -30) << mine.Line();
  EXPECT_EQ(mine.voiceLost, 0);
  EXPECT_EQ(mine.voiceHeard, 1);
  EXPECT_GT(mine.remoteLevel, 0);
  EXPECT_NEAR(theirs.heardPitch, 200, 10) << line;
  EXPECT_GT(theirs.heardDbfs, -30) << line;
  EXPECT_EQ(theirs.voiceLost, 0);
  EXPECT_EQ(theirs.voiceHeard, 1);
  EXPECT_GT(theirs.remoteLevel, 0);
  EXPECT_LT(theirs.silencedDbfs, -50) << "muting this side's microphone silences the other's speaker: " << line;
}

}  // namespace
