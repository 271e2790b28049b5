/*
 * Measures and paints small pieces for the views: image list pictures, line heights, text widths
 * and check boxes. A missing list or a bad index gives an empty size or false instead of a draw.
 * Text is measured on a temporary memory DC, so no window has to be painting.
 */
#include "view_images.h"

#include "ctl_common.h"
#include "plat/imagelist.h"

namespace plat::ctl {

SIZE ImageSizeOf(HIMAGELIST list) {
  int cx = 0, cy = 0;
  if (!list || !ImageList_GetIconSize(list, &cx, &cy)) return SIZE{0, 0};
  return SIZE{cx, cy};
}

bool DrawListImage(HIMAGELIST list, int index, HDC dc, int x, int y, bool selected) {
  if (!list || index < 0 || index >= ImageList_GetImageCount(list)) return false;
  return ImageList_Draw(list, index, dc, x, y, ILD_TRANSPARENT | (selected ? ILD_SELECTED : 0)) != FALSE;
}

int FontHeightOf(const ControlBase* state) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, ControlFont(state));
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  SelectObject(dc, old);
  DeleteDC(dc);
  // The metrics start zeroed, so a failed GetTextMetrics leaves 0 here and the caller gets 13,
  // never a zero line height.
  return tm.tmHeight > 0 ? static_cast<int>(tm.tmHeight) : 13;
}

int TextWidthOf(const ControlBase* state, const std::string& text) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, ControlFont(state));
  SIZE sz{};
  GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &sz);
  SelectObject(dc, old);
  DeleteDC(dc);
  return sz.cx;
}

void DrawCheckBox(HDC dc, const RECT& cell, bool checked) {
  const int size = 13;
  RECT box;
  // Centres the box: in a cell from 0 to 21, (21 - 13) / 2 puts the left edge at 4.
  box.left = cell.left + (cell.right - cell.left - size) / 2;
  box.top = cell.top + (cell.bottom - cell.top - size) / 2;
  box.right = box.left + size;
  box.bottom = box.top + size;
  FillSolid(dc, box, kWindow);
  FrameSolid(dc, box, kBorder);
  if (!checked) return;
  HPEN pen = CreatePen(PS_SOLID, 2, kText);
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, box.left + 3, box.top + 6, nullptr);
  LineTo(dc, box.left + 5, box.top + 9);
  LineTo(dc, box.left + 10, box.top + 3);
  // The pen must leave the DC before it can be deleted.
  SelectObject(dc, old);
  DeleteObject(pen);
}

}  // namespace plat::ctl
