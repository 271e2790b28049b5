#include <strings.h>

#include <algorithm>

#include "NetStatusDialog.h"
#include "TransferWindows.h"

CDlgNetStatus::~CDlgNetStatus() {
  if (window_.GetSafeHwnd()) window_.DestroyWindow();
}

void CDlgNetStatus::ShowStatus(int mode) {
  if (!window_.GetSafeHwnd()) {
    if (!mode) return;
    if (!window_.CreateEx(WS_EX_TOOLWINDOW, AfxRegisterWndClass(0), "Data transfer status", WS_POPUP | WS_CAPTION,
                          CRect(0, 0, 360, 200), nullptr, 0))
      return;
  }
  window_.ShowWindow(mode ? SW_SHOW : SW_HIDE);
}

bool CDlgNetStatus::IsShown() const { return window_.GetSafeHwnd() && ::IsWindowVisible(window_.GetSafeHwnd()); }

void CDlgNetStatus::AddUser(const char* userId) {
  const std::string id = userId ? userId : "";
  if (std::any_of(rows_.begin(), rows_.end(), [&](const Row& r) { return r.userId == id; })) return;
  rows_.push_back({id, {"0", "0", "0", "0", "0"}});
}

void CDlgNetStatus::RemoveUser(const char* userId) {
  const std::string id = userId ? userId : "";
  auto it = std::find_if(rows_.begin(), rows_.end(),
                         [&](const Row& r) { return strcasecmp(r.userId.c_str(), id.c_str()) == 0; });
  if (it != rows_.end()) rows_.erase(it);
}

bool CreateHiddenChild(CWnd& window, HWND parent, UINT childId) {
  if (!parent) return false;
  return window.CreateEx(0, AfxRegisterWndClass(0), "", WS_CHILD, CRect(0, 0, 0, 0), CWnd::FromHandle(parent),
                         childId) != FALSE;
}


bool FieldRecorderWnd::Create(HWND parent) { return CreateHiddenChild(*this, parent, kFieldRecorderWindowId); }
