// File-sharing figures: a file up and down through PLMTFileEx (the
// file-transfer component against tools/fileserver on loopback), beside the
// same bytes disk -> socket -> disk over a plain loopback TCP pair with 64 KiB
// buffers. Each operation of PLMTFileEx waits its fixed 500 ms session timer
// first; the figures are given with and without it.
// Usage: fileshare_bench [megabytes]  (default 256)
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "PLMTFileEx.h"
#include "fileserver/FileServer.h"
#include "plat/com.h"
#include "plat/kernel.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Measures one upload and one download against a single raw socket copy of the same file, all in
// one process. The component must be registered, the server started and its port handed over
// before the first transfer. The upload puts payload.bin in the server's root, and the download
// then fetches that copy, so their order is fixed. Both transfers are reported against the same
// raw time. This constant is taken off each transfer's time to give the figures without the wait.
constexpr double kSessionTimerSeconds = 0.5;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// disk -> socket -> disk through a loopback TCP pair, 64 KiB at a time.
double RawCopySeconds(const fs::path& from, const fs::path& to) {
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::listen(listener, 1);
  // The address was bound with port 0, which lets the system choose a free port. Reading the
  // address back puts that port where the connect below needs it.
  socklen_t size = sizeof address;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
  // The clock starts once the listener is ready, so starting the thread and connecting are part of
  // the raw time.
  const auto start = Clock::now();
  // Accepting needs its own thread because this one goes on to connect and send. The connection
  // can complete before accept runs, since the socket is already listening.
  std::thread receiver([&] {
    const int socket = ::accept(listener, nullptr, nullptr);
    std::ofstream out(to, std::ios::binary);
    std::vector<char> buffer(64 * 1024);
    // recv returns 0 once the sender has shut down its side and the data is drained, which ends
    // the loop.
    for (ssize_t n; (n = ::recv(socket, buffer.data(), buffer.size(), 0)) > 0;) out.write(buffer.data(), n);
    ::close(socket);
  });
  const int sender = ::socket(AF_INET, SOCK_STREAM, 0);
  ::connect(sender, reinterpret_cast<sockaddr*>(&address), sizeof address);
  std::ifstream in(from, std::ios::binary);
  std::vector<char> buffer(64 * 1024);
  // A short last block makes read fail though bytes arrived, so gcount is checked too. A 100 KiB
  // file gives 65536 bytes, then a failed read with 36864, then one with 0 that ends the loop.
  while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
    const char* at = buffer.data();
    size_t left = static_cast<size_t>(in.gcount());
    // send may take fewer bytes than offered, so the rest is offered again from where it stopped.
    while (left > 0) {
      const ssize_t n = ::send(sender, at, left, 0);
      if (n <= 0) break;
      at += n;
      left -= static_cast<size_t>(n);
    }
  }
  ::shutdown(sender, SHUT_WR);
  // Waits until the receiver has written and closed its file, so the time covers the whole copy.
  // The shutdown above must come first, or the receiver would go on waiting for data.
  receiver.join();
  ::close(sender);
  ::close(listener);
  return Seconds(Clock::now() - start);
}

// For 256 MB in 2.5 s with a raw time of 0.5 s, net is 2.0 s: the line shows 102.4 MB/s (128.0),
// raw 512.0 and ratio 0.20 (0.25). The net figures make sense only when seconds is above the
// timer's 0.5.
void Report(const char* what, double megabytes, double seconds, double rawSeconds) {
  const double net = seconds - kSessionTimerSeconds;
  std::printf("%-9s %8.1f MB/s (%6.1f without the session timer)   raw %8.1f MB/s   ratio %.2f (%.2f)\n", what,
              megabytes / seconds, megabytes / net, megabytes / rawSeconds, rawSeconds / seconds, rawSeconds / net);
}

}  // namespace

int main(int argc, char** argv) {
  const int megabytes = argc > 1 ? std::atoi(argv[1]) : 256;
  // mkdtemp writes the chosen name over the X characters, so this must be a writable array and not
  // a pointer to a literal.
  char pattern[] = "/tmp/fileshare-bench-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const fs::path base = pattern;
  for (const char* folder : {"server", "local", "down", "raw"}) fs::create_directories(base / folder);
  // Set before the component is loaded, so settings looked up through this variable fall inside
  // the temporary folder.
  setenv("XDG_CONFIG_HOME", (base / "config").c_str(), 1);

  HMODULE component = LoadLibrary("bsFileClientSDK.dll");
  // Stays null if either the library or its export is not found, so the one test below covers both
  // cases.
  auto registerServer = component ? reinterpret_cast<HRESULT (*)()>(GetProcAddress(component, "DllRegisterServer")) : nullptr;
  if (!registerServer || registerServer() != S_OK) {
    std::fprintf(stderr, "the file-transfer component cannot be registered\n");
    return 1;
  }
  fileserver::Options options;
  options.root = (base / "server").string();
  fileserver::FileServer server(options);
  if (!server.Start()) return 1;
  CoInitialize(nullptr);
  PLMTFileEx_SetPort(server.Port());

  const fs::path source = base / "local" / "payload.bin";
  {
    std::ofstream out(source, std::ios::binary);
    std::mt19937 random(7);
    // One random block of 1 MiB is written again and again, so the payload's size follows the
    // argument while its content repeats.
    std::vector<char> block(1 << 20);
    for (char& c : block) c = static_cast<char>(random());
    for (int i = 0; i < megabytes; ++i) out.write(block.data(), static_cast<std::streamsize>(block.size()));
  }
  std::printf("%d MiB over loopback\n", megabytes);
  const double raw = RawCopySeconds(source, base / "raw" / "copy.bin");

  auto start = Clock::now();
  const int uploaded = PLMTFileEx_Upload("127.0.0.1", source.c_str(), "\\", nullptr);
  const double up = Seconds(Clock::now() - start);
  start = Clock::now();
  const int downloaded = PLMTFileEx_Download("127.0.0.1", "\\payload.bin", (base / "down").c_str(), nullptr);
  const double down = Seconds(Clock::now() - start);
  // The order of the tests matters: file_size throws for a missing file, so it is reached only
  // when both transfers reported success. Sizes are compared, not contents.
  if (!uploaded || !downloaded || fs::file_size(base / "down" / "payload.bin") != fs::file_size(source)) {
    std::fprintf(stderr, "a transfer failed\n");
    return 1;
  }
  Report("upload", megabytes, up, raw);
  Report("download", megabytes, down, raw);
  // The server is stopped before the folder it serves is deleted.
  server.Stop();
  CoUninitialize();
  fs::remove_all(base);
  return 0;
}
