// fileserver [--port N] [--address A] [--root DIR | --memory] [--key-file F]:
// serves the file-transfer protocol on loopback (port 7085 by default) with
// its files under DIR, by default a new temporary folder; with --memory a new
// folder in the memory file system (/dev/shm), removed when the server stops.
// F holds the key pair of security mode 2: the public key on its first line,
// the private key on its second (a file, so the keys never show in a process
// list).
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "fileserver/FileServer.h"

int main(int argc, char** argv) {
  fileserver::Options options;
  options.port = 7085;
  bool inMemory = false;
  std::string keyFile;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    const bool hasValue = i + 1 < argc;
    if (argument == "--port" && hasValue) options.port = std::atoi(argv[++i]);
    else if (argument == "--address" && hasValue) options.address = argv[++i];
    else if (argument == "--root" && hasValue) options.root = argv[++i];
    else if (argument == "--memory") inMemory = true;
    else if (argument == "--key-file" && hasValue) keyFile = argv[++i];
    else {
      std::fprintf(stderr, "usage: fileserver [--port N] [--address A] [--root DIR | --memory] [--key-file F]\n");
      return 2;
    }
  }
  if (inMemory && !options.root.empty()) {
    std::fprintf(stderr, "fileserver: --root and --memory exclude each other\n");
    return 2;
  }
  if (!keyFile.empty()) {
    std::ifstream keys(keyFile);
    if (!std::getline(keys, options.publicKey) || !std::getline(keys, options.privateKey)) {
      std::fprintf(stderr, "fileserver: %s does not hold two key lines\n", keyFile.c_str());
      return 1;
    }
  }
  std::string removeAtEnd;
  if (options.root.empty()) {
    char pattern[] = "/tmp/fileserver-XXXXXX";
    char memoryPattern[] = "/dev/shm/fileserver-XXXXXX";
    char* folder = inMemory ? memoryPattern : pattern;
    if (!mkdtemp(folder)) {
      std::perror("mkdtemp");
      return 1;
    }
    options.root = folder;
    if (inMemory) removeAtEnd = folder;
  }
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);  // the server's threads never take them

  fileserver::FileServer server(options);
  std::string error;
  auto removeMemoryRoot = [&] {
    std::error_code ignored;
    if (!removeAtEnd.empty()) std::filesystem::remove_all(removeAtEnd, ignored);
  };
  if (!server.Start(&error)) {
    std::fprintf(stderr, "fileserver: %s\n", error.c_str());
    removeMemoryRoot();
    return 1;
  }
  std::printf("fileserver on %s:%d, root %s\n", options.address.c_str(), server.Port(), options.root.c_str());
  std::fflush(stdout);
  int signal = 0;
  sigwait(&signals, &signal);
  server.Stop();
  removeMemoryRoot();
  return 0;
}
