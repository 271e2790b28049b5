// The cameras behind the capture graph: synthetic cameras (from
// PLMT_SYNTHETIC_CAMERAS, then those a test adds), their frames in each
// native format, paced by the platform clock, and the synthetic pan/tilt/zoom
// head. Knows nothing of filters or pins.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "plat/media_test.h"

namespace plat::media {

enum class Subtype { kRgb24, kYuy2, kMjpg };
bool SubtypeFromName(const std::string& name, Subtype* subtype);
const char* SubtypeName(Subtype subtype);

struct CameraMode {
  int width = 0;
  int height = 0;
  Subtype subtype = Subtype::kRgb24;
  // The largest frame of this mode in bytes (RGB24 rows are padded to 4 bytes).
  std::size_t MaxFrameBytes() const;
};

// The head: pan and tilt move relatively and take clock time; zoom is set at
// once. A move asked while one runs is refused.
class CameraHead {
 public:
  struct Range {
    long minimum, maximum, step, defaultValue, flags;
  };
  static constexpr Range kPan{-100, 100, 1, 0, 2};
  static constexpr Range kTilt{-100, 100, 1, 0, 2};
  static constexpr Range kZoom{100, 400, 1, 100, 2};
  static constexpr int kMsPerStep = 10;  // clock time per unit of pan or tilt

  explicit CameraHead(bool refuseStandardZoom) : refuseStandardZoom_(refuseStandardZoom) {}
  enum class Result { kOk, kBusy, kRefused };
  // axis: 0 pan, 1 tilt, 3 zoom (other axes are refused).
  Result Set(int axis, long value, bool vendorZoom = false);
  bool Get(int axis, long* value);
  HeadPosition Position();

 private:
  bool Moving();
  std::mutex mutex_;
  bool refuseStandardZoom_;
  long pan_ = 0, tilt_ = 0, zoom_ = kZoom.defaultValue;
  std::uint64_t moveEndMs_ = 0;
};

struct CameraDevice {
  SyntheticCamera description;
  std::vector<CameraMode> modes;
  std::unique_ptr<CameraHead> head;  // null without one
};

// The synthetic cameras, then the capture cards' video inputs.
std::vector<std::shared_ptr<CameraDevice>> Cameras();
// Lists the configured capture cards among the cameras (none: removes them).
void ListCaptureCardsAsCameras(const std::vector<SyntheticCaptureCard>& cards);

// One frame: its bytes in the mode's native layout (RGB24 bottom-up).
using FrameSink = std::function<void(const std::uint8_t* data, std::size_t bytes, std::uint32_t index)>;

// Delivers frames of a camera on a thread of its own, frame n at startMs +
// n x period of platform clock time. Stop returns once no frame is being delivered.
class CameraStream {
 public:
  CameraStream(std::shared_ptr<CameraDevice> camera, CameraMode mode, std::int64_t period100ns, std::uint64_t startMs,
               FrameSink sink);
  ~CameraStream();
  void Stop();

 private:
  void Run();
  std::shared_ptr<CameraDevice> camera_;
  CameraMode mode_;
  std::int64_t period100ns_;
  std::uint64_t startMs_;
  FrameSink sink_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool quit_ = false;
  std::thread thread_;
};

// The frame of `index` in a mode's native layout.
std::vector<std::uint8_t> SyntheticFrame(const CameraMode& mode, std::uint32_t index);
// Converts a native frame into a bottom-up 24-bit frame of the mode's size
// (rows padded to 4 bytes). False for a frame that does not decode.
bool ConvertToRgb24(const CameraMode& mode, const std::uint8_t* data, std::size_t bytes, std::uint8_t* out);

}  // namespace plat::media
