// The control classes: thin wrappers over the controls' messages.
#include <algorithm>
#include <cstring>

#include "afx_ownerdraw.h"
#include "plat/afxctrl.h"

namespace {

RECT Rect(const RECT& r) { return r; }

// Creates a control of `cls` as a child of `parent`.
BOOL CreateControl(CWnd* self, LPCTSTR cls, LPCTSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  // WS_CHILD is added here, so callers pass just their own styles. WS_VISIBLE is not added: a
  // control created without it stays hidden until shown.
  return self->CreateEx(0, cls, text, style | WS_CHILD, Rect(rect), parent, id);
}

// Narrows the LRESULT to the caller's type, so an error of -1 arrives as -1 in an int. A
// static_cast cannot turn an integer into a handle, which is why the bitmap and icon methods call
// ::SendMessage themselves and use reinterpret_cast.
template <class T>
T Send(const CWnd* wnd, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) {
  return static_cast<T>(::SendMessage(wnd->m_hWnd, msg, wParam, lParam));
}

// Passes the address and copies nothing. That is enough because SendMessage returns after the
// control has handled the message, so the string need live no longer than the call.
LPARAM Text(LPCTSTR text) { return reinterpret_cast<LPARAM>(text); }

}  // namespace

// Each class names CWnd as its direct base in its runtime class record, so a type check sees every
// control as a CWnd but never one control class as another.
IMPLEMENT_DYNAMIC(CStatic, CWnd)
IMPLEMENT_DYNAMIC(CButton, CWnd)
IMPLEMENT_DYNAMIC(CEdit, CWnd)
IMPLEMENT_DYNAMIC(CListBox, CWnd)
IMPLEMENT_DYNAMIC(CComboBox, CWnd)
IMPLEMENT_DYNAMIC(CScrollBar, CWnd)
IMPLEMENT_DYNAMIC(CSliderCtrl, CWnd)
IMPLEMENT_DYNAMIC(CProgressCtrl, CWnd)
IMPLEMENT_DYNAMIC(CTabCtrl, CWnd)
IMPLEMENT_DYNAMIC(CDateTimeCtrl, CWnd)
IMPLEMENT_DYNAMIC(CAnimateCtrl, CWnd)

// ----- CStatic
BOOL CStatic::Create(LPCTSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateControl(this, WC_STATIC, text, style, rect, parent, id);
}
// Returns the bitmap that was shown before, or null when there was none. The control does not take
// over the caller's handle, so the caller keeps track of both the old and the new one.
HBITMAP CStatic::SetBitmap(HBITMAP bitmap) {
  return reinterpret_cast<HBITMAP>(::SendMessage(m_hWnd, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)));
}
HBITMAP CStatic::GetBitmap() const {
  return reinterpret_cast<HBITMAP>(::SendMessage(m_hWnd, STM_GETIMAGE, IMAGE_BITMAP, 0));
}
// STM_SETICON carries the handle in wParam, whereas STM_SETIMAGE above carries it in lParam behind
// an image type.
HICON CStatic::SetIcon(HICON icon) {
  return reinterpret_cast<HICON>(::SendMessage(m_hWnd, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0));
}
HICON CStatic::GetIcon() const { return reinterpret_cast<HICON>(::SendMessage(m_hWnd, STM_GETICON, 0, 0)); }
// Owner-draw messages are tried first and end here with TRUE. Anything else, including
// WM_MEASUREITEM when the class has no MeasureItem, goes on to CWnd.
BOOL CStatic::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (plat::afxdetail::ReflectOwnerDraw(this, message, lParam, pResult)) return TRUE;
  return CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

