// Media files for playback tests, written with libavformat and libavcodec.
// Each video frame is one flat grey whose level tells the second it belongs
// to (LevelOfSecond); sound is a 440 Hz tone at three-quarters of full scale.
#pragma once

#include <string>

namespace plat::media::testing {

struct MediaFileSpec {
  std::string format = "avi";        // muxer name
  std::string videoCodec = "mpeg4";  // empty: no video
  std::string audioCodec;            // empty: no sound
  int width = 160, height = 120, fps = 10;
  double seconds = 3.0;
  // Moving detail over the grey (as a real picture has), for speed runs.
  bool textured = false;
};

// True when the file was written.
bool WriteMediaFile(const std::string& path, const MediaFileSpec& spec);
// The grey (0..255, as 24-bit RGB shows it) of the frames of second `s`.
int LevelOfSecond(int s);

}  // namespace plat::media::testing
