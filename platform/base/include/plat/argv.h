// A program's own launch line, as other users see it in /proc/<pid>/cmdline.
#pragma once

#include <string_view>

namespace plat {

// Overwrites every occurrence of `secret` inside the program's argument
// strings with '*' (in place, so /proc/<pid>/cmdline no longer shows it).
// A program that takes a password in its arguments calls this right after it
// has read its launch line, with main's own argc and argv; the copy it read
// stays its own. Returns how many occurrences were overwritten.
int ScrubSecretFromArguments(int argc, char** argv, std::string_view secret);

}  // namespace plat
