// One volume control of a wave device's mixer, with a hidden window that
// hears the mixer's change notices: the speaker volume of an output device or
// the microphone volume of an input device.
#pragma once

#include <functional>

#include "plat/mmsystem.h"
#include "plat/win.h"

namespace devcheck {

class CMixerVolume {
 public:
  enum class Kind { Speaker, Microphone };
  // Called on the window thread with the control's new value (first channel).
  using Callback = std::function<void(DWORD value, DWORD_PTR userData)>;

  CMixerVolume() = default;
  ~CMixerVolume() { Close(); }
  CMixerVolume(const CMixerVolume&) = delete;
  CMixerVolume& operator=(const CMixerVolume&) = delete;

  // Finds the line and its volume control of the mixer of `waveDevice`
  // (WAVE_MAPPER allowed). False when the mixer, line or control is missing:
  // the object then does nothing.
  bool Open(Kind kind, UINT waveDevice);
  void Close();
  bool IsOpen() const { return ok_; }

  bool GetValue(DWORD* value) const;
  // Every channel gets the value; one outside the control's range is ignored.
  bool SetValue(DWORD value);
  // Every mute control of the line off, every selection control on.
  void SwitchLineOn();
  void SetCallback(Callback callback, DWORD_PTR userData);
  HWND Window() const { return window_; }

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  bool FindLine(Kind kind);
  HMIXER mixer_ = nullptr;
  DWORD lineId_ = 0;
  DWORD channels_ = 1;
  DWORD controlId_ = 0;
  LONG minimum_ = 0;
  LONG maximum_ = 0;
  bool ok_ = false;
  HWND window_ = nullptr;
  Callback callback_;
  DWORD_PTR userData_ = 0;
};

}  // namespace devcheck
