// The property sheet with a navigation pane (or tabs) and its pages.
#include <algorithm>
#include <atomic>

#include "plat/toolkit.h"

// Runs a modal property sheet whose template is built in memory from the sizes of its pages.
// DoModal lays out the buttons and the list or tab control, OnInitDialog fills that control, and
// SetActivePage creates each page's window on first showing and swaps it in. List and tab
// selections both go through SetActivePage, and m_active, -1 when there is none, says which page
// is current. The index of a page in m_pages is also its row, tab and icon index, so these must
// stay in step. The sheet holds plain pointers to its pages and does not delete them.
IMPLEMENT_DYNAMIC(CTkPropertyPage, CTkDialog)
IMPLEMENT_DYNAMIC(CTkPropertySheet, CTkDialog)

namespace {

constexpr UINT kNavigationId = 0x3020;
constexpr UINT kTabsId = 0x3022;
constexpr int kMargin = 7;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
constexpr COLORREF kHeaderBack = RGB(220, 230, 242);
constexpr COLORREF kSelected = RGB(204, 228, 247);

// Each DoModal takes a fresh id, so a sheet opened from another sheet does not replace its
// template.
std::atomic<UINT> g_nextTemplate{0xFE00};

// Converts the template size from dialog units to pixels: with base units of 6 by 13, 252 by 218
// units become 378 by 354 pixels. An unknown template counts as 200 by 150.
SIZE PagePixels(UINT templateId) {
  const plat::DialogResource* d = plat::FindDialogResource(templateId);
  if (!d) return SIZE{200, 150};
  const SIZE base = plat::DialogBaseUnits(d->fontPointSize ? d->fontPointSize : 9);
  return SIZE{d->cx * base.cx / 4, d->cy * base.cy / 8};
}

}  // namespace

// Read from the template, not the window, so the caption is known before the page is first shown.
CString CTkPropertyPage::GetCaption() const {
  const plat::DialogResource* d = plat::FindDialogResource(m_templateId);
  return CString(d ? d->caption.c_str() : "");
}

// The base gets template id 0 because the real template is not made until DoModal.
CTkPropertySheet::CTkPropertySheet(LPCTSTR caption, CWnd* parent, UINT selectPage) : CTkDialog(0, parent) {
  m_caption = caption ? caption : "";
  m_psh.dwSize = sizeof m_psh;
  m_psh.dwFlags = PSH_DEFAULT;
  m_psh.hwndParent = parent ? parent->m_hWnd : nullptr;
  m_psh.nStartPage = selectPage;
}

CTkPropertySheet::~CTkPropertySheet() = default;

void CTkPropertySheet::SetLook(int look, int navigationWidth) {
  m_look = look;
  m_navWidth = navigationWidth > 0 ? navigationWidth : 100;
}

// The bitmap is a strip of images cx wide, in the order of the pages. A new call replaces the old
// list.
BOOL CTkPropertySheet::SetIconsList(UINT bitmapId, int cx, COLORREF transparent) {
  m_icons.DeleteImageList();
  return m_icons.Create(bitmapId, cx, 0, transparent);
}

// The page must outlive its time in the sheet, since the pointer itself is stored.
void CTkPropertySheet::AddPage(CTkPropertyPage* page) {
  if (!page) return;
  page->m_pSheet = this;
  m_pages.push_back(page);
  if (m_hWnd && m_look != LookTabs) {
    const CString caption = page->GetCaption();
    SendDlgItemMessage(kNavigationId, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<LPCTSTR>(caption)));
  }
}

void CTkPropertySheet::RemovePage(int index) {
  if (index < 0 || index >= GetPageCount()) return;
  CTkPropertyPage* page = m_pages[index];
  if (page->m_hWnd) page->DestroyWindow();
  m_pages.erase(m_pages.begin() + index);
  if (m_hWnd) SendDlgItemMessage(m_look == LookTabs ? kTabsId : kNavigationId,
                                 m_look == LookTabs ? TCM_DELETEITEM : LB_DELETESTRING, index, 0);
  if (index == m_active) {
    // The next page may slide into the same index. Clearing m_active keeps SetActivePage from
    // taking it for the current one, and from calling OnKillActive on the wrong page.
    m_active = -1;
    if (!m_pages.empty()) SetActivePage(std::min(index, GetPageCount() - 1));
  } else if (index < m_active) {
    // Later pages move down by one: removing page 0 while page 2 is active makes the active index
    // 1.
    --m_active;
  }
}

CTkPropertyPage* CTkPropertySheet::GetPage(int index) const {
  return index >= 0 && index < GetPageCount() ? m_pages[index] : nullptr;
}

CTkPropertyPage* CTkPropertySheet::GetActivePage() const { return GetPage(m_active); }

