// Native movies: shared libraries that stand in for a movie the host cannot
// play. A movie file whose first line is "native-movie <library>" is a
// manifest; the host loads <library> from the manifest's folder and drives
// the movie through the exports below (a real movie file stays an empty
// stage). The movie reads the host's invoke requests and calls its host in
// the same XML (plat/movieinvoke.h).
#pragma once

#include <cstdint>

extern "C" {

// What the host gives a movie; both may be called from any thread of the
// movie until PlmtMovie_Close returns.
struct PlmtMovieHostCalls {
  void* context;
  // A call of the movie to its host (an invoke request, UTF-8).
  void (*callHost)(void* context, const char* request);
  // The movie's picture changed.
  void (*repaint)(void* context);
};

// A new movie; null when it cannot be made.
using PlmtMovieOpenFunction = void* (*)(const PlmtMovieHostCalls* host);
// A script call: the reply text (freed with PlmtMovie_FreeReply), or null
// when the call failed.
using PlmtMovieInvokeFunction = char* (*)(void* movie, const char* request);
using PlmtMovieFreeReplyFunction = void (*)(char* reply);
// Draws the current picture scaled into `pixels` (0xAARRGGBB, top row
// first, width * height); 0 when the movie has no picture (the host shows
// its blank stage).
using PlmtMovieFrameFunction = int (*)(void* movie, int width, int height, std::uint32_t* pixels);
// Stops everything the movie runs and frees it; no host call follows.
using PlmtMovieCloseFunction = void (*)(void* movie);

}  // extern "C"

// The first line of a manifest.
inline constexpr const char* kNativeMovieManifestPrefix = "native-movie ";
