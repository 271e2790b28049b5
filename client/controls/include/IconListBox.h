// An owner-drawn list box with an icon per row, word-wrapped rows of their
// own height, disabled rows and a record of values per row.
#pragma once

#include "plat/afxctrl.h"
class CImageList;

struct IconListItem {
  int Value = 0;
  int Extra = 0;
  int Image = 0;
  UINT Format = 0;  // always left aligned
  UINT Flags = 0;   // bit 0: row disabled
};

class CIconListBox : public CListBox {
 public:
  CIconListBox() = default;
  ~CIconListBox() override;

  int AddItem(LPCTSTR text, int image);
  int InsertItem(int index, LPCTSTR text, int image);
  int DeleteItem(int index);
  int ReplaceItem(int index, LPCTSTR text, int image);
  void ResetContent();

  void SetItemValue(int index, int value);
  int GetItemValue(int index) const;
  void SetItemExtra(int index, int value);
  int GetItemExtra(int index) const;
  void SetItemImage(int index, int image, BOOL update = TRUE);
  int GetItemImage(int index, int& image) const;
  void EnableItem(int index, BOOL enable, BOOL update = TRUE);
  BOOL IsItemEnabled(int index) const;
  void SetHighlightMode(BYTE mode, BOOL update = TRUE);
  BYTE GetHighlightMode() const { return highlightMode_; }
  void SetImageList(CImageList* list);

  int MoveItem(int from, int to, BOOL select);
  int MoveUp(int index, BOOL select);
  int MoveDown(int index, BOOL select);
  int MoveTop(int index, BOOL select);
  int MoveBottom(int index, BOOL select);

  void DrawItem(LPDRAWITEMSTRUCT item) override;
  void MeasureItem(LPMEASUREITEMSTRUCT item) override;

 protected:
  virtual void DrawRowBackground(int index, CDC* dc, const CRect& itemRect, const CRect& rect, bool disabled,
                                 bool selected, COLORREF colour);
  virtual void DrawIconBackground(int index, CDC* dc, const CRect& itemRect, const CRect& rect, bool disabled,
                                  bool selected, COLORREF colour);
  virtual void DrawRowIcon(int index, CDC* dc, const CRect& itemRect, const CRect& iconRect, int image, bool disabled,
                           bool selected);
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  IconListItem* Record(int index) const;
  // The row's record, made with zero fields when it has none; null for a bad index.
  IconListItem* RecordOrNew(int index);
  void Repaint(int index, BOOL update);
  void FreeAll();

  BYTE highlightMode_ = 0;
  CImageList* images_ = nullptr;
  int iconWidth_ = 0, iconHeight_ = 0;
};
