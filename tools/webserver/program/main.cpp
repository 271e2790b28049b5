// webserver --root DIR [--port N] [--address A] [--stall-after BYTES] [--abort-after BYTES]:
// serves the files under DIR over HTTP on loopback (127.0.0.1:8080 by default)
// until it is stopped. The hooks hold every answer (or close its connection)
// after that many body bytes, to watch a download window wait or fail.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "webserver/WebServer.h"

int main(int argc, char** argv) {
  webserver::Options options;
  options.port = 8080;
  long long stallAfter = -1, abortAfter = -1;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    const bool hasValue = i + 1 < argc;
    if (argument == "--port" && hasValue) options.port = std::atoi(argv[++i]);
    else if (argument == "--address" && hasValue) options.address = argv[++i];
    else if (argument == "--root" && hasValue) options.root = argv[++i];
    else if (argument == "--stall-after" && hasValue) stallAfter = std::atoll(argv[++i]);
    else if (argument == "--abort-after" && hasValue) abortAfter = std::atoll(argv[++i]);
    else {
      std::fprintf(stderr, "usage: webserver --root DIR [--port N] [--address A] [--stall-after BYTES] [--abort-after BYTES]\n");
      return 2;
    }
  }
  if (options.root.empty()) {
    std::fprintf(stderr, "usage: webserver --root DIR [--port N] [--address A] [--stall-after BYTES] [--abort-after BYTES]\n");
    return 2;
  }
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);  // the server's threads never take them
  webserver::WebServer server(options);
  if (stallAfter >= 0) server.StallAfter(stallAfter);
  server.AbortAfter(abortAfter);
  std::string error;
  if (!server.Start(&error)) {
    std::fprintf(stderr, "webserver: %s\n", error.c_str());
    return 1;
  }
  std::printf("webserver on %s:%d, root %s\n", options.address.c_str(), server.Port(), options.root.c_str());
  std::fflush(stdout);
  int signal = 0;
  sigwait(&signals, &signal);
  server.Stop();
  return 0;
}
