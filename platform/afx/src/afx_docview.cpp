// Documents, views, scrolling views, frames and single-document templates.
#include <algorithm>
#include <cstdio>
#include <mutex>

#include "plat/afxdocview.h"
#include "plat/menu.h"
#include "plat/text.h"

// Connects documents, the views that show them and the frames that host those views. A template
// opens a document by creating or reusing it, then its frame; the creation context travels through
// the frame to the view, whose OnCreate adds it to the document, and only after loading does the
// view get its initial update. Commands run from the frame to its active view and on to the
// document. Views and frames delete themselves once their window is gone, so they must live on the
// heap. A document with auto-delete set goes when its last view leaves, and the single-document
// template deletes the one it still holds.
IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)
IMPLEMENT_DYNAMIC(CView, CWnd)
IMPLEMENT_DYNAMIC(CScrollView, CView)
IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)
IMPLEMENT_DYNAMIC(CDocTemplate, CCmdTarget)
IMPLEMENT_DYNAMIC(CSingleDocTemplate, CDocTemplate)

namespace plat {

// The program's string resources come first, so an application can replace or translate these
// texts; the English ones are the fallback. An id found in neither place gives an empty string.
std::string AfxFrameworkString(UINT id) {
  char buffer[512] = {};
  if (LoadString(AfxGetResourceHandle(), id, buffer, sizeof buffer) > 0) return buffer;
  switch (id) {
    case AFX_IDS_OPENFILE: return "Open";
    case AFX_IDS_SAVEFILE: return "Save As";
    case AFX_IDS_ALLFILTER: return "All Files (*.*)";
    case AFX_IDS_UNTITLED: return "Untitled";
    case AFX_IDS_SAVEFILECOPY: return "Save As";
    case AFX_IDP_FAILED_TO_CREATE_DOC: return "Failed to create empty document.";
    case AFX_IDP_ASK_TO_SAVE: return "Save changes to %1?";
    case AFX_IDP_FAILED_TO_OPEN_DOC: return "Failed to open document.";
    case AFX_IDP_FAILED_TO_SAVE_DOC: return "Failed to save document.";
    default: return std::string();
  }
}

namespace {
// Held for each read or write of the installed prompt.
std::mutex promptLock;
FilePrompt& InstalledPrompt() {
  static FilePrompt prompt;
  return prompt;
}
}  // namespace

// Installing an empty prompt brings back the standard dialog.
void SetFilePrompt(FilePrompt prompt) {
  std::lock_guard<std::mutex> lock(promptLock);
  InstalledPrompt() = std::move(prompt);
}

bool PromptForFileName(FilePromptRequest& request) {
  FilePrompt prompt;
  {
    std::lock_guard<std::mutex> lock(promptLock);
    // Copied under the lock but called after it is released, so a prompt that itself calls
    // SetFilePrompt does not deadlock on this non-recursive mutex.
    prompt = InstalledPrompt();
  }
  if (prompt) return prompt(request);
  // The standard dialog: "name|pattern|...||" becomes "name\0pattern\0...\0\0".
  std::string filter = request.filter;
  for (char& c : filter)
    if (c == '|') c = '\0';
  // Closes the last entry before the list's own terminator is added, so "Text|*.txt" and
  // "Text|*.txt|" both end in two NULs.
  if (filter.empty() || filter.back() != '\0') filter.push_back('\0');
  filter.push_back('\0');
  char file[MAX_PATH] = {};
  // The buffer carries the suggested name in and the chosen name out, so both are bound by
  // MAX_PATH.
  Utf8CopyTruncated(file, sizeof file, request.path);
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = request.owner;
  ofn.lpstrFilter = request.filter.empty() ? nullptr : filter.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrTitle = request.title.empty() ? nullptr : request.title.c_str();
  ofn.Flags = request.flags;
  const BOOL chosen = request.open ? GetOpenFileName(&ofn) : GetSaveFileName(&ofn);
  // After a cancel the caller's request.path is still what it passed in.
  if (!chosen) return false;
  request.path = file;
  return true;
}

}  // namespace plat

namespace {

// Stores the index plus one, because a null POSITION means the end: index 0 becomes 1 and stays
// distinct from null.
POSITION ToPosition(std::size_t index) { return reinterpret_cast<POSITION>(static_cast<ULONG_PTR>(index + 1)); }
// A null position wraps to the largest size_t, so callers must test the position before they trust
// the index.
std::size_t FromPosition(POSITION position) { return static_cast<std::size_t>(reinterpret_cast<ULONG_PTR>(position)) - 1; }

void ShowPrompt(UINT id) { AfxMessageBox(plat::AfxFrameworkString(id).c_str(), MB_OK | MB_ICONEXCLAMATION); }

// Reaches only windows with a permanent CView object; other children are passed over. Returning
// TRUE keeps the enumeration going.
BOOL CALLBACK SendInitialUpdate(HWND hwnd, LPARAM) {
  if (CWnd* wnd = CWnd::FromHandlePermanent(hwnd); wnd && wnd->IsKindOf(RUNTIME_CLASS(CView)))
    ::SendMessage(hwnd, WM_INITIALUPDATE, 0, 0);
  return TRUE;
}

}  // namespace