// ----- CButton
BOOL CButton::Create(LPCTSTR caption, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateControl(this, WC_BUTTON, caption, style, rect, parent, id);
}
// Gives 0 for unchecked, 1 for checked and 2 for the indeterminate state of a three-state button,
// so a plain truth test treats indeterminate as checked.
int CButton::GetCheck() const { return Send<int>(this, BM_GETCHECK); }
void CButton::SetCheck(int check) { ::SendMessage(m_hWnd, BM_SETCHECK, static_cast<WPARAM>(check), 0); }
// A set of flags, not just the check mark: the low bits hold the check state and higher ones
// report pushed and focus. Mask the result before comparing it.
UINT CButton::GetState() const { return Send<UINT>(this, BM_GETSTATE); }
// Changes the pressed look alone; the check state stays as it was and no click is reported.
void CButton::SetState(BOOL highlight) { ::SendMessage(m_hWnd, BM_SETSTATE, static_cast<WPARAM>(highlight), 0); }
// The low 16 bits hold the BS_ styles and the high ones the general WS_ styles. A visible child
// auto check box has style 0x50000003, and the mask leaves 3, BS_AUTOCHECKBOX.
UINT CButton::GetButtonStyle() const { return static_cast<UINT>(GetStyle() & 0xFFFF); }
void CButton::SetButtonStyle(UINT style, BOOL redraw) { ::SendMessage(m_hWnd, BM_SETSTYLE, style, redraw); }
HBITMAP CButton::SetBitmap(HBITMAP bitmap) {
  return reinterpret_cast<HBITMAP>(::SendMessage(m_hWnd, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)));
}
HBITMAP CButton::GetBitmap() const { return reinterpret_cast<HBITMAP>(::SendMessage(m_hWnd, BM_GETIMAGE, IMAGE_BITMAP, 0)); }
// Buttons use one image message for both kinds, so IMAGE_ICON is what separates this from
// SetBitmap. The previous icon comes back to the caller.
HICON CButton::SetIcon(HICON icon) {
  return reinterpret_cast<HICON>(::SendMessage(m_hWnd, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon)));
}
HICON CButton::GetIcon() const { return reinterpret_cast<HICON>(::SendMessage(m_hWnd, BM_GETIMAGE, IMAGE_ICON, 0)); }
// The parent's click handler runs before this returns, so the handler's effects, even the closing
// of the window, are already in place for the next statement.
void CButton::Click() { ::SendMessage(m_hWnd, BM_CLICK, 0, 0); }
BOOL CButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (plat::afxdetail::ReflectOwnerDraw(this, message, lParam, pResult)) return TRUE;
  return CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

