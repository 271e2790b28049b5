// A plain window with a track cut from a frame picture and a thumb bitmap;
// it posts a message number chosen by its owner.
#pragma once

#include "Dib.h"
#include "SkinHelper.h"
#include "plat/afx.h"

// Holds an integer position between a minimum and a maximum, with the track, margin and thumb
// geometry for showing it. Mouse, size and paint messages arrive through the message map, while
// the owner sets range, position and bitmaps by direct calls. The message number for notices is
// handed over in Create.
class CSliderBar : public CWnd {
  DECLARE_DYNAMIC(CSliderBar)

 public:
  static constexpr UINT kControlId = 4101;

  CSliderBar() = default;
  ~CSliderBar() override = default;

  virtual BOOL Create(const RECT& rect, CWnd* parent, UINT noticeMessage);
  BOOL PreTranslateMessage(MSG* pMsg) override;
  BOOL SetBitmaps(UINT backgroundId, UINT thumbId);
  void Reset();
  void SetRange(int minimum, int maximum);
  void SetRangeMin(int minimum);
  void SetRangeMax(int maximum);
  void GetRange(int& minimum, int& maximum) const;
  int GetRangeMin() const { return minimum_; }
  int GetRangeMax() const { return maximum_; }
  void SetPos(int position, BOOL redraw = TRUE);
  int GetPos() const { return position_; }
  void SetTransparentColour(COLORREF colour);
  void SetMargins(int left, int top, int right, int bottom);
  float GetScale() const { return scale_; }
  CRect GetThumbRect() const { return thumbRect_; }
  CRect GetTrackRect() const { return CRect(trackLeft_, trackTop_, trackRight_, trackBottom_); }
  // Hands out the member itself, not a copy: parts set through it change this slider's frame, but
  // the call triggers no repaint.
  CSkinBorder& Frame() { return frame_; }

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT create);
  afx_msg void OnPaint();
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  afx_msg void OnLButtonUp(UINT flags, CPoint point);
  afx_msg void OnMouseMove(UINT flags, CPoint point);
  afx_msg void OnSize(UINT type, int width, int height);
  DECLARE_MESSAGE_MAP()

 private:
  void Layout();
  void RecomputeScale();
  void DrawThumb(HDC dc);
  void MoveThumbTo(int x);

  CSkinBorder frame_;
  int trackLeft_ = 0;
  int trackTop_ = 0;
  int trackRight_ = 0;
  int trackBottom_ = 0;
  int marginLeft_ = 0;
  int marginTop_ = 0;
  int marginRight_ = 0;
  int marginBottom_ = 0;
  UINT thumbId_ = 0;
  CRect thumbRect_;
  int thumbWidth_ = 0;
  int thumbHeight_ = 0;
  UINT noticeMessage_ = 0;
  // Both limits start at 0, so the range has no width until the owner sets it; dividing by maximum
  // minus minimum must allow for that.
  int maximum_ = 0;
  int minimum_ = 0;
  float scale_ = 1.0f;
  // Starts as the same magenta as kSkinTransparent, but is held per slider.
  COLORREF transparent_ = RGB(255, 0, 255);
  int position_ = 0;
  HWND toolTip_ = nullptr;
  bool backgroundLoaded_ = false;
  CDib background_;
};
