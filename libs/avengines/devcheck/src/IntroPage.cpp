/*
 * Creates the intro page, a dialog that handles WM_INITDIALOG alone and leaves the rest to the
 * system.
 */
#include "DeviceCheck.h"
#include "plat/dialog.h"

namespace devcheck {

namespace {
INT_PTR CALLBACK IntroProc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG ? TRUE : FALSE; }
}  // namespace

HWND CreateIntroPage(HWND wizard) {
  return CreateDialogParam(Module(), MAKEINTRESOURCE(IDD_INTRO), wizard, IntroProc, 0);
}

}  // namespace devcheck
