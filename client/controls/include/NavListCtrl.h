// A list control that keeps Enter, Escape, Left and Up for itself inside a dialog.
#pragma once

#include "plat/afxcview.h"

class CNavListCtrl : public CListCtrl {
 public:
  BOOL PreTranslateMessage(MSG* msg) override;
};
