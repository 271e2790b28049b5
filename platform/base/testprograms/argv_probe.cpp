// Started by the argument tests: "argv_probe <secret> <arguments...>" hides
// <secret> in its own arguments and prints its /proc/self/cmdline (NULs as spaces).
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "plat/argv.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string secret = argv[1];  // what the program read from its launch line
  const int scrubbed = plat::ScrubSecretFromArguments(argc, argv, secret);
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string line(std::istreambuf_iterator<char>(in), {});
  for (char& c : line)
    if (c == '\0') c = ' ';
  std::printf("%d %s\n", scrubbed, line.c_str());
  return secret.empty() ? 1 : 0;
}
