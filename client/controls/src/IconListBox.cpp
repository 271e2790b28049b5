/*
 * An owner-drawn list box whose rows show an icon beside wrapped text and can be disabled one by
 * one. The item data of a row points to a heap IconListItem owned by this control: InsertItem and
 * RecordOrNew create it, DeleteItem and FreeAll release it, and drawing reads it. Rows must
 * therefore be removed, and item data changed, through these methods, or records leak or dangle.
 */
#include "IconListBox.h"

#include <algorithm>
#include <string>

#include "plat/afxmenu.h"

// Does nothing once the window is gone; the records were then released on WM_DESTROY, while the
// rows could still be read.
CIconListBox::~CIconListBox() { FreeAll(); }

IconListItem* CIconListBox::Record(int index) const {
  if (!GetSafeHwnd() || index < 0 || index >= GetCount()) return nullptr;
  const DWORD_PTR data = GetItemData(index);
  // LB_ERR is an error code, not an address, and must become null before anyone follows it. Item
  // data of zero gives null too, meaning a row without a record.
  return data == DWORD_PTR(LB_ERR) ? nullptr : reinterpret_cast<IconListItem*>(data);
}

// Lets the setters work on a row that was added without a record. The getters use Record instead,
// so reading never allocates.
IconListItem* CIconListBox::RecordOrNew(int index) {
  if (!GetSafeHwnd() || index < 0 || index >= GetCount()) return nullptr;
  IconListItem* record = Record(index);
  if (!record) {
    record = new IconListItem;
    SetItemData(index, reinterpret_cast<DWORD_PTR>(record));
  }
  return record;
}

void CIconListBox::Repaint(int index, BOOL update) {
  if (!update) return;
  CRect rect;
  if (GetItemRect(index, &rect) != LB_ERR) InvalidateRect(&rect);
}

int CIconListBox::AddItem(LPCTSTR text, int image) { return InsertItem(-1, text, image); }

int CIconListBox::InsertItem(int index, LPCTSTR text, int image) {
  // A negative index goes to AddString, which may place the row by sort order; InsertString keeps
  // the given place. The record is attached to the row actually returned, and DrawItem skips a row
  // that has none yet.
  const int row = index < 0 ? AddString(text) : InsertString(index, text);
  if (row >= 0) SetItemData(row, reinterpret_cast<DWORD_PTR>(new IconListItem{0, 0, image, 0, 0}));
  return row;
}

int CIconListBox::DeleteItem(int index) {
  delete Record(index);
  // Cleared before the row goes, so nothing that runs during DeleteString can reach the freed
  // record.
  if (index >= 0 && index < GetCount()) SetItemData(index, 0);
  return DeleteString(UINT(index));
}

int CIconListBox::ReplaceItem(int index, LPCTSTR text, int image) {
  if (DeleteItem(index) == LB_ERR) return -1;
  return InsertItem(index, text, image);
}

void CIconListBox::FreeAll() {
  if (!GetSafeHwnd()) return;
  for (int i = GetCount() - 1; i >= 0; --i) {
    delete Record(i);
    // The rows stay, only their data is zeroed, so a second call finds null records and frees
    // nothing twice.
    SetItemData(i, 0);
  }
}

void CIconListBox::ResetContent() {
  // Must come first: once the rows are gone, their record pointers cannot be read any more.
  FreeAll();
  CListBox::ResetContent();
}

