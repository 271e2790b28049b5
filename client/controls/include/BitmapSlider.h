// A static-based slider drawn from a channel picture and a thumb picture
// (each optionally with an active variant and a transparent colour),
// horizontal or vertical, driven by mouse and keyboard.
#pragma once

#include "SkinHelper.h"
#include "plat/afx.h"

// Declares a slider control that maps a position in an integer range to a thumb centre along one
// axis and back, and draws it from bitmaps. Public setters supply the range, margins and pictures;
// message handlers take paint, mouse, keyboard and focus input, with dragging and focus kept as
// flags between messages. Channel and thumb have separate bitmaps, masks and presence flags. The
// two message numbers lie in the WM_USER range, so a parent window must not reuse them for
// messages of its own.
inline constexpr UINT WM_SLIDER_MOVING = 10449;
inline constexpr UINT WM_SLIDER_MOVED = 10450;

// CStatic comes first because MFC message maps need the window class as the first base.
class CBitmapSlider : public CStatic, public CSkinHelper {
 public:
  CBitmapSlider() = default;
  ~CBitmapSlider() override;

  BOOL SetChannelBitmap(UINT id, UINT activeId, BOOL transparent, COLORREF colour, int x, int y);
  BOOL SetChannelBitmapFiles(LPCTSTR file, LPCTSTR activeFile, BOOL transparent, COLORREF colour, int x, int y);
  BOOL SetThumbBitmap(UINT id, UINT activeId, BOOL transparent, COLORREF colour, int x, int y);
  BOOL SetThumbBitmapFiles(LPCTSTR file, LPCTSTR activeFile, BOOL transparent, COLORREF colour, int x, int y);
  void SetRange(int minimum, int maximum, BOOL redraw = FALSE);
  void SetRangeMin(int minimum, BOOL redraw = FALSE);
  void SetRangeMax(int maximum, BOOL redraw = FALSE);
  // Clamps into [minimum, maximum] and repaints.
  void SetPos(int position);
  int GetPos() const { return position_; }
  int GetRangeMin() const { return minimum_; }
  int GetRangeMax() const { return maximum_; }
  int SetPageSize(int size);
  void SetMargins(int left, int top, int right, int bottom);
  void Enable(BOOL on = TRUE);
  void SetDrawFocusRect(BOOL on, BOOL redraw = FALSE);
  bool IsVertical() const { return vertical_; }
  // Stores the flag and nothing more: no repaint follows, so a change on a visible window needs an
  // invalidate from the caller.
  void SetVertical(bool vertical) { vertical_ = vertical; }

  // Thumb centre of a position along the slider's axis (position 0's pixel
  // for an empty range), and the position of a pixel.
  int PixelFromPosition(int position) const;
  int PositionFromPixel(int pixel) const;

 protected:
  afx_msg BOOL OnEraseBkgnd(CDC* dc);
  afx_msg void OnPaint();
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  afx_msg void OnMouseMove(UINT flags, CPoint point);
  afx_msg void OnLButtonUp(UINT flags, CPoint point);
  // In a dialog, Windows asks this before it handles the arrow keys itself; unless the answer
  // claims them, they move the focus and do not reach OnKeyDown.
  afx_msg UINT OnGetDlgCode();
  afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
  afx_msg void OnKillFocus(CWnd* next);
  afx_msg void OnSetFocus(CWnd* previous);
  // Runs when the window is created through this class; a dialog item subclassed later has already
  // had its WM_CREATE, so setup placed here alone would be missed.
  afx_msg int OnCreate(LPCREATESTRUCT create);
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  // fromFile chooses between the file names and the resource ids; activePresent is passed by
  // reference so that channel and thumb can each keep a flag of their own.
  BOOL LoadPictures(CBitmap& picture, CBitmap& mask, CBitmap& active, CBitmap& activeMask, bool fromFile,
                    LPCTSTR file, LPCTSTR activeFile, UINT id, UINT activeId, BOOL transparent, COLORREF colour,
                    int x, int y, bool& activePresent);
  BOOL SetChannelPictures(bool fromFile, LPCTSTR file, LPCTSTR activeFile, UINT id, UINT activeId, BOOL transparent,
                          COLORREF colour, int x, int y);
  BOOL SetThumbPictures(bool fromFile, LPCTSTR file, LPCTSTR activeFile, UINT id, UINT activeId, BOOL transparent,
                        COLORREF colour, int x, int y);
  static void MakeMask(CBitmap& picture, CBitmap& mask, COLORREF colour, int x, int y);
  static void DrawMasked(HDC dc, int x, int y, int width, int height, CBitmap& picture, CBitmap& mask, int srcX,
                         int srcY);
  void DrawPicture(HDC dc, int x, int y, int width, int height, CBitmap& picture, CBitmap& mask, bool transparent,
                   int srcX, int srcY);
  void FreeChannel();
  void FreeThumb();
  void PostToParent(UINT message);
  int AxisTravel() const;

  int maximum_ = 100;
  int minimum_ = 0;
  int position_ = 0;
  // With the defaults, the range of 0 to 100 spans five pages of 20.
  int pageSize_ = 20;
  CRect client_;
  int channelWidth_ = 0;
  int channelHeight_ = 0;
  int thumbWidth_ = 0;
  int thumbHeight_ = 0;
  int marginLeft_ = 0;
  int marginRight_ = 0;
  int marginTop_ = 0;
  int marginBottom_ = 0;
  int savedX_ = -1;
  int savedY_ = -1;
  int mouseOffset_ = 0;
  bool vertical_ = false;
  bool channelActivePresent_ = false;
  bool thumbActivePresent_ = false;
  bool transparentChannel_ = false;
  bool transparentThumb_ = false;
  bool thumbPresent_ = false;
  bool channelPresent_ = false;
  bool dragging_ = false;
  bool hasFocus_ = false;
  bool focusRectShown_ = false;
  bool drawFocusRect_ = true;
  bool enabled_ = true;
  CBitmap channel_;
  CBitmap channelMask_;
  CBitmap activeChannel_;
  CBitmap activeChannelMask_;
  CBitmap thumb_;
  CBitmap thumbMask_;
  CBitmap activeThumb_;
  CBitmap activeThumbMask_;
  CBitmap savedBackground_;
};
