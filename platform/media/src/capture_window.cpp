// The capture window (plat/avicap.h) over the cameras of cameras.h.
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "cameras.h"
#include "choice_frame.h"
#include "plat/avicap.h"
#include "plat/vfw.h"
#include "plat/clock.h"
#include "plat/text.h"

namespace plat::media {
namespace {

constexpr char kClassName[] = "PlatCaptureWindow";
// Posted by the preview stream to hand a new frame over to the window's own thread, where
// OnFrameReady handles it.
constexpr UINT kFrameReady = WM_APP + 0x31;
// Driver numbers run from 0 to 9; further cameras are not offered.
constexpr int kMaxDrivers = 10;
constexpr UINT kDefaultPreviewMs = 66;

// One per window, made at WM_NCCREATE and deleted at WM_NCDESTROY. Window messages change it on
// the window's thread, while the two streams call in with frames. mode is what the camera delivers
// and format is what the window hands out; they differ when frames are converted.
struct CaptureWindow {
  std::mutex mutex;  // the frame, the callbacks and the flags the capture threads read
  std::shared_ptr<CameraDevice> camera;
  int driver = -1;
  CameraMode mode;
  bool rgb = true;  // frames are converted to 24-bit RGB
  BITMAPINFOHEADER format{};
  bool preview = false, overlay = false, scale = false;
  UINT previewMs = kDefaultPreviewMs;
  CAPVIDEOCALLBACK frameCallback = nullptr;
  CAPVIDEOCALLBACK streamCallback = nullptr;
  CAPTUREPARMS parms{};
  std::unique_ptr<CameraStream> previewStream;
  std::unique_ptr<CameraStream> captureStream;
  std::vector<std::uint8_t> lastFrame;  // in `format`
  // True while a kFrameReady message is on its way, so that a slow window has at most one of them
  // queued.
  bool framePending = false;
  // These two flags are atomic because the stream and key callbacks read aborting without the
  // mutex.
  std::atomic<bool> capturing{false};
  std::atomic<bool> aborting{false};
  DWORD framesCaptured = 0;
  std::uint64_t captureStartMs = 0;
  int keyObserver = 0;
};

// Null before WM_NCCREATE has stored the state and again once WM_NCDESTROY has cleared it.
CaptureWindow* StateOf(HWND hwnd) { return reinterpret_cast<CaptureWindow*>(GetWindowLongPtr(hwnd, GWLP_USERDATA)); }

// Reads the camera list anew at each call, so a driver number refers to the list of that moment.
std::vector<std::shared_ptr<CameraDevice>> Drivers() {
  auto all = Cameras();
  if (all.size() > kMaxDrivers) all.resize(kMaxDrivers);
  return all;
}

DWORD FourCCOf(Subtype s) {
  switch (s) {
    case Subtype::kYuy2: return MakeFourCC('Y', 'U', 'Y', '2');
    case Subtype::kMjpg: return MakeFourCC('M', 'J', 'P', 'G');
    default: return BI_RGB;
  }
}

// For native frames biSizeImage is the largest size a frame can have; a compressed frame is
// usually smaller, and its true length travels in the VIDEOHDR.
BITMAPINFOHEADER FormatOf(const CameraMode& mode, bool rgb) {
  if (rgb) return RgbFrameHeader(mode.width, mode.height);
  BITMAPINFOHEADER h{};
  h.biSize = sizeof h;
  h.biWidth = mode.width;
  h.biHeight = mode.height;
  h.biPlanes = 1;
  h.biBitCount = mode.subtype == Subtype::kYuy2 ? 16 : 24;
  h.biCompression = FourCCOf(mode.subtype);
  h.biSizeImage = DWORD(mode.MaxFrameBytes());
  return h;
}

// The default period of 66667 microseconds is about 15 frames a second. StartCapture takes the
// period and the abort key from here, and a program can read and replace the structure through the
// sequence setup messages.
CAPTUREPARMS DefaultParms() {
  CAPTUREPARMS p{};
  p.dwRequestMicroSecPerFrame = 66667;
  p.wPercentDropForError = 10;
  p.dwIndexSize = 34952;
  p.wNumVideoRequested = 5;
  p.wNumAudioRequested = 4;
  p.vKeyAbort = VK_ESCAPE;
  p.fAbortLeftMouse = TRUE;
  p.fAbortRightMouse = TRUE;
  p.wTimeLimit = 30;
  p.wStepCaptureAverageFrames = 3;
  p.AVStreamMaster = 0;
  return p;
}

bool HasRgbMode(const CameraDevice& camera) {
  for (const CameraMode& m : camera.modes)
    if (m.subtype == Subtype::kRgb24) return true;
  return false;
}

// Turns a native frame into the window's format; false when it does not decode.
bool Convert(const CaptureWindow& s, const std::uint8_t* data, std::size_t bytes, std::vector<std::uint8_t>* out) {
  // Native frames pass through unchanged, so their length may vary from frame to frame. The caller
  // must hold the mutex, because mode, rgb and format are read together here.
  if (!s.rgb) {
    out->assign(data, data + bytes);
    return true;
  }
  // The buffer gets its full size first, since the converter writes straight into it.
  out->resize(s.format.biSizeImage);
  return ConvertToRgb24(s.mode, data, bytes, out->data());
}

// Moves the stream out under the mutex and stops it with the mutex free. The frame callback takes
// the same mutex, so a Stop that waits for a running callback could not finish otherwise. Without
// a stream this does nothing.
void StopPreview(CaptureWindow* s) {
  std::unique_ptr<CameraStream> stream;
  {
    std::lock_guard lock(s->mutex);
    stream = std::move(s->previewStream);
  }
  if (stream) stream->Stop();
}

// Also serves as a restart: the old stream goes first, then a new one is made with the current
// mode and rate. With no camera or with preview off it only stops, which lets Connect call it
// without a check.
void StartPreview(HWND hwnd, CaptureWindow* s) {
  StopPreview(s);
  if (!s->camera || !s->preview) return;
  // Converts milliseconds to units of 100 ns: the default 66 becomes 660000. A rate of 0 is
  // treated as 1 ms, so the period is never zero.
  const std::int64_t period = std::int64_t(std::max<UINT>(s->previewMs, 1)) * 10000;
  // The callback keeps the bare state pointer, so the stream must be stopped before the state is
  // deleted.
  auto stream = std::make_unique<CameraStream>(
      s->camera, s->mode, period, GetClock().NowMs(), [hwnd, s](const std::uint8_t* data, std::size_t bytes, std::uint32_t) {
        std::lock_guard lock(s->mutex);
        if (!Convert(*s, data, bytes, &s->lastFrame)) return;
        // Later frames overwrite lastFrame while a message is pending, so the window shows the
        // newest one and drops those between.
        if (!s->framePending) {
          s->framePending = true;
          PostMessage(hwnd, kFrameReady, 0, 0);
        }
      });
  std::lock_guard lock(s->mutex);
  s->previewStream = std::move(stream);
}

void StopCapture(CaptureWindow* s) {
  std::unique_ptr<CameraStream> stream;
  int observer = 0;
  {
    std::lock_guard lock(s->mutex);
    stream = std::move(s->captureStream);
    // Taking the observer's number and leaving 0 lets a second call find nothing to remove.
    observer = std::exchange(s->keyObserver, 0);
  }
  // Set before the stream is stopped, so frames that still arrive return at once without reaching
  // the program's callback.
  s->aborting = true;
  if (stream) stream->Stop();
  if (observer) plat::RemoveKeyObserver(observer);
  // Cleared last, so StartCapture stays refused until the old stream and observer are gone.
  s->capturing = false;
}

// Returns as soon as the stream is set up; frames then reach streamCallback until a stop, an abort
// or a disconnect. It fails without a camera or while a capture is running.
BOOL StartCapture(HWND hwnd, CaptureWindow* s) {
  if (!s->camera || s->capturing) return FALSE;
  // Reset before the observer and the stream are made, because both read it from their first call.
  s->aborting = false;
  s->capturing = true;
  s->framesCaptured = 0;
  s->captureStartMs = GetClock().NowMs();
  // Copied, so the observer need not read parms from another thread. A key of 0 means that no key
  // aborts.
  const UINT abortKey = s->parms.vKeyAbort;
  if (abortKey)
    s->keyObserver = plat::AddKeyObserver([hwnd, s, abortKey](UINT key, bool down) {
      // The exchange lets only the first press through; auto-repeat and later presses find the
      // flag already set.
      if (key != abortKey || !down || s->aborting.exchange(true)) return;
      // Posted rather than stopped here, because StopCapture removes this very observer and
      // belongs on the window's thread.
      PostMessage(hwnd, WM_CAP_ABORT, 0, 0);
    });
  // Converts microseconds to units of 100 ns: 66667 becomes 666670. Requests under 1000
  // microseconds are raised to 1 ms.
  const std::int64_t period = std::int64_t(std::max<DWORD>(s->parms.dwRequestMicroSecPerFrame, 1000)) * 10;
  auto stream = std::make_unique<CameraStream>(
      s->camera, s->mode, period, s->captureStartMs, [hwnd, s](const std::uint8_t* data, std::size_t bytes, std::uint32_t) {
        if (s->aborting) return;
        std::vector<std::uint8_t> frame;
        CAPVIDEOCALLBACK callback;
        {
          std::lock_guard lock(s->mutex);
          if (!Convert(*s, data, bytes, &frame)) return;
          // The pointer is read under the mutex but called without it, so the program's callback
          // can send messages such as WM_CAP_GET_STATUS, which take the mutex.
          callback = s->streamCallback;
          // Counts decoded frames, also when no callback is set; a frame that does not decode is
          // left out.
          ++s->framesCaptured;
        }
        VIDEOHDR header{};
        // The data belongs to this call. A program that needs the frame later must copy it before
        // its callback returns.
        header.lpData = frame.data();
        header.dwBufferLength = DWORD(frame.size());
        header.dwBytesUsed = DWORD(frame.size());
        header.dwTimeCaptured = DWORD(GetClock().NowMs() - s->captureStartMs);
        header.dwFlags = VHDR_DONE | VHDR_KEYFRAME;
        if (callback) callback(hwnd, &header);
      });
  std::lock_guard lock(s->mutex);
  s->captureStream = std::move(stream);
  return TRUE;
}

// Stops both streams first, then clears what belongs to the camera. The preview switch, rate,
// scale and capture parameters stay, so a later Connect takes preview up again. Calling it without
// a camera is harmless.
void Disconnect(CaptureWindow* s) {
  StopCapture(s);
  StopPreview(s);
  std::lock_guard lock(s->mutex);
  s->camera.reset();
  s->driver = -1;
  s->lastFrame.clear();
  s->frameCallback = nullptr;
  s->streamCallback = nullptr;
}

BOOL Connect(HWND hwnd, CaptureWindow* s, int driver) {
  auto drivers = Drivers();
  if (driver < 0 || driver >= int(drivers.size())) return FALSE;
  const auto& camera = drivers[std::size_t(driver)];
  if (camera->modes.empty()) return FALSE;  // a driver that cannot be opened
  // Comes after the checks, so a request for a driver that cannot be used leaves the present
  // connection as it is.
  Disconnect(s);
  const bool rgb = HasRgbMode(*camera);
  CameraMode chosen = camera->modes.front();
  // Picks the first RGB24 mode if there is one, else the first mode. A camera listing YUY2 640 x
  // 480 and then RGB24 320 x 240 starts in 320 x 240.
  for (const CameraMode& m : camera->modes)
    if (rgb ? m.subtype == Subtype::kRgb24 : m.subtype == camera->modes.front().subtype) {
      chosen = m;
      break;
    }
  {
    std::lock_guard lock(s->mutex);
    s->camera = camera;
    s->driver = driver;
    s->mode = chosen;
    // MJPG is decoded to RGB for the program, while a camera with only YUY2 hands out its native
    // frames.
    s->rgb = rgb || chosen.subtype == Subtype::kMjpg;
    s->format = FormatOf(chosen, s->rgb);
  }
  StartPreview(hwnd, s);
  return TRUE;
}

// Looks for a camera mode of exactly the asked size and leaves everything unchanged when none
// fits. Only size, compression and bit count are taken from the request; the stored header is
// built anew by FormatOf.
BOOL SetFormat(HWND hwnd, CaptureWindow* s, const BITMAPINFOHEADER* asked, UINT size) {
  if (!s->camera || !asked || size < sizeof(BITMAPINFOHEADER)) return FALSE;
  const bool wantRgb = asked->biCompression == BI_RGB && asked->biBitCount == 24;
  // A negative height marks a top-down picture; -480 is matched as 480.
  const int height = asked->biHeight < 0 ? -asked->biHeight : asked->biHeight;
  // The first fitting mode in the camera's order wins. When RGB is asked for, that may be a YUY2
  // mode of a camera that also has RGB24 modes, and its frames are then converted.
  for (const CameraMode& m : s->camera->modes) {
    if (m.width != asked->biWidth || m.height != height) continue;
    // RGB is offered by a driver that has RGB24 modes; otherwise only its own subtype.
    const bool ok = wantRgb ? (HasRgbMode(*s->camera) || m.subtype == Subtype::kMjpg)
                            : (asked->biCompression == FourCCOf(m.subtype) && m.subtype != Subtype::kMjpg);
    if (!ok) continue;
    {
      std::lock_guard lock(s->mutex);
      s->mode = m;
      s->rgb = wantRgb;
      s->format = FormatOf(m, wantRgb);
      // The old frame does not match the new header, and painting it with that header could read
      // past its end.
      s->lastFrame.clear();
    }
    // A stream keeps the mode it was made with, so the preview has to be started again.
    if (s->preview) StartPreview(hwnd, s);
    // A running capture goes on in the new format.
    if (s->capturing) {
      // The restart also sets the frame count and the capture time back to zero.
      StopCapture(s);
      StartCapture(hwnd, s);
    }
    return TRUE;
  }
  return FALSE;
}

BOOL FormatDialog(HWND hwnd, CaptureWindow* s) {
  if (!s->camera) return FALSE;
  std::vector<std::string> texts;
  std::vector<CameraMode> modes;
  const bool rgb = HasRgbMode(*s->camera);
  // texts and modes grow together, so the chosen line's index is also the index of its mode. A
  // camera with RGB24 modes offers only those.
  for (const CameraMode& m : s->camera->modes) {
    if (rgb && m.subtype != Subtype::kRgb24) continue;
    texts.push_back(std::to_string(m.width) + " x " + std::to_string(m.height) + " " +
                    (rgb ? "RGB24" : SubtypeName(m.subtype)));
    modes.push_back(m);
  }
  int selected = -1;
  if (RunChoiceFrame(hwnd, POINT{0, 0}, "Video Format", texts, &selected) != IDOK) return FALSE;
  // OK without a choice counts as success and keeps the current format.
  if (selected < 0) return TRUE;
  BITMAPINFOHEADER wanted = FormatOf(modes[std::size_t(selected)], rgb);
  return SetFormat(hwnd, s, &wanted, sizeof wanted);
}

// BeginPaint and EndPaint run even with nothing to draw, because they mark the area as painted;
// without them Windows would keep sending WM_PAINT.
void Paint(HWND hwnd, CaptureWindow* s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  // Held through the drawing, since the preview stream rewrites lastFrame in place.
  std::lock_guard lock(s->mutex);
  // Native frames are not drawn; they only go to the callbacks.
  if (!s->lastFrame.empty() && s->rgb) {
    RECT rc{};
    GetClientRect(hwnd, &rc);
    BITMAPINFO info{};
    info.bmiHeader = s->format;
    // With scaling on, the picture fills the client area without keeping its proportions;
    // otherwise it is drawn at its own size from the upper left corner.
    const int w = s->scale ? rc.right : s->format.biWidth;
    const int h = s->scale ? rc.bottom : s->format.biHeight;
    SetStretchBltMode(dc, COLORONCOLOR);
    StretchDIBits(dc, 0, 0, w, h, 0, 0, s->format.biWidth, s->format.biHeight, s->lastFrame.data(), &info,
                  DIB_RGB_COLORS, SRCCOPY);
  }
  EndPaint(hwnd, &ps);
}

void OnFrameReady(HWND hwnd, CaptureWindow* s) {
  std::vector<std::uint8_t> frame;
  CAPVIDEOCALLBACK callback;
  {
    std::lock_guard lock(s->mutex);
    // Cleared before the early return; if it stayed set, the stream would never post again.
    s->framePending = false;
    // The message may arrive after preview was switched off or the camera disconnected.
    if (!s->preview || s->lastFrame.empty()) return;
    // The callback gets a copy and runs without the mutex, so it may send messages back, and
    // changes it makes to the data do not show in the window.
    frame = s->lastFrame;
    callback = s->frameCallback;
  }
  if (callback) {
    VIDEOHDR header{};
    header.lpData = frame.data();
    header.dwBufferLength = header.dwBytesUsed = DWORD(frame.size());
    header.dwFlags = VHDR_DONE | VHDR_KEYFRAME;
    callback(hwnd, &header);
  }
  InvalidateRect(hwnd, nullptr, FALSE);
}

LRESULT CALLBACK CaptureProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  CaptureWindow* s = StateOf(hwnd);
  if (msg == WM_NCCREATE) {
    auto* state = new CaptureWindow;
    state->parms = DefaultParms();
    SetWindowLongPtr(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
    return DefWindowProc(hwnd, msg, wParam, lParam);
  }
  // Windows sends some messages before WM_NCCREATE, and others can follow WM_NCDESTROY; they have
  // no state to work on.
  if (!s) return DefWindowProc(hwnd, msg, wParam, lParam);
  const bool connected = s->camera != nullptr;
  switch (msg) {
    case WM_NCDESTROY:
      // The streams must end first, because their callbacks use the state that is deleted two
      // steps later.
      Disconnect(s);
      SetWindowLongPtr(hwnd, GWLP_USERDATA, 0);
      delete s;
      return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_PAINT:
      Paint(hwnd, s);
      return 0;
    case kFrameReady:
      OnFrameReady(hwnd, s);
      return 0;
    case WM_CAP_DRIVER_CONNECT:
      return Connect(hwnd, s, int(wParam));
    case WM_CAP_DRIVER_DISCONNECT:
      if (!connected) return FALSE;
      Disconnect(s);
      return TRUE;
    case WM_CAP_DRIVER_GET_CAPS: {
      // A buffer smaller than the structure is refused rather than partly filled;
      // WM_CAP_GET_STATUS and the sequence setup messages do the same.
      if (!connected || !lParam || wParam < sizeof(CAPDRIVERCAPS)) return FALSE;
      CAPDRIVERCAPS caps{};
      caps.wDeviceIndex = UINT(s->driver);
      caps.fHasDlgVideoSource = TRUE;
      caps.fHasDlgVideoFormat = TRUE;
      caps.fCaptureInitialized = TRUE;
      std::memcpy(reinterpret_cast<void*>(lParam), &caps, sizeof caps);
      return TRUE;
    }
    case WM_CAP_GET_STATUS: {
      if (!connected || !lParam || wParam < sizeof(CAPSTATUS)) return FALSE;
      CAPSTATUS st{};
      std::lock_guard lock(s->mutex);
      st.uiImageWidth = UINT(s->format.biWidth);
      st.uiImageHeight = UINT(s->format.biHeight);
      st.fLiveWindow = s->preview;
      st.fOverlayWindow = s->overlay;
      st.fScale = s->scale;
      st.fUsingDefaultPalette = TRUE;
      st.dwCurrentVideoFrame = s->framesCaptured;
      st.fCapturingNow = s->capturing;
      std::memcpy(reinterpret_cast<void*>(lParam), &st, sizeof st);
      return TRUE;
    }
    case WM_CAP_GET_SEQUENCE_SETUP:
      if (!lParam || wParam < sizeof(CAPTUREPARMS)) return FALSE;
      std::memcpy(reinterpret_cast<void*>(lParam), &s->parms, sizeof s->parms);
      return TRUE;
    case WM_CAP_SET_SEQUENCE_SETUP:
      // Refused during a capture, so the parameters cannot change under a running one.
      if (!lParam || wParam < sizeof(CAPTUREPARMS) || s->capturing) return FALSE;
      std::memcpy(&s->parms, reinterpret_cast<const void*>(lParam), sizeof s->parms);
      return TRUE;
    case WM_CAP_GET_VIDEOFORMAT: {
      if (!connected) return 0;
      // Without a buffer the answer is the size needed, so a program can ask first and allocate
      // after.
      if (wParam == 0 || !lParam) return sizeof(BITMAPINFOHEADER);
      std::lock_guard lock(s->mutex);
      // A shorter buffer gets only the beginning of the header, and the result tells how many
      // bytes were written.
      const std::size_t n = std::min<std::size_t>(wParam, sizeof s->format);
      std::memcpy(reinterpret_cast<void*>(lParam), &s->format, n);
      return LRESULT(n);
    }
    case WM_CAP_SET_VIDEOFORMAT:
      return SetFormat(hwnd, s, reinterpret_cast<const BITMAPINFOHEADER*>(lParam), UINT(wParam));
    case WM_CAP_SET_PREVIEW:
      if (!connected) return FALSE;
      s->preview = wParam != 0;
      if (s->preview)
        StartPreview(hwnd, s);
      else
        StopPreview(s);
      return TRUE;
    case WM_CAP_SET_OVERLAY:
      if (!connected) return FALSE;
      s->overlay = wParam != 0;
      return TRUE;
    case WM_CAP_SET_PREVIEWRATE:
      if (!connected) return FALSE;
      s->previewMs = UINT(wParam);
      // The period is fixed when a stream is made, so a new rate needs a new stream.
      if (s->preview) StartPreview(hwnd, s);
      return TRUE;
    case WM_CAP_SET_SCALE:
      if (!connected) return FALSE;
      s->scale = wParam != 0;
      InvalidateRect(hwnd, nullptr, FALSE);
      return TRUE;
    case WM_CAP_SET_CALLBACK_FRAME: {
      if (!connected) return FALSE;
      std::lock_guard lock(s->mutex);
      // A zero lParam switches the callback off, since it is tested before each call.
      s->frameCallback = reinterpret_cast<CAPVIDEOCALLBACK>(lParam);
      return TRUE;
    }
    case WM_CAP_SET_CALLBACK_VIDEOSTREAM: {
      if (!connected) return FALSE;
      std::lock_guard lock(s->mutex);
      s->streamCallback = reinterpret_cast<CAPVIDEOCALLBACK>(lParam);
      return TRUE;
    }
    case WM_CAP_SEQUENCE_NOFILE:
      return StartCapture(hwnd, s);
    case WM_CAP_STOP:
    case WM_CAP_ABORT:
      // An abort posted by the key observer may arrive after the capture has already ended; it
      // then changes nothing.
      if (!s->capturing) return FALSE;
      StopCapture(s);
      return TRUE;
    case WM_CAP_DRIVER_GET_NAME: {
      if (!connected || !lParam || wParam == 0) return FALSE;
      plat::Utf8CopyTruncated(reinterpret_cast<char*>(lParam), std::size_t(wParam), s->camera->description.name);
      return TRUE;
    }
    case WM_CAP_DLG_VIDEOFORMAT:
      return FormatDialog(hwnd, s);
    case WM_CAP_DLG_VIDEOSOURCE: {
      if (!connected) return FALSE;
      int selected = -1;
      // The only line offered is the camera itself, so the answer just tells whether the dialog
      // was closed with OK.
      return RunChoiceFrame(hwnd, POINT{0, 0}, "Video Source", {"Camera"}, &selected) == IDOK;
    }
    case WM_CAP_DLG_VIDEODISPLAY:
      return FALSE;
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

}  // namespace
}  // namespace plat::media

// The class is registered once, on the first call, and a static initialiser makes this hold for
// several threads at once. If registration fails, CreateWindowEx fails too and the caller gets
// null.
HWND capCreateCaptureWindowA(LPCSTR windowName, DWORD style, int x, int y, int width, int height, HWND parent, int id) {
  static const bool registered = [] {
    WNDCLASS cls{};
    cls.style = CS_DBLCLKS;
    cls.lpfnWndProc = plat::media::CaptureProc;
    cls.lpszClassName = plat::media::kClassName;
    return RegisterClass(&cls) != 0;
  }();
  (void)registered;
  return CreateWindowEx(0, plat::media::kClassName, windowName ? windowName : "", style, x, y, width, height, parent,
                        reinterpret_cast<HMENU>(INT_PTR(id)), nullptr, nullptr);
}

// Needs no window. Either buffer may be null or empty and is then skipped. A camera whose name
// cannot be read still gives TRUE, with an empty name, so a program listing drivers does not stop
// there.
BOOL capGetDriverDescriptionA(UINT driverIndex, LPSTR name, int nameSize, LPSTR version, int versionSize) {
  const auto drivers = plat::media::Drivers();
  if (driverIndex >= drivers.size()) return FALSE;
  const plat::media::SyntheticCamera& d = drivers[driverIndex]->description;
  if (name && nameSize > 0) plat::Utf8CopyTruncated(name, std::size_t(nameSize), d.nameReadable ? d.name : "");
  if (version && versionSize > 0) plat::Utf8CopyTruncated(version, std::size_t(versionSize), "Version: 1.0");
  return TRUE;
}
