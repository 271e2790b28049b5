// NicInfo: the host's network adapters, asked by adapter number (0 to count - 1).
// Every text answer shares one buffer, valid until the next text call.
#pragma once

extern "C" {

int NicInfo_Create();
void NicInfo_Release();
int NicInfo_GetAdapterCount();
int NicInfo_IsAdapters();
int NicInfo_IsDhcpUsed(int adapter);
const char* NicInfo_GetDchpAddr(int adapter);
long long NicInfo_GetLeaseObtained(int adapter);
long long NicInfo_GetLeaseExpired(int adapter);
int NicInfo_IsWinsUsed(int adapter);
const char* NicInfo_GetPrimaryWinsServer(int adapter);
const char* NicInfo_GetSecondaryWinsServer(int adapter);
const char* NicInfo_GetIpAddr(int adapter);
const char* NicInfo_GetSubnetForIpAddr(int adapter);
const char* NicInfo_GetGatewayAddr(int adapter);
const char* NicInfo_GetDnsAddr(int adapter, int n);
const char* NicInfo_GetAdapterDescription(int adapter);
const char* NicInfo_GetAdapterAddress(int adapter);
unsigned int NicInfo_GetAdapterIndex(int adapter);
int NicInfo_ReleaseAddress(int adapter);
int NicInfo_RenewAddress(int adapter);
// Address and gateway of the adapter with the lowest index; buffers of at least 16 characters.
int NicInfo_GetPrimaryShortInfo(char* address, char* gateway);

}  // extern "C"
