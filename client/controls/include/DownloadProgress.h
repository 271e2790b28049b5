// Progress of a download from a web address: posts the percentage done to a
// window and stops the download on the caller's cancel flag or a deadline.
#pragma once

#include <cstdint>

#include "plat/urlmon.h"
#include "plat/win.h"

class CDownloadProgress : public IBindStatusCallback {
 public:
  CDownloadProgress() = default;

  // Reference counting does nothing: the object lives on the caller's stack.
  ULONG AddRef() override { return 0; }
  ULONG Release() override { return 0; }
  HRESULT OnStartBinding() override { return E_NOTIMPL; }
  HRESULT OnStopBinding(HRESULT, LPCSTR) override { return E_NOTIMPL; }
  // E_ABORT when the cancel flag holds 1 or the deadline has passed; else
  // posts (0, percentage done) to the target window and answers S_OK.
  HRESULT OnProgress(ULONG progress, ULONG progressMax, ULONG statusCode, LPCSTR statusText) override;

  HWND TargetWindow = nullptr;
  UINT Message = 0;
  // When set, the download stops once the platform clock (plat::GetClock,
  // milliseconds) has passed DeadlineMs.
  bool UseDeadline = false;
  std::uint64_t DeadlineMs = 0;
  // Owned by the caller; 1 stops the download.
  const int* CancelFlag = nullptr;
};
