// What the engines share about their capture sources: the "|"-ended names
// brxcamx lists, and how a camera kit device's mode is chosen (a camera is
// offered when it has a mode that is not "MJPEG"; for a size the mode named
// "RGB24" is taken, else the first of that size not named "MJPEG").
#pragma once

#include <string>
#include <vector>

#include "plat/camerakit.h"
#include "plat/text.h"

namespace avengines {

// "a|b|" -> {"a", "b"}; text after the last "|" is not a name.
inline std::vector<std::string> SplitBars(const char* text) {
  std::vector<std::string> parts;
  std::string current;
  for (const char* p = text; *p; ++p) {
    if (*p == '|') {
      parts.push_back(current);
      current.clear();
    } else {
      current += *p;
    }
  }
  return parts;
}

inline std::string KitFormatName(CameraKit* kit, int mode) {
  char name[64] = {};
  kit->GetFormatName(kit->GetModeFormat(mode), name, sizeof name);
  return name;
}

// Of the connected device.
inline bool KitCameraUsable(CameraKit* kit) {
  for (int m = 0; m < kit->GetModeCount(); ++m)
    if (KitFormatName(kit, m) != "MJPEG") return true;
  return false;
}

// -1 when no mode fits.
inline int FindKitMode(CameraKit* kit, int width, int height) {
  const int modes = kit->GetModeCount();
  for (int pass = 0; pass < 2; ++pass)
    for (int m = 0; m < modes; ++m) {
      if (kit->GetModeWidth(m) != width || kit->GetModeHeight(m) != height) continue;
      const std::string name = KitFormatName(kit, m);
      if (pass == 0 ? plat::EqualsNoCase(name, "RGB24") : name != "MJPEG") return m;
    }
  return -1;
}

}  // namespace avengines
