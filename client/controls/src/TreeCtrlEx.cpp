/*
 * Runs a two-level tree of groups and items that paints its rows itself and lets items be dragged
 * between groups. WindowProc sends painting to PaintTo and, while a drag runs, mouse moves and the
 * release to DragMove and EndDrag. A drop ends in MoveItem, which inserts a copy and deletes the
 * original, so item handles change and the fonts kept by handle must move along. The derived group
 * tree adds its image list, a bold group font and a sort of the groups after a drop.
 */
#include "TreeCtrlEx.h"

#include <algorithm>
#include <cstring>

#include "BufferedPaint.h"
#include "StaticEx.h"
#include "plat/imagelist.h"

IMPLEMENT_DYNAMIC(CTreeCtrlEx, CMultiTree)

namespace {
constexpr size_t kTextBuffer = 1024;
constexpr UINT kGroupImagesBitmap = 146;
}  // namespace

CTreeCtrlEx::CTreeCtrlEx() = default;

// The two ids arrive here in the opposite order to SetGroupBitmaps.
CTreeCtrlEx::CTreeCtrlEx(UINT expandedBitmapId, UINT collapsedBitmapId) : CTreeCtrlEx() {
  SetGroupBitmaps(collapsedBitmapId, expandedBitmapId);
}

CTreeCtrlEx::~CTreeCtrlEx() {
  if (dragImage_) ImageList_Destroy(dragImage_);
}

void CTreeCtrlEx::SetGroupBitmaps(UINT collapsedId, UINT expandedId) {
  collapsedBitmap_.DeleteObject();
  expandedBitmap_.DeleteObject();
  collapsedBitmap_.LoadBitmap(collapsedId);
  expandedBitmap_.LoadBitmap(expandedId);
}

void CTreeCtrlEx::SetBackgroundBitmap(UINT id) {
  background_.DeleteObject();
  background_.LoadBitmap(id);
}

void CTreeCtrlEx::SetItemFont(HTREEITEM item, const LOGFONT& font) { fonts_[item] = font; }

// A font with an empty face name counts as none, and the caller's LOGFONT is then left untouched.
// PaintTo also uses the answer to choose the text colour.
BOOL CTreeCtrlEx::GetItemFont(HTREEITEM item, LOGFONT* font) const {
  const auto found = fonts_.find(item);
  if (found == fonts_.end() || found->second.lfFaceName[0] == '\0') return FALSE;
  *font = found->second;
  return TRUE;
}

void CTreeCtrlEx::SetItemBold(HTREEITEM item, BOOL bold) { SetItemState(item, bold ? TVIS_BOLD : 0, TVIS_BOLD); }

BOOL CTreeCtrlEx::IsItemBold(HTREEITEM item) const { return (GetItemState(item, TVIS_BOLD) & TVIS_BOLD) != 0; }

// The zeroed buffer gives an empty string if the item cannot be read. Text beyond 1023 characters
// is cut, so a longer name can never match in FindGroup or FindItem.
std::string CTreeCtrlEx::TextOf(HTREEITEM item) const {
  char text[kTextBuffer] = {};
  TVITEM info{};
  info.mask = TVIF_HANDLE | TVIF_TEXT;
  info.hItem = item;
  info.pszText = text;
  info.cchTextMax = int(sizeof text);
  GetItem(&info);
  return text;
}

HTREEITEM CTreeCtrlEx::FindGroup(LPCTSTR name) const {
  for (HTREEITEM group = GetRootItem(); group; group = GetNextSiblingItem(group))
    if (TextOf(group) == name) return group;
  return nullptr;
}

// Gives null when the name is already taken as well as when the insertion fails. New groups go in
// front of the others.
HTREEITEM CTreeCtrlEx::InsertGroup(LPCTSTR name) {
  if (FindGroup(name)) return nullptr;
  const HTREEITEM group = InsertItem(name, 0, 1, TVI_ROOT, TVI_FIRST);
  if (!group) return nullptr;
  Expand(group, TVE_EXPAND);
  SetItemBold(group, TRUE);
  return group;
}

