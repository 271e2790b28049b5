// A pop-up menu that draws its items in chosen colours, with a sample line
// of the item's thickness beside each (the pen-width menus).
#pragma once

#include <deque>
#include <string>

#include "plat/afxgdi.h"
#include "plat/afxmenu.h"

class COwnerDrawMenu : public CMenu {
 public:
  COwnerDrawMenu() = default;

  // Background colours of the normal, selected, check-marked and selected
  // check-marked states; the normal one also becomes the menu's brush.
  void SetColors(COLORREF normal, COLORREF selected, COLORREF checked, COLORREF selectedChecked);
  void SetTextColors(COLORREF normal, COLORREF disabled, COLORREF selected);
  // Gives the menu and its sub-menus the background brush.
  void ApplyBackground();
  // Remembers the text and the sample line's thickness (0: none) and appends the item.
  BOOL AppendItem(UINT flags, UINT id, LPCTSTR text, int thickness);
  BOOL AppendItemWithData(UINT flags, UINT id, ULONG_PTR data);
  // Copies a menu resource: separators as owner-drawn separators, other items
  // owner-drawn with their text, id and a line as thick as their position + 1.
  BOOL AppendFromResource(UINT menuId);

  void MeasureItem(LPMEASUREITEMSTRUCT item) override;
  void DrawItem(LPDRAWITEMSTRUCT item) override;

  // Set directly by the owner.
  CRect m_ItemSize{0, 0, 120, 20};
  int m_MarginLeft = 0, m_MarginTop = 0, m_MarginRight = 0, m_MarginBottom = 0;
  HFONT m_ItemFont = nullptr;

 private:
  struct Entry {
    std::string text;
    int thickness;
    bool separator;
  };
  const Entry* FindEntry(ULONG_PTR data) const;

  COLORREF textNormal_ = COLORREF(-1), textDisabled_ = COLORREF(-1), textSelected_ = COLORREF(-1);
  COLORREF backNormal_ = COLORREF(-1), backSelected_ = COLORREF(-1), backChecked_ = COLORREF(-1),
           backSelectedChecked_ = COLORREF(-1);
  CBrush background_;
  // Stable addresses: each item's data points at its entry.
  std::deque<Entry> entries_;
};
