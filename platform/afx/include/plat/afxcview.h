// Framework classes over the list view, header, tree view and rich edit
// controls. Each Create makes the control as a child of `parent` (WS_CHILD
// added); owner-drawn rows and header items come back to DrawItem /
// MeasureItem when the parent's own map does not take them.
#pragma once

#include <concepts>

#include "plat/afx.h"
#include "plat/afxctrl.h"
#include "plat/afxmenu.h"
#include "plat/listview.h"
#include "plat/richedit.h"
#include "plat/treeview.h"

#ifndef PLAT_POSITION_DEFINED
#define PLAT_POSITION_DEFINED
// Wraps the header, list, tree and rich edit controls in CWnd-derived classes, so callers use
// typed methods where the controls take window messages. The inline handle forms of SetImageList
// show the path: arguments are cast and sent to m_hWnd, so the window must exist first. List rows
// are addressed by index, which shifts as rows come and go, tree nodes by HTREEITEM handle, and
// rich edit text by character position. The list and tree objects also hold image list pointers.
struct __POSITION;
using POSITION = __POSITION*;
#endif

class CHeaderCtrl : public CWnd {
  DECLARE_DYNAMIC(CHeaderCtrl)
 public:
  CHeaderCtrl() = default;
  virtual BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  int GetItemCount() const;
  int InsertItem(int index, HDITEM* item);
  BOOL DeleteItem(int index);
  BOOL GetItem(int index, HDITEM* item) const;
  BOOL SetItem(int index, HDITEM* item);
  BOOL GetItemRect(int index, LPRECT rect) const;
  BOOL Layout(HDLAYOUT* layout);
  int HitTest(HDHITTESTINFO* info) const;
  // Draws nothing by default; a class with HDF_OWNERDRAW items overrides this to paint them.
  virtual void DrawItem(LPDRAWITEMSTRUCT) {}
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

class CListCtrl : public CWnd {
  DECLARE_DYNAMIC(CListCtrl)
 public:
  CListCtrl() = default;
  ~CListCtrl() override;
  virtual BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

  // Columns.
  int InsertColumn(int column, const LVCOLUMN* info);
  // By framework convention, a width or subItem of -1 means "not given", so that attribute is left
  // out of the column's mask.
  int InsertColumn(int column, LPCTSTR heading, int format = LVCFMT_LEFT, int width = -1, int subItem = -1);
  BOOL DeleteColumn(int column);
  BOOL GetColumn(int column, LVCOLUMN* info) const;
  BOOL SetColumn(int column, const LVCOLUMN* info);
  int GetColumnWidth(int column) const;
  BOOL SetColumnWidth(int column, int width);
  // The header window's object (made on first use; nullptr without a header).
  CHeaderCtrl* GetHeaderCtrl();

  // Items.
  int GetItemCount() const;
  // The item's iSubItem must be 0, because an insert makes a whole row; the other columns are
  // filled afterwards with SetItem or SetItemText.
  int InsertItem(const LVITEM* item);
  int InsertItem(int index, LPCTSTR text);
  int InsertItem(int index, LPCTSTR text, int image);
  // Only the fields named in `mask` count; for example, without LVIF_PARAM the `data` argument is
  // ignored.
  int InsertItem(UINT mask, int index, LPCTSTR text, UINT state, UINT stateMask, int image, LPARAM data);
  BOOL DeleteItem(int index);
  BOOL DeleteAllItems();
  BOOL GetItem(LVITEM* item) const;
  BOOL SetItem(const LVITEM* item);
  BOOL SetItem(int index, int subItem, UINT mask, LPCTSTR text, int image, UINT state, UINT stateMask, LPARAM data);
  CString GetItemText(int index, int subItem) const;
  int GetItemText(int index, int subItem, LPTSTR buffer, int size) const;
  BOOL SetItemText(int index, int subItem, LPCTSTR text);
  DWORD_PTR GetItemData(int index) const;
  BOOL SetItemData(int index, DWORD_PTR data);
  UINT GetItemState(int index, UINT mask) const;
  // Only bits set in `mask` change: state 0 with mask LVIS_SELECTED deselects the row and leaves
  // its focus alone. An index of -1 applies the change to every row.
  BOOL SetItemState(int index, UINT state, UINT mask);
  BOOL SetItemState(int index, LVITEM* item);
  // With LVS_EX_CHECKBOXES the tick is a state image number held in bits 12 to 15 of the item
  // state: 1 is unchecked (0x1000) and 2 is checked (0x2000).
  BOOL GetCheck(int index) const;
  BOOL SetCheck(int index, BOOL check = TRUE);

