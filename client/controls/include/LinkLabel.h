// A label with its own colours, font, flashing, 3D or rotated text and the
// behaviour of a web or mail link.
#pragma once

#include <string>

#include "plat/afx.h"
#include "plat/afxctrl.h"
#include "plat/afxgdi.h"

// Sent to the parent with WM_NOTIFY when a notifying label is pressed.
inline constexpr UINT NM_LINKCLICK = 0x8200;

class CLinkLabel : public CStatic {
 public:
  enum LinkKind { kNoLink = 0, kAddressLink = 1, kMailLink = 2 };
  enum FlashKind { kNoFlash = 0, kFlashText = 1, kFlashBackground = 2 };

  CLinkLabel();
  ~CLinkLabel() override;

  virtual CLinkLabel& SetBkColor(COLORREF colour, COLORREF endColour = 0, BOOL gradient = FALSE);
  virtual CLinkLabel& SetTextColor(COLORREF colour);
  virtual CLinkLabel& SetText(const CString& text);
  virtual CLinkLabel& SetFontBold(BOOL bold);
  virtual CLinkLabel& SetFontName(const CString& face, BYTE charSet = DEFAULT_CHARSET);
  virtual CLinkLabel& SetFontUnderline(BOOL on);
  virtual CLinkLabel& SetFontItalic(BOOL on);
  virtual CLinkLabel& SetFontSize(int points);
  virtual CLinkLabel& SetSunken(BOOL on);
  virtual CLinkLabel& SetBorder(BOOL on);
  virtual CLinkLabel& SetTransparent(BOOL on);
  virtual CLinkLabel& FlashText(BOOL on);
  virtual CLinkLabel& FlashBackground(BOOL on);
  virtual CLinkLabel& SetLink(BOOL on, BOOL notifyParent);
  // Kept for the label; this platform shows no mouse cursor of its own.
  virtual CLinkLabel& SetLinkCursor(HCURSOR cursor);
  virtual CLinkLabel& SetText3D(BOOL on, BOOL raised = TRUE);
  virtual CLinkLabel& SetRotationAngle(int degrees, BOOL rotated);
  virtual CLinkLabel& SetText3DHiliteColor(COLORREF colour);
  virtual CLinkLabel& SetFont(const LOGFONT& font);
  virtual CLinkLabel& SetMailLink(BOOL on, BOOL notifyParent);
  virtual CLinkLabel& SetLinkAddress(const CString& address);

  const LOGFONT& GetLogFont() const { return logFont_; }
  bool GetFlashState() const { return flashState_; }
  // Paints the label into `dc` (the window's content, before any transfer).
  void PaintTo(CDC* dc);

 protected:
  void PreSubclassWindow() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void Rebuild();  // font from the description, then repaint
  void StartFlash(int kind, BOOL on);
  void OnClick();

  COLORREF textColour_;
  COLORREF hiliteColour_ = RGB(255, 255, 255);
  CBrush systemBrush_;
  CBrush ownBrush_;
  COLORREF ownColour_ = 0;
  LOGFONT logFont_{};
  CFont font_;
  bool flashState_ = true;
  bool flashTimer_ = false;
  int linkKind_ = kNoLink;
  bool transparent_ = false;
  bool text3D_ = false;
  bool raised_ = true;
  bool notifyParent_ = false;
  bool rotated_ = false;
  int flashKind_ = kNoFlash;
  HCURSOR linkCursor_ = nullptr;
  bool gradient_ = false;
  COLORREF gradientStart_ = 0, gradientEnd_ = 0;
  CString linkAddress_;

 public:
  HCURSOR GetLinkCursor() const { return linkCursor_; }
};

// Makes a top-level window 180/255 opaque with `exStyle` plus WS_EX_LAYERED.
BOOL SetLayeredTransparency(HWND hwnd, DWORD exStyle);
