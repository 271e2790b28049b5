// PLMTVideo: the conference video. Captures the local camera, codes it and
// sends it on relay channel 2; receives, reassembles, decodes and paints the
// video of up to 42 other members into views in the host's windows.
//
// Exports are called on the host's window thread. Without a main window
// (before PLMTVideo_Init, after PLMTVideo_Release) every export except the
// settings setters does nothing and returns 0, -1 or nothing.
#pragma once

#include "VideoPacket.h"
#include "plat/types.h"

#ifndef WM_NO_KEY_FRAME
#define WM_NO_KEY_FRAME 2804  // wParam 0, lParam the user id (valid until PLMTVideo_Release)
#endif

#pragma pack(push, 1)
struct VideoDriverInfo {
  std::uint32_t deviceIndex;
  char name[256];          // at most 255 bytes, cut on a character boundary
  char description[256];   // at most 255 bytes, cut on a character boundary
};
#pragma pack(pop)

extern "C" {

typedef void (*VideoDebugCallback)(const char* senderId);

void PLMTVideo_Init(HWND parent, int captureMode);
void PLMTVideo_Release();
int PLMTVideo_Start();
void PLMTVideo_Stop();
void PLMTVideo_WorkStop();
void PLMTVideo_SetSelfInfo(const char* userId, const char* alias, const char* serverAddress, const char* logFolder,
                           int drawMode);
void PLMTVideo_UpdateLocAlias(const char* alias);
void PLMTVideo_UpdateRmtAlias(const char* userId, const char* alias);
int PLMTVideo_SetQuality(int quality);
int PLMTVideo_SetFPS(int fps);
int PLMTVideo_SetDataSend(int send, int ignored);
int PLMTVideo_SetPlayOption(int keyFrameGate, int keyFrameInterval);
int PLMTVideo_SetPktSleepTime(int milliseconds);
void PLMTVideo_SetUseRmtThread(int flag);
void PLMTVideo_SetCodec(int codec);
int PLMTVideo_Option(int value);
void PLMTVideo_StartRec();
void PLMTVideo_StopRec();
VideoDebugCallback PLMTVideo_SetDebugCallback(VideoDebugCallback callback);
int PLMTVideo_ShowMainAlias(int show);
void PLMTVideo_ShowAll(int index, int value);
int PLMTVideo_ShowRmtVideo(const char* userId, int show);
void PLMTVideo_PauseLocVideo(int pause);
void PLMTVideo_PauseRmtVideo(const char* userId, int pause);
int PLMTVideo_PlayLocVideo(int ignored);
int PLMTVideo_PlayRmtVideo(int ignored1, int ignored2);
int PLMTVideo_ShowDebugWindow();
void PLMTVideo_ShowLocExternView(int ignored);
void PLMTVideo_SetLocIPAddress(int ignored);
void PLMTVideo_SetShowExternVideo(int ignored);
void PLMTVideo_ShowRmtExternView(int ignored1, int ignored2);
void PLMTVideo_SetConnectType(int ignored1, int ignored2);
void PLMTVideo_SetAudioPktStatus(int ignored1, int ignored2, int ignored3, int ignored4);
int PLMTVideo_AddRmt(const char* userId, const char* alias, int watchKeyFrame, HWND notifyWindow, int watchSeconds);
void PLMTVideo_RemoveAtRmt(const char* userId);
int PLMTVideo_AddLoc(HWND parent, int left, int top, int right, int bottom, int option, int caption);
void PLMTVideo_RemoveAtLoc(int view);
void PLMTVideo_LocMovePos(int view, int left, int top, int right, int bottom);
int PLMTVideo_AddRmtView(const char* userId, HWND parent, int left, int top, int right, int bottom, int option,
                         int caption);
void PLMTVideo_RemoveAtRmtView(const char* userId, int view);
void PLMTVideo_RmtMovePos(const char* userId, int view, int left, int top, int right, int bottom);
void PLMTVideo_RefreshAlias();
void PLMTVideo_RefreshAliasEx(const char* userId, int view, int local);
void PLMTVideo_GetVideoRes(const char* userId, int* width, int* height, int local);
int PLMTVideo_GetPktLosePercent(const char* userId, unsigned* frames, int* lost);
DWORD PLMTVideo_GetLastRcvTime(const char* userId);
int PLMTVideo_GetDriverCount();
int PLMTVideo_GetDriverInfo(int index, VideoDriverInfo* out);
int PLMTVideo_GetDriverName(int index, char* out);
int PLMTVideo_IsExist();
int PLMTVideo_IsExistEx(const char* deviceName);
void PLMTVideo_GetSupportedSize();
int PLMTVideo_GetSupportedFormatCount(int row);
int PLMTVideo_GetSupportedFormat(int row, int column, int* width, int* height);
int PLMTVideo_IsSupportedSize(int row, int width, int height);
int PLMTVideo_StartCapture(int roomKey, int device, int width, int height);
void PLMTVideo_StopCapture();
int PLMTVideo_StartPreview(HWND parent, int device, int width, int height);
int PLMTVideo_Resolution(int width, int height);
int PLMTVideo_VideoFormat(int* width, int* height);
int PLMTVideo_VideoSource();
int PLMTVideo_SnapShort(const char* userId, VideoFormatRecord* formatOut, void* bitsOut, int* sizeOut);

}  // extern "C"
