// One movie player in a parent window, made once for a fuzz target's run.
#pragma once

#include "PLMTFlash.h"
#include "plat/afx.h"

struct FlashStage {
  CWnd parent;
  int player = -1;
  FlashStage() {
    parent.CreateEx(0, "STATIC", "fuzz", WS_OVERLAPPEDWINDOW, RECT{0, 0, 320, 240}, nullptr, 0);
    player = PLMTFlash_Create(&parent, 0, 0, 160, 120, SW_SHOW);
  }
};