// ----- CEdit
BOOL CEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateControl(this, WC_EDIT, "", style, rect, parent, id);
}
void CEdit::LimitText(int bytes) { ::SendMessage(m_hWnd, EM_LIMITTEXT, static_cast<WPARAM>(bytes), 0); }
// EM_SETLIMITTEXT is another name for EM_LIMITTEXT, so this and LimitText set the same limit. It
// restrains what the user types or pastes, not text set by the program.
void CEdit::SetLimitText(UINT bytes) { ::SendMessage(m_hWnd, EM_SETLIMITTEXT, bytes, 0); }
UINT CEdit::GetLimitText() const { return Send<UINT>(this, EM_GETLIMITTEXT); }
// Passing 0 and -1 selects all the text; a start of -1 removes the selection.
void CEdit::SetSel(int start, int end, BOOL noScroll) {
  ::SendMessage(m_hWnd, EM_SETSEL, static_cast<WPARAM>(start), end);
  // EM_SETSEL moves the selection without bringing it into view, so the scroll has to be asked for
  // afterwards, once the caret is in its new place.
  if (!noScroll) ::SendMessage(m_hWnd, EM_SCROLLCARET, 0, 0);
}
void CEdit::SetSel(DWORD selection, BOOL noScroll) {
  // The low word is the start and the high word the end. The cast to short turns 0xFFFF back into
  // -1: 0xFFFF0000 gives 0 and -1, which selects everything. Positions above 32767 need the
  // two-int overload.
  SetSel(static_cast<short>(LOWORD(selection)), static_cast<short>(HIWORD(selection)), noScroll);
}
// The control writes full 32-bit positions through the two pointers, so this form also works for
// text too long for the packed GetSel below.
void CEdit::GetSel(int& start, int& end) const {
  DWORD s = 0, e = 0;
  ::SendMessage(m_hWnd, EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
  start = static_cast<int>(s);
  end = static_cast<int>(e);
}
// Start is in the low word and end in the high word. Positions beyond 65535 do not fit in this
// form.
DWORD CEdit::GetSel() const { return Send<DWORD>(this, EM_GETSEL); }
// With canUndo FALSE the replacement cannot be taken back by Undo. When nothing is selected the
// text is inserted at the caret.
void CEdit::ReplaceSel(LPCTSTR text, BOOL canUndo) { ::SendMessage(m_hWnd, EM_REPLACESEL, canUndo, Text(text)); }
// Going through unsigned char stops a sign extension: where char is signed, 0xB7 is -73 and would
// otherwise fill the upper bits of wParam. Zero turns masking off.
void CEdit::SetPasswordChar(TCHAR ch) { ::SendMessage(m_hWnd, EM_SETPASSWORDCHAR, static_cast<unsigned char>(ch), 0); }
TCHAR CEdit::GetPasswordChar() const { return Send<TCHAR>(this, EM_GETPASSWORDCHAR); }
BOOL CEdit::SetReadOnly(BOOL readOnly) { return Send<BOOL>(this, EM_SETREADONLY, static_cast<WPARAM>(readOnly)); }
int CEdit::GetLineCount() const { return Send<int>(this, EM_GETLINECOUNT); }
// Turns a line number into the index of its first character. A line of -1 means the line holding
// the caret, and a line past the end gives -1.
int CEdit::LineIndex(int line) const { return Send<int>(this, EM_LINEINDEX, static_cast<WPARAM>(line)); }
// Takes a character index, not a line number, so the length of line n is LineLength(LineIndex(n)).
int CEdit::LineLength(int index) const { return Send<int>(this, EM_LINELENGTH, static_cast<WPARAM>(index)); }
int CEdit::LineFromChar(int index) const { return Send<int>(this, EM_LINEFROMCHAR, static_cast<WPARAM>(index)); }
// Returns the number of characters copied. EM_GETLINE adds no terminator, so the caller must use
// this count to find the end of the text.
int CEdit::GetLine(int line, LPTSTR buffer, int size) const {
  // The size is handed over inside the buffer itself, so the buffer must have room for at least
  // one WORD.
  if (!buffer || size < static_cast<int>(sizeof(WORD))) return 0;
  // The size field has 16 bits. Without the clamp a size of 70000 would wrap to 4464; with it the
  // control is told 65535.
  const WORD max = static_cast<WORD>(std::min(size, 0xFFFF));
  // memcpy is used because a character buffer need not be aligned for a WORD. The control reads
  // this value before it overwrites it with the text.
  std::memcpy(buffer, &max, sizeof max);
  return Send<int>(this, EM_GETLINE, static_cast<WPARAM>(line), reinterpret_cast<LPARAM>(buffer));
}
int CEdit::GetFirstVisibleLine() const { return Send<int>(this, EM_GETFIRSTVISIBLELINE); }
// The message takes the horizontal amount in wParam and the vertical one in lParam, the reverse of
// this method's argument order.
void CEdit::LineScroll(int lines, int chars) { ::SendMessage(m_hWnd, EM_LINESCROLL, static_cast<WPARAM>(chars), lines); }
BOOL CEdit::GetModify() const { return Send<BOOL>(this, EM_GETMODIFY); }
void CEdit::SetModify(BOOL modified) { ::SendMessage(m_hWnd, EM_SETMODIFY, static_cast<WPARAM>(modified), 0); }
BOOL CEdit::CanUndo() const { return Send<BOOL>(this, EM_CANUNDO); }
BOOL CEdit::Undo() { return Send<BOOL>(this, EM_UNDO); }
void CEdit::EmptyUndoBuffer() { ::SendMessage(m_hWnd, EM_EMPTYUNDOBUFFER, 0, 0); }
void CEdit::Cut() { ::SendMessage(m_hWnd, WM_CUT, 0, 0); }
void CEdit::Copy() { ::SendMessage(m_hWnd, WM_COPY, 0, 0); }
void CEdit::Paste() { ::SendMessage(m_hWnd, WM_PASTE, 0, 0); }
void CEdit::Clear() { ::SendMessage(m_hWnd, WM_CLEAR, 0, 0); }
// Both margins travel in one message, left in the low word and right in the high word, so each is
// limited to 16 bits.
void CEdit::SetMargins(UINT left, UINT right) { ::SendMessage(m_hWnd, EM_SETMARGINS, 3, MAKELONG(left, right)); }

// ----- CListBox
BOOL CListBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateControl(this, WC_LISTBOX, "", style, rect, parent, id);
}
// Returns the index at which the item landed. In a sorted list that need not be the end, so use
// the result when attaching item data.
int CListBox::AddString(LPCTSTR text) { return Send<int>(this, LB_ADDSTRING, 0, Text(text)); }
// Does not sort, even in a list with the sort style. An index of -1 appends.
int CListBox::InsertString(int index, LPCTSTR text) {
  return Send<int>(this, LB_INSERTSTRING, static_cast<WPARAM>(index), Text(text));
}
// Returns the number of items left. Later items move down by one, so a loop that deletes several
// should run from the highest index to the lowest.
int CListBox::DeleteString(UINT index) { return Send<int>(this, LB_DELETESTRING, index); }
void CListBox::ResetContent() { ::SendMessage(m_hWnd, LB_RESETCONTENT, 0, 0); }
int CListBox::GetCount() const { return Send<int>(this, LB_GETCOUNT); }
int CListBox::GetCurSel() const { return Send<int>(this, LB_GETCURSEL); }
// An index of -1 clears the selection, and the control then answers -1 although nothing failed.
int CListBox::SetCurSel(int index) { return Send<int>(this, LB_SETCURSEL, static_cast<WPARAM>(index)); }
int CListBox::GetSel(int index) const { return Send<int>(this, LB_GETSEL, static_cast<WPARAM>(index)); }
// Here the flag goes in wParam and the index in lParam. It serves multiple-selection lists, where
// an index of -1 applies the flag to every item.
int CListBox::SetSel(int index, BOOL select) { return Send<int>(this, LB_SETSEL, static_cast<WPARAM>(select), index); }
int CListBox::GetSelCount() const { return Send<int>(this, LB_GETSELCOUNT); }
// The array must have room for maxItems ints; the result is how many were filled in. A
// single-selection list answers -1.
int CListBox::GetSelItems(int maxItems, int* items) const {
  return Send<int>(this, LB_GETSELITEMS, static_cast<WPARAM>(maxItems), reinterpret_cast<LPARAM>(items));
}
// The buffer's size is not passed on, so the caller must provide GetTextLen(index) characters plus
// one for the terminator.
int CListBox::GetText(int index, LPTSTR buffer) const {
  return Send<int>(this, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer));
}
void CListBox::GetText(int index, CString& text) const {
  const int length = GetTextLen(index);
  // A bad index gives a negative length, which must not reach GetBufferSetLength. The caller gets
  // an empty string instead.
  if (length < 0) {
    text = "";
    return;
  }
  GetText(index, text.GetBufferSetLength(length));
  // The length is already known, so it is given explicitly and the string's size does not depend
  // on a search for the terminator.
  text.ReleaseBuffer(length);
}
int CListBox::GetTextLen(int index) const { return Send<int>(this, LB_GETTEXTLEN, static_cast<WPARAM>(index)); }
// A bad index yields -1 converted to an unsigned value, which looks just like a stored value with
// all bits set.
DWORD_PTR CListBox::GetItemData(int index) const {
  return Send<DWORD_PTR>(this, LB_GETITEMDATA, static_cast<WPARAM>(index));
}
int CListBox::SetItemData(int index, DWORD_PTR data) {
  return Send<int>(this, LB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data));
}
void* CListBox::GetItemDataPtr(int index) const { return reinterpret_cast<void*>(GetItemData(index)); }
// Stores only the address. The list does not own the object, so whoever allocated it must free it
// when the item goes.
int CListBox::SetItemDataPtr(int index, void* data) { return SetItemData(index, reinterpret_cast<DWORD_PTR>(data)); }
// Matches the beginning of an item, ignoring case. The search starts after startAfter and wraps
// round to the top; -1 searches from the first item.
int CListBox::FindString(int startAfter, LPCTSTR text) const {
  return Send<int>(this, LB_FINDSTRING, static_cast<WPARAM>(startAfter), Text(text));
}
// Unlike FindString, the whole item has to match, though case is still ignored.
int CListBox::FindStringExact(int startAfter, LPCTSTR text) const {
  return Send<int>(this, LB_FINDSTRINGEXACT, static_cast<WPARAM>(startAfter), Text(text));
}
// Searches as FindString does and also selects the hit. With no match it returns -1 and the
// selection stays put.
int CListBox::SelectString(int startAfter, LPCTSTR text) {
  return Send<int>(this, LB_SELECTSTRING, static_cast<WPARAM>(startAfter), Text(text));
}
int CListBox::GetItemRect(int index, LPRECT rect) const {
  return Send<int>(this, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect));
}
int CListBox::GetItemHeight(int index) const { return Send<int>(this, LB_GETITEMHEIGHT, static_cast<WPARAM>(index)); }
// The height is passed in the low word. For lists whose items share one height the index should be
// 0.
int CListBox::SetItemHeight(int index, UINT height) {
  return Send<int>(this, LB_SETITEMHEIGHT, static_cast<WPARAM>(index), MAKELPARAM(height, 0));
}
int CListBox::GetTopIndex() const { return Send<int>(this, LB_GETTOPINDEX); }
int CListBox::SetTopIndex(int index) { return Send<int>(this, LB_SETTOPINDEX, static_cast<WPARAM>(index)); }
int CListBox::GetCaretIndex() const { return Send<int>(this, LB_GETCARETINDEX); }
// With scroll FALSE the item is brought wholly into view; with TRUE a partly visible item is
// enough.
int CListBox::SetCaretIndex(int index, BOOL scroll) {
  return Send<int>(this, LB_SETCARETINDEX, static_cast<WPARAM>(index), scroll);
}
UINT CListBox::ItemFromPoint(CPoint point, BOOL& outside) const {
  // The point is in client coordinates. The low word of the answer is the nearest item and the
  // high word tells whether the point lies outside: 0x00010004 means item 4, outside. A caller
  // that needs a true hit must check the flag.
  const DWORD answer = Send<DWORD>(this, LB_ITEMFROMPOINT, 0, MAKELPARAM(point.x, point.y));
  outside = HIWORD(answer);
  return LOWORD(answer);
}
BOOL CListBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (plat::afxdetail::ReflectOwnerDraw(this, message, lParam, pResult)) return TRUE;
  return CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