void CIconListBox::SetItemValue(int index, int value) {
  if (IconListItem* r = RecordOrNew(index)) r->Value = value;
}
int CIconListBox::GetItemValue(int index) const {
  const IconListItem* r = Record(index);
  return r ? r->Value : -1;
}
void CIconListBox::SetItemExtra(int index, int value) {
  if (IconListItem* r = RecordOrNew(index)) r->Extra = value;
}
int CIconListBox::GetItemExtra(int index) const {
  const IconListItem* r = Record(index);
  return r ? r->Extra : -1;
}
void CIconListBox::SetItemImage(int index, int image, BOOL update) {
  if (IconListItem* r = RecordOrNew(index)) {
    r->Image = image;
    Repaint(index, update);
  }
}
int CIconListBox::GetItemImage(int index, int& image) const {
  const IconListItem* r = Record(index);
  image = r ? r->Image : -1;
  return image;
}
void CIconListBox::EnableItem(int index, BOOL enable, BOOL update) {
  if (IconListItem* r = RecordOrNew(index)) {
    // Bit 0 of Flags means disabled and the other bits are kept: enabling a row with Flags 5
    // leaves 4.
    r->Flags = enable ? (r->Flags & ~1u) : (r->Flags | 1u);
    Repaint(index, update);
  }
}
BOOL CIconListBox::IsItemEnabled(int index) const {
  const IconListItem* r = Record(index);
  // A row without a record, or an index out of range, counts as enabled.
  return !r || !(r->Flags & 1u);
}

void CIconListBox::SetHighlightMode(BYTE mode, BOOL update) {
  // Mode 0 highlights the whole row with its icon, 1 the area right of the icon, 2 just the text
  // rectangle. Other values leave the mode as it was.
  if (mode > 2) return;
  highlightMode_ = mode;
  if (update && GetSafeHwnd()) Invalidate();
}

void CIconListBox::SetImageList(CImageList* list) {
  images_ = list;
  // Zeroed first, so a null or empty list does not leave the old icon size in the layout.
  iconWidth_ = iconHeight_ = 0;
  if (list && list->GetSafeHandle()) ImageList_GetIconSize(list->GetSafeHandle(), &iconWidth_, &iconHeight_);
  if (GetSafeHwnd()) Invalidate();
}

int CIconListBox::MoveItem(int from, int to, BOOL select) {
  if (from < 0 || from >= GetCount()) return -1;
  CString text;
  GetText(from, text);
  const IconListItem* old = Record(from);
  // Copied by value because DeleteItem frees the record that old points to.
  const IconListItem copy = old ? *old : IconListItem{};
  DeleteItem(from);
  // The target index counts the rows left after the removal: moving row 1 to 3 in A B C D first
  // leaves A C D, then gives A C D B.
  const int row = InsertItem(to, text, copy.Image);
  // InsertItem stored only the image; the copy below brings back value, extra, flags and format as
  // well.
  if (row < 0) return row;
  *Record(row) = copy;
  if (select) SetCurSel(row);
  return row;
}

int CIconListBox::MoveUp(int index, BOOL select) { return index > 0 ? MoveItem(index, index - 1, select) : index; }
int CIconListBox::MoveDown(int index, BOOL select) {
  return index < GetCount() - 1 ? MoveItem(index, index + 1, select) : index;
}
int CIconListBox::MoveTop(int index, BOOL select) { return index > 0 ? MoveItem(index, 0, select) : index; }
int CIconListBox::MoveBottom(int index, BOOL select) {
  return index < GetCount() - 1 ? MoveItem(index, GetCount() - 1, select) : index;
}

void CIconListBox::MeasureItem(LPMEASUREITEMSTRUCT item) {
  CString text;
  GetText(int(item->itemID), text);
  CClientDC dc(this);
  const HGDIOBJ oldFont = GetFontHandle() ? dc.SelectObject(static_cast<HGDIOBJ>(GetFontHandle())) : nullptr;
  // DT_CALCRECT keeps this width and extends the height, so the text must wrap at the width it
  // will have when drawn. An item 200 wide with 16-pixel icons leaves 182 for text.
  CRect rect(0, 0, int(item->itemWidth) - (images_ ? iconWidth_ + 2 : 0), 0);
  dc.DrawText(text, &rect, DT_CALCRECT | DT_EXPANDTABS | DT_WORDBREAK);
  if (oldFont) dc.SelectObject(oldFont);
  int height = rect.Height();
  // With text 13 high and an icon of 16, the larger is 18, and the row becomes 20 with the margin
  // added below.
  if (images_) height = std::max(height, iconHeight_ + 2);
  item->itemHeight = UINT(height + 2);
}

void CIconListBox::DrawRowBackground(int, CDC* dc, const CRect&, const CRect& rect, bool, bool, COLORREF colour) {
  dc->FillSolidRect(&rect, colour);
}

