// CMenu: the framework's menu object.
#include <map>
#include <memory>
#include <mutex>

#include "plat/afxmenu.h"

IMPLEMENT_DYNCREATE(CMenu, CObject)

namespace {

// The mutex and both maps are allocated once and never freed, so a CMenu that is destroyed during
// program exit can still use them.
std::mutex& MapMutex() {
  static auto* m = new std::mutex;
  return *m;
}
// Objects attached to handles, and the temporary objects made for the others.
std::map<HMENU, CMenu*>& Permanent() {
  static auto* m = new std::map<HMENU, CMenu*>;
  return *m;
}
std::map<HMENU, std::unique_ptr<CMenu>>& Temporary() {
  static auto* m = new std::map<HMENU, std::unique_ptr<CMenu>>;
  return *m;
}

void Register(CMenu* menu) {
  std::lock_guard<std::mutex> lock(MapMutex());
  Permanent()[menu->m_hMenu] = menu;
  Temporary().erase(menu->m_hMenu);
}
// Erases the entry only if it still points to this object. Register overwrites an existing entry,
// so without the comparison an older object could remove the entry of a newer one.
void Unregister(HMENU handle, CMenu* menu) {
  std::lock_guard<std::mutex> lock(MapMutex());
  auto it = Permanent().find(handle);
  if (it != Permanent().end() && it->second == menu) Permanent().erase(it);
}

// Owner-drawn items nobody else answered go to the menu's object.
bool RouteOwnerDraw(UINT msg, LPARAM record) {
  if (msg == WM_DRAWITEM) {
    auto* dis = reinterpret_cast<LPDRAWITEMSTRUCT>(record);
    // For a menu item, hwndItem carries the HMENU in the shape of an HWND, hence the cast back.
    // Only permanent objects are asked, and false tells the caller that nobody drew the item.
    CMenu* menu = CMenu::FromHandlePermanent(reinterpret_cast<HMENU>(dis->hwndItem));
    if (!menu) return false;
    menu->DrawItem(dis);
    return true;
  }
  if (msg == WM_MEASUREITEM) {
    auto* mis = reinterpret_cast<LPMEASUREITEMSTRUCT>(record);
    // The record names the item, not the menu: ask every menu object holding it.
    std::vector<CMenu*> menus;
    {
      // The pointers are copied under the lock and the menus are called after it is released.
      // MeasureItem may look up a handle, and std::mutex cannot be locked twice by the same
      // thread.
      std::lock_guard<std::mutex> lock(MapMutex());
      for (auto& [handle, object] : Permanent()) menus.push_back(object);
    }
    for (CMenu* menu : menus) {
      // GetMenuState answers -1 for an id the menu does not contain. The first menu that knows the
      // id measures the item and ends the search, so with a shared id the order of the handles in
      // the map decides.
      if (menu->GetMenuState(mis->itemID, MF_BYCOMMAND) == static_cast<UINT>(-1)) continue;
      menu->MeasureItem(mis);
      return true;
    }
  }
  return false;
}

// The comma expression calls the setter for its side effect while statics are initialised, then
// yields 0 as the value of the constant.
const int routedAtLoad = (plat::SetMenuOwnerDrawFallback(&RouteOwnerDraw), 0);

}  // namespace

CMenu::~CMenu() {
  // The map entry goes before the handle is destroyed, so no lookup returns this object for a dead
  // menu.
  if (m_hMenu) Unregister(m_hMenu, this);
  if (m_owned && m_hMenu) ::DestroyMenu(m_hMenu);
}

BOOL CMenu::CreateMenu() {
  // An object holds one handle at a time. Overwriting it here would lose the menu it already has.
  if (m_hMenu) return FALSE;
  m_hMenu = ::CreateMenu();
  m_owned = true;
  Register(this);
  return m_hMenu != nullptr;
}

BOOL CMenu::CreatePopupMenu() {
  if (m_hMenu) return FALSE;
  m_hMenu = ::CreatePopupMenu();
  m_owned = true;
  Register(this);
  return m_hMenu != nullptr;
}

BOOL CMenu::LoadMenu(UINT resourceId) {
  if (m_hMenu) return FALSE;
  HMENU menu = ::LoadMenu(nullptr, MAKEINTRESOURCE(resourceId));
  // Members are set only after loading succeeded, so a failed call leaves the object empty and it
  // can be used again.
  if (!menu) return FALSE;
  m_hMenu = menu;
  m_owned = true;
  Register(this);
  return TRUE;
}

// Takes over ownership: the destructor will destroy the menu unless Detach is called first.
BOOL CMenu::Attach(HMENU menu) {
  if (m_hMenu || !menu) return FALSE;
  m_hMenu = menu;
  m_owned = true;
  Register(this);
  return TRUE;
}

// Gives the handle and the duty to destroy it to the caller. An empty object returns null.
HMENU CMenu::Detach() {
  HMENU menu = m_hMenu;
  if (menu) Unregister(menu, this);
  m_hMenu = nullptr;
  m_owned = false;
  return menu;
}

BOOL CMenu::DestroyMenu() {
  if (!m_hMenu) return FALSE;
  // Detaching first clears m_owned and m_hMenu, so the destructor does not destroy the same menu a
  // second time.
  HMENU menu = Detach();
  return ::DestroyMenu(menu);
}

CMenu* CMenu::FromHandlePermanent(HMENU menu) {
  std::lock_guard<std::mutex> lock(MapMutex());
  auto it = Permanent().find(menu);
  return it == Permanent().end() ? nullptr : it->second;
}