// The space left beside or below the navigation, under the header and above the buttons. A 500 by
// 400 client area with a 100-pixel pane and a 24-pixel header gives left 114, top 31, right 493,
// bottom 363.
CRect CTkPropertySheet::PageArea() const {
  RECT rc;
  ::GetClientRect(m_hWnd, &rc);
  CRect area(kMargin, kMargin, rc.right - kMargin, rc.bottom - 2 * kMargin - kButtonHeight);
  if (m_look == LookTabs) {
    area.top += 24;
  } else {
    area.left += m_navWidth + kMargin;
  }
  area.top += m_headerHeight;
  return area;
}

BOOL CTkPropertySheet::SetActivePage(CTkPropertyPage* page) {
  const auto it = std::find(m_pages.begin(), m_pages.end(), page);
  return it == m_pages.end() ? FALSE : SetActivePage(static_cast<int>(it - m_pages.begin()));
}

// Returns FALSE for a bad index, when the sheet has no window, when the current page refuses to
// leave, or when the new page cannot be created. Choosing the current page again succeeds without
// calling its handlers.
BOOL CTkPropertySheet::SetActivePage(int index) {
  CTkPropertyPage* page = GetPage(index);
  if (!page || !m_hWnd) return FALSE;
  if (index == m_active) return TRUE;
  if (CTkPropertyPage* old = GetActivePage()) {
    // The old page is asked before anything changes, so a refusal leaves it shown and active.
    if (!old->OnKillActive()) return FALSE;
    old->ShowWindow(SW_HIDE);
  }
  if (!page->m_hWnd) {
    // A page's window is made the first time it is shown.
    const plat::DialogResource* resource = plat::FindDialogResource(page->m_templateId);
    if (!resource) return FALSE;
    plat::DialogResource inside = *resource;
    // WS_VISIBLE is left out so the page stays hidden until it has been placed.
    inside.style = WS_CHILD | DS_CONTROL | (resource->style & DS_SETFONT);
    // Lets the Tab key move from the sheet into the controls of the page.
    inside.exStyle = WS_EX_CONTROLPARENT;
    inside.caption.clear();
    inside.x = inside.y = 0;
    if (!page->CreateIndirect(&inside, this)) return FALSE;
  }
  const CRect area = PageArea();
  page->SetWindowPos(nullptr, area.left, area.top, area.Width(), area.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
  // Set before OnSetActive, so a handler that asks for the active page gets the new one.
  m_active = index;
  page->ShowWindow(SW_SHOW);
  page->OnSetActive();
  // Setting the selection by message sends no change notice back, so this does not call
  // SetActivePage again.
  if (m_look == LookTabs) {
    SendDlgItemMessage(kTabsId, TCM_SETCURSEL, index, 0);
  } else {
    SendDlgItemMessage(kNavigationId, LB_SETCURSEL, index, 0);
  }
  // The header shows the page's caption, so its strip must be redrawn after a switch.
  RECT header{area.left, area.top - m_headerHeight, area.right, area.top};
  ::InvalidateRect(m_hWnd, &header, TRUE);
  OnActivatePage(page);
  return TRUE;
}

INT_PTR CTkPropertySheet::DoModal() {
  SIZE page{200, 150};
  // The largest width and the largest height may come from different pages; the sheet has room for
  // both.
  for (CTkPropertyPage* p : m_pages) {
    const SIZE s = PagePixels(p->m_templateId);
    page.cx = std::max(page.cx, s.cx);
    page.cy = std::max(page.cy, s.cy);
  }
  const SIZE base = plat::DialogBaseUnits(9);
  const int navigation = m_look == LookTabs ? 0 : m_navWidth + kMargin;
  // With a 378 by 354 page, a 100-pixel pane and a 24-pixel header, the client area comes to 499
  // by 429 pixels.
  const int width = kMargin + navigation + page.cx + kMargin;
  const int height = kMargin + (m_look == LookTabs ? 24 : 0) + m_headerHeight + page.cy + 2 * kMargin +
                     kButtonHeight + kMargin;
  // The reverse of PagePixels, rounding down: a 75-pixel button at a base width of 6 becomes 50
  // units.
  auto du = [&](int px, bool horizontal) {
    return static_cast<short>(horizontal ? px * 4 / base.cx : px * 8 / base.cy);
  };
  plat::DialogResource d;
  d.id = g_nextTemplate++;
  d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
  d.caption = m_psh.pszCaption ? m_psh.pszCaption : m_caption;
  d.cx = du(width, true);
  d.cy = du(height, false);
  const short buttonsY = du(height - kMargin - kButtonHeight, false);
  const short buttonW = du(kButtonWidth, true), buttonH = du(kButtonHeight, false);
  std::vector<std::pair<UINT, const char*>> buttons = {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
  if (!(m_psh.dwFlags & PSH_NOAPPLYNOW)) buttons.push_back({ID_APPLY_NOW, "&Apply"});
  buttons.push_back({IDHELP_SHEET, "Help"});
  // The row is aligned to the right, each button taking 81 pixels with its gap: four buttons in a
  // width of 499 start at 168.
  int x = width - kMargin - static_cast<int>(buttons.size()) * (kButtonWidth + 6);
  for (const auto& [id, text] : buttons) {
    DWORD style = WS_TABSTOP | (id == IDOK ? BS_DEFPUSHBUTTON : 0);
    if (id == IDHELP_SHEET && !(m_psh.dwFlags & PSH_HASHELP)) style |= WS_DISABLED;
    d.items.push_back({WC_BUTTON, id, static_cast<DWORD>(style | WS_VISIBLE), 0, du(x, true), buttonsY, buttonW, buttonH, text});
    x += kButtonWidth + 6;
  }
  if (m_look == LookTabs) {
    d.items.push_back({WC_TABCONTROL, kTabsId, static_cast<DWORD>(WS_VISIBLE | WS_TABSTOP), 0, du(kMargin, true), du(kMargin, false),
                       du(width - 2 * kMargin, true), du(24, false), ""});
  } else {
    // Owner drawing lets rows carry icons. LBS_HASSTRINGS keeps the captions in the list for
    // WM_DRAWITEM to fetch, and LBS_NOTIFY brings the selection changes to OnCommand.
    d.items.push_back({WC_LISTBOX, kNavigationId,
                       static_cast<DWORD>(WS_VISIBLE | WS_TABSTOP | WS_BORDER | LBS_NOTIFY | LBS_OWNERDRAWFIXED |
                                          LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT),
                       0, du(kMargin, true), du(kMargin, false), du(m_navWidth, true),
                       du(height - 3 * kMargin - kButtonHeight, false), ""});
  }
  // The id is copied before d is moved into the registry.
  m_templateId = d.id;
  plat::RegisterDialog(std::move(d));
  m_lpszTemplateName = MAKEINTRESOURCE(m_templateId);
  // With no page active, the first SetActivePage does its full work even for the page active last
  // time.
  m_active = -1;
  const INT_PTR result = CTkDialog::DoModal();
  // The page windows are children and go with the sheet's window. Dropping any handle still held
  // lets the next DoModal create them afresh.
  for (CTkPropertyPage* p : m_pages)
    if (p->m_hWnd) p->Detach();
  m_active = -1;
  return result;
}

BOOL CTkPropertySheet::OnInitDialog() {
  CTkDialog::OnInitDialog();
  // The rows or tabs must exist before SetActivePage below selects one of them.
  for (std::size_t i = 0; i < m_pages.size(); ++i) {
    const CString caption = m_pages[i]->GetCaption();
    if (m_look == LookTabs) {
      TCITEM item{};
      item.mask = TCIF_TEXT;
      item.pszText = const_cast<LPSTR>(static_cast<LPCTSTR>(caption));
      SendDlgItemMessage(kTabsId, TCM_INSERTITEM, i, reinterpret_cast<LPARAM>(&item));
    } else {
      SendDlgItemMessage(kNavigationId, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<LPCTSTR>(caption)));
    }
  }
  if (!(m_psh.dwFlags & PSH_HASHELP))
    if (CWnd* help = GetDlgItem(IDHELP_SHEET)) help->ShowWindow(SW_HIDE);
  // A start page past the end falls back to the last: 5 with three pages selects index 2.
  if (!m_pages.empty())
    SetActivePage(static_cast<int>(std::min<UINT>(m_psh.nStartPage, static_cast<UINT>(m_pages.size() - 1))));
  return TRUE;
}

// The active page can keep the sheet open by refusing OnKillActive. Pages that were never shown
// have no window, hold no edits and are skipped.
void CTkPropertySheet::OnOK() {
  if (CTkPropertyPage* active = GetActivePage())
    if (!active->OnKillActive()) return;
  for (CTkPropertyPage* p : m_pages)
    if (p->m_hWnd) p->OnOK();
  EndDialog(IDOK);
}

// Unlike OnOK, no page is asked whether it may be left.
void CTkPropertySheet::OnCancel() {
  for (CTkPropertyPage* p : m_pages)
    if (p->m_hWnd) p->OnCancel();
  EndDialog(IDCANCEL);
}

BOOL CTkPropertySheet::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == kNavigationId && HIWORD(wParam) == LBN_SELCHANGE) {
    const int selected = static_cast<int>(SendDlgItemMessage(kNavigationId, LB_GETCURSEL, 0, 0));
    // The list has already moved its highlight, so a refused switch puts it back on the active
    // page.
    if (!SetActivePage(selected)) SendDlgItemMessage(kNavigationId, LB_SETCURSEL, m_active, 0);
    return TRUE;
  }
  return CTkDialog::OnCommand(wParam, lParam);
}

