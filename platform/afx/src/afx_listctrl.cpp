// CHeaderCtrl, CListCtrl, CTreeCtrl and CRichEditCtrl: thin wrappers over
// the control messages.
#include <algorithm>
#include <string>

#include "plat/afxcview.h"
#include "afx_ownerdraw.h"
#include "plat/text.h"

namespace {

// The target type differs by message (int, COLORREF, HWND, HTREEITEM), so callers name it as T and
// the LRESULT is converted here in one place. The handle is taken straight from m_hWnd, which
// means the window has to exist before a wrapper built on this can do anything useful.
template <class T>
T Send(const CWnd* wnd, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) {
  // Neither static_cast nor reinterpret_cast covers both integer and handle results, hence the
  // C-style cast. A T narrower than LRESULT, such as int or SHORT, keeps just the low bits.
  return (T)(::SendMessage(wnd->m_hWnd, msg, wParam, lParam));  // NOLINT: pointers and numbers alike
}
// T also deduces to a const type, so structs passed as pointers to const go into a message without
// a const_cast.
template <class T>
LPARAM Ptr(T* p) {
  return reinterpret_cast<LPARAM>(p);
}
// Tree messages disagree on where the item handle travels: TVM_GETITEMSTATE wants it in wParam,
// while the others used below want it in lParam. The two helpers keep that choice visible at the
// call.
WPARAM Handle(HTREEITEM item) { return reinterpret_cast<WPARAM>(item); }
LPARAM ItemParam(HTREEITEM item) { return reinterpret_cast<LPARAM>(item); }

// WS_CHILD is added here, so the Create methods need not rely on callers passing it. The window
// text starts empty, and the result of CreateEx is handed back unchanged.
BOOL CreateChild(CWnd* self, LPCTSTR cls, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return self->CreateEx(0, cls, "", style | WS_CHILD, rect, parent, id);
}

}  // namespace

// GetHeaderCtrl depends on this runtime class record: DYNAMIC_DOWNCAST uses it to tell a
// CHeaderCtrl from another CWnd.
IMPLEMENT_DYNAMIC(CHeaderCtrl, CWnd)
IMPLEMENT_DYNAMIC(CListCtrl, CWnd)
IMPLEMENT_DYNAMIC(CTreeCtrl, CWnd)
IMPLEMENT_DYNAMIC(CRichEditCtrl, CWnd)

// ----- CHeaderCtrl
BOOL CHeaderCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateChild(this, WC_HEADER, style, rect, parent, id);
}
int CHeaderCtrl::GetItemCount() const { return Send<int>(this, HDM_GETITEMCOUNT); }
// Returns the index of the new item, or -1 on failure. The mask in the struct decides which of its
// fields the control reads.
int CHeaderCtrl::InsertItem(int index, HDITEM* item) { return Send<int>(this, HDM_INSERTITEM, static_cast<WPARAM>(index), Ptr(item)); }
BOOL CHeaderCtrl::DeleteItem(int index) { return Send<BOOL>(this, HDM_DELETEITEM, static_cast<WPARAM>(index)); }
BOOL CHeaderCtrl::GetItem(int index, HDITEM* item) const { return Send<BOOL>(this, HDM_GETITEM, static_cast<WPARAM>(index), Ptr(item)); }
BOOL CHeaderCtrl::SetItem(int index, HDITEM* item) { return Send<BOOL>(this, HDM_SETITEM, static_cast<WPARAM>(index), Ptr(item)); }
BOOL CHeaderCtrl::GetItemRect(int index, LPRECT rect) const {
  return Send<BOOL>(this, HDM_GETITEMRECT, static_cast<WPARAM>(index), Ptr(rect));
}
// The control computes the position it would like within the given rectangle and writes it to the
// WINDOWPOS that the struct points to. It does not move itself; the caller applies the result.
BOOL CHeaderCtrl::Layout(HDLAYOUT* layout) { return Send<BOOL>(this, HDM_LAYOUT, 0, Ptr(layout)); }
// Returns the item index or -1, and also fills in the flags and item fields of the struct.
int CHeaderCtrl::HitTest(HDHITTESTINFO* info) const { return Send<int>(this, HDM_HITTEST, 0, Ptr(info)); }
BOOL CHeaderCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  // Owner-draw messages sent to the parent come back to the control here. Once the helper claims
  // one, the base class must not see it as well, so the order of these two steps matters.
  if (plat::afxdetail::ReflectOwnerDraw(this, message, lParam, pResult)) return TRUE;
  return CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

