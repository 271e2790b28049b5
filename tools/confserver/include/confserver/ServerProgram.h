// The command line and lifetime shared by the server programs of tools/:
// "<program> --port N [--address A]", serve until SIGINT or SIGTERM.
#pragma once

#include <pthread.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace toolserver {

// `start(port, address)` returns the bound port (0 on failure); `stop()` ends the server.
template <class Start, class Stop>
int RunServerProgram(int argc, char** argv, const char* name, int defaultPort, Start start, Stop stop) {
  int port = defaultPort;
  std::string address = "127.0.0.1";
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--port") == 0 && i + 1 < argc) {
      port = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--address") == 0 && i + 1 < argc) {
      address = argv[++i];
    } else {
      std::fprintf(stderr, "usage: %s --port N [--address A]\n", argv[0]);
      return 2;
    }
  }
  // Blocked before any server thread starts, so that only sigwait sees them.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  const int bound = start(port, address);
  if (!bound) {
    std::fprintf(stderr, "%s: cannot listen on %s:%d\n", name, address.c_str(), port);
    return 1;
  }
  std::printf("%s listening on %s:%d\n", name, address.c_str(), bound);
  std::fflush(stdout);
  int received = 0;
  sigwait(&signals, &received);
  stop();
  return 0;
}

}  // namespace toolserver
