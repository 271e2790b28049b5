// streamserver --root DIR [--port N] [--address A]: keeps the recordings and
// live streams posted to it under DIR and serves them back over HTTP on
// loopback (127.0.0.1:1935 by default) until it is stopped.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "streamserver/StreamServer.h"

int main(int argc, char** argv) {
  streamserver::Options options;
  options.port = 1935;
  const char* usage = "usage: streamserver --root DIR [--port N] [--address A]\n";
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    const bool hasValue = i + 1 < argc;
    if (argument == "--port" && hasValue) options.port = std::atoi(argv[++i]);
    else if (argument == "--address" && hasValue) options.address = argv[++i];
    else if (argument == "--root" && hasValue) options.root = argv[++i];
    else {
      std::fputs(usage, stderr);
      return 2;
    }
  }
  if (options.root.empty()) {
    std::fputs(usage, stderr);
    return 2;
  }
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);  // the server's threads never take them
  streamserver::StreamServer server(options);
  std::string error;
  if (!server.Start(&error)) {
    std::fprintf(stderr, "streamserver: %s\n", error.c_str());
    return 1;
  }
  std::printf("streamserver listening on %s:%d, root %s\n", options.address.c_str(), server.Port(),
              options.root.c_str());
  std::fflush(stdout);
  int signal = 0;
  sigwait(&signals, &signal);
  server.Stop();
  return 0;
}