BOOL CTreeCtrlEx::RemoveGroup(LPCTSTR name) {
  const HTREEITEM group = FindGroup(name);
  return group && DeleteItem(group);
}

HTREEITEM CTreeCtrlEx::FindItem(LPCTSTR text) const {
  for (HTREEITEM group = GetRootItem(); group; group = GetNextSiblingItem(group))
    for (HTREEITEM item = GetChildItem(group); item; item = GetNextSiblingItem(item))
      if (TextOf(item) == text) return item;
  return nullptr;
}

// With unique set, the text is looked for in all groups, not just the one named. A missing group
// is created on the way, and the item then gets image 2 instead of 3.
HTREEITEM CTreeCtrlEx::AddItem(LPCTSTR text, LPCTSTR group, BOOL unique) {
  if (unique && FindItem(text)) return nullptr;
  HTREEITEM parent = FindGroup(group);
  const int image = parent ? 3 : 2;
  if (!parent) parent = InsertGroup(group);
  if (!parent) return nullptr;
  const HTREEITEM item = InsertItem(text, image, image, parent, TVI_SORT);
  // Needed after the insertion because a group without children cannot be expanded, as when
  // InsertGroup tried it.
  Expand(parent, TVE_EXPAND);
  return item;
}

BOOL CTreeCtrlEx::RemoveItem(LPCTSTR text) {
  const HTREEITEM item = FindItem(text);
  return item && DeleteItem(item);
}

// A tree control cannot give an item a new parent, so the item is rebuilt there and the original
// deleted. Callers must go on with the returned handle; null means the original is still in place.
// Children are not copied and go with the original.
HTREEITEM CTreeCtrlEx::MoveItem(HTREEITEM item, HTREEITEM newParent, HTREEITEM insertAfter) {
  char text[kTextBuffer] = {};
  TVITEM info{};
  info.mask = TVIF_HANDLE | TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN | TVIF_PARAM | TVIF_STATE;
  info.hItem = item;
  info.pszText = text;
  info.cchTextMax = int(sizeof text);
  // Selection, expansion and bold are left out of the copy; just the state image comes along.
  info.stateMask = TVIS_STATEIMAGEMASK;
  if (!GetItem(&info)) return nullptr;
  TVINSERTSTRUCT insert{};
  insert.hParent = newParent;
  insert.hInsertAfter = insertAfter;
  insert.item.mask = info.mask & ~UINT(TVIF_HANDLE);
  insert.item.pszText = text;
  insert.item.iImage = info.iImage;
  insert.item.iSelectedImage = info.iSelectedImage;
  insert.item.cChildren = info.cChildren;
  insert.item.lParam = info.lParam;
  insert.item.state = info.state & TVIS_STATEIMAGEMASK;
  insert.item.stateMask = TVIS_STATEIMAGEMASK;
  const HTREEITEM copy = InsertItem(&insert);
  if (!copy) return nullptr;
  const auto font = fonts_.find(item);
  if (font != fonts_.end()) {
    fonts_[copy] = font->second;
    fonts_.erase(font);
  }
  DeleteItem(item);
  return copy;
}

bool CTreeCtrlEx::HandleOwnNotify(NMTREEVIEW& notice, LRESULT& result) {
  result = 0;
  if (notice.hdr.code == UINT(NM_CLICK)) {
    const HTREEITEM item = notice.itemNew.hItem;
    if (item && !GetParentItem(item)) {
      Expand(item, TVE_TOGGLE);
      EnsureVisible(item);
    }
    return true;
  }
  if (notice.hdr.code == UINT(TVN_BEGINDRAG)) {
    BeginDrag(notice.itemNew.hItem, notice.ptDrag);
    return true;
  }
  return false;
}

