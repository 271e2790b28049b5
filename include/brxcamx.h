// brxcamx: the camera capture library. Device and format lists, a preview
// graph that hands every frame as a 24-bit bottom-up RGB bitmap to a callback,
// recording to AVI files, and the devices' own configuration dialogs.
//
// All exports are called on the caller's window thread. The frame callback
// runs on the capture graph's streaming thread; both of its pointers are lent
// for the call only (biSizeImage is the byte count of the pixel buffer).
// Failures are shown in message boxes once RPL_Initialize has run.
#pragma once

#include "plat/gdi.h"
#include "plat/types.h"

extern "C" {

typedef void (*RplFrameCallback)(BITMAPINFOHEADER* format, BYTE* pixels);

int RPL_Initialize(HWND parent, UINT id);
int RPL_Finalize();
// Writes the names of the devices' configuration dialogs, each followed by "|",
// into `names` (at most 100 bytes with the terminator, whole names only) and
// returns how many it wrote; -1 while a device is selected already.
int RPL_SelectDevices(int videoDevice, int audioDevice, char* names);
void RPL_UnselectDevices();
void RPL_ReleaseDevices();
void RPL_SetCapFile(const char* path);
void RPL_SetPreviewParent(HWND window);
void RPL_ShowPreviewWindow(int show);
int RPL_VCodecExistence();
int RPL_ACodecExistence();
void RPL_StartPreview(INT_PTR reserved, double frameRate, RplFrameCallback callback);
void RPL_StopPreview();
void RPL_StartCapture(double frameRate, RplFrameCallback callback);
void RPL_StartCaptureEx(const char* videoCompressor, int reserved, double frameRate, RplFrameCallback callback);
void RPL_StopCapture();
void RPL_ShowVideoCodecList();
void RPL_ShowAudioCodecList();
// Device names, each followed by "|" (at most 1,024 bytes with the terminator,
// whole names only); the result is the number of names written.
int RPL_EnumVideoDev(char* names);
int RPL_EnumAudioDev(char* names);
// Format records "width\x01height\x01subtype\x02" of a device (at most 4,096
// bytes with the terminator, whole records only); the result is their number.
int RPL_EnumVideoResolution(int videoDevice, char* formats);
int RPL_DumpGraph();
void RPL_SetPreviewRect(int x, int y, int width, int height);
void RPL_GetPreviewRect(int* x, int* y, int* width, int* height);
int RPL_SetVideoFormat(int width, int height);
void RPL_ShowVideoConfigDialog(int index, HWND parent);

}  // extern "C"