void CTkPropertySheet::PaintHeader(HDC dc) {
  CTkPropertyPage* page = GetActivePage();
  // A header height of zero or less means the sheet has no header strip.
  if (!page || m_headerHeight <= 0) return;
  const CRect area = PageArea();
  RECT header{area.left, area.top - m_headerHeight, area.right, area.top};
  HBRUSH back = CreateSolidBrush(kHeaderBack);
  FillRect(dc, &header, back);
  DeleteObject(back);
  LOGFONT lf{};
  ::GetObject(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
  // The stock font is copied with a bold weight, so the new font is ours to delete once the old
  // one is selected again.
  lf.lfWeight = FW_BOLD;
  HFONT bold = CreateFontIndirect(&lf);
  HGDIOBJ old = SelectObject(dc, bold);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  header.left += 6;
  const CString caption = page->GetCaption();
  DrawText(dc, caption, -1, &header, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
  SelectObject(dc, old);
  DeleteObject(bold);
}

LRESULT CTkPropertySheet::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // A list with fixed row height asks once, while it is being created, so icons must be set
    // before DoModal to count. Rows are at least 24 pixels; 32-pixel icons give 40.
    case WM_MEASUREITEM: {
      auto* mis = reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam);
      if (mis->CtlID != kNavigationId) break;
      int cx = 0, cy = 0;
      if (m_icons.m_hImageList) ImageList_GetIconSize(m_icons.m_hImageList, &cx, &cy);
      mis->itemHeight = static_cast<UINT>(std::max(24, cy + 8));
      return TRUE;
    }
    case WM_DRAWITEM: {
      auto* dis = reinterpret_cast<LPDRAWITEMSTRUCT>(lParam);
      if (dis->CtlID != kNavigationId) break;
      const RECT& r = dis->rcItem;
      HBRUSH back = CreateSolidBrush((dis->itemState & ODS_SELECTED) ? kSelected : RGB(255, 255, 255));
      FillRect(dis->hDC, &r, back);
      DeleteObject(back);
      // An item id of -1 means the list is empty and just its focus is drawn, so there is no text
      // or icon to fetch.
      if (dis->itemID == static_cast<UINT>(-1)) return TRUE;
      int left = r.left + 4;
      // Pages beyond the last icon are drawn with their caption alone, starting at the left edge.
      if (m_icons.m_hImageList && static_cast<int>(dis->itemID) < m_icons.GetImageCount()) {
        int cx = 0, cy = 0;
        ImageList_GetIconSize(m_icons.m_hImageList, &cx, &cy);
        ImageList_Draw(m_icons.m_hImageList, static_cast<int>(dis->itemID), dis->hDC, left,
                       r.top + (r.bottom - r.top - cy) / 2, ILD_TRANSPARENT);
        left += cx + 4;
      }
      char text[256] = {};
      ::SendMessage(dis->hwndItem, LB_GETTEXT, dis->itemID, reinterpret_cast<LPARAM>(text));
      HGDIOBJ old = SelectObject(dis->hDC, GetStockObject(DEFAULT_GUI_FONT));
      SetBkMode(dis->hDC, TRANSPARENT);
      SetTextColor(dis->hDC, RGB(0, 0, 0));
      RECT label{left, r.top, r.right - 2, r.bottom};
      DrawText(dis->hDC, text, -1, &label, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX | DT_END_ELLIPSIS);
      SelectObject(dis->hDC, old);
      return TRUE;
    }
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (header->idFrom == kTabsId && header->code == TCN_SELCHANGE) {
        const int selected = static_cast<int>(SendDlgItemMessage(kTabsId, TCM_GETCURSEL, 0, 0));
        // As with the list, a refused switch returns the tab control to the active page.
        if (!SetActivePage(selected)) SendDlgItemMessage(kTabsId, TCM_SETCURSEL, m_active, 0);
        return 0;
      }
      break;
    }
    case WM_PAINT: {
      // The base paints first, because its painting erases the background and would wipe out a
      // header drawn earlier. The header then needs its own device context, as the paint one is
      // finished.
      const LRESULT r = CTkDialog::WindowProc(message, wParam, lParam);
      HDC dc = ::GetDC(m_hWnd);
      PaintHeader(dc);
      ::ReleaseDC(m_hWnd, dc);
      return r;
    }
    default:
      break;
  }
  return CTkDialog::WindowProc(message, wParam, lParam);
}
