/*
 * Provides Windows-style file, directory and search calls on top of POSIX ones. Most calls taking
 * a path first send it through ResolvePath, which converts separators and finds existing names
 * regardless of case, then make the system call and translate errno into a last-error code. Open
 * files are FileObject instances behind handles, and a process-wide table of device and inode
 * numbers enforces their share modes on opening, deleting and renaming. Searches take a sorted
 * snapshot of matching entries up front and step through it. The plat functions add folder lookup,
 * wildcard matching and whole-tree operations.
 */
#include "plat/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "plat/text.h"

namespace plat {
namespace {

// FILETIME counts from 1601 and Unix time from 1970; this is the distance between the two in
// seconds.
constexpr long long kUnixEpochInFileTimeSeconds = 11644473600LL;

// lstat does not follow links, so a symbolic link with a missing target still counts as existing.
bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

bool IsDir(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Backslashes to '/', a leading drive letter dropped.
std::string Normalise(std::string_view path) {
  std::string p(path);
  std::replace(p.begin(), p.end(), '\\', '/');
  // "C:\dir\a.txt" becomes "/dir/a.txt", while "C:a.txt" becomes "a.txt" and is then relative to
  // the current directory.
  if (p.size() >= 2 && p[1] == ':' && ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'))) p.erase(0, 2);
  return p;
}

// The result can be passed straight to a directory test: "a.txt" gives ".", "/a.txt" gives "/" and
// "/x/a.txt" gives "/x".
std::string ParentOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

DWORD ErrorFromErrno(int error, const std::string& path) {
  switch (error) {
    case ENOENT:
      // errno does not tell a missing file from a missing folder, so the parent is checked.
      // CreateFolderWalk depends on this difference to decide when to step up a level.
      return IsDir(ParentOf(path)) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    case ENOTDIR:
    case ENAMETOOLONG:
      return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EBADF:
      return ERROR_ACCESS_DENIED;
    case EEXIST:
      return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY:
      return ERROR_DIR_NOT_EMPTY;
    case ENOSPC:
      return ERROR_DISK_FULL;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    default:
      return ERROR_INVALID_PARAMETER;
  }
}

// Returns FALSE so that a caller can record the error and leave in one statement.
BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// Call this right after the failing system call, since another call in between may overwrite
// errno.
BOOL FailErrno(const std::string& path) { return Fail(ErrorFromErrno(errno, path)); }

// Only the owner's write bit decides; write permission for group or others does not change the
// answer.
bool IsReadOnlyMode(mode_t mode) { return (mode & S_IWUSR) == 0; }

FILETIME FromTimespec(const struct timespec& ts) { return FileTimeFromUnix(ts.tv_sec, ts.tv_nsec); }

// Joins the two halves into a count of 100 ns ticks. A value of 116444736010000005 splits into
// 11644473601 seconds and 5 ticks, which gives tv_sec 1 and tv_nsec 500. The epoch is subtracted
// in signed arithmetic, so times before 1970 come out as negative seconds.
struct timespec ToTimespec(const FILETIME& ft) {
  const ULONGLONG value = (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  struct timespec ts;
  ts.tv_sec = static_cast<time_t>(static_cast<long long>(value / 10000000ULL) - kUnixEpochInFileTimeSeconds);
  ts.tv_nsec = static_cast<long>((value % 10000000ULL) * 100);
  return ts;
}

// Creation time where the file system keeps one, else the status-change time.
FILETIME CreationTime(int dirFd, const char* path, int flags, const struct stat& st) {
  struct statx sx;
  // statx can succeed without supplying a birth time, so the returned mask has to be checked as
  // well.
  if (::statx(dirFd, path, flags, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME)) {
    return FileTimeFromUnix(sx.stx_btime.tv_sec, static_cast<long>(sx.stx_btime.tv_nsec));
  }
  return FromTimespec(st.st_ctim);
}

DWORD AttributesOf(const struct stat& st) {
  DWORD attributes = 0;
  if (S_ISDIR(st.st_mode)) attributes |= FILE_ATTRIBUTE_DIRECTORY;
  if (IsReadOnlyMode(st.st_mode)) attributes |= FILE_ATTRIBUTE_READONLY;
  // FILE_ATTRIBUTE_NORMAL stands alone: it is reported only when no other attribute applies.
  return attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
}

// --- sharing between the open handles of this process ----------------------

struct ShareEntry {
  // Device and inode identify the file itself, so different paths or hard links to one file meet
  // in the same check.
  dev_t dev;
  ino_t ino;
  DWORD access;
  DWORD share;
  // Serves only as a key for removing the entry and is not dereferenced.
  const void* owner;
};

// Guards ShareTable; hold it for any read or change of the table.
std::mutex g_shareMutex;
std::vector<ShareEntry>& ShareTable() {
  static auto* table = new std::vector<ShareEntry>;  // outlives static destructors
  return *table;
}

// The check runs both ways: the new access must be allowed by the existing handle's share mode,
// and the existing access by the new one's. If a handle is open for reading and shares only
// reading, a second open for writing fails on the write test even if it shares everything itself.
bool Compatible(const ShareEntry& a, DWORD access, DWORD share) {
  if ((access & GENERIC_READ) && !(a.share & FILE_SHARE_READ)) return false;
  if ((access & GENERIC_WRITE) && !(a.share & FILE_SHARE_WRITE)) return false;
  if ((a.access & GENERIC_READ) && !(share & FILE_SHARE_READ)) return false;
  if ((a.access & GENERIC_WRITE) && !(share & FILE_SHARE_WRITE)) return false;
  return true;
}

// Registers an open; false when a handle already open refuses it.
bool RegisterShare(const struct stat& st, DWORD access, DWORD share, const void* owner) {
  // The scan and the insertion happen under one lock, so two threads opening the same file cannot
  // both pass the check before either is listed.
  std::lock_guard<std::mutex> lock(g_shareMutex);
  for (const ShareEntry& e : ShareTable()) {
    if (e.dev == st.st_dev && e.ino == st.st_ino && !Compatible(e, access, share)) return false;
  }
  ShareTable().push_back({st.st_dev, st.st_ino, access, share, owner});
  return true;
}

void UnregisterShare(const void* owner) {
  std::lock_guard<std::mutex> lock(g_shareMutex);
  auto& t = ShareTable();
  t.erase(std::remove_if(t.begin(), t.end(), [owner](const ShareEntry& e) { return e.owner == owner; }), t.end());
}

// True when an open handle of the file does not let it be deleted or renamed.
bool DeleteRefused(const std::string& path) {
  struct stat st;
  // With lstat a symbolic link is compared by its own inode, so a handle open on its target does
  // not block removing the link. A path that cannot be examined is not refused here; the later
  // system call reports the error.
  if (::lstat(path.c_str(), &st) != 0) return false;
  std::lock_guard<std::mutex> lock(g_shareMutex);
  for (const ShareEntry& e : ShareTable()) {
    if (e.dev == st.st_dev && e.ino == st.st_ino && !(e.share & FILE_SHARE_DELETE)) return true;
  }
  return false;
}

// Owns an open descriptor together with its entry in the share table; both go away when the object
// is destroyed.
class FileObject : public KernelObject {
 public:
  explicit FileObject(int fd) : fd_(fd) {}
  ~FileObject() override {
    // The entry is removed while the descriptor is still open. Once a deleted file is closed its
    // inode number can be reused, and a stale entry would then match an unrelated file. An object
    // that was never registered simply removes nothing.
    UnregisterShare(this);
    ::close(fd_);
  }
  int fd() const { return fd_; }

 private:
  int fd_;
};

// Holds the results of one search, gathered completely by FindFirstFile, so later changes in the
// directory do not disturb the iteration.
class FindObject : public KernelObject {
 public:
  std::vector<WIN32_FIND_DATA> entries;
  // Index of the entry that FindNextFile hands out next.
  size_t next = 0;
};

void FillFindData(const std::string& dir, const std::string& name, WIN32_FIND_DATA* data) {
  std::memset(data, 0, sizeof *data);
  const std::string full = dir == "/" ? "/" + name : dir + "/" + name;
  struct stat st;
  // Links are followed first; a dangling link falls back to the data of the link itself. If the
  // entry has vanished since it was listed, the zeroed record keeps the later steps from reading
  // uninitialised memory.
  if (::stat(full.c_str(), &st) != 0 && ::lstat(full.c_str(), &st) != 0) std::memset(&st, 0, sizeof st);
  data->dwFileAttributes = AttributesOf(st);
  data->ftCreationTime = CreationTime(AT_FDCWD, full.c_str(), 0, st);
  data->ftLastAccessTime = FromTimespec(st.st_atim);
  data->ftLastWriteTime = FromTimespec(st.st_mtim);
  // Directories keep the zero size set by the memset above.
  if (!S_ISDIR(st.st_mode)) {
    const auto size = static_cast<ULONGLONG>(st.st_size);
    data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
    data->nFileSizeLow = static_cast<DWORD>(size);
  }
  Utf8CopyTruncated(data->cFileName, sizeof data->cFileName, name);
}

// Guards ProgramOverride, which is written by SetProgramFileForTesting and read by GetProgramFile.
std::mutex g_programMutex;
std::string& ProgramOverride() {
  static auto* path = new std::string;
  return *path;
}

// Prefers HOME, then the user database, and ends with a fixed folder, so the callers that append a
// subfolder have a non-null base.
std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/tmp";
}

std::string EnvOr(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  // A variable that is set but empty counts as unset.
  return value && *value ? std::string(value) : fallback;
}

// Copies from the current positions until end of file. Both descriptors stay open and remain the
// caller's to close.
bool CopyContents(int from, int to) {
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(from, buffer, sizeof buffer);
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // write may accept only part of the block, so the rest is sent again from where it stopped. An
    // interrupted call is repeated without moving done.
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(to, buffer + done, static_cast<size_t>(n - done));
      if (w < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      done += w;
    }
  }
}

}  // namespace

std::FILE* CreateFileAnew(const std::string& nativePath) {
  // Removing the old name first means that the new file does not write through an existing hard
  // link or symbolic link. A missing file is fine; any other failure ends the call.
  if (::unlink(nativePath.c_str()) != 0 && errno != ENOENT) return nullptr;
  // O_EXCL makes the open fail if something else has created the name again since the unlink.
  const int fd = ::open(nativePath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  std::FILE* file = ::fdopen(fd, "wb");
  // After a successful fdopen the stream owns the descriptor, so it is closed by hand only on
  // failure.
  if (!file) ::close(fd);
  return file;
}

// Rebuilds the path component by component, replacing each existing one with its spelling on disk.
// If the disk holds /Data/Logs, "\data\logs\New.txt" becomes "/Data/Logs/New.txt": the first two
// are found by directory scan, and the last stays as written because nothing matches. Repeated and
// trailing slashes disappear; "." and ".." are kept.
std::string ResolvePath(std::string_view path) {
  const std::string p = Normalise(path);
  if (p.empty()) return p;
  const bool absolute = p[0] == '/';
  std::string out = absolute ? "/" : "";
  bool missing = false;  // once a component is missing, the rest is taken as written
  size_t pos = 0;
  while (pos <= p.size()) {
    size_t end = p.find('/', pos);
    if (end == std::string::npos) end = p.size();
    const std::string component = p.substr(pos, end - pos);
    pos = end + 1;
    if (component.empty()) continue;
    const std::string base = out;
    std::string candidate = base.empty() || base.back() == '/' ? base + component : base + "/" + component;
    // An exact match wins and avoids reading the directory; only a miss leads to the scan that
    // ignores case.
    if (!missing && component != "." && component != ".." && !Exists(candidate)) {
      // Assume the component is missing until the scan finds a match, so an unreadable directory
      // also ends the lookup.
      missing = true;
      if (DIR* dir = ::opendir(base.empty() ? "." : base.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
          if (EqualsNoCase(entry->d_name, component)) {
            candidate = (base.empty() || base.back() == '/' ? base : base + "/") + entry->d_name;
            missing = false;
            break;
          }
        }
        ::closedir(dir);
      }
    }
    out = candidate;
  }
  return out;
}

void SetProgramFileForTesting(const std::string& path) {
  std::lock_guard<std::mutex> lock(g_programMutex);
  // Setting an empty path removes the override, because GetProgramFile ignores an empty one.
  ProgramOverride() = path;
}

std::string GetProgramFile() {
  {
    std::lock_guard<std::mutex> lock(g_programMutex);
    if (!ProgramOverride().empty()) return ProgramOverride();
  }
  char buffer[4096];
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  // readlink does not terminate the buffer, so the string is built from the returned length. A
  // failure gives an empty string.
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

std::string GetProgramFolder() {
  const std::string file = GetProgramFile();
  const size_t slash = file.find_last_of('/');
  // This also covers an unknown program file, whose empty path has no slash.
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : file.substr(0, slash);
}

// Each known folder can be redirected through an environment variable. An identifier that is not
// listed gives an empty string, which SHGetFolderPath turns into a failure. The folder is not
// created or checked for existence.
std::string GetKnownFolder(int csidl) {
  switch (csidl) {
    case CSIDL_PERSONAL:
      return EnvOr("XDG_DOCUMENTS_DIR", HomeFolder() + "/Documents");
    case CSIDL_LOCAL_APPDATA:
      return EnvOr("XDG_DATA_HOME", HomeFolder() + "/.local/share");
    case CSIDL_PROGRAM_FILES:
      return EnvOr("PLMT_PROGRAM_FILES", "/opt");
    case CSIDL_COMMON_APPDATA:
      return EnvOr("PLMT_COMMON_APPDATA", "/var/lib");
    case CSIDL_SYSTEM:
      return EnvOr("PLMT_SYSTEM_FOLDER", "/usr/lib");
    default:
      return std::string();
  }
}

bool WildcardMatch(std::string_view pattern, std::string_view name) {
  // Iterative glob with one back-track point for the last '*'.
  size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
  // Folds ASCII letters only; other bytes must be identical.
  auto same = [](char a, char b) {
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    return a == b;
  };
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || (pattern[p] != '*' && same(pattern[p], name[n])))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      // Remember where this '*' stands and let it match nothing at first. An earlier '*' need not
      // be revisited, since the latest one can absorb whatever follows.
      starP = p++;
      starN = n;
    } else if (starP != std::string_view::npos) {
      // On a mismatch the last '*' takes one more byte and matching restarts behind it. With "*ab"
      // and "aab", the 'b' fails against the second 'a', so the star absorbs the first 'a' and the
      // remaining "ab" matches.
      p = starP + 1;
      n = ++starN;
    } else {
      break;
    }
  }
  if (n == name.size()) {
    while (p < pattern.size() && pattern[p] == '*') ++p;
    if (p == pattern.size()) return true;
  }
  // "name.*" also matches "name" without any extension (so "*.*" matches every name).
  if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*") {
    // "readme.*" fails against "readme" at the dot, so the pattern is tried again as "readme". The
    // suffix gets shorter with each recursion, so this ends.
    return WildcardMatch(pattern.substr(0, pattern.size() - 2), name);
  }
  return false;
}

