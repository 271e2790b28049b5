// fileserver [--port N] [--address A] [--root DIR]: serves the file-transfer
// protocol on loopback (port 7085 by default) with its files under DIR (by
// default a new temporary folder), until it is stopped.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "fileserver/FileServer.h"

int main(int argc, char** argv) {
  fileserver::Options options;
  options.port = 7085;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    const bool hasValue = i + 1 < argc;
    if (argument == "--port" && hasValue) options.port = std::atoi(argv[++i]);
    else if (argument == "--address" && hasValue) options.address = argv[++i];
    else if (argument == "--root" && hasValue) options.root = argv[++i];
    else {
      std::fprintf(stderr, "usage: fileserver [--port N] [--address A] [--root DIR]\n");
      return 2;
    }
  }
  if (options.root.empty()) {
    char pattern[] = "/tmp/fileserver-XXXXXX";
    if (!mkdtemp(pattern)) {
      std::perror("mkdtemp");
      return 1;
    }
    options.root = pattern;
  }
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);  // the server's threads never take them

  fileserver::FileServer server(options);
  std::string error;
  if (!server.Start(&error)) {
    std::fprintf(stderr, "fileserver: %s\n", error.c_str());
    return 1;
  }
  std::printf("fileserver on %s:%d, root %s\n", options.address.c_str(), server.Port(), options.root.c_str());
  std::fflush(stdout);
  int signal = 0;
  sigwait(&signals, &signal);
  server.Stop();
  return 0;
}
