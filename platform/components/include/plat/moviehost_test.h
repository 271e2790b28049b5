// Scripted movies for tests of the movie host's users: a script registered for
// a path is what a host that loads that path plays.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "plat/gdi.h"
#include "plat/win.h"

namespace plat::movietest {

struct MovieScript {
  int frameCount = 0;
  int currentFrame = 0;
  // Frames a jump may go to; empty: every frame from 0 to frameCount - 1.
  std::vector<int> acceptedJumps;
  // The picture of a frame (by number); a frame without one is blank white.
  std::map<int, plat::Image> frames;
  // Replies (wide text as UTF-8) by called function name; a name without one
  // makes the call fail.
  std::map<std::string, std::string> replies;
};

// Every path registered holds until ClearMovies.
void RegisterMovie(const std::string& path, MovieScript script);
void ClearMovies();

// What the host received, one line per message: "5437 <path>", "5429 8",
// "5125 1", "5384", "5424", "5386", "5385 <frame>", "5124", "5132 <request>",
// "listener".
std::vector<std::string> ReceivedLog();
void ClearReceivedLog();

// Makes the movie of the host window `host` call its host with `request` (the
// invoke text), as a movie does: the listener runs now, on this thread.
// False when the host has no listener.
bool CallHost(HWND host, const std::string& request);

}  // namespace plat::movietest