// Climbs from the parent upward, so a frame is never its own result. Windows without a permanent
// object are stepped over, and the nearest enclosing frame wins.
CFrameWnd* AfxFrameOf(const CWnd* wnd) {
  if (!wnd) return nullptr;
  for (HWND h = ::GetParent(wnd->m_hWnd); h; h = ::GetParent(h)) {
    CWnd* candidate = CWnd::FromHandlePermanent(h);
    if (candidate && candidate->IsKindOf(RUNTIME_CLASS(CFrameWnd))) return static_cast<CFrameWnd*>(candidate);
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// CArchive
UINT CArchive::Read(void* buffer, UINT bytes) {
  // A storing archive or one without a file reads 0 bytes. At the end of the file the count falls
  // short of the request, so the caller has to compare the two.
  return m_file && m_mode == load ? static_cast<UINT>(std::fread(buffer, 1, bytes, m_file)) : 0;
}
void CArchive::Write(const void* buffer, UINT bytes) {
  if (m_file && m_mode == store) std::fwrite(buffer, 1, bytes, m_file);
}

// ---------------------------------------------------------------------------
// CDocument
CDocument::CDocument() = default;

CDocument::~CDocument() {
  // Views may outlive the document. Clearing their back pointers keeps ~CView from calling
  // RemoveView on a dead object, and bypassing RemoveView here keeps OnChangedViewList from
  // closing the document a second time.
  for (CView* view : m_viewList) view->m_pDocument = nullptr;
  m_viewList.clear();
  // Makes the template forget this document, so that it neither reuses nor deletes it again.
  if (m_pDocTemplate) m_pDocTemplate->RemoveDocument(this);
}

void CDocument::SetTitle(LPCTSTR title) { m_strTitle = title ? title : ""; }

void CDocument::SetPathName(LPCTSTR path, BOOL) {
  m_strPathName = path ? path : "";
  // The title is the file part of the path.
  std::string name = static_cast<LPCTSTR>(m_strPathName);
  // Either kind of slash counts, and the last one decides: "C:\work\a.txt" gives the title
  // "a.txt". A name without a slash is used whole, and a null path empties both path and title.
  const std::size_t slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name = name.substr(slash + 1);
  SetTitle(name.c_str());
}

void CDocument::AddView(CView* view) {
  // Null and repeated views are ignored. RemoveView erases a single entry, so it depends on each
  // view being listed once.
  if (!view || std::find(m_viewList.begin(), m_viewList.end(), view) != m_viewList.end()) return;
  m_viewList.push_back(view);
  view->m_pDocument = this;
  OnChangedViewList();
}

void CDocument::RemoveView(CView* view) {
  auto it = std::find(m_viewList.begin(), m_viewList.end(), view);
  if (it == m_viewList.end()) return;
  m_viewList.erase(it);
  view->m_pDocument = nullptr;
  // Must stay the last step: when the list has become empty this can delete the document, and no
  // member may be touched afterwards.
  OnChangedViewList();
}

POSITION CDocument::GetFirstViewPosition() const { return m_viewList.empty() ? nullptr : ToPosition(0); }

// Returns the view at the position and moves the position on, to null after the last. With two
// views the stored values run 1, 2, null. Positions are indexes, so adding or removing views
// during a walk shifts what they refer to.
CView* CDocument::GetNextView(POSITION& position) const {
  const std::size_t index = FromPosition(position);
  if (!position || index >= m_viewList.size()) {
    position = nullptr;
    return nullptr;
  }
  position = index + 1 < m_viewList.size() ? ToPosition(index + 1) : nullptr;
  return m_viewList[index];
}

void CDocument::UpdateAllViews(CView* sender, LPARAM hint, CObject* hintObject) {
  // Walks a copy so that an OnUpdate which adds or removes views does not upset the loop. A view
  // in the copy must still exist when its turn comes. A null sender updates every view.
  const std::vector<CView*> views = m_viewList;
  for (CView* view : views)
    if (view != sender) view->OnUpdate(sender, hint, hintObject);
}

void CDocument::OnChangedViewList() {
  // OnCloseDocument ends by deleting an auto-delete document, so this object may be gone on
  // return.
  if (m_viewList.empty() && m_bAutoDelete) OnCloseDocument();
}

BOOL CDocument::OnNewDocument() {
  DeleteContents();
  m_strPathName.Empty();
  // Cleared after DeleteContents, so changes made while emptying the document do not count as
  // edits.
  SetModifiedFlag(FALSE);
  return TRUE;
}

BOOL CDocument::OnOpenDocument(LPCTSTR path) {
  // The file is opened before anything is discarded, so a missing or unreadable file leaves the
  // present contents and the modified flag alone.
  FILE* file = path ? std::fopen(path, "rb") : nullptr;
  if (!file) {
    ReportSaveLoadException(path, AFX_IDP_FAILED_TO_OPEN_DOC);
    return FALSE;
  }
  DeleteContents();
  // Set while the contents are being replaced. After a failed open, OpenDocumentFile reads this
  // flag to tell a half-loaded document from an untouched one.
  SetModifiedFlag(TRUE);
  CArchive archive(file, CArchive::load, this);
  Serialize(archive);
  std::fclose(file);
  SetModifiedFlag(FALSE);
  return TRUE;
}

BOOL CDocument::OnSaveDocument(LPCTSTR path) {
  // Opening with "wb" empties an existing file at once, before Serialize has written anything.
  FILE* file = path ? std::fopen(path, "wb") : nullptr;
  if (!file) {
    ReportSaveLoadException(path, AFX_IDP_FAILED_TO_SAVE_DOC);
    return FALSE;
  }
  CArchive archive(file, CArchive::store, this);
  Serialize(archive);
  // fclose writes out what is still buffered, so a full disk may show only here; the document then
  // stays modified.
  const bool ok = std::fclose(file) == 0;
  if (!ok) {
    ReportSaveLoadException(path, AFX_IDP_FAILED_TO_SAVE_DOC);
    return FALSE;
  }
  SetModifiedFlag(FALSE);
  return TRUE;
}

void CDocument::OnCloseDocument() {
  // Closing the frames removes the views; the document must outlive that.
  const BOOL autoDelete = m_bAutoDelete;
  // With the flag off, removing the last view does not re-enter this method through
  // OnChangedViewList and delete the document in the middle of the loop.
  m_bAutoDelete = FALSE;
  while (!m_viewList.empty()) {
    CView* view = m_viewList.front();
    CFrameWnd* frame = view->GetParentFrame();
    // Each pass has to shorten the list or the loop would never end. Destroying a window normally
    // does so through the view's destructor; when the count has not changed, the view is taken off
    // by hand.
    const std::size_t before = m_viewList.size();
    if (frame && ::IsWindow(frame->m_hWnd)) frame->DestroyWindow();
    else if (::IsWindow(view->m_hWnd)) view->DestroyWindow();
    if (m_viewList.size() == before) RemoveView(view);  // a view without a window
  }
  m_bAutoDelete = autoDelete;
  DeleteContents();
  // The caller's own setting decides: an auto-delete document is gone after this line, another one
  // stays, emptied, for reuse.
  if (m_bAutoDelete) delete this;
}

// TRUE means the caller may go on: nothing was modified, the user declined to save, or the save
// worked. Cancel and a failed or abandoned save both give FALSE.
BOOL CDocument::SaveModified() {
  if (!IsModified()) return TRUE;
  std::string name = m_strPathName.IsEmpty() ? std::string(m_strTitle) : std::string(m_strPathName);
  if (name.empty()) name = plat::AfxFrameworkString(AFX_IDS_UNTITLED);
  std::string text = plat::AfxFrameworkString(AFX_IDP_ASK_TO_SAVE);
  // Only the first marker is replaced, so the built-in text becomes, for example, "Save changes to
  // notes.txt?". A text without the marker is shown as it is.
  const std::size_t at = text.find("%1");
  if (at != std::string::npos) text.replace(at, 2, name);
  switch (AfxMessageBox(text.c_str(), MB_YESNOCANCEL | MB_ICONEXCLAMATION)) {
    case IDCANCEL:
      return FALSE;
    case IDYES:
      return DoFileSave();
    default:
      return TRUE;
  }
}

// A non-empty path is saved to directly; a null or empty one asks the user first. With replace
// FALSE a copy is written, and the document keeps its own path and title.
BOOL CDocument::DoSave(LPCTSTR path, BOOL replace) {
  std::string target = path ? path : "";
  if (target.empty()) {
    target = std::string(m_strPathName);
    if (replace && target.empty()) {
      target = std::string(m_strTitle);
      // The title is cut at the first of these characters before it is suggested as a file name:
      // "Report #2" becomes "Report", and with a template extension of ".txt" the suggestion is
      // "Report.txt".
      const std::size_t bad = target.find_first_of(" #%;/\\");
      if (bad != std::string::npos) target.resize(bad);
      CString ext;
      if (m_pDocTemplate && m_pDocTemplate->GetDocString(ext, CDocTemplate::filterExt) && !ext.IsEmpty())
        target += std::string(ext);
    }
    plat::FilePromptRequest request;
    request.open = false;
    request.title = plat::AfxFrameworkString(replace ? AFX_IDS_SAVEFILE : AFX_IDS_SAVEFILECOPY);
    request.flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST;
    request.path = target;
    if (!plat::PromptForFileName(request)) return FALSE;
    target = request.path;
  }
  if (!OnSaveDocument(target.c_str())) {
    if (!path) std::remove(target.c_str());  // a partly written file goes; errors do not matter here
    return FALSE;
  }
  if (replace) SetPathName(target.c_str());
  return TRUE;
}

// A document that has never been stored has an empty path; passing null then makes DoSave ask for
// a name.
BOOL CDocument::DoFileSave() { return DoSave(m_strPathName.IsEmpty() ? nullptr : static_cast<LPCTSTR>(m_strPathName)); }

void CDocument::ReportSaveLoadException(LPCTSTR, UINT defaultPrompt) { ShowPrompt(defaultPrompt); }

BOOL CDocument::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) {
  return CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// ---------------------------------------------------------------------------
// CView
BEGIN_MESSAGE_MAP(CView, CWnd)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_PAINT()
  ON_MESSAGE(WM_MOUSEACTIVATE, OnMouseActivateMessage)
  ON_MESSAGE(WM_INITIALUPDATE, OnInitialUpdateMessage)
END_MESSAGE_MAP()

CView::CView() = default;

CView::~CView() {
  // Takes the view off the document's list; if it was the last one, an auto-delete document closes
  // and is deleted here.
  if (m_pDocument) m_pDocument->RemoveView(this);
}

CFrameWnd* CView::GetParentFrame() const { return AfxFrameOf(this); }

void CView::OnPrepareDC(CDC*, void*) {}
// A null sender and a zero hint stand for a full refresh, not a change made by another view.
void CView::OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }
void CView::OnUpdate(CView*, LPARAM, CObject*) { Invalidate(TRUE); }
void CView::OnActivateView(BOOL activate, CView* activateView, CView*) {
  // Takes the focus only when this view is the one being activated, is enabled, and sits in a
  // frame that is not itself a child window.
  if (activate && activateView == this && !(GetStyle() & WS_DISABLED) && AfxFrameOf(this) &&
      !(AfxFrameOf(this)->GetStyle() & WS_CHILD))
    SetFocus();
}

BOOL CView::PreCreateWindow(CREATESTRUCT& cs) {
  if (!cs.lpszClass)
    cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, nullptr,
                                       static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  // A view's border is drawn as a client edge.
  if (cs.style & WS_BORDER) {
    cs.style &= ~static_cast<LONG>(WS_BORDER);
    cs.dwExStyle |= WS_EX_CLIENTEDGE;
  }
  return TRUE;
}

// The object ends with its window, so a pointer to a view must not be used after DestroyWindow.
void CView::PostNcDestroy() { delete this; }

BOOL CView::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) {
  // The view's own handlers come first; a command they leave goes to the document, if there is
  // one.
  if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return m_pDocument && m_pDocument->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

int CView::OnCreate(LPCREATESTRUCT cs) {
  // Default handling goes first: if it refuses the window, the view is never added to the
  // document.
  if (Default() == -1) return -1;
  // lpCreateParams is taken to be a CCreateContext or null; creating a view with any other
  // parameter would make this cast read foreign memory.
  auto* context = cs ? static_cast<CCreateContext*>(cs->lpCreateParams) : nullptr;
  if (context && context->m_pCurrentDoc) context->m_pCurrentDoc->AddView(this);
  return 0;
}

void CView::OnDestroy() {
  CFrameWnd* frame = GetParentFrame();
  // Otherwise the frame would keep a pointer to a view about to be deleted. Notification is off
  // because the view is already being torn down.
  if (frame && frame->GetActiveView() == this) frame->SetActiveView(nullptr, FALSE);
  Default();
}

void CView::OnPaint() {
  CPaintDC dc(this);
  // Runs before OnDraw so that a scrolling view can set the mapping mode and origin that the
  // drawing relies on.
  OnPrepareDC(&dc);
  OnDraw(&dc);
}

LRESULT CView::OnMouseActivateMessage(WPARAM, LPARAM) {
  const LRESULT result = Default();
  if (CFrameWnd* frame = GetParentFrame(); frame && frame->GetActiveView() != this) frame->SetActiveView(this);
  return result;
}

LRESULT CView::OnInitialUpdateMessage(WPARAM, LPARAM) {
  OnInitialUpdate();
  return 0;
}

// ---------------------------------------------------------------------------
// CScrollView
const SIZE CScrollView::sizeDefault = {0, 0};

BEGIN_MESSAGE_MAP(CScrollView, CView)
  ON_WM_SIZE()
  ON_WM_HSCROLL()
  ON_WM_VSCROLL()
  ON_WM_MOUSEWHEEL()
END_MESSAGE_MAP()

CScrollView::CScrollView() = default;

// Converts a logical extent to pixels through the screen's dots per inch: 254 units in MM_LOMETRIC
// are one inch, so at 96 dpi they give 96. Signs are dropped because only the extent matters;
// modes not listed pass through unscaled.
SIZE CScrollView::ToDevice(SIZE logical) const {
  int per = 0;  // logical units per inch; 0: one unit per pixel
  switch (m_nMapMode) {
    case MM_LOMETRIC: per = 254; break;
    case MM_HIMETRIC: per = 2540; break;
    case MM_LOENGLISH: per = 100; break;
    case MM_HIENGLISH: per = 1000; break;
    case MM_TWIPS: per = 1440; break;
    default: break;
  }
  SIZE out{std::abs(logical.cx), std::abs(logical.cy)};
  if (per) {
    HDC screen = ::GetDC(nullptr);
    const int dpiX = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
    const int dpiY = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen) ::ReleaseDC(nullptr, screen);
    out.cx = MulDiv(out.cx, dpiX > 0 ? dpiX : 96, per);
    out.cy = MulDiv(out.cy, dpiY > 0 ? dpiY : 96, per);
  }
  return out;
}

