// The libraries and services that the session machinery starts, releases and
// asks, as one table of calls: the InterfaceManager's start and release steps,
// the relay calls and engine times of the peer keep-alive. The linked table
// calls BRXServer, the relay client and the file-encryption and polling
// libraries directly and the media engines through the exports bound by name
// (SessionLibraries.h; an absent export is skipped). The chat window table
// acts through the hooks it installs (ChatWindowService.h); the recorder
// holder and the file-sharing bridges belong to other parts of the client and
// do nothing here until those parts override them. Tests install a table that
// records every call.
#pragma once

#include <cstdint>

#include "BRXServer.h"
#include "PLMTRUDPorxy.h"
#include "plat/types.h"

class CWnd;

class SessionEngines {
 public:
  virtual ~SessionEngines() = default;

  // ----- transport
  virtual void BRXServer_Init(HWND owner, const char* logFolder);
  virtual void BRXServer_SetCallbackFunc(ServerPushCallback callback);
  virtual int PLMTRUDProxy_Init(HWND owner, const char* logFolder, int relayPort);
  virtual void PLMTRUDProxy_Release();
  virtual int PLMTRUDProxy_SetCallback(int channel, RelayReceiveCallback callback);
  virtual int PLMTRUDProxy_SendUDPPacket(int channel, const void* data, int length);
  // ----- media engines and camera
  virtual void PLMTVideo_Init(HWND owner, int mode);
  virtual int PLMTVideo_IsExist();
  virtual void PLMTVideo_Release();
  virtual int PLMTGAudio_Init(HWND owner);
  virtual void PLMTGAudio_Stop();
  virtual void PLMTGAudio_Release();
  virtual void QuickCam_Release();
  // Ticks of the last voice or video packet from a user (0: none), and of my
  // last sent voice packet (0 when unknown).
  virtual std::uint32_t PLMTGAudio_GetLastRcvTime(const char* userId);
  virtual std::uint32_t PLMTVideo_GetLastRcvTime(const char* userId);
  virtual std::uint32_t PLMTGAudio_GetGLocInfo();
  // ----- chat window table (ChatWindowService.h): registers its relay
  // callback (channel 4) / removes it and closes its windows
  virtual void AttachChatWindowTable();
  virtual void ReleaseChatWindowTable();
  // ----- screen recorder holder: 1 when loaded and initialised
  virtual int LoadRecorderLibrary(int recordCodec, int timeout);
  virtual void UnloadRecorderLibrary() {}
  // ----- outside libraries
  virtual int PLMTCrypt_SetMethod(int method, const char* key, int length);
  virtual int Polling_Init();
  virtual int Polling_Release();
  // ----- file-sharing bridges: a hidden child of `parent` with `mode` (1 and
  // 0); destroying one tells its helper program to quit. The linked table
  // acts through the transfer hooks the program installs.
  virtual void CreateFileSharingBridge(CWnd* parent, int mode);
  virtual void DestroyFileSharingBridge(int mode);
  virtual bool IsFileSharingBridgeConnected(int mode);
  // ----- the room window came or went: the bridges start and stop with it,
  // and the transfer windows opened from it close
  virtual void RoomWindowOpened(HWND window);
  virtual void RoomWindowClosed(HWND window);
};

// What the transfer part of the client (file-sharing bridges, file offers)
// installs at start-up for the linked table; unset hooks do nothing.
struct TransferHooks {
  void (*createBridge)(CWnd* parent, int mode) = nullptr;
  void (*destroyBridge)(int mode) = nullptr;
  bool (*bridgeConnected)(int mode) = nullptr;
  void (*roomWindowOpened)(HWND window) = nullptr;
  void (*roomWindowClosed)(HWND window) = nullptr;
};
TransferHooks& GetTransferHooks();

// The table in use: the linked one unless a test installed another.
SessionEngines& TheSessionEngines();
// `engines` (kept by the caller) or null for the linked table again.
void SetSessionEngines(SessionEngines* engines);