// ----- CComboBox
BOOL CComboBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateControl(this, WC_COMBOBOX, "", style, rect, parent, id);
}
int CComboBox::AddString(LPCTSTR text) { return Send<int>(this, CB_ADDSTRING, 0, Text(text)); }
// Ignores the sort style, as the list box version does, and appends for an index of -1.
int CComboBox::InsertString(int index, LPCTSTR text) {
  return Send<int>(this, CB_INSERTSTRING, static_cast<WPARAM>(index), Text(text));
}
int CComboBox::DeleteString(UINT index) { return Send<int>(this, CB_DELETESTRING, index); }
void CComboBox::ResetContent() { ::SendMessage(m_hWnd, CB_RESETCONTENT, 0, 0); }
int CComboBox::GetCount() const { return Send<int>(this, CB_GETCOUNT); }
int CComboBox::GetCurSel() const { return Send<int>(this, CB_GETCURSEL); }
// An index of -1 removes the selection and also empties the text shown in the edit field.
int CComboBox::SetCurSel(int index) { return Send<int>(this, CB_SETCURSEL, static_cast<WPARAM>(index)); }
int CComboBox::GetLBText(int index, LPTSTR buffer) const {
  return Send<int>(this, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer));
}
// Works as CListBox::GetText does: ask for the length, size the string to it, let the control fill
// it in, then fix the length.
void CComboBox::GetLBText(int index, CString& text) const {
  const int length = GetLBTextLen(index);
  // Covers an index with no item, for which the control reports a negative length.
  if (length < 0) {
    text = "";
    return;
  }
  GetLBText(index, text.GetBufferSetLength(length));
  text.ReleaseBuffer(length);
}
int CComboBox::GetLBTextLen(int index) const { return Send<int>(this, CB_GETLBTEXTLEN, static_cast<WPARAM>(index)); }
DWORD_PTR CComboBox::GetItemData(int index) const {
  return Send<DWORD_PTR>(this, CB_GETITEMDATA, static_cast<WPARAM>(index));
}
int CComboBox::SetItemData(int index, DWORD_PTR data) {
  return Send<int>(this, CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data));
}
void* CComboBox::GetItemDataPtr(int index) const { return reinterpret_cast<void*>(GetItemData(index)); }
// The combo box keeps the bare address, so the object must outlive the item and be freed by its
// owner.
int CComboBox::SetItemDataPtr(int index, void* data) { return SetItemData(index, reinterpret_cast<DWORD_PTR>(data)); }
int CComboBox::FindString(int startAfter, LPCTSTR text) const {
  return Send<int>(this, CB_FINDSTRING, static_cast<WPARAM>(startAfter), Text(text));
}
int CComboBox::FindStringExact(int startAfter, LPCTSTR text) const {
  return Send<int>(this, CB_FINDSTRINGEXACT, static_cast<WPARAM>(startAfter), Text(text));
}
// On a match the item's text also appears in the edit field; otherwise -1 is returned and the
// field is left alone.
int CComboBox::SelectString(int startAfter, LPCTSTR text) {
  return Send<int>(this, CB_SELECTSTRING, static_cast<WPARAM>(startAfter), Text(text));
}
void CComboBox::ShowDropDown(BOOL show) { ::SendMessage(m_hWnd, CB_SHOWDROPDOWN, static_cast<WPARAM>(show), 0); }
BOOL CComboBox::GetDroppedState() const { return Send<BOOL>(this, CB_GETDROPPEDSTATE); }
// The rectangle is that of the opened list, in screen coordinates.
void CComboBox::GetDroppedControlRect(LPRECT rect) const {
  ::SendMessage(m_hWnd, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(rect));
}
BOOL CComboBox::LimitText(int bytes) { return Send<BOOL>(this, CB_LIMITTEXT, static_cast<WPARAM>(bytes)); }
DWORD CComboBox::GetEditSel() const { return Send<DWORD>(this, CB_GETEDITSEL); }
// Both positions share lParam, and wParam stays 0. An end of -1 becomes 0xFFFF, so (0, -1) is sent
// as 0xFFFF0000 and selects all the text.
BOOL CComboBox::SetEditSel(int start, int end) {
  return Send<BOOL>(this, CB_SETEDITSEL, 0, MAKELPARAM(static_cast<WORD>(start), static_cast<WORD>(end)));
}
// An index of -1 asks for the height of the selection field; 0 or above asks for a list item.
int CComboBox::GetItemHeight(int index) const {
  return Send<int>(this, CB_GETITEMHEIGHT, static_cast<WPARAM>(index));
}
int CComboBox::SetItemHeight(int index, UINT height) {
  return Send<int>(this, CB_SETITEMHEIGHT, static_cast<WPARAM>(index), MAKELPARAM(height, 0));
}
BOOL CComboBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (plat::afxdetail::ReflectOwnerDraw(this, message, lParam, pResult)) return TRUE;
  return CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