// Deletes a folder with everything below it and carries on past entries that cannot be removed. It
// does not consult the share table, so handles open in this process do not stop it.
bool DeleteFolderTree(std::string_view path) {
  const std::string dirPath = ResolvePath(path);
  struct stat st;
  // A folder that cannot be found counts as already deleted.
  if (::lstat(dirPath.c_str(), &st) != 0) return true;
  if (!S_ISDIR(st.st_mode)) return false;
  ::chmod(dirPath.c_str(), (st.st_mode & 07777) | S_IRWXU);  // clear the folder's own read-only mark
  if (DIR* dir = ::opendir(dirPath.c_str())) {
    // The names are collected and the directory closed before anything is deleted. That avoids
    // changing a directory while reading it, and recursion does not hold one open directory per
    // level.
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
      if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    for (const std::string& name : names) {
      const std::string child = dirPath + "/" + name;
      struct stat cst;
      // lstat matters here: a link to a directory is unlinked as a link, and the tree it points to
      // is left alone.
      if (::lstat(child.c_str(), &cst) != 0) continue;
      if (S_ISDIR(cst.st_mode)) {
        DeleteFolderTree(child);
      } else {
        ::unlink(child.c_str());
      }
    }
  }
  ::rmdir(dirPath.c_str());
  // Success is judged by whether the folder is gone, which also covers failures further down that
  // left it non-empty.
  return !Exists(dirPath);
}

