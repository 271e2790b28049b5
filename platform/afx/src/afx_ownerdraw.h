// Owner-draw messages reflected back to the control object that owns the drawing.
#pragma once

#include "plat/controls.h"

namespace plat::afxdetail {

// Hands WM_DRAWITEM (and WM_MEASUREITEM, when the class measures its items)
// to the control object; true when the message was one of them.
template <class Control>
bool ReflectOwnerDraw(Control* self, UINT message, LPARAM lParam, LRESULT* pResult) {
  if (message == WM_DRAWITEM) {
    self->DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
  } else if (message == WM_MEASUREITEM) {
    if constexpr (requires { self->MeasureItem(nullptr); }) {
      self->MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
    } else {
      return false;
    }
  } else {
    return false;
  }
  if (pResult) *pResult = TRUE;
  return true;
}

}  // namespace plat::afxdetail
