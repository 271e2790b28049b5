/*
 * Paints a header control in its own frame, background and text colours, and can freeze its
 * columns. WindowProc sends WM_PAINT through PaintBuffered to PaintTo and, while resizable_ is
 * false, keeps presses, drags and cursor changes from the base class. DrawItem fills and labels
 * one owner-drawn item with the same background and text colours.
 */
#include "HeaderCtrlEx.h"

#include "BufferedPaint.h"

IMPLEMENT_DYNAMIC(CHeaderCtrlEx, CHeaderCtrl)

void CHeaderCtrlEx::SetColors(COLORREF frame, COLORREF background, COLORREF text) {
  frame_ = frame;
  background_ = background;
  text_ = text;
  if (GetSafeHwnd()) Invalidate();
}

void CHeaderCtrlEx::DrawItem(LPDRAWITEMSTRUCT item) {
  CDC* dc = CDC::FromHandle(item->hDC);
  CRect rect = item->rcItem;
  dc->FillSolidRect(&rect, background_);
  char text[256] = {};
  HDITEM info{};
  info.mask = HDI_TEXT;
  info.pszText = text;
  info.cchTextMax = sizeof text;
  GetItem(int(item->itemID), &info);
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(text_);
  dc->DrawText(text, -1, &rect, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
}

void CHeaderCtrlEx::PaintTo(CDC* dc) {
  CRect client;
  GetClientRect(&client);
  const HGDIOBJ oldFont = GetFontHandle() ? dc->SelectObject(static_cast<HGDIOBJ>(GetFontHandle())) : nullptr;
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(text_);
  // Fills the cell with the frame colour, then all but a one-pixel rim with the background: a 100
  // by 20 cell keeps a 98 by 18 interior.
  auto frameAndFill = [&](CRect r) {
    dc->FillSolidRect(&r, frame_);
    r.DeflateRect(1, 1);
    dc->FillSolidRect(&r, background_);
  };
  int right = client.left;
  const int count = GetItemCount();
  for (int i = 0; i < count; ++i) {
    CRect r;
    GetItemRect(i, &r);
    frameAndFill(r);
    char text[260] = {};
    HDITEM info{};
    info.mask = HDI_TEXT | HDI_FORMAT;
    info.pszText = text;
    info.cchTextMax = sizeof text;
    GetItem(i, &info);
    CRect textRect(r.left + 2, r.top + 1, r.right, r.bottom);
    dc->DrawText(text, -1, &textRect, DT_SINGLELINE | ((info.fmt & HDF_CENTER) ? DT_CENTER : DT_LEFT));
    right = r.right;
  }
  // Covers the strip that no item reaches. With the last item ending at 180 in a client 250 wide,
  // a blank cell runs from 180 to 250; with no items, right is still client.left and the whole
  // client is filled.
  if (right < client.right) frameAndFill(CRect(right, client.top, client.right, client.bottom));
  if (oldFont) dc->SelectObject(oldFont);
}

LRESULT CHeaderCtrlEx::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      PaintBuffered(this, [this](CDC* dc) { PaintTo(dc); });
      return 0;
    case WM_ERASEBKGND:
      // PaintTo covers the whole client area, so erasing first would only add flicker.
      return TRUE;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (!resizable_) return 0;
      break;
    case WM_MOUSEMOVE:
      // A fixed header lets no column be sized or pressed.
      if (!resizable_ && (wParam == MK_LBUTTON || wParam == MK_RBUTTON || wParam == MK_MBUTTON)) return 0;
      break;
    case WM_SETCURSOR:
      // TRUE ends the handling here, so the base class cannot show its sizing cursor over a
      // divider.
      if (!resizable_) return TRUE;
      break;
    default:
      break;
  }
  return CHeaderCtrl::WindowProc(message, wParam, lParam);
}
