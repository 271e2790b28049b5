#include "DownloadProgress.h"

#include "plat/clock.h"

HRESULT CDownloadProgress::OnProgress(ULONG progress, ULONG progressMax, ULONG, LPCSTR) {
  // The caller sets its flag from another thread while the transfer runs.
  if (CancelFlag && __atomic_load_n(CancelFlag, __ATOMIC_SEQ_CST) == 1) return E_ABORT;
  if (UseDeadline && plat::GetClock().NowMs() > DeadlineMs) return E_ABORT;
  if (TargetWindow && Message) {
    // Counted in 64 bits so that large files do not overflow the product.
    const std::uint64_t percent = progressMax == 0 ? 0 : std::uint64_t(progress) * 100 / progressMax;
    PostMessage(TargetWindow, Message, 0, LPARAM(percent));
  }
  return S_OK;
}