  // Selection and focus.
  int GetNextItem(int start, int flags) const;
  UINT GetSelectedCount() const;
  POSITION GetFirstSelectedItemPosition() const;
  // Returns the row at `position` and moves `position` on to the next selected row, or to nullptr
  // after the last. Start from GetFirstSelectedItemPosition and loop while it is not null.
  // Deleting rows inside the loop shifts the indexes of the rows below.
  int GetNextSelectedItem(POSITION& position) const;
  int GetSelectionMark() const;
  int SetSelectionMark(int index);

  // Looks and geometry.
  DWORD SetExtendedStyle(DWORD exStyle);
  DWORD GetExtendedStyle() const;
  // The list object stays the caller's; the previous one set through this object is returned.
  CImageList* SetImageList(CImageList* list, int kind);
  // The same with a bare handle (nullptr goes to the form above).
  template <class Handle>
    requires std::same_as<Handle, HIMAGELIST>
  void SetImageList(Handle list, int kind) {
    ::SendMessage(m_hWnd, LVM_SETIMAGELIST, static_cast<WPARAM>(kind), reinterpret_cast<LPARAM>(list));
  }
  CImageList* GetImageList(int kind) const;
  BOOL SetBkColor(COLORREF colour);
  COLORREF GetBkColor() const;
  BOOL SetTextColor(COLORREF colour);
  COLORREF GetTextColor() const;
  BOOL SetTextBkColor(COLORREF colour);
  COLORREF GetTextBkColor() const;
  BOOL GetItemRect(int index, LPRECT rect, UINT code) const;
  // Sub-item 0 with LVIR_BOUNDS gives the rectangle of the whole row, not just the first column.
  BOOL GetSubItemRect(int index, int subItem, int code, CRect& rect) const;
  int HitTest(LVHITTESTINFO* info) const;
  // The point is in client coordinates; the result is -1 when no row is hit.
  int HitTest(CPoint point, UINT* flags = nullptr) const;
  int SubItemHitTest(LVHITTESTINFO* info);
  BOOL EnsureVisible(int index, BOOL partialOk);
  BOOL Scroll(CSize size);
  int GetTopIndex() const;
  int GetCountPerPage() const;
  BOOL RedrawItems(int first, int last);
  BOOL Update(int index);
  int GetStringWidth(LPCTSTR text) const;
  // The search begins after `start`, so -1 includes row 0, and passing the last match finds the
  // next one.
  int FindItem(LVFINDINFO* info, int start = -1) const;

  // The comparison function receives the two rows' item data, not their indexes, so give rows
  // distinguishing data before sorting. `data` arrives as its third argument. Indexes saved
  // earlier may name other rows afterwards.
  BOOL SortItems(PFNLVCOMPARE compare, DWORD_PTR data);
  // Starts editing a label; the editor's object is temporary (do not keep it).
  CEdit* EditLabel(int index);
  CEdit* GetEditControl() const;

  virtual void DrawItem(LPDRAWITEMSTRUCT) {}
  // Leaves the structure as it arrived; an override sets itemHeight to change the row height.
  virtual void MeasureItem(LPMEASUREITEMSTRUCT) {}
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

 private:
  // Null until GetHeaderCtrl first makes the object, which is why that getter is not const.
  CHeaderCtrl* m_pHeader = nullptr;
  // One slot each for LVSIL_NORMAL (0), LVSIL_SMALL (1) and LVSIL_STATE (2). The bare-handle
  // SetImageList only sends the message and leaves these slots unchanged.
  CImageList* m_pImageLists[3] = {};
};

class CTreeCtrl : public CWnd {
  DECLARE_DYNAMIC(CTreeCtrl)
 public:
  CTreeCtrl() = default;
  virtual BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

  HTREEITEM InsertItem(LPTVINSERTSTRUCT insert);
  HTREEITEM InsertItem(UINT mask, LPCTSTR text, int image, int selectedImage, UINT state, UINT stateMask, LPARAM data,
                       HTREEITEM parent, HTREEITEM after);
  HTREEITEM InsertItem(LPCTSTR text, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST);
  HTREEITEM InsertItem(LPCTSTR text, int image, int selectedImage, HTREEITEM parent = TVI_ROOT,
                       HTREEITEM after = TVI_LAST);
  BOOL DeleteItem(HTREEITEM item);
  BOOL DeleteAllItems();
  BOOL Expand(HTREEITEM item, UINT code);

