// The capture window: a child window that connects one of the capture
// drivers (the cameras, numbered as in the capture graph's video input list,
// up to ten), previews it and streams frames to a callback without a file.
// Everything goes through the WM_CAP_ messages (or the cap* helpers below).
//
//  - A driver's formats are its camera's sizes; the capture format is one of
//    them as 24-bit BI_RGB (bottom-up), or a size in the camera's own
//    subtype (YUY2) for a camera that has no RGB24 mode. Connecting takes the
//    first RGB24 size, else the first size in the camera's subtype.
//  - Preview: with preview on, a frame every preview rate of platform clock
//    time, painted into the window (scaled to the client area when scaling is
//    on) and handed to the frame callback on the window's thread.
//  - Streaming (WM_CAP_SEQUENCE_NOFILE): frames at dwRequestMicroSecPerFrame
//    handed to the video-stream callback on the capture thread, until
//    WM_CAP_STOP, WM_CAP_ABORT or a press of the abort key (vKeyAbort) anywhere
//    in the process. The message returns at once: the capture runs on a
//    thread of its own whatever fYield says.
//  - The format and source dialogs are modal windows of our own ("Video
//    Format" offers the camera's sizes; "Video Source" its single input).
#pragma once

#include "plat/gdi.h"
#include "plat/types.h"
#include "plat/win.h"

#define WM_CAP_START WM_USER
#define WM_CAP_SET_CALLBACK_FRAME (WM_CAP_START + 5)
#define WM_CAP_SET_CALLBACK_VIDEOSTREAM (WM_CAP_START + 6)
#define WM_CAP_DRIVER_CONNECT (WM_CAP_START + 10)
#define WM_CAP_DRIVER_DISCONNECT (WM_CAP_START + 11)
#define WM_CAP_DRIVER_GET_NAME (WM_CAP_START + 12)
#define WM_CAP_DRIVER_GET_VERSION (WM_CAP_START + 13)
#define WM_CAP_DRIVER_GET_CAPS (WM_CAP_START + 14)
#define WM_CAP_DLG_VIDEOFORMAT (WM_CAP_START + 41)
#define WM_CAP_DLG_VIDEOSOURCE (WM_CAP_START + 42)
#define WM_CAP_DLG_VIDEODISPLAY (WM_CAP_START + 43)
#define WM_CAP_GET_VIDEOFORMAT (WM_CAP_START + 44)
#define WM_CAP_SET_VIDEOFORMAT (WM_CAP_START + 45)
#define WM_CAP_SET_PREVIEW (WM_CAP_START + 50)
#define WM_CAP_SET_OVERLAY (WM_CAP_START + 51)
#define WM_CAP_SET_PREVIEWRATE (WM_CAP_START + 52)
#define WM_CAP_SET_SCALE (WM_CAP_START + 53)
#define WM_CAP_GET_STATUS (WM_CAP_START + 54)
#define WM_CAP_SEQUENCE_NOFILE (WM_CAP_START + 63)
#define WM_CAP_SET_SEQUENCE_SETUP (WM_CAP_START + 64)
#define WM_CAP_GET_SEQUENCE_SETUP (WM_CAP_START + 65)
#define WM_CAP_STOP (WM_CAP_START + 68)
#define WM_CAP_ABORT (WM_CAP_START + 69)

// The records keep their 32-bit sizes: handle fields are 32-bit values here.
struct CAPDRIVERCAPS {
  UINT wDeviceIndex;
  BOOL fHasOverlay;
  BOOL fHasDlgVideoSource;
  BOOL fHasDlgVideoFormat;
  BOOL fHasDlgVideoDisplay;
  BOOL fCaptureInitialized;
  BOOL fDriverSuppliesPalettes;
  DWORD hVideoIn;
  DWORD hVideoOut;
  DWORD hVideoExtIn;
  DWORD hVideoExtOut;
};
static_assert(sizeof(CAPDRIVERCAPS) == 44);

struct CAPSTATUS {
  UINT uiImageWidth;
  UINT uiImageHeight;
  BOOL fLiveWindow;
  BOOL fOverlayWindow;
  BOOL fScale;
  POINT ptScroll;
  BOOL fUsingDefaultPalette;
  BOOL fAudioHardware;
  BOOL fCapFileExists;
  DWORD dwCurrentVideoFrame;
  DWORD dwCurrentVideoFramesDropped;
  DWORD dwCurrentWaveSamples;
  DWORD dwCurrentTimeElapsedMS;
  DWORD hPalCurrent;
  BOOL fCapturingNow;
  DWORD dwReturn;
  UINT wNumVideoAllocated;
  UINT wNumAudioAllocated;
};
static_assert(sizeof(CAPSTATUS) == 76);

struct CAPTUREPARMS {
  DWORD dwRequestMicroSecPerFrame;
  BOOL fMakeUserHitOKToCapture;
  UINT wPercentDropForError;
  BOOL fYield;
  DWORD dwIndexSize;
  UINT wChunkGranularity;
  BOOL fUsingDOSMemory;
  UINT wNumVideoRequested;
  BOOL fCaptureAudio;
  UINT wNumAudioRequested;
  UINT vKeyAbort;
  BOOL fAbortLeftMouse;
  BOOL fAbortRightMouse;
  BOOL fLimitEnabled;
  UINT wTimeLimit;
  BOOL fMCIControl;
  BOOL fStepMCIDevice;
  DWORD dwMCIStartTime;
  DWORD dwMCIStopTime;
  BOOL fStepCaptureAt2x;
  UINT wStepCaptureAverageFrames;
  DWORD dwAudioBufferSize;
  BOOL fDisableWriteCache;
  UINT AVStreamMaster;
};
static_assert(sizeof(CAPTUREPARMS) == 96);