// A page or line size of zero in both directions asks for defaults: a tenth of the total, and a
// tenth of the page. A total of 1000 by 800 pixels gives pages of 100 by 80 and lines of 10 by 8.
void CScrollView::SetScrollSizes(int mapMode, SIZE total, const SIZE& page, const SIZE& line) {
  m_nMapMode = mapMode;
  m_totalLog = total;
  m_totalDev = ToDevice(total);
  const bool defaultPage = page.cx == 0 && page.cy == 0;
  const bool defaultLine = line.cx == 0 && line.cy == 0;
  m_pageDev = defaultPage ? CSize(m_totalDev.cx / 10, m_totalDev.cy / 10) : CSize(ToDevice(page));
  m_lineDev = defaultLine ? CSize(m_pageDev.cx / 10, m_pageDev.cy / 10) : CSize(ToDevice(line));
  // At least one pixel, or the line buttons would do nothing on small content: a total of 50 gives
  // a page of 5 and a line of 0, raised to 1.
  if (m_lineDev.cx < 1) m_lineDev.cx = 1;
  if (m_lineDev.cy < 1) m_lineDev.cy = 1;
  // The sizes may be set before the window exists; they are kept, and UpdateBars applies them when
  // the window is sized.
  if (m_hWnd) {
    UpdateBars();
    Invalidate(TRUE);
  }
}