// ----- CScrollBar
BOOL CScrollBar::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateControl(this, WC_SCROLLBAR, "", style, rect, parent, id);
}
// SB_CTL, used throughout this class, says that the handle is the scroll bar itself and not a
// window with scroll bars along its edges.
int CScrollBar::GetScrollPos() const { return ::GetScrollPos(m_hWnd, SB_CTL); }
int CScrollBar::SetScrollPos(int pos, BOOL redraw) { return ::SetScrollPos(m_hWnd, SB_CTL, pos, redraw); }
void CScrollBar::GetScrollRange(int* minPos, int* maxPos) const { ::GetScrollRange(m_hWnd, SB_CTL, minPos, maxPos); }
void CScrollBar::SetScrollRange(int minPos, int maxPos, BOOL redraw) {
  ::SetScrollRange(m_hWnd, SB_CTL, minPos, maxPos, redraw);
}
// The structure is passed on as given, so the caller must have set cbSize and fMask. The thumb
// position returned by the system is dropped, and the result is TRUE whatever happens.
BOOL CScrollBar::SetScrollInfo(LPSCROLLINFO info, BOOL redraw) {
  ::SetScrollInfo(m_hWnd, SB_CTL, info, redraw);
  return TRUE;
}
// Fills in cbSize and fMask itself, overwriting what the caller had there. Only the fields chosen
// by mask are meaningful afterwards.
BOOL CScrollBar::GetScrollInfo(LPSCROLLINFO info, UINT mask) const {
  info->cbSize = sizeof(SCROLLINFO);
  info->fMask = mask;
  return ::GetScrollInfo(m_hWnd, SB_CTL, info);
}
int CScrollBar::GetScrollLimit() const {
  SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE, 0, 0, 0, 0, 0};
  ::GetScrollInfo(m_hWnd, SB_CTL, &info);
  // The thumb covers a whole page, so the last reachable position is short of nMax: range 0 to 99
  // with page 10 gives 99 - 9 = 90. A page of 0 subtracts nothing, and a page larger than the
  // range, as in 0 to 5 with page 10, gives nMin and not -4.
  return std::max(info.nMin, info.nMax - std::max(0, static_cast<int>(info.nPage) - 1));
}
void CScrollBar::ShowScrollBar(BOOL show) { ::ShowScrollBar(m_hWnd, SB_CTL, show); }
BOOL CScrollBar::EnableScrollBar(UINT arrows) { return ::EnableScrollBar(m_hWnd, SB_CTL, arrows); }

