/*
 * Draws menu items with configurable colours, text and an optional horizontal bar. AppendItem
 * stores an Entry and gives its address to the menu as item data; MeasureItem and DrawItem receive
 * that value back and look it up through FindEntry. Colours are set before ApplyBackground, which
 * hands the menu a brush that this object keeps owning.
 */
#include "OwnerDrawMenu.h"

#include "plat/resource.h"

namespace {
constexpr int kSeparatorHeight = 10;
constexpr int kLineLeft = 69;
constexpr int kLineRightGap = 9;
}  // namespace

void COwnerDrawMenu::SetColors(COLORREF normal, COLORREF selected, COLORREF checked, COLORREF selectedChecked) {
  backNormal_ = normal;
  backSelected_ = selected;
  backChecked_ = checked;
  backSelectedChecked_ = selectedChecked;
  // The old brush must be deleted before the member can hold a new one. A menu that was given the
  // old handle needs ApplyBackground again.
  background_.DeleteObject();
  background_.CreateSolidBrush(normal);
}

void COwnerDrawMenu::SetTextColors(COLORREF normal, COLORREF disabled, COLORREF selected) {
  textNormal_ = normal;
  textDisabled_ = disabled;
  textSelected_ = selected;
}

void COwnerDrawMenu::ApplyBackground() {
  MENUINFO info{};
  info.cbSize = sizeof info;
  info.fMask = MIM_BACKGROUND | MIM_APPLYTOSUBMENUS;
  info.hbrBack = static_cast<HBRUSH>(background_.GetSafeHandle());
  SetMenuInfo(&info);
}

BOOL COwnerDrawMenu::AppendItem(UINT flags, UINT id, LPCTSTR text, int thickness) {
  entries_.push_back(Entry{text ? text : "", thickness, (flags & MF_SEPARATOR) != 0});
  if (flags & MF_OWNERDRAW) {
    // The menu keeps this address, so elements of entries_ must not move or be removed while the
    // menu can still be drawn.
    return AppendMenu(flags, id, reinterpret_cast<LPCTSTR>(&entries_.back()));
  }
  return AppendMenu(flags, id, text);
}

// The caller's value is not added to entries_. Unless it is the address of an entry, the item gets
// the standard height and a background without text or bar.
BOOL COwnerDrawMenu::AppendItemWithData(UINT flags, UINT id, ULONG_PTR data) {
  return AppendMenu(flags | MF_OWNERDRAW, id, reinterpret_cast<LPCTSTR>(data));
}

BOOL COwnerDrawMenu::AppendFromResource(UINT menuId) {
  const plat::MenuResource* resource = plat::FindMenuResource(menuId);
  // Returns FALSE if the resource is unknown or has no items.
  if (!resource || resource->items.empty()) return FALSE;
  // The resource holds one pop-up whose items are copied.
  const auto& items = resource->items.front().items.empty() ? resource->items : resource->items.front().items;
  int position = 0;
  for (const auto& item : items) {
    if (item.flags & MF_SEPARATOR) AppendItem(MF_SEPARATOR | MF_OWNERDRAW, 0, "", 0);
    else AppendItem(MF_OWNERDRAW, item.id, item.text.c_str(), position + 1);
    ++position;
  }
  return TRUE;
}

// Compares addresses without dereferencing data, so a foreign value simply gives null.
const COwnerDrawMenu::Entry* COwnerDrawMenu::FindEntry(ULONG_PTR data) const {
  for (const Entry& entry : entries_) {
    if (reinterpret_cast<ULONG_PTR>(&entry) == data) return &entry;
  }
  return nullptr;
}

void COwnerDrawMenu::MeasureItem(LPMEASUREITEMSTRUCT item) {
  const Entry* entry = FindEntry(item->itemData);
  item->itemWidth = UINT(m_ItemSize.Width());
  item->itemHeight = entry && entry->separator ? kSeparatorHeight : UINT(m_ItemSize.Height());
}

void COwnerDrawMenu::DrawItem(LPDRAWITEMSTRUCT item) {
  // Repaints for a full draw or a selection change; a focus change alone is ignored.
  if (item->CtlType != ODT_MENU || !(item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) return;
  CDC* dc = CDC::FromHandle(item->hDC);
  CRect rect = item->rcItem;
  const Entry* entry = FindEntry(item->itemData);
  if (entry && entry->separator) {
    dc->FillSolidRect(&rect, backNormal_);
    CRect line = rect;
    // Taking 5 from the top and bottom of a 10-high separator leaves a rectangle of no height, at
    // the middle of the row.
    line.DeflateRect(5, 5);
    dc->Draw3dRect(&line, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
    return;
  }
  const bool selected = (item->itemState & ODS_SELECTED) != 0;
  const bool checked = (item->itemState & ODS_CHECKED) != 0;
  const bool disabled = (item->itemState & (ODS_GRAYED | ODS_DISABLED)) != 0;
  const COLORREF back = selected && checked ? backSelectedChecked_
                        : selected          ? backSelected_
                        : checked           ? backChecked_
                                            : backNormal_;
  dc->FillSolidRect(&rect, back);
  if (entry && entry->thickness > 0) {
    // Centres the bar vertically: in a row 20 high, a thickness of 4 starts 8 below the top.
    const int top = rect.top + (rect.Height() - entry->thickness) / 2;
    CRect bar(rect.left + kLineLeft, top, rect.right - kLineRightGap, top + entry->thickness);
    dc->FillSolidRect(&bar, GetSysColor(COLOR_WINDOWTEXT));
  }
  if (selected || checked) dc->Draw3dRect(&rect, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
  // Items without an entry have their background and edge by now, but no text to draw.
  if (!entry) return;
  const HGDIOBJ oldFont = m_ItemFont ? dc->SelectObject(static_cast<HGDIOBJ>(m_ItemFont)) : nullptr;
  dc->SetBkMode(TRANSPARENT);
  // Selection takes precedence over the disabled state, so a selected disabled item uses the
  // selected text colour.
  dc->SetTextColor(selected ? textSelected_ : disabled ? textDisabled_ : textNormal_);
  CRect text(rect.left + m_MarginLeft, rect.top + m_MarginTop, rect.right - m_MarginRight,
             rect.bottom - m_MarginBottom);
  dc->DrawText(entry->text.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER);
  // Puts the previous font back, because the device context belongs to the caller; oldFont is null
  // if no font was selected.
  if (oldFont) dc->SelectObject(oldFont);
}
