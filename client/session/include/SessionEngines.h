// The libraries and services that the InterfaceManager starts at creation and
// releases at destruction, as one table of calls. The linked table calls the
// libraries this build has (BRXServer, the relay client, the file-encryption
// and polling libraries); the media engines, the chat window table, the
// recorder holder, the file-sharing bridges and the camera control belong to
// other parts of the client and are reached through this table once they
// exist (until then the linked table does nothing for them). Tests install a
// table that records every call.
#pragma once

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
  // ----- media engines and camera
  virtual int PLMTVideo_Init(HWND owner, int mode);
  virtual int PLMTVideo_IsExist() { return 0; }
  virtual void PLMTVideo_Release() {}
  virtual int PLMTGAudio_Init(HWND owner);
  virtual void PLMTGAudio_Stop() {}
  virtual void PLMTGAudio_Release() {}
  virtual void QuickCam_Release() {}
  // ----- chat window table: registers its relay callback (channel 4) / removes
  // it and closes its windows
  virtual void AttachChatWindowTable() {}
  virtual void ReleaseChatWindowTable() {}
  // ----- screen recorder holder: 1 when loaded and initialised
  virtual int LoadRecorderLibrary(int recordCodec, int timeout);
  virtual void UnloadRecorderLibrary() {}
  // ----- outside libraries
  virtual int PLMTCrypt_SetMethod(int method, const char* key, int length);
  virtual int Polling_Init();
  virtual int Polling_Release();
  // ----- file-sharing bridges: a hidden child of `parent` with `mode` (1 and
  // 0); destroying one tells its helper program to quit
  virtual void CreateFileSharingBridge(CWnd* /*parent*/, int /*mode*/) {}
  virtual void DestroyFileSharingBridge(int /*mode*/) {}
};

// The table in use: the linked one unless a test installed another.
SessionEngines& TheSessionEngines();
// `engines` (kept by the caller) or null for the linked table again.
void SetSessionEngines(SessionEngines* engines);
