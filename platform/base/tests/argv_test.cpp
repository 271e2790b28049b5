#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace {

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
    EXPECT_EQ(printed.substr(0, space + 1) + printed.substr(program + 1), row.expected);
  }
}

}  // namespace
