#include "plat/urlmon.h"

#include "curl_common.h"

#include <cstdio>
#include <string>

namespace {

struct Transfer {
  IBindStatusCallback* callback;
  const char* url;
  FILE* file;
  HRESULT stoppedBy = S_OK;
};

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
  FILE* file = std::fopen(partial.c_str(), "wb");
  if (!file) return INET_E_DOWNLOAD_FAILURE;
  Transfer transfer{callback, url, file};
  if (callback) callback->OnStartBinding();

  CURL* curl = curl_easy_init();
  CURLcode code = CURLE_FAILED_INIT;
  long status = 0;
  if (curl) {
    plat::SetWebTransferOptions(curl, url);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnTransferProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    code = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
  }
  const bool written = std::fclose(file) == 0;
  HRESULT result = S_OK;
  if (transfer.stoppedBy != S_OK) result = E_ABORT;
  else if (code != CURLE_OK || status >= 400 || !written) result = INET_E_DOWNLOAD_FAILURE;
  if (result == S_OK && std::rename(partial.c_str(), target.c_str()) != 0) result = INET_E_DOWNLOAD_FAILURE;
  if (result != S_OK) std::remove(partial.c_str());
  if (callback) callback->OnStopBinding(result, nullptr);
  return result;
}
