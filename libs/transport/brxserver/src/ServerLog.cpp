/*
 * Builds one log line and appends it to the file of the current day, which is opened and closed
 * for each line.
 */
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <string>

#include "ServerConnection.h"
#include "plat/userfiles.h"

namespace brx {

void WriteServerLog(const char* format, ...) {
  char text[1024];
  // The prefix takes 13 characters, which leaves 1010 for the message; longer ones are cut off.
  int used = std::snprintf(text, sizeof text, "[%s] ", "PLMTServer");
  va_list args;
  va_start(args, format);
  std::vsnprintf(text + used, sizeof text - static_cast<size_t>(used), format, args);
  va_end(args);

  std::string folder, info;
  {
    // Copied so that the lock is not held during the file work; callers must not hold it either,
    // since the mutex is not recursive.
    std::lock_guard<std::mutex> lock(Settings().mutex);
    folder = Settings().logFolder;
    info = Settings().info;
  }
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char name[64];
  std::snprintf(name, sizeof name, "-%s_%04d%02d%02d.log", "PLMTServer", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday);
  const std::string path = folder + "/Log/" + info + name;
  std::FILE* file = plat::OpenPrivateFileToAppend(path);
  if (!file) return;  // the folder is not created here
  std::fprintf(file, "[%04d/%02d/%02d, %02d:%02d:%02d] %s\n", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
               local.tm_hour, local.tm_min, local.tm_sec, text);
  std::fclose(file);
}

}  // namespace brx
