// PLMTDCkr: the device check. A three-step wizard in which the user picks and
// tries the microphone, the speaker and the camera, and a silent microphone
// level meter.
//
// PLMTDCkr_ChcekDevice runs the wizard modally on the caller's window thread
// and writes the chosen values back into the caller's variables only when the
// user ends it with "Finish". Volumes come and go in the scale 0..255.
//
// The level meter reports 0..100 to the AudioLevelCallback on the thread of
// the window given to PLMTDCkr_StartDecibelCheck; one check per process.
#pragma once

#include "plat/types.h"

extern "C" {

typedef void (*AudioLevelCallback)(int level);

void PLMTDCkr_ChcekDevice(HWND parent, int* cameraIndex, int* width, int* height, int* waveIn, int* waveOut,
                          int* micVolume, int* spkVolume, int* autoStart, int showAutoStartBox, int captureMode,
                          int useVoiceEngine);
// 1 when the check started (also when no level will come because the
// microphone could not be opened); 0 when one runs already or its window
// could not be made.
int PLMTDCkr_StartDecibelCheck(HWND parent);
void PLMTDCkr_StopDecibelCheck();
// Stores the callback (null clears it) and returns it.
AudioLevelCallback PLMTDCkr_SetCallbackAudiiLevel(AudioLevelCallback callback);

}  // extern "C"