// ----- CSliderCtrl
BOOL CSliderCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateControl(this, TRACKBAR_CLASS, "", style, rect, parent, id);
}
int CSliderCtrl::GetPos() const { return Send<int>(this, TBM_GETPOS); }
// TRUE makes the thumb redraw at once. The control holds a position outside the range to the
// nearest limit.
void CSliderCtrl::SetPos(int pos) { ::SendMessage(m_hWnd, TBM_SETPOS, TRUE, pos); }
void CSliderCtrl::GetRange(int& minPos, int& maxPos) const {
  minPos = GetRangeMin();
  maxPos = GetRangeMax();
}
int CSliderCtrl::GetRangeMin() const { return Send<int>(this, TBM_GETRANGEMIN); }
int CSliderCtrl::GetRangeMax() const { return Send<int>(this, TBM_GETRANGEMAX); }
// Two messages carry full ints, where the single TBM_SETRANGE has 16 bits for each limit. The
// first passes FALSE so that the slider is redrawn at most once, after both limits are in place.
void CSliderCtrl::SetRange(int minPos, int maxPos, BOOL redraw) {
  ::SendMessage(m_hWnd, TBM_SETRANGEMIN, FALSE, minPos);
  ::SendMessage(m_hWnd, TBM_SETRANGEMAX, static_cast<WPARAM>(redraw), maxPos);
}
void CSliderCtrl::SetRangeMin(int minPos, BOOL redraw) {
  ::SendMessage(m_hWnd, TBM_SETRANGEMIN, static_cast<WPARAM>(redraw), minPos);
}
void CSliderCtrl::SetRangeMax(int maxPos, BOOL redraw) {
  ::SendMessage(m_hWnd, TBM_SETRANGEMAX, static_cast<WPARAM>(redraw), maxPos);
}
int CSliderCtrl::GetPageSize() const { return Send<int>(this, TBM_GETPAGESIZE); }
// Returns the previous size. A page is the step for Page Up, Page Down and clicks in the channel;
// the line size below serves the arrow keys.
int CSliderCtrl::SetPageSize(int size) { return Send<int>(this, TBM_SETPAGESIZE, 0, size); }
int CSliderCtrl::GetLineSize() const { return Send<int>(this, TBM_GETLINESIZE); }
int CSliderCtrl::SetLineSize(int size) { return Send<int>(this, TBM_SETLINESIZE, 0, size); }
void CSliderCtrl::GetThumbRect(LPRECT rect) const {
  ::SendMessage(m_hWnd, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(rect));
}
void CSliderCtrl::GetChannelRect(LPRECT rect) const {
  ::SendMessage(m_hWnd, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(rect));
}
void CSliderCtrl::SetThumbLength(int length) { ::SendMessage(m_hWnd, TBM_SETTHUMBLENGTH, static_cast<WPARAM>(length), 0); }
int CSliderCtrl::GetThumbLength() const { return Send<int>(this, TBM_GETTHUMBLENGTH); }
// Takes effect on sliders created with the automatic ticks style.
void CSliderCtrl::SetTicFreq(int frequency) { ::SendMessage(m_hWnd, TBM_SETTICFREQ, static_cast<WPARAM>(frequency), 0); }
void CSliderCtrl::ClearTics(BOOL redraw) { ::SendMessage(m_hWnd, TBM_CLEARTICS, static_cast<WPARAM>(redraw), 0); }