struct VIDEOHDR {
  LPBYTE lpData;
  DWORD dwBufferLength;
  DWORD dwBytesUsed;
  DWORD dwTimeCaptured;  // ms since streaming began
  DWORD_PTR dwUser;
  DWORD dwFlags;
  DWORD_PTR dwReserved[4];
};
#define VHDR_DONE 0x00000001
#define VHDR_KEYFRAME 0x00000008

using CAPVIDEOCALLBACK = LRESULT (*)(HWND window, VIDEOHDR* header);

HWND capCreateCaptureWindowA(LPCSTR windowName, DWORD style, int x, int y, int width, int height, HWND parent, int id);
// FALSE when there is no driver of that number (0..9).
BOOL capGetDriverDescriptionA(UINT driverIndex, LPSTR name, int nameSize, LPSTR version, int versionSize);

inline BOOL capDriverConnect(HWND w, int i) { return BOOL(SendMessage(w, WM_CAP_DRIVER_CONNECT, WPARAM(i), 0)); }
inline BOOL capDriverDisconnect(HWND w) { return BOOL(SendMessage(w, WM_CAP_DRIVER_DISCONNECT, 0, 0)); }
inline BOOL capDriverGetCaps(HWND w, CAPDRIVERCAPS* c, UINT size) {
  return BOOL(SendMessage(w, WM_CAP_DRIVER_GET_CAPS, WPARAM(size), LPARAM(c)));
}
inline BOOL capGetStatus(HWND w, CAPSTATUS* s, UINT size) {
  return BOOL(SendMessage(w, WM_CAP_GET_STATUS, WPARAM(size), LPARAM(s)));
}
inline BOOL capCaptureGetSetup(HWND w, CAPTUREPARMS* p, UINT size) {
  return BOOL(SendMessage(w, WM_CAP_GET_SEQUENCE_SETUP, WPARAM(size), LPARAM(p)));
}
inline BOOL capCaptureSetSetup(HWND w, const CAPTUREPARMS* p, UINT size) {
  return BOOL(SendMessage(w, WM_CAP_SET_SEQUENCE_SETUP, WPARAM(size), LPARAM(p)));
}
// The size of the format record when `size` is 0, else the bytes copied.
inline DWORD capGetVideoFormat(HWND w, void* format, UINT size) {
  return DWORD(SendMessage(w, WM_CAP_GET_VIDEOFORMAT, WPARAM(size), LPARAM(format)));
}
inline BOOL capSetVideoFormat(HWND w, const void* format, UINT size) {
  return BOOL(SendMessage(w, WM_CAP_SET_VIDEOFORMAT, WPARAM(size), LPARAM(format)));
}
inline BOOL capPreview(HWND w, BOOL on) { return BOOL(SendMessage(w, WM_CAP_SET_PREVIEW, WPARAM(on), 0)); }
inline BOOL capOverlay(HWND w, BOOL on) { return BOOL(SendMessage(w, WM_CAP_SET_OVERLAY, WPARAM(on), 0)); }
inline BOOL capPreviewRate(HWND w, UINT ms) { return BOOL(SendMessage(w, WM_CAP_SET_PREVIEWRATE, WPARAM(ms), 0)); }
inline BOOL capPreviewScale(HWND w, BOOL on) { return BOOL(SendMessage(w, WM_CAP_SET_SCALE, WPARAM(on), 0)); }
inline BOOL capSetCallbackOnFrame(HWND w, CAPVIDEOCALLBACK f) {
  return BOOL(SendMessage(w, WM_CAP_SET_CALLBACK_FRAME, 0, reinterpret_cast<LPARAM>(f)));
}
inline BOOL capSetCallbackOnVideoStream(HWND w, CAPVIDEOCALLBACK f) {
  return BOOL(SendMessage(w, WM_CAP_SET_CALLBACK_VIDEOSTREAM, 0, reinterpret_cast<LPARAM>(f)));
}
inline BOOL capCaptureSequenceNoFile(HWND w) { return BOOL(SendMessage(w, WM_CAP_SEQUENCE_NOFILE, 0, 0)); }
inline BOOL capCaptureStop(HWND w) { return BOOL(SendMessage(w, WM_CAP_STOP, 0, 0)); }
inline BOOL capCaptureAbort(HWND w) { return BOOL(SendMessage(w, WM_CAP_ABORT, 0, 0)); }
inline BOOL capDlgVideoFormat(HWND w) { return BOOL(SendMessage(w, WM_CAP_DLG_VIDEOFORMAT, 0, 0)); }
inline BOOL capDlgVideoSource(HWND w) { return BOOL(SendMessage(w, WM_CAP_DLG_VIDEOSOURCE, 0, 0)); }
inline BOOL capDlgVideoDisplay(HWND w) { return BOOL(SendMessage(w, WM_CAP_DLG_VIDEODISPLAY, 0, 0)); }
