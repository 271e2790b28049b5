// Free functions of the main client between its windows and the platform:
// fonts and text, transparent bitmaps, the program icon behind a window,
// video resolution codes, the media status report, peer routes, the codec
// chooser, the driver installers, the notify sound, filler texts and the
// document-view switch.
#pragma once

#include <functional>
#include <string>

#include "plat/afx.h"

// ----- fonts and drawing
int CreatePointFont(CFont* font, LPCTSTR face, int pointSize, BOOL bold);
void DrawTextArial(HDC dc, LPCTSTR text, RECT* rect, COLORREF colour, UINT flags, int pointSize, BOOL bold);
int DrawBitmapFile(LPCTSTR path, HDC dc, int x, int y, COLORREF transparent);
// Draws `bitmap` at (x, y) in its own size, leaving the target untouched where
// the bitmap has the transparent colour. 0 when an object is missing.
int DrawTransparentBitmap(HBITMAP bitmap, HDC dc, int x, int y, COLORREF transparent);
HICON GetWindowProcessIcon(HWND window, int* found);

// ----- video resolution codes (1 176x144, 2 320x240, 3 640x480, 4 1280x720)
int GetResolutionCode(int width, int height);
int GetResolutionCodeSd(int width, int height);
void ResolutionFromCode(int code, int* width, int* height);
int IsVideoSizeSupported(int device, int width, int height);
int ReportMediaStatus();

// ----- peers
int GetPeerRoute(LPCTSTR peerId, LPCTSTR myPublic, LPCTSTR myPrivate, LPCTSTR peerPublic, LPCTSTR peerPrivate,
                 int* relay);
int NeedsRelayByRole(LPCTSTR peerId);
int NeedsRelayByList(LPCTSTR peerId);

// The server-option switches these functions test. Their positions in the
// server's option lists belong to the conference session, which sets them
// after each server options reply.
struct MediaOptionSwitches {
  bool relayMonitorsAndSupporters = false;
  bool relayList = false;
  bool liveStreaming = false;
  bool liveRecording = false;
};
MediaOptionSwitches& TheMediaOptionSwitches();

// ----- codecs and installers
struct CodecSettings {
  LONG size = 0;
  DWORD flags = 0;
  DWORD type = 0;
  DWORD handler = 0;
  LONG quality = 0;
  char description[128] = {};
};
int ChooseVideoCodec(HWND owner, DWORD type, DWORD handler, LONG quality, CodecSettings* out);
int GetCodecInfo(DWORD type, DWORD handler, void* info);
int InstallVirtualCamera();
int InstallScreenCaptureHelper();
// Plays the notify sound of edition 59 ("sound\\sound2.wav" of the program
// folder) through the installed player; nothing for other editions.
void PlayNotifySound();
// The sound output: plays a wave file without waiting for its end.
using NotifySoundPlayer = std::function<void(const std::string& wavPath)>;
void SetNotifySoundPlayer(NotifySoundPlayer player);

// ----- other
const char* PickFillerText();
void ReadDfvControlSetting();
int IsDfvControlUsed();