BOOL CTreeCtrlEx::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_NOTIFY) {
    auto* notice = reinterpret_cast<NMTREEVIEW*>(lParam);
    if (notice->hdr.code == UINT(TVN_ITEMEXPANDING)) {
      // Kept inside; a picture background must not scroll with the rows.
      if (backgroundMode_ == kPicture) Invalidate();
      // Zero lets the expansion go on; a nonzero result would veto it.
      if (result) *result = 0;
      return TRUE;
    }
  }
  return CTreeCtrl::OnChildNotify(message, wParam, lParam, result);
}

void CTreeCtrlEx::BeginDrag(HTREEITEM item, CPoint point) {
  // Only second-level items move between groups.
  if (!item || !GetParentItem(item)) return;
  // May be null; the drag then runs without a picture. CreateDragImage hands over ownership, and
  // EndDrag or the destructor destroys the list.
  dragImage_ = CreateDragImage(item);
  dragging_ = true;
  dragItem_ = item;
  dropTarget_ = nullptr;
  if (dragImage_) {
    ImageList_BeginDrag(dragImage_, 0, -15, -15);
    CPoint screen = point;
    ClientToScreen(&screen);
    // A null window makes the drag calls work in screen coordinates, hence the conversion.
    ImageList_DragEnter(nullptr, screen.x, screen.y);
  }
  SetCapture();
}

void CTreeCtrlEx::DragMove(CPoint point) {
  if (dragImage_) {
    CPoint screen = point;
    ClientToScreen(&screen);
    ImageList_DragMove(screen.x, screen.y);
  }
  UINT flags = 0;
  const HTREEITEM target = HitTest(point, &flags);
  if (target && GetParentItem(target)) {
    SelectDropTarget(nullptr);
  } else if (target && target != GetParentItem(dragItem_)) {
    SelectDropTarget(target);
  }
  dropTarget_ = target;
}

// Drag state is cleared before the drop is judged, so a refused drop leaves none behind. A drop
// counts only on a group's row itself, not on the space beside it. The item's own group is
// accepted too and moves the item to its end.
void CTreeCtrlEx::EndDrag(CPoint point) {
  if (!dragging_) return;
  dragging_ = false;
  if (dragImage_) {
    ImageList_DragLeave(nullptr);
    ImageList_EndDrag();
    ImageList_Destroy(dragImage_);
    dragImage_ = nullptr;
  }
  if (GetCapture() == this) ReleaseCapture();
  SelectDropTarget(nullptr);
  UINT flags = 0;
  const HTREEITEM target = HitTest(point, &flags);
  const HTREEITEM item = dragItem_;
  dragItem_ = nullptr;
  if (!target || target == item || GetParentItem(target) || !(flags & TVHT_ONITEM)) return;
  for (HTREEITEM up = target; up; up = GetParentItem(up))
    if (up == item) return;
  Expand(target, TVE_EXPAND);
  const HTREEITEM copy = MoveItem(item, target, TVI_LAST);
  if (copy) SelectItem(copy);
}

