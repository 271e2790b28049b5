// The modeless "Working" window shown during long operations: a message, an
// animation and a Cancel button (hidden unless the resource shows it), with a
// message pump that keeps the program responsive.
#pragma once

#include "plat/afx.h"
#include "plat/afxctrl.h"

inline constexpr UINT IDD_WORK_PROGRESS = 8091;
inline constexpr UINT IDC_WORK_MESSAGE = 1027;
inline constexpr UINT IDC_WORK_ANIMATION = 1002;
inline constexpr UINT IDB_WORK_ANIMATION = 319;

class CDlgWorkProgress : public CDialog {
 public:
  // Creates and shows the window centred on the desktop. `continueFlag` (may
  // be null) is cleared on Cancel, when `message` is also posted to `notify`.
  CDlgWorkProgress(int* continueFlag, LPCTSTR title = nullptr, LPCTSTR text = nullptr, CWnd* notify = nullptr,
                   BOOL showCancel = FALSE, UINT message = 0);
  ~CDlgWorkProgress() override;

  // Handles the waiting messages, then the thread's idle work. 0 when the
  // program is quitting (the quit message is posted again), else 1.
  int PumpMessages();
  void SetMessageText(LPCTSTR text);
  // Enables the main window again and destroys the window; a second call does nothing.
  void Close();
  void OnCancel() override;

 private:
  BOOL OnInitDialog() override;

  int* continueFlag_;
  CWnd* notify_;
  UINT message_;
  CAnimateCtrl animation_;
};
