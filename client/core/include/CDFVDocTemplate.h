// The document template that builds a document, a frame and a view as a child
// of a dialog, in the place of a placeholder control (instead of a main window).
#pragma once

#include "plat/afxdocview.h"

class CDFVDocTemplate : public CSingleDocTemplate {
  DECLARE_DYNAMIC(CDFVDocTemplate)
 public:
  CDFVDocTemplate(UINT resourceId, CRuntimeClass* docClass, CRuntimeClass* frameClass, CRuntimeClass* viewClass);

  // Where and how the frame is made: the parent window, its rectangle in the
  // parent's client coordinates, the window style and the extended style.
  CWnd* m_pParentWnd = nullptr;
  int m_nLeft = 0;
  int m_nTop = 0;
  int m_nRight = 0;
  int m_nBottom = 0;
  DWORD m_dwStyle = WS_CHILD | WS_VISIBLE;
  DWORD m_dwExStyle = 0;
  // The frame created last (checked against its window before it is reused).
  CFrameWnd* m_pLastFrame = nullptr;

  void SetFramePlace(CWnd* parent, const RECT& rect, DWORD style, DWORD exStyle);

  CFrameWnd* CreateNewFrame(CDocument* document, CFrameWnd* other) override;
  CDocument* OpenDocumentFile(LPCTSTR path, BOOL makeVisible = TRUE) override;
  // The file dialog: title from `titleId`, the template's filter and extension
  // followed by all files; `fileName` goes in as the proposal and comes out as
  // the choice (at most 259 bytes). TRUE when the user chose a file.
  virtual BOOL DoPromptFileName(CString& fileName, UINT titleId, DWORD flags, BOOL open);

 protected:
  CFrameWnd* FrameToReuse(CDocument* document) override;

 private:
  // The remembered frame while its window still belongs to it.
  CFrameWnd* LiveLastFrame() const;
  HWND m_hLastFrame = nullptr;
};
