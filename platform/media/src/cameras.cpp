// Synthetic cameras, their frames and their head (see cameras.h).
#include "cameras.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <jpeglib.h>
#include <sstream>

extern "C" {
#include <libswscale/swscale.h>
}

#include "plat/clock.h"
#include "plat/text.h"

namespace plat::media {

namespace {

// Keeps the list of synthetic cameras, produces their frames and delivers them on time.
// Descriptions from the environment, from callers or from capture cards become shared devices, and
// Cameras joins the two lists into one whose positions serve as camera indices. A stream's thread
// waits for each frame's due time, has SyntheticFrame draw and encode it, and passes it to a sink,
// which can turn it back into bottom-up 24-bit rows with ConvertToRgb24. The synthetic list and
// the card list each have their own mutex, and each head guards its own position.
std::mutex g_mutex;
bool g_environmentRead = false;
std::vector<std::shared_ptr<CameraDevice>> g_cameras;

// Modes with an unusable size or an unknown format name are left out, so a device can have fewer
// modes than its description, or none.
std::shared_ptr<CameraDevice> MakeDevice(const SyntheticCamera& description) {
  auto device = std::make_shared<CameraDevice>();
  device->description = description;
  for (const SyntheticCameraMode& m : description.modes) {
    CameraMode mode{m.width, m.height, Subtype::kRgb24};
    if (m.width > 0 && m.height > 0 && SubtypeFromName(m.subtype, &mode.subtype)) device->modes.push_back(mode);
  }
  if (description.head) device->head = std::make_unique<CameraHead>(description.refuseStandardZoom);
  return device;
}

// The capture cards' video inputs. A function's own object: the cards made
// from the environment when the library loads list themselves here, and
// take themselves off when it unloads.
struct CardCameras {
  std::mutex mutex;
  std::vector<std::shared_ptr<CameraDevice>> list;
};
CardCameras& TheCardCameras() {
  static CardCameras cameras;
  return cameras;
}

// The caller holds g_mutex. The flag is set before parsing, so a text that fails to parse adds no
// cameras and is not tried again.
void ReadEnvironmentLocked() {
  if (g_environmentRead) return;
  g_environmentRead = true;
  const char* text = std::getenv("PLMT_SYNTHETIC_CAMERAS");
  std::vector<SyntheticCamera> cameras;
  if (text && ParseSyntheticCameras(text, &cameras))
    for (const SyntheticCamera& c : cameras) g_cameras.push_back(MakeDevice(c));
}

// An empty piece in the middle is kept, but one at the end is not: "a;;b" gives three parts, "a;"
// gives one and an empty text gives none.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::stringstream stream(text);
  std::string part;
  while (std::getline(stream, part, separator)) parts.push_back(part);
  return parts;
}

// Rounds a row of 3-byte pixels up to a multiple of 4: width 2 takes 6 bytes and gets 8. Encoder,
// decoder and converters must agree on this value.
std::size_t RgbStride(int width) { return (std::size_t(width) * 3 + 3) & ~std::size_t(3); }

// BGR24 bottom-up <-> another pixel format (top-down) through libswscale.
bool Scale(int width, int height, AVPixelFormat from, const std::uint8_t* src, int srcStride, AVPixelFormat to,
           std::uint8_t* dst, int dstStride) {
  // The size is the same on both sides, so only the pixel format changes. A caller flips the
  // picture by passing the address of the last row with a negative stride.
  SwsContext* sws = sws_getContext(width, height, from, width, height, to, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!sws) return false;
  const std::uint8_t* srcPlanes[1] = {src};
  std::uint8_t* dstPlanes[1] = {dst};
  sws_scale(sws, srcPlanes, &srcStride, 0, height, dstPlanes, &dstStride);
  sws_freeContext(sws);
  return true;
}

std::vector<std::uint8_t> EncodeJpeg(const std::vector<std::uint8_t>& bottomUpBgr, int width, int height) {
  jpeg_compress_struct c{};
  jpeg_error_mgr error{};
  c.err = jpeg_std_error(&error);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // With a null buffer and size 0, libjpeg allocates the output itself and enlarges it as needed;
  // the block is released with free once copied.
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = JDIMENSION(width);
  c.image_height = JDIMENSION(height);
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 90, TRUE);
  jpeg_start_compress(&c, TRUE);
  std::vector<std::uint8_t> row(std::size_t(width) * 3);
  const std::size_t stride = RgbStride(width);
  while (c.next_scanline < c.image_height) {
    // JPEG rows run from the top while the source starts at the bottom: for a height of 480,
    // scanline 0 comes from stored row 479. The loop below also swaps blue and red.
    const std::uint8_t* bgr = bottomUpBgr.data() + stride * (std::size_t(height) - 1 - c.next_scanline);
    for (int x = 0; x < width; ++x) row[x * 3] = bgr[x * 3 + 2], row[x * 3 + 1] = bgr[x * 3 + 1], row[x * 3 + 2] = bgr[x * 3];
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&c, rows, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  // The pointer and size are final only after jpeg_finish_compress, so the copy has to come after
  // it.
  std::vector<std::uint8_t> jpeg(out, out + size);
  std::free(out);
  return jpeg;
}

// A libjpeg error ends the decode instead of the process.
struct JpegFailure {};
[[noreturn]] void ThrowJpegError(j_common_ptr) { throw JpegFailure{}; }

// out must hold the padded stride times height. After a failure it may already contain some
// decoded rows, so its contents count only when the result is true.
bool DecodeJpeg(const std::uint8_t* data, std::size_t bytes, int width, int height, std::uint8_t* out) {
  jpeg_decompress_struct d{};
  jpeg_error_mgr error{};
  d.err = jpeg_std_error(&error);
  error.error_exit = ThrowJpegError;
  // Keeps libjpeg from printing its warnings to stderr.
  error.output_message = [](j_common_ptr) {};
  bool ok = false;
  try {
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, data, static_cast<unsigned long>(bytes));
    // The size in the header must match the mode before any row is decoded, since out was sized
    // for the mode and not for the picture.
    if (jpeg_read_header(&d, TRUE) == JPEG_HEADER_OK && int(d.image_width) == width && int(d.image_height) == height) {
      d.out_color_space = JCS_RGB;
      jpeg_start_decompress(&d);
      std::vector<std::uint8_t> row(std::size_t(width) * 3);
      const std::size_t stride = RgbStride(width);
      while (d.output_scanline < d.output_height) {
        JSAMPROW rows[1] = {row.data()};
        // Read before jpeg_read_scanlines, which advances output_scanline.
        const JDIMENSION y = d.output_scanline;
        jpeg_read_scanlines(&d, rows, 1);
        std::uint8_t* bgr = out + stride * (std::size_t(height) - 1 - y);
        for (int x = 0; x < width; ++x) bgr[x * 3] = row[x * 3 + 2], bgr[x * 3 + 1] = row[x * 3 + 1], bgr[x * 3 + 2] = row[x * 3];
      }
      jpeg_finish_decompress(&d);
      ok = true;
    }
  } catch (const JpegFailure&) {
    ok = false;
  }
  // Reached after success, a size mismatch and a caught error alike, so the decoder's memory is
  // released on each of these paths.
  jpeg_destroy_decompress(&d);
  return ok;
}

}  // namespace

