// The camera head control as the room's panels see it: one operation 0 to 10
// (pan, tilt, zoom, home; the adapter maps each to the camera library). The
// media subsystem installs its adapter; while none is installed nothing moves.
// Tests install a fake.
#pragma once

class CameraControl {
 public:
  virtual ~CameraControl() = default;
  // Operation 0 to 10; any other number does nothing.
  virtual void Move(int operation) = 0;
};

inline CameraControl* g_pCameraControl = nullptr;

inline CameraControl* GetCameraControl() { return g_pCameraControl; }
inline void SetCameraControl(CameraControl* control) { g_pCameraControl = control; }
