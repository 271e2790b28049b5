// The hidden windows of client media and transfers that the startup window
// creates as its children and destroys at shutdown. The notification manager
// and the file-offer window are the transfer library's; the field-device
// recorder window is a stand-in until its subsystem builds it.
#pragma once

#include <string>
#include <vector>

#include "FileOfferWnd.h"
#include "NotifyManager.h"
#include "plat/afx.h"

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
