// libScreenCam: the screen codec library. A capture object records a rectangle
// of the screen into an AVI file: a capture thread of its own grabs frames on
// a time grid of the platform clock (paused time left out), codes them
// through the codec manager with the capture's codec, key-frame rate, data
// rate, quality and state, and writes each at the position of its grid time,
// so grabs that came too late leave empty positions and the file keeps time.
//
// Every call takes the capture object first (a handle of the platform's handle
// table; a destroyed or made-up one is refused with 0). Setters answer non-zero
// when they took the value, 0 with a last error of 2 (invalid parameter)
// otherwise. Settings are read at CamStartCapture; the recorder owns them.
//
// Capture states (CamGetCaptureState):
//   0 ready (never started), 2 capturing, 3 paused, 5 stopping (the capture
//   thread is finishing the file), 8 stopped: the file is complete, or the
//   capture failed (CamGetLastError tells). A capture may start again from 0
//   or 8.
//
// Kept without effect here: layered windows (always captured), cursor and
// click highlights, capture mode, boost priority, hiding, panning and opacity
// of the capture rectangle, the optimal frame rate, the file save dialog, the
// audio callback, interleaving and the separate audio file. Audio source 0
// (none) is the only one.
#pragma once

#include "plat/gdi.h"

// Last errors (CamGetLastError).
#define CAM_ERROR_NONE 0
#define CAM_ERROR_INVALID_STATE 1
#define CAM_ERROR_INVALID_PARAMETER 2
#define CAM_ERROR_TEMP_FOLDER 3
#define CAM_ERROR_OUTPUT_FILE 4
#define CAM_ERROR_INVALID_INPUT 5
#define CAM_ERROR_NO_VIDEO_CALLBACK 6
#define CAM_ERROR_RESOURCES 8
#define CAM_ERROR_FILE_OPEN 10
#define CAM_ERROR_FILE_WRITE 11
#define CAM_ERROR_CODEC_OPEN 20
#define CAM_ERROR_CODEC_FORMAT 21
#define CAM_ERROR_COMPRESSION 23

#define CAM_STATE_READY 0
#define CAM_STATE_CAPTURING 2
#define CAM_STATE_PAUSED 3
#define CAM_STATE_STOPPING 5
#define CAM_STATE_STOPPED 8

// Input kinds (CamSetInput).
#define CAM_INPUT_SCREEN 0      // the whole screen
#define CAM_INPUT_RECTANGLE 2   // a rectangle of the screen; the window owns the dialogs

// Output kinds (CamSetOutput).
#define CAM_OUTPUT_CALLBACK 0   // raw frames to the video callback, no file
#define CAM_OUTPUT_AVI_FILE 1

