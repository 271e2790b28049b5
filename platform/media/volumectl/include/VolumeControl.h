// The volume control window of the system folder's sound settings: one row a
// sound device, its name, its volume and its mute switch, read from and
// written to that device's mixer (plat/mmsystem.h). The window follows
// changes made elsewhere through the mixers' change notices.
//
// Rows: every output device (its speaker line), then every input device (its
// microphone line), in mixer id order. Row r's controls have the ids
// kVolumeControlFirstRow + 10 r + 0 (name), + 1 (volume slider, 0..100),
// + 2 (mute check box).
#pragma once

#include "plat/win.h"

namespace plat::media {

constexpr int kVolumeControlFirstRow = 1000;

// Creates the window, shown, at the top left of the screen; null when it
// cannot be made. It owns its mixer handles until it is destroyed.
HWND CreateVolumeControlWindow();

// The slider position (0..100) of a mixer volume (0..65535), and back.
int VolumeToSliderPos(DWORD volume);
DWORD SliderPosToVolume(int position);

}  // namespace plat::media
