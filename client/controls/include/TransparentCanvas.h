#pragma once

#include "plat/afx.h"

// A drawing canvas laid over other content: whatever lies under it shows through.
class CTransparentCanvas : public CWnd {
 public:
  static constexpr UINT kControlId = 12322;
  BOOL CreateCanvas(const RECT& rect, CWnd* parent);

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT create);
  afx_msg void OnDestroy();
  afx_msg void OnPaint();
  DECLARE_MESSAGE_MAP()
};