// Prefers the permanent object and otherwise returns one owned by the Temporary map, which the
// caller must not delete. Repeated calls for the same live handle give the same object.
CMenu* CMenu::FromHandle(HMENU menu) {
  if (!menu) return nullptr;
  if (CMenu* permanent = FromHandlePermanent(menu)) return permanent;
  std::lock_guard<std::mutex> lock(MapMutex());
  // Temporary objects of handles that were destroyed meanwhile are dropped.
  for (auto it = Temporary().begin(); it != Temporary().end();) {
    if (!::IsMenu(it->first)) {
      it = Temporary().erase(it);
    } else {
      ++it;
    }
  }
  auto& slot = Temporary()[menu];
  if (!slot) {
    slot = std::make_unique<CMenu>();
    // The handle is written directly instead of through Attach, which would mark the object as
    // owner and enter it in Permanent.
    slot->m_hMenu = menu;
  }
  return slot.get();
}

// An item without a submenu yields a null handle, which FromHandle turns into a null pointer.
CMenu* CMenu::GetSubMenu(int position) const { return FromHandle(::GetSubMenu(m_hMenu, position)); }
// The Win32 function reports failure as -1, which becomes 4294967295 here, so check for that
// before using the result as a loop limit.
UINT CMenu::GetMenuItemCount() const { return static_cast<UINT>(::GetMenuItemCount(m_hMenu)); }
UINT CMenu::GetMenuItemID(int position) const { return ::GetMenuItemID(m_hMenu, position); }
UINT CMenu::GetMenuState(UINT id, UINT flags) const { return ::GetMenuState(m_hMenu, id, flags); }
int CMenu::GetMenuString(UINT id, LPTSTR text, int max, UINT flags) const {
  return ::GetMenuString(m_hMenu, id, text, max, flags);
}
int CMenu::GetMenuString(UINT id, CString& text, UINT flags) const {
  // The first call has no buffer and only asks for the length. For "Open" it returns 4, and the
  // second call passes 5 because its limit includes the terminator.
  const int length = ::GetMenuString(m_hMenu, id, nullptr, 0, flags);
  char* buffer = text.GetBufferSetLength(length);
  const int copied = ::GetMenuString(m_hMenu, id, buffer, length + 1, flags);
  text.ReleaseBuffer(copied);
  return copied;
}
// byPosition decides whether item is an index or a command id. The caller must fill cbSize and
// fMask, since nothing is set here.
BOOL CMenu::GetMenuItemInfo(UINT item, LPMENUITEMINFO info, BOOL byPosition) {
  return ::GetMenuItemInfo(m_hMenu, item, byPosition, info);
}
BOOL CMenu::SetMenuItemInfo(UINT item, LPCMENUITEMINFO info, BOOL byPosition) {
  return ::SetMenuItemInfo(m_hMenu, item, byPosition, info);
}
BOOL CMenu::AppendMenu(UINT flags, UINT_PTR idOrSubMenu, LPCTSTR text) {
  return ::AppendMenu(m_hMenu, flags, idOrSubMenu, text);
}
BOOL CMenu::InsertMenu(UINT position, UINT flags, UINT_PTR idOrSubMenu, LPCTSTR text) {
  return ::InsertMenu(m_hMenu, position, flags, idOrSubMenu, text);
}
BOOL CMenu::ModifyMenu(UINT position, UINT flags, UINT_PTR idOrSubMenu, LPCTSTR text) {
  return ::ModifyMenu(m_hMenu, position, flags, idOrSubMenu, text);
}
BOOL CMenu::RemoveMenu(UINT position, UINT flags) { return ::RemoveMenu(m_hMenu, position, flags); }
BOOL CMenu::DeleteMenu(UINT position, UINT flags) { return ::DeleteMenu(m_hMenu, position, flags); }
UINT CMenu::EnableMenuItem(UINT id, UINT enable) { return ::EnableMenuItem(m_hMenu, id, enable); }
UINT CMenu::CheckMenuItem(UINT id, UINT check) { return ::CheckMenuItem(m_hMenu, id, check); }
BOOL CMenu::CheckMenuRadioItem(UINT first, UINT last, UINT check, UINT flags) {
  return ::CheckMenuRadioItem(m_hMenu, first, last, check, flags);
}
BOOL CMenu::SetDefaultItem(UINT item, BOOL byPosition) { return ::SetMenuDefaultItem(m_hMenu, item, byPosition); }
// The Win32 function takes byPosition before the flags, the reverse of this method's parameters.
UINT CMenu::GetDefaultItem(UINT flags, BOOL byPosition) { return ::GetMenuDefaultItem(m_hMenu, byPosition, flags); }
BOOL CMenu::SetMenuInfo(LPCMENUINFO info) { return ::SetMenuInfo(m_hMenu, info); }
BOOL CMenu::GetMenuInfo(LPMENUINFO info) const { return ::GetMenuInfo(m_hMenu, info); }
// With TPM_RETURNCMD in flags the result is the id of the chosen item rather than a success value.
BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, LPCRECT rect) {
  return ::TrackPopupMenu(m_hMenu, flags, x, y, 0, owner ? owner->m_hWnd : nullptr, rect);
}
BOOL CMenu::TrackPopupMenuEx(UINT flags, int x, int y, CWnd* owner, LPTPMPARAMS params) {
  return ::TrackPopupMenuEx(m_hMenu, flags, x, y, owner ? owner->m_hWnd : nullptr, params);
}