  HTREEITEM GetNextItem(HTREEITEM item, UINT code) const;
  // To walk a node's children, start here and follow GetNextSiblingItem until nullptr. Fetch the
  // next sibling before deleting a node, since its handle is then no longer valid.
  HTREEITEM GetChildItem(HTREEITEM item) const;
  HTREEITEM GetNextSiblingItem(HTREEITEM item) const;
  HTREEITEM GetPrevSiblingItem(HTREEITEM item) const;
  HTREEITEM GetParentItem(HTREEITEM item) const;
  HTREEITEM GetFirstVisibleItem() const;
  HTREEITEM GetNextVisibleItem(HTREEITEM item) const;
  HTREEITEM GetPrevVisibleItem(HTREEITEM item) const;
  HTREEITEM GetLastVisibleItem() const;
  HTREEITEM GetSelectedItem() const;
  HTREEITEM GetDropHilightItem() const;
  HTREEITEM GetRootItem() const;
  BOOL ItemHasChildren(HTREEITEM item) const;

  // `code` chooses what is set: TVGN_CARET the selection, TVGN_DROPHILITE the drop highlight,
  // TVGN_FIRSTVISIBLE the top row.
  BOOL Select(HTREEITEM item, UINT code);
  BOOL SelectItem(HTREEITEM item);
  BOOL SelectDropTarget(HTREEITEM item);
  BOOL SelectSetFirstVisible(HTREEITEM item);

  // The caller fills hItem and mask first; for TVIF_TEXT it also supplies pszText and cchTextMax.
  BOOL GetItem(TVITEM* item) const;
  BOOL SetItem(TVITEM* item);
  BOOL SetItem(HTREEITEM item, UINT mask, LPCTSTR text, int image, int selectedImage, UINT state, UINT stateMask,
               LPARAM data);
  CString GetItemText(HTREEITEM item) const;
  BOOL SetItemText(HTREEITEM item, LPCTSTR text);
  BOOL GetItemImage(HTREEITEM item, int& image, int& selectedImage) const;
  BOOL SetItemImage(HTREEITEM item, int image, int selectedImage);
  UINT GetItemState(HTREEITEM item, UINT mask) const;
  BOOL SetItemState(HTREEITEM item, UINT state, UINT mask);
  DWORD_PTR GetItemData(HTREEITEM item) const;
  BOOL SetItemData(HTREEITEM item, DWORD_PTR data);
  BOOL GetCheck(HTREEITEM item) const;
  BOOL SetCheck(HTREEITEM item, BOOL check = TRUE);

  UINT GetCount() const;
  UINT GetVisibleCount() const;
  UINT GetIndent() const;
  void SetIndent(UINT indent);
  SHORT GetItemHeight() const;
  // Returns the previous height. Without TVS_NONEVENHEIGHT an odd height is rounded down, so 17
  // becomes 16; -1 restores the default.
  SHORT SetItemHeight(SHORT height);
  // Fails for an item that is not visible, such as one under a collapsed parent, so check the
  // result before using `rect`.
  BOOL GetItemRect(HTREEITEM item, LPRECT rect, BOOL textOnly) const;
  HTREEITEM HitTest(CPoint point, UINT* flags = nullptr) const;
  HTREEITEM HitTest(TVHITTESTINFO* info) const;
  BOOL EnsureVisible(HTREEITEM item);
  BOOL SortChildren(HTREEITEM item);
  // Sorts just the direct children of the structure's hParent; deeper levels need their own calls.
  BOOL SortChildrenCB(LPTVSORTCB sort);
  CImageList* SetImageList(CImageList* list, int kind);
  // The same with a bare handle (nullptr goes to the form above).
  template <class Handle>
    requires std::same_as<Handle, HIMAGELIST>
  void SetImageList(Handle list, int kind) {
    ::SendMessage(m_hWnd, TVM_SETIMAGELIST, static_cast<WPARAM>(kind), reinterpret_cast<LPARAM>(list));
  }
  CImageList* GetImageList(UINT kind) const;
  // A new image list of the item's picture (TVM_CREATEDRAGIMAGE); the caller
  // destroys it with ImageList_Destroy.
  HIMAGELIST CreateDragImage(HTREEITEM item);
  // Returns the previous colour, unlike the list's BOOL; a colour of -1 goes back to the system
  // one.
  COLORREF SetBkColor(COLORREF colour);
  COLORREF SetTextColor(COLORREF colour);

