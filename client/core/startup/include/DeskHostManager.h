// The remote-support manager window as the startup window keeps it: a hidden
// child window. A stand-in until the remote-support subsystem builds the manager.
#pragma once

#include "plat/afx.h"

class DeskHostManager : public CWnd {
 public:
  // A hidden child of `parent` with the child id; true when created.
  bool Create(HWND parent, UINT childId);
};
