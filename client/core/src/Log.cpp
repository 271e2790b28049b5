#include "Log.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "GlobalSettings.h"
#include "LocalUdpSocket.h"
#include "folder_setup.h"
#include "log_line.h"
#include "plat/files.h"
#include "plat/ini.h"
#include "plat/kernel.h"
#include "plat/text.h"
#include "plat/userfiles.h"

namespace {

// The whole entry, program-title prefix included.
constexpr std::size_t kMaxEntryBytes = 4096;
// Longest log file name the client builds.
constexpr std::size_t kMaxFileNameChars = 259;

}  // namespace

std::string GetLogFolder() {
  return plat::GetKnownFolder(CSIDL_PERSONAL) + "\\" + TheSettings().GetAppFolderName() + "\\Log";
}

std::string PrepareLogFolder() {
  std::string folder = GetLogFolder();
  RemovePlainFileAndCreateFolder(folder);
  return folder;
}

void WriteLog(const char* format, ...) {
  const std::string folder = PrepareLogFolder();

  std::string entry = "[" + TheSettings().GetProgramTitle() + "] ";
  char text[kMaxEntryBytes];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  entry += text;
  // Room for the terminating zero of the entry buffer; never split a character.
  entry = plat::Utf8Cut(entry, kMaxEntryBytes - 1);
  WriteLogLine(folder.c_str(), entry.c_str());
}

std::string LogFileName(const char* folder, const SYSTEMTIME& time) {
  char name[32];
  std::snprintf(name, sizeof(name), "PLMTMAIN_%04d%02d%02d.log", time.wYear, time.wMonth, time.wDay);
  return std::string(folder) + "\\" + name;
}

std::string FormatLogLine(const char* text, const SYSTEMTIME& time) {
  char stamp[64];
  std::snprintf(stamp, sizeof(stamp), "Main - [%04d/%02d/%02d, %02d:%02d:%02d] ", time.wYear, time.wMonth, time.wDay,
                time.wHour, time.wMinute, time.wSecond);
  return stamp + std::string(text) + "\n";
}

void WriteLogLineAt(const char* folder, const char* text, const SYSTEMTIME& time) {
  const std::string name = LogFileName(folder, time);
  // A cut name would write into some other file; such an entry is dropped.
  if (name.size() > kMaxFileNameChars) return;
  std::FILE* file = plat::OpenPrivateFileToAppend(plat::ResolvePath(name));
  if (!file) return;
  const std::string line = FormatLogLine(text, time);
  std::fwrite(line.data(), 1, line.size(), file);
  std::fclose(file);
}

void WriteLogLine(const char* folder, const char* text) {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  WriteLogLineAt(folder, text, now);
}

void AnnounceClientRunning(unsigned short port) {
  const std::string iniPath = TheSettings().ProgramFolder + "\\config\\PalometSvrInfo.ini";
  WritePrivateProfileString("Server Info", "IsRunning", "1", iniPath.c_str());

  CLocalUdpSocket socket;
  if (!socket.Create(0)) return;
  const unsigned char datagram[8] = {1, 0, 0, 0, 0, 0, 0, 0};
  socket.SendTo("127.0.0.1", port, datagram, sizeof(datagram));
  socket.Close();
}
