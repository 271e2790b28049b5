// The presenter's video pop-up: attach and detach rules, placement and the
// footer picture.
#include "DlgMainVideo.h"

#include <algorithm>

#include "ConferenceController.h"
#include "Dib.h"
#include "GlobalSettings.h"
#include "SessionLibraries.h"
#include "UserRecords.h"
#include "plat/resource.h"

namespace {

// These sizes are only a start: Open gives the window kWidth by kHeight, and OnSizeVideo fits the
// view to whatever client area results.
PLAT_RESOURCES(MainVideoDialog) {
  plat::DialogResource d;
  d.id = IDD_MAIN_VIDEO;
  d.style = WS_POPUP;
  d.cx = 214;
  d.cy = 207;
  d.items = {{"STATIC", IDC_MAIN_VIDEO_VIEW, WS_VISIBLE, 0, 0, 0, 214, 184, ""}};
  plat::RegisterDialog(std::move(d));
}

constexpr int kWidth = 320;
constexpr int kHeight = 310;

// Without a controller the user counts as a viewer, so the remote branch is taken in
// AttachPresenterVideo.
bool SelfLecturer() {
  ConferenceController* controller = GetConferenceController();
  return controller && controller->IsSelfLecturer();
}

std::string OwnerId() {
  ConferenceController* controller = GetConferenceController();
  return controller ? controller->GetCurrentOwnerId() : std::string();
}

}  // namespace

CDlgMainVideo::CDlgMainVideo(CWnd* parent) : CDialog(IDD_MAIN_VIDEO, parent), parent_(parent) {}

// Destroyed here rather than left to the base class, so that the last window messages still reach
// this class's WindowProc.
CDlgMainVideo::~CDlgMainVideo() {
  if (m_hWnd) DestroyWindow();
}

// Can be called again: an existing window is reused and put back in the bottom left corner. On a
// screen 1080 high the top is 1080 - 310 = 770. The result tells only whether the window exists;
// true may still mean that no video is attached.
bool CDlgMainVideo::Open() {
  if (!m_hWnd && !Create(IDD_MAIN_VIDEO, parent_)) return false;
  // Placed before the video is attached, so that the view takes the placed size.
  SetWindowPos(&CWnd::wndTopMost, 0, ::GetSystemMetrics(SM_CYSCREEN) - kHeight, kWidth, kHeight, SWP_NOACTIVATE);
  AttachPresenterVideo();
  return true;
}

BOOL CDlgMainVideo::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText(TheUserDirectory().GetAlias(OwnerId().c_str()).c_str());
  // WM_SIZE messages that come before this point are ignored, which is why the first layout is
  // done by hand just below.
  initialised_ = true;
  CRect client;
  GetClientRect(&client);
  OnSizeVideo(client.Width(), client.Height());
  return TRUE;
}

// Gives the session library the view's window and a rectangle that leaves out the footer strip.
// The dialog becomes visible only once a view was really obtained; with no lecturer present it
// stays as it was.
void CDlgMainVideo::AttachPresenterVideo() {
  CWnd* view = GetDlgItem(IDC_MAIN_VIDEO_VIEW);
  if (HasView() || !view) return;
  CRect r;
  GetClientRect(&r);
  r.bottom -= kMainVideoFooterHeight;
  if (SelfLecturer()) {
    view_ = CALL_SESSION_EXPORT(PLMTVideo_AddLoc, -1, view->GetSafeHwnd(), r.left, r.top, r.right, r.bottom, 1, 0);
    // Detach picks its removal call by this flag, so it must match the call that made the view.
    localView_ = true;
  } else {
    ConferenceController* controller = GetConferenceController();
    if (!controller || !controller->IsLecturerPresent()) return;
    // Kept because removal needs the same id, and the current owner may be another user by then.
    viewUser_ = OwnerId();
    view_ = CALL_SESSION_EXPORT(PLMTVideo_AddRmtView, -1, viewUser_.c_str(), view->GetSafeHwnd(), r.left, r.top,
                                r.right, r.bottom, 0, 0);
    localView_ = false;
  }
  // Every negative result is stored as the one value -1, the same that Detach leaves behind.
  if (view_ < 0) {
    view_ = -1;
    return;
  }
  // Shown where it last was (Open places it the first time).
  SetWindowPos(&CWnd::wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW | SWP_NOACTIVATE);
  CALL_SESSION_EXPORT(PLMTVideo_ShowMainAlias, 0, 0);
}

void CDlgMainVideo::AttachIfViewer() {
  if (!SelfLecturer() && !HasView()) AttachPresenterVideo();
}

// The lecturer's own picture is left alone here; only a viewer's remote view is removed.
void CDlgMainVideo::DetachIfViewer() {
  if (!SelfLecturer() && HasView()) Detach();
}

// Expects an attached view, which DetachIfViewer checks first. The window is hidden, not
// destroyed, so a later attach shows it at the place the user left it.
void CDlgMainVideo::Detach() {
  if (localView_)
    CallSessionVoidExport(&SessionLibraryExports::PLMTVideo_RemoveAtLoc, "PLMTVideo_RemoveAtLoc", view_);
  else
    CallSessionVoidExport(&SessionLibraryExports::PLMTVideo_RemoveAtRmtView, "PLMTVideo_RemoveAtRmtView",
                          viewUser_.c_str(), view_);
  view_ = -1;
  viewUser_.clear();
  ShowWindow(SW_HIDE);
  CALL_SESSION_EXPORT(PLMTVideo_ShowMainAlias, 0, 1);
}

// A window lower than the footer gives the view height 0 instead of a negative one. The footer is
// invalidated because its picture is stretched to the window's width.
void CDlgMainVideo::OnSizeVideo(int width, int height) {
  if (CWnd* view = GetDlgItem(IDC_MAIN_VIDEO_VIEW)) view->MoveWindow(0, 0, width, std::max(0, height - kMainVideoFooterHeight));
  CRect footer(0, std::max(0, height - kMainVideoFooterHeight), width, height);
  InvalidateRect(&footer);
}

// BeginPaint and EndPaint run even if the picture can't be loaded: without them the area would
// stay invalid and WM_PAINT would keep coming.
void CDlgMainVideo::PaintFooter() {
  PAINTSTRUCT paint;
  HDC dc = ::BeginPaint(m_hWnd, &paint);
  CRect client;
  GetClientRect(&client);
  CDib picture;
  const std::string path = TheSettings().ProgramFolder + "\\Skins\\Skin\\ferroDental.gif";
  if (picture.LoadPictureFile(path.c_str())) {
    const int mode = ::SetStretchBltMode(dc, HALFTONE);
    picture.StretchDraw(dc, 0, client.bottom - kMainVideoFooterHeight, client.Width(), kMainVideoFooterHeight);
    ::SetStretchBltMode(dc, mode);
  }
  ::EndPaint(m_hWnd, &paint);
}

LRESULT CDlgMainVideo::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE:
      CDialog::WindowProc(message, wParam, lParam);
      if (initialised_) OnSizeVideo(LOWORD(lParam), HIWORD(lParam));
      return 0;
    case WM_PAINT:
      PaintFooter();
      return 0;
    default:
      break;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}
