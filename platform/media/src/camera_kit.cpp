// The camera kit over the cameras of cameras.h (see plat/camerakit.h).
#include <mutex>

#include "cameras.h"
#include "plat/camerakit.h"
#include "plat/clock.h"
#include "plat/text.h"
#include "plat/vfw.h"

namespace plat::media {
namespace {

// Lets a caller list cameras, connect to one, pick a mode and receive its frames as 24-bit images
// through a callback. One mutex guards the kit's state, while frames arrive on the stream's own
// thread, which converts them into a buffer of the kit before calling back. The calls build on one
// another: initialize, connect, let the connection settle, then start capturing. Some state
// changes become visible only after a delay of clock time, so a call can succeed before the
// matching query reports it.
constexpr int kFrameRate = 30;

int FourCC(Subtype subtype) {
  switch (subtype) {
    case Subtype::kRgb24: return int(MakeFourCC('R', 'G', 'B', '3'));
    case Subtype::kYuy2: return int(MakeFourCC('Y', 'U', 'Y', '2'));
    case Subtype::kMjpg: return int(MakeFourCC('M', 'J', 'P', 'G'));
  }
  return 0;
}

// A state that changes kCameraKitSettleMs of clock time after it is asked for.
class SettlingFlag {
 public:
  // A second call before the delay is over replaces the target and starts the delay again.
  void Set(bool value) {
    target_ = value;
    at_ = GetClock().NowMs() + kCameraKitSettleMs;
  }
  // Clearing at_ also cancels a pending change, so an Initialize soon after Uninitialize is not
  // undone when the old delay runs out.
  void SetNow(bool value) { target_ = value, at_ = 0, current_ = value; }
  // No timer is involved: the first read at or after at_ applies the change. An at_ of 0 means
  // nothing is pending.
  bool Get() {
    if (at_ && GetClock().NowMs() >= at_) current_ = target_, at_ = 0;
    return current_;
  }
  bool Target() const { return target_; }

 private:
  bool current_ = false, target_ = false;
  std::uint64_t at_ = 0;
};

class Kit final : public CameraKit {
 public:
  ~Kit() override { StopStream(); }

