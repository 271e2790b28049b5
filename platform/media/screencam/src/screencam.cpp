// libScreenCam's exports: capture handles from the platform's handle table,
// every call logged for tests, settings checked and stored (see ScreenCam.h).
#include "ScreenCam.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "plat/vfw.h"
#include "screencam_capture.h"
#include "screencam_test_state.h"

using screencam::Capture;

namespace {

using CaptureRef = plat::HandleRef<Capture>;

// ValidPath wants a length below this, so the longest accepted text is 259 characters, which with
// its closing zero fills 260 bytes.
constexpr std::size_t kMaxPath = 260;

// Arguments as the call log writes them.
struct FourCC {
  // Wrapping the code in a type of its own lets overload resolution pick the quoted four-character
  // form; a bare number would not tell the log that it is a codec.
  DWORD code;
};
std::string Arg(int value) { return std::to_string(value); }
std::string Arg(FourCC f) {
  if (f.code == 0) return "0";
  std::string text = "'";
  // The lowest byte is the first character: 0x3334504D gives 4D, 50, 34, 33 and so 'MP43'.
  for (int i = 0; i < 4; ++i) text += char((f.code >> (8 * i)) & 0xFF);
  return text + "'";
}
// Null logs as a bare 0 and an empty text as two quotes, so the log tells them apart. The text is
// read before any length check, so a refused path is logged in full too.
std::string Arg(const char* text) { return text ? "\"" + std::string(text) + "\"" : "0"; }
std::string Arg(const void* pointer) {
  if (!pointer) return "0";
  char text[32];
  std::snprintf(text, sizeof text, "%p", pointer);
  return text;
}
// A block of bytes as hex digits, "0" for none.
struct Bytes {
  const void* data;
  int size;
};
// Runs before the setter has judged its arguments, so it must itself cope with a null block or a
// negative size; both log as "0".
std::string Arg(Bytes b) {
  if (!b.data || b.size <= 0) return "0";
  std::string text;
  // Two hex digits and the closing zero.
  char digits[3];
  for (int i = 0; i < b.size; ++i) {
    // Reading through an unsigned byte type keeps 0xFF as "ff"; a signed char would be widened to
    // a negative int and print more digits than fit.
    std::snprintf(digits, sizeof digits, "%02x", static_cast<const std::uint8_t*>(b.data)[i]);
    text += digits;
  }
  return text;
}
// A function pointer does not convert to const void* by itself, so the callback setters need this
// overload to log their argument; a null callback still comes out as "0".
template <class F>
std::string Arg(F* function)
  requires std::is_function_v<F>
{
  return Arg(reinterpret_cast<const void*>(function));
}

// Joins the arguments from left to right: 3 and a zero FourCC give "3, 0". Numbers and plain
// pointers bring no namespace to search, so an Arg overload for such a type must be declared above
// this template to be found.
template <class... A>
std::string Args(const A&... arguments) {
  // An empty text marks the first argument. This works because no Arg overload returns an empty
  // string.
  std::string text;
  ((text += (text.empty() ? "" : ", ") + Arg(arguments)), ...);
  return text;
}

// Logs the call, then runs `f` on the capture of `handle`: 0 for a missing
// handle, and 0 with error 2 for a call a test made fail.
template <class F>
BOOL Call(HANDLE handle, const char* name, const std::string& arguments, F f) {
  // Logging comes before the handle is looked up, so calls on a destroyed or made-up handle appear
  // in the log as well.
  const bool allowed = screencam::test::LogCall(name, arguments);
  CaptureRef capture(handle);
  // There is no capture to note an error on here; CamGetLastError answers 2 by itself for such a
  // handle.
  if (!capture) return FALSE;
  if (!allowed) {
    capture->NoteError(CAM_ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return f(*capture.get());
}

// A setter that takes any value: stores it.
template <class F>
BOOL Store(HANDLE handle, const char* name, const std::string& arguments, F store) {
  // Capturing by reference is enough because Call runs the lambda before it returns. A stored
  // value does not clear an earlier last error.
  return Call(handle, name, arguments, [&](Capture& c) {
    store(c.settings);
    return TRUE;
  });
}

// A setter whose value may be refused (error 2).
template <class F>
BOOL Check(HANDLE handle, const char* name, const std::string& arguments, bool valid, F store) {
  // The caller works out `valid` beforehand, but `store` runs only when it is true. Setters rely
  // on this: a null path never reaches a string assignment, and a bad index never reaches an
  // array.
  return Call(handle, name, arguments, [&](Capture& c) {
    if (!valid) {
      c.NoteError(CAM_ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    store(c.settings);
    return TRUE;
  });
}

// With all three above zero the rate is positive and can be divided by: 1, 1, 60 means one frame a
// minute, and 15, 1, 1 means fifteen a second.
bool ValidRate(int frames, int per, int unitSeconds) { return frames > 0 && per > 0 && unitSeconds > 0; }
// The null test has to come first, since strlen may not be given null.
bool ValidPath(const char* path) { return path && std::strlen(path) < kMaxPath; }
// Stricter than the usual BOOL reading: other non-zero values, such as -1, are refused rather than
// taken as on.
bool ValidSwitch(BOOL on) { return on == 0 || on == 1; }

}  // namespace

extern "C" {

HANDLE CamCreateCapture(DWORD codec, int quality) {
  screencam::test::LogCall("CamCreateCapture", Args(FourCC{codec}, quality));
  // Both ends of the range are allowed. The check comes before the object is made, so a refusal
  // leaves nothing to free and no handle to ask for an error.
  if (quality < 0 || quality > int(ICQUALITY_HIGH)) return nullptr;
  return plat::MakeHandle(new Capture(codec, quality));
}

BOOL CamDestroyCapture(HANDLE handle) {
  screencam::test::LogCall("CamDestroyCapture", "");
  {
    // The inner block ends this reference before CloseHandle runs, so the function no longer holds
    // the capture when its handle goes.
    CaptureRef capture(handle);
    if (!capture) return FALSE;
    // A running capture is stopped and its file finished first.
    capture->Stop();
    // Stop only asks the capture thread to finish. Without this wait the handle could be closed
    // while the thread is still writing the file, so the call may block for that long.
    capture->Join();
  }
  return CloseHandle(handle);
}

// Uses Call directly because it has two different refusals: an unknown kind notes error 5, an
// empty rectangle error 2.
BOOL CamSetInput(HANDLE h, int kind, HWND window, int left, int top, int right, int bottom) {
  return Call(h, "CamSetInput", Args(kind, window, left, top, right, bottom), [&](Capture& c) {
    if (kind != CAM_INPUT_SCREEN && kind != CAM_INPUT_RECTANGLE) {
      c.NoteError(CAM_ERROR_INVALID_INPUT);
      return FALSE;
    }
    // Right and bottom must lie beyond left and top, so 100 to 100 is refused. Negative
    // coordinates pass: -1280 to 0 is 1280 wide. For the whole screen the four numbers are not
    // checked.
    if (kind == CAM_INPUT_RECTANGLE && (right <= left || bottom <= top)) {
      c.NoteError(CAM_ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    // Nothing is written until both checks have passed, so a refused call leaves the earlier input
    // as it was.
    c.settings.inputKind = kind;
    c.settings.window = window;
    c.settings.area = RECT{left, top, right, bottom};
    return TRUE;
  });
}

BOOL CamSetOptimalCaptureFrameRate(HANDLE h, BOOL on) {
  return Check(h, "CamSetOptimalCaptureFrameRate", Args(on), ValidSwitch(on),
               [&](screencam::Settings& s) { s.optimalRate = on; });
}
// The numbers are logged and then dropped, so any values are accepted.
BOOL CamSetOptimalFrameRateProperties(HANDLE h, int maxFrames, int minFrames, int percent, int periodMs) {
  return Store(h, "CamSetOptimalFrameRateProperties", Args(maxFrames, minFrames, percent, periodMs),
               [](screencam::Settings&) {});
}
BOOL CamSetCaptureFrameRate(HANDLE h, int frames, int per, int unitSeconds) {
  return Check(h, "CamSetCaptureFrameRate", Args(frames, per, unitSeconds), ValidRate(frames, per, unitSeconds),
               [&](screencam::Settings& s) { s.capture = {frames, per, unitSeconds}; });
}
BOOL CamSetStartPaused(HANDLE h, BOOL on) {
  return Check(h, "CamSetStartPaused", Args(on), ValidSwitch(on), [&](screencam::Settings& s) { s.startPaused = on; });
}
BOOL CamSetCaptureLayeredWindows(HANDLE h, BOOL on) {
  return Check(h, "CamSetCaptureLayeredWindows", Args(on), ValidSwitch(on),
               [&](screencam::Settings& s) { s.layeredWindows = on; });
}
BOOL CamSetCursorHighlight(HANDLE h, BOOL on) {
  return Check(h, "CamSetCursorHighlight", Args(on), ValidSwitch(on),
               [&](screencam::Settings& s) { s.cursorHighlight = on; });
}
BOOL CamSetClickHighlight(HANDLE h, int button, BOOL on) {
  // The button is used as an index into the stored switches, so this range check also guards the
  // array.
  return Check(h, "CamSetClickHighlight", Args(button, on), button >= 0 && button <= 2 && ValidSwitch(on),
               [&](screencam::Settings& s) { s.clickHighlight[button] = on; });
}
BOOL CamSetCaptureMode(HANDLE h, int mode) {
  return Store(h, "CamSetCaptureMode", Args(mode), [&](screencam::Settings& s) { s.captureMode = mode; });
}
BOOL CamSetVideoCallback(HANDLE h, CamVideoCallback callback, void* user) {
  // Callback and user pointer are replaced together, and a null callback is accepted here.
  return Store(h, "CamSetVideoCallback", Args(callback, user), [&](screencam::Settings& s) {
    s.video = callback;
    s.videoUser = user;
  });
}
// Neither the callback nor its user pointer is kept; the call only shows up in the log.
BOOL CamSetAudioCallback(HANDLE h, CamAudioCallback callback, void* user) {
  return Store(h, "CamSetAudioCallback", Args(callback, user), [](screencam::Settings&) {});
}
BOOL CamSetCompressedVideoCallback(HANDLE h, CamCompressedVideoCallback callback, void* user) {
  return Store(h, "CamSetCompressedVideoCallback", Args(callback, user), [](screencam::Settings&) {});
}
BOOL CamSetRecordCursor(HANDLE h, BOOL on) {
  return Check(h, "CamSetRecordCursor", Args(on), ValidSwitch(on), [&](screencam::Settings& s) { s.recordCursor = on; });
}
BOOL CamSetBoostPriority(HANDLE h, BOOL on) {
  return Check(h, "CamSetBoostPriority", Args(on), ValidSwitch(on),
               [&](screencam::Settings& s) { s.boostPriority = on; });
}
BOOL CamSetRoundFrameSize(HANDLE h, BOOL on) {
  return Check(h, "CamSetRoundFrameSize", Args(on), ValidSwitch(on),
               [&](screencam::Settings& s) { s.roundFrameSize = on; });
}
BOOL CamSetHideCaptureRectangle(HANDLE h, BOOL on) {
  return Check(h, "CamSetHideCaptureRectangle", Args(on), ValidSwitch(on),
               [&](screencam::Settings& s) { s.hideRectangle = on; });
}
BOOL CamSetCaptureRectanglePan(HANDLE h, BOOL on) {
  return Check(h, "CamSetCaptureRectanglePan", Args(on), ValidSwitch(on),
               [&](screencam::Settings& s) { s.rectanglePan = on; });
}
BOOL CamSetOutput(HANDLE h, int output) {
  return Check(h, "CamSetOutput", Args(output), output == CAM_OUTPUT_CALLBACK || output == CAM_OUTPUT_AVI_FILE,
               [&](screencam::Settings& s) { s.output = output; });
}
BOOL CamSetAudioSource(HANDLE h, int source) {
  // Source 0 needs no setting, so nothing is stored; other sources give error 2.
  return Check(h, "CamSetAudioSource", Args(source), source == 0, [](screencam::Settings&) {});
}
BOOL CamSetAudioCaptureDevice(HANDLE h, int device) {
  return Store(h, "CamSetAudioCaptureDevice", Args(device), [&](screencam::Settings& s) { s.audioDevice = device; });
}
BOOL CamSetTempFolderA(HANDLE h, const char* folder) {
  return Check(h, "CamSetTempFolderA", Args(folder), ValidPath(folder),
               [&](screencam::Settings& s) { s.tempFolder = folder; });
}
BOOL CamGetTempFolderA(HANDLE h, char* folder, int size) {
  return Call(h, "CamGetTempFolderA", Args(size), [&](Capture& c) {
    const std::string& text = c.settings.tempFolder;
    // The size must exceed the length to leave room for the zero: a folder of 3 characters needs 4
    // bytes. Testing for size <= 0 first keeps a negative size from turning into a huge unsigned
    // one.
    if (!folder || size <= 0 || text.size() >= std::size_t(size)) {
      c.NoteError(CAM_ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    std::memcpy(folder, text.c_str(), text.size() + 1);
    return TRUE;
  });
}
BOOL CamSetFileSaveDialog(HANDLE h, BOOL on) {
  return Check(h, "CamSetFileSaveDialog", Args(on), ValidSwitch(on),
               [&](screencam::Settings& s) { s.fileSaveDialog = on; });
}
BOOL CamSetFileSaveDialogOwnerWindow(HANDLE h, HWND owner) {
  return Store(h, "CamSetFileSaveDialogOwnerWindow", Args(owner),
               [&](screencam::Settings& s) { s.dialogOwner = owner; });
}
BOOL CamSetFileNameA(HANDLE h, const char* path) {
  return Check(h, "CamSetFileNameA", Args(path), ValidPath(path), [&](screencam::Settings& s) { s.fileName = path; });
}
BOOL CamSetSaveAudioFile(HANDLE h, BOOL on) {
  return Check(h, "CamSetSaveAudioFile", Args(on), ValidSwitch(on),
               [&](screencam::Settings& s) { s.saveAudioFile = on; });
}
BOOL CamSetAviInterleave(HANDLE h, int kind, int every) {
  return Store(h, "CamSetAviInterleave", Args(kind, every), [](screencam::Settings&) {});
}
BOOL CamSetAviCustomPlaybackFrameRate(HANDLE h, BOOL on) {
  return Check(h, "CamSetAviCustomPlaybackFrameRate", Args(on), ValidSwitch(on),
               [&](screencam::Settings& s) { s.customPlayback = on; });
}
BOOL CamSetAviPlaybackFrameRate(HANDLE h, int frames, int per, int unitSeconds) {
  // Stores the rate only. It does not switch custom playback on; that is
  // CamSetAviCustomPlaybackFrameRate's setting, and the two may be called in either order.
  return Check(h, "CamSetAviPlaybackFrameRate", Args(frames, per, unitSeconds), ValidRate(frames, per, unitSeconds),
               [&](screencam::Settings& s) { s.playback = {frames, per, unitSeconds}; });
}
BOOL CamSetAviVideoCodec(HANDLE h, DWORD codec) {
  // Code 0 is refused here, although CamCreateCapture takes it as a request for the default. Other
  // codes are stored untested until the start.
  return Check(h, "CamSetAviVideoCodec", Args(FourCC{codec}), codec != 0,
               [&](screencam::Settings& s) { s.codec = codec; });
}
BOOL CamGetAviVideoCodec(HANDLE h, DWORD* codec) {
  return Call(h, "CamGetAviVideoCodec", "", [&](Capture& c) {
    // A null out-pointer answers 0 without noting an error; the other simple getters do the same.
    if (!codec) return FALSE;
    *codec = c.settings.codec;
    return TRUE;
  });
}
BOOL CamSetAviKeyframeRate(HANDLE h, int every) {
  return Check(h, "CamSetAviKeyframeRate", Args(every), every >= 0 && DWORD(every) <= kMaxKeyFrameEvery,
               [&](screencam::Settings& s) { s.keyFrameRate = every; });
}
BOOL CamGetAviKeyframeRate(HANDLE h, int* every) {
  return Call(h, "CamGetAviKeyframeRate", "", [&](Capture& c) {
    if (!every) return FALSE;
    *every = c.settings.keyFrameRate;
    return TRUE;
  });
}
BOOL CamSetAviDataRate(HANDLE h, int kilobytesPerSecond) {
  // The limit is held in bytes, so it is divided by 1024 to compare kilobytes. An accepted value
  // times 1024 therefore stays within it: 100 stands for 102,400 bytes.
  return Check(h, "CamSetAviDataRate", Args(kilobytesPerSecond),
               kilobytesPerSecond >= 0 && DWORD(kilobytesPerSecond) <= kMaxBytesPerSecond / 1024,
               [&](screencam::Settings& s) { s.dataRate = kilobytesPerSecond; });
}
BOOL CamGetAviDataRate(HANDLE h, int* kilobytesPerSecond) {
  return Call(h, "CamGetAviDataRate", "", [&](Capture& c) {
    if (!kilobytesPerSecond) return FALSE;
    *kilobytesPerSecond = c.settings.dataRate;
    return TRUE;
  });
}
BOOL CamSetAviQuality(HANDLE h, int quality) {
  return Check(h, "CamSetAviQuality", Args(quality), quality >= 0 && quality <= int(ICQUALITY_HIGH),
               [&](screencam::Settings& s) { s.quality = quality; });
}
BOOL CamGetAviQuality(HANDLE h, int* quality) {
  return Call(h, "CamGetAviQuality", "", [&](Capture& c) {
    if (!quality) return FALSE;
    *quality = c.settings.quality;
    return TRUE;
  });
}
BOOL CamSetAviVideoCodecState(HANDLE h, const void* state, int bytes) {
  // A null state is valid only with 0 bytes; a negative count is refused even with a block.
  return Check(h, "CamSetAviVideoCodecState", Args(Bytes{state, bytes}, bytes), bytes >= 0 && (state || bytes == 0),
               [&](screencam::Settings& s) {
                 const auto* begin = static_cast<const std::uint8_t*>(state);
                 // Replaces the whole earlier block. With 0 bytes the range is empty, which clears
                 // the stored state.
                 s.codecState.assign(begin, begin + (state ? bytes : 0));
               });
}
// Meant to be called twice. With a 16-byte block, a null buffer sets *bytes to 16; a buffer with
// *bytes at 10 is refused and *bytes stays 10; with 32 the block is copied and *bytes becomes 16.
BOOL CamGetAviVideoCodecState(HANDLE h, void* state, int* bytes) {
  return Call(h, "CamGetAviVideoCodecState", "", [&](Capture& c) {
    if (!bytes) return FALSE;
    const std::vector<std::uint8_t>& block = c.settings.codecState;
    const int size = int(block.size());
    if (state && *bytes < size) {
      c.NoteError(CAM_ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    // An empty vector may have a null data pointer, so the copy is skipped for size 0 and *bytes
    // simply becomes 0.
    if (state && size) std::memcpy(state, block.data(), block.size());
    *bytes = size;
    return TRUE;
  });
}
BOOL CamSetCaptureRectangleOpacity(HANDLE h, int percent) {
  return Check(h, "CamSetCaptureRectangleOpacity", Args(percent), percent >= 0 && percent <= 100,
               [&](screencam::Settings& s) { s.opacity = percent; });
}

BOOL CamStartCapture(HANDLE h) {
  return Call(h, "CamStartCapture", "", [](Capture& c) { return c.Start(); });
}
BOOL CamPauseCapture(HANDLE h) {
  return Call(h, "CamPauseCapture", "", [](Capture& c) { return c.Pause(); });
}
BOOL CamResumeCapture(HANDLE h) {
  return Call(h, "CamResumeCapture", "", [](Capture& c) { return c.Resume(); });
}
BOOL CamStopCapture(HANDLE h) {
  // Returns without waiting for the file; callers poll CamGetCaptureState until it answers 8.
  return Call(h, "CamStopCapture", "", [](Capture& c) { return c.Stop(); });
}

// Does not go through Call, whose 0 for a failed call would read as the ready state. A missing
// handle does answer ready, so 0 alone does not prove that the capture exists.
int CamGetCaptureState(HANDLE h) {
  screencam::test::LogCall("CamGetCaptureState", "");
  CaptureRef capture(h);
  if (!capture) return CAM_STATE_READY;
  const int state = capture->State();
  // Only the answer changes while a test holds the stop: the capture itself is already at 8, and
  // callers see 5 until the hold is released.
  return state == CAM_STATE_STOPPED && screencam::test::StoppingHeld() ? CAM_STATE_STOPPING : state;
}

// Not logged, unlike the other calls, so asking for the error adds no entry to the log a test
// compares.
int CamGetLastError(HANDLE h) {
  CaptureRef capture(h);
  return capture ? capture->LastError() : CAM_ERROR_INVALID_PARAMETER;
}

}  // extern "C"