// Keeps what follows the last separator or colon, so "a/b\c.txt" gives "c.txt". The result is
// empty for ".", ".." and names ending in a separator, so callers have to handle an empty string.
std::string PlainFileName(std::string_view name) {
  const size_t cut = name.find_last_of("\\/:");
  std::string plain(cut == std::string_view::npos ? name : name.substr(cut + 1));
  if (plain == "." || plain == "..") plain.clear();
  return plain;
}

// Creates a folder and its missing parents by walking up until a level can be made, then down
// again. With only /a present, "/a/b/c" takes three attempts: /a/b/c fails for lack of its parent,
// /a/b is created, then /a/b/c. maxAttempts limits the steps in both directions together.
bool CreateFolderWalk(std::string_view path, int maxAttempts) {
  std::string full = Normalise(path);
  while (full.size() > 1 && full.back() == '/') full.pop_back();
  if (full.empty()) return false;
  std::string current = full;
  for (int attempt = 0; attempt < maxAttempts; ++attempt) {
    if (CreateDirectory(current.c_str(), nullptr) || GetLastError() == static_cast<DWORD>(ERROR_ALREADY_EXISTS)) {
      if (current.size() >= full.size()) break;
      // The search starts beyond the slash that follows current, so it finds the end of the next
      // component.
      const size_t next = full.find('/', current.size() + 1);
      current = next == std::string::npos ? full : full.substr(0, next);
    } else if (GetLastError() == static_cast<DWORD>(ERROR_PATH_NOT_FOUND)) {
      const size_t slash = current.find_last_of('/');
      // There is no higher level left to try, either in a relative path or directly below the
      // root.
      if (slash == std::string::npos || slash == 0) break;
      current.resize(slash);
    } else {
      break;
    }
  }
  // The final state decides, so a file that already has this name gives false although the walk
  // saw "already exists".
  return IsDir(ResolvePath(full));
}

