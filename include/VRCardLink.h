// VRCardLink: the bridge between the virtual studio and a capture card. It
// lists the cards, starts and stops a card's video input (NTSC, 8-bit
// Y'CbCr 4:2:2), converts every frame into a 24-bit picture and a Y U V
// picture handed to one registered callback, and keys the studio's presenter
// picture over a background colour.
//
// Frames are converted and delivered on the card driver's thread; the
// pictures are lent for the call only. Once VRCardLink_SetVideoConvertedCallback
// (null) or VRCardLink_Stop has returned, no delivery begins.
#pragma once

#include "plat/types.h"

extern "C" {

// 24-bit picture (B, G, R), Y U V picture (Y, U, V), both width x height x 3
// bytes, top row first.
typedef void (*VRCardLinkConvertedCallback)(unsigned char* picture, unsigned char* yuv, int width, int height,
                                            void* context);

// Lists the cards (appending); negative when there is no card driver, else
// the result of the last model-name query, 0 when no card is listed.
HRESULT VRCardLink_Initial();
void VRCardLink_Release();
int VRCardLink_GetDeviceCount();
// 1, or 0 for a device outside 0..count-1.
int VRCardLink_DeviceInit(int device, int width, int height);
// The input's start result (0 or more on success), 0 for a device outside
// 0..count-1; a failing start takes down what it set up.
HRESULT VRCardLink_Start(int device, int unused);
// 1, or 0 for a device outside 0..count-1.
int VRCardLink_Stop(int device, int removeCallback);
void VRCardLink_SetVideoConvertedCallback(void* callback, void* context);
// Crops width x height from column 40 and row 3 of the sources (sourceWidth
// pixels a row, 3 bytes each) into bottom-up pictures: plainOut the camera's
// pixels, keyedOut with the blue backdrop (U > 130 and U - V > tolerance - 5,
// or G = 0) replaced by the background COLORREF. Sources smaller than the
// crop, or sizes not positive, write nothing.
void VRCardLink_MakeBothImage(char* plainOut, char* keyedOut, int width, int height, unsigned char* camera,
                              unsigned char* key, int sourceWidth, int sourceHeight, int tolerance,
                              unsigned long background);

}  // extern "C"
