// BRXRecoder: records a rectangle of the screen into an AVI file through the
// screen codec library (libScreenCam). One recorder per process, made by
// BRXRecorder_Init and destroyed by BRXRecorder_Release; without it every
// export does nothing and answers 0. All exports run on the caller's thread.
// The main client loads the library at run time and finds these by name.
#pragma once

#include "plat/types.h"

extern "C" {

// 0 when a recorder exists already or the screen codec library refuses the
// capture object (codec FourCC, quality); 1 otherwise.
int BRXRecorder_Init(int codec, int quality);
void BRXRecorder_Release();
// Codec 0 records with "MP43". An AVI path of 260 bytes or more fails. When
// the capture does not start, a message box tells why.
BOOL BRXRecorder_StartRecord(HWND window, const char* aviPath, int left, int top, int right, int bottom,
                             int framesPerSecond, DWORD codec, int quality, BOOL recordCursor);
// Returns once the file is finished, pumping the caller's messages while it
// waits, or after 60 s at most.
void BRXRecorder_StopRecord();
void BRXRecorder_PauseRecord();
void BRXRecorder_ResumeRecord();
// Shows the compressor chooser: 1 with the chosen codec written to *codec, 0
// when cancelled or failed (settings unchanged).
int BRXRecorder_VideoSetup(DWORD* codec, int unused);
// 1 with the codec's description (at most 511 bytes and the zero), 0 when
// the codec cannot be opened.
int BRXRecorder_GetSelectedCodecName(char* buffer);

}  // extern "C"
