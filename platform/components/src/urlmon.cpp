/*
 * Downloads one address into a file with curl and reports start, progress and end to an optional
 * callback. Data goes into a sibling file ending in ".part", which is renamed to the target only
 * when the transfer, the HTTP status and the closing of the file are all good, so a failed
 * download leaves an earlier target as it was. A Transfer on the stack links the two curl
 * callbacks to the caller. The download limits are process-wide, guarded by a mutex, and are
 * copied out before use.
 */
#include "plat/urlmon.h"

#include "curl_common.h"
#include "plat/files.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace {

std::mutex g_limitsMutex;
plat::DownloadLimits g_limits;

struct Transfer {
  IBindStatusCallback* callback;
  const char* url;
  FILE* file;
  HRESULT stoppedBy = S_OK;
};

// fwrite counts items, so the product is the number of bytes stored. With size 1 and count 1000, a
// disk that takes only 600 gives 600, and curl ends the transfer with a write error because the
// number differs from what it offered.
size_t WriteBody(char* data, size_t size, size_t count, void* context) {
  auto* transfer = static_cast<Transfer*>(context);
  return std::fwrite(data, size, count, transfer->file) * size;
}

int OnTransferProgress(void* context, curl_off_t total, curl_off_t done, curl_off_t, curl_off_t) {
  auto* transfer = static_cast<Transfer*>(context);
  if (!transfer->callback) return 0;
  const HRESULT hr = transfer->callback->OnProgress(ULONG(done), ULONG(total), BINDSTATUS_DOWNLOADINGDATA,
                                                    transfer->url);
  if (FAILED(hr)) {
    // curl would report only that a callback stopped it, so the code is kept here; a value other
    // than S_OK later turns the result into E_ABORT.
    transfer->stoppedBy = hr;
    return 1;
  }
  return 0;
}

}  // namespace

HRESULT URLDownloadToFile(void*, LPCSTR url, LPCSTR fileName, DWORD, IBindStatusCallback* callback) {
  if (!url || !fileName) return E_INVALIDARG;
  plat::InitCurlOnce();
  const std::string target = plat::ResolvePath(fileName);
  const std::string partial = target + ".part";
  FILE* file = plat::CreateFileAnew(partial);  // never through a link planted at that name
  if (!file) return INET_E_DOWNLOAD_FAILURE;
  const plat::DownloadLimits limits = plat::GetDownloadLimits();
  Transfer transfer{callback, url, file};
  // The early returns above come before this call, so they reach the callback with neither start
  // nor stop. From here on each path ends in OnStopBinding.
  if (callback) callback->OnStartBinding();

  CURL* curl = curl_easy_init();
  CURLcode code = CURLE_FAILED_INIT;
  long status = 0;
  char curlError[CURL_ERROR_SIZE] = "";
  bool connected = false;
  if (curl) {
    plat::SetWebTransferOptions(curl, url);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, curlError);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    // curl leaves progress reports off by default; without this line OnTransferProgress would not
    // run and the callback could not stop a download.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnTransferProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    code = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    // The connect time stays 0 when no connection was made. It has to be read before the cleanup,
    // and it tells a connect timeout from a stalled transfer, which share one curl code.
    curl_off_t connectMicroseconds = 0;
    curl_easy_getinfo(curl, CURLINFO_CONNECT_TIME_T, &connectMicroseconds);
    connected = connectMicroseconds > 0;
    curl_easy_cleanup(curl);
  }
  // Closing flushes the last buffered bytes, so a full disk may show up only here. It must come
  // before the rename.
  const bool written = std::fclose(file) == 0;
  HRESULT result = S_OK;
  if (transfer.stoppedBy != S_OK) result = E_ABORT;
  else if (code != CURLE_OK || status >= 400 || !written) result = INET_E_DOWNLOAD_FAILURE;
  if (result == S_OK && std::rename(partial.c_str(), target.c_str()) != 0) result = INET_E_DOWNLOAD_FAILURE;
  if (result != S_OK) std::remove(partial.c_str());
  // This stays empty for success and for E_ABORT, and the callback then gets a null text.
  std::string reason;
  if (result == INET_E_DOWNLOAD_FAILURE) {
    if (code == CURLE_OPERATION_TIMEDOUT && !connected) {
      reason = "no connection within " + std::to_string(limits.connectTimeoutSeconds) + " seconds";
    } else if (code == CURLE_OPERATION_TIMEDOUT) {
      reason = "the download stalled: less than " + std::to_string(limits.lowSpeedBytesPerSecond) +
               " bytes per second for " + std::to_string(limits.lowSpeedSeconds) + " seconds";
    } else if (code != CURLE_OK) {
      reason = *curlError ? curlError : curl_easy_strerror(code);
    } else if (status >= 400) {
      reason = "the server answered " + std::to_string(status);
    } else {
      reason = "the file could not be written";
    }
  }
  if (callback) callback->OnStopBinding(result, reason.empty() ? nullptr : reason.c_str());
  return result;
}

namespace plat {

void SetDownloadLimits(const DownloadLimits& limits) {
  std::lock_guard<std::mutex> lock(g_limitsMutex);
  g_limits = limits;
}

DownloadLimits GetDownloadLimits() {
  std::lock_guard<std::mutex> lock(g_limitsMutex);
  return g_limits;
}

}  // namespace plat