 private:
  // Indexed by kind: TVSIL_NORMAL is 0 and TVSIL_STATE is 2, hence three slots although the tree
  // has no kind 1.
  CImageList* m_pImageLists[3] = {};
};

class CRichEditCtrl : public CWnd {
  DECLARE_DYNAMIC(CRichEditCtrl)
 public:
  CRichEditCtrl() = default;
  // Creates a "RichEdit20A" control.
  virtual BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

  BOOL CanUndo() const;
  BOOL CanRedo() const;
  BOOL Undo();
  BOOL Redo();
  void EmptyUndoBuffer();
  void Cut();
  void Copy();
  void Paste();
  void Clear();
  BOOL CanPaste(UINT format = 0) const;
  // By default the replacement cannot be undone; pass TRUE for an edit the user should be able to
  // take back.
  void ReplaceSel(LPCTSTR text, BOOL canUndo = FALSE);
  // `end` is exclusive: 2 to 5 selects three characters. 0 to -1 selects everything.
  void SetSel(long start, long end);
  void SetSel(CHARRANGE& range);
  void GetSel(long& start, long& end) const;
  void GetSel(CHARRANGE& range) const;
  CString GetSelText() const;
  WORD GetSelectionType() const;
  void HideSelection(BOOL hide, BOOL permanent);
  long GetTextLength() const;
  // A paragraph end counts as one character unless GTL_USECRLF is given: "ab", a break and "cd"
  // make 5 by default and 6 with that flag. Size buffers with the flags used to fetch the text.
  long GetTextLengthEx(DWORD flags = GTL_DEFAULT, UINT codePage = CP_ACP) const;
  int GetTextRange(int first, int last, CString& text) const;
  void LimitText(long chars = 0);
  long GetLimitText() const;
  BOOL SetReadOnly(BOOL readOnly = TRUE);
  int GetLineCount() const;
  int LineIndex(int line = -1) const;
  int LineLength(int line = -1) const;
  long LineFromChar(long index) const;
  // EM_GETLINE adds no terminating null, so the caller ends the text at the returned count.
  int GetLine(int index, LPTSTR buffer, int maxLength) const;
  void LineScroll(int lines, int chars = 0);
  int GetFirstVisibleLine() const;
  CPoint PosFromChar(UINT index) const;
  int CharFromPos(CPoint point) const;
  COLORREF SetBackgroundColor(BOOL useSystem, COLORREF colour);
  BOOL SetDefaultCharFormat(CHARFORMAT& format);
  BOOL SetDefaultCharFormat(CHARFORMAT2& format);
  BOOL SetSelectionCharFormat(CHARFORMAT& format);
  BOOL SetSelectionCharFormat(CHARFORMAT2& format);
  BOOL SetWordCharFormat(CHARFORMAT& format);
  DWORD GetDefaultCharFormat(CHARFORMAT& format) const;
  DWORD GetDefaultCharFormat(CHARFORMAT2& format) const;
  // The returned mask marks the attributes that are uniform over the selection; a missing CFM_BOLD
  // bit means it mixes bold and plain text.
  DWORD GetSelectionCharFormat(CHARFORMAT& format) const;
  DWORD GetSelectionCharFormat(CHARFORMAT2& format) const;
  BOOL SetParaFormat(PARAFORMAT& format);
  DWORD GetParaFormat(PARAFORMAT& format) const;
  // The control calls the stream's callback repeatedly until it delivers 0 bytes or returns
  // nonzero; check dwError afterwards. Adding SFF_SELECTION to `format` replaces the selection
  // instead of the whole text.
  long StreamIn(int format, EDITSTREAM& stream);
  long StreamOut(int format, EDITSTREAM& stream);
  // Replaces the whole mask, so combine new bits with GetEventMask to keep the others. The parent
  // gets no EN_CHANGE until ENM_CHANGE is set.
  DWORD SetEventMask(DWORD mask);
  DWORD GetEventMask() const;
  void RequestResize();
  // `operation` says how `flags` meets the current options: ECOOP_SET replaces them, ECOOP_OR adds
  // bits, ECOOP_AND keeps only the given bits and ECOOP_XOR toggles them.
  void SetOptions(WORD operation, DWORD flags);
  UINT GetOptions() const;
  BOOL SetAutoURLDetect(BOOL enable = TRUE);
  // No OLE interface in this platform: pictures go in with plat::RichEditInsertPicture.
  void* GetIRichEditOle() const { return nullptr; }
  // Ignores the pointer and reports success, so callers that test the result carry on, but their
  // callback object is not called.
  BOOL SetOLECallback(void*) { return TRUE; }
};
