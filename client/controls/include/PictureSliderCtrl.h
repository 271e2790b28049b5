// A trackbar whose channel and thumb are painted from two bitmaps and which
// jumps to the clicked point.
#pragma once

#include "plat/afx.h"

class CPictureSliderCtrl : public CSliderCtrl {
 public:
  CPictureSliderCtrl() = default;
  ~CPictureSliderCtrl() override = default;

  virtual BOOL Create(DWORD style, const RECT& rect, CWnd* parent, int endCapWidth, UINT channelId, UINT thumbId,
                      UINT id);
  // The position a point of the client area stands for.
  int PositionFromPoint(CPoint point) const;

 protected:
  afx_msg void OnCustomDraw(NMHDR* header, LRESULT* result);
  afx_msg void OnDestroy();
  afx_msg int OnCreate(LPCREATESTRUCT create);
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  afx_msg void OnMouseMove(UINT flags, CPoint point);
  afx_msg void OnLButtonUp(UINT flags, CPoint point);
  DECLARE_MESSAGE_MAP()

 private:
  void DrawChannel(HDC dc, const RECT& rect);
  void DrawThumb(HDC dc);
  void PostScroll(UINT code);
  bool MoveToPoint(CPoint point);

  CDC memoryDC_;
  CBitmap channel_;
  CBitmap thumb_;
  CSize channelSize_;
  CSize thumbSize_;
  int endCapWidth_ = 0;
  BYTE dragging_ = 0;
  BYTE moved_ = 0;
};
