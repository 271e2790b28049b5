/*
 * Provides the small windows around a sharing session: a dialog that waits for the host's result,
 * a status bar with moving dots, and a bar with a close button. Their templates are registered in
 * code. The waiting dialog ends on the posted result or on its time-out, whichever comes first,
 * while the bars stay until their owner hides or destroys them.
 */
#include "ShareDialogs.h"

#include "ClientDrawing.h"
#include "DeskProgramLink.h"
#include "plat/resource.h"

namespace {

// One id serves both dialogs that use a timer, because timer ids belong to their window.
constexpr UINT_PTR kTimer = 0;
constexpr UINT kPrepareTimeoutMs = 30000, kDotsMs = 1000;
constexpr UINT kTextFlags = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
// With the cancel id, a press on the button arrives in OnCancel without a handler of its own.
constexpr UINT kCloseBarButtonId = IDCANCEL;

PLAT_RESOURCES(ShareDialogResources) {
  plat::DialogResource prepare;
  prepare.id = CDlgSharePrepare::IDD;
  prepare.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_CENTER;
  prepare.cx = 200;
  prepare.cy = 50;
  prepare.caption = "Start application sharing...";
  prepare.items = {{"STATIC", CDlgSharePrepare::kTextControlId, 0, 0, 7, 7, 186, 36, ""}};
  plat::RegisterDialog(std::move(prepare));

  plat::DialogResource bar;
  bar.id = CDlgShareStatusBar::IDD;
  bar.style = WS_POPUP;
  bar.exStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
  bar.cx = 120;
  bar.cy = 16;
  plat::RegisterDialog(std::move(bar));

  plat::DialogResource close;
  close.id = CDlgShareCloseBar::IDD;
  close.style = WS_POPUP;
  close.exStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
  close.cx = 60;
  close.cy = 16;
  close.items = {{"BUTTON", kCloseBarButtonId, WS_VISIBLE | WS_TABSTOP, 0, 2, 2, 56, 12, "Close"}};
  plat::RegisterDialog(std::move(close));
}

}  // namespace

// ----- CDlgSharePrepare

BEGIN_MESSAGE_MAP(CDlgSharePrepare, CDialog)
  ON_WM_PAINT()
  ON_WM_TIMER()
  ON_MESSAGE(WM_DESKHOST_RESULT, OnHostResult)
END_MESSAGE_MAP()

BOOL CDlgSharePrepare::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText("Start application sharing...");
  // Bounds the wait: without a result within 30 seconds the dialog closes as cancelled.
  SetTimer(kTimer, kPrepareTimeoutMs, nullptr);
  return TRUE;
}

void CDlgSharePrepare::OnPaint() {
  CPaintDC dc(this);
  CWnd* area = GetDlgItem(kTextControlId);
  if (!area) return;
  CRect rect;
  area->GetWindowRect(&rect);
  // GetWindowRect gives screen coordinates, but the drawing needs them relative to this window.
  ScreenToClient(&rect);
  DrawTextArial(dc.GetSafeHdc(), "Sharing application. Please wait a while.", &rect, RGB(0, 0, 255), kTextFlags, 10,
                TRUE);
}

void CDlgSharePrepare::OnTimer(UINT_PTR id) {
  if (id != kTimer) return;
  KillTimer(kTimer);
  EndDialog(IDCANCEL);
}

// Success carries 1 in lParam and becomes IDOK; 0 becomes IDCANCEL, which the time-out gives as
// well, so the caller cannot tell failure from silence by the return value.
LRESULT CDlgSharePrepare::OnHostResult(WPARAM, LPARAM lParam) {
  KillTimer(kTimer);
  EndDialog(lParam ? IDOK : IDCANCEL);
  return 0;
}

// ----- CDlgShareStatusBar

BEGIN_MESSAGE_MAP(CDlgShareStatusBar, CDlgSkin)
  ON_WM_PAINT()
  ON_WM_TIMER()
  ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

BOOL CDlgShareStatusBar::OnInitDialog() {
  CDlgSkin::OnInitDialog();
  SetWindowAlpha(m_hWnd, 50);
  SetTimer(kTimer, kDotsMs, nullptr);
  return TRUE;
}

void CDlgShareStatusBar::OnTimer(UINT_PTR id) {
  // The timer only asks for a repaint; the dots advance in OnPaint.
  if (id == kTimer) Invalidate();
}

void CDlgShareStatusBar::OnPaint() {
  CPaintDC dc(this);
  CRect rect;
  GetClientRect(&rect);
  painted_ = Text();
  DrawTextArial(dc.GetSafeHdc(), painted_.c_str(), &rect, RGB(255, 0, 0), kTextFlags, 10, TRUE);
  // Runs 0, 1, 2 and back to 0. It moves with every paint, so a repaint for another reason also
  // advances the dots.
  dots_ = (dots_ + 1) % 3;
}

void CDlgShareStatusBar::OnLButtonDown(UINT, CPoint) {
  // A press anywhere moves the bar as a press on a caption would.
  PostMessage(WM_NCLBUTTONDOWN, HTCAPTION, 0);
}

// ----- CDlgShareCloseBar

BEGIN_MESSAGE_MAP(CDlgShareCloseBar, CDlgSkin)
END_MESSAGE_MAP()

BOOL CDlgShareCloseBar::OnInitDialog() {
  CDlgSkin::OnInitDialog();
  SetWindowAlpha(m_hWnd, 100);
  return TRUE;
}

// The press is passed to the parent as its own cancel command, and the bar stays open. When the
// parent is the desktop view, its question appears, and after a No the bar is still there to be
// used again.
void CDlgShareCloseBar::OnCancel() {
  if (CWnd* view = GetParent()) view->PostMessage(WM_COMMAND, IDCANCEL, 0);
}
