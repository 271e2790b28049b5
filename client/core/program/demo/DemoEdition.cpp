// plmt_demo_edition FILE: writes the demo edition file "Config\PLMT.dat" the
// local servers of tools/ serve: title and folder "Palomet", SiteCode 50
// (PLMT_SITECODE overrides it; 53 shows the sign-in dialog), login mode 1,
// server 127.0.0.1, ports 0 (the defaults 7084 and 7085; PLMT_CONF_PORT and
// PLMT_RELAY_PORT set others).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "SiteBlock.h"

namespace {

int NumberFromEnvironment(const char* name, int fallback) {
  const char* value = std::getenv(name);
  return value && *value ? std::atoi(value) : fallback;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
    return 2;
  }
  const std::string path = argv[1];
  SiteBlock block;
  std::strcpy(block.ProgramTitle, "Palomet");
  std::strcpy(block.AppFolderName, "Palomet");
  block.SiteCode = NumberFromEnvironment("PLMT_SITECODE", 50);
  block.LoginMode = 1;
  std::strcpy(block.ServerAddress, "127.0.0.1");
  block.ServerPort = NumberFromEnvironment("PLMT_CONF_PORT", 0);
  block.RelayServerPort = NumberFromEnvironment("PLMT_RELAY_PORT", 0);

  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    std::perror(path.c_str());
    return 1;
  }
  // The block sits at its offset inside a file of at least the size the client checks.
  const std::string zeros(static_cast<std::size_t>(SiteBlock::kMinFileSize), '\0');
  const bool written = std::fwrite(zeros.data(), 1, zeros.size(), file) == zeros.size();
  std::fclose(file);
  if (!written || !block.Write(path)) {
    std::fprintf(stderr, "%s: cannot write the edition file\n", path.c_str());
    return 1;
  }
  return 0;
}
