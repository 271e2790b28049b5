// A speech-balloon tip with an optional icon next to the mouse, for windows
// registered with it.
#pragma once

#include <map>

#include "plat/afx.h"

class CBalloonTipWnd : public CWnd {
 public:
  static constexpr UINT kShowTimer = 100;
  static constexpr UINT kWatchTimer = 101;
  static constexpr UINT kWatchMs = 500;

  CBalloonTipWnd() = default;
  ~CBalloonTipWnd() override = default;

  BOOL Create(CWnd* parent);
  void AddTool(CWnd* window, LPCTSTR text, HICON icon = nullptr);
  void RelayEvent(const MSG* message);
  // Shows `text` after the show delay at `point` (null: the cursor position).
  void ShowTip(LPCTSTR text, const POINT* point = nullptr);
  void HideTip();
  void SetShowDelay(UINT ms) { delayMs_ = ms; }
  const CString& GetText() const { return text_; }
  // Size of the balloon's body (without the tail) for the current text and icon.
  CSize MeasureBody();

 protected:
  afx_msg void OnPaint();
  afx_msg int OnCreate(LPCREATESTRUCT create);
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  struct Tool {
    CString text;
    HICON icon = nullptr;
  };
  void ShowNow();

  CString className_;
  UINT delayMs_ = 500;
  CPoint point_{-1, -1};
  CString text_;
  UINT_PTR timer_ = 0;
  HICON icon_ = nullptr;
  int iconWidth_ = 0;
  int iconHeight_ = 0;
  HFONT font_ = nullptr;
  std::map<HWND, Tool> tools_;
};