// ----- CListCtrl
CListCtrl::~CListCtrl() {
  // This has to come before the delete, so that the CWnd destructor finds no window to act on. The
  // header window belongs to the list view.
  if (m_pHeader) m_pHeader->m_hWnd = nullptr;  // it never owned the window
  delete m_pHeader;
}
BOOL CListCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateChild(this, WC_LISTVIEW, style, rect, parent, id);
}
int CListCtrl::InsertColumn(int column, const LVCOLUMN* info) {
  return Send<int>(this, LVM_INSERTCOLUMN, static_cast<WPARAM>(column), Ptr(info));
}
// A negative width or subItem means "not given": its mask bit stays clear and the control picks
// the default. Zero counts as a real value. With width 80 and subItem -1 the mask becomes text,
// format and width, and iSubItem is ignored.
int CListCtrl::InsertColumn(int column, LPCTSTR heading, int format, int width, int subItem) {
  LVCOLUMN col{};
  col.mask = LVCF_TEXT | LVCF_FMT;
  // The struct has a non-const text member because it also serves for reading; an insert just
  // reads the string.
  col.pszText = const_cast<LPSTR>(heading);
  col.fmt = format;
  if (width >= 0) {
    col.mask |= LVCF_WIDTH;
    col.cx = width;
  }
  if (subItem >= 0) {
    col.mask |= LVCF_SUBITEM;
    col.iSubItem = subItem;
  }
  return InsertColumn(column, &col);
}
BOOL CListCtrl::DeleteColumn(int column) { return Send<BOOL>(this, LVM_DELETECOLUMN, static_cast<WPARAM>(column)); }
BOOL CListCtrl::GetColumn(int column, LVCOLUMN* info) const {
  return Send<BOOL>(this, LVM_GETCOLUMN, static_cast<WPARAM>(column), Ptr(info));
}
BOOL CListCtrl::SetColumn(int column, const LVCOLUMN* info) {
  return Send<BOOL>(this, LVM_SETCOLUMN, static_cast<WPARAM>(column), Ptr(info));
}
int CListCtrl::GetColumnWidth(int column) const { return Send<int>(this, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(column)); }
BOOL CListCtrl::SetColumnWidth(int column, int width) {
  // The width travels in the low word of lParam. The special value -1 (size to content) therefore
  // goes out as 0x0000FFFF.
  return Send<BOOL>(this, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(column), MAKELPARAM(static_cast<WORD>(width), 0));
}
// The result is null if the list has no header. Otherwise the caller gets a borrowed pointer,
// either to a header object that already owns the window or to the wrapper kept in m_pHeader,
// which dies with this list. Callers must not delete it.
CHeaderCtrl* CListCtrl::GetHeaderCtrl() {
  HWND header = Send<HWND>(this, LVM_GETHEADER);
  if (!header) return nullptr;
  // An object that took the window over answers for it; else a plain,
  // unbound wrapper, so that the window can still be subclassed.
  if (CWnd* existing = CWnd::FromHandlePermanent(header)) {
    // A permanent object of another class fails the downcast, and control falls through to the
    // wrapper below.
    if (auto* owner = DYNAMIC_DOWNCAST(CHeaderCtrl, existing)) return owner;
  }
  // One wrapper is created on first use and then reused, so pointers from earlier calls stay valid
  // while the list lives.
  if (!m_pHeader) m_pHeader = new CHeaderCtrl;
  // The handle is refreshed on each call that gets this far, in case the header window has
  // changed. Setting the member directly, without Attach, leaves the wrapper out of the permanent
  // handle map, and that keeps the window free for subclassing.
  m_pHeader->m_hWnd = header;
  return m_pHeader;
}
int CListCtrl::GetItemCount() const { return Send<int>(this, LVM_GETITEMCOUNT); }
// Returns the index the item really got, which can differ from the one asked for when the list
// sorts itself, or -1 on failure. Use the returned index for follow-up calls.
int CListCtrl::InsertItem(const LVITEM* item) { return Send<int>(this, LVM_INSERTITEM, 0, Ptr(item)); }
int CListCtrl::InsertItem(int index, LPCTSTR text) { return InsertItem(LVIF_TEXT, index, text, 0, 0, 0, 0); }
int CListCtrl::InsertItem(int index, LPCTSTR text, int image) {
  return InsertItem(LVIF_TEXT | LVIF_IMAGE, index, text, 0, 0, image, 0);
}
// Fields without a bit in mask are ignored by the control, which is why the shorter overloads can
// pass zeros. A state passed without LVIF_STATE in the mask has no effect.
int CListCtrl::InsertItem(UINT mask, int index, LPCTSTR text, UINT state, UINT stateMask, int image, LPARAM data) {
  LVITEM item{};
  item.mask = mask;
  item.iItem = index;
  item.pszText = const_cast<LPSTR>(text);
  item.state = state;
  item.stateMask = stateMask;
  item.iImage = image;
  item.lParam = data;
  return InsertItem(&item);
}
BOOL CListCtrl::DeleteItem(int index) { return Send<BOOL>(this, LVM_DELETEITEM, static_cast<WPARAM>(index)); }
BOOL CListCtrl::DeleteAllItems() { return Send<BOOL>(this, LVM_DELETEALLITEMS); }
BOOL CListCtrl::GetItem(LVITEM* item) const { return Send<BOOL>(this, LVM_GETITEM, 0, Ptr(item)); }
BOOL CListCtrl::SetItem(const LVITEM* item) { return Send<BOOL>(this, LVM_SETITEM, 0, Ptr(item)); }
// The mask alone decides what changes. Zeros and null text for unmasked fields leave the item's
// present values as they are.
BOOL CListCtrl::SetItem(int index, int subItem, UINT mask, LPCTSTR text, int image, UINT state, UINT stateMask,
                        LPARAM data) {
  LVITEM item{};
  item.mask = mask;
  item.iItem = index;
  item.iSubItem = subItem;
  item.pszText = const_cast<LPSTR>(text);
  item.iImage = image;
  item.state = state;
  item.stateMask = stateMask;
  item.lParam = data;
  return SetItem(&item);
}
// This message takes the item index from wParam and does not need a mask. The result is the number
// of characters copied without the NUL, so text that is too long is cut and the count gives the
// only hint.
int CListCtrl::GetItemText(int index, int subItem, LPTSTR buffer, int size) const {
  LVITEM item{};
  item.iSubItem = subItem;
  item.pszText = buffer;
  item.cchTextMax = size;
  return Send<int>(this, LVM_GETITEMTEXT, static_cast<WPARAM>(index), Ptr(&item));
}
CString CListCtrl::GetItemText(int index, int subItem) const {
  // Grow the buffer until the text fits.
  for (int size = 256;; size *= 4) {
    std::string buffer(static_cast<std::size_t>(size), '\0');
    const int n = GetItemText(index, subItem, buffer.data(), size);
    // A copy that stops in front of a four-byte UTF-8 character can leave three of the 255 usable
    // bytes empty, so a count of 252 may still mean cut text. Hence the margin of 4: 251 is
    // accepted at size 256, while 252 leads to another round with 1024.
    if (n < size - 4 || size > (1 << 20)) return CString(buffer.c_str());
  }
}
BOOL CListCtrl::SetItemText(int index, int subItem, LPCTSTR text) {
  LVITEM item{};
  item.iSubItem = subItem;
  item.pszText = const_cast<LPSTR>(text);
  return Send<BOOL>(this, LVM_SETITEMTEXT, static_cast<WPARAM>(index), Ptr(&item));
}
DWORD_PTR CListCtrl::GetItemData(int index) const {
  LVITEM item{};
  item.mask = LVIF_PARAM;
  item.iItem = index;
  // Zero stands for a failed read as well as for a stored zero, so callers that need to tell them
  // apart should use GetItem.
  return GetItem(&item) ? static_cast<DWORD_PTR>(item.lParam) : 0;
}
BOOL CListCtrl::SetItemData(int index, DWORD_PTR data) {
  // Item data belongs to the whole row, so the sub-item is 0.
  return SetItem(index, 0, LVIF_PARAM, nullptr, 0, 0, 0, static_cast<LPARAM>(data));
}
UINT CListCtrl::GetItemState(int index, UINT mask) const {
  return Send<UINT>(this, LVM_GETITEMSTATE, static_cast<WPARAM>(index), static_cast<LPARAM>(mask));
}
// Only state bits set in mask change. An index of -1 applies the change to all items, which is a
// quick way to clear a selection.
BOOL CListCtrl::SetItemState(int index, UINT state, UINT mask) {
  LVITEM item{};
  item.state = state;
  item.stateMask = mask;
  return SetItemState(index, &item);
}
BOOL CListCtrl::SetItemState(int index, LVITEM* item) {
  return Send<BOOL>(this, LVM_SETITEMSTATE, static_cast<WPARAM>(index), Ptr(item));
}
BOOL CListCtrl::GetCheck(int index) const {
  // The state image index sits in bits 12 to 15: 1 is the empty box, 2 the ticked one. A state of
  // 0x2000 shifts down to 2 and gives TRUE; 0x1000 gives 1 and so FALSE, as does 0 for an item
  // without a box.
  return (GetItemState(index, LVIS_STATEIMAGEMASK) >> 12) == 2 ? TRUE : FALSE;
}
BOOL CListCtrl::SetCheck(int index, BOOL check) {
  // Unticking uses image 1 (0x1000) and not 0, since 0 would take the box away.
  return SetItemState(index, INDEXTOSTATEIMAGEMASK(check ? 2 : 1), LVIS_STATEIMAGEMASK);
}
// The search starts after the given item and leaves it out, so -1 is needed to include item 0. The
// result is -1 when nothing matches.
int CListCtrl::GetNextItem(int start, int flags) const {
  return Send<int>(this, LVM_GETNEXTITEM, static_cast<WPARAM>(start), static_cast<LPARAM>(flags));
}
UINT CListCtrl::GetSelectedCount() const { return Send<UINT>(this, LVM_GETSELECTEDCOUNT); }
POSITION CListCtrl::GetFirstSelectedItemPosition() const {
  const int first = GetNextItem(-1, LVNI_SELECTED);
  // A POSITION here is the index plus one, so that null can mean "no more". Item 0 becomes 1, and
  // a search result of -1 becomes null.
  return reinterpret_cast<POSITION>(static_cast<ULONG_PTR>(first + 1));
}
// Call this only with a non-null position. It returns the item the position stands for and moves
// on: with items 0 and 3 selected, position 1 returns 0 and becomes 4, then 4 returns 3 and
// becomes null. The next index is fixed before the caller acts, so deleting the returned row makes
// the stored one point a row too far.
int CListCtrl::GetNextSelectedItem(POSITION& position) const {
  const int index = static_cast<int>(reinterpret_cast<ULONG_PTR>(position)) - 1;
  const int next = GetNextItem(index, LVNI_SELECTED);
  position = reinterpret_cast<POSITION>(static_cast<ULONG_PTR>(next + 1));
  return index;
}
int CListCtrl::GetSelectionMark() const { return Send<int>(this, LVM_GETSELECTIONMARK); }
// Returns the previous mark, not a success flag.
int CListCtrl::SetSelectionMark(int index) { return Send<int>(this, LVM_SETSELECTIONMARK, 0, index); }
// The zero in wParam means no mask, so the whole set of extended styles is replaced. To add one
// style, combine it with GetExtendedStyle first. The return value is the old set.
DWORD CListCtrl::SetExtendedStyle(DWORD exStyle) { return Send<DWORD>(this, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, static_cast<LPARAM>(exStyle)); }
DWORD CListCtrl::GetExtendedStyle() const { return Send<DWORD>(this, LVM_GETEXTENDEDLISTVIEWSTYLE); }
// The kind doubles as the index into m_pImageLists, so the range check also guards the array. The
// list is stored but not owned: the caller must keep the object alive while it is set here. Null
// removes the list.
CImageList* CListCtrl::SetImageList(CImageList* list, int kind) {
  if (kind < 0 || kind > LVSIL_STATE) return nullptr;
  ::SendMessage(m_hWnd, LVM_SETIMAGELIST, static_cast<WPARAM>(kind), Ptr(list ? list->GetSafeHandle() : nullptr));
  // The previous object comes from the member array, because the message would give back just a
  // raw handle.
  CImageList* old = m_pImageLists[kind];
  m_pImageLists[kind] = list;
  return old;
}
CImageList* CListCtrl::GetImageList(int kind) const {
  // This reports what SetImageList stored and does not ask the control, so a list set by a direct
  // message does not show up.
  return kind >= 0 && kind <= LVSIL_STATE ? m_pImageLists[kind] : nullptr;
}
BOOL CListCtrl::SetBkColor(COLORREF colour) { return Send<BOOL>(this, LVM_SETBKCOLOR, 0, static_cast<LPARAM>(colour)); }
COLORREF CListCtrl::GetBkColor() const { return Send<COLORREF>(this, LVM_GETBKCOLOR); }
BOOL CListCtrl::SetTextColor(COLORREF colour) { return Send<BOOL>(this, LVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(colour)); }
COLORREF CListCtrl::GetTextColor() const { return Send<COLORREF>(this, LVM_GETTEXTCOLOR); }
BOOL CListCtrl::SetTextBkColor(COLORREF colour) { return Send<BOOL>(this, LVM_SETTEXTBKCOLOR, 0, static_cast<LPARAM>(colour)); }
COLORREF CListCtrl::GetTextBkColor() const { return Send<COLORREF>(this, LVM_GETTEXTBKCOLOR); }
BOOL CListCtrl::GetItemRect(int index, LPRECT rect, UINT code) const {
  if (!rect) return FALSE;
  // On the way in, left carries the code for the wanted part (whole item, icon or label); the
  // control then overwrites it with the real coordinate.
  rect->left = static_cast<LONG>(code);
  return Send<BOOL>(this, LVM_GETITEMRECT, static_cast<WPARAM>(index), Ptr(rect));
}
BOOL CListCtrl::GetSubItemRect(int index, int subItem, int code, CRect& rect) const {
  // The rectangle is input as well: top names the sub-item and left the wanted part. Whatever the
  // caller had in those two fields is lost.
  rect.top = subItem;
  rect.left = code;
  return Send<BOOL>(this, LVM_GETSUBITEMRECT, static_cast<WPARAM>(index), Ptr(static_cast<RECT*>(&rect)));
}
int CListCtrl::HitTest(LVHITTESTINFO* info) const { return Send<int>(this, LVM_HITTEST, 0, Ptr(info)); }
int CListCtrl::HitTest(CPoint point, UINT* flags) const {
  LVHITTESTINFO info{};
  info.pt = point;
  const int index = HitTest(&info);
  // The flags are written on a miss too, where the index is -1, and tell on which side of the
  // items the point lies.
  if (flags) *flags = info.flags;
  return index;
}
int CListCtrl::SubItemHitTest(LVHITTESTINFO* info) { return Send<int>(this, LVM_SUBITEMHITTEST, 0, Ptr(info)); }
BOOL CListCtrl::EnsureVisible(int index, BOOL partialOk) {
  return Send<BOOL>(this, LVM_ENSUREVISIBLE, static_cast<WPARAM>(index), partialOk);
}
BOOL CListCtrl::Scroll(CSize size) { return Send<BOOL>(this, LVM_SCROLL, static_cast<WPARAM>(size.cx), size.cy); }
int CListCtrl::GetTopIndex() const { return Send<int>(this, LVM_GETTOPINDEX); }
int CListCtrl::GetCountPerPage() const { return Send<int>(this, LVM_GETCOUNTPERPAGE); }
BOOL CListCtrl::RedrawItems(int first, int last) { return Send<BOOL>(this, LVM_REDRAWITEMS, static_cast<WPARAM>(first), last); }
BOOL CListCtrl::Update(int index) { return Send<BOOL>(this, LVM_UPDATE, static_cast<WPARAM>(index)); }
int CListCtrl::GetStringWidth(LPCTSTR text) const { return Send<int>(this, LVM_GETSTRINGWIDTH, 0, Ptr(text)); }
// As with GetNextItem, the search begins after start, and -1 covers the list from the top.
int CListCtrl::FindItem(LVFINDINFO* info, int start) const {
  return Send<int>(this, LVM_FINDITEM, static_cast<WPARAM>(start), Ptr(info));
}
BOOL CListCtrl::SortItems(PFNLVCOMPARE compare, DWORD_PTR data) {
  // The parameters swap places: data goes in wParam and the callback in lParam. The callback is
  // given the lParam values of two items, not their indexes, so set useful item data before
  // sorting.
  return Send<BOOL>(this, LVM_SORTITEMS, static_cast<WPARAM>(data), reinterpret_cast<LPARAM>(compare));
}
// The edit window exists only while the label is being edited, and FromHandle may return a
// temporary wrapper. Use the pointer at once and do not store it.
CEdit* CListCtrl::EditLabel(int index) {
  HWND edit = Send<HWND>(this, LVM_EDITLABEL, static_cast<WPARAM>(index));
  return edit ? static_cast<CEdit*>(CWnd::FromHandle(edit)) : nullptr;
}
CEdit* CListCtrl::GetEditControl() const {
  HWND edit = Send<HWND>(this, LVM_GETEDITCONTROL);
  return edit ? static_cast<CEdit*>(CWnd::FromHandle(edit)) : nullptr;
}
BOOL CListCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (plat::afxdetail::ReflectOwnerDraw(this, message, lParam, pResult)) return TRUE;
  return CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