void CScrollView::GetDeviceScrollSizes(int& mapMode, SIZE& total, SIZE& page, SIZE& line) const {
  mapMode = m_nMapMode;
  total = m_totalDev;
  page = m_pageDev;
  line = m_lineDev;
}

CPoint CScrollView::GetDeviceScrollPosition() const {
  return CPoint(::GetScrollPos(m_hWnd, SB_HORZ), ::GetScrollPos(m_hWnd, SB_VERT));
}

// Text mode and mode 0 return the pixel position as it is. In other modes the ratio of totals
// converts it: with 2540 units over 960 pixels, pixel 96 gives 254, and the vertical result is
// negated.
CPoint CScrollView::GetScrollPosition() const {
  const CPoint device = GetDeviceScrollPosition();
  if (m_nMapMode == MM_TEXT || m_nMapMode == 0 || m_totalDev.cx == 0 || m_totalDev.cy == 0) {
    if (m_nMapMode == MM_TEXT || m_nMapMode == 0) return device;
  }
  // Back to logical units by the ratio of the totals; y grows upwards.
  const int x = m_totalDev.cx ? MulDiv(device.x, std::abs(m_totalLog.cx), m_totalDev.cx) : 0;
  // An axis without extent gives 0 instead of a division by zero.
  const int y = m_totalDev.cy ? MulDiv(device.y, std::abs(m_totalLog.cy), m_totalDev.cy) : 0;
  return CPoint(x, -y);
}

