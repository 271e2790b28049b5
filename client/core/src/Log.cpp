#include "Log.h"

#include <sys/stat.h>

#include <cstdarg>
#include <mutex>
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

namespace {

// The day file stays open between lines: opening, and making the folder
// ready, happen only for a new name or when the file on disk is no longer the
// one held open (deleted, replaced). Lines are flushed as they are written.
class DayFile {
 public:
  // `prepare` runs before the file is opened anew (it may make the folder).
  void Append(const std::string& name, const std::string& line, void (*prepare)(const std::string& name)) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!StillOpen(name)) {
      Close();
      if (prepare) prepare(name);
      resolved_ = plat::ResolvePath(name);
      file_ = plat::OpenPrivateFileToAppend(resolved_);
      if (!file_) return;
      struct stat held {};
      fstat(fileno(file_), &held);
      name_ = name;
      device_ = held.st_dev;
      inode_ = held.st_ino;
    }
    std::fwrite(line.data(), 1, line.size(), file_);
    std::fflush(file_);
  }

 private:
  bool StillOpen(const std::string& name) const {
    if (!file_ || name != name_) return false;
    struct stat onDisk {};
    return stat(resolved_.c_str(), &onDisk) == 0 && onDisk.st_dev == device_ && onDisk.st_ino == inode_;
  }
  void Close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    name_.clear();
  }

  std::mutex mutex_;
  std::FILE* file_ = nullptr;
  std::string name_;
  std::string resolved_;
  dev_t device_ = 0;
  ino_t inode_ = 0;
};

DayFile& TheDayFile() {
  static DayFile file;
  return file;
}

// The folder of a day file's name, made ready.
void PrepareFolderOf(const std::string& name) { RemovePlainFileAndCreateFolder(name.substr(0, name.rfind('\\'))); }

void AppendLogLine(const char* folder, const char* text, const SYSTEMTIME& time, bool prepareFolder) {
  const std::string name = LogFileName(folder, time);
  // A cut name would write into some other file; such an entry is dropped.
  if (name.size() > kMaxFileNameChars) return;
  TheDayFile().Append(name, FormatLogLine(text, time), prepareFolder ? &PrepareFolderOf : nullptr);
}

}  // namespace

void WriteLog(const char* format, ...) {
  const std::string folder = GetLogFolder();

  std::string entry = "[" + TheSettings().GetProgramTitle() + "] ";
  char text[kMaxEntryBytes];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  entry += text;
  // Room for the terminating zero of the entry buffer; never split a character.
  entry = plat::Utf8Cut(entry, kMaxEntryBytes - 1);
  SYSTEMTIME now{};
  GetLocalTime(&now);
  AppendLogLine(folder.c_str(), entry.c_str(), now, true);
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
  AppendLogLine(folder, text, time, false);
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