// ----- CTreeCtrl
BOOL CTreeCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateChild(this, WC_TREEVIEW, style, rect, parent, id);
}
HTREEITEM CTreeCtrl::InsertItem(LPTVINSERTSTRUCT insert) { return Send<HTREEITEM>(this, TVM_INSERTITEM, 0, Ptr(insert)); }
// The mask works as in the list control: unmasked fields are ignored. The result is null if the
// insert fails, and otherwise it is the handle for later calls, since tree items have no index.
HTREEITEM CTreeCtrl::InsertItem(UINT mask, LPCTSTR text, int image, int selectedImage, UINT state, UINT stateMask,
                                LPARAM data, HTREEITEM parent, HTREEITEM after) {
  TVINSERTSTRUCT in{};
  in.hParent = parent;
  in.hInsertAfter = after;
  in.item.mask = mask;
  in.item.pszText = const_cast<LPSTR>(text);
  in.item.iImage = image;
  in.item.iSelectedImage = selectedImage;
  in.item.state = state;
  in.item.stateMask = stateMask;
  in.item.lParam = data;
  return InsertItem(&in);
}
HTREEITEM CTreeCtrl::InsertItem(LPCTSTR text, HTREEITEM parent, HTREEITEM after) {
  return InsertItem(TVIF_TEXT, text, 0, 0, 0, 0, 0, parent, after);
}
HTREEITEM CTreeCtrl::InsertItem(LPCTSTR text, int image, int selectedImage, HTREEITEM parent, HTREEITEM after) {
  return InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE, text, image, selectedImage, 0, 0, 0, parent, after);
}
BOOL CTreeCtrl::DeleteItem(HTREEITEM item) { return Send<BOOL>(this, TVM_DELETEITEM, 0, ItemParam(item)); }
// Deleting the TVI_ROOT pseudo-item empties the tree.
BOOL CTreeCtrl::DeleteAllItems() { return DeleteItem(TVI_ROOT); }
BOOL CTreeCtrl::Expand(HTREEITEM item, UINT code) { return Send<BOOL>(this, TVM_EXPAND, code, ItemParam(item)); }
// The navigation methods below all come down to this message with a different code. Those that ask
// about the tree as a whole pass a null item. Null also comes back when there is no such item.
HTREEITEM CTreeCtrl::GetNextItem(HTREEITEM item, UINT code) const {
  return Send<HTREEITEM>(this, TVM_GETNEXTITEM, code, ItemParam(item));
}
HTREEITEM CTreeCtrl::GetChildItem(HTREEITEM item) const { return GetNextItem(item, TVGN_CHILD); }
HTREEITEM CTreeCtrl::GetNextSiblingItem(HTREEITEM item) const { return GetNextItem(item, TVGN_NEXT); }
HTREEITEM CTreeCtrl::GetPrevSiblingItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PREVIOUS); }
HTREEITEM CTreeCtrl::GetParentItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PARENT); }
HTREEITEM CTreeCtrl::GetFirstVisibleItem() const { return GetNextItem(nullptr, TVGN_FIRSTVISIBLE); }
HTREEITEM CTreeCtrl::GetNextVisibleItem(HTREEITEM item) const { return GetNextItem(item, TVGN_NEXTVISIBLE); }
HTREEITEM CTreeCtrl::GetPrevVisibleItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PREVIOUSVISIBLE); }
// This is the last item that is not hidden under a collapsed parent. It can lie well below the
// part of the tree now on screen.
HTREEITEM CTreeCtrl::GetLastVisibleItem() const { return GetNextItem(nullptr, TVGN_LASTVISIBLE); }
HTREEITEM CTreeCtrl::GetSelectedItem() const { return GetNextItem(nullptr, TVGN_CARET); }
HTREEITEM CTreeCtrl::GetDropHilightItem() const { return GetNextItem(nullptr, TVGN_DROPHILITE); }
HTREEITEM CTreeCtrl::GetRootItem() const { return GetNextItem(nullptr, TVGN_ROOT); }
BOOL CTreeCtrl::ItemHasChildren(HTREEITEM item) const {
  TVITEM it{};
  it.mask = TVIF_CHILDREN;
  it.hItem = item;
  // cChildren can be set by the program before any child is inserted, as is common when branches
  // load on demand. TRUE therefore means "shows as having children"; GetChildItem tells whether
  // one exists. A failed read counts as FALSE.
  return GetItem(&it) && it.cChildren > 0;
}
// A null item is valid and clears the selection or the drop highlight, depending on the code.
BOOL CTreeCtrl::Select(HTREEITEM item, UINT code) { return Send<BOOL>(this, TVM_SELECTITEM, code, ItemParam(item)); }
BOOL CTreeCtrl::SelectItem(HTREEITEM item) { return Select(item, TVGN_CARET); }
BOOL CTreeCtrl::SelectDropTarget(HTREEITEM item) { return Select(item, TVGN_DROPHILITE); }
BOOL CTreeCtrl::SelectSetFirstVisible(HTREEITEM item) { return Select(item, TVGN_FIRSTVISIBLE); }
BOOL CTreeCtrl::GetItem(TVITEM* item) const { return Send<BOOL>(this, TVM_GETITEM, 0, Ptr(item)); }
BOOL CTreeCtrl::SetItem(TVITEM* item) { return Send<BOOL>(this, TVM_SETITEM, 0, Ptr(item)); }
BOOL CTreeCtrl::SetItem(HTREEITEM item, UINT mask, LPCTSTR text, int image, int selectedImage, UINT state,
                        UINT stateMask, LPARAM data) {
  TVITEM it{};
  it.hItem = item;
  it.mask = mask;
  it.pszText = const_cast<LPSTR>(text);
  it.iImage = image;
  it.iSelectedImage = selectedImage;
  it.state = state;
  it.stateMask = stateMask;
  it.lParam = data;
  return SetItem(&it);
}
CString CTreeCtrl::GetItemText(HTREEITEM item) const {
  // The same growth scheme as in the list control, starting at 1024 and ending with a try at
  // 4194304 bytes.
  for (int size = 1024;; size *= 4) {
    std::string buffer(static_cast<std::size_t>(size), '\0');
    TVITEM it{};
    it.mask = TVIF_TEXT;
    it.hItem = item;
    it.pszText = buffer.data();
    it.cchTextMax = size;
    // Leaving at once on failure keeps a bad handle from being mistaken for text that fits.
    if (!GetItem(&it)) return CString();
    // TVM_GETITEM reports no length, so the text is measured up to its NUL. At size 1024 a length
    // of 1019 is accepted and 1020 leads to a retry, with the same allowance for a wide character
    // at the cut.
    if (std::char_traits<char>::length(buffer.c_str()) < static_cast<std::size_t>(size - 4) || size > (1 << 20))
      return CString(buffer.c_str());
  }
}
BOOL CTreeCtrl::SetItemText(HTREEITEM item, LPCTSTR text) { return SetItem(item, TVIF_TEXT, text, 0, 0, 0, 0, 0); }
BOOL CTreeCtrl::GetItemImage(HTREEITEM item, int& image, int& selectedImage) const {
  TVITEM it{};
  it.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  it.hItem = item;
  // On failure the caller's two variables are left untouched.
  if (!GetItem(&it)) return FALSE;
  image = it.iImage;
  selectedImage = it.iSelectedImage;
  return TRUE;
}
BOOL CTreeCtrl::SetItemImage(HTREEITEM item, int image, int selectedImage) {
  return SetItem(item, TVIF_IMAGE | TVIF_SELECTEDIMAGE, nullptr, image, selectedImage, 0, 0, 0);
}
UINT CTreeCtrl::GetItemState(HTREEITEM item, UINT mask) const {
  return Send<UINT>(this, TVM_GETITEMSTATE, Handle(item), static_cast<LPARAM>(mask));
}
BOOL CTreeCtrl::SetItemState(HTREEITEM item, UINT state, UINT mask) {
  return SetItem(item, TVIF_STATE, nullptr, 0, 0, state, mask, 0);
}
DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM item) const {
  TVITEM it{};
  it.mask = TVIF_PARAM;
  it.hItem = item;
  // Zero again means either a failed read or a stored zero.
  return GetItem(&it) ? static_cast<DWORD_PTR>(it.lParam) : 0;
}
BOOL CTreeCtrl::SetItemData(HTREEITEM item, DWORD_PTR data) {
  return SetItem(item, TVIF_PARAM, nullptr, 0, 0, 0, 0, static_cast<LPARAM>(data));
}
// The encoding matches the list control's: state image 2 is ticked, 1 is empty, and 0 means no
// box.
BOOL CTreeCtrl::GetCheck(HTREEITEM item) const { return (GetItemState(item, TVIS_STATEIMAGEMASK) >> 12) == 2; }
BOOL CTreeCtrl::SetCheck(HTREEITEM item, BOOL check) {
  return SetItemState(item, INDEXTOSTATEIMAGEMASK(check ? 2 : 1), TVIS_STATEIMAGEMASK);
}
UINT CTreeCtrl::GetCount() const { return Send<UINT>(this, TVM_GETCOUNT); }
UINT CTreeCtrl::GetVisibleCount() const { return Send<UINT>(this, TVM_GETVISIBLECOUNT); }
UINT CTreeCtrl::GetIndent() const { return Send<UINT>(this, TVM_GETINDENT); }
void CTreeCtrl::SetIndent(UINT indent) { ::SendMessage(m_hWnd, TVM_SETINDENT, indent, 0); }
SHORT CTreeCtrl::GetItemHeight() const { return Send<SHORT>(this, TVM_GETITEMHEIGHT); }
// The result is the old height. A height of -1 restores the default; the cast extends its sign, so
// the control still sees -1.
SHORT CTreeCtrl::SetItemHeight(SHORT height) { return Send<SHORT>(this, TVM_SETITEMHEIGHT, static_cast<WPARAM>(height)); }
BOOL CTreeCtrl::GetItemRect(HTREEITEM item, LPRECT rect, BOOL textOnly) const {
  if (!rect) return FALSE;
  // The message has no room for the item, so its handle is written into the start of the
  // rectangle, which the control reads and then overwrites. The result is FALSE if the item is
  // hidden under a collapsed parent.
  TreeView_PrepareItemRect(rect, item);
  return Send<BOOL>(this, TVM_GETITEMRECT, static_cast<WPARAM>(textOnly), Ptr(rect));
}
HTREEITEM CTreeCtrl::HitTest(CPoint point, UINT* flags) const {
  TVHITTESTINFO info{};
  info.pt = point;
  HTREEITEM item = HitTest(&info);
  if (flags) *flags = info.flags;
  return item;
}
HTREEITEM CTreeCtrl::HitTest(TVHITTESTINFO* info) const { return Send<HTREEITEM>(this, TVM_HITTEST, 0, Ptr(info)); }
// Parents are expanded as needed. FALSE is not an error here: the control returns nonzero only if
// it scrolled without expanding anything.
BOOL CTreeCtrl::EnsureVisible(HTREEITEM item) { return Send<BOOL>(this, TVM_ENSUREVISIBLE, 0, ItemParam(item)); }
BOOL CTreeCtrl::SortChildren(HTREEITEM item) { return Send<BOOL>(this, TVM_SORTCHILDREN, 0, ItemParam(item)); }
// The struct names the parent, the callback and its extra value. As in the list control, the
// callback compares lParam values.
BOOL CTreeCtrl::SortChildrenCB(LPTVSORTCB sort) { return Send<BOOL>(this, TVM_SORTCHILDRENCB, 0, Ptr(sort)); }
CImageList* CTreeCtrl::SetImageList(CImageList* list, int kind) {
  // The valid kinds are 0 and 2, so a plain range check would let 1 through. As in the list
  // control, the objects are stored without taking ownership.
  if (kind != TVSIL_NORMAL && kind != TVSIL_STATE) return nullptr;
  ::SendMessage(m_hWnd, TVM_SETIMAGELIST, static_cast<WPARAM>(kind), Ptr(list ? list->GetSafeHandle() : nullptr));
  CImageList* old = m_pImageLists[kind];
  m_pImageLists[kind] = list;
  return old;
}
CImageList* CTreeCtrl::GetImageList(UINT kind) const {
  return kind == TVSIL_NORMAL || kind == TVSIL_STATE ? m_pImageLists[kind] : nullptr;
}
HIMAGELIST CTreeCtrl::CreateDragImage(HTREEITEM item) {
  // The control makes a new image list for this call, and the caller must destroy it.
  return Send<HIMAGELIST>(this, TVM_CREATEDRAGIMAGE, 0, ItemParam(item));
}
// Returns the previous colour, unlike the list control's setter of the same name, which returns a
// success flag.
COLORREF CTreeCtrl::SetBkColor(COLORREF colour) { return Send<COLORREF>(this, TVM_SETBKCOLOR, 0, static_cast<LPARAM>(colour)); }
COLORREF CTreeCtrl::SetTextColor(COLORREF colour) { return Send<COLORREF>(this, TVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(colour)); }