// The child windows sit on the content: they move against the scroll position, as the
// content drawn under them does.
void CScrollView::MoveChildrenSince(POINT before) {
  const CPoint now = GetDeviceScrollPosition();
  // Scrolling down from 0 to 40 gives dy 40, so a child at y 100 moves to 60, in step with the
  // content.
  const int dx = now.x - before.x, dy = now.y - before.y;
  if (dx == 0 && dy == 0) return;
  for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    RECT r;
    ::GetWindowRect(child, &r);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    ::SetWindowPos(child, nullptr, r.left - dx, r.top - dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void CScrollView::ScrollToPosition(POINT position) {
  // Must be read before the bars move; read afterwards, the difference would be zero and the
  // children would stay behind.
  const CPoint before = GetDeviceScrollPosition();
  CPoint device(position);
  if (m_nMapMode != MM_TEXT && m_nMapMode != 0) {
    // ToDevice drops the sign, so the negative y of a metric mode becomes a downward distance: (0,
    // -254) in MM_LOMETRIC at 96 dpi scrolls to pixel 96.
    const SIZE d = ToDevice(SIZE{position.x, position.y});
    device = CPoint(d.cx, d.cy);
  }
  ::SetScrollPos(m_hWnd, SB_HORZ, device.x, TRUE);
  ::SetScrollPos(m_hWnd, SB_VERT, device.y, TRUE);
  UpdateBars();
  MoveChildrenSince(before);
  Invalidate(TRUE);
}

// A window bar takes room only while its style bit is set and it holds a range.
static bool ScrollBarShown(HWND hwnd, int bar) {
  const DWORD bit = bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL;
  if (!(static_cast<DWORD>(::GetWindowLong(hwnd, GWL_STYLE)) & bit)) return false;
  SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE, 0, 0, 0, 0, 0};
  return ::GetScrollInfo(hwnd, bar, &si) && (si.nPage > 0 || si.nMax > si.nMin);
}

void CScrollView::UpdateBars() {
  // Showing or hiding a bar resizes the client area, which can bring OnSize back here; the flag
  // stops that nested call. Mode 0 leaves the bars alone.
  if (!m_hWnd || m_nMapMode == 0 || m_inUpdateBars) return;
  m_inUpdateBars = true;
  const CPoint before = GetDeviceScrollPosition();
  RECT rc;
  ::GetClientRect(m_hWnd, &rc);
  // A bar is shown only while the content is larger than the room left for it, so that
  // whatever lies past the visible part can be scrolled to; one bar narrows the other side.
  const int barWidth = ::GetSystemMetrics(SM_CXVSCROLL), barHeight = ::GetSystemMetrics(SM_CYHSCROLL);
  // The client rectangle leaves out bars already on screen, so their room is added back. The
  // decision then starts from the same size whether or not they are showing.
  const int fullWidth = rc.right - rc.left + (ScrollBarShown(m_hWnd, SB_VERT) ? barWidth : 0);
  const int fullHeight = rc.bottom - rc.top + (ScrollBarShown(m_hWnd, SB_HORZ) ? barHeight : 0);
  bool horz = m_totalDev.cx > fullWidth, vert = m_totalDev.cy > fullHeight;
  // One bar can force the other. With bars 17 wide, content of 500 by 390 in a 480 by 400 window
  // needs the horizontal bar; only 383 rows then remain, so the vertical one is needed too.
  if (horz && !vert) vert = m_totalDev.cy > fullHeight - barHeight;
  if (vert && !horz) horz = m_totalDev.cx > fullWidth - barWidth;
  ::ShowScrollBar(m_hWnd, SB_HORZ, horz);
  ::ShowScrollBar(m_hWnd, SB_VERT, vert);
  const int width = fullWidth - (vert ? barWidth : 0), height = fullHeight - (horz ? barHeight : 0);
  const auto apply = [&](int bar, int total, int client) {
    // The furthest position is the total less the visible part: 500 pixels in a client width of
    // 463 allow 0 to 37. Content that fits is held at 0.
    const int pos = std::clamp(::GetScrollPos(m_hWnd, bar), 0, std::max(0, total - client));
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, total - 1),
                  static_cast<UINT>(std::max(0, client)), pos, 0};
    ::SetScrollInfo(m_hWnd, bar, &si, TRUE);
  };
  apply(SB_HORZ, m_totalDev.cx, width);
  apply(SB_VERT, m_totalDev.cy, height);
  m_inUpdateBars = false;
  // When the window grows, the clamp can pull the position back, and the children have to follow.
  MoveChildrenSince(before);
}

void CScrollView::PrepareDC(HDC dc) const {
  if (!dc || m_nMapMode == 0) return;
  SetMapMode(dc, m_nMapMode);
  const CPoint pos = GetDeviceScrollPosition();
  // The viewport origin is in pixels whatever the mapping mode, so the scroll position needs no
  // conversion. Scrolled down by 40, content row 40 lands at the top of the window.
  SetViewportOrgEx(dc, -pos.x, -pos.y, nullptr);
}

void CScrollView::OnPrepareDC(CDC* dc, void* printInfo) {
  if (dc) PrepareDC(dc->m_hDC);
  CView::OnPrepareDC(dc, printInfo);
}

// Moves one bar by pixels and stops at both ends: with a total of 1000, a client size of 300 and
// position 650, a delta of 100 ends at 700, not 750.
void CScrollView::ScrollBy(int bar, int delta) {
  const int total = bar == SB_HORZ ? m_totalDev.cx : m_totalDev.cy;
  RECT rc;
  ::GetClientRect(m_hWnd, &rc);
  const int client = bar == SB_HORZ ? rc.right - rc.left : rc.bottom - rc.top;
  const int pos = std::clamp(::GetScrollPos(m_hWnd, bar) + delta, 0, std::max(0, total - client));
  const CPoint before = GetDeviceScrollPosition();
  ::SetScrollPos(m_hWnd, bar, pos, TRUE);
  MoveChildrenSince(before);
  Invalidate(TRUE);
}

void CScrollView::OnSize(UINT, int, int) { UpdateBars(); }

