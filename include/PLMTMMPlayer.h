// PLMTMMPlayer: media files played through the filter graph inside a window
// of the caller. `VideoPlayerEx_` drives any number of players, each a handle
// showing its video in a window the caller gives; `VideoPlayer_` drives one
// module-wide player with a child window of its own. A file opens paused on
// its first frame, shown over the owner's whole client area until the caller
// places the video. Only local files open. Calls come from the caller's
// window thread.
#pragma once

#include "plat/types.h"
#include "plat/win.h"

class CWnd;

enum PLAY_STATE { PLAY_STATE_NONE = 0, PLAY_STATE_STOPPED = 1, PLAY_STATE_PAUSED = 2, PLAY_STATE_PLAYING = 3 };

extern "C" {

// Handles of the extended player; a null, released or unknown handle does
// nothing and answers false, 0 or 0.0.
void* VideoPlayerEx_Create(HWND window);
void VideoPlayerEx_Release(void* player);
// Writes the video size only when the file opened.
bool VideoPlayerEx_OpenFile(void* player, const char* path, int& width, int& height);
void VideoPlayerEx_Close(void* player);
bool VideoPlayerEx_Play(void* player);
bool VideoPlayerEx_Pause(void* player);  // from playing or stopped
bool VideoPlayerEx_Stop(void* player);   // from playing or paused; then back to 0 s
// 0..100: 0 is silence, 100 is 0 dB, each step 0.3 dB.
void VideoPlayerEx_SetVolume(void* player, int volume);
PLAY_STATE VideoPlayerEx_GetPlayerState(void* player);
double VideoPlayerEx_GetCurrentTime(void* player);  // -1.0 with no file open
void VideoPlayerEx_SeekTime(void* player, double seconds);
double VideoPlayerEx_GetDuration(void* player);  // -1.0 with no file open
void VideoPlayerEx_SetPalyWindowPos(void* player, const RECT& rect);

// The module-wide player: everything but Create does nothing while its
// window does not exist.
BOOL VideoPlayer_Create(CWnd* parent, UINT id);  // 0 when the window exists already
void VideoPlayer_Release();
bool VideoPlayer_OpenFile(const char* path, int& width, int& height);
void VideoPlayer_Close();
void VideoPlayer_Refresh();
bool VideoPlayer_Play();
bool VideoPlayer_Stop();
bool VideoPlayer_Pause();
void VideoPlayer_SetVolume(int volume);
PLAY_STATE VideoPlayer_GetPlayerState();
void VideoPlayer_SeekTime(double seconds);
double VideoPlayer_GetCurrentTime();
double VideoPlayer_GetDuration();
void VideoPlayer_SetWindowPos(const RECT& rect);
void VideoPlayer_SetPalyWindowPos(const RECT& rect);
HBITMAP VideoPlayer_Test();

}  // extern "C"
