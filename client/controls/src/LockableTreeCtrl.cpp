/*
 * Blocks keyboard and mouse input to a tree while interactive_ is off, at two points:
 * PreTranslateMessage swallows queued messages and WindowProc refuses delivered ones, including
 * right clicks and double clicks.
 */
#include "LockableTreeCtrl.h"

BOOL CLockableTreeCtrl::SetInteractive(BOOL interactive) {
  // Returns the value just set, not the previous one.
  interactive_ = interactive;
  return interactive;
}

BOOL CLockableTreeCtrl::PreTranslateMessage(MSG* msg) {
  if (!interactive_ && msg->hwnd == GetSafeHwnd() &&
      (msg->message == WM_KEYDOWN || msg->message == WM_LBUTTONDOWN)) {
    return TRUE;
  }
  return CTreeCtrl::PreTranslateMessage(msg);
}

LRESULT CLockableTreeCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Input that reaches the tree without passing the message loop is refused too.
  if (!interactive_ && (message == WM_KEYDOWN || message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN ||
                        message == WM_LBUTTONDBLCLK)) {
    return 0;
  }
  return CTreeCtrl::WindowProc(message, wParam, lParam);
}
