/*
 * Creates document frames at a place and style set beforehand, remembers the newest one so that it
 * can be offered again, and asks the user for file names. SetFramePlace stores the values that
 * CreateNewFrame later hands to LoadFrame, so it has to run first. A successful CreateNewFrame
 * records the frame both as a pointer and as a window handle, and LiveLastFrame checks that pair
 * before FrameToReuse gives it out.
 */
#include "CDFVDocTemplate.h"

#include <string>

#include "CDFVFrameWnd.h"
#include "plat/text.h"

IMPLEMENT_DYNAMIC(CDFVDocTemplate, CSingleDocTemplate)

CDFVDocTemplate::CDFVDocTemplate(UINT resourceId, CRuntimeClass* docClass, CRuntimeClass* frameClass,
                                 CRuntimeClass* viewClass)
    : CSingleDocTemplate(resourceId, docClass, frameClass, viewClass) {}

void CDFVDocTemplate::SetFramePlace(CWnd* parent, const RECT& rect, DWORD style, DWORD exStyle) {
  m_pParentWnd = parent;
  m_nLeft = rect.left;
  m_nTop = rect.top;
  m_nRight = rect.right;
  m_nBottom = rect.bottom;
  m_dwStyle = style;
  m_dwExStyle = exStyle;
}

CFrameWnd* CDFVDocTemplate::LiveLastFrame() const {
  if (!m_pLastFrame || !m_hLastFrame || !::IsWindow(m_hLastFrame)) return nullptr;
  // A handle value can be given to a new window once the old one is destroyed, so the permanent
  // map must still lead to the same object. The stored pointer is compared here, not dereferenced.
  return CWnd::FromHandlePermanent(m_hLastFrame) == m_pLastFrame ? m_pLastFrame : nullptr;
}

CFrameWnd* CDFVDocTemplate::CreateNewFrame(CDocument* document, CFrameWnd* other) {
  if (!m_pFrameClass) return nullptr;
  CObject* object = m_pFrameClass->CreateObject();
  auto* frame = DYNAMIC_DOWNCAST(CDFVFrameWnd, object);
  // Null when nothing was created or when the class does not derive from CDFVFrameWnd; deleting a
  // null object is harmless.
  if (!frame) {
    delete object;
    return nullptr;
  }
  CCreateContext context;
  context.m_pCurrentFrame = other;
  context.m_pCurrentDoc = document;
  context.m_pNewViewClass = m_pViewClass;
  context.m_pNewDocTemplate = this;
  if (!frame->LoadFrame(m_nIDResource, m_dwStyle, m_nLeft, m_nTop, m_nRight, m_nBottom, m_pParentWnd, m_dwExStyle,
                        &context)) {
    AfxMessageBox("cannot load create the frame");
    if (!frame->m_hWnd) delete frame;  // a frame without a window is not deleted by anyone else
    return nullptr;
  }
  m_pLastFrame = frame;
  m_hLastFrame = frame->m_hWnd;
  return frame;
}

CFrameWnd* CDFVDocTemplate::FrameToReuse(CDocument*) { return LiveLastFrame(); }

CDocument* CDFVDocTemplate::OpenDocumentFile(LPCTSTR path, BOOL makeVisible) {
  return CSingleDocTemplate::OpenDocumentFile(path, makeVisible);
}

BOOL CDFVDocTemplate::DoPromptFileName(CString& fileName, UINT titleId, DWORD flags, BOOL open) {
  plat::FilePromptRequest request;
  request.owner = AfxGetMainWnd() ? AfxGetMainWnd()->m_hWnd : nullptr;
  request.open = open != FALSE;
  request.title = plat::AfxFrameworkString(titleId);
  CString name, ext;
  GetDocString(name, filterName);
  GetDocString(ext, filterExt);
  std::string filter;
  // A name "Notes" with extension ".txt" gives "Notes|*.txt|" ahead of the all-files entry. If
  // either string is empty, the all-files entry stands alone.
  if (!name.IsEmpty() && !ext.IsEmpty()) {
    std::string pattern = std::string(ext);
    if (!pattern.empty() && pattern[0] == '.') pattern.erase(0, 1);
    filter += std::string(name) + "|*." + pattern + "|";
  }
  filter += plat::AfxFrameworkString(AFX_IDS_ALLFILTER) + "|*.*||";
  request.filter = filter;
  request.flags = flags;
  // The dialog's file name buffer holds 260 characters with the NUL.
  request.path = plat::Utf8Cut(std::string(fileName), 259);
  // When the prompt fails or is cancelled, the caller's fileName keeps its value.
  if (!plat::PromptForFileName(request)) return FALSE;
  fileName = plat::Utf8Cut(request.path, 259).c_str();
  return TRUE;
}
