// The daily log files of the engines (PLMTVideo, PLMTAudio): one line
// "[YYYY/MM/DD, HH:MM:SS] text" appended to <log base>/Log/<file name>, the
// Log folder made first (at most ten attempts). Failures are ignored.
#pragma once

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <string>

#include "plat/kernel.h"

namespace avengines {

// printf-style text of at most `limit` - 1 bytes.
inline std::string FormatText(std::size_t limit, const char* format, va_list args) {
  std::string text(limit, '\0');
  const int n = std::vsnprintf(text.data(), limit, format, args);
  text.resize(n < 0 ? 0 : std::min(std::size_t(n), limit - 1));
  return text;
}

inline void AppendEngineLogLine(std::string logBase, const std::string& fileName, const SYSTEMTIME& time,
                                const std::string& text) {
  std::replace(logBase.begin(), logBase.end(), '\\', '/');
  const std::filesystem::path folder = std::filesystem::path(logBase.empty() ? "/" : logBase) / "Log";
  std::error_code error;
  for (int attempt = 0; attempt < 10 && !std::filesystem::is_directory(folder, error); ++attempt)
    std::filesystem::create_directories(folder, error);
  if (FILE* file = std::fopen((folder / fileName).c_str(), "a+")) {
    std::fprintf(file, "[%04d/%02d/%02d, %02d:%02d:%02d] %s\n", time.wYear, time.wMonth, time.wDay, time.wHour,
                 time.wMinute, time.wSecond, text.c_str());
    std::fclose(file);
  }
}

}  // namespace avengines