  int Initialize() override {
    std::lock_guard lock(mutex_);
    initialized_.SetNow(true);
    return 1;
  }
  int Uninitialize() override {
    StopStream();
    std::lock_guard lock(mutex_);
    // Tests the state asked for, not the settled one, so a repeated call during the delay returns
    // 0 even while IsInitialized still says true.
    if (!initialized_.Target()) return 0;
    camera_.reset();
    connected_.SetNow(false);
    initialized_.Set(false);
    return 1;
  }
  bool IsInitialized() override {
    std::lock_guard lock(mutex_);
    return initialized_.Get();
  }
  bool IsConnected() override {
    std::lock_guard lock(mutex_);
    return connected_.Get();
  }
  bool IsCapturing() override {
    std::lock_guard lock(mutex_);
    return capturing_.Get();
  }
  int GetDeviceCount() override { return IsInitialized() ? int(Cameras().size()) : 0; }
  int GetDeviceName(int index, char* name, int size) override {
    auto cameras = Cameras();
    if (!IsInitialized() || !name || size <= 0 || index < 0 || std::size_t(index) >= cameras.size()) return 0;
    if (!cameras[std::size_t(index)]->description.nameReadable) return 0;
    plat::Utf8CopyTruncated(name, std::size_t(size), cameras[std::size_t(index)]->description.name);
    return 1;
  }
  int Connect(int index) override {
    auto cameras = Cameras();
    std::lock_guard lock(mutex_);
    if (!initialized_.Get() || camera_ || index < 0 || std::size_t(index) >= cameras.size()) return 0;
    // Shared ownership keeps the device alive if it leaves the camera list while connected.
    camera_ = cameras[std::size_t(index)];
    // -1 marks a camera without modes, which StartCapture refuses. Otherwise mode 0 is preselected
    // and SelectMode is optional.
    mode_ = camera_->modes.empty() ? -1 : 0;
    // StartCapture reads this flag through Get, so it returns 0 until the delay after connecting
    // has passed.
    connected_.Set(true);
    return 1;
  }
  int Disconnect() override {
    StopStream();
    std::lock_guard lock(mutex_);
    if (!camera_) return 0;
    camera_.reset();
    capturing_.SetNow(false);
    connected_.Set(false);
    return 1;
  }
  int GetModeCount() override {
    std::lock_guard lock(mutex_);
    return camera_ ? int(camera_->modes.size()) : 0;
  }
  int GetModeWidth(int mode) override { return WithMode(mode, [](const CameraMode& m) { return m.width; }); }
  int GetModeHeight(int mode) override { return WithMode(mode, [](const CameraMode& m) { return m.height; }); }
  int GetModeFrameRate(int mode) override { return WithMode(mode, [](const CameraMode&) { return kFrameRate; }); }
  int GetModeFormat(int mode) override { return WithMode(mode, [](const CameraMode& m) { return FourCC(m.subtype); }); }
  int GetFormatName(int format, char* name, int size) override {
    if (!name || size <= 0) return 0;
    const char* text = format == FourCC(Subtype::kRgb24)  ? "RGB24"
                       : format == FourCC(Subtype::kYuy2) ? "YUY2"
                       : format == FourCC(Subtype::kMjpg) ? "MJPEG"
                                                          : nullptr;
    if (!text) return 0;
    plat::Utf8CopyTruncated(name, std::size_t(size), text);
    return 1;
  }
  int SelectMode(int mode) override {
    std::lock_guard lock(mutex_);
    // stream_ stays set even after the callback has ended the capture, so the mode remains fixed
    // until StopCapture, Disconnect or Uninitialize takes the stream away.
    if (!camera_ || mode < 0 || std::size_t(mode) >= camera_->modes.size() || stream_) return 0;
    mode_ = mode;
    return 1;
  }
  int StartCapture(CameraKitCallback callback, void* user) override {
    std::lock_guard lock(mutex_);
    if (!callback || !connected_.Get() || !camera_ || mode_ < 0 || stream_) return 0;
    const CameraMode mode = camera_->modes[std::size_t(mode_)];
    // Rows are padded to 4 bytes: a width of 642 needs 1926 bytes and gets 1928. The size is set
    // before the thread exists, because the sink writes a whole frame into the buffer.
    rgb_.resize(((std::size_t(mode.width) * 3 + 3) & ~std::size_t(3)) * std::size_t(mode.height));
    stream_ = std::make_unique<CameraStream>(
        camera_, mode, 10000000 / kFrameRate, GetClock().NowMs(),
        [this, mode, callback, user](const std::uint8_t* data, std::size_t bytes, std::uint32_t) {
          // A frame that cannot be converted is dropped without a callback, and the capture goes
          // on.
          if (stopped_ || !ConvertToRgb24(mode, data, bytes, rgb_.data())) return;
          const CameraKitImage image{mode.width, mode.height, int(rgb_.size() / std::size_t(mode.height)), rgb_.data()};
          if (!callback(&image, user)) stopped_ = true;  // the callback ends the capture
        });
    stopped_ = false;
    capturing_.SetNow(true);
    return 1;
  }
  int StopCapture() override {
    if (!StopStream()) return 0;
    std::lock_guard lock(mutex_);
    capturing_.Set(false);
    return 1;
  }

 private:
  template <typename Read>
  int WithMode(int mode, Read read) {
    std::lock_guard lock(mutex_);
    if (!camera_ || mode < 0 || std::size_t(mode) >= camera_->modes.size()) return 0;
    return read(camera_->modes[std::size_t(mode)]);
  }
  // Ends the stream; returns once no frame is being delivered.
  bool StopStream() {
    std::unique_ptr<CameraStream> stream;
    {
      std::lock_guard lock(mutex_);
      // Only the move happens under the lock. Joining while holding mutex_ would deadlock with a
      // callback waiting for the same mutex in another kit method.
      stream = std::move(stream_);
    }
    return stream != nullptr;  // its destructor joins the capture thread
  }

  std::mutex mutex_;
  SettlingFlag initialized_, connected_, capturing_;
  std::shared_ptr<CameraDevice> camera_;
  int mode_ = -1;
  // Members are destroyed in reverse order, so rgb_ and stopped_ go before this one. The
  // StopStream in the destructor ends the thread while both still exist.
  std::unique_ptr<CameraStream> stream_;
  std::vector<std::uint8_t> rgb_;  // capture thread
  std::atomic<bool> stopped_{false};
};

}  // namespace
}  // namespace plat::media

CameraKit* AcquireCameraKit() { return new plat::media::Kit; }
void ReleaseCameraKit(CameraKit* kit) { delete kit; }