// Case does not matter. On an unknown name *subtype is left as it was.
bool SubtypeFromName(const std::string& name, Subtype* subtype) {
  if (EqualsNoCase(name, "RGB24")) return *subtype = Subtype::kRgb24, true;
  if (EqualsNoCase(name, "YUY2")) return *subtype = Subtype::kYuy2, true;
  if (EqualsNoCase(name, "MJPG")) return *subtype = Subtype::kMjpg, true;
  return false;
}

const char* SubtypeName(Subtype subtype) {
  switch (subtype) {
    case Subtype::kRgb24: return "RGB24";
    case Subtype::kYuy2: return "YUY2";
    case Subtype::kMjpg: return "MJPG";
  }
  return "";
}

// For 640x480 this gives 921600 bytes for RGB24, 614400 for YUY2 and 925696 for MJPG.
std::size_t CameraMode::MaxFrameBytes() const {
  switch (subtype) {
    case Subtype::kRgb24: return RgbStride(width) * std::size_t(height);
    case Subtype::kYuy2: return std::size_t(width) * 2 * std::size_t(height);
    case Subtype::kMjpg: return RgbStride(width) * std::size_t(height) + 4096;  // a JPEG never exceeds raw RGB much
  }
  return 0;
}

// Reads entries such as "Front=640x480/RGB24+320x240/MJPG,head;Back=320x240/YUY2": modes joined by
// plus signs, then options after commas. One bad entry fails the whole text, and *cameras is
// written only on success.
bool ParseSyntheticCameras(const std::string& text, std::vector<SyntheticCamera>* cameras) {
  std::vector<SyntheticCamera> parsed;
  for (const std::string& entry : Split(text, ';')) {
    if (entry.empty()) continue;
    const auto equals = entry.find('=');
    if (equals == std::string::npos || equals == 0) return false;
    SyntheticCamera camera;
    camera.name = entry.substr(0, equals);
    const auto fields = Split(entry.substr(equals + 1), ',');
    // "Front=" is refused here, but "Front=,head" passes and describes a camera without modes.
    if (fields.empty()) return false;
    for (const std::string& mode : Split(fields[0], '+')) {
      SyntheticCameraMode m;
      char subtype[16] = {};
      // The width limit of 15 leaves room in subtype for the terminating zero.
      if (std::sscanf(mode.c_str(), "%dx%d/%15s", &m.width, &m.height, subtype) != 3 || m.width <= 0 || m.height <= 0)
        return false;
      m.subtype = subtype;
      Subtype known;
      if (!SubtypeFromName(m.subtype, &known)) return false;
      camera.modes.push_back(m);
    }
    // Options are matched exactly, including case, and an unknown one rejects the text.
    for (std::size_t i = 1; i < fields.size(); ++i) {
      const std::string& option = fields[i];
      if (option == "nopreview") camera.previewPin = false;
      else if (option == "olddialogs") camera.olderDriverDialogs = true;
      else if (option == "interleaved") camera.interleaved = true;
      else if (option == "crossbar") camera.crossbar = true;
      else if (option == "head") camera.head = true;
      else if (option == "nozoom") camera.refuseStandardZoom = true;
      else if (option == "unreadable") camera.nameReadable = false;
      else return false;
    }
    parsed.push_back(camera);
  }
  *cameras = std::move(parsed);
  return true;
}

