/*
 * Creates invisible, zero-size child windows and refuses a null parent; FieldRecorderWnd::Create
 * only adds its own child id to the shared helper.
 */
#include <strings.h>

#include <algorithm>

#include "TransferWindows.h"

bool CreateHiddenChild(CWnd& window, HWND parent, UINT childId) {
  if (!parent) return false;
  return window.CreateEx(0, AfxRegisterWndClass(0), "", WS_CHILD, CRect(0, 0, 0, 0), CWnd::FromHandle(parent),
                         childId) != FALSE;
}


bool FieldRecorderWnd::Create(HWND parent) { return CreateHiddenChild(*this, parent, kFieldRecorderWindowId); }
