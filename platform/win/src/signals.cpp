// SIGINT/SIGTERM to WM_CLOSE. The handler does only what a signal handler may:
// it counts and writes the signal number to a pipe; the watcher thread reads
// it and posts the close. The second signal restores the default action and
// raises the signal again, which ends the program.
#include "plat/signals.h"

#include <fcntl.h>
#include <cerrno>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace plat {
namespace {

int g_pipe[2] = {-1, -1};
std::atomic<int> g_received{0};

std::mutex& FinderMutex() {
  static auto* m = new std::mutex;
  return *m;
}
MainWindowFinder& Finder() {
  static auto* f = new MainWindowFinder;
  return *f;
}

extern "C" void OnStopSignal(int sig) {
  if (g_received.fetch_add(1) > 0) {
    signal(sig, SIG_DFL);
    raise(sig);
    return;
  }
  const unsigned char number = static_cast<unsigned char>(sig);
  const int saved = errno;
  [[maybe_unused]] ssize_t written = write(g_pipe[1], &number, 1);
  errno = saved;
}

[[noreturn]] void EndAsSignalled(int sig) {
  signal(sig, SIG_DFL);
  raise(sig);
  _exit(128 + sig);
}

void Watch() {
  for (;;) {
    unsigned char sig = 0;
    const ssize_t got = read(g_pipe[0], &sig, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got != 1) return;
    MainWindowFinder finder;
    {
      std::lock_guard<std::mutex> lock(FinderMutex());
      finder = Finder();
    }
    HWND main = finder ? finder() : nullptr;
    if (!main || !IsWindow(main) || !PostMessage(main, WM_CLOSE, 0, 0)) EndAsSignalled(sig);
  }
}

}  // namespace

void CloseMainWindowOnSignals(MainWindowFinder mainWindow) {
  {
    std::lock_guard<std::mutex> lock(FinderMutex());
    Finder() = std::move(mainWindow);
  }
  static std::once_flag once;
  std::call_once(once, [] {
    if (pipe2(g_pipe, O_CLOEXEC) != 0) return;
    std::thread(Watch).detach();
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
  });
}

}  // namespace plat