// The inverse of ToTimespec. Zero seconds gives 116444736000000000 ticks; nanoseconds are cut to
// whole ticks, so 250 ns becomes 2 ticks.
FILETIME FileTimeFromUnix(long long seconds, long nanoseconds) {
  const auto value = static_cast<ULONGLONG>(seconds + kUnixEpochInFileTimeSeconds) * 10000000ULL +
                     static_cast<ULONGLONG>(nanoseconds / 100);
  return FILETIME{static_cast<DWORD>(value), static_cast<DWORD>(value >> 32)};
}

long long FileTimeToUnixSeconds(const FILETIME& time) { return ToTimespec(time).tv_sec; }

// Compares whole seconds only, so two writes within the same second count as equal. If either file
// cannot be examined it returns false and leaves result untouched; result may be null.
bool CompareLastWriteSeconds(std::string_view pathA, std::string_view pathB, int* result) {
  struct stat a, b;
  if (::stat(ResolvePath(pathA).c_str(), &a) != 0 || ::stat(ResolvePath(pathB).c_str(), &b) != 0) return false;
  if (result) *result = a.st_mtim.tv_sec < b.st_mtim.tv_sec ? -1 : (a.st_mtim.tv_sec > b.st_mtim.tv_sec ? 1 : 0);
  return true;
}

}  // namespace plat

using plat::FileObject;
using plat::HandleRef;

