// The camera kit: a second way to the cameras (the same devices as the
// capture graph's), through one capture object per user.
//
// Results: 1 for success, 0 for failure. Connecting, disconnecting, stopping
// and uninitialising are asynchronous: the call returns at once and the state
// it asks for is reported kCameraKitSettleMs of platform clock time later, so
// a caller polls IsConnected/IsCapturing/IsInitialized. Frames arrive on the
// kit's capture thread as bottom-up 24-bit rows padded to 4 bytes; the
// callback's result 0 ends the capture, anything else continues it. No frame
// arrives after StopCapture returns.
#pragma once

#include <cstdint>

inline constexpr int kCameraKitSettleMs = 20;

struct CameraKitImage {
  int width;
  int height;
  int stride;  // bytes per row
  const std::uint8_t* pixels;  // bottom row first; lent for the call
};
using CameraKitCallback = int (*)(const CameraKitImage* image, void* user);

class CameraKit {
 public:
  virtual int Initialize() = 0;
  virtual int Uninitialize() = 0;
  virtual bool IsInitialized() = 0;
  virtual bool IsConnected() = 0;
  virtual bool IsCapturing() = 0;
  virtual int GetDeviceCount() = 0;
  // Name cut to `size` bytes (with the zero) on a character boundary; 0 for a bad index.
  virtual int GetDeviceName(int index, char* name, int size) = 0;
  virtual int Connect(int index) = 0;
  virtual int Disconnect() = 0;
  virtual int GetModeCount() = 0;
  virtual int GetModeWidth(int mode) = 0;
  virtual int GetModeHeight(int mode) = 0;
  virtual int GetModeFrameRate(int mode) = 0;  // frames per second
  virtual int GetModeFormat(int mode) = 0;     // a four-character code
  // "RGB24", "YUY2" or "MJPEG" for the codes GetModeFormat gives.
  virtual int GetFormatName(int format, char* name, int size) = 0;
  virtual int SelectMode(int mode) = 0;
  virtual int StartCapture(CameraKitCallback callback, void* user) = 0;
  virtual int StopCapture() = 0;

 protected:
  virtual ~CameraKit() = default;
  friend void ReleaseCameraKit(CameraKit* kit);
};

// Acquires a capture object of the kit; release it with ReleaseCameraKit.
CameraKit* AcquireCameraKit();
void ReleaseCameraKit(CameraKit* kit);
