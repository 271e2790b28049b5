// PLMTRec's exports: handles from the platform's handle table, each call
// answered for a missing one as the header says (see include/PLMTRec.h).
#include "PLMTRec.h"

#include "RecCapture.h"
#include "plat/vfw.h"
#include "plat/win.h"

using plmt::rec::RecCapture;

namespace {

using CaptureRef = plat::HandleRef<RecCapture>;

// Runs `f` on the capture of `handle`, or answers `missing`.
template <class F, class R>
R With(HANDLE handle, R missing, F f) {
  // The reference lives until `f` has returned. R is deduced from `missing`, so callers write
  // DWORD(0) where the answer is a DWORD, and the result of `f` is converted to that type.
  CaptureRef capture(handle);
  if (!capture) return missing;
  return f(*capture.get());
}

}  // namespace

extern "C" {

HANDLE IRecCreateCapture(int) {
  HDC screen = GetDC(nullptr);
  const int bits = GetDeviceCaps(screen, BITSPIXEL);
  ReleaseDC(nullptr, screen);
  if (bits <= 15) {
    // The box holds up the call until the user closes it.
    MessageBoxA(GetForegroundWindow(), "sorry! still not support less than 16bpp screen.", "Error",
                MB_OK | MB_ICONERROR);
    return nullptr;  // error 1, with no capture to hold it
  }
  auto* capture = new RecCapture;
  // An old version does not refuse the capture: the handle is still returned, and the caller
  // learns of the error by asking for the last one.
  if (VideoForWindowsVersion() < 0x010A0000) capture->NoteError(REC_ERROR_VFW_VERSION);
  return plat::MakeHandle(capture);
}

BOOL IRecDestroyCapture(HANDLE handle) {
  {
    // The inner block ends this reference before CloseHandle below. Stop must come before that
    // too, as it waits for the recording's threads, which use the capture.
    CaptureRef capture(handle);
    if (!capture) return FALSE;
    // A running capture is stopped first.
    if (capture->State() != REC_STATE_IDLE) capture->Stop();
  }
  return CloseHandle(handle);
}

// For these four, FALSE means either a missing handle or a state that does not allow the call,
// such as Pause while idle; Start also answers it when setting up fails.
BOOL IRecStart(HANDLE h) { return With(h, FALSE, [](RecCapture& c) { return c.Start(); }); }
BOOL IRecStop(HANDLE h) { return With(h, FALSE, [](RecCapture& c) { return c.Stop(); }); }
BOOL IRecPause(HANDLE h) { return With(h, FALSE, [](RecCapture& c) { return c.Pause(); }); }
BOOL IRecResume(HANDLE h) { return With(h, FALSE, [](RecCapture& c) { return c.Resume(); }); }

BOOL IRecSetAudioDevice(HANDLE h, int device) {
  // The comma makes the assignment first and then yields TRUE as the answer of the lambda.
  return With(h, FALSE, [&](RecCapture& c) { return c.audioDevice = device, TRUE; });
}
BOOL IRecSetVideoDevice(HANDLE h, int device) {
  return With(h, FALSE, [&](RecCapture& c) { return c.videoDevice = device, TRUE; });
}
BOOL IRecSetScreenInput(HANDLE h, int type, HWND window, const RECT* rect) {
  return With(h, FALSE, [&](RecCapture& c) { return c.SetScreenInput(type, window, rect); });
}
BOOL IRecSetRecordCursor(HANDLE h, BOOL on) {
  // Any nonzero value counts as on, so 2 is stored as true. Grab reads the flag again for each
  // frame.
  return With(h, FALSE, [&](RecCapture& c) { return c.recordCursor = on != FALSE, TRUE; });
}
BOOL IRecSetRecordLogo(HANDLE h, BOOL on) {
  return With(h, FALSE, [&](RecCapture& c) { return c.recordLogo = on != FALSE, TRUE; });
}
BOOL IRecSetCustomCursor(HANDLE h, HCURSOR cursor) {
  return With(h, FALSE, [&](RecCapture& c) { return c.customCursor = cursor, TRUE; });
}
BOOL IRecSetCustomLogo(HANDLE h, HBITMAP logo, int position) {
  return With(h, FALSE, [&](RecCapture& c) { return c.SetCustomLogo(logo, position); });
}
int IRecGetCaptureState(HANDLE h) { return With(h, 0, [](RecCapture& c) { return c.State(); }); }
DWORD IRecGetCaptureFrames(HANDLE h) { return With(h, DWORD(0), [](RecCapture& c) { return c.Frames(); }); }
DWORD IRecGetDuration(HANDLE h) { return With(h, DWORD(0), [](RecCapture& c) { return c.Duration(); }); }
BOOL IRecSetFileName(HANDLE h, const char* path) {
  return With(h, FALSE, [&](RecCapture& c) { return c.SetFileName(path); });
}
BOOL IRecSetAviOptions(HANDLE h, DWORD framesPerSecond, int quality, int keyFrameEvery) {
  return With(h, FALSE, [&](RecCapture& c) { return c.SetAviOptions(framesPerSecond, quality, keyFrameEvery); });
}
BOOL IRecSetAviVideoCodec(HANDLE h, DWORD code, int quality) {
  return With(h, FALSE, [&](RecCapture& c) { return c.SetVideoCodec(code, quality); });
}
BOOL IRecSetAviVideoCodecProperty(HANDLE h, DWORD streamType, DWORD handler, int keyFrameEvery, int quality,
                                  int frameIntervalMs, DWORD flags) {
  return With(h, FALSE, [&](RecCapture& c) {
    // This replaces the codec options as a whole and also sets the frame rate, so it overrides the
    // rate given to IRecSetAviOptions earlier.
    return c.SetVideoCodecProperty(streamType, handler, keyFrameEvery, quality, frameIntervalMs, flags);
  });
}
BOOL IRecSetAviAudioCodec(HANDLE h, DWORD kind) {
  // The other three values are zeroed, so nothing from an earlier IRecSetAviAudioCodecs call stays
  // behind.
  return With(h, FALSE, [&](RecCapture& c) { return c.audio = {kind, 0, 0, 0}, TRUE; });
}
BOOL IRecSetAviAudioCodecs(HANDLE h, DWORD kind, DWORD channelsOrRate, DWORD bitsOrByteRate, DWORD sampleRate) {
  return With(h, FALSE, [&](RecCapture& c) {
    return c.audio = {kind, channelsOrRate, bitsOrByteRate, sampleRate}, TRUE;
  });
}
// A missing handle answers an error code rather than 0, so the null from a failed
// IRecCreateCapture does not read as "No errors".
int IRecGetLastError(HANDLE h) { return With(h, REC_ERROR_NO_HANDLE, [](RecCapture& c) { return c.LastError(); }); }

const char* IRecGetLastErrorMsg(int code) {
  // Codes without a text, such as 1 or 13, answer null, so callers must test before printing. The
  // texts are literals and must not be freed.
  switch (code) {
    case 0: return "No errors";
    case 12: return "Can't open audio device with current audio format";
    case 14: return "Can't write audio data to the AVI File";
    case 15: return "Can't write video data to the AVI File";
    case 16: return "Unsupported";
    case 17: return "Can't open the AVI File";
    case 18: return "Can't write data to the AVI File";
    case 19: return "Video for Windows version too old";
    default: return nullptr;
  }
}

}  // extern "C"
