// PLMTRUDPorxy: the relay client. One UDT link per process to the relay server,
// nine channels of packets to the conference, to an address or to a member,
// the member table and the traffic statistics.
#pragma once

#include "RelayChannel.h"
#include "RelayPacket.h"
#include "plat/types.h"

// Posted to the owner window (wParam 0, lParam 0) when the relay link dies.
#ifndef WM_RELAY_DISCONNECTED
#define WM_RELAY_DISCONNECTED 4702
#endif

extern "C" {

// Runs on the receive thread; sender id and payload are lent for the call.
typedef int (*RelayReceiveCallback)(const char* senderId, const void* payload, int length);
// direction 0 sent, 1 received; bytes = packet size - 34.
typedef void (*RelayTrafficCallback)(int direction, int channel, int bytes);

int PLMTRUDProxy_Init(HWND owner, const char* logFolder, int relayPort);
void PLMTRUDProxy_Release();
void PLMTRUDProxy_UseRTPHeader(int flag);
int PLMTRUDProxy_SetCallback(int channel, RelayReceiveCallback callback);
void PLMTRUDProxy_SetSelfInfo(const char* userId, int exchangeType);
void PLMTRUDProxy_SetExchangeType(int type);
int PLMTRUDProxy_GetExchangeType();
void PLMTRUDProxy_SetEXSWExUser(const char* userId);
void PLMTRUDProxy_RemoveRmtFromConfAudio(const char* userId);
int PLMTRUDProxy_GetNATInfo(const char* server, char* publicAddress, int* publicPort);
int PLMTRUDProxy_GetNATInfoAudio(const char* server, char* publicAddress, int* publicPort);
int PLMTRUDProxy_ConfJoin(int conferenceId);
int PLMTRUDProxy_ConfJoinAudio(int conferenceId);
int PLMTRUDProxy_ConfExit();
int PLMTRUDProxy_ConfExitAudio();
int PLMTRUDProxy_SendUDPPacket(int channel, const void* data, int length);
int PLMTRUDProxy_SendUDPPacketDx(int channel, const char* address, int port, const void* data, int length);
int PLMTRUDProxy_SendUDPPacketByID(int channel, const char* userId, const void* data, int length);
int PLMTRUDProxy_GetLocalIP(char* address);
void PLMTRUDProxy_UseSendQueue(int flag);
void PLMTRUDProxy_Logout();

int PLMTRUDProxy_AddRmtInConf(const char* userId, const char* localAddress, int localPort, const char* natAddress,
                              int natPort, int sameNat, int serverRelay);
int PLMTRUDProxy_AddRmtInConfAudio(const char* userId, const char* localAddress, int localPort,
                                   const char* natAddress, int natPort, int sameNat, int serverRelay);
void PLMTRUDProxy_RemoveRmtFromConf(const char* userId);
void PLMTRUDProxy_SetUseExchangeServer(const char* userId);
int PLMTRUDProxy_IsReceivedPacket(const char* userId);
RelayTrafficCallback PLMTRUDProxy_SCBNetworkStatus(RelayTrafficCallback callback);
void PLMTRUDProxy_ShowDebug();

}  // extern "C"
