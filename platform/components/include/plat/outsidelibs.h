// The least form of two outside libraries the main client binds to: the
// file-encryption library (PLMTCrypt) and the polling library (Polling).
// Every call is accepted, answers success and is recorded in a call log that
// tests read; PLMTCrypt_SetMethod keeps the method and the key it was given.
// A key never enters the call log (only its length does).
#pragma once

#include <string>
#include <vector>

#include "plat/types.h"

extern "C" {

// Keeps `method` and the first `length` bytes of `key` (none for a null key
// or a length below 1). Returns 1.
int PLMTCrypt_SetMethod(int method, const char* key, int length);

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
// What PLMTCrypt_SetMethod holds.
int CryptMethod();
std::string CryptKey();
// Polling_Init seen and no Polling_Release after it.
bool PollingActive();

}  // namespace plat::outside
