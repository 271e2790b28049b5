// deskgateway --port N --secure-key K (--password P | --users FILE) [--address A]:
// the remote-desktop gateway on loopback until it is stopped. Port 0 takes any
// free port; the first line of output names the one taken.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <pthread.h>

#include "deskgateway/DeskGateway.h"

int main(int argc, char** argv) {
  deskgateway::Options options;
  options.port = 80;
  bool haveUsers = false;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    const bool hasValue = i + 1 < argc;
    if (argument == "--port" && hasValue) options.port = std::atoi(argv[++i]);
    else if (argument == "--address" && hasValue) options.address = argv[++i];
    else if (argument == "--secure-key" && hasValue) options.secureKey = argv[++i];
    else if (argument == "--password" && hasValue) options.password = argv[++i], haveUsers = true;
    else if (argument == "--users" && hasValue) {
      if (!deskgateway::LoadUsersFile(argv[++i], &options.users)) {
        std::fprintf(stderr, "deskgateway: cannot read %s\n", argv[i]);
        return 1;
      }
      haveUsers = true;
    } else {
      haveUsers = false;
      break;
    }
  }
  if (!haveUsers || options.port < 0 || options.port > 65535) {
    std::fprintf(stderr,
                 "usage: deskgateway --port N --secure-key K (--password P | --users FILE) [--address A]\n");
    return 2;
  }
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);  // the gateway's threads never take them

  deskgateway::DeskGateway gateway(options);
  std::string error;
  if (!gateway.Start(&error)) {
    std::fprintf(stderr, "deskgateway: %s\n", error.c_str());
    return 1;
  }
  std::printf("deskgateway on %s:%d\n", options.address.c_str(), gateway.Port());
  std::fflush(stdout);
  int signal = 0;
  sigwait(&signals, &signal);
  gateway.Stop();
  return 0;
}