// Returns a copy of the list, so callers can walk it without a lock while the devices themselves
// stay shared. The two mutexes are held one after the other, never together. Synthetic cameras
// come first, so adding one shifts the indices of the card inputs.
std::vector<std::shared_ptr<CameraDevice>> Cameras() {
  std::vector<std::shared_ptr<CameraDevice>> all;
  {
    std::lock_guard lock(g_mutex);
    ReadEnvironmentLocked();
    all = g_cameras;
  }
  CardCameras& cards = TheCardCameras();
  std::lock_guard lock(cards.mutex);
  all.insert(all.end(), cards.list.begin(), cards.list.end());
  return all;
}

void ListCaptureCardsAsCameras(const std::vector<SyntheticCaptureCard>& cards) {
  std::vector<std::shared_ptr<CameraDevice>> list;
  for (std::size_t i = 0; i < cards.size(); ++i) {
    SyntheticCamera camera;
    camera.name = kCaptureCardVideoDeviceName;
    // The first card keeps the plain name and the second ends in " (2)".
    if (i > 0) camera.name += " (" + std::to_string(i + 1) + ")";
    // The card's 4:2:2 input at its frame size.
    const bool sized = cards[i].width > 0 && cards[i].height > 0 && cards[i].width % 2 == 0;
    camera.modes = {{sized ? cards[i].width : 720, sized ? cards[i].height : 486, "YUY2"}};
    list.push_back(MakeDevice(camera));
  }
  CardCameras& cameras = TheCardCameras();
  std::lock_guard lock(cameras.mutex);
  // Replaces the whole list. A device still held elsewhere lives on until its last holder lets go.
  cameras.list = std::move(list);
}

