// BRXServer: the single TCP link of a process to the conference server.
// Requests wait for their replies; packets the server pushes go to callbacks
// that run on the library's reader thread and get the packet lent for the call.
#pragma once

#include "ServerPacket.h"
#include "plat/types.h"

// Posted to the owner window (wParam 0, lParam 0) once when the link breaks.
#ifndef WM_SERVER_DISCONNECTED
#define WM_SERVER_DISCONNECTED 11024
#endif

extern "C" {

// size = 8 + body length. The result is ignored.
typedef int (*ServerPushCallback)(const ServerPacket* packet, int size);
typedef int (*ServerDocCallback)(const ServerPacket* packet, int size);

void BRXServer_Init(HWND owner, const char* logFolder);
void BRXServer_SetInfo(const char* info);
// Stores the connect wait in seconds (below 3 or above 30 stored as 10); returns the argument.
int BRXServer_SetConnectWaitTime(int seconds);
// 1 when the link is up, 0 when it could not be opened.
int BRXServer_ConnectToServer(const char* host, int port);
int BRXServer_DisconnectFromServer();
ServerPushCallback BRXServer_SetCallbackFunc(ServerPushCallback callback);
ServerDocCallback BRXServer_SetCallbackFuncDoc(ServerDocCallback callback);
void BRXServer_StartAliveCheck();
// Sends `request`; when `wait` is not 0 waits up to `timeoutMs` for its reply,
// copied into `reply` (38,408 bytes). 1 sent (and answered when waiting), else 0.
int BRXServer_SendPacket(const ServerPacket* request, ServerPacket* reply, int wait, int timeoutMs);
// Copies the local host address text without a terminating zero; returns its length.
int BRXServer_GetLocalhostIP(char* buffer);

}  // extern "C"
