/*
 * Appends one time-stamped line to the log file chosen by the kind of message, in the Log folder
 * beside the program, opening and closing the file on each call.
 */
#include "FileExLog.h"

#include <cstdio>

#include "plat/files.h"
#include "plat/kernel.h"
#include "plat/text.h"

namespace fileex {

namespace {
constexpr char kModuleTitle[] = "Palomet File Client";
constexpr size_t kLineBytes = 40960;  // the bound of one formatted message
}  // namespace

void WriteLog(LogKind kind, const std::string& message) {
  const char* name = kind == LogKind::User    ? "User.log"
                     : kind == LogKind::Error ? "Error.log"
                     : kind == LogKind::Debug ? "Debug.log"
                                              : nullptr;
  // A kind without a file of its own is dropped.
  if (!name) return;
  // The title counts towards the limit, so title and message together keep at most 40959 bytes.
  const std::string text = plat::Utf8Cut("[" + std::string(kModuleTitle) + "] " + message, kLineBytes - 1);
  const std::string path = plat::ResolvePath(plat::GetProgramFolder() + "/Log/" + name);
  std::FILE* file = std::fopen(path.c_str(), "a");
  // Append mode creates a missing file but not a missing folder; the message is then lost without
  // an error to the caller.
  if (!file) return;
  SYSTEMTIME now;
  GetLocalTime(&now);
  std::fprintf(file, "[%04d/%02d/%02d, %02d:%02d:%02d] %s\n", now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute,
               now.wSecond, text.c_str());
  std::fclose(file);
}

}  // namespace fileex
