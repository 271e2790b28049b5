/*
 * Builds a frame without border or menu that paints nothing itself, passes mouse moves on to its
 * active view and serves the New and Open commands. LoadFrame creates the window, and
 * PreCreateWindow strips border and menu on the way. Both commands go through the active document
 * to its CDFVDocTemplate, which prompts for a name and opens the document.
 */
#include "CDFVFrameWnd.h"

#include <string>

#include "CDFVDocTemplate.h"
#include "plat/menu.h"

// CDFVDocTemplate::CreateNewFrame makes its frame through the run-time class, which needs the
// dynamic creation declared here.
IMPLEMENT_DYNCREATE(CDFVFrameWnd, CFrameWnd)
IMPLEMENT_DYNCREATE(CMainFrame, CDFVFrameWnd)

BEGIN_MESSAGE_MAP(CDFVFrameWnd, CFrameWnd)
  ON_WM_ERASEBKGND()
  ON_WM_PAINT()
  ON_WM_MOUSEMOVE()
  ON_COMMAND(ID_FILE_NEW, OnFileNew)
  ON_COMMAND(ID_FILE_OPEN, OnFileOpen)
END_MESSAGE_MAP()

CDFVFrameWnd::CDFVFrameWnd() : m_nFrameValue(0) {}

BOOL CDFVFrameWnd::LoadFrame(UINT resourceId, DWORD style, int left, int top, int right, int bottom, CWnd* parent,
                             DWORD exStyle, CCreateContext* context) {
  char buffer[256] = {};
  LoadString(AfxGetResourceHandle(), resourceId, buffer, sizeof buffer);
  std::string title = buffer;
  // The string resource can hold several parts split by newlines; "Main\nDoc" gives the title
  // "Main".
  if (const std::size_t nl = title.find('\n'); nl != std::string::npos) title.resize(nl);
  m_strTitle = title.c_str();
  m_nIDHelp = resourceId;
  // The class carries the resource's icon (none loads here: no icon resources).
  LPCTSTR className = AfxRegisterWndClass(CS_DBLCLKS, nullptr, nullptr, nullptr);
  const RECT rect{left, top, right, bottom};
  if (!Create(className, "DocView", style, rect, parent, MAKEINTRESOURCE(resourceId), exStyle, context)) return FALSE;
  m_hMenuDefault = ::GetMenu(m_hWnd);
  return TRUE;
}

BOOL CDFVFrameWnd::PreCreateWindow(CREATESTRUCT& cs) {
  // No border and no menu, whatever the caller asked for.
  cs.style &= ~static_cast<LONG>(WS_BORDER);
  cs.hMenu = nullptr;
  return CFrameWnd::PreCreateWindow(cs);
}

BOOL CDFVFrameWnd::OnEraseBkgnd(CDC*) {
  Default();
  return TRUE;
}

// Marks the whole client area valid without drawing; otherwise Windows would keep sending
// WM_PAINT.
void CDFVFrameWnd::OnPaint() { ValidateRect(nullptr); }

void CDFVFrameWnd::OnMouseMove(UINT, CPoint point) {
  if (CView* view = GetActiveView(); view && ::IsWindow(view->m_hWnd)) {
    POINT p = point;
    ::MapWindowPoints(m_hWnd, view->m_hWnd, &p, 1);
    // A point at (50, 40) in the frame becomes (40, 10) for a view placed at (10, 30). The WORD
    // casts keep the low 16 bits, so a negative coordinate survives when read back as signed. The
    // key flags are sent as 0.
    view->PostMessage(WM_MOUSEMOVE, 0, MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y)));
  }
  Default();
}

namespace {
// Null without an active document or with another kind of template; the two commands then do
// nothing.
CDFVDocTemplate* TemplateOf(CFrameWnd* frame) {
  CDocument* document = frame->GetActiveDocument();
  return document ? DYNAMIC_DOWNCAST(CDFVDocTemplate, document->GetDocTemplate()) : nullptr;
}
}  // namespace

void CDFVFrameWnd::OnFileNew() {
  if (CDFVDocTemplate* templ = TemplateOf(this)) templ->OpenDocumentFile(nullptr);
}

void CDFVFrameWnd::OnFileOpen() {
  CDFVDocTemplate* templ = TemplateOf(this);
  if (!templ) return;
  CString path;
  if (!templ->DoPromptFileName(path, AFX_IDS_OPENFILE, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, TRUE)) return;
  templ->OpenDocumentFile(path);
}
