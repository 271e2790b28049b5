/*
 * Finds or makes folders and files that only the current user can reach, and passes log lines to a
 * replaceable sink. UserConfigFolder picks a base from the environment or the password database,
 * has MakePrivateFolder check it, and turns to PrivateFallbackFolder when that refuses. The log
 * sink and the table of fallback folders are shared by the process, each under its own mutex.
 */
#include "plat/userfiles.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

namespace plat {
namespace {

std::mutex& LogMutex() {
  // Allocated once and not freed, so logging still works while static objects are being destroyed
  // at exit.
  static auto* m = new std::mutex;
  return *m;
}
std::function<void(const std::string&)>& LogSink() {
  static auto* sink = new std::function<void(const std::string&)>;
  return *sink;
}

bool IsAbsolute(const char* path) { return path && *path == '/'; }

}  // namespace

void SetPlatformLog(std::function<void(const std::string& line)> sink) {
  std::lock_guard<std::mutex> lock(LogMutex());
  LogSink() = std::move(sink);
}

void PlatformLog(const std::string& line) {
  // The sink is called on a copy, outside the lock, so it may itself log or replace the sink.
  std::function<void(const std::string&)> sink;
  {
    std::lock_guard<std::mutex> lock(LogMutex());
    sink = LogSink();
  }
  if (sink) sink(line);
  else std::fprintf(stderr, "palomet: %s\n", line.c_str());
}

std::string UserHomeFolder() {
  if (const char* home = std::getenv("HOME"); IsAbsolute(home)) return home;
  if (const passwd* pw = ::getpwuid(::getuid()); pw && IsAbsolute(pw->pw_dir)) return pw->pw_dir;
  return {};
}

bool MakePrivateFolder(const std::string& path, std::string* why) {
  auto refuse = [&](const std::string& reason) {
    if (why) *why = path + ": " + reason;
    return false;
  };
  if (!IsAbsolute(path.c_str())) return refuse("not an absolute path");
  // Starts at 1 to skip the root slash. Failures on parents are ignored, since the last mkdir or
  // the open then fails.
  for (std::size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1))
    ::mkdir(path.substr(0, at).c_str(), 0700);  // parents that exist stay as they are
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return refuse(std::strerror(errno));
  // The checks and fchmod use this descriptor, so they concern the very folder opened, even if the
  // path is changed meanwhile.
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return refuse(errno == ELOOP || errno == ENOTDIR ? "a link or a file, not a folder" : std::strerror(errno));
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
  if (ok && st.st_uid != ::geteuid()) {
    ::close(fd);
    return refuse("a folder of another user");
  }
  // Mode 0755 has bits in 077 and becomes 0700.
  if (ok && (st.st_mode & 077) != 0) ok = ::fchmod(fd, 0700) == 0;
  ::close(fd);
  return ok || refuse("cannot be closed to other users");
}

std::string PrivateFallbackFolder(const std::string& purpose, const std::string& why) {
  static std::mutex mutex;
  static auto* made = new std::map<std::string, std::string>;
  std::lock_guard<std::mutex> lock(mutex);
  // One folder per purpose for the process's life; a failed attempt is remembered as an empty
  // string.
  if (auto it = made->find(purpose); it != made->end()) return it->second;
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(IsAbsolute(tmp) ? tmp : "/tmp") + "/palomet-" + purpose + "-XXXXXX";
  const std::string folder = ::mkdtemp(pattern.data()) ? pattern : std::string();
  (*made)[purpose] = folder;
  // Runs with the mutex held, so a log sink must not come back into this function.
  PlatformLog("unsafe " + purpose + " folder (" + why + "); using the private folder " +
              (folder.empty() ? std::string("(none could be made)") : folder) + " for this run");
  return folder;
}

std::string UserConfigFolder() {
  std::string base;
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); IsAbsolute(config)) base = config;
  else if (const std::string home = UserHomeFolder(); !home.empty()) base = home + "/.config";
  const std::string folder = base.empty() ? std::string() : base + "/palomet";
  std::string why = "no home folder";
  if (!folder.empty() && MakePrivateFolder(folder, &why)) return folder;
  return PrivateFallbackFolder("config", why);
}

bool WritePrivateFile(const std::string& path, const std::string& content) {
  // Made beside the target, because rename replaces a file atomically only within one file system.
  std::string temp = path + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());  // O_EXCL: never an existing file or link
  if (fd < 0) return false;
  bool ok = ::fchmod(fd, 0600) == 0;
  for (std::size_t done = 0; ok && done < content.size();) {
    const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<std::size_t>(n);
  }
  // fsync comes before rename so the new name does not point to unwritten data. Putting ok last
  // means fsync and close run even after a failure.
  ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

std::FILE* OpenPrivateFileToAppend(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  if (st.st_uid == ::geteuid() && (st.st_mode & 077) != 0) ::fchmod(fd, 0600);
  // On success the FILE owns fd, and fclose closes it.
  std::FILE* file = ::fdopen(fd, "a");
  if (!file) ::close(fd);
  return file;
}

}  // namespace plat
