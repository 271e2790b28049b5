// relayserver --port N [--address A]: runs the relay server until interrupted.
#include <pthread.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "relayserver/RelayServer.h"

int main(int argc, char** argv) {
  int port = 7085;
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
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  relayserver::RelayServer server;
  const int bound = server.Start(port, address);
  if (!bound) {
    std::fprintf(stderr, "relayserver: cannot listen on %s:%d\n", address.c_str(), port);
    return 1;
  }
  std::printf("relayserver listening on %s:%d\n", address.c_str(), bound);
  std::fflush(stdout);
  int received = 0;
  sigwait(&signals, &received);
  server.Stop();
  return 0;
}
