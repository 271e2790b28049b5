// The camera head control: one global instance. The media adapter
// (client/media/engines, CameraControlAdapter.h) opens the pan/tilt/zoom
// library once per room entry and turns pad commands 0 to 10 into moves while
// camera control is permitted. While none is installed nothing moves. Tests
// install a fake.
#pragma once

class CameraControl {
 public:
  virtual ~CameraControl() = default;
  // Opens the library when it is not open yet (room entry); a failed open is
  // tried again at the next call.
  virtual void Open() {}
  virtual void Close() {}
  // The library handle while camera control is permitted, else 0.
  virtual int GetHandle() { return 0; }
  // Pad command 0 to 10 (3 x 3 directions, zoom in, zoom out); any other
  // number does nothing.
  virtual void Command(int command) = 0;
};

inline CameraControl* g_pCameraControl = nullptr;

inline CameraControl* GetCameraControl() { return g_pCameraControl; }
inline void SetCameraControl(CameraControl* control) { g_pCameraControl = control; }
