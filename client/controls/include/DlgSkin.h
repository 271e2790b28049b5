// The base of the skinned dialogs: paints the background from a picture
// (at the origin, tiled, stretched, centred or cut into a frame), lays an
// overlay, caption and stamp over it in one off-screen pass, lets static
// controls show the skin through, and answers tool-tip requests from a table.
#pragma once

#include <string>
#include <vector>

#include "Dib.h"
#include "SkinHelper.h"
#include "plat/afx.h"

// Fills a tool-tip text request (TTN_NEEDTEXTA or TTN_NEEDTEXTW) with `text`,
// cut to the request's 80-character field.
void AnswerToolTipText(NMHDR* header, const CString& text);
// The control a tool-tip text request asks about (tools given by id or by window).
UINT ToolTipRequestControlId(const NMHDR* header);

class CDlgSkin : public CDialog, public CSkinHelper {
 public:
  enum BackgroundMode { kAtOrigin = 0, kTiled = 1, kStretched = 2, kCentred = 3, kFrame = 4 };
  enum CaptionKind { kNoCaption = -1, kCaptionBitmap = 0, kCaptionAtPoint = 1, kCaptionInRect = 2 };

  CDlgSkin(UINT templateId, CWnd* parent);
  ~CDlgSkin() override;

  BOOL SetBackgroundPicture(LPCTSTR file, int mode, COLORREF colour, BOOL fit);
  BOOL SetBackgroundResource(UINT bitmapId, int mode, COLORREF colour, BOOL fit);
  void FreeBackgroundPicture();
  void SetBackgroundMode(int mode) { backgroundMode_ = mode; }
  void FitWindowToBackground();
  // A file shows an overlay centred in the inner rectangle; null removes it.
  void SetOverlayPicture(LPCTSTR file);
  void SetOverlayMode(BOOL shown) { overlayShown_ = shown != FALSE; }
  void SetMaximizedBackground(BOOL on, LPCTSTR pictureFile, COLORREF colour);
  void SetGradientBackground(COLORREF colour1, COLORREF colour2, int parameter1, int parameter2);
  void SetCaptionBitmap(int x, int y, UINT bitmapId);
  void SetCaptionText(int x, int y, LPCTSTR text);
  void SetCaptionTextRect(int left, int top, int right, int bottom, LPCTSTR text);
  void SetStampPicture(int x, int y, LPCTSTR file);
  void SetInnerRect(int left, int top, int right, int bottom) { innerRect_.SetRect(left, top, right, bottom); }
  void EnableToolTips(BOOL on);
  void AddToolTip(UINT controlId, LPCTSTR text);
  void SetToolTipText(UINT controlId, LPCTSTR text);
  // The tip of the first entry with that id; "" when there is none.
  CString FindToolTipText(UINT controlId) const;

  int GetBackgroundWidth() const;
  int GetBackgroundHeight() const;
  // The stored inner rectangle when it has a size, else the area inside the frame.
  CRect GetInnerRect() const;

  CSkinBorder& Frame() { return frame_; }
  bool IsBackgroundLoaded() const { return backgroundLoaded_; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

  afx_msg BOOL OnQueryNewPalette();
  afx_msg void OnPaletteChanged(CWnd* changer);
  afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT ctlColor);
  afx_msg BOOL OnEraseBkgnd(CDC* dc);
  afx_msg void OnDestroy();
  afx_msg BOOL OnToolTipNeedText(UINT id, NMHDR* header, LRESULT* result);

  void DrawCaptionText(HDC dc);
  void DrawStampPicture(HDC dc);

  CSkinBorder frame_;
  bool backgroundLoaded_ = false;
  CDib background_;
  int backgroundMode_ = kTiled;
  COLORREF backgroundColour_ = 0;
  int captionKind_ = kNoCaption;
  bool captionBitmapLoaded_ = false;
  int captionX_ = 0;
  int captionY_ = 0;
  CBitmap captionBitmap_;
  CRect captionRect_;
  CString captionText_;
  bool gradientOn_ = false;
  COLORREF gradientColour1_ = RGB(255, 255, 255);
  COLORREF gradientColour2_ = RGB(255, 255, 255);
  int gradientParameter1_ = 1;
  int gradientParameter2_ = 0;
  std::vector<UINT> toolTipIds_;
  std::vector<CString> toolTipTexts_;
  CRect innerRect_;
  bool overlayRequested_ = false;
  bool overlayLoaded_ = false;
  CDib overlay_;
  CString overlayPath_;
  bool overlayShown_ = true;
  bool maximizedFillOn_ = false;
  CString maximizedPicturePath_;
  COLORREF maximizedColour_ = 0;
  CDib maximizedPicture_;
  bool maximizedPictureLoaded_ = false;
  bool stampOn_ = false;
  int stampX_ = 0;
  int stampY_ = 0;
  CString stampPath_;

  DECLARE_MESSAGE_MAP()

 private:
  BOOL RealizeBackgroundPalette(bool background);
  void PaintFrame(HDC memory, int width, int height);
  void ShowSkinUnderChildren(HDC skin);
};
