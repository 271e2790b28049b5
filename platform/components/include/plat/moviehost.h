// The movie host: a window class of our own that holds one movie and is
// driven entirely by window messages, each with a small record in lParam that
// the host fills. Movies cannot be played here: a movie is either a scripted
// object that a test registers for a path (plat/moviehost_test.h) or, at run
// time, an empty stage (no frames, jumps refused, a blank frame of the window's
// size, every script call failing).
//
// Messages (decimal) and their records:
//   5437 MovieLoadRecord       put the movie file into the host (result 0, or
//                              negative when the path is empty)
//   5429 MovieValueRecord      an option value; the host keeps it (result 0)
//   5125 MovieFlagRecord       a 16-bit flag; the host keeps it
//   5384 MovieResultRecord     stop playing
//   5424 MovieValueRecord      out: total frames (result negative on failure)
//   5386 MovieValueRecord      out: current frame (same rule)
//   5385 MovieValueRecord      in: go to that frame; negative result when refused
//   5124 MovieBitmapRecord     out: a new bitmap of the current frame, the
//                              receiver's to delete
//   5132 MovieCallRecord       a script call: wide request in, wide reply out
//                              (a BSTR the caller frees with SysFreeString),
//                              result (negative on failure)
// The registered message named by kMovieListenerMessageName installs the event
// listener (MovieListenerRecord). The host calls it when the movie calls its
// host, with the host's window, the listener's context and a notification
// (code kMovieNotifyCall) whose request is the movie's invoke text in UTF-8.
#pragma once

#include "plat/com.h"
#include "plat/win.h"

namespace plat {

inline constexpr UINT kMovieLoad = 5437;
inline constexpr UINT kMovieOption = 5429;
inline constexpr UINT kMovieFlag = 5125;
inline constexpr UINT kMovieStop = 5384;
inline constexpr UINT kMovieTotalFrames = 5424;
inline constexpr UINT kMovieCurrentFrame = 5386;
inline constexpr UINT kMovieGotoFrame = 5385;
inline constexpr UINT kMovieFrameBitmap = 5124;
inline constexpr UINT kMovieCall = 5132;
inline constexpr UINT kMovieNotifyCall = 5115;
inline constexpr const char* kMovieListenerMessageName =
    "DEF_PRIVATE_MESSAGE__SET_EVENT_LISTENER__cfde4551-A1B5-422b-AC7E-AFCD35AB3671";

struct MovieLoadRecord {
  const char* path;
  LRESULT result;
};
struct MovieValueRecord {
  int value;
  LRESULT result;
};
struct MovieFlagRecord {
  WORD flag;
};
struct MovieResultRecord {
  LRESULT result;
};
struct MovieBitmapRecord {
  HBITMAP bitmap;
};
struct MovieCallRecord {
  const WCHAR* request;
  BSTR reply;
  LRESULT result;
};

struct MovieNotification {
  HWND window;
  UINT_PTR controlId;
  UINT code;
  const char* request;
};
using MovieEventListener = void (*)(HWND window, LPARAM context, MovieNotification* notification);
struct MovieListenerRecord {
  MovieEventListener routine;
  LPARAM context;
};

// Registers the host's window class (counted: every open needs a close) and
// returns its name; CloseMovieHost unregisters it with the last close.
const char* OpenMovieHost();
void CloseMovieHost();

}  // namespace plat