void CIconListBox::DrawIconBackground(int, CDC* dc, const CRect&, const CRect& rect, bool, bool, COLORREF colour) {
  dc->FillSolidRect(&rect, colour);
}

void CIconListBox::DrawRowIcon(int, CDC* dc, const CRect&, const CRect& iconRect, int image, bool disabled, bool) {
  if (!images_) return;
  if (disabled) {
    // Greyed: drawn blended with the window colour.
    images_->DrawEx(dc, image, CPoint(iconRect.left + 1, iconRect.top + 1), CSize(iconWidth_, iconHeight_), CLR_NONE,
                    GetSysColor(COLOR_WINDOW), ILD_BLEND50);
  } else {
    images_->Draw(dc, image, CPoint(iconRect.left + 1, iconRect.top + 1), ILD_NORMAL);
  }
}

void CIconListBox::DrawItem(LPDRAWITEMSTRUCT item) {
  const int index = int(item->itemID);
  const IconListItem* record = reinterpret_cast<const IconListItem*>(item->itemData);
  // An index of -1 comes when the focus is on an empty list, where there is no row to draw.
  if (!record || index < 0) return;
  CDC* dc = CDC::FromHandle(item->hDC);
  const CRect row = item->rcItem;
  const bool disabled = (item->itemState & ODS_DISABLED) || (record->Flags & 1u);
  const bool selected = (item->itemState & ODS_SELECTED) != 0;
  const bool focused = (item->itemState & ODS_FOCUS) != 0;
  const CRect icon = images_ ? CRect(row.left, row.top, row.left + iconWidth_ + 2, row.top + iconHeight_ + 2)
                             : CRect(row.left, row.top, row.left, row.top);
  CRect textArea(icon.right, row.top, row.right, row.bottom);
  CString text;
  GetText(index, text);
  CRect textRect = textArea;
  dc->DrawText(text, &textRect, DT_CALCRECT | DT_EXPANDTABS | DT_WORDBREAK | record->Format);
  // Centres the measured text: 14 pixels of text in a row of 20 move down by 3.
  textRect.OffsetRect(0, (row.Height() - textRect.Height()) / 2);
  const COLORREF window = GetSysColor(COLOR_WINDOW);
  const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
  if (images_) {
    DrawIconBackground(index, dc, row, CRect(icon.left, row.top, icon.right, row.bottom), disabled, selected,
                       selected && !disabled && highlightMode_ == 0 ? highlight : window);
  }
  COLORREF textColour = GetSysColor(COLOR_WINDOWTEXT), rowColour = window;
  if (disabled) {
    textColour = GetSysColor(COLOR_GRAYTEXT);
  } else if (selected) {
    // Inverts the normal text colour and masks off the high byte, which is not part of an RGB
    // value: black 0x000000 becomes white 0xFFFFFF.
    textColour = ~GetSysColor(COLOR_WINDOWTEXT) & 0xFFFFFFu;
    rowColour = highlight;
  }
  DrawRowBackground(index, dc, row, highlightMode_ == 2 ? textRect : textArea, disabled, selected, rowColour);
  if (images_ && record->Image >= 0) DrawRowIcon(index, dc, row, icon, record->Image, disabled, selected);
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(textColour);
  dc->DrawText(text, &textRect, DT_EXPANDTABS | DT_WORDBREAK | record->Format);
  if (focused && !disabled) {
    const CRect focus = highlightMode_ == 0 ? row : highlightMode_ == 1 ? textArea : textRect;
    dc->DrawFocusRect(&focus);
  }
}

LRESULT CIconListBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_LBUTTONDBLCLK) {
    // A double click on a disabled row goes no further.
    BOOL outside = TRUE;
    const UINT row = ItemFromPoint(CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)), outside);
    if (!outside && !IsItemEnabled(int(row))) return 0;
  }
  // Has to run before the base class handles the message, while the window and its rows still
  // exist.
  if (message == WM_DESTROY) FreeAll();
  return CListBox::WindowProc(message, wParam, lParam);
}