// Opens a file in a fixed order: validate, resolve, check the read-only mark, open, register the
// share mode, and only then truncate. The handle is made last, so the failure paths have just the
// FileObject to release.
HANDLE CreateFile(LPCTSTR path, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES, DWORD disposition,
                  DWORD flagsAndAttributes, HANDLE) {
  if (!path || !*path || disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  const std::string resolved = plat::ResolvePath(path);
  struct stat st;
  // Remembered from before the open, because afterwards a file this call created looks the same as
  // one that was already there.
  const bool existed = ::stat(resolved.c_str(), &st) == 0;
  if (existed && S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  // The mark is tested explicitly because the kernel lets a privileged user write regardless of
  // mode bits. The two truncating dispositions count as writing even without GENERIC_WRITE.
  if (existed && (access & GENERIC_WRITE || disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING) &&
      plat::IsReadOnlyMode(st.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  int flags = O_CLOEXEC;
  if ((access & GENERIC_READ) && (access & GENERIC_WRITE)) {
    flags |= O_RDWR;
  } else if (access & GENERIC_WRITE) {
    flags |= O_WRONLY;
  } else {
    flags |= O_RDONLY;
  }
  switch (disposition) {
    case CREATE_NEW:
      flags |= O_CREAT | O_EXCL;
      break;
    case CREATE_ALWAYS:
    case OPEN_ALWAYS:
      flags |= O_CREAT;
      break;
    default:
      break;
  }
  // The mode matters only if the open creates the file, and the process umask still reduces it.
  const mode_t mode = (flagsAndAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
  int fd = ::open(resolved.c_str(), flags, mode);
  // Access 0 asks for no data, only for information about the file. O_PATH gives a descriptor for
  // that even when the file may not be read.
  if (fd < 0 && access == 0 && errno == EACCES) fd = ::open(resolved.c_str(), O_PATH | O_CLOEXEC);
  if (fd < 0) {
    // An existing file is reported as ERROR_FILE_EXISTS here, unlike the general mapping, which
    // gives ERROR_ALREADY_EXISTS.
    SetLastError(errno == EEXIST ? static_cast<DWORD>(ERROR_FILE_EXISTS) : plat::ErrorFromErrno(errno, resolved));
    return INVALID_HANDLE_VALUE;
  }
  // From here on the object owns fd, so error paths release the object and do not close fd
  // themselves.
  auto* object = new FileObject(fd);
  struct stat opened;
  ::fstat(fd, &opened);
  if (!plat::RegisterShare(opened, access, shareMode, object)) {
    if (!existed) ::unlink(resolved.c_str());
    object->Release();
    SetLastError(ERROR_SHARING_VIOLATION);
    return INVALID_HANDLE_VALUE;
  }
  // Truncation waits until sharing allowed the open.
  if ((disposition == CREATE_ALWAYS && existed) || disposition == TRUNCATE_EXISTING) {
    if (::ftruncate(fd, 0) != 0) {
      SetLastError(plat::ErrorFromErrno(errno, resolved));
      object->Release();
      return INVALID_HANDLE_VALUE;
    }
  }
  // Success sets the last error too: callers learn from ERROR_ALREADY_EXISTS that the file was
  // there before, although the handle is valid.
  SetLastError(existed && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS) ? ERROR_ALREADY_EXISTS
                                                                                       : ERROR_SUCCESS);
  return plat::MakeHandle(object);
}

// Reads until the requested count is reached or the file ends. Reaching the end is a success with
// a smaller count, so callers detect it by bytesRead, which is 0 once nothing is left.
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead, void*) {
  if (bytesRead) *bytesRead = 0;
  HandleRef<FileObject> f(file);
  if (!f) return plat::Fail(ERROR_INVALID_HANDLE);
  if (!buffer && bytesToRead) return plat::Fail(ERROR_INVALID_PARAMETER);
  DWORD done = 0;
  while (done < bytesToRead) {
    const ssize_t n = ::read(f->fd(), static_cast<char*>(buffer) + done, bytesToRead - done);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      // Report the bytes already read; the file position has moved past them.
      if (bytesRead) *bytesRead = done;
      // read gives EBADF when the descriptor was opened for writing only.
      return plat::Fail(errno == EBADF ? ERROR_ACCESS_DENIED : ERROR_INVALID_PARAMETER);
    }
    done += static_cast<DWORD>(n);
  }
  if (bytesRead) *bytesRead = done;
  return TRUE;
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten, void*) {
  if (bytesWritten) *bytesWritten = 0;
  HandleRef<FileObject> f(file);
  if (!f) return plat::Fail(ERROR_INVALID_HANDLE);
  if (!buffer && bytesToWrite) return plat::Fail(ERROR_INVALID_PARAMETER);
  DWORD done = 0;
  while (done < bytesToWrite) {
    // A short write is continued until the full count is written, so TRUE means the kernel
    // accepted all bytes.
    const ssize_t n = ::write(f->fd(), static_cast<const char*>(buffer) + done, bytesToWrite - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (bytesWritten) *bytesWritten = done;
      return plat::Fail(errno == ENOSPC ? ERROR_DISK_FULL : ERROR_ACCESS_DENIED);
    }
    done += static_cast<DWORD>(n);
  }
  if (bytesWritten) *bytesWritten = done;
  return TRUE;
}

DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD moveMethod) {
  HandleRef<FileObject> f(file);
  if (!f) {
    SetLastError(ERROR_INVALID_HANDLE);
    return INVALID_SET_FILE_POINTER;
  }
  // With a high part the two halves form one signed 64-bit offset, so the low half must not be
  // sign-extended: high 0 with low -1 means 4294967295, and high -1 with low -1 means -1. Without
  // a high part the distance is itself signed.
  const long long offset =
      distanceHigh ? static_cast<long long>((static_cast<ULONGLONG>(static_cast<DWORD>(*distanceHigh)) << 32) |
                                            static_cast<DWORD>(distance))
                   : static_cast<long long>(distance);
  const int whence = moveMethod == FILE_CURRENT ? SEEK_CUR : (moveMethod == FILE_END ? SEEK_END : SEEK_SET);
  const off_t position = ::lseek(f->fd(), static_cast<off_t>(offset), whence);
  if (position < 0) {
    SetLastError(errno == EINVAL ? ERROR_NEGATIVE_SEEK : ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  if (distanceHigh) *distanceHigh = static_cast<LONG>(static_cast<ULONGLONG>(position) >> 32);
  // The low half of a valid position can equal INVALID_SET_FILE_POINTER, so a caller needs the
  // cleared error code to tell success from failure.
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(position);
}

DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh) {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file, &size)) return INVALID_FILE_SIZE;
  if (sizeHigh) *sizeHigh = static_cast<DWORD>(size.HighPart);
  // As in SetFilePointer, the cleared error code marks a size whose low half happens to equal
  // INVALID_FILE_SIZE.
  SetLastError(ERROR_SUCCESS);
  return size.LowPart;
}

