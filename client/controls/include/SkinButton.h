// Owner-drawn bitmap buttons: the look comes from a strip of one to four
// state frames (normal, hover, pressed, disabled from the left); the window
// can be cut to the picture's shape so that magenta areas are not part of it.
#pragma once

#include <string>

#include "SkinHelper.h"
#include "plat/afx.h"

// Posted by a CSkinCommandButton to its parent on a click inside its shape.
inline constexpr UINT WM_DIALOG_NOTIFY = 1034;

class CSkinButton : public CButton, public CSkinHelper {
 public:
  enum State { kDisabled = 0, kPressed = 1, kHover = 2, kNormal = 3 };
  static constexpr UINT kBlinkTimer = 1;
  static constexpr UINT kTwoTextTimer = 0;
  static constexpr UINT kBlinkMs = 500;
  static constexpr int kNoticeTextChars = 1023;
  static constexpr int kCaptionChars = 287;

  CSkinButton();
  ~CSkinButton() override;

  // Creates the button from a strip file; 0 (and no window) when the file
  // does not decode.
  BOOL CreateFromFile(DWORD style, int x, int y, LPCTSTR file, int frameCount, BOOL shaped, int cursorId,
                      CWnd* parent, UINT id, int spare = 0);
  BOOL CreateFromBitmap(DWORD style, int x, int y, UINT bitmapId, int frameCount, BOOL shaped, int cursorId,
                        CWnd* parent, UINT id, int spare = 0);
  void SetBitmapFile(LPCTSTR path);
  // The strip file the button draws; empty when it draws a resource.
  std::string GetBitmapFile() const { return fromResource_ ? std::string() : std::string(pictureFile_.GetString()); }
  void SetBitmapResource(UINT id);
  int GetFrameWidth() const { return frameWidth_; }
  int GetFrameHeight() const { return frameHeight_; }
  BOOL SetCursorId(int id);
  void SetToolTip(UINT toolId, LPCTSTR text, CWnd* noticeWindow = nullptr, UINT noticeMessage = 0);
  void SetColourSwatchRect(int left, int top, int right, int bottom);
  void SetColourSwatch(COLORREF colour);
  void SetCaption(LPCTSTR text, int left, int top, int right, int bottom, COLORREF colour, int pointSize, BOOL bold);
  void SetIconResource(UINT id);
  void StartBlink(int left, int top, int right, int bottom, COLORREF colourA, COLORREF colourB);
  void StartBlinkText(LPCTSTR text, int left, int top, int right, int bottom, COLORREF colourA, COLORREF colourB);
  void StopBlink();
  void SetTwoTextRects(const RECT& first, const RECT& second);
  void SetTwoTexts(LPCTSTR first, LPCTSTR second, BOOL blink);
  // Colour filled inside the window shape under the picture for a state.
  void SetStateColour(int state, COLORREF colour);

  // Frame of the strip drawn for a state; -1 for unsupported frame counts.
  static int FrameForState(int frameCount, int state);
  int GetLastState() const { return lastState_; }
  bool IsHovering() const { return hovering_; }
  HWND GetToolTipWindow() const { return toolTip_; }
  CRect GetRegionBox() const { return regionBox_; }

 protected:
  void PreSubclassWindow() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void DrawItem(LPDRAWITEMSTRUCT item) override;

  afx_msg BOOL OnEraseBkgnd(CDC* dc);
  afx_msg void OnMouseMove(UINT flags, CPoint point);
  afx_msg int OnCreate(LPCREATESTRUCT create);
  afx_msg void OnLButtonUp(UINT flags, CPoint point);
  afx_msg BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  afx_msg void OnDestroy();
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg void OnMouseHover(UINT flags, CPoint point);
  afx_msg void OnMouseLeave();
  DECLARE_MESSAGE_MAP()

  // The window region (a copy the caller deletes), null when there is none.
  HRGN CopyWindowRegion() const;

 private:
  BOOL CreateFromStrip(CBitmap& strip, DWORD style, int x, int y, int frameCount, BOOL shaped, int cursorId,
                       CWnd* parent, UINT id, int spare);
  bool LoadStrip(CBitmap& strip) const;
  void ArmTracking();
  void RedrawNow();
  void DrawTextInRect(HDC dc, const CString& text, const CRect& rect, COLORREF colour, UINT format, int pointSize,
                      bool bold) const;

  HWND toolTip_ = nullptr;
  UINT toolId_ = 0;
  int frameCount_ = 1;
  int frameWidth_ = 0;
  int frameHeight_ = 0;
  bool fromResource_ = true;
  UINT resourceId_ = 0;
  CString pictureFile_;
  int cursorId_ = 0;
  HCURSOR cursor_ = nullptr;
  COLORREF stateColours_[4];
  bool shaped_ = false;
  HRGN region_ = nullptr;
  CRect regionBox_;
  int lastState_ = kNormal;
  bool pressed_ = false;
  bool hovering_ = false;
  bool hoverArmed_ = true;
  UINT itemState_ = 0;
  HWND noticeWindow_ = nullptr;
  UINT noticeMessage_ = 0;
  char noticeText_[kNoticeTextChars + 1] = {};
  UINT iconResourceId_ = 0;
  CString caption_;
  CRect captionRect_;
  COLORREF captionColour_ = 0;
  int captionPointSize_ = 9;
  bool captionBold_ = false;
  bool blinkOn_ = false;
  int blinkCounter_ = 0;
  bool blinkIsText_ = false;
  CRect blinkRect_;
  CString blinkText_;
  COLORREF blinkColourA_ = 0;
  COLORREF blinkColourB_ = 0;
  bool twoTextsOn_ = false;
  int twoTextCounter_ = 0;
  CRect textRect1_;
  CString text1_;
  CRect textRect2_;
  CString text2_;
  bool swatchOn_ = false;
  CRect swatchRect_;
  COLORREF swatchColour_ = 0;
  int spare_ = 0;
};

// The button that the skin button tables create in loops: a click inside its
// shape posts WM_DIALOG_NOTIFY (wParam, lParam fixed at construction).
class CSkinCommandButton : public CSkinButton {
 public:
  CSkinCommandButton(LPARAM lParamValue, WPARAM wParamValue);
  ~CSkinCommandButton() override;

  // Creates the button from one row of a skin button table (control id
  // 4357 + row when `id` is 0); hides it when the row says so.
  BOOL CreateFromInfo(const struct SkinButtonInfo& info, CWnd* parent, UINT id = 0);

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT create);
  afx_msg void OnDestroy();
  afx_msg void OnLButtonUp(UINT flags, CPoint point);
  DECLARE_MESSAGE_MAP()

 private:
  LPARAM lParamValue_;
  WPARAM wParamValue_;
};
