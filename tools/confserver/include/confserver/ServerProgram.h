// The command line and lifetime shared by the server programs of tools/:
// "<program> [--port N] [--address A] [--max-links N]", serve until SIGINT or
// SIGTERM. Bad options print a clear message and exit 2; --help prints the
// usage and exits 0; a server that cannot listen says why and exits 1.
#pragma once

#include <arpa/inet.h>
#include <pthread.h>

#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace toolserver {

inline constexpr const char* kDefaultAddress = "127.0.0.1";
inline constexpr std::size_t kDefaultMaxLinks = 1000;
inline constexpr std::size_t kMaxMaxLinks = 100000;

struct ProgramOptions {
  int port = 0;
  std::string address = kDefaultAddress;
  std::size_t maxLinks = kDefaultMaxLinks;
};

// What a command line asks: options to serve with, the usage, or an error text.
struct ParsedCommandLine {
  std::optional<ProgramOptions> options;
  bool help = false;
  std::string error;
};

// The number `text` stands for when it is only decimal digits within [low, high].
inline std::optional<unsigned long> ParseBoundedNumber(std::string_view text, unsigned long low, unsigned long high) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  unsigned long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned long>(c - '0');
  }
  if (value < low || value > high) return std::nullopt;
  return value;
}

inline ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args, int defaultPort) {
  ParsedCommandLine parsed;
  ProgramOptions options;
  options.port = defaultPort;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& option = args[i];
    if (option == "--help" || option == "-h") {
      parsed.help = true;
      return parsed;
    }
    if (option != "--port" && option != "--address" && option != "--max-links") {
      parsed.error = "unknown option '" + option + "'";
      return parsed;
    }
    if (i + 1 >= args.size()) {
      parsed.error = option + " needs a value";
      return parsed;
    }
    const std::string& value = args[++i];
    if (option == "--port") {
      const auto port = ParseBoundedNumber(value, 1, 65535);
      if (!port) {
        parsed.error = "--port must be a number from 1 to 65535, not '" + value + "'";
        return parsed;
      }
      options.port = static_cast<int>(*port);
    } else if (option == "--address") {
      in_addr ignored{};
      if (inet_pton(AF_INET, value.c_str(), &ignored) != 1) {
        parsed.error = "--address must be an IPv4 address such as 127.0.0.1, not '" + value + "'";
        return parsed;
      }
      options.address = value;
    } else {
      const auto links = ParseBoundedNumber(value, 1, kMaxMaxLinks);
      if (!links) {
        parsed.error = "--max-links must be a number from 1 to " + std::to_string(kMaxMaxLinks) + ", not '" + value + "'";
        return parsed;
      }
      options.maxLinks = *links;
    }
  }
  parsed.options = options;
  return parsed;
}

inline std::string Usage(const char* name, int defaultPort) {
  return std::string("usage: ") + name + " [--port N] [--address A] [--max-links N]\n" +
         "  --port N       port to listen on, 1 to 65535 (default " + std::to_string(defaultPort) + ")\n" +
         "  --address A    IPv4 address to listen on (default " + kDefaultAddress + ")\n" +
         "  --max-links N  links served at once; more are refused (default " + std::to_string(kDefaultMaxLinks) + ")\n" +
         "Serves until interrupted (SIGINT or SIGTERM).\n";
}

// What `start` reports: the bound port, or 0 and the reason.
struct Listening {
  int port = 0;
  std::string error;
};

// `start(options)` returns a Listening; `stop()` ends the server.
template <class Start, class Stop>
int RunServerProgram(int argc, char** argv, const char* name, int defaultPort, Start start, Stop stop) {
  const ParsedCommandLine parsed = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), defaultPort);
  if (parsed.help) {
    std::fputs(Usage(name, defaultPort).c_str(), stdout);
    return 0;
  }
  if (!parsed.options) {
    std::fprintf(stderr, "%s: %s (see %s --help)\n", name, parsed.error.c_str(), name);
    return 2;
  }
  const ProgramOptions& options = *parsed.options;
  // Blocked before any server thread starts, so that only sigwait sees them.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  const Listening listening = start(options);
  if (!listening.port) {
    std::fprintf(stderr, "%s: cannot listen on %s:%d: %s\n", name, options.address.c_str(), options.port,
                 listening.error.c_str());
    return 1;
  }
  std::printf("%s listening on %s:%d\n", name, options.address.c_str(), listening.port);
  std::fflush(stdout);
  int received = 0;
  sigwait(&signals, &received);
  stop();
  return 0;
}

// Tells standard error about a link refused by the link limit.
inline void ReportRefusedLink(const char* name, std::size_t maxLinks, const std::string& peer) {
  std::fprintf(stderr, "%s: refused a link from %s: %zu links are open already (--max-links %zu)\n", name,
               peer.c_str(), maxLinks, maxLinks);
}

}  // namespace toolserver
