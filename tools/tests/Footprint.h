// What this process holds of the system, read from /proc/self: live threads,
// memory mappings (a thread that ended without being joined keeps its stack
// mapped) and resident memory.
#pragma once

#include <dirent.h>
#include <malloc.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

// Under AddressSanitizer freed blocks wait in a quarantine (up to 256 MB)
// before they are reused, so resident memory tells nothing about what a link
// keeps; there the leak checker answers that question instead.
#if defined(__SANITIZE_ADDRESS__)
#define PLMT_FOOTPRINT_QUARANTINE 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PLMT_FOOTPRINT_QUARANTINE 1
#endif
#endif
#ifdef PLMT_FOOTPRINT_QUARANTINE
inline constexpr bool kResidentMemoryIsMeasured = false;
#else
inline constexpr bool kResidentMemoryIsMeasured = true;
#endif

// The allocator gives a thread that finds the arenas busy an arena of its
// own (up to eight per core) and keeps every arena it made: how many mappings
// that adds depends on how many links overlapped, which the machine's load
// decides. With few arenas the mapping count follows what the links keep.
inline void UseFewAllocatorArenas() { mallopt(M_ARENA_MAX, 2); }

struct Footprint {
  int threads = 0;
  int mappings = 0;
  long residentKb = 0;

  static Footprint Now() {
    Footprint f;
    if (DIR* dir = opendir("/proc/self/task")) {
      while (dirent* entry = readdir(dir)) f.threads += entry->d_name[0] != '.';
      closedir(dir);
    }
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) ++f.mappings;
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("VmRSS:", 0) == 0) f.residentKb = std::stol(line.substr(6));
    return f;
  }
};

// Polls `condition` (real time: it watches other threads) until it holds or `limit` passes.
inline bool WaitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}
