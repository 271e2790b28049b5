// What the fuzz targets share: a private scratch folder (for readers that
// take a path), the headless screen, and the first byte as a selector.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

namespace fuzz {

// One folder per process (fuzz workers run side by side), made at first use;
// HOME and the XDG folders point into it so that no reader touches the user's files.
inline const std::string& ScratchFolder() {
  static const std::string folder = [] {
    std::string pattern = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/plmt_fuzz_XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    setenv("HOME", pattern.c_str(), 1);
    setenv("XDG_CONFIG_HOME", pattern.c_str(), 1);
    setenv("XDG_DATA_HOME", pattern.c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", pattern.c_str(), 1);
    return pattern;
  }();
  return folder;
}

// Writes the input to <scratch>/<name> and returns its path.
inline std::string WriteScratchFile(const std::string& name, const std::uint8_t* data, std::size_t size) {
  const std::string path = ScratchFolder() + "/" + name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  return path;
}

// Windows live only in memory while fuzzing.
inline void UseHeadlessScreen() { setenv("PLMT_DISPLAY", "headless", 1); }

// Takes the first byte of the input (0 when empty) as a choice.
inline std::uint8_t TakeByte(const std::uint8_t*& data, std::size_t& size) {
  if (size == 0) return 0;
  --size;
  return *data++;
}

}  // namespace fuzz
