#include "Log.h"

#include <sys/stat.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdarg>
#include <cstring>
#include <string_view>
#include <mutex>
#include <cstdio>
#include <string>

#include "GlobalSettings.h"
#include "LocalUdpSocket.h"
#include "folder_setup.h"
#include "log_line.h"
#include "plat/clock.h"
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
// How long the open day file is trusted to be the one on disk.
constexpr std::uint64_t kIdentityCheckMs = 100;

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
// ready, happen only for a new name (a new day, another folder) or when the
// file on disk is no longer the one held open (deleted, replaced). Asking the
// disk costs as much as the write itself, so it is asked at most once per
// kIdentityCheckMs of clock time: lines written in that short while after a
// removal still go to the removed file. Each line goes to the file with one
// write of its own (no stdio buffer), so every line is on disk in order.
class DayFile {
 public:
  // `prepare` runs before the file is opened anew (it may make the folder).
  void Append(const std::string& name, std::string_view line, void (*prepare)(const std::string& name)) {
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
      checkedAtMs_ = plat::GetClock().NowMs();
      device_ = held.st_dev;
      inode_ = held.st_ino;
    }
    // The file is opened to append: each write lands whole at the end.
    const int fd = fileno(file_);
    while (!line.empty()) {
      const ssize_t written = ::write(fd, line.data(), line.size());
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) return;
      line.remove_prefix(static_cast<std::size_t>(written));
    }
  }

 private:
  bool StillOpen(const std::string& name) const {
    if (!file_ || name != name_) return false;
    const std::uint64_t now = plat::GetClock().NowMs();
    if (now >= checkedAtMs_ && now - checkedAtMs_ < kIdentityCheckMs) return true;
    checkedAtMs_ = now;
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
  // Clock time the held file was last found to be the one on disk.
  mutable std::uint64_t checkedAtMs_ = 0;
};

DayFile& TheDayFile() {
  static DayFile file;
  return file;
}

// The folder of a day file's name, made ready.
void PrepareFolderOf(const std::string& name) { RemovePlainFileAndCreateFolder(name.substr(0, name.rfind('\\'))); }

// Time stamp, entry and newline of one line, formatted on the stack.
constexpr std::size_t kStampBytes = 64;
struct LineBuffer {
  char bytes[kStampBytes + kMaxEntryBytes + 1];
  std::size_t size = 0;
};

void FormatLineInto(LineBuffer& line, const char* text, const SYSTEMTIME& time) {
  const int stamp = std::snprintf(line.bytes, kStampBytes, "Main - [%04d/%02d/%02d, %02d:%02d:%02d] ", time.wYear,
                                  time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond);
  std::size_t size = stamp > 0 ? std::min<std::size_t>(static_cast<std::size_t>(stamp), kStampBytes - 1) : 0;
  const std::size_t room = sizeof(line.bytes) - size - 1;
  const std::size_t length = std::min(std::strlen(text), room);
  std::memcpy(line.bytes + size, text, length);
  size += length;
  line.bytes[size++] = '\n';
  line.size = size;
}

void AppendLogLine(const char* folder, const char* text, const SYSTEMTIME& time, bool prepareFolder) {
  const std::string name = LogFileName(folder, time);
  // A cut name would write into some other file; such an entry is dropped.
  if (name.size() > kMaxFileNameChars) return;
  LineBuffer line;
  FormatLineInto(line, text, time);
  TheDayFile().Append(name, std::string_view(line.bytes, line.size), prepareFolder ? &PrepareFolderOf : nullptr);
}

}  // namespace

void WriteLog(const char* format, ...) {
  const std::string folder = GetLogFolder();

  // "[<title>] " then the text in one stack buffer, twice the entry's size so
  // the cut below, not the formatting, decides where a long entry ends.
  char entry[2 * kMaxEntryBytes];
  const int prefix = std::snprintf(entry, kMaxEntryBytes, "[%s] ", TheSettings().GetProgramTitle().c_str());
  const std::size_t used = prefix > 0 ? std::min<std::size_t>(static_cast<std::size_t>(prefix), kMaxEntryBytes - 1) : 0;
  va_list args;
  va_start(args, format);
  std::vsnprintf(entry + used, sizeof(entry) - used, format, args);
  va_end(args);
  // Room for the terminating zero of the entry buffer; never split a character.
  entry[plat::Utf8CutLength(entry, kMaxEntryBytes - 1)] = '\0';
  SYSTEMTIME now{};
  GetLocalTime(&now);
  AppendLogLine(folder.c_str(), entry, now, true);
}

std::string LogFileName(const char* folder, const SYSTEMTIME& time) {
  char name[32];
  std::snprintf(name, sizeof(name), "PLMTMAIN_%04d%02d%02d.log", time.wYear, time.wMonth, time.wDay);
  return std::string(folder) + "\\" + name;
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