BOOL GetFileSizeEx(HANDLE file, LARGE_INTEGER* size) {
  HandleRef<FileObject> f(file);
  if (!f) return plat::Fail(ERROR_INVALID_HANDLE);
  struct stat st;
  if (!size || ::fstat(f->fd(), &st) != 0) return plat::Fail(ERROR_INVALID_PARAMETER);
  size->QuadPart = st.st_size;
  return TRUE;
}

BOOL FlushFileBuffers(HANDLE file) {
  HandleRef<FileObject> f(file);
  if (!f) return plat::Fail(ERROR_INVALID_HANDLE);
  if (::fsync(f->fd()) != 0) return plat::Fail(ERROR_ACCESS_DENIED);
  return TRUE;
}

// Makes the current position the end of the file, cutting it or extending it with zeros. Callers
// set the position first, usually through SetFilePointer.
BOOL SetEndOfFile(HANDLE file) {
  HandleRef<FileObject> f(file);
  if (!f) return plat::Fail(ERROR_INVALID_HANDLE);
  const off_t position = ::lseek(f->fd(), 0, SEEK_CUR);
  if (position < 0 || ::ftruncate(f->fd(), position) != 0) return plat::Fail(ERROR_ACCESS_DENIED);
  return TRUE;
}

BOOL GetFileTime(HANDLE file, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite) {
  HandleRef<FileObject> f(file);
  if (!f) return plat::Fail(ERROR_INVALID_HANDLE);
  struct stat st;
  if (::fstat(f->fd(), &st) != 0) return plat::Fail(ERROR_ACCESS_DENIED);
  // The empty path with AT_EMPTY_PATH makes statx query the descriptor itself, so a renamed file
  // still gives its own time.
  if (creation) *creation = plat::CreationTime(f->fd(), "", AT_EMPTY_PATH, st);
  if (lastAccess) *lastAccess = plat::FromTimespec(st.st_atim);
  if (lastWrite) *lastWrite = plat::FromTimespec(st.st_mtim);
  return TRUE;
}

// The creation time is accepted but ignored, as futimens can set only access and modification
// time. A null pointer leaves the matching time unchanged through UTIME_OMIT.
BOOL SetFileTime(HANDLE file, const FILETIME*, const FILETIME* lastAccess, const FILETIME* lastWrite) {
  HandleRef<FileObject> f(file);
  if (!f) return plat::Fail(ERROR_INVALID_HANDLE);
  struct timespec times[2];
  times[0] = lastAccess ? plat::ToTimespec(*lastAccess) : timespec{0, UTIME_OMIT};
  times[1] = lastWrite ? plat::ToTimespec(*lastWrite) : timespec{0, UTIME_OMIT};
  if (::futimens(f->fd(), times) != 0) return plat::Fail(ERROR_ACCESS_DENIED);
  return TRUE;
}

DWORD GetFileAttributes(LPCTSTR path) {
  if (!path || !*path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_FILE_ATTRIBUTES;
  }
  const std::string resolved = plat::ResolvePath(path);
  struct stat st;
  if (::stat(resolved.c_str(), &st) != 0) {
    SetLastError(plat::ErrorFromErrno(errno, resolved));
    return INVALID_FILE_ATTRIBUTES;
  }
  return plat::AttributesOf(st);
}