int AddSyntheticCamera(const SyntheticCamera& camera) {
  std::lock_guard lock(g_mutex);
  // Loads the environment's cameras first, so they keep the lowest indices. The returned index is
  // also valid in Cameras, where the synthetic ones lead.
  ReadEnvironmentLocked();
  g_cameras.push_back(MakeDevice(camera));
  return int(g_cameras.size()) - 1;
}

void RemoveSyntheticCameras() {
  std::lock_guard lock(g_mutex);
  g_cameras.clear();
  g_environmentRead = true;  // those of the environment are gone too until the process starts again
}

// A bad index or a camera without a head gives a default HeadPosition.
HeadPosition SyntheticHeadPosition(int cameraIndex) {
  auto cameras = Cameras();
  if (cameraIndex < 0 || std::size_t(cameraIndex) >= cameras.size() || !cameras[cameraIndex]->head) return {};
  return cameras[cameraIndex]->head->Position();
}

// ------------------------------------------------------------------ head

bool CameraHead::Moving() { return GetClock().NowMs() < moveEndMs_; }

CameraHead::Result CameraHead::Set(int axis, long value, bool vendorZoom) {
  std::lock_guard lock(mutex_);
  auto clamp = [](long v, const Range& r) { return v < r.minimum ? r.minimum : v > r.maximum ? r.maximum : v; };
  switch (axis) {
    case 0:
    case 1: {
      // Pan and tilt share one end time, so a move on either axis makes both busy.
      if (Moving()) return Result::kBusy;
      long& position = axis == 0 ? pan_ : tilt_;
      // value is an offset here. From pan 95, a request of 20 stops at 100, a distance of 5, and
      // keeps the head busy for 50 ms.
      const long target = clamp(position + value, axis == 0 ? kPan : kTilt);
      const long distance = target > position ? target - position : position - target;
      // The target is stored at once, so Get and Position report it while the move is still
      // running.
      position = target;
      moveEndMs_ = GetClock().NowMs() + std::uint64_t(distance) * kMsPerStep;
      return Result::kOk;
    }
    case 3:
      if (refuseStandardZoom_ && !vendorZoom) return Result::kRefused;
      // Unlike pan and tilt, zoom takes an absolute value and works during a move: 500 becomes
      // 400.
      zoom_ = clamp(value, kZoom);
      return Result::kOk;
    default:
      return Result::kRefused;
  }
}

bool CameraHead::Get(int axis, long* value) {
  std::lock_guard lock(mutex_);
  switch (axis) {
    case 0: *value = pan_; return true;
    case 1: *value = tilt_; return true;
    case 3: *value = zoom_; return true;
    default: return false;
  }
}

HeadPosition CameraHead::Position() {
  std::lock_guard lock(mutex_);
  return HeadPosition{int(pan_), int(tilt_), int(zoom_), Moving()};
}

// ------------------------------------------------------------------ frames

