// Skinned top windows: a child canvas without a background of its own, a
// caption-less top-level window shaped by its picture, and a speech-balloon
// tip for registered windows.
#pragma once

#include <map>
#include <string>

#include "SkinHelper.h"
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

class CSkinFrameWnd : public CWnd, public CSkinHelper {
 public:
  CSkinFrameWnd() = default;
  ~CSkinFrameWnd() override;

  virtual BOOL CreateFrame(DWORD exStyle, LPCTSTR className, UINT iconId);
  virtual BOOL CreateFromPicture(UINT iconId, LPCTSTR pictureFile, UINT bitmapId, int spare);
  BOOL SetPictureFile(LPCTSTR path);
  BOOL SetPictureResource(UINT id);
  int GetPictureWidth() const { return pictureSize_.cx; }
  int GetPictureHeight() const { return pictureSize_.cy; }
  BOOL SetAlpha(int alpha) { return SetWindowAlpha(m_hWnd, alpha); }

 protected:
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  afx_msg int OnCreate(LPCREATESTRUCT create);
  afx_msg BOOL OnEraseBkgnd(CDC* dc);
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  bool LoadPicture();
  void ApplyRegion();

  CString pictureFile_;
  UINT bitmapId_ = 0;
  CBitmap* picture_ = nullptr;
  CSize pictureSize_;
  int spare_ = 1;
};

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