BOOL SetFileAttributes(LPCTSTR path, DWORD attributes) {
  if (!path || !*path) return plat::Fail(ERROR_INVALID_PARAMETER);
  const std::string resolved = plat::ResolvePath(path);
  struct stat st;
  if (::stat(resolved.c_str(), &st) != 0) return plat::FailErrno(resolved);
  mode_t mode = st.st_mode & 07777;
  if (attributes & FILE_ATTRIBUTE_READONLY) {
    // Marking read-only clears write permission for everyone, but unmarking restores it for the
    // owner only: 0664 becomes 0444 and then 0644. Other attribute bits have no effect.
    mode &= static_cast<mode_t>(~(S_IWUSR | S_IWGRP | S_IWOTH));
  } else {
    mode |= S_IWUSR;
  }
  if (::chmod(resolved.c_str(), mode) != 0) return plat::FailErrno(resolved);
  return TRUE;
}

BOOL CopyFile(LPCTSTR existing, LPCTSTR target, BOOL failIfExists) {
  if (!existing || !target || !*existing || !*target) return plat::Fail(ERROR_INVALID_PARAMETER);
  const std::string from = plat::ResolvePath(existing);
  const std::string to = plat::ResolvePath(target);
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return plat::FailErrno(from);
  struct stat st;
  if (::fstat(in, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(in);
    return plat::Fail(ERROR_ACCESS_DENIED);
  }
  struct stat tst;
  if (::stat(to.c_str(), &tst) == 0) {
    // Two paths can name one file, and opening the target with O_TRUNC would then erase the source
    // before it is read.
    if (tst.st_dev == st.st_dev && tst.st_ino == st.st_ino) {
      ::close(in);
      return plat::Fail(failIfExists ? ERROR_FILE_EXISTS : ERROR_SHARING_VIOLATION);
    }
    if (failIfExists || S_ISDIR(tst.st_mode) || plat::IsReadOnlyMode(tst.st_mode)) {
      ::close(in);
      return plat::Fail(failIfExists ? ERROR_FILE_EXISTS : ERROR_ACCESS_DENIED);
    }
  }
  // O_EXCL repeats the existence check inside the open, for a target created after the stat above.
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | (failIfExists ? O_EXCL : 0), 0666);
  if (out < 0) {
    // Saved first because close may change errno.
    const int error = errno;
    ::close(in);
    return plat::Fail(error == EEXIST ? ERROR_FILE_EXISTS : plat::ErrorFromErrno(error, to));
  }
  const bool copied = plat::CopyContents(in, out);
  // The copy keeps the source's last-write time and read-only mark.
  const struct timespec times[2] = {st.st_atim, st.st_mtim};
  ::futimens(out, times);
  ::fchmod(out, st.st_mode & 07777);
  ::close(in);
  // close can report a delayed write error, so it counts as part of the copy. A failed copy is
  // removed so that no partial target remains.
  if (::close(out) != 0 || !copied) {
    ::unlink(to.c_str());
    return plat::Fail(ERROR_DISK_FULL);
  }
  return TRUE;
}

BOOL MoveFile(LPCTSTR existing, LPCTSTR target) {
  if (!existing || !target || !*existing || !*target) return plat::Fail(ERROR_INVALID_PARAMETER);
  const std::string from = plat::ResolvePath(existing);
  const std::string to = plat::ResolvePath(target);
  if (!plat::Exists(from)) return plat::Fail(plat::ErrorFromErrno(ENOENT, from));
  // rename would silently replace an existing target, so its presence is checked first.
  if (plat::Exists(to)) return plat::Fail(ERROR_ALREADY_EXISTS);
  if (plat::DeleteRefused(from)) return plat::Fail(ERROR_SHARING_VIOLATION);
  if (::rename(from.c_str(), to.c_str()) == 0) return TRUE;
  // rename cannot cross file systems. A file is then copied and its source removed; a directory is
  // not handled this way and reports the error.
  if (errno != EXDEV || plat::IsDir(from)) return plat::FailErrno(to);
  // Passing TRUE keeps the copy from overwriting a target that has appeared meanwhile. CopyFile
  // has already set the last error.
  if (!CopyFile(existing, target, TRUE)) return FALSE;
  ::unlink(from.c_str());
  return TRUE;
}

BOOL DeleteFile(LPCTSTR path) {
  if (!path || !*path) return plat::Fail(ERROR_INVALID_PARAMETER);
  const std::string resolved = plat::ResolvePath(path);
  struct stat st;
  if (::lstat(resolved.c_str(), &st) != 0) return plat::FailErrno(resolved);
  // unlink depends on the permissions of the folder, not of the file, so the read-only mark has to
  // be enforced here. Links are exempt because their own mode bits do not express it.
  if (S_ISDIR(st.st_mode) || (!S_ISLNK(st.st_mode) && plat::IsReadOnlyMode(st.st_mode))) {
    return plat::Fail(ERROR_ACCESS_DENIED);
  }
  if (plat::DeleteRefused(resolved)) return plat::Fail(ERROR_SHARING_VIOLATION);
  if (::unlink(resolved.c_str()) != 0) return plat::FailErrno(resolved);
  return TRUE;
}

