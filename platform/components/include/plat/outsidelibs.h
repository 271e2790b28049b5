// The least form of the polling library (Polling) the main client binds to:
// every call is accepted, answers success and is recorded in a call log that
// tests read. The file-encryption library is the real one (PLMTCrypt.h);
// CryptMethod and CryptKey read what it holds.
#pragma once

#include <string>
#include <vector>

#include "PLMTCrypt.h"
#include "plat/types.h"

extern "C" {

int Polling_Init();
int Polling_Release();
// A poll, or a poll's result, shown for `owner`. Return 1.
int Polling_CreatePolling(const char* poll, const char* kind, HWND owner);
int Polling_CreatePollingResult(const char* poll, HWND owner);

}  // extern "C"

namespace plat::outside {

// The calls seen so far, one text each ("Polling_Init", "PLMTCrypt_SetMethod 0 10", ...).
std::vector<std::string> CallLog();
void ClearCallLog();
// What PLMTCrypt_SetMethod holds (-1 and empty before it).
int CryptMethod();
std::string CryptKey();
// Polling_Init seen and no Polling_Release after it.
bool PollingActive();

}  // namespace plat::outside
