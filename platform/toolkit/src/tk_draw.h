// Drawing helpers the toolkit's controls share.
#pragma once

#include "plat/toolkit.h"

namespace plat::tk {

// Fills the control's client area with the brush its parent answers to
// `ctlColorMsg` (WM_CTLCOLORBTN / WM_CTLCOLORSTATIC), else the button face.
void FillControlBackground(HWND control, HDC dc, UINT ctlColorMsg);

}  // namespace plat::tk
