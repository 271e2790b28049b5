// The header control ("SysHeader32"): a row of column titles. Items are
// clicked (HDS_BUTTONS) and sized by dragging their right divider; owner-drawn
// items (HDF_OWNERDRAW) are drawn by the parent with WM_DRAWITEM (ODT_HEADER).
#include <algorithm>
#include <string>
#include <vector>

#include "ctl_common.h"
#include "plat/listview.h"
#include "plat/text.h"
#include "view_images.h"

namespace plat::ctl {
// Keeps a row of items as a vector whose order is the left-to-right layout; positions are not
// stored but summed from the widths whenever they are needed. HeaderProc creates the state on
// WM_NCCREATE, lets HandleCommon take a message first, then turns mouse input into hit tests,
// drags and presses reported to the parent. Width drags and HDM_SETITEM both go through
// ChangeItem, so the parent can refuse either. A notice may run parent code that destroys the
// window or alters the items, which is why several paths fetch the state again afterwards.
LRESULT CALLBACK HeaderProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
namespace {

struct HeaderItem {
  std::string text;
  int width = 0;
  int fmt = HDF_STRING;
  LPARAM data = 0;
  int image = -1;
  // Only the handle is kept and handed back; nothing here deletes the bitmap.
  HBITMAP bitmap = nullptr;
};

// Pixels on each side of a divider that count as hitting it: a divider at x = 100 is hit from 96
// to 103.
constexpr int kDividerSlack = 4;

struct HeaderState : ControlBase {
  std::vector<HeaderItem> items;
  HIMAGELIST images = nullptr;
  int pressed = -1;   // item pressed as a button
  int sizing = -1;    // item whose width is being dragged
  // Mouse x and item width at the start of the drag. Each move computes the new width from this
  // pair, not from the previous move.
  int sizingStartX = 0;
  int sizingStartWidth = 0;
};

HeaderState* StateOf(HWND hwnd) { return GetState<HeaderState>(hwnd); }
int Count(const HeaderState* s) { return static_cast<int>(s->items.size()); }

// The left edge is the sum of all earlier widths: with widths 100 and 50, item 1 spans 100 to 150.
// The index must be valid, as it is not checked here.
RECT ItemRect(HWND hwnd, const HeaderState* s, int index) {
  const RECT client = ClientRectOf(hwnd);
  int x = 0;
  for (int i = 0; i < index; ++i) x += s->items[static_cast<std::size_t>(i)].width;
  return RECT{x, client.top, x + s->items[static_cast<std::size_t>(index)].width, client.bottom};
}

// Vertical position is tested first, so a point both above and left of the control reports only
// HHT_ABOVE. Take widths 100, 0 and 50: x = 98 is the divider of item 0, x = 101 gives
// HHT_ONDIVOPENED for the hidden item 1, and x = 104 is past the slack and lands on item 2.
UINT HitTest(HWND hwnd, const HeaderState* s, POINT pt, int* item) {
  *item = -1;
  const RECT client = ClientRectOf(hwnd);
  if (pt.y < client.top) return HHT_ABOVE;
  if (pt.y >= client.bottom) return HHT_BELOW;
  if (pt.x < 0) return HHT_TOLEFT;
  int x = 0;
  // The divider right of an item wins over the item next to it; the last
  // zero-width item at a divider is the one that opens.
  for (int i = 0; i < Count(s); ++i) {
    const int w = s->items[static_cast<std::size_t>(i)].width;
    const int right = x + w;
    if (pt.x >= right - kDividerSlack && pt.x < right + kDividerSlack) {
      // Right of the divider a hidden (zero-width) item can be opened.
      int last = i;
      if (pt.x >= right)
        while (last + 1 < Count(s) && s->items[static_cast<std::size_t>(last) + 1].width == 0) ++last;
      *item = last;
      return last != i ? HHT_ONDIVOPENED : HHT_ONDIVIDER;
    }
    if (pt.x >= x && pt.x < right) {
      *item = i;
      return HHT_ONHEADER;
    }
    x = right;
  }
  // Past the last item: still inside the client area is HHT_NOWHERE, beyond its right edge is
  // HHT_TORIGHT. The item stays -1 in both cases.
  return pt.x >= client.right ? HHT_TORIGHT : HHT_NOWHERE;
}

// Returns the parent's answer; for HDN_ITEMCHANGING and HDN_BEGINTRACK the callers treat nonzero
// as a refusal. The record may be null for notices that carry no item data.
LRESULT NotifyHeader(HWND hwnd, UINT code, int item, int button, HDITEMA* record) {
  NMHEADERA nm{};
  nm.iItem = item;
  nm.iButton = button;
  nm.pitem = record;
  return NotifyParent(hwnd, &nm.hdr, code);
}

bool Sizable(HWND hwnd) { return (StyleOf(hwnd) & HDS_NOSIZING) == 0; }

void Paint(HWND hwnd, HeaderState* s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  const RECT client = ClientRectOf(hwnd);
  FillSolid(dc, client, kFace);
  for (int i = 0; i < Count(s); ++i) {
    const HeaderItem& item = s->items[static_cast<std::size_t>(i)];
    RECT rc = ItemRect(hwnd, s, i);
    // Hidden items draw nothing, and an owner-drawn one sends no WM_DRAWITEM while its width is
    // zero.
    if (rc.right <= rc.left) continue;
    if (item.fmt & HDF_OWNERDRAW) {
      SendDrawItem(hwnd, ODT_HEADER, static_cast<UINT>(i), ODA_DRAWENTIRE, s->pressed == i ? ODS_SELECTED : 0, dc, rc,
                   static_cast<ULONG_PTR>(item.data));
      // The parent has just run its own drawing code and may have destroyed this window. Without
      // state the loop stops, but EndPaint below must still match BeginPaint.
      s = StateOf(hwnd);
      if (!s) break;
      continue;
    }
    if (s->pressed == i) FillSolid(dc, rc, kPressed);
    // One-pixel divider inside the item's right edge, two pixels short at top and bottom. An item
    // from 0 to 100 in a 24-pixel header gets x = 99, y = 2 to 21.
    RECT line{rc.right - 1, rc.top + 2, rc.right, rc.bottom - 2};
    FillSolid(dc, line, kLightBorder);
    RECT text = rc;
    text.left += 6;
    text.right -= 6;
    UINT align = DT_LEFT;
    if ((item.fmt & HDF_JUSTIFYMASK) == HDF_RIGHT) align = DT_RIGHT;
    if ((item.fmt & HDF_JUSTIFYMASK) == HDF_CENTER) align = DT_CENTER;
    DrawLabel(dc, s, item.text, text, align | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS, kText);
  }
  if (s) {
    RECT bottom{client.left, client.bottom - 1, client.right, client.bottom};
    FillSolid(dc, bottom, kLightBorder);
  }
  EndPaint(hwnd, &ps);
}

// The caller's mask selects which fields are written. Text is cut to fit cchTextMax and is skipped
// without a usable buffer, yet the call still succeeds.
bool Fill(const HeaderItem& item, HDITEMA* out) {
  if (!out) return false;
  if (out->mask & HDI_WIDTH) out->cxy = item.width;
  if (out->mask & HDI_FORMAT) out->fmt = item.fmt;
  if (out->mask & HDI_LPARAM) out->lParam = item.data;
  if (out->mask & HDI_IMAGE) out->iImage = item.image;
  if (out->mask & HDI_BITMAP) out->hbm = item.bitmap;
  if ((out->mask & HDI_TEXT) && out->pszText && out->cchTextMax > 0)
    Utf8CopyTruncated(out->pszText, static_cast<std::size_t>(out->cchTextMax), item.text);
  return true;
}

// Fields outside the mask keep their value, so a freshly inserted item retains its defaults.
// Negative widths become 0.
void Apply(HeaderItem* item, const HDITEMA& in) {
  if (in.mask & HDI_WIDTH) item->width = std::max(0, in.cxy);
  if (in.mask & HDI_FORMAT) item->fmt = in.fmt;
  if (in.mask & HDI_LPARAM) item->data = in.lParam;
  if (in.mask & HDI_IMAGE) item->image = in.iImage;
  if (in.mask & HDI_BITMAP) item->bitmap = in.hbm;
  // LPSTR_TEXTCALLBACK is a marker value, not a readable pointer, so it must be caught before the
  // string copy; it is stored as empty text, like null.
  if (in.mask & HDI_TEXT) item->text = in.pszText && in.pszText != LPSTR_TEXTCALLBACK ? in.pszText : "";
}

// Changes one item's fields with the changing/changed notices; false when refused.
bool ChangeItem(HWND hwnd, int index, const HDITEMA& change) {
  HeaderState* s = StateOf(hwnd);
  if (!s || index < 0 || index >= Count(s)) return false;
  // The notices get a copy, so a handler that writes to its fields does not change what is applied
  // to the item.
  HDITEMA record = change;
  if (NotifyHeader(hwnd, HDN_ITEMCHANGING, index, 0, &record)) return false;
  // The handler may have destroyed the window or deleted items, so both the state and the upper
  // bound are checked again.
  s = StateOf(hwnd);
  if (!s || index >= Count(s)) return false;
  Apply(&s->items[static_cast<std::size_t>(index)], change);
  InvalidateRect(hwnd, nullptr, TRUE);
  NotifyHeader(hwnd, HDN_ITEMCHANGED, index, 0, &record);
  return true;
}

// Starts a drag or a button press, with the mouse captured so that moves and the release arrive
// even outside the window. On a divider with HDS_NOSIZING neither starts, since the hit flags do
// not include HHT_ONHEADER.
void ButtonDown(HWND hwnd, HeaderState* s, POINT pt) {
  int item;
  const UINT flags = HitTest(hwnd, s, pt, &item);
  if ((flags & (HHT_ONDIVIDER | HHT_ONDIVOPENED)) && Sizable(hwnd)) {
    HDITEMA record{};
    record.mask = HDI_WIDTH;
    record.cxy = s->items[static_cast<std::size_t>(item)].width;
    if (NotifyHeader(hwnd, HDN_BEGINTRACK, item, 0, &record)) return;
    if (!(s = StateOf(hwnd))) return;
    s->sizing = item;
    s->sizingStartX = pt.x;
    // Read after the notice, so a width changed by the parent's handler becomes the base of the
    // drag.
    s->sizingStartWidth = s->items[static_cast<std::size_t>(item)].width;
    SetCapture(hwnd);
  } else if ((flags & HHT_ONHEADER) && (StyleOf(hwnd) & HDS_BUTTONS)) {
    s->pressed = item;
    SetCapture(hwnd);
    InvalidateRect(hwnd, nullptr, TRUE);
  }
}

void MouseMove(HWND hwnd, HeaderState* s, POINT pt) {
  if (s->sizing < 0) return;
  HDITEMA change{};
  change.mask = HDI_WIDTH;
  // With start width 80 and start x 200, moving to 230 gives 110, while moving to 100 gives -20,
  // clamped to 0. Working from the start values lets the divider follow the mouse again after it
  // was held at 0.
  change.cxy = std::max(0, s->sizingStartWidth + pt.x - s->sizingStartX);
  NotifyHeader(hwnd, HDN_TRACK, s->sizing, 0, &change);
  ChangeItem(hwnd, s->sizing, change);
}

void ButtonUp(HWND hwnd, HeaderState* s, POINT pt) {
  if (s->sizing >= 0) {
    const int item = s->sizing;
    // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED straight away; that handler
    // then finds no drag to cancel. The local copy still names the item for HDN_ENDTRACK.
    s->sizing = -1;
    if (GetCapture() == hwnd) ReleaseCapture();
    HDITEMA record{};
    record.mask = HDI_WIDTH;
    if ((s = StateOf(hwnd))) record.cxy = s->items[static_cast<std::size_t>(item)].width;
    NotifyHeader(hwnd, HDN_ENDTRACK, item, 0, &record);
    return;
  }
  if (s->pressed < 0) return;
  const int pressed = s->pressed;
  s->pressed = -1;
  if (GetCapture() == hwnd) ReleaseCapture();
  InvalidateRect(hwnd, nullptr, TRUE);
  int item;
  // A click counts only if the release is on the same item as the press; dragging off it cancels
  // the click.
  if ((HitTest(hwnd, s, pt, &item) & HHT_ONHEADER) && item == pressed) NotifyHeader(hwnd, HDN_ITEMCLICK, item, 0, nullptr);
}

}  // namespace

LRESULT CALLBACK HeaderProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  HeaderState* s = StateOf(hwnd);
  if (msg == WM_NCCREATE) {
    CreateState<HeaderState>(hwnd);
    return DefWindowProc(hwnd, msg, wParam, lParam);
  }
  // Messages that arrive before WM_NCCREATE, or once the state is gone, get default handling.
  if (!s) return DefWindowProc(hwnd, msg, wParam, lParam);
  LRESULT result = 0;
  if (HandleCommon(hwnd, s, msg, wParam, lParam, &result)) return result;
  switch (msg) {
    case WM_PAINT:
      Paint(hwnd, s);
      return 0;
    case WM_LBUTTONDOWN:
      ButtonDown(hwnd, s, PointOf(lParam));
      return 0;
    case WM_MOUSEMOVE:
      MouseMove(hwnd, s, PointOf(lParam));
      return 0;
    case WM_LBUTTONUP:
      ButtonUp(hwnd, s, PointOf(lParam));
      return 0;
    case WM_CAPTURECHANGED:
      // Capture taken by another window ends the drag or press without HDN_ENDTRACK or a click.
      // Widths already applied during the drag stay.
      if (s->sizing >= 0 || s->pressed >= 0) {
        s->sizing = -1;
        s->pressed = -1;
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      return 0;
    // The second press of a double click arrives as this message instead of WM_LBUTTONDOWN. It
    // sets neither sizing nor pressed, so the release that follows sends no further notice.
    case WM_LBUTTONDBLCLK: {
      int item;
      const UINT flags = HitTest(hwnd, s, PointOf(lParam), &item);
      if (flags & (HHT_ONDIVIDER | HHT_ONDIVOPENED)) {
        if (Sizable(hwnd)) NotifyHeader(hwnd, HDN_DIVIDERDBLCLICK, item, 0, nullptr);
      } else if ((flags & HHT_ONHEADER) && (StyleOf(hwnd) & HDS_BUTTONS)) {
        NotifyHeader(hwnd, HDN_ITEMDBLCLICK, item, 0, nullptr);
      }
      return 0;
    }
    case HDM_GETITEMCOUNT:
      return Count(s);
    case HDM_INSERTITEM: {
      const auto* in = reinterpret_cast<const HDITEMA*>(lParam);
      if (!in) return -1;
      HeaderItem item;
      Apply(&item, *in);
      // Out-of-range positions are clamped, not refused: with 3 items, 10 appends at 3 and -1
      // inserts at 0. The position actually used is returned.
      const int at = std::clamp(static_cast<int>(wParam), 0, Count(s));
      s->items.insert(s->items.begin() + at, item);
      InvalidateRect(hwnd, nullptr, TRUE);
      return at;
    }
    case HDM_DELETEITEM: {
      const int at = static_cast<int>(wParam);
      if (at < 0 || at >= Count(s)) return FALSE;
      s->items.erase(s->items.begin() + at);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case HDM_GETITEM: {
      const int at = static_cast<int>(wParam);
      return at >= 0 && at < Count(s) && Fill(s->items[static_cast<std::size_t>(at)], reinterpret_cast<HDITEMA*>(lParam));
    }
    case HDM_SETITEM: {
      const auto* in = reinterpret_cast<const HDITEMA*>(lParam);
      return in && ChangeItem(hwnd, static_cast<int>(wParam), *in);
    }
    case HDM_GETITEMRECT: {
      const int at = static_cast<int>(wParam);
      auto* rc = reinterpret_cast<RECT*>(lParam);
      if (at < 0 || at >= Count(s) || !rc) return FALSE;
      *rc = ItemRect(hwnd, s, at);
      return TRUE;
    }
    case HDM_HITTEST: {
      auto* info = reinterpret_cast<HDHITTESTINFO*>(lParam);
      if (!info) return -1;
      info->flags = HitTest(hwnd, s, info->pt, &info->iItem);
      return info->iItem;
    }
    // Fills in the placement for the caller to apply and takes the header's strip off the caller's
    // rectangle; the window itself is not moved. With a font height of 16 and a rectangle 300 wide
    // starting at y = 0, cy is 24 and the remaining area starts at 24. With HDS_HIDDEN the height
    // is 0 and the rectangle stays unchanged.
    case HDM_LAYOUT: {
      auto* layout = reinterpret_cast<HDLAYOUT*>(lParam);
      if (!layout || !layout->prc || !layout->pwpos) return FALSE;
      const int height = (StyleOf(hwnd) & HDS_HIDDEN) ? 0 : FontHeightOf(s) + 8;
      layout->pwpos->hwnd = hwnd;
      layout->pwpos->hwndInsertAfter = nullptr;
      layout->pwpos->x = layout->prc->left;
      layout->pwpos->y = layout->prc->top;
      layout->pwpos->cx = layout->prc->right - layout->prc->left;
      layout->pwpos->cy = height;
      layout->pwpos->flags = SWP_NOZORDER;
      layout->prc->top += height;
      return TRUE;
    }
    // The previous list is returned to the caller and not destroyed here.
    case HDM_SETIMAGELIST: {
      HIMAGELIST old = s->images;
      s->images = reinterpret_cast<HIMAGELIST>(lParam);
      return reinterpret_cast<LRESULT>(old);
    }
    case HDM_GETIMAGELIST:
      return reinterpret_cast<LRESULT>(s->images);
    // Items have no display order apart from their index, so the two numbers are the same.
    case HDM_ORDERTOINDEX:
      return static_cast<LRESULT>(wParam);
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

}  // namespace plat::ctl
