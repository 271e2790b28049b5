/*
 * Lies over its parent as a child window and lets the parent show through: a paint maps the dirty
 * area into parent coordinates and has the parent redraw it.
 */
#include "TransparentCanvas.h"

BEGIN_MESSAGE_MAP(CTransparentCanvas, CWnd)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_PAINT()
END_MESSAGE_MAP()

BOOL CTransparentCanvas::CreateCanvas(const RECT& rect, CWnd* parent) {
  if (!CWnd::Create(AfxRegisterWndClass(0), "canvas", WS_CHILD | WS_VISIBLE, rect, parent, kControlId)) return FALSE;
  ModifyStyleEx(0, WS_EX_TRANSPARENT);
  SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  ShowWindow(SW_SHOW);
  return TRUE;
}

int CTransparentCanvas::OnCreate(LPCREATESTRUCT create) { return CWnd::OnCreate(create); }
void CTransparentCanvas::OnDestroy() { CWnd::OnDestroy(); }

void CTransparentCanvas::OnPaint() {
  // Constructed before the early return, as it validates the area; otherwise WM_PAINT would keep
  // coming.
  CPaintDC dc(this);
  CRect area;
  dc.GetClipBox(&area);
  CWnd* parent = GetParent();
  if (!parent) return;
  MapWindowPoints(parent, &area);
  // RDW_NOCHILDREN keeps this redraw from coming back to the canvas.
  parent->RedrawWindow(&area, nullptr, RDW_UPDATENOW | RDW_NOCHILDREN | RDW_ERASE | RDW_INVALIDATE);
}
