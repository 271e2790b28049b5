// A caption-less top-level window whose look and outline are one picture.
#pragma once

#include "SkinHelper.h"
#include "plat/afx.h"

// Takes its picture from either a file path or a bitmap resource id and keeps that picture's size
// for the getters. Loading it and cutting the outline are private steps that callers cannot run
// directly.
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
  // Only the low byte counts: 300 acts as 44, while 0 and 256 return FALSE and leave the window
  // unchanged.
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
