// A stand-in for PLMTChecker and PLMTWUdr in tests: appends one line
// "<program name>|<argument>|<argument>..." to the file named by
// PLMT_STANDIN_LOG, in one write.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  const char* log = std::getenv("PLMT_STANDIN_LOG");
  if (!log) return 1;
  std::string name = argv[0];
  const auto slash = name.rfind('/');
  if (slash != std::string::npos) name.erase(0, slash + 1);
  std::string line = name;
  for (int i = 1; i < argc; ++i) line += std::string("|") + argv[i];
  line += "\n";
  const int fd = open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return 1;
  const bool written = write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  close(fd);
  return written ? 0 : 1;
}
