// The camera head adapter over the pan/tilt/zoom library: opened once per
// room entry, it turns the eleven pad commands into library moves while
// camera control is permitted for the current camera.
#pragma once

#include <string>

#include "CameraControl.h"

class CameraControlAdapter final : public CameraControl {
 public:
  void Open() override;
  void Close() override;
  int GetHandle() override;
  void Command(int command) override;

  // The permission follows the room: set when the room's camera-control list
  // holds "always" or the current capture device's name, cleared on leaving.
  static void UpdatePermission(const std::string& currentDevice);
  static void ClearPermission();

 private:
  int handle_ = 0;
};

CameraControlAdapter& TheCameraControlAdapter();
