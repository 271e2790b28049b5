// What the relay benchmark's driver and its role processes share: the
// monotonic clock every process reads (one clock for the whole machine, so
// times taken in different processes compare), process CPU time, and lines
// read from a descriptor without blocking for ever.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

namespace avbench {

// The conference every process joins.
inline constexpr int kConference = 77;

inline std::int64_t NowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
inline std::int64_t NowMs() { return NowUs() / 1000; }

// CPU time of the whole process (every thread), in milliseconds.
inline double CpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Lines from a descriptor, each without its newline.
class LineReader {
 public:
  explicit LineReader(int fd) : fd_(fd) {}
  // The next line, or nothing when none came within `timeoutMs` or the other end closed.
  std::optional<std::string> Read(int timeoutMs) {
    const std::int64_t end = NowMs() + timeoutMs;
    for (;;) {
      if (const auto at = buffer_.find('\n'); at != std::string::npos) {
        std::string line = buffer_.substr(0, at);
        buffer_.erase(0, at + 1);
        return line;
      }
      const std::int64_t left = end - NowMs();
      if (closed_ || left <= 0) return std::nullopt;
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, int(left)) <= 0) continue;
      char chunk[4096];
      const ssize_t n = read(fd_, chunk, sizeof chunk);
      if (n <= 0) {
        closed_ = true;
        continue;
      }
      buffer_.append(chunk, std::size_t(n));
    }
  }
  bool Closed() const { return closed_ && buffer_.find('\n') == std::string::npos; }

 private:
  int fd_;
  bool closed_ = false;
  std::string buffer_;
};

// The role processes' entry: argv[1] is "--role", argv[2] the role's name.
int RunRole(int argc, char** argv);

}  // namespace avbench