// Creates a single level only. A missing parent gives ERROR_PATH_NOT_FOUND, which CreateFolderWalk
// uses to move up.
BOOL CreateDirectory(LPCTSTR path, LPSECURITY_ATTRIBUTES) {
  if (!path || !*path) return plat::Fail(ERROR_INVALID_PARAMETER);
  const std::string resolved = plat::ResolvePath(path);
  if (::mkdir(resolved.c_str(), 0777) != 0) return plat::FailErrno(resolved);
  return TRUE;
}

BOOL RemoveDirectory(LPCTSTR path) {
  if (!path || !*path) return plat::Fail(ERROR_INVALID_PARAMETER);
  const std::string resolved = plat::ResolvePath(path);
  if (!plat::IsDir(resolved)) return plat::Fail(plat::Exists(resolved) ? ERROR_PATH_NOT_FOUND : plat::ErrorFromErrno(ENOENT, resolved));
  // rmdir removes only an empty folder; otherwise ENOTEMPTY becomes ERROR_DIR_NOT_EMPTY.
  if (::rmdir(resolved.c_str()) != 0) return plat::FailErrno(resolved);
  return TRUE;
}

HANDLE FindFirstFile(LPCTSTR pattern, WIN32_FIND_DATA* data) {
  if (!pattern || !*pattern || !data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::string normal = plat::Normalise(pattern);
  const size_t slash = normal.find_last_of('/');
  // Wildcards work in the last component only; the part before it is resolved as an ordinary path.
  const std::string namePattern = slash == std::string::npos ? normal : normal.substr(slash + 1);
  std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : plat::ResolvePath(normal.substr(0, slash)));
  if (namePattern.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  if (!plat::IsDir(dir)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  auto* search = new plat::FindObject;
  const bool wild = namePattern.find_first_of("*?") != std::string::npos;
  std::vector<std::string> names;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (const dirent* entry = ::readdir(d)) {
      const std::string name = entry->d_name;
      const bool special = name == "." || name == "..";
      // A plain name is matched without regard to case and does not return "." or "..", while a
      // wildcard pattern such as "*" includes both.
      if (wild ? plat::WildcardMatch(namePattern, name) : (!special && plat::EqualsNoCase(name, namePattern))) {
        names.push_back(name);
      }
    }
    ::closedir(d);
  }
  if (!wild && names.size() > 1) {
    // Several names differ only in case: the exact one wins.
    auto exact = std::find(names.begin(), names.end(), namePattern);
    names = {exact != names.end() ? *exact : names.front()};
  }
  // readdir gives no useful order, so names are sorted without regard to case. Names that differ
  // only in case are ordered by bytes, which keeps the result the same from run to run.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    const int c = plat::CompareNoCase(a, b);
    return c != 0 ? c < 0 : a < b;
  });
  for (const std::string& name : names) {
    search->entries.emplace_back();
    plat::FillFindData(dir, name, &search->entries.back());
  }
  if (search->entries.empty()) {
    search->Release();
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  *data = search->entries[0];
  // Entry 0 was just handed to the caller, so FindNextFile continues with entry 1.
  search->next = 1;
  SetLastError(ERROR_SUCCESS);
  return plat::MakeHandle(search);
}

BOOL FindNextFile(HANDLE search, WIN32_FIND_DATA* data) {
  HandleRef<plat::FindObject> s(search);
  if (!s) return plat::Fail(ERROR_INVALID_HANDLE);
  if (!data) return plat::Fail(ERROR_INVALID_PARAMETER);
  // ERROR_NO_MORE_FILES marks the normal end of a search and leaves data unchanged.
  if (s->next >= s->entries.size()) return plat::Fail(ERROR_NO_MORE_FILES);
  *data = s->entries[s->next++];
  return TRUE;
}

BOOL FindClose(HANDLE search) {
  {
    // Confirms that the handle belongs to a search before closing it. The inner scope drops this
    // reference before CloseHandle runs.
    HandleRef<plat::FindObject> s(search);
    if (!s) return plat::Fail(ERROR_INVALID_HANDLE);
  }
  return CloseHandle(search);
}

DWORD GetModuleFileName(HMODULE module, LPTSTR buffer, DWORD size) {
  if (module != nullptr) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  if (!buffer || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  const std::string file = plat::GetProgramFile();
  const size_t n = plat::Utf8CopyTruncated(buffer, size, file);
  // A path that does not fit is still returned in shortened form, so the last error is what tells
  // the caller about the cut.
  SetLastError(n < file.size() ? ERROR_INSUFFICIENT_BUFFER : ERROR_SUCCESS);
  return static_cast<DWORD>(n);
}

HRESULT SHGetFolderPath(HWND, int folder, HANDLE, DWORD, LPTSTR path) {
  // The mask keeps the folder number and drops flag bits that callers may have combined with it.
  const std::string known = plat::GetKnownFolder(folder & 0xFF);
  // The caller's buffer is taken to hold MAX_PATH bytes including the terminator, so a path of
  // exactly MAX_PATH bytes is already too long.
  if (!path || known.empty() || known.size() >= MAX_PATH) return E_FAIL;
  std::memcpy(path, known.c_str(), known.size() + 1);
  return S_OK;
}
