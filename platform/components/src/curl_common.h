// Options every web transfer of this module shares.
#pragma once

#include <curl/curl.h>

namespace plat {

// Initialises libcurl once for the process.
void InitCurlOnce();
// http and https only (also after redirects), redirects followed, no signals,
// and the connect time-out and low-speed limit of plat::GetDownloadLimits().
void SetWebTransferOptions(CURL* curl, const char* url);

}  // namespace plat
