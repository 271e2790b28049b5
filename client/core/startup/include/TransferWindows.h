// The hidden windows of client media and transfers that the startup window
// creates as its children and destroys at shutdown: stand-ins until that
// subsystem builds them (each makes its window and nothing more).
#pragma once

#include "plat/afx.h"

// The notification manager: keeps the notice pop-ups stacked on the screen.
class CNotifyManager : public CWnd {
 public:
  bool Create(HWND parent);
};

// The file-offer window: owns the memo windows and the file offers.
class CFileOfferWnd : public CWnd {
 public:
  bool Create(HWND parent);
};

inline constexpr UINT kFieldRecorderWindowId = 4101;

// The field-device recorder window, child 4101.
class FieldRecorderWnd : public CWnd {
 public:
  bool Create(HWND parent);
  // Asks the recorder program to stop; no recorder program exists yet.
  void StopRecorder() {}
};

// A hidden child of `parent` of no size with the child id; false without a parent.
bool CreateHiddenChild(CWnd& window, HWND parent, UINT childId);
