// Frames of the embedded document frames: child windows of a dialog without
// border or menu, painting nothing of their own.
#pragma once

#include "plat/afxdocview.h"

class CDFVFrameWnd : public CFrameWnd {
  DECLARE_DYNCREATE(CDFVFrameWnd)
 public:
  CDFVFrameWnd();

  // Creates the frame window "DocView" with the given style, rectangle (in the
  // parent's client coordinates), parent and extended style; the title comes
  // from the first line of string resource `resourceId`.
  virtual BOOL LoadFrame(UINT resourceId, DWORD style, int left, int top, int right, int bottom, CWnd* parent,
                         DWORD exStyle, CCreateContext* context);
  using CFrameWnd::LoadFrame;

  BOOL PreCreateWindow(CREATESTRUCT& cs) override;

  int m_nFrameValue;

 protected:
  afx_msg BOOL OnEraseBkgnd(CDC* dc);
  afx_msg void OnPaint();
  afx_msg void OnMouseMove(UINT flags, CPoint point);
  afx_msg void OnFileNew();
  afx_msg void OnFileOpen();
  DECLARE_MESSAGE_MAP()
};

// The frame class every embedded view uses. Its status bar and tool bar are
// never created as windows.
class CMainFrame : public CDFVFrameWnd {
  DECLARE_DYNCREATE(CMainFrame)
 public:
  CWnd m_wndStatusBar;
  CWnd m_wndToolBar;
};
