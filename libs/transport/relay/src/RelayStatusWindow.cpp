// The "Network Status" window: a hidden dialog that shows the counters of the
// conference while it runs. Its rows come from CRelayStatusModel.
#include "RelayStatusWindow.h"

#include "RelayClient.h"
#include "plat/dialog.h"
#include "plat/resource.h"

namespace relay {
namespace {

constexpr UINT kStatusDialogId = 25000;
constexpr UINT kSendListId = 25000;
constexpr UINT kReceiveListId = 25001;
constexpr UINT_PTR kRefreshTimer = 1;
constexpr UINT kRefreshMs = 500;

PLAT_RESOURCES(RelayStatusDialog) {
  plat::DialogResource d;
  d.id = kStatusDialogId;
  d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT | DS_MODALFRAME;
  d.cx = 455;
  d.cy = 304;
  d.caption = "Network Status";
  d.fontFace = "Arial";
  d.fontPointSize = 9;
  d.items = {
      {"STATIC", static_cast<UINT>(-1), WS_VISIBLE, 0, 7, 7, 100, 9, "Send"},
      {"SysListView32", kSendListId, WS_VISIBLE | WS_BORDER, 0, 7, 18, 441, 40, ""},
      {"STATIC", static_cast<UINT>(-1), WS_VISIBLE, 0, 7, 64, 100, 9, "Receive"},
      {"SysListView32", kReceiveListId, WS_VISIBLE | WS_BORDER, 0, 7, 75, 441, 200, ""},
      {"BUTTON", IDCANCEL, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 398, 283, 50, 14, "Close"},
  };
  plat::RegisterDialog(std::move(d), plat::ResourceModule("PLMTRUDPorxy"));
}

INT_PTR CALLBACK StatusDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      return TRUE;
    case WM_COMMAND:
      // Close, Enter and Escape only hide the window.
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        ShowWindow(dialog, SW_HIDE);
        if (CRelayClient* client = Client()) {
          std::lock_guard<std::mutex> lock(client->statusMutex());
          client->status().visible = false;
        }
        return TRUE;
      }
      return FALSE;
    case WM_TIMER:
      if (wParam == kRefreshTimer) {
        if (CRelayClient* client = Client()) client->RefreshStatus();
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

HWND CreateStatusWindow(HWND owner) {
  return CreateDialogParam(plat::ResourceModule("PLMTRUDPorxy"), MAKEINTRESOURCE(kStatusDialogId), owner,
                           StatusDialogProc, 0);
}

void StartStatusRefresh(HWND window) {
  if (window) SetTimer(window, kRefreshTimer, kRefreshMs, nullptr);
}

void StopStatusRefresh(HWND window) {
  if (!window) return;
  KillTimer(window, kRefreshTimer);
  ShowWindow(window, SW_HIDE);
}

void ShowStatusWindow(HWND window) {
  if (window) ShowWindow(window, SW_SHOW);
}

}  // namespace relay
