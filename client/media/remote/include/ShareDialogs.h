// The small windows of application sharing: the modal wait while DeskHost
// logs in (260), the see-through "Application sharing..." bar at the
// bottom-right corner while the desktop is shared (19252), and the
// see-through close bar of the full-screen desktop view (19251). Their texts
// are Arial 10 bold, centred on one line, without prefix characters.
#pragma once

#include <string>

#include "DlgSkin.h"
#include "plat/afx.h"

// Ends with IDOK when WM_DESKHOST_RESULT says the host is active, with
// IDCANCEL when it says not, or when none came within 30 s. Enter and Esc
// do nothing.
class CDlgSharePrepare : public CDialog {
 public:
  enum { IDD = 260 };
  static constexpr UINT kTextControlId = 1027;
  explicit CDlgSharePrepare(CWnd* parent = nullptr) : CDialog(IDD, parent) {}

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override {}
  afx_msg void OnPaint();
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg LRESULT OnHostResult(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()
};

// "Application sharing" and one to three points in red, one step a second;
// layered at alpha 50; dragged by a press anywhere.
class CDlgShareStatusBar : public CDlgSkin {
 public:
  enum { IDD = 19252 };
  CDlgShareStatusBar() : CDlgSkin(IDD, nullptr) {}
  // The text the next paint shows, and the last one painted.
  std::string Text() const { return "Application sharing" + std::string(static_cast<size_t>(dots_) + 1, '.'); }
  const std::string& Painted() const { return painted_; }

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override {}
  afx_msg void OnPaint();
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  DECLARE_MESSAGE_MAP()

 private:
  int dots_ = 0;  // 0, 1 or 2: one to three points
  std::string painted_;
};

// Layered at alpha 100; its Cancel asks the view dialog (its parent) to close.
class CDlgShareCloseBar : public CDlgSkin {
 public:
  enum { IDD = 19251 };
  explicit CDlgShareCloseBar(CWnd* parent) : CDlgSkin(IDD, parent) {}

 protected:
  BOOL OnInitDialog() override;
  void OnCancel() override;
  DECLARE_MESSAGE_MAP()
};
