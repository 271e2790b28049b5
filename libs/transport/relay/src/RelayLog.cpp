/*
 * Appends one line per call to a daily file in the "Log" folder below the configured log folder,
 * and writes nothing while that folder is unset.
 */
#include <sys/time.h>

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>

#include "RelayClient.h"
#include "plat/userfiles.h"

namespace relay {

// Locks the globals' mutex to copy the folder, so it must not be called with that mutex held.
void WriteRelayLog(const char* format, ...) {
  char text[1024];
  const int used = std::snprintf(text, sizeof text, "[%s] ", "ProxyServer");
  va_list args;
  va_start(args, format);
  // The prefix takes 14 of the 1024 bytes, so a message is cut after 1009 characters.
  std::vsnprintf(text + used, sizeof text - static_cast<size_t>(used), format, args);
  va_end(args);

  std::string folder;
  {
    std::lock_guard<std::mutex> lock(Globals().mutex);
    folder = Globals().logFolder;
  }
  if (folder.empty()) return;
  timeval now{};
  gettimeofday(&now, nullptr);
  std::tm local{};
  localtime_r(&now.tv_sec, &local);
  std::error_code ignored;
  const std::filesystem::path logDir = std::filesystem::absolute(std::filesystem::path(folder) / "Log", ignored);
  if (!plat::MakePrivateFolder(logDir.string())) return;
  char name[64];
  // tm_year counts from 1900 and tm_mon from 0, hence the two corrections.
  std::snprintf(name, sizeof name, "%s_%04d%02d%02d.log", "Proxy", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday);
  std::FILE* file = plat::OpenPrivateFileToAppend((logDir / name).string());
  if (!file) return;
  std::fprintf(file, "[%04d/%02d/%02d, %02d:%02d:%02d_%d] %s\n", local.tm_year + 1900, local.tm_mon + 1,
               local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(now.tv_usec / 1000), text);
  std::fclose(file);
}

}  // namespace relay