// ----- CProgressCtrl
BOOL CProgressCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateControl(this, PROGRESS_CLASS, "", style, rect, parent, id);
}
// Each limit has 16 bits here. A count such as 100000 needs SetRange32.
void CProgressCtrl::SetRange(short lower, short upper) {
  ::SendMessage(m_hWnd, PBM_SETRANGE, 0, MAKELPARAM(static_cast<WORD>(lower), static_cast<WORD>(upper)));
}
void CProgressCtrl::SetRange32(int lower, int upper) {
  ::SendMessage(m_hWnd, PBM_SETRANGE32, static_cast<WPARAM>(lower), upper);
}
void CProgressCtrl::GetRange(int& lower, int& upper) const {
  // Both limits come back through this structure, so the message's own return value is ignored.
  // Zeroing it gives 0 and 0 if the control writes nothing.
  PBRANGE range{};
  ::SendMessage(m_hWnd, PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range));
  lower = range.iLow;
  upper = range.iHigh;
}
int CProgressCtrl::GetPos() const { return Send<int>(this, PBM_GETPOS); }
// Returns the position before the change, as do OffsetPos and StepIt.
int CProgressCtrl::SetPos(int pos) { return Send<int>(this, PBM_SETPOS, static_cast<WPARAM>(pos)); }
int CProgressCtrl::OffsetPos(int delta) { return Send<int>(this, PBM_DELTAPOS, static_cast<WPARAM>(delta)); }
int CProgressCtrl::SetStep(int step) { return Send<int>(this, PBM_SETSTEP, static_cast<WPARAM>(step)); }
// Moves by the amount given to SetStep. Passing the upper limit starts the bar again from the
// lower one.
int CProgressCtrl::StepIt() { return Send<int>(this, PBM_STEPIT); }
COLORREF CProgressCtrl::SetBarColor(COLORREF colour) {
  return Send<COLORREF>(this, PBM_SETBARCOLOR, 0, static_cast<LPARAM>(colour));
}
COLORREF CProgressCtrl::SetBkColor(COLORREF colour) {
  return Send<COLORREF>(this, PBM_SETBKCOLOR, 0, static_cast<LPARAM>(colour));
}

