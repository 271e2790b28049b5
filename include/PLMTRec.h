// PLMTRec: records a rectangle of the screen into an AVI file of one video
// stream, compressed through the codec manager, at a fixed frame rate with
// the cursor drawn in. Create a capture, set it up, start, pause/resume,
// stop, destroy. While it records, a screen thread grabs frames on a time
// grid of the platform clock (paused time left out) and a writer thread
// writes them at the positions of their grid times, so frames that could not
// be grabbed in time leave empty positions and the video keeps real time.
//
// Every export takes a capture handle (except IRecCreateCapture and
// IRecGetLastErrorMsg); a missing, destroyed or made-up handle gives false /
// 0, and IRecGetLastError of it gives 3. The exports of one capture are
// called from one thread at a time.
#pragma once

#include "plat/types.h"

// RecCaptureState
#define REC_STATE_NONE 0
#define REC_STATE_STARTING 1
#define REC_STATE_RECORDING 2
#define REC_STATE_PAUSED 3
#define REC_STATE_STOPPING 5
#define REC_STATE_IDLE 6

// Last error codes (texts from IRecGetLastErrorMsg).
#define REC_ERROR_NONE 0
#define REC_ERROR_SCREEN_DEPTH 1
#define REC_ERROR_NO_HANDLE 3
#define REC_ERROR_AUDIO_DEVICE 12
#define REC_ERROR_AUDIO_WRITE 14
#define REC_ERROR_VIDEO_WRITE 15
#define REC_ERROR_UNSUPPORTED 16
#define REC_ERROR_FILE_OPEN 17
#define REC_ERROR_FILE_WRITE 18
#define REC_ERROR_VFW_VERSION 19

extern "C" {

HANDLE IRecCreateCapture(int unused);
BOOL IRecDestroyCapture(HANDLE capture);
BOOL IRecStart(HANDLE capture);
BOOL IRecStop(HANDLE capture);
BOOL IRecPause(HANDLE capture);
BOOL IRecResume(HANDLE capture);
BOOL IRecSetAudioDevice(HANDLE capture, int device);
BOOL IRecSetVideoDevice(HANDLE capture, int device);
// type 0: the rectangle or the whole screen; 1: the window's rectangle, the
// cursor offset its corner; 2: the rectangle or the whole screen, the cursor
// offset the rectangle's corner. An empty rectangle (right <= left or bottom
// <= top) or another type is refused and the area kept.
BOOL IRecSetScreenInput(HANDLE capture, int type, HWND window, const RECT* rect);
BOOL IRecSetRecordCursor(HANDLE capture, BOOL on);
BOOL IRecSetRecordLogo(HANDLE capture, BOOL on);
BOOL IRecSetCustomCursor(HANDLE capture, HCURSOR cursor);
BOOL IRecSetCustomLogo(HANDLE capture, HBITMAP logo, int position);
int IRecGetCaptureState(HANDLE capture);
DWORD IRecGetCaptureFrames(HANDLE capture);
DWORD IRecGetDuration(HANDLE capture);
// A path of 260 characters or more is refused and the name kept.
BOOL IRecSetFileName(HANDLE capture, const char* path);
// Frames per second 0 is refused.
BOOL IRecSetAviOptions(HANDLE capture, DWORD framesPerSecond, int quality, int keyFrameEvery);
BOOL IRecSetAviVideoCodec(HANDLE capture, DWORD code, int quality);
// Frames per second become 1000 / frameIntervalMs; an interval outside
// 1..1,000 is refused and nothing changes.
BOOL IRecSetAviVideoCodecProperty(HANDLE capture, DWORD streamType, DWORD handler, int keyFrameEvery, int quality,
                                  int frameIntervalMs, DWORD flags);
BOOL IRecSetAviAudioCodec(HANDLE capture, DWORD kind);
BOOL IRecSetAviAudioCodecs(HANDLE capture, DWORD kind, DWORD channelsOrRate, DWORD bitsOrByteRate, DWORD sampleRate);
int IRecGetLastError(HANDLE capture);
// The text of an error code; null for codes without one.
const char* IRecGetLastErrorMsg(int code);

}  // extern "C"
