// The control classes of the framework: window objects over the standard
// controls of plat/controls.h. Each Create makes the control as a child of
// `parent` with WS_CHILD added; the object is then bound to the window like
// any subclassed control.
//
// Owner-drawn controls: the parent's WM_DRAWITEM / WM_MEASUREITEM for a
// control that has an object comes back to the object's DrawItem /
// MeasureItem when the parent's own map does not take it.
#pragma once

#include "plat/afx.h"
#include "plat/afxgdi.h"
#include "plat/controls.h"

// Wraps each standard control in a window object whose methods take and return plain C++ values,
// while text, selection, range and position stay in the control itself, as none of these classes
// declares a data member. An object starts without a window: Create makes one, or SubclassDlgItem
// or DDX_Control binds a control that exists, and the other methods need that done first. Each
// Create here has its own parameter list, so it hides the inherited ones instead of overriding
// them. Drawing requests for owner-drawn controls arrive through OnChildNotify and end in the
// virtual DrawItem and MeasureItem, whose empty defaults leave the work to a derived class.
class CStatic : public CWnd {
  // Only DECLARE_DYNAMIC is used, so the class can be tested with IsKindOf but its run-time class
  // cannot create objects. CStatic::CreateObject() still compiles, through CWnd, and makes a plain
  // CWnd.
  DECLARE_DYNAMIC(CStatic)
 public:
  CStatic() = default;
  // Statics left at the default id share it, so GetDlgItem cannot tell them apart; pass an id of
  // its own to one that must be found later.
  virtual BOOL Create(LPCTSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id = 0xFFFF);
  // Returns the bitmap shown before, or nullptr, which lets the caller release the old handle once
  // it is replaced.
  HBITMAP SetBitmap(HBITMAP bitmap);
  HBITMAP GetBitmap() const;
  HICON SetIcon(HICON icon);
  HICON GetIcon() const;
  virtual void DrawItem(LPDRAWITEMSTRUCT) {}
  // A further override should pass on what it does not handle, or DrawItem is no longer reached.
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

class CButton : public CWnd {
  DECLARE_DYNAMIC(CButton)
 public:
  CButton() = default;
  virtual BOOL Create(LPCTSTR caption, DWORD style, const RECT& rect, CWnd* parent, UINT id);
  int GetCheck() const;
  void SetCheck(int check);
  // A set of bits, not just the check: a checked button with the focus gives BST_CHECKED |
  // BST_FOCUS, 1 + 8 = 9. Compare GetCheck, not this, with BST_CHECKED.
  UINT GetState() const;
  // Changes only the pressed look; the check state stays and no click is reported.
  void SetState(BOOL highlight);
  UINT GetButtonStyle() const;
  void SetButtonStyle(UINT style, BOOL redraw = TRUE);
  HBITMAP SetBitmap(HBITMAP bitmap);
  HBITMAP GetBitmap() const;
  HICON SetIcon(HICON icon);
  HICON GetIcon() const;
  // Acts like a user's click, so the parent's BN_CLICKED handler runs before this returns.
  void Click();
  // Called for each WM_DRAWITEM of an owner-drawn button.
  virtual void DrawItem(LPDRAWITEMSTRUCT) {}
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

class CEdit : public CWnd {
  DECLARE_DYNAMIC(CEdit)
 public:
  CEdit() = default;
  virtual BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  void LimitText(int bytes = 0);
  void SetLimitText(UINT bytes);
  UINT GetLimitText() const;
  // Selects from `start` up to but not including `end`; (0, -1) selects all the text, and a
  // `start` of -1 removes the selection.
  void SetSel(int start, int end, BOOL noScroll = FALSE);
  // Takes the start in the low word and the end in the high word: MAKELONG(2, 5) selects
  // characters 2 to 4. Positions above 65535 need the two-int form.
  void SetSel(DWORD selection, BOOL noScroll = FALSE);
  void GetSel(int& start, int& end) const;
  DWORD GetSel() const;
  void ReplaceSel(LPCTSTR text, BOOL canUndo = FALSE);
  void SetPasswordChar(TCHAR ch);
  TCHAR GetPasswordChar() const;
  BOOL SetReadOnly(BOOL readOnly = TRUE);
  int GetLineCount() const;
  int LineIndex(int line = -1) const;
  int LineLength(int index = -1) const;
  int LineFromChar(int index = -1) const;
  // Copies at most `size` bytes of the line (not terminated); returns the bytes copied.
  int GetLine(int line, LPTSTR buffer, int size) const;
  int GetFirstVisibleLine() const;
  void LineScroll(int lines, int chars = 0);
  BOOL GetModify() const;
  void SetModify(BOOL modified = TRUE);
  BOOL CanUndo() const;
  BOOL Undo();
  void EmptyUndoBuffer();
  void Cut();
  void Copy();
  void Paste();
  void Clear();
  void SetMargins(UINT left, UINT right);
};

class CListBox : public CWnd {
  DECLARE_DYNAMIC(CListBox)
 public:
  CListBox() = default;
  virtual BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  // With LBS_SORT the row lands in sorted place, so use the returned index, not the count, for a
  // following SetItemData.
  int AddString(LPCTSTR text);
  // Index -1 appends. The list is not sorted again, even with LBS_SORT.
  int InsertString(int index, LPCTSTR text);
  // Later rows move up by one, so a loop that deletes several rows should run from the last index
  // down.
  int DeleteString(UINT index);
  void ResetContent();
  int GetCount() const;
  int GetCurSel() const;
  int SetCurSel(int index);
  int GetSel(int index) const;
  int SetSel(int index, BOOL select = TRUE);
  int GetSelCount() const;
  int GetSelItems(int maxItems, int* items) const;
  // No size is passed, so `buffer` must hold GetTextLen(index) + 1 characters; the CString form
  // spares the caller this.
  int GetText(int index, LPTSTR buffer) const;
  void GetText(int index, CString& text) const;
  int GetTextLen(int index) const;
  // A bad index gives LB_ERR (-1) cast to DWORD_PTR, which looks the same as a stored value of -1.
  DWORD_PTR GetItemData(int index) const;
  int SetItemData(int index, DWORD_PTR data);
  void* GetItemDataPtr(int index) const;
  int SetItemDataPtr(int index, void* data);
  // The search begins at the row after `startAfter` and wraps round to the top; -1 searches from
  // the first row.
  int FindString(int startAfter, LPCTSTR text) const;
  int FindStringExact(int startAfter, LPCTSTR text) const;
  int SelectString(int startAfter, LPCTSTR text);
  int GetItemRect(int index, LPRECT rect) const;
  int GetItemHeight(int index) const;
  int SetItemHeight(int index, UINT height);
  int GetTopIndex() const;
  int SetTopIndex(int index);
  int GetCaretIndex() const;
  int SetCaretIndex(int index, BOOL scroll = TRUE);
  // The row under a client point; `outside` tells whether the point is past the rows.
  UINT ItemFromPoint(CPoint point, BOOL& outside) const;
  virtual void DrawItem(LPDRAWITEMSTRUCT) {}
  virtual void MeasureItem(LPMEASUREITEMSTRUCT) {}
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

class CComboBox : public CWnd {
  DECLARE_DYNAMIC(CComboBox)
 public:
  CComboBox() = default;
  virtual BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  int AddString(LPCTSTR text);
  int InsertString(int index, LPCTSTR text);
  int DeleteString(UINT index);
  void ResetContent();
  int GetCount() const;
  int GetCurSel() const;
  // -1 clears the selection. The parent gets no CBN_SELCHANGE for a change made here, so dependent
  // state must be updated by the caller.
  int SetCurSel(int index);
  int GetLBText(int index, LPTSTR buffer) const;
  void GetLBText(int index, CString& text) const;
  int GetLBTextLen(int index) const;
  DWORD_PTR GetItemData(int index) const;
  int SetItemData(int index, DWORD_PTR data);
  void* GetItemDataPtr(int index) const;
  int SetItemDataPtr(int index, void* data);
  int FindString(int startAfter, LPCTSTR text) const;
  int FindStringExact(int startAfter, LPCTSTR text) const;
  int SelectString(int startAfter, LPCTSTR text);
  void ShowDropDown(BOOL show = TRUE);
  BOOL GetDroppedState() const;
  void GetDroppedControlRect(LPRECT rect) const;
  BOOL LimitText(int bytes);
  DWORD GetEditSel() const;
  BOOL SetEditSel(int start, int end);
  // Index -1 means the selection field rather than a row of the list.
  int GetItemHeight(int index) const;
  int SetItemHeight(int index, UINT height);
  virtual void DrawItem(LPDRAWITEMSTRUCT) {}
  virtual void MeasureItem(LPMEASUREITEMSTRUCT) {}
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

class CScrollBar : public CWnd {
  DECLARE_DYNAMIC(CScrollBar)
 public:
  CScrollBar() = default;
  virtual BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  int GetScrollPos() const;
  // Hides the CWnd version that takes a bar first. SetScrollPos(SB_VERT, 40) still compiles here,
  // but means position 1 with redraw on.
  int SetScrollPos(int pos, BOOL redraw = TRUE);
  void GetScrollRange(int* minPos, int* maxPos) const;
  void SetScrollRange(int minPos, int maxPos, BOOL redraw = TRUE);
  BOOL SetScrollInfo(LPSCROLLINFO info, BOOL redraw = TRUE);
  BOOL GetScrollInfo(LPSCROLLINFO info, UINT mask = SIF_ALL) const;
  int GetScrollLimit() const;
  void ShowScrollBar(BOOL show = TRUE);
  BOOL EnableScrollBar(UINT arrows = ESB_ENABLE_BOTH);
};

class CSliderCtrl : public CWnd {
  DECLARE_DYNAMIC(CSliderCtrl)
 public:
  CSliderCtrl() = default;
  virtual BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  int GetPos() const;
  void SetPos(int pos);
  void GetRange(int& minPos, int& maxPos) const;
  int GetRangeMin() const;
  int GetRangeMax() const;
  // Unlike the scroll bar's setters, redraw is off by default, so pass TRUE when a visible slider
  // must show the new range at once.
  void SetRange(int minPos, int maxPos, BOOL redraw = FALSE);
  void SetRangeMin(int minPos, BOOL redraw = FALSE);
  void SetRangeMax(int maxPos, BOOL redraw = FALSE);
  int GetPageSize() const;
  int SetPageSize(int size);
  int GetLineSize() const;
  int SetLineSize(int size);
  void GetThumbRect(LPRECT rect) const;
  void GetChannelRect(LPRECT rect) const;
  void SetThumbLength(int length);
  int GetThumbLength() const;
  void SetTicFreq(int frequency);
  void ClearTics(BOOL redraw = FALSE);
};

class CProgressCtrl : public CWnd {
  DECLARE_DYNAMIC(CProgressCtrl)
 public:
  CProgressCtrl() = default;
  virtual BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  // Limits are 16-bit; a range up to 100000 needs SetRange32.
  void SetRange(short lower, short upper);
  void SetRange32(int lower, int upper);
  void GetRange(int& lower, int& upper) const;
  int GetPos() const;
  int SetPos(int pos);
  int OffsetPos(int delta);
  int SetStep(int step);
  // Advances by the SetStep amount and wraps to the lower end when it passes the upper one.
  int StepIt();
  COLORREF SetBarColor(COLORREF colour);
  COLORREF SetBkColor(COLORREF colour);
};

class CTabCtrl : public CWnd {
  DECLARE_DYNAMIC(CTabCtrl)
 public:
  CTabCtrl() = default;
  virtual BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  LONG InsertItem(int index, TCITEM* item);
  LONG InsertItem(int index, LPCTSTR text);
  LONG InsertItem(int index, LPCTSTR text, int image);
  LONG InsertItem(UINT mask, int index, LPCTSTR text, int image, LPARAM param);
  // The caller fills in `mask` first, and for text also `pszText` and `cchTextMax`, since these
  // tell the control what to return and where.
  BOOL GetItem(int index, TCITEM* item) const;
  BOOL SetItem(int index, TCITEM* item);
  BOOL DeleteItem(int index);
  BOOL DeleteAllItems();
  int GetItemCount() const;
  int GetCurSel() const;
  // Sends no TCN_SELCHANGE, so the caller must switch the visible page itself.
  int SetCurSel(int index);
  int GetCurFocus() const;
  void SetCurFocus(int index);
  BOOL GetItemRect(int index, LPRECT rect) const;
  int HitTest(TCHITTESTINFO* info) const;
  // With `larger` TRUE a display area becomes the window rectangle around it; with FALSE a window
  // rectangle becomes the area left for the page.
  void AdjustRect(BOOL larger, LPRECT rect);
  CSize SetItemSize(CSize size);
};

class CDateTimeCtrl : public CWnd {
  DECLARE_DYNAMIC(CDateTimeCtrl)
 public:
  CDateTimeCtrl() = default;
  virtual BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  // GDT_VALID with the value, or GDT_NONE.
  DWORD GetTime(SYSTEMTIME* time) const;
  BOOL SetTime(const SYSTEMTIME* time);  // nullptr: no value (DTS_SHOWNONE)
  BOOL SetFormat(LPCTSTR format);
};

// Frames must be loaded with Open or OpenStrip before Play. A strip 320 pixels wide with a
// `frameWidth` of 40 holds 8 frames, numbered 0 to 7.
class CAnimateCtrl : public CWnd {
  DECLARE_DYNAMIC(CAnimateCtrl)
 public:
  CAnimateCtrl() = default;
  virtual BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  BOOL Open(UINT resourceId);
  BOOL Open(LPCTSTR file);
  // A strip of frames `frameWidth` wide; `transparent` (CLR_NONE: none) shows the background.
  BOOL OpenStrip(HBITMAP strip, int frameWidth, COLORREF transparent, UINT frameMs);
  // `repeat` -1 plays until stopped; `to` 0xFFFF is the last frame.
  BOOL Play(UINT from, UINT to, UINT repeat);
  BOOL Stop();
  BOOL Close();
  BOOL IsPlaying() const;
};
