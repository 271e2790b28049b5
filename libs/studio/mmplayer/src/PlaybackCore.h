// One open media file: its filter graph and the eight interfaces the player
// uses, created by Open and released by Close.
#pragma once

#include <string>

#include "PLMTMMPlayer.h"
#include "plat/dshow.h"

namespace mmplayer {

class PlaybackCore {
 public:
  PlaybackCore() = default;
  PlaybackCore(const PlaybackCore&) = delete;
  PlaybackCore& operator=(const PlaybackCore&) = delete;
  ~PlaybackCore() { Close(); }

  // Opens `path` paused on its first frame, shown over `owner`'s client area
  // when an owner is given. False (and nothing open) on any failure.
  bool Open(const char* path, HWND owner);
  void Close();
  bool Play();
  bool Pause();
  bool Stop();
  void SetVolume(int volume);
  PLAY_STATE State() const { return control_ ? state_ : PLAY_STATE_NONE; }
  double CurrentTime();
  HRESULT Seek(double seconds);
  double Duration();
  void PlaceVideo(const RECT& rect);
  int Width() const { return width_; }
  int Height() const { return height_; }

 private:
  void Release();

  PLAY_STATE state_ = PLAY_STATE_NONE;
  std::u16string fileName_;
  IGraphBuilder* graph_ = nullptr;
  IMediaControl* control_ = nullptr;
  IMediaEventEx* events_ = nullptr;
  IMediaPosition* position_ = nullptr;
  IMediaSeeking* seeking_ = nullptr;
  IVideoWindow* window_ = nullptr;
  IBasicVideo* video_ = nullptr;
  IBasicAudio* audio_ = nullptr;
  int width_ = 0, height_ = 0;
  LONG volume_ = 0;
  double rate_ = 1.0;
};

}  // namespace mmplayer
