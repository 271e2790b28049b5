/*
 * Checks the command line of two server programs at two levels: the parser is called directly on a
 * table of argument lists, then the executables run as child processes. At the second level each
 * test loops over kPrograms, and RunProgram forks, gathers both output streams through pipes and
 * returns an Outcome to compare with the expected exit code and text. Where a start has to fail, a
 * HeldPort occupies the port first. RunProgram waits for the child, so it needs arguments that
 * make the program end by itself.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "confserver/ServerProgram.h"

namespace {

TEST(ServerCommandLine, OptionsAreCheckedOneRuleAtATime) {
  struct Row {
    std::vector<std::string> args;
    int port;  // 0: refused
    std::string address;
    std::size_t maxLinks;
    std::string error;
  };
  // args                                  port   address      links  error
  const Row rows[] = {
      {{}, 7084, "127.0.0.1", 1000, ""},
      {{"--port", "1"}, 1, "127.0.0.1", 1000, ""},
      {{"--port", "65535"}, 65535, "127.0.0.1", 1000, ""},
      {{"--port", "0"}, 0, "", 0, "--port must be a number from 1 to 65535, not '0'"},
      {{"--port", "65536"}, 0, "", 0, "--port must be a number from 1 to 65535, not '65536'"},
      {{"--port", "99999"}, 0, "", 0, "--port must be a number from 1 to 65535, not '99999'"},
      {{"--port", "-1"}, 0, "", 0, "--port must be a number from 1 to 65535, not '-1'"},
      {{"--port", "abc"}, 0, "", 0, "--port must be a number from 1 to 65535, not 'abc'"},
      {{"--port", "80x"}, 0, "", 0, "--port must be a number from 1 to 65535, not '80x'"},
      {{"--port", "+80"}, 0, "", 0, "--port must be a number from 1 to 65535, not '+80'"},
      {{"--port", ""}, 0, "", 0, "--port must be a number from 1 to 65535, not ''"},
      {{"--port", "4294967377"}, 0, "", 0, "--port must be a number from 1 to 65535, not '4294967377'"},
      {{"--port"}, 0, "", 0, "--port needs a value"},
      {{"--address", "0.0.0.0"}, 7084, "0.0.0.0", 1000, ""},
      {{"--address", "localhost"}, 0, "", 0, "--address must be an IPv4 address such as 127.0.0.1, not 'localhost'"},
      {{"--address", "1.2.3.256"}, 0, "", 0, "--address must be an IPv4 address such as 127.0.0.1, not '1.2.3.256'"},
      {{"--max-links", "1"}, 7084, "127.0.0.1", 1, ""},
      {{"--max-links", "100000"}, 7084, "127.0.0.1", 100000, ""},
      {{"--max-links", "0"}, 0, "", 0, "--max-links must be a number from 1 to 100000, not '0'"},
      {{"--max-links", "100001"}, 0, "", 0, "--max-links must be a number from 1 to 100000, not '100001'"},
      {{"--verbose"}, 0, "", 0, "unknown option '--verbose'"},
      {{"--port", "7184", "--address", "10.0.0.1", "--max-links", "5"}, 7184, "10.0.0.1", 5, ""},
  };
  // The rows probe both sides of each limit and texts that are almost numbers. 4294967377 is 2^32
  // + 81, so a parser that cut it to 32 bits would take it for port 81.
  for (const Row& row : rows) {
    std::string name;
    for (const std::string& a : row.args) name += a + " ";
    SCOPED_TRACE(name);
    const toolserver::ParsedCommandLine parsed = toolserver::ParseCommandLine(row.args, 7084);
    EXPECT_FALSE(parsed.help);
    EXPECT_EQ(parsed.error, row.error);
    // Port 0 can mark a refusal because accepted ports start at 1. A failed ASSERT ends the whole
    // test, while a failed EXPECT lets the later rows run.
    ASSERT_EQ(parsed.options.has_value(), row.port != 0);
    if (!parsed.options) continue;
    EXPECT_EQ(parsed.options->port, row.port);
    EXPECT_EQ(parsed.options->address, row.address);
    EXPECT_EQ(parsed.options->maxLinks, row.maxLinks);
  }
  // Whichever comes first decides: a bad value before --help still gives an error, while --help
  // before a bad value gives help.
  EXPECT_TRUE(toolserver::ParseCommandLine({"--port", "abc", "--help"}, 7084).error.size());
  EXPECT_TRUE(toolserver::ParseCommandLine({"--help", "--port", "abc"}, 7084).help);
}

// An exitCode of -1 means that the pipes could not be made or that the child did not exit
// normally, for example because a signal ended it.
struct Outcome {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Reads until end of file, which comes once every write end of the pipe is closed. It also closes
// fd, so the caller must not use it afterwards.
std::string ReadAll(int fd) {
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
  close(fd);
  return text;
}

// Runs a program that ends by itself (help or an error) and collects what it said.
Outcome RunProgram(const char* program, std::vector<std::string> args) {
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    dup2(err[1], 2);
    // execv takes mutable pointers and finds the end of the list by the null pointer. The pointers
    // lead into args, this function's own copy, which must stay unchanged until the call.
    std::vector<char*> argv{const_cast<char*>(program)};
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(program, argv.data());
    // Reached only when execv fails. _exit skips the exit handlers and unflushed stdio buffers
    // that fork copied from the test process.
    _exit(127);
  }
  // The parent has to drop its copies of the write ends, or ReadAll would never see end of file,
  // even after the child ended.
  close(out[1]);
  close(err[1]);
  Outcome outcome;
  outcome.err = ReadAll(err[0]);
  outcome.out = ReadAll(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

// A port of `type` held by this test, so the server cannot bind it.
struct HeldPort {
  explicit HeldPort(int type) {
    // The zeroed address asks for port 0, so the kernel picks a free port and getsockname tells
    // which one.
    fd = socket(AF_INET, type, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    inet_pton(AF_INET, "127.0.0.1", &sa.sin_addr);
    bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    if (type == SOCK_STREAM) listen(fd, 1);
    socklen_t len = sizeof sa;
    getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    port = ntohs(sa.sin_port);
  }
  ~HeldPort() { close(fd); }
  int fd;
  int port;
};

struct Program {
  const char* name;
  const char* path;
  int defaultPort;
  // Must match the transport the program binds: TCP and UDP ports are separate, so a held port of
  // the other type would not stop the server from starting.
  int socketType;
};
const Program kPrograms[] = {
    {"confserver", CONFSERVER_PROGRAM, 7084, SOCK_STREAM},
    {"relayserver", RELAYSERVER_PROGRAM, 7085, SOCK_DGRAM},
};

TEST(ServerPrograms, HelpPrintsTheUsageWithTheDefaultsAndSucceeds) {
  for (const Program& program : kPrograms) {
    SCOPED_TRACE(program.name);
    const Outcome outcome = RunProgram(program.path, {"--help"});
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_NE(outcome.out.find(std::string("usage: ") + program.name), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.out.find("(default " + std::to_string(program.defaultPort) + ")"), std::string::npos);
    EXPECT_NE(outcome.out.find("(default 127.0.0.1)"), std::string::npos);
  }
}

TEST(ServerPrograms, BadOptionsExitWithTwoAndSayWhy) {
  for (const Program& program : kPrograms) {
    SCOPED_TRACE(program.name);
    const Outcome outcome = RunProgram(program.path, {"--port", "99999"});
    EXPECT_EQ(outcome.exitCode, 2);
    EXPECT_EQ(outcome.err, std::string(program.name) + ": --port must be a number from 1 to 65535, not '99999' (see " +
                               program.name + " --help)\n");
    EXPECT_EQ(outcome.out, "");
  }
}

TEST(ServerPrograms, APortInUseNamesTheReasonAndExitsWithOne) {
  for (const Program& program : kPrograms) {
    SCOPED_TRACE(program.name);
    HeldPort held(program.socketType);
    const std::string port = std::to_string(held.port);
    const Outcome outcome = RunProgram(program.path, {"--port", port});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.err, std::string(program.name) + ": cannot listen on 127.0.0.1:" + port + ": Address already in use\n");
  }
}

}  // namespace