void CTreeCtrlEx::PaintTo(CDC* dc) {
  CRect client;
  GetClientRect(&client);
  const HGDIOBJ oldFont = GetFontHandle() ? dc->SelectObject(static_cast<HGDIOBJ>(GetFontHandle())) : nullptr;
  dc->SetBkMode(TRANSPARENT);
  if (backgroundMode_ == kSolid) {
    dc->FillSolidRect(&client, dc->GetBkColor());
  } else if (backgroundMode_ == kPicture && background_.GetSafeHandle()) {
    CDC picture;
    picture.CreateCompatibleDC(dc);
    CBitmap* old = picture.SelectObject(&background_);
    BITMAP info{};
    background_.GetBitmap(&info);
    if (tilePicture_) {
      // A step of at least 1 keeps the loops moving if the bitmap's size stays at zero.
      for (int y = client.top; y < client.bottom; y += std::max<int>(1, info.bmHeight))
        for (int x = client.left; x < client.right; x += std::max<int>(1, info.bmWidth))
          dc->BitBlt(x, y, info.bmWidth, info.bmHeight, &picture, 0, 0, SRCCOPY);
    } else {
      dc->StretchBlt(client.left, client.top, client.Width(), client.Height(), &picture, 0, 0, info.bmWidth,
                     info.bmHeight, SRCCOPY);
    }
    picture.SelectObject(old);
  } else {
    // Also the fallback for picture mode without a loaded bitmap.
    FillGradientRect(dc, client, gradientStart_, gradientEnd_, !horizontalGradient_);
  }
  const bool showSelection = GetFocus() == this || (GetStyle() & TVS_SHOWSELALWAYS);
  for (HTREEITEM item = GetFirstVisibleItem(); item; item = GetNextVisibleItem(item)) {
    CRect label;
    if (!GetItemRect(item, &label, TRUE)) continue;
    // GetNextVisibleItem runs on past the window, so the bottom edge has to end the loop.
    if (label.top > client.bottom) break;
    const bool group = ItemHasChildren(item) || !GetParentItem(item);
    const bool highlighted = showSelection && (GetItemState(item, TVIS_SELECTED) & TVIS_SELECTED);
    LOGFONT own{};
    const bool hasFont = GetItemFont(item, &own) != FALSE;
    // Lives for one row, so it must be out of the DC before the row ends; rowOld sees to that.
    CFont font;
    HGDIOBJ rowOld = nullptr;
    if (hasFont && font.CreateFontIndirect(&own)) rowOld = dc->SelectObject(static_cast<HGDIOBJ>(font.GetSafeHandle()));
    if (highlighted) {
      // A group's band starts at the window edge, an item's at its label, leaving the icon
      // outside.
      const CRect band(group ? client.left : label.left, label.top, client.right, label.bottom);
      FillGradientRect(dc, band, highlight_, gradientEnd_, false);
    }
    const COLORREF oldColour = dc->GetTextColor();
    // Rows with their own font keep the DC's colour. Otherwise groups turn blue, and a highlighted
    // item is blue only until the next line replaces it.
    if ((group || highlighted) && !hasFont) dc->SetTextColor(RGB(0, 0, 255));
    if (highlighted && !group && !hasFont) dc->SetTextColor(GetSysColor(COLOR_HIGHLIGHTTEXT));
    if (group) {
      CBitmap& marker = (GetItemState(item, TVIS_EXPANDED) & TVIS_EXPANDED) ? expandedBitmap_ : collapsedBitmap_;
      if (marker.GetSafeHandle()) {
        BITMAP info{};
        marker.GetBitmap(&info);
        CDC markerDc;
        markerDc.CreateCompatibleDC(dc);
        CBitmap* old = markerDc.SelectObject(&marker);
        // SRCAND keeps the background where the marker is white. A 9-pixel marker beside a label
        // at 40 starts at 29.
        dc->BitBlt(label.left - info.bmWidth - 2, label.top + (label.Height() - info.bmHeight) / 2, info.bmWidth,
                   info.bmHeight, &markerDc, 0, 0, SRCAND);
        markerDc.SelectObject(old);
      }
    } else if (normalImages_) {
      int image = 0, selectedImage = 0;
      GetItemImage(item, image, selectedImage);
      ImageList_Draw(normalImages_, image, dc->GetSafeHdc(), label.left - 18, label.top, ILD_TRANSPARENT);
    }
    CRect text(label.left, label.top + 1, label.right + 20, label.bottom - 1);
    dc->DrawText(TextOf(item).c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    dc->SetTextColor(oldColour);
    if (rowOld) dc->SelectObject(rowOld);
  }
  if (oldFont) dc->SelectObject(oldFont);
}

LRESULT CTreeCtrlEx::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND:
      // PaintTo covers the whole client area, so erasing first would just flicker.
      return TRUE;
    case WM_PAINT:
      PaintBuffered(this, [this](CDC* dc) { PaintTo(dc); });
      return 0;
    case WM_MOUSEMOVE:
      if (dragging_) {
        // The signed macros matter: under capture the coordinates may be negative.
        DragMove(CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
        return 0;
      }
      break;
    case WM_LBUTTONUP:
      if (dragging_) {
        EndDrag(CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
        return 0;
      }
      break;
    default:
      break;
  }
  return CMultiTree::WindowProc(message, wParam, lParam);
}

CGroupTreeCtrl::~CGroupTreeCtrl() {
  if (images_) ImageList_Destroy(images_);
}

void CGroupTreeCtrl::SetUp() {
  GetObject(GetStockObject(DEFAULT_GUI_FONT), sizeof groupFont_, &groupFont_);
  std::strncpy(groupFont_.lfFaceName, "Arial", sizeof groupFont_.lfFaceName - 1);
  CClientDC dc(this);
  // Negative means character height. Adding 36 rounds to nearest: 10 points at 120 dpi give 1236 /
  // 72 = 17.
  groupFont_.lfHeight = -((10 * dc.GetDeviceCaps(LOGPIXELSY) + 36) / 72);
  if (!images_) {
    CBitmap strip;
    if (strip.LoadBitmap(kGroupImagesBitmap)) {
      images_ = ImageList_Create(16, 16, ILC_COLOR8 | ILC_MASK, 0, 4);
      ImageList_AddMasked(images_, static_cast<HBITMAP>(strip.GetSafeHandle()), RGB(255, 255, 255));
      SetImageList(images_, TVSIL_NORMAL);
      normalImages_ = images_;
    }
  }
  SetBackgroundMode(kSolid);
}

void CGroupTreeCtrl::PreSubclassWindow() {
  CTreeCtrlEx::PreSubclassWindow();
  SetUp();
}

// The stored font also keeps PaintTo from turning the group's text blue.
HTREEITEM CGroupTreeCtrl::AddGroup(LPCTSTR name) {
  const HTREEITEM group = InsertGroup(name);
  if (group) {
    LOGFONT bold = groupFont_;
    bold.lfWeight = FW_BOLD;
    SetItemFont(group, bold);
  }
  return group;
}

// FindItem looks at second-level items alone, so groups cannot be renamed here.
BOOL CGroupTreeCtrl::RenameItem(LPCTSTR oldText, LPCTSTR newText) {
  const HTREEITEM item = FindItem(oldText);
  return item && SetItemText(item, newText);
}

// Walks from the first visible row to the bottom of the window, so groups scrolled out of view are
// left out. Names are appended to what the vector already holds.
void CGroupTreeCtrl::GetGroupNames(std::vector<std::string>& names) const {
  CRect client;
  GetClientRect(&client);
  for (HTREEITEM item = GetFirstVisibleItem(); item; item = GetNextVisibleItem(item)) {
    CRect row;
    if (GetItemRect(item, &row, FALSE) && row.top > client.bottom) break;
    if (!GetParentItem(item)) names.push_back(TextOf(item));
  }
}

LRESULT CGroupTreeCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DESTROY:
      // Detached before it is destroyed, so the tree is not left with a dead list. Clearing
      // images_ then keeps the destructor from freeing it twice.
      SetImageList(nullptr, TVSIL_NORMAL);
      normalImages_ = nullptr;
      if (images_) ImageList_Destroy(images_);
      images_ = nullptr;
      break;
    case WM_LBUTTONUP:
      if (IsDragging()) {
        // Handled here instead of in the base class so that the groups can be sorted once the drop
        // is done. Items inside the groups are not sorted.
        EndDrag(CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
        SortChildren(TVI_ROOT);
        return 0;
      }
      break;
    case WM_RBUTTONDOWN:
      return 0;
    case WM_LBUTTONDBLCLK: {
      UINT flags = 0;
      const HTREEITEM item = HitTest(CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)), &flags);
      if (item && (flags & TVHT_ONITEM)) SetCaret(item);
      // Returning here keeps the tree's default toggle on double-click from running.
      return 0;
    }
    default:
      break;
  }
  return CTreeCtrlEx::WindowProc(message, wParam, lParam);
}