extern "C" {

// A raw frame (the capture's format, bottom-up) for output 0.
using CamVideoCallback = void (*)(void* user, const BITMAPINFOHEADER* format, const void* bits, LONG position);
using CamAudioCallback = void (*)(void* user, const void* samples, LONG bytes);
using CamCompressedVideoCallback = void (*)(void* user, const void* data, LONG bytes, BOOL keyFrame);

// A capture object recording with that codec (FourCC, 0: "MP43") and quality
// (0..10,000); null when the codec is unknown or the quality out of range.
HANDLE CamCreateCapture(DWORD codec, int quality);
// Stops a running capture first (waiting for its file) and frees it.
BOOL CamDestroyCapture(HANDLE capture);

BOOL CamSetInput(HANDLE capture, int kind, HWND window, int left, int top, int right, int bottom);
BOOL CamSetOptimalCaptureFrameRate(HANDLE capture, BOOL on);
BOOL CamSetOptimalFrameRateProperties(HANDLE capture, int maxFrames, int minFrames, int percent, int periodMs);
// `frames` per `per` units of `unitSeconds` seconds (all > 0).
BOOL CamSetCaptureFrameRate(HANDLE capture, int frames, int per, int unitSeconds);
BOOL CamSetStartPaused(HANDLE capture, BOOL on);
BOOL CamSetCaptureLayeredWindows(HANDLE capture, BOOL on);
BOOL CamSetCursorHighlight(HANDLE capture, BOOL on);
BOOL CamSetClickHighlight(HANDLE capture, int button, BOOL on);  // buttons 0..2
BOOL CamSetCaptureMode(HANDLE capture, int mode);
BOOL CamSetVideoCallback(HANDLE capture, CamVideoCallback callback, void* user);
BOOL CamSetAudioCallback(HANDLE capture, CamAudioCallback callback, void* user);
BOOL CamSetCompressedVideoCallback(HANDLE capture, CamCompressedVideoCallback callback, void* user);
BOOL CamSetRecordCursor(HANDLE capture, BOOL on);
BOOL CamSetBoostPriority(HANDLE capture, BOOL on);
// On: the frame's sides are rounded down to even numbers.
BOOL CamSetRoundFrameSize(HANDLE capture, BOOL on);
BOOL CamSetHideCaptureRectangle(HANDLE capture, BOOL on);
BOOL CamSetCaptureRectanglePan(HANDLE capture, BOOL on);
BOOL CamSetOutput(HANDLE capture, int output);
BOOL CamSetAudioSource(HANDLE capture, int source);  // 0 only
BOOL CamSetAudioCaptureDevice(HANDLE capture, int device);
// Folders and names below 260 bytes.
BOOL CamSetTempFolderA(HANDLE capture, const char* folder);
// Copies the folder (and its zero) when it fits in `size` bytes.
BOOL CamGetTempFolderA(HANDLE capture, char* folder, int size);
BOOL CamSetFileSaveDialog(HANDLE capture, BOOL on);
BOOL CamSetFileSaveDialogOwnerWindow(HANDLE capture, HWND owner);
BOOL CamSetFileNameA(HANDLE capture, const char* path);
BOOL CamSetSaveAudioFile(HANDLE capture, BOOL on);
BOOL CamSetAviInterleave(HANDLE capture, int kind, int every);
// Off: the file plays at the capture rate.
BOOL CamSetAviCustomPlaybackFrameRate(HANDLE capture, BOOL on);
BOOL CamSetAviPlaybackFrameRate(HANDLE capture, int frames, int per, int unitSeconds);
// Codec FourCC; the codec is opened at CamStartCapture (error 20 when it cannot be).
BOOL CamSetAviVideoCodec(HANDLE capture, DWORD codec);
BOOL CamGetAviVideoCodec(HANDLE capture, DWORD* codec);
// A key frame every N frames (0: the codec's default).
BOOL CamSetAviKeyframeRate(HANDLE capture, int every);
BOOL CamGetAviKeyframeRate(HANDLE capture, int* every);
// Kilobytes per second (0: constant quality).
BOOL CamSetAviDataRate(HANDLE capture, int kilobytesPerSecond);
BOOL CamGetAviDataRate(HANDLE capture, int* kilobytesPerSecond);
// 0..10,000.
BOOL CamSetAviQuality(HANDLE capture, int quality);
BOOL CamGetAviQuality(HANDLE capture, int* quality);
// The codec's state block (ICSetState's bytes), applied at the start before the
// settings above; null or 0 bytes: none. The codec checks it at the start.
BOOL CamSetAviVideoCodecState(HANDLE capture, const void* state, int bytes);
// With a null buffer *bytes receives the size; else the block is copied when
// it fits in *bytes (which receives the size).
BOOL CamGetAviVideoCodecState(HANDLE capture, void* state, int* bytes);
BOOL CamSetCaptureRectangleOpacity(HANDLE capture, int percent);

BOOL CamStartCapture(HANDLE capture);
BOOL CamPauseCapture(HANDLE capture);
BOOL CamResumeCapture(HANDLE capture);
// Asks the capture thread to stop and returns; the state reaches 8 once the
// file is complete.
BOOL CamStopCapture(HANDLE capture);
int CamGetCaptureState(HANDLE capture);
int CamGetLastError(HANDLE capture);

}  // extern "C"
