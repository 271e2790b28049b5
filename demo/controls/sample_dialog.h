// A dialog that shows one of every standard control kind.
#pragma once

#include "plat/controls.h"

namespace demo {

// Control ids of the sample dialog.
enum SampleId : UINT {
  kPush = 1001,
  kCheck,
  kRadioA,
  kRadioB,
  kOwnerDrawn,
  kGroup,
  kLabel,
  kNotifyLabel,
  kEdit,
  kPassword,
  kMultiLine,
  kDropList,
  kDropDown,
  kList,
  kSlider,
  kProgress,
  kVerticalProgress,
  kScrollBar,
  kTabs,
  kDate,
  kTime,
  kAnimation,
};

// The colour the dialog paints its owner-drawn button with.
constexpr COLORREF kOwnerDrawnColour = RGB(255, 140, 0);

// Creates the dialog (modeless, visible) with every control filled in. A
// click on OK or Cancel destroys it and posts WM_QUIT when `quitOnClose`.
HWND CreateSampleDialog(HWND owner, bool quitOnClose);

}  // namespace demo
