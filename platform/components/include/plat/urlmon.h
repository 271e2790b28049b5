// Downloading a web address to a file, with a progress callback that can stop
// the transfer.
#pragma once

#include "plat/base.h"
#include "plat/com.h"  // HRESULT codes and tests

// The address could not be fetched (no connection, an error status, a file
// that cannot be written).
#define INET_E_DOWNLOAD_FAILURE static_cast<HRESULT>(0x800C0008u)

// Status codes passed to OnProgress.
enum BINDSTATUS : ULONG {
  BINDSTATUS_CONNECTING = 2,
  BINDSTATUS_BEGINDOWNLOADDATA = 4,
  BINDSTATUS_DOWNLOADINGDATA = 5,
  BINDSTATUS_ENDDOWNLOADDATA = 6,
};

// The caller's view of a running download. A failing answer from OnProgress
// stops the transfer.
class IBindStatusCallback {
 public:
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  virtual HRESULT OnStartBinding() = 0;
  virtual HRESULT OnProgress(ULONG progress, ULONG progressMax, ULONG statusCode, LPCSTR statusText) = 0;
  virtual HRESULT OnStopBinding(HRESULT result, LPCSTR error) = 0;

 protected:
  ~IBindStatusCallback() = default;
};

// Fetches an http or https address into `fileName` (replaced only when the
// whole body arrived). S_OK when done; E_ABORT when the callback stopped it;
// INET_E_DOWNLOAD_FAILURE otherwise, with the reason as OnStopBinding's text.
// The body goes to "<fileName>.part", created anew (an old one, or a link under
// that name, is removed first, never followed) and renamed when complete.
// A download that cannot connect, or that stalls, ends by the limits below.
// `caller` and `reserved` are not used.
namespace plat {
// Settings of every web transfer of this module (downloads, browser view
// pages, internet sessions): the time to connect, and the low-speed limit
// (fewer than lowSpeedBytesPerSecond for lowSpeedSeconds ends it).
struct DownloadLimits {
  long connectTimeoutSeconds = 30;
  long lowSpeedBytesPerSecond = 100;
  long lowSpeedSeconds = 60;
};
void SetDownloadLimits(const DownloadLimits& limits);
DownloadLimits GetDownloadLimits();
}  // namespace plat

HRESULT URLDownloadToFile(void* caller, LPCSTR url, LPCSTR fileName, DWORD reserved, IBindStatusCallback* callback);
