#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace {

// How often `secret` stands in `text`, the occurrences not overlapping.
int Occurrences(const std::string& text, const std::string& secret) {
  int count = 0;
  for (std::size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + secret.size())) ++count;
  return count;
}

// Runs the probe and returns what it printed: the count, then its cmdline.
std::string Probe(const std::string& arguments) {
  const std::string command = std::string(PLMT_ARGV_PROBE) + " " + arguments;
  FILE* out = popen(command.c_str(), "r");
  std::string text;
  char buffer[512];
  while (out && std::fgets(buffer, sizeof buffer, out)) text += buffer;
  if (out) pclose(out);
  return text;
}

TEST(ArgumentScrub, APasswordOnTheLaunchLineIsGoneFromProcCmdline) {
  struct Row {
    const char* name;
    std::string arguments;
    std::string expected;  // count, then /proc/self/cmdline without the program path
  };
  const Row rows[] = {
      {"a whole argument", "hunter2 -u kim -p hunter2", "2 ******* -u kim -p ******* \n"},
      {"inside an argument", "hunter2 /login:kim:hunter2:room", "2 ******* /login:kim:*******:room \n"},
      {"twice in one argument", "ab xabyab", "3 ** x**y** \n"},
      {"absent elsewhere", "zz -u kim", "1 ** -u kim \n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string printed = Probe(row.arguments);
    const std::size_t space = printed.find(' ');
    ASSERT_NE(space, std::string::npos) << printed;
    const std::size_t program = printed.find(' ', space + 1);  // skip the probe's own path
    ASSERT_NE(program, std::string::npos) << printed;
    // The probe's own path is scrubbed too, and a checkout's folders may hold the secret.
    const std::string secret = row.arguments.substr(0, row.arguments.find(' '));
    const int inPath = Occurrences(PLMT_ARGV_PROBE, secret);
    EXPECT_EQ(std::to_string(std::stoi(printed) - inPath) + " " + printed.substr(program + 1), row.expected);
  }
}

}  // namespace
