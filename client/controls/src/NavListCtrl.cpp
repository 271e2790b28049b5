/*
 * Dispatches Return, Escape, Left and Up directly to the window, before a parent dialog can use
 * them for navigation.
 */
#include "NavListCtrl.h"

BOOL CNavListCtrl::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_KEYDOWN &&
      (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE || msg->wParam == VK_LEFT || msg->wParam == VK_UP)) {
    TranslateMessage(msg);
    DispatchMessage(msg);
    return TRUE;
  }
  return CListCtrl::PreTranslateMessage(msg);
}
