/*
 * Overwrites a secret with asterisks inside the argument strings themselves, so their lengths stay
 * the same, and returns the number of places changed.
 */
#include "plat/argv.h"

#include <cstring>

namespace plat {

int ScrubSecretFromArguments(int argc, char** argv, std::string_view secret) {
  if (!argv || secret.empty()) return 0;
  int scrubbed = 0;
  for (int i = 0; i < argc; ++i) {
    char* arg = argv[i];
    if (!arg) continue;
    const std::size_t length = std::strlen(arg);
    // Jumping past a match makes "aaaa" with the secret "aa" count as 2.
    for (std::size_t at = 0; at + secret.size() <= length;) {
      if (std::memcmp(arg + at, secret.data(), secret.size()) == 0) {
        std::memset(arg + at, '*', secret.size());
        ++scrubbed;
        at += secret.size();
      } else {
        ++at;
      }
    }
  }
  return scrubbed;
}

}  // namespace plat
