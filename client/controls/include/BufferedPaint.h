// Owner-drawn controls paint into an off-screen context that is copied to the
// window in one transfer.
#pragma once

#include "plat/afx.h"
#include "plat/afxgdi.h"

// Answers WM_PAINT for `wnd`: `paint(dc)` draws the client area off-screen.
template <class Paint>
void PaintBuffered(CWnd* wnd, Paint paint) {
  CPaintDC screen(wnd);
  CRect client;
  wnd->GetClientRect(&client);
  CDC memory;
  memory.CreateCompatibleDC(&screen);
  CBitmap bitmap;
  bitmap.CreateCompatibleBitmap(&screen, client.Width(), client.Height());
  CBitmap* old = memory.SelectObject(&bitmap);
  paint(&memory);
  screen.BitBlt(0, 0, client.Width(), client.Height(), &memory, 0, 0, SRCCOPY);
  memory.SelectObject(old);
}
