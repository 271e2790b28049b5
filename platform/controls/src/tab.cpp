// The tab control ("SysTabControl32"): one row of tabs above a page area.
#include <algorithm>
#include <cstring>
#include <vector>

#include "ctl_common.h"
#include "ctl_procs.h"

namespace plat::ctl {
namespace {

// Keeps a row of labelled tabs and the index of the selected one, paints them above a page frame
// and tells the parent when the user changes the selection. TabProc finds the TabState of the
// window, works on it and invalidates the window when the picture changes, so that Paint redraws
// it. Tab positions are not stored: ItemRects derives them on demand, and painting, hit testing
// and TCM_GETITEMRECT share its result. Clicks and arrow keys go through UserSelect, which asks
// the parent first, while TCM_SETCURSEL changes the selection without a notification.
struct TabItem {
  std::string text;
  LPARAM param = 0;
  int image = -1;
};

struct TabState : ControlBase {
  std::vector<TabItem> items;
  // Index into items, or -1 when no tab is selected. Inserting or deleting another tab shifts it
  // so that it keeps naming the same tab.
  int current = -1;
  int focus = 0;
  // A zero cx means that a tab is as wide as its text needs, a zero cy that the height follows the
  // font.
  SIZE fixed{0, 0};  // TCM_SETITEMSIZE
  bool focused = false;
};

// Without a fixed height the row is the font height plus 8 pixels, so a 16 pixel font gives 24. If
// the metrics come back as zero, 14 stands in for the font height.
int RowHeight(HWND hwnd, const TabState* s) {
  if (s->fixed.cy > 0) return s->fixed.cy;
  HDC dc = GetDC(hwnd);
  HGDIOBJ old = SelectObject(dc, ControlFont(s));
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  return (tm.tmHeight > 0 ? tm.tmHeight : 14) + 8;
}

// Lays the tabs side by side from x = 2 without gaps. With measured texts of 30 and 50 pixels the
// tabs span 2 to 48 and 48 to 114, since 16 pixels are added to a text. The result has one
// rectangle per item, in the same order, which callers rely on when they index it.
std::vector<RECT> ItemRects(HWND hwnd, const TabState* s) {
  std::vector<RECT> rects;
  HDC dc = GetDC(hwnd);
  HGDIOBJ old = SelectObject(dc, ControlFont(s));
  const int height = RowHeight(hwnd, s);
  int x = 2;
  for (const TabItem& item : s->items) {
    int width = s->fixed.cx;
    if (width <= 0) {
      SIZE size{0, 0};
      GetTextExtentPoint32(dc, item.text.c_str(), static_cast<int>(item.text.size()), &size);
      width = size.cx + 16;
    }
    rects.push_back(RECT{x, 0, x + width, height});
    x += width;
  }
  // The old font must go back before the DC is released, because the control font is still
  // selected into it.
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  return rects;
}

int HitItem(HWND hwnd, const TabState* s, POINT p) {
  const auto rects = ItemRects(hwnd, s);
  for (std::size_t i = 0; i < rects.size(); ++i)
    if (Inside(rects[i], p)) return static_cast<int>(i);
  return -1;
}

void Paint(HWND hwnd, TabState* s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  const RECT rc = ClientRectOf(hwnd);
  SetTextColor(dc, kText);
  FillRect(dc, &rc, AskColourBrush(hwnd, dc, WM_CTLCOLORSTATIC, SolidBrush(kFace)));
  const int height = RowHeight(hwnd, s);
  // The page starts one pixel above the end of the row, so its top border and the bottom borders
  // of the tabs fall on the same line. With a height of 24 that is y = 23.
  const RECT page{rc.left, rc.top + height - 1, rc.right, rc.bottom};
  FillSolid(dc, page, kWindow);
  FrameSolid(dc, page, kLightBorder);
  const auto rects = ItemRects(hwnd, s);
  const bool enabled = IsWindowEnabled(hwnd);
  for (std::size_t i = 0; i < rects.size(); ++i) {
    RECT r = rects[i];
    const bool selected = static_cast<int>(i) == s->current;
    if (!selected) r.top += 2;
    FillSolid(dc, r, selected ? kWindow : RGB(225, 225, 225));
    FrameSolid(dc, r, kLightBorder);
    if (selected) {
      FillSolid(dc, RECT{r.left, r.top, r.right, r.top + 2}, kAccent);
      // Wipes the shared border line under the selected tab, except for its two side borders, so
      // that the tab opens into the page. It has to follow both the page frame and the tab frame.
      FillSolid(dc, RECT{r.left + 1, r.bottom - 1, r.right - 1, r.bottom}, kWindow);
    }
    DrawLabel(dc, s, s->items[i].text, r, DT_CENTER | DT_VCENTER | DT_SINGLELINE, enabled ? kText : kGrayText);
    if (selected && s->focused) {
      RECT focus = r;
      Inflate(&focus, -3, -3);
      DrawFocusRect(dc, &focus);
    }
  }
  EndPaint(hwnd, &ps);
}

// A change asked for by the user: the parent may refuse it.
void UserSelect(HWND hwnd, TabState* s, int index) {
  // Catches a click beside the tabs (-1), an arrow key past either end, and the tab that is
  // already selected, so none of these reaches the parent.
  if (index < 0 || index >= static_cast<int>(s->items.size()) || index == s->current) return;
  NMHDR header{};
  // The selection is still the old one here, so a parent that sends TCM_GETCURSEL while handling
  // this gets the tab being left. A nonzero answer keeps it.
  if (NotifyParent(hwnd, &header, TCN_SELCHANGING)) return;
  s->current = index;
  s->focus = index;
  InvalidateRect(hwnd, nullptr, TRUE);
  NMHDR changed{};
  NotifyParent(hwnd, &changed, TCN_SELCHANGE);
}

void CopyOut(const TabItem& item, TCITEM* out) {
  if ((out->mask & TCIF_TEXT) && out->pszText && out->cchTextMax > 0) {
    // One byte is kept back for the terminator: with cchTextMax of 10 at most 9 bytes of text are
    // copied.
    const std::size_t n = CutToBoundary(item.text, static_cast<std::size_t>(out->cchTextMax - 1));
    std::memcpy(out->pszText, item.text.data(), n);
    out->pszText[n] = 0;
  }
  if (out->mask & TCIF_PARAM) out->lParam = item.param;
  if (out->mask & TCIF_IMAGE) out->iImage = item.image;
}

// Fields whose mask bit is missing keep their value, so TCM_SETITEM can change an image without
// touching the text. For a new item they keep the defaults of TabItem.
void CopyIn(TabItem& item, const TCITEM* in) {
  if ((in->mask & TCIF_TEXT) && in->pszText) item.text = in->pszText;
  if (in->mask & TCIF_PARAM) item.param = in->lParam;
  if (in->mask & TCIF_IMAGE) item.image = in->iImage;
}

}  // namespace

LRESULT CALLBACK TabProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* s = GetState<TabState>(hwnd);
  LRESULT result = 0;
  if (HandleCommon(hwnd, s, msg, wParam, lParam, &result)) return result;
  // Messages can arrive before WM_NCCREATE has created the state; the cases below use s without
  // checking it.
  if (!s && msg != WM_NCCREATE) return DefWindowProc(hwnd, msg, wParam, lParam);
  const auto index = static_cast<int>(static_cast<INT_PTR>(wParam));
  const int count = s ? static_cast<int>(s->items.size()) : 0;
  switch (msg) {
    case WM_NCCREATE:
      CreateState<TabState>(hwnd);
      return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_PAINT:
      Paint(hwnd, s);
      return 0;
    case WM_GETDLGCODE:
      // Keeps a dialog from using the arrow keys to move between controls, so they reach
      // WM_KEYDOWN below.
      return DLGC_WANTARROWS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      s->focused = msg == WM_SETFOCUS;
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_LBUTTONDOWN: {
      const int hit = HitItem(hwnd, s, PointOf(lParam));
      if (hit >= 0 && !(StyleOf(hwnd) & TCS_FOCUSNEVER) && GetFocus() != hwnd) SetFocus(hwnd);
      UserSelect(hwnd, s, hit);
      return 0;
    }
    case WM_KEYDOWN:
      if (wParam == VK_LEFT) UserSelect(hwnd, s, s->current - 1);
      if (wParam == VK_RIGHT) UserSelect(hwnd, s, s->current + 1);
      return 0;
    case TCM_GETITEMCOUNT: return count;
    case TCM_INSERTITEM: {
      if (!lParam || index < 0) return -1;
      TabItem item;
      CopyIn(item, reinterpret_cast<const TCITEM*>(lParam));
      // An index past the end appends: 99 with three tabs inserts at 3, and that real position is
      // returned.
      const int at = std::min(index, count);
      s->items.insert(s->items.begin() + at, std::move(item));
      // A tab inserted at or before the selected one pushes it right: with current 1, an insert at
      // 0 makes it 2.
      if (s->current >= at) ++s->current;
      // With nothing selected, tab 0 becomes current, which covers the first tab inserted into an
      // empty control. No notification is sent.
      if (s->current < 0) s->current = 0;
      InvalidateRect(hwnd, nullptr, TRUE);
      return at;
    }
    case TCM_GETITEM:
      if (index < 0 || index >= count || !lParam) return FALSE;
      CopyOut(s->items[static_cast<std::size_t>(index)], reinterpret_cast<TCITEM*>(lParam));
      return TRUE;
    case TCM_SETITEM:
      if (index < 0 || index >= count || !lParam) return FALSE;
      CopyIn(s->items[static_cast<std::size_t>(index)], reinterpret_cast<const TCITEM*>(lParam));
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case TCM_DELETEITEM:
      if (index < 0 || index >= count) return FALSE;
      s->items.erase(s->items.begin() + index);
      if (s->current == index) {
        // Deleting the selected tab leaves no selection; a neighbour is not chosen in its place.
        s->current = -1;
      } else if (s->current > index) {
        --s->current;
      }
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case TCM_DELETEALLITEMS:
      s->items.clear();
      s->current = -1;
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case TCM_GETCURSEL: return s->current;
    case TCM_SETCURSEL: {
      if (index < 0 || index >= count) return -1;
      const int old = s->current;
      s->current = index;
      s->focus = index;
      InvalidateRect(hwnd, nullptr, TRUE);
      return old;
    }
    case TCM_GETCURFOCUS: return s->focus;
    case TCM_SETCURFOCUS:
      if (index >= 0 && index < count) s->focus = index;
      return 0;
    case TCM_GETITEMRECT: {
      if (index < 0 || index >= count || !lParam) return FALSE;
      *reinterpret_cast<RECT*>(lParam) = ItemRects(hwnd, s)[static_cast<std::size_t>(index)];
      return TRUE;
    }
    case TCM_HITTEST: {
      auto* info = reinterpret_cast<TCHITTESTINFO*>(lParam);
      if (!info) return -1;
      const int hit = HitItem(hwnd, s, info->pt);
      info->flags = hit >= 0 ? TCHT_ONITEM : TCHT_NOWHERE;
      return hit;
    }
    case TCM_ADJUSTRECT: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      if (!r) return 0;
      const int height = RowHeight(hwnd, s);
      // The two branches undo each other. With a row height of 24, the window rectangle 0, 0, 200,
      // 100 gives the display area 2, 26, 198, 98, and that gives the first one back.
      if (wParam) {  // display area -> window rectangle
        r->top -= height;
        Inflate(r, 2, 2);
      } else {
        r->top += height;
        Inflate(r, -2, -2);
      }
      return 0;
    }
    case TCM_SETITEMSIZE: {
      const LRESULT old = MAKELONG(static_cast<WORD>(s->fixed.cx), static_cast<WORD>(s->fixed.cy));
      s->fixed = SIZE{LOWORD(lParam), HIWORD(lParam)};
      InvalidateRect(hwnd, nullptr, TRUE);
      return old;
    }
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

}  // namespace plat::ctl
