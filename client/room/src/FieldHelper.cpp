// The field editions' helper program: found among the running processes by
// its file name (letter case ignored), else started on its own.
#include <dirent.h>
#include <spawn.h>
#include <strings.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "ConfRoom.h"
#include "RoomEnvironment.h"

extern char** environ;

namespace {

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool CDlgConfRoom::IsProgramRunning(const std::string& fileName) {
  const std::string wanted = BaseName(fileName);
  if (wanted.empty()) return false;
  DIR* proc = ::opendir("/proc");
  if (!proc) return false;
  bool found = false;
  while (dirent* entry = ::readdir(proc)) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    char target[4096];
    const std::string link = std::string("/proc/") + entry->d_name + "/exe";
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
    std::string name;
    if (length > 0) {
      name = BaseName(std::string(target, static_cast<std::size_t>(length)));
    } else {
      std::ifstream comm(std::string("/proc/") + entry->d_name + "/comm");
      std::getline(comm, name);
    }
    if (strcasecmp(name.c_str(), wanted.c_str()) == 0) {
      found = true;
      break;
    }
  }
  ::closedir(proc);
  return found;
}

bool CDlgConfRoom::StartDetached(const std::string& path) {
  if (path.empty()) return false;
  // An argument vector, no shell: the path is never read as a command line.
  std::string program = path;
  char* argv[] = {program.data(), nullptr};
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  pid_t pid = 0;
  const int result = posix_spawn(&pid, program.c_str(), nullptr, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  if (result == 0) helperPids_.push_back(pid);
  return result == 0;
}

void CDlgConfRoom::PrepareFieldHelper() {
  RoomEnvironment& env = TheRoomEnvironment();
  const int site = env.Site();
  if ((site != 46 && site != 114) || !env.RemoteSupportOption()) return;
  const std::string path = env.FieldHelperPath();
  if (!path.empty() && !IsProgramRunning(path)) StartDetached(path);
}

// ----- the outside capture: the camera lent to the helper program

void CDlgConfRoom::StartOutsideCapture() {
  RoomEnvironment& env = TheRoomEnvironment();
  BroadcastVideoState(1);
  TheRoomPaneVideo().StopCapture();
  captureRunning_ = false;
  EnableWindow(FALSE);
  const std::string path = env.FieldHelperPath();
  if (path.empty() || !IsProgramRunning(path)) {
    // Nobody to lend the camera to: it comes back at once.
    EndOutsideCapture();
  }
}

void CDlgConfRoom::EndOutsideCapture() {
  EnableWindow(TRUE);
  BroadcastVideoState(3);
  StartLocalCapture();
}
