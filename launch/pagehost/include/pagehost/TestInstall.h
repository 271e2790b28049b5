// For tests of the launch libraries: a private settings folder and an
// installation folder with stand-ins, made once per test program.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "pagehost/PageHost.h"

namespace pagehost {

// XDG_CONFIG_HOME and XDG_DATA_HOME point into a new temporary folder, and
// `library` is linked into an installation folder beside the stand-ins.
// Returns the installation's stand-ins; *installed is the linked library.
// The folder goes when the test program ends.
struct TestFolder {
  std::string path;
  ~TestFolder() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
};

inline StandInFolder& TestInstall(const std::string& library, const std::string& standIn, std::string* installed) {
  static std::unique_ptr<StandInFolder> folder;
  static std::string linked;
  if (!folder) {
    std::string pattern = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/plmt_launch_XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    static TestFolder cleanup;
    cleanup.path = pattern;
    setenv("XDG_CONFIG_HOME", (pattern + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (pattern + "/data").c_str(), 1);
    folder = std::make_unique<StandInFolder>(pattern, standIn);
    linked = folder->AddLibrary(library);
  }
  *installed = linked;
  return *folder;
}

}  // namespace pagehost
