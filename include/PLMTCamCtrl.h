// PLMTCamCtrl: pan, tilt and zoom of a camera head. It controls the last
// video capture device whose name contains "QuickCam": immediate relative
// moves on the caller's thread, a queue of moves that a worker thread carries
// out, walks to the end of a range, a home position and a completion callback.
//
// Results: 0, or 0x800700AA (busy) while the worker runs. Without an instance
// (QuickCam_Initial) or without a found camera every export returns 0 (or
// nothing) and touches no device.
#pragma once

#include "plat/types.h"

extern "C" {

// Called on the worker thread when it ends: cancelled is 1 when QuickCam_Stop
// ended it before its last move.
typedef void (*QuickCamCompletion)(unsigned int cancelled, unsigned long value1, unsigned long value2);

// 1 when the last step for the last device listed succeeded (an empty list
// gives 1), 0 when it failed or the instance could not be made, or the
// negative error of the device enumerator.
HRESULT QuickCam_Initial();
void QuickCam_Release();
int QuickCam_IsLPDevice();
HRESULT QuickCam_MoveOrigin();
HRESULT QuickCam_OffsetPanCW(long step);
HRESULT QuickCam_OffsetTiltCW(long step);
HRESULT QuickCam_OffsetZoom(long step);
void QuickCam_CallbackCmpleted(QuickCamCompletion callback, unsigned long value1, unsigned long value2);
HRESULT QuickCam_MovePanCW(int towardMinimum);
HRESULT QuickCam_MoveTiltCW(int towardMaximum);
HRESULT QuickCam_Zoom(int down);
HRESULT QuickCam_InitialStack();
HRESULT QuickCam_PushPanCW(long step);
HRESULT QuickCam_PushTiltCW(long step);
HRESULT QuickCam_PushZoom(long step, int negate);
HRESULT QuickCam_Start();
void QuickCam_Stop();

}  // extern "C"