std::vector<std::uint8_t> SyntheticFrame(const CameraMode& mode, std::uint32_t index) {
  std::vector<std::uint8_t> rgb = SyntheticPicture(mode.width, mode.height, index);
  switch (mode.subtype) {
    case Subtype::kRgb24:
      // The picture already has the bottom-up layout that RGB24 frames use.
      return rgb;
    case Subtype::kYuy2: {
      std::vector<std::uint8_t> yuy2(mode.MaxFrameBytes());
      const int stride = int(RgbStride(mode.width));
      // Starting at the last stored row and stepping backwards feeds the scaler from the top, as
      // YUY2 is stored top-down.
      Scale(mode.width, mode.height, AV_PIX_FMT_BGR24, rgb.data() + std::size_t(stride) * (mode.height - 1), -stride,
            AV_PIX_FMT_YUYV422, yuy2.data(), mode.width * 2);
      return yuy2;
    }
    case Subtype::kMjpg:
      return EncodeJpeg(rgb, mode.width, mode.height);
  }
  return {};
}

// out needs the padded stride times height. The raw formats reject a buffer that is too short and
// ignore extra bytes; MJPG leaves the check to the decoder.
bool ConvertToRgb24(const CameraMode& mode, const std::uint8_t* data, std::size_t bytes, std::uint8_t* out) {
  const std::size_t stride = RgbStride(mode.width);
  switch (mode.subtype) {
    case Subtype::kRgb24:
      if (bytes < stride * std::size_t(mode.height)) return false;
      std::memcpy(out, data, stride * std::size_t(mode.height));
      return true;
    case Subtype::kYuy2:
      if (bytes < std::size_t(mode.width) * 2 * std::size_t(mode.height)) return false;
      return Scale(mode.width, mode.height, AV_PIX_FMT_YUYV422, data, mode.width * 2, AV_PIX_FMT_BGR24,
                   out + stride * std::size_t(mode.height - 1), -int(stride));
    case Subtype::kMjpg:
      return DecodeJpeg(data, bytes, mode.width, mode.height, out);
  }
  return false;
}

// ------------------------------------------------------------------ stream

CameraStream::CameraStream(std::shared_ptr<CameraDevice> camera, CameraMode mode, std::int64_t period100ns,
                           std::uint64_t startMs, FrameSink sink)
    : camera_(std::move(camera)), mode_(mode), period100ns_(period100ns > 0 ? period100ns : 333333),
      startMs_(startMs), sink_(std::move(sink)) {
  // Started in the body, once all members are initialized, because Run uses them immediately.
  thread_ = std::thread([this] { Run(); });
}

CameraStream::~CameraStream() { Stop(); }

void CameraStream::Stop() {
  {
    std::lock_guard lock(mutex_);
    // Set under the mutex so that the change cannot slip between Run's check of quit_ and its
    // wait, which would lose the wake-up.
    quit_ = true;
  }
  wake_.notify_all();
  // A thread cannot join itself, so a Stop called from the sink only raises quit_ and returns. A
  // repeated Stop finds nothing left to join.
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void CameraStream::Run() {
  const std::uint64_t start100ns = startMs_ * 10000;
  for (std::uint32_t index = 0;; ++index) {
    // Frame n is due at start + n x period (rounded up to whole milliseconds),
    // and no frame comes before the clock has moved past the start: like a
    // sensor's first exposure, the first frame takes a moment. Whoever starts
    // the stream thus has that moment to attach to it (a graph runs, then its
    // grabber's callback is attached) and never loses frame 0 to a race.
    const std::uint64_t due = std::max<std::uint64_t>((start100ns + std::uint64_t(period100ns_) * index + 9999) / 10000,
                                                      startMs_ + 1);
    {
      std::unique_lock lock(mutex_);
      if (WaitUntilTime(wake_, lock, due, [this] { return quit_; })) return;
    }
    const std::vector<std::uint8_t> frame = SyntheticFrame(mode_, index);
    // Called without mutex_, so Stop can set quit_ while the sink is busy. The bytes are valid
    // only during the call, as the vector ends with this pass of the loop.
    sink_(frame.data(), frame.size(), index);
  }
}

}  // namespace plat::media