// ----- CRichEditCtrl
BOOL CRichEditCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateChild(this, RICHEDIT_CLASSA, style, rect, parent, id);
}
BOOL CRichEditCtrl::CanUndo() const { return Send<BOOL>(this, EM_CANUNDO); }
BOOL CRichEditCtrl::CanRedo() const { return Send<BOOL>(this, EM_CANREDO); }
BOOL CRichEditCtrl::Undo() { return Send<BOOL>(this, EM_UNDO); }
BOOL CRichEditCtrl::Redo() { return Send<BOOL>(this, EM_REDO); }
void CRichEditCtrl::EmptyUndoBuffer() { ::SendMessage(m_hWnd, EM_EMPTYUNDOBUFFER, 0, 0); }
void CRichEditCtrl::Cut() { ::SendMessage(m_hWnd, WM_CUT, 0, 0); }
void CRichEditCtrl::Copy() { ::SendMessage(m_hWnd, WM_COPY, 0, 0); }
void CRichEditCtrl::Paste() { ::SendMessage(m_hWnd, WM_PASTE, 0, 0); }
void CRichEditCtrl::Clear() { ::SendMessage(m_hWnd, WM_CLEAR, 0, 0); }
BOOL CRichEditCtrl::CanPaste(UINT format) const { return Send<BOOL>(this, EM_CANPASTE, format); }
void CRichEditCtrl::ReplaceSel(LPCTSTR text, BOOL canUndo) { ::SendMessage(m_hWnd, EM_REPLACESEL, canUndo, Ptr(text)); }
// The end is exclusive, and 0 with -1 selects the whole text.
void CRichEditCtrl::SetSel(long start, long end) {
  CHARRANGE range{static_cast<LONG>(start), static_cast<LONG>(end)};
  // The named variable is needed because the overload takes a non-const reference.
  SetSel(range);
}
void CRichEditCtrl::SetSel(CHARRANGE& range) { ::SendMessage(m_hWnd, EM_EXSETSEL, 0, Ptr(&range)); }
void CRichEditCtrl::GetSel(long& start, long& end) const {
  CHARRANGE range{};
  GetSel(range);
  start = range.cpMin;
  end = range.cpMax;
}
void CRichEditCtrl::GetSel(CHARRANGE& range) const { ::SendMessage(m_hWnd, EM_EXGETSEL, 0, Ptr(&range)); }
// EM_GETSELTEXT is not told how big the buffer is, so the room must be worked out beforehand from
// the selection. Positions 3 to 8 give 5 * 4 + 1 = 21 bytes; an empty selection gives 1, just
// enough for the NUL.
CString CRichEditCtrl::GetSelText() const {
  CHARRANGE range{};
  GetSel(range);
  // Up to four bytes per character of UTF-8 and the NUL.
  std::string buffer(static_cast<std::size_t>(range.cpMax - range.cpMin) * 4 + 1, '\0');
  ::SendMessage(m_hWnd, EM_GETSELTEXT, 0, Ptr(buffer.data()));
  return CString(buffer.c_str());
}
WORD CRichEditCtrl::GetSelectionType() const { return Send<WORD>(this, EM_SELECTIONTYPE); }
void CRichEditCtrl::HideSelection(BOOL hide, BOOL permanent) { ::SendMessage(m_hWnd, EM_HIDESELECTION, hide, permanent); }
long CRichEditCtrl::GetTextLength() const { return Send<long>(this, WM_GETTEXTLENGTH); }
long CRichEditCtrl::GetTextLengthEx(DWORD flags, UINT codePage) const {
  GETTEXTLENGTHEX info{flags, codePage};
  // Here the struct pointer goes in wParam, not lParam as in most of the messages above.
  return Send<long>(this, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&info));
}
// Copies the characters from first up to but not including last into text and returns their number
// in UTF-16 units, which can be less than the byte length of text. A negative last means to the
// end.
int CRichEditCtrl::GetTextRange(int first, int last, CString& text) const {
  // The range is cut out of the whole text by characters (one per line break,
  // as positions count inside the control), so no byte budget can split one.
  const long bytes = Send<long>(this, WM_GETTEXTLENGTH);
  // The extra byte holds the NUL that WM_GETTEXT writes and counts in the size passed to it.
  std::string whole(static_cast<std::size_t>(bytes) + 1, '\0');
  ::SendMessage(m_hWnd, WM_GETTEXT, whole.size(), Ptr(whole.data()));
  const std::u16string wide = plat::Utf8ToUtf16(whole.c_str());
  std::u16string units;
  for (std::size_t i = 0; i < wide.size(); ++i) {
    // For a CR LF pair the CR is skipped and the LF is stored as a CR below, so "a\r\nb" becomes
    // three units and b sits at position 2. A lone LF also turns into CR, and a lone CR stays.
    if (wide[i] == u'\r' && i + 1 < wide.size() && wide[i + 1] == u'\n') ++i;
    units.push_back(wide[i] == u'\n' ? u'\r' : wide[i]);
  }
  if (last < 0) last = static_cast<int>(units.size());
  // The negative case must be handled before the cast: as an unsigned number -1 would be huge and
  // clamp to the end instead of the start.
  const std::size_t from = std::min(static_cast<std::size_t>(std::max(0, first)), units.size());
  // Taking the larger of the two keeps the length from going below zero. With 5 units, 2 to 99
  // yields units 2 to 4 and returns 3, while 4 to 2 yields an empty text and 0.
  const std::size_t to = std::max(from, std::min(static_cast<std::size_t>(last), units.size()));
  text = CString(plat::Utf16ToUtf8(units.substr(from, to - from)));
  return static_cast<int>(to - from);
}
void CRichEditCtrl::LimitText(long chars) { ::SendMessage(m_hWnd, EM_EXLIMITTEXT, 0, chars); }
long CRichEditCtrl::GetLimitText() const { return Send<long>(this, EM_GETLIMITTEXT); }
BOOL CRichEditCtrl::SetReadOnly(BOOL readOnly) { return Send<BOOL>(this, EM_SETREADONLY, readOnly); }
int CRichEditCtrl::GetLineCount() const { return Send<int>(this, EM_GETLINECOUNT); }
// A line of -1 means the line with the caret.
int CRichEditCtrl::LineIndex(int line) const { return Send<int>(this, EM_LINEINDEX, static_cast<WPARAM>(line)); }
// EM_LINELENGTH takes a character position within the wanted line, not a line number. Pass the
// result of LineIndex.
int CRichEditCtrl::LineLength(int line) const { return Send<int>(this, EM_LINELENGTH, static_cast<WPARAM>(line)); }
long CRichEditCtrl::LineFromChar(long index) const { return Send<long>(this, EM_EXLINEFROMCHAR, 0, index); }
int CRichEditCtrl::GetLine(int index, LPTSTR buffer, int maxLength) const {
  // The message finds the buffer's capacity in its first WORD, so fewer than two bytes would not
  // even hold that. The control adds no NUL to the copied line; the caller must end the string at
  // the returned count.
  if (!buffer || maxLength < 2) return 0;
  *reinterpret_cast<WORD*>(buffer) = static_cast<WORD>(maxLength);
  return Send<int>(this, EM_GETLINE, static_cast<WPARAM>(index), Ptr(buffer));
}
// The message has the order reversed: characters in wParam, lines in lParam.
void CRichEditCtrl::LineScroll(int lines, int chars) { ::SendMessage(m_hWnd, EM_LINESCROLL, static_cast<WPARAM>(chars), lines); }
int CRichEditCtrl::GetFirstVisibleLine() const { return Send<int>(this, EM_GETFIRSTVISIBLELINE); }
// A rich edit control writes the point through wParam and takes the index in lParam, whereas a
// plain edit control packs the coordinates into its result.
CPoint CRichEditCtrl::PosFromChar(UINT index) const {
  POINT p{};
  ::SendMessage(m_hWnd, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&p), static_cast<LPARAM>(index));
  return CPoint(p);
}
int CRichEditCtrl::CharFromPos(CPoint point) const {
  POINT p = point;
  // A rich edit control expects a pointer to a POINT here, not coordinates packed into lParam as
  // for a plain edit control.
  return Send<int>(this, EM_CHARFROMPOS, 0, Ptr(&p));
}
// With useSystem nonzero the colour is ignored and the system window colour is used. Returns the
// previous colour.
COLORREF CRichEditCtrl::SetBackgroundColor(BOOL useSystem, COLORREF colour) {
  return Send<COLORREF>(this, EM_SETBKGNDCOLOR, useSystem, static_cast<LPARAM>(colour));
}
// The setters pass the struct as it is, so the caller must fill in cbSize and set a dwMask bit for
// each attribute to change. The getters below set cbSize themselves.
BOOL CRichEditCtrl::SetDefaultCharFormat(CHARFORMAT& format) { return Send<BOOL>(this, EM_SETCHARFORMAT, SCF_DEFAULT, Ptr(&format)); }
BOOL CRichEditCtrl::SetDefaultCharFormat(CHARFORMAT2& format) { return Send<BOOL>(this, EM_SETCHARFORMAT, SCF_DEFAULT, Ptr(&format)); }
BOOL CRichEditCtrl::SetSelectionCharFormat(CHARFORMAT& format) {
  return Send<BOOL>(this, EM_SETCHARFORMAT, SCF_SELECTION, Ptr(&format));
}
BOOL CRichEditCtrl::SetSelectionCharFormat(CHARFORMAT2& format) {
  return Send<BOOL>(this, EM_SETCHARFORMAT, SCF_SELECTION, Ptr(&format));
}
BOOL CRichEditCtrl::SetWordCharFormat(CHARFORMAT& format) {
  // With SCF_WORD an empty selection formats the word at the caret.
  return Send<BOOL>(this, EM_SETCHARFORMAT, SCF_SELECTION | SCF_WORD, Ptr(&format));
}
DWORD CRichEditCtrl::GetDefaultCharFormat(CHARFORMAT& format) const {
  format.cbSize = sizeof(CHARFORMAT);
  return Send<DWORD>(this, EM_GETCHARFORMAT, SCF_DEFAULT, Ptr(&format));
}
DWORD CRichEditCtrl::GetDefaultCharFormat(CHARFORMAT2& format) const {
  // The message is the same for both structs, and cbSize is how the control knows which one it may
  // fill. It must match the overload's type, or the control would treat the extra fields wrongly.
  format.cbSize = sizeof(CHARFORMAT2);
  return Send<DWORD>(this, EM_GETCHARFORMAT, SCF_DEFAULT, Ptr(&format));
}
// For a selection with mixed formatting, the returned mask marks the attributes that are the same
// throughout; the other fields should not be relied on.
DWORD CRichEditCtrl::GetSelectionCharFormat(CHARFORMAT& format) const {
  format.cbSize = sizeof(CHARFORMAT);
  return Send<DWORD>(this, EM_GETCHARFORMAT, SCF_SELECTION, Ptr(&format));
}
DWORD CRichEditCtrl::GetSelectionCharFormat(CHARFORMAT2& format) const {
  format.cbSize = sizeof(CHARFORMAT2);
  return Send<DWORD>(this, EM_GETCHARFORMAT, SCF_SELECTION, Ptr(&format));
}
BOOL CRichEditCtrl::SetParaFormat(PARAFORMAT& format) { return Send<BOOL>(this, EM_SETPARAFORMAT, 0, Ptr(&format)); }
DWORD CRichEditCtrl::GetParaFormat(PARAFORMAT& format) const {
  format.cbSize = sizeof(PARAFORMAT);
  return Send<DWORD>(this, EM_GETPARAFORMAT, 0, Ptr(&format));
}
// The control calls the stream's callback repeatedly before this returns, so the struct and
// whatever its cookie points to need to live just for the call. Check dwError in the struct
// afterwards, since the return value is a character count.
long CRichEditCtrl::StreamIn(int format, EDITSTREAM& stream) {
  return Send<long>(this, EM_STREAMIN, static_cast<WPARAM>(format), Ptr(&stream));
}
long CRichEditCtrl::StreamOut(int format, EDITSTREAM& stream) {
  return Send<long>(this, EM_STREAMOUT, static_cast<WPARAM>(format), Ptr(&stream));
}
// Replaces the whole mask and returns the old one. Notifications such as EN_CHANGE reach the
// parent only if their bit is set, so add bits to the current mask instead of overwriting it.
DWORD CRichEditCtrl::SetEventMask(DWORD mask) { return Send<DWORD>(this, EM_SETEVENTMASK, 0, static_cast<LPARAM>(mask)); }
DWORD CRichEditCtrl::GetEventMask() const { return Send<DWORD>(this, EM_GETEVENTMASK); }
// The answer does not come back here; it arrives at the parent as an EN_REQUESTRESIZE
// notification.
void CRichEditCtrl::RequestResize() { ::SendMessage(m_hWnd, EM_REQUESTRESIZE, 0, 0); }
// The operation says how flags combine with the current options: replace, or, and, or exclusive
// or.
void CRichEditCtrl::SetOptions(WORD operation, DWORD flags) {
  ::SendMessage(m_hWnd, EM_SETOPTIONS, operation, static_cast<LPARAM>(flags));
}
UINT CRichEditCtrl::GetOptions() const { return Send<UINT>(this, EM_GETOPTIONS); }
// The message returns zero on success, so the comparison turns that into TRUE for the caller.
BOOL CRichEditCtrl::SetAutoURLDetect(BOOL enable) { return Send<BOOL>(this, EM_AUTOURLDETECT, enable) == 0; }