void CScrollView::OnHScroll(UINT code, UINT pos, CScrollBar*) {
  switch (code) {
    case SB_LINELEFT: ScrollBy(SB_HORZ, -m_lineDev.cx); break;
    case SB_LINERIGHT: ScrollBy(SB_HORZ, m_lineDev.cx); break;
    case SB_PAGELEFT: ScrollBy(SB_HORZ, -m_pageDev.cx); break;
    case SB_PAGERIGHT: ScrollBy(SB_HORZ, m_pageDev.cx); break;
    case SB_THUMBTRACK:
    // The thumb codes carry an absolute position, so the current one is subtracted to get the
    // delta ScrollBy expects.
    case SB_THUMBPOSITION: ScrollBy(SB_HORZ, static_cast<int>(pos) - ::GetScrollPos(m_hWnd, SB_HORZ)); break;
    // A whole total is always far enough; the clamp in ScrollBy stops at the edge.
    case SB_LEFT: ScrollBy(SB_HORZ, -m_totalDev.cx); break;
    case SB_RIGHT: ScrollBy(SB_HORZ, m_totalDev.cx); break;
    default: break;
  }
}

// The same scheme as OnHScroll, on the vertical sizes.
void CScrollView::OnVScroll(UINT code, UINT pos, CScrollBar*) {
  switch (code) {
    case SB_LINEUP: ScrollBy(SB_VERT, -m_lineDev.cy); break;
    case SB_LINEDOWN: ScrollBy(SB_VERT, m_lineDev.cy); break;
    case SB_PAGEUP: ScrollBy(SB_VERT, -m_pageDev.cy); break;
    case SB_PAGEDOWN: ScrollBy(SB_VERT, m_pageDev.cy); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: ScrollBy(SB_VERT, static_cast<int>(pos) - ::GetScrollPos(m_hWnd, SB_VERT)); break;
    case SB_TOP: ScrollBy(SB_VERT, -m_totalDev.cy); break;
    case SB_BOTTOM: ScrollBy(SB_VERT, m_totalDev.cy); break;
    default: break;
  }
}

BOOL CScrollView::OnMouseWheel(UINT, short delta, CPoint) {
  // Three lines for each whole notch, and turning the wheel away from the user scrolls up: a delta
  // of 120 with 8-pixel lines gives -24.
  ScrollBy(SB_VERT, -delta / WHEEL_DELTA * 3 * m_lineDev.cy);
  return TRUE;
}

// ---------------------------------------------------------------------------
// CFrameWnd
const RECT CFrameWnd::rectDefault = {CW_USEDEFAULT, CW_USEDEFAULT, 0, 0};

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
  ON_WM_CREATE()
  ON_WM_SIZE()
  ON_WM_SETFOCUS()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CFrameWnd::CFrameWnd() = default;
CFrameWnd::~CFrameWnd() = default;

// One resource id names both the title string and the menu. Only the text before the first newline
// becomes the title, since the same string can hold a template's document strings. A child frame
// gets no menu.
BOOL CFrameWnd::LoadFrame(UINT resourceId, DWORD style, CWnd* parent, CCreateContext* context) {
  char buffer[256] = {};
  LoadString(AfxGetResourceHandle(), resourceId, buffer, sizeof buffer);
  std::string title = buffer;
  if (const std::size_t nl = title.find('\n'); nl != std::string::npos) title.resize(nl);
  m_strTitle = title.c_str();
  m_nIDHelp = resourceId;
  const bool child = (style & WS_CHILD) != 0;
  HMENU menu = child ? nullptr : LoadMenu(AfxGetResourceHandle(), MAKEINTRESOURCE(resourceId));
  if (!CreateEx(0, nullptr, title.c_str(), style, rectDefault.left, rectDefault.top, CW_USEDEFAULT, CW_USEDEFAULT,
                parent ? parent->m_hWnd : nullptr, menu, context)) {
    if (menu) DestroyMenu(menu);
    return FALSE;
  }
  // Asked of the window instead of taken from the loaded handle, because the creation rules may
  // have changed the menu.
  m_hMenuDefault = child ? nullptr : ::GetMenu(m_hWnd);
  return TRUE;
}

BOOL CFrameWnd::Create(LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                       LPCTSTR menuName, DWORD exStyle, CCreateContext* context) {
  HMENU menu = nullptr;
  if (menuName && !(style & WS_CHILD)) menu = LoadMenu(AfxGetResourceHandle(), menuName);
  // rectDefault holds CW_USEDEFAULT as its corner, so subtracting edges would give a meaningless
  // size; it is recognised here and the default is passed for the size as well.
  const bool useDefault = rect.left == rectDefault.left && rect.top == rectDefault.top && rect.right == 0 && rect.bottom == 0;
  const BOOL ok = CreateEx(exStyle, className, windowName, style, rect.left, rect.top,
                           useDefault ? CW_USEDEFAULT : rect.right - rect.left,
                           useDefault ? CW_USEDEFAULT : rect.bottom - rect.top, parent ? parent->m_hWnd : nullptr, menu,
                           context);
  // A frame whose creation rules dropped the menu does not keep it.
  HMENU kept = ok && !(style & WS_CHILD) ? ::GetMenu(m_hWnd) : nullptr;
  if (menu && menu != kept) DestroyMenu(menu);
  m_hMenuDefault = kept;
  return ok;
}

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCT& cs) {
  if (!cs.lpszClass) cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS, nullptr, nullptr);
  return TRUE;
}

void CFrameWnd::PostNcDestroy() { delete this; }

int CFrameWnd::OnCreate(LPCREATESTRUCT cs) {
  if (Default() == -1) return -1;
  auto* context = cs ? static_cast<CCreateContext*>(cs->lpCreateParams) : nullptr;
  // A client view that cannot be created makes the whole frame creation fail.
  return OnCreateClient(cs, context) ? 0 : -1;
}

BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext* context) {
  // Without a context or a view class the frame is created empty, and that counts as success.
  if (context && context->m_pNewViewClass) return CreateView(context) != nullptr;
  return TRUE;
}

CWnd* CFrameWnd::CreateView(CCreateContext* context, UINT id) {
  if (!context || !context->m_pNewViewClass) return nullptr;
  CObject* object = context->m_pNewViewClass->CreateObject();
  auto* view = DYNAMIC_DOWNCAST(CWnd, object);
  if (!view) {
    // An object of a class that is not a window cannot be placed in the frame, so it is deleted
    // here.
    delete object;
    return nullptr;
  }
  RECT rc;
  ::GetClientRect(m_hWnd, &rc);
  if (!view->CreateEx(0, nullptr, "", WS_CHILD | WS_VISIBLE, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
                      m_hWnd, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), context)) {
    if (!view->m_hWnd) delete view;  // never became a window, so nothing deleted it
    return nullptr;
  }
  return view;
}

void CFrameWnd::SetActiveView(CView* view, BOOL notify) {
  CView* old = m_pViewActive;
  if (old == view) return;
  // Stored before the notifications, so handlers see the new active view, and a nested call with
  // the same view returns at once.
  m_pViewActive = view;
  if (notify && old) old->OnActivateView(FALSE, view, old);
  if (notify && view) view->OnActivateView(TRUE, view, old);
}

CDocument* CFrameWnd::GetActiveDocument() { return m_pViewActive ? m_pViewActive->GetDocument() : nullptr; }

// Chooses an active view if there is none, then updates the views before the frame is shown, so
// they have their data at the first paint. With makeVisible FALSE no initial update is sent and
// nothing is activated.
void CFrameWnd::InitialUpdateFrame(CDocument*, BOOL makeVisible) {
  if (!m_pViewActive) {
    if (CWnd* pane = CWnd::FromHandlePermanent(::GetDlgItem(m_hWnd, AFX_IDW_PANE_FIRST));
        pane && pane->IsKindOf(RUNTIME_CLASS(CView)))
      SetActiveView(static_cast<CView*>(pane), FALSE);
  }
  if (makeVisible) {
    ::EnumChildWindows(m_hWnd, &SendInitialUpdate, 0);
    ShowWindow(SW_SHOW);
    // Comes after ShowWindow because OnActivateView may take the focus, which needs a visible
    // window.
    if (m_pViewActive) m_pViewActive->OnActivateView(TRUE, m_pViewActive, m_pViewActive);
  }
  RecalcLayout();
}

void CFrameWnd::RecalcLayout(BOOL) {
  HWND pane = ::GetDlgItem(m_hWnd, AFX_IDW_PANE_FIRST);
  if (!pane) return;
  RECT rc;
  ::GetClientRect(m_hWnd, &rc);
  ::MoveWindow(pane, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, TRUE);
}

void CFrameWnd::OnSize(UINT, int, int) { RecalcLayout(); }

void CFrameWnd::OnSetFocus(CWnd*) {
  // Keyboard input belongs to the view, so the frame hands the focus on as soon as it gets it.
  if (m_pViewActive && ::IsWindow(m_pViewActive->m_hWnd)) m_pViewActive->SetFocus();
}

void CFrameWnd::OnDestroy() {
  // A parent gets WM_DESTROY before its children, so the pointer is dropped while the view still
  // exists, and no later message reaches a deleted one.
  m_pViewActive = nullptr;
  Default();
}

BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) {
  // The active view, and through it the document, gets a command before the frame's own handlers.
  if (m_pViewActive && m_pViewActive->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// ---------------------------------------------------------------------------
// CDocTemplate
CDocTemplate::CDocTemplate(UINT resourceId, CRuntimeClass* docClass, CRuntimeClass* frameClass,
                           CRuntimeClass* viewClass)
    : m_nIDResource(resourceId), m_pDocClass(docClass), m_pFrameClass(frameClass), m_pViewClass(viewClass) {
  char buffer[1024] = {};
  // An id of 0 or a missing resource leaves the strings empty.
  if (resourceId && LoadString(AfxGetResourceHandle(), resourceId, buffer, sizeof buffer) > 0) m_strDocStrings = buffer;
}

CDocTemplate::~CDocTemplate() = default;

// Picks one part of a newline-separated string, counted from 0: in "Main\nDoc\nReport" index 1
// gives "Doc" and index 3 gives FALSE. A part that is present but empty gives TRUE, so callers
// also test for an empty text.
BOOL CDocTemplate::GetDocString(CString& text, DocStringIndex index) const {
  const std::string all = static_cast<LPCTSTR>(m_strDocStrings);
  std::size_t start = 0;
  for (int i = 0; i < index; ++i) {
    const std::size_t nl = all.find('\n', start);
    if (nl == std::string::npos) {
      text.Empty();
      return FALSE;
    }
    start = nl + 1;
  }
  const std::size_t end = all.find('\n', start);
  text = all.substr(start, end == std::string::npos ? std::string::npos : end - start).c_str();
  return TRUE;
}

CDocument* CDocTemplate::CreateNewDocument() {
  if (!m_pDocClass) return nullptr;
  CObject* object = m_pDocClass->CreateObject();
  auto* document = DYNAMIC_DOWNCAST(CDocument, object);
  if (!document) {
    delete object;
    return nullptr;
  }
  // Links the document to this template; a derived template also records it here.
  AddDocument(document);
  return document;
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* document, CFrameWnd* other) {
  CCreateContext context;
  context.m_pCurrentFrame = other;
  context.m_pCurrentDoc = document;
  context.m_pNewViewClass = m_pViewClass;
  context.m_pNewDocTemplate = this;
  if (!m_pFrameClass) return nullptr;
  CObject* object = m_pFrameClass->CreateObject();
  auto* frame = DYNAMIC_DOWNCAST(CFrameWnd, object);
  if (!frame) {
    delete object;
    return nullptr;
  }
  // The context lives on this stack frame and is read while the window is being created, so
  // nothing may keep a pointer to it. On success the view has already been created and attached to
  // the document.
  if (!frame->LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW, nullptr, &context)) {
    if (!frame->m_hWnd) delete frame;
    return nullptr;
  }
  return frame;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* frame, CDocument* document, BOOL makeVisible) {
  if (frame) frame->InitialUpdateFrame(document, makeVisible);
}

void CDocTemplate::AddDocument(CDocument* document) {
  if (document) document->m_pDocTemplate = this;
}

void CDocTemplate::RemoveDocument(CDocument* document) {
  if (document) document->m_pDocTemplate = nullptr;
}

void CDocTemplate::CloseAllDocuments(BOOL) {
  POSITION position = GetFirstDocPosition();
  while (position) {
    // Moves the position on before the document is closed, since closing may delete it.
    CDocument* document = GetNextDoc(position);
    if (document) document->OnCloseDocument();
  }
}

// ---------------------------------------------------------------------------
// CSingleDocTemplate
CSingleDocTemplate::CSingleDocTemplate(UINT resourceId, CRuntimeClass* docClass, CRuntimeClass* frameClass,
                                       CRuntimeClass* viewClass)
    : CDocTemplate(resourceId, docClass, frameClass, viewClass) {}

// The document's destructor calls back into RemoveDocument, which clears m_pOnlyDoc while this
// object is still intact.
CSingleDocTemplate::~CSingleDocTemplate() { delete m_pOnlyDoc; }

void CSingleDocTemplate::AddDocument(CDocument* document) {
  CDocTemplate::AddDocument(document);
  // There is room for one document; OpenDocumentFile creates another only when none is recorded.
  m_pOnlyDoc = document;
}

void CSingleDocTemplate::RemoveDocument(CDocument* document) {
  CDocTemplate::RemoveDocument(document);
  if (m_pOnlyDoc == document) m_pOnlyDoc = nullptr;
}

POSITION CSingleDocTemplate::GetFirstDocPosition() const { return m_pOnlyDoc ? ToPosition(0) : nullptr; }

CDocument* CSingleDocTemplate::GetNextDoc(POSITION& position) const {
  CDocument* document = position ? m_pOnlyDoc : nullptr;
  // Ends the walk after one step, as there is never a second document.
  position = nullptr;
  return document;
}

void CSingleDocTemplate::SetDefaultTitle(CDocument* document) {
  CString title;
  if (!GetDocString(title, docName) || title.IsEmpty()) title = plat::AfxFrameworkString(AFX_IDS_UNTITLED).c_str();
  document->SetTitle(title);
}

// A document without views, or whose first view has no frame, gives null, and OpenDocumentFile
// then builds a new frame around it.
CFrameWnd* CSingleDocTemplate::FrameToReuse(CDocument* document) {
  POSITION position = document->GetFirstViewPosition();
  CView* view = document->GetNextView(position);
  return view ? view->GetParentFrame() : nullptr;
}

// A null path starts a new document, any other path is loaded. The recorded document and its frame
// are reused when present. Null is returned when the user cancels or a step fails.
CDocument* CSingleDocTemplate::OpenDocumentFile(LPCTSTR path, BOOL makeVisible) {
  CDocument* document = nullptr;
  CFrameWnd* frame = nullptr;
  bool created = false;
  if (m_pOnlyDoc) {
    document = m_pOnlyDoc;
    // Asked before anything changes, so a cancel leaves the open document as it was.
    if (!document->SaveModified()) return nullptr;
    frame = FrameToReuse(document);
  } else {
    document = CreateNewDocument();
    created = true;
  }
  if (!document) {
    ShowPrompt(AFX_IDP_FAILED_TO_CREATE_DOC);
    return nullptr;
  }
  if (!frame) {
    const BOOL autoDelete = document->m_bAutoDelete;
    document->m_bAutoDelete = FALSE;  // a failed frame must not take the document with it
    frame = CreateNewFrame(document, nullptr);
    document->m_bAutoDelete = autoDelete;
    if (!frame) {
      ShowPrompt(AFX_IDP_FAILED_TO_CREATE_DOC);
      if (created) delete document;
      return nullptr;
    }
  }
  if (!path) {
    SetDefaultTitle(document);
    if (!makeVisible) document->m_bEmbedded = TRUE;
    if (!document->OnNewDocument()) {
      // Destroying the frame also destroys its view; an auto-delete document goes when that last
      // view leaves, so it is not deleted here.
      if (created) frame->DestroyWindow();
      return nullptr;
    }
  } else {
    const BOOL wasModified = document->IsModified();
    // Starts from a clear flag, so that after a failure its value shows whether loading had begun
    // to replace the contents.
    document->SetModifiedFlag(FALSE);
    if (!document->OnOpenDocument(path)) {
      if (created) {
        frame->DestroyWindow();
      } else if (!document->IsModified()) {
        // The flag is still clear, so the old contents are intact and only their earlier modified
        // state has to be put back.
        document->SetModifiedFlag(wasModified);
      } else {
        // The old contents are already lost, so the reused document is turned into an empty,
        // untitled one instead of staying half loaded.
        SetDefaultTitle(document);
        document->OnNewDocument();
      }
      return nullptr;
    }
    // Set only after a successful load, so a failed open does not attach the new path to the old
    // contents.
    document->SetPathName(path);
  }
  CWinThread* thread = AfxGetThread();
  // A new frame becomes the thread's main window only when there is none yet.
  if (created && thread && !thread->m_pMainWnd) thread->m_pMainWnd = frame;
  // Comes last so that the views' first update sees the finished document.
  InitialUpdateFrame(frame, document, makeVisible);
  return document;
}