// ----- CTabCtrl
BOOL CTabCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateControl(this, WC_TABCONTROL, "", style, rect, parent, id);
}
LONG CTabCtrl::InsertItem(int index, TCITEM* item) {
  return Send<LONG>(this, TCM_INSERTITEM, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item));
}
// The short overloads both go through the mask version, which builds the TCITEM. The zeros for
// image and param are not used because their bits are missing from the mask.
LONG CTabCtrl::InsertItem(int index, LPCTSTR text) { return InsertItem(TCIF_TEXT, index, text, 0, 0); }
LONG CTabCtrl::InsertItem(int index, LPCTSTR text, int image) {
  return InsertItem(TCIF_TEXT | TCIF_IMAGE, index, text, image, 0);
}
LONG CTabCtrl::InsertItem(UINT mask, int index, LPCTSTR text, int image, LPARAM param) {
  TCITEM item{};
  item.mask = mask;
  // The field is not const because the same structure serves for reading text back. An insertion
  // only reads from it, so dropping const changes nothing in the caller's string.
  item.pszText = const_cast<LPTSTR>(text);
  item.iImage = image;
  item.lParam = param;
  return InsertItem(index, &item);
}
// The caller sets item->mask first and, to read text, also pszText and cchTextMax.
BOOL CTabCtrl::GetItem(int index, TCITEM* item) const {
  return Send<BOOL>(this, TCM_GETITEM, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item));
}
BOOL CTabCtrl::SetItem(int index, TCITEM* item) {
  return Send<BOOL>(this, TCM_SETITEM, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item));
}
BOOL CTabCtrl::DeleteItem(int index) { return Send<BOOL>(this, TCM_DELETEITEM, static_cast<WPARAM>(index)); }
BOOL CTabCtrl::DeleteAllItems() { return Send<BOOL>(this, TCM_DELETEALLITEMS); }
int CTabCtrl::GetItemCount() const { return Send<int>(this, TCM_GETITEMCOUNT); }
int CTabCtrl::GetCurSel() const { return Send<int>(this, TCM_GETCURSEL); }
// Returns the previous index. The parent gets no selection-change notification for this call, so
// the caller must switch the visible page itself.
int CTabCtrl::SetCurSel(int index) { return Send<int>(this, TCM_SETCURSEL, static_cast<WPARAM>(index)); }
int CTabCtrl::GetCurFocus() const { return Send<int>(this, TCM_GETCURFOCUS); }
void CTabCtrl::SetCurFocus(int index) { ::SendMessage(m_hWnd, TCM_SETCURFOCUS, static_cast<WPARAM>(index), 0); }
BOOL CTabCtrl::GetItemRect(int index, LPRECT rect) const {
  return Send<BOOL>(this, TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect));
}
// The caller fills in the point in client coordinates. The control fills in the flags, and -1
// means no tab was hit.
int CTabCtrl::HitTest(TCHITTESTINFO* info) const { return Send<int>(this, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(info)); }
// TRUE turns a wanted display area into the window rectangle that encloses it; FALSE turns a
// window rectangle into the area left for the page.
void CTabCtrl::AdjustRect(BOOL larger, LPRECT rect) {
  ::SendMessage(m_hWnd, TCM_ADJUSTRECT, static_cast<WPARAM>(larger), reinterpret_cast<LPARAM>(rect));
}
CSize CTabCtrl::SetItemSize(CSize size) {
  const DWORD old = Send<DWORD>(this, TCM_SETITEMSIZE, 0, MAKELPARAM(size.cx, size.cy));
  // The previous size is unpacked from one value, width in the low word and height in the high
  // word.
  return CSize(LOWORD(old), HIWORD(old));
}

// ----- CDateTimeCtrl
BOOL CDateTimeCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateControl(this, DATETIMEPICK_CLASS, "", style, rect, parent, id);
}
// The structure is filled in only when the result is GDT_VALID. GDT_NONE means the user has
// cleared the date, so test the result before using the time.
DWORD CDateTimeCtrl::GetTime(SYSTEMTIME* time) const {
  return Send<DWORD>(this, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(time));
}
BOOL CDateTimeCtrl::SetTime(const SYSTEMTIME* time) {
  // A null time clears the date, which needs a control created with the "none" style; any other
  // pointer sets it.
  return Send<BOOL>(this, DTM_SETSYSTEMTIME, time ? GDT_VALID : GDT_NONE, reinterpret_cast<LPARAM>(time));
}
// A null format brings back the default display for the control's style.
BOOL CDateTimeCtrl::SetFormat(LPCTSTR format) { return Send<BOOL>(this, DTM_SETFORMAT, 0, Text(format)); }

// ----- CAnimateCtrl
BOOL CAnimateCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateControl(this, ANIMATE_CLASS, "", style, rect, parent, id);
}
BOOL CAnimateCtrl::Open(UINT resourceId) {
  // The id travels as a pointer-sized value in the place where the other overload puts a file
  // name.
  return Send<BOOL>(this, ACM_OPEN, 0, reinterpret_cast<LPARAM>(MAKEINTRESOURCE(resourceId)));
}
BOOL CAnimateCtrl::Open(LPCTSTR file) { return Send<BOOL>(this, ACM_OPEN, 0, Text(file)); }
// Opens frames from a bitmap through a platform call instead of ACM_OPEN, so the window must exist
// already.
BOOL CAnimateCtrl::OpenStrip(HBITMAP strip, int frameWidth, COLORREF transparent, UINT frameMs) {
  return plat::AnimateOpenStrip(m_hWnd, strip, frameWidth, transparent, frameMs);
}
BOOL CAnimateCtrl::Play(UINT from, UINT to, UINT repeat) {
  // The cast through int keeps a repeat of -1, which means endless, at full width: widened
  // straight from UINT it would be 0xFFFFFFFF on a 64-bit build. A last frame of -1 becomes
  // 0xFFFF, the final frame.
  return Send<BOOL>(this, ACM_PLAY, static_cast<WPARAM>(static_cast<int>(repeat)),
                    MAKELONG(static_cast<WORD>(from), static_cast<WORD>(to)));
}
BOOL CAnimateCtrl::Stop() { return Send<BOOL>(this, ACM_STOP); }
// ACM_OPEN with a null name unloads the current clip.
BOOL CAnimateCtrl::Close() { return Send<BOOL>(this, ACM_OPEN, 0, 0); }
BOOL CAnimateCtrl::IsPlaying() const { return Send<BOOL>(this, ACM_ISPLAYING); }
