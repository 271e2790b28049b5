// Menu objects: items, states, sub-menus, loading from resources.
#include "menu_model.h"
#include "plat/menuband.h"

#include <cstring>
#include <map>
#include <memory>

#include "plat/resource.h"
#include "plat/text.h"

namespace plat::menu {
namespace {

// Owns the menus: each Menu lives here under its handle value, and erasing the entry drops the
// table's reference to it. The map is allocated once and never freed, so it stays usable while
// other static objects are being torn down at exit.
std::map<ULONG_PTR, std::shared_ptr<Menu>>& Table() {
  static auto* t = new std::map<ULONG_PTR, std::shared_ptr<Menu>>;
  return *t;
}
ULONG_PTR& NextSerial() {
  static ULONG_PTR serial = 0x4D0000;
  return serial;
}

HMENU NewMenu(bool popup) {
  std::lock_guard<std::recursive_mutex> lock(Mutex());
  // Handles are serial numbers, not addresses. The counter steps before use, so the first handle
  // is 0x4D0001. Numbers are not handed out again after a destroy, so a stale handle fails the
  // lookup in Get instead of reaching a newer menu.
  const ULONG_PTR handle = ++NextSerial();
  auto menu = std::make_shared<Menu>();
  menu->popup = popup;
  Table()[handle] = menu;
  return reinterpret_cast<HMENU>(handle);
}

// The menu holding `item` and its index there (by position or by command,
// searching sub-menus depth first).
Menu* Locate(HMENU handle, UINT item, UINT flags, int* index) {
  Menu* menu = Get(handle);
  if (!menu) return nullptr;
  // A position counts only within the given menu; sub-menus are not entered.
  if (flags & MF_BYPOSITION) {
    if (item >= menu->items.size()) return nullptr;
    *index = static_cast<int>(item);
    return menu;
  }
  // Direct items are tried before any sub-menu, so if an id occurs at both levels the outer one
  // wins. Separators and sub-menu items are passed over here even when their id matches.
  for (std::size_t i = 0; i < menu->items.size(); ++i) {
    const Item& it = menu->items[i];
    if (!it.subMenu && it.id == item && !(it.type & MFT_SEPARATOR)) {
      *index = static_cast<int>(i);
      return menu;
    }
  }
  for (const Item& it : menu->items) {
    if (!it.subMenu) continue;
    if (Menu* found = Locate(it.subMenu, item, flags, index)) return found;
  }
  // A sub-menu's own handle given as the "command" names its item.
  for (std::size_t i = 0; i < menu->items.size(); ++i) {
    if (menu->items[i].subMenu && reinterpret_cast<UINT_PTR>(menu->items[i].subMenu) == item) {
      *index = static_cast<int>(i);
      return menu;
    }
  }
  return nullptr;
}

// Fills an item from the classic MF_ flags and the id-or-sub-menu argument.
void SetFromFlags(Item& item, UINT flags, UINT_PTR idOrSubMenu, LPCSTR text) {
  // One flags word carries both type and state bits, and the masks split them. MF_BYPOSITION |
  // MF_SEPARATOR | MF_CHECKED (0xC08) gives type 0x800 and state 0x008; the lookup bit 0x400 lands
  // in neither, and MF_POPUP is kept only as a non-null subMenu.
  item.type = flags & (MFT_BITMAP | MFT_MENUBARBREAK | MFT_MENUBREAK | MFT_OWNERDRAW | MFT_SEPARATOR |
                       MFT_RIGHTJUSTIFY | MFT_RIGHTORDER);
  item.state = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT);
  if (flags & MF_POPUP) {
    item.subMenu = reinterpret_cast<HMENU>(idOrSubMenu);
    item.id = static_cast<UINT>(idOrSubMenu);
  } else {
    item.subMenu = nullptr;
    item.id = static_cast<UINT>(idOrSubMenu);
  }
  if (item.type & (MFT_OWNERDRAW | MFT_BITMAP)) {
    // The pointer argument is the item data (owner-draw) or a bitmap.
    item.text.clear();
    // For these types the argument is stored as a bare value and never read as a string.
    item.data = reinterpret_cast<ULONG_PTR>(text);
  } else if (item.type & MFT_SEPARATOR) {
    item.text.clear();
  } else {
    item.text = text ? text : "";
  }
}

// Lists the menu and everything below it, parents first. Handles that no longer resolve are
// skipped.
void CollectDestroy(HMENU handle, std::vector<HMENU>& out) {
  Menu* menu = Get(handle);
  if (!menu) return;
  out.push_back(handle);
  for (const Item& it : menu->items)
    if (it.subMenu) CollectDestroy(it.subMenu, out);
}

void DestroyTree(HMENU handle) {
  // The handles are gathered before anything is erased, because erasing a Menu frees the item list
  // that the walk is still reading. Callers hold the lock.
  std::vector<HMENU> all;
  CollectDestroy(handle, all);
  for (HMENU h : all) Table().erase(reinterpret_cast<ULONG_PTR>(h));
}

HMENU BuildFromResource(const std::vector<MenuItemResource>& items, bool popup) {
  HMENU menu = NewMenu(popup);
  for (const MenuItemResource& r : items) {
    if (r.flags & MF_POPUP) {
      // The sub-menu has to exist before its item is appended, since InsertMenuA refuses a popup
      // whose handle is not in the table.
      HMENU sub = BuildFromResource(r.items, true);
      AppendMenuA(menu, r.flags, reinterpret_cast<UINT_PTR>(sub), r.text.c_str());
    } else {
      AppendMenuA(menu, r.flags, r.id, r.text.c_str());
    }
  }
  return menu;
}

// Gives the visible label: stops at the tab that starts the shortcut column, drops single '&'
// mnemonic marks and turns "&&" into one '&'. "Save &As\tF12" becomes "Save As", and "A && B"
// becomes "A & B".
std::string PlainText(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\t') break;
    if (text[i] == '&') {
      // The comma keeps both steps under the if: the extra ++i skips the second '&', which would
      // otherwise be examined again as a mark of its own.
      if (i + 1 < text.size() && text[i + 1] == '&') out += '&', ++i;
      continue;
    }
    out += text[i];
  }
  return out;
}

}  // namespace

// Guards the table, the serial counter and the contents of the menus. It must be recursive because
// FindMenuItemByText locks again at each level of its descent.
std::recursive_mutex& Mutex() {
  static auto* m = new std::recursive_mutex;
  return *m;
}

// Takes no lock itself. The raw pointer is valid only until the entry is erased, so callers hold
// Mutex() across both the call and the use of the result. A null handle is simply not found.
Menu* Get(HMENU handle) {
  auto it = Table().find(reinterpret_cast<ULONG_PTR>(handle));
  return it == Table().end() ? nullptr : it->second.get();
}

std::string TextWithoutMarks(const std::string& text) { return PlainText(text); }

// Hands out a copy, so the caller can read the item after the lock is released. On failure *out is
// left as it was.
bool ItemAt(HMENU handle, int position, Item* out) {
  std::lock_guard<std::recursive_mutex> lock(Mutex());
  Menu* menu = Get(handle);
  if (!menu || position < 0 || position >= static_cast<int>(menu->items.size())) return false;
  *out = menu->items[position];
  return true;
}

// Copies this one menu with its items. Sub-menus are still referred to by handle, so they remain
// live and need a snapshot of their own.
bool Snapshot(HMENU handle, Menu* out) {
  std::lock_guard<std::recursive_mutex> lock(Mutex());
  Menu* menu = Get(handle);
  if (!menu) return false;
  *out = *menu;
  return true;
}

}  // namespace plat::menu

using namespace plat::menu;
using Lock = std::lock_guard<std::recursive_mutex>;

HMENU CreateMenu() { return NewMenu(false); }
HMENU CreatePopupMenu() { return NewMenu(true); }

BOOL DestroyMenu(HMENU menu) {
  Lock lock(Mutex());
  if (!Get(menu)) return FALSE;
  // Sub-menus go with their parent. An item elsewhere that still names this menu keeps its handle,
  // which from now on resolves to nothing.
  DestroyTree(menu);
  return TRUE;
}

BOOL IsMenu(HMENU menu) {
  Lock lock(Mutex());
  return Get(menu) != nullptr;
}

HMENU LoadMenuA(HINSTANCE instance, LPCSTR name) {
  const auto id = static_cast<UINT>(reinterpret_cast<ULONG_PTR>(name));
  // Values below 0x10000 are integer resource ids carried in the pointer argument, so the pointer
  // is never dereferenced.
  if (reinterpret_cast<ULONG_PTR>(name) >= 0x10000) return nullptr;  // named menus are not kept
  const plat::MenuResource* resource = plat::FindMenuResource(id, instance);
  if (!resource) return nullptr;
  return BuildFromResource(resource->items, false);
}

HMENU GetSubMenu(HMENU menu, int position) {
  Lock lock(Mutex());
  Menu* m = Get(menu);
  if (!m || position < 0 || position >= static_cast<int>(m->items.size())) return nullptr;
  return m->items[position].subMenu;
}

int GetMenuItemCount(HMENU menu) {
  Lock lock(Mutex());
  Menu* m = Get(menu);
  return m ? static_cast<int>(m->items.size()) : -1;
}

// Sub-menu items answer -1, the same as a bad menu or position, although they do store an id.
UINT GetMenuItemID(HMENU menu, int position) {
  Lock lock(Mutex());
  Menu* m = Get(menu);
  if (!m || position < 0 || position >= static_cast<int>(m->items.size())) return static_cast<UINT>(-1);
  const Item& it = m->items[position];
  return it.subMenu ? static_cast<UINT>(-1) : it.id;
}

int GetMenuStringA(HMENU menu, UINT item, LPSTR buffer, int max, UINT flags) {
  Lock lock(Mutex());
  int index = 0;
  Menu* m = Locate(menu, item, flags, &index);
  if (!m) return 0;
  const std::string& text = m->items[index].text;
  // Without a buffer the result is the full length in bytes, not counting the terminator.
  if (!buffer) return static_cast<int>(text.size());
  if (max <= 0) return 0;
  // One byte is held back for the terminator: with max 5 the limit passed is 4.
  const std::size_t n = plat::Utf8CutLength(text, static_cast<std::size_t>(max - 1));
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
  Lock lock(Mutex());
  int index = 0;
  Menu* m = Locate(menu, item, flags, &index);
  if (!m) return static_cast<UINT>(-1);
  const Item& it = m->items[index];
  UINT state = it.type | it.state;
  if (it.subMenu) {
    Menu* sub = Get(it.subMenu);
    const UINT count = sub ? static_cast<UINT>(sub->items.size()) : 0;
    // A sub-menu item packs its item count into bits 8 to 15 and keeps only the low byte of its
    // own flags. A checked item (0x08) over a sub-menu of 3 items gives 0x300 | 0x08 | 0x10 =
    // 0x318. A destroyed sub-menu counts as 0.
    state = ((count & 0xFF) << 8) | (state & 0xFF) | MF_POPUP;
  }
  return state;
}

BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR idOrSubMenu, LPCSTR text) {
  // The largest UINT is at or past the end of any list, so the positional branch of InsertMenuA
  // appends.
  return InsertMenuA(menu, static_cast<UINT>(-1), flags | MF_BYPOSITION, idOrSubMenu, text);
}

BOOL InsertMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR idOrSubMenu, LPCSTR text) {
  Lock lock(Mutex());
  Menu* m = Get(menu);
  if (!m) return FALSE;
  Item item;
  SetFromFlags(item, flags, idOrSubMenu, text);
  // Checked before any list is touched, so a refused popup leaves the menu unchanged.
  if ((flags & MF_POPUP) && !Get(item.subMenu)) return FALSE;
  if (!(flags & MF_BYPOSITION)) {
    int index = 0;
    // By command, the new item goes in front of the match, in whichever sub-menu holds it. With no
    // match it is appended to the menu that was passed in.
    Menu* owner = Locate(menu, position, flags, &index);
    if (!owner) {
      m->items.push_back(item);
      return TRUE;
    }
    owner->items.insert(owner->items.begin() + index, item);
    return TRUE;
  }
  if (position >= m->items.size()) {
    m->items.push_back(item);
  } else {
    m->items.insert(m->items.begin() + position, item);
  }
  return TRUE;
}

BOOL ModifyMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR idOrSubMenu, LPCSTR text) {
  Lock lock(Mutex());
  int index = 0;
  Menu* m = Locate(menu, position, flags, &index);
  if (!m) return FALSE;
  Item& item = m->items[index];
  // Item data changes only when the new type is owner-draw or bitmap, where the text argument
  // supplies it; otherwise the data already attached survives the change.
  const ULONG_PTR keptData = item.data;
  SetFromFlags(item, flags, idOrSubMenu, text);
  if (!(item.type & (MFT_OWNERDRAW | MFT_BITMAP))) item.data = keptData;
  return TRUE;
}

// Only detaches the item. A sub-menu it carried stays in the table, so its handle can be inserted
// elsewhere or destroyed later; DeleteMenu is the call that destroys it too.
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) {
  Lock lock(Mutex());
  int index = 0;
  Menu* m = Locate(menu, position, flags, &index);
  if (!m) return FALSE;
  m->items.erase(m->items.begin() + index);
  return TRUE;
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) {
  Lock lock(Mutex());
  int index = 0;
  Menu* m = Locate(menu, position, flags, &index);
  if (!m) return FALSE;
  // The handle must be read before the erase, which destroys the item holding it.
  HMENU sub = m->items[index].subMenu;
  m->items.erase(m->items.begin() + index);
  if (sub) DestroyTree(sub);
  return TRUE;
}

UINT EnableMenuItem(HMENU menu, UINT item, UINT enable) {
  Lock lock(Mutex());
  int index = 0;
  // The same argument supplies the lookup mode and the new state. MF_ENABLED is 0, so passing it
  // clears both bits. For a grayed item, MF_BYPOSITION | MF_DISABLED returns the old MF_GRAYED and
  // leaves only MF_DISABLED set.
  Menu* m = Locate(menu, item, enable, &index);
  if (!m) return static_cast<UINT>(-1);
  Item& it = m->items[index];
  const UINT previous = it.state & (MF_GRAYED | MF_DISABLED);
  it.state = (it.state & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
  return previous;
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT check) {
  Lock lock(Mutex());
  int index = 0;
  Menu* m = Locate(menu, item, check, &index);
  if (!m) return static_cast<DWORD>(-1);
  Item& it = m->items[index];
  const DWORD previous = it.state & MF_CHECKED;
  it.state = (it.state & ~MF_CHECKED) | (check & MF_CHECKED);
  return previous;
}

BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags) {
  Lock lock(Mutex());
  int a = 0, b = 0, c = 0;
  Menu* m1 = Locate(menu, first, flags, &a);
  Menu* m2 = Locate(menu, last, flags, &b);
  Menu* m3 = Locate(menu, check, flags, &c);
  // All three items must sit in the same menu, as the indexes are only comparable within one list.
  // Nothing has been changed at this point.
  if (!m1 || m1 != m2 || m1 != m3) return FALSE;
  // The ends may come in either order: indexes 4 and 2 still cover 2 to 4.
  for (int i = std::min(a, b); i <= std::max(a, b); ++i) {
    Item& it = m1->items[i];
    if (i == c) {
      it.state |= MF_CHECKED;
      it.type |= MFT_RADIOCHECK;
    } else {
      it.state &= ~MF_CHECKED;
    }
  }
  return TRUE;
}

// Fills just the fields named in fMask and leaves the rest of the structure alone.
BOOL GetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, LPMENUITEMINFOA info) {
  if (!info) return FALSE;
  Lock lock(Mutex());
  int index = 0;
  Menu* m = Locate(menu, item, byPosition ? MF_BYPOSITION : MF_BYCOMMAND, &index);
  if (!m) return FALSE;
  const Item& it = m->items[index];
  if (info->fMask & (MIIM_FTYPE | MIIM_TYPE)) info->fType = it.type;
  if (info->fMask & MIIM_STATE) info->fState = it.state;
  if (info->fMask & MIIM_ID) info->wID = it.id;
  if (info->fMask & MIIM_SUBMENU) info->hSubMenu = it.subMenu;
  if (info->fMask & MIIM_DATA) info->dwItemData = it.data;
  if (info->fMask & MIIM_BITMAP) info->hbmpItem = it.bitmap;
  if (info->fMask & (MIIM_STRING | MIIM_TYPE)) {
    // On input cch is the buffer size, on output the text length without terminator. With no
    // buffer the full length is reported, so a caller can ask first and then allocate: for 4 bytes
    // of text, pass cch as 5 the second time.
    if (info->dwTypeData && info->cch > 0) {
      const std::size_t n = plat::Utf8CutLength(it.text, info->cch - 1);
      std::memcpy(info->dwTypeData, it.text.data(), n);
      info->dwTypeData[n] = '\0';
      info->cch = static_cast<UINT>(n);
    } else {
      info->cch = static_cast<UINT>(it.text.size());
    }
  }
  return TRUE;
}

namespace {
// Fields whose mask bit is clear keep their value, which for a new item in InsertMenuItemA is the
// Item default. State is replaced as a whole, not merged as in EnableMenuItem.
void ApplyItemInfo(Item& it, LPCMENUITEMINFOA info) {
  // MIIM_TYPE covers type and text together, but bitmap, separator and owner-draw types leave the
  // text alone. The separate MIIM_FTYPE and MIIM_STRING bits are applied afterwards.
  if (info->fMask & MIIM_TYPE) {
    it.type = info->fType;
    if (!(it.type & (MFT_OWNERDRAW | MFT_BITMAP | MFT_SEPARATOR))) it.text = info->dwTypeData ? info->dwTypeData : "";
  }
  if (info->fMask & MIIM_FTYPE) it.type = info->fType;
  if (info->fMask & MIIM_STRING) it.text = info->dwTypeData ? info->dwTypeData : "";
  if (info->fMask & MIIM_STATE) it.state = info->fState;
  if (info->fMask & MIIM_ID) it.id = info->wID;
  if (info->fMask & MIIM_SUBMENU) it.subMenu = info->hSubMenu;
  if (info->fMask & MIIM_DATA) it.data = info->dwItemData;
  if (info->fMask & MIIM_BITMAP) it.bitmap = info->hbmpItem;
}
}  // namespace

BOOL SetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOA info) {
  if (!info) return FALSE;
  Lock lock(Mutex());
  int index = 0;
  Menu* m = Locate(menu, item, byPosition ? MF_BYPOSITION : MF_BYCOMMAND, &index);
  if (!m) return FALSE;
  ApplyItemInfo(m->items[index], info);
  return TRUE;
}

BOOL InsertMenuItemA(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOA info) {
  if (!info) return FALSE;
  Lock lock(Mutex());
  Menu* m = Get(menu);
  if (!m) return FALSE;
  Item it;
  ApplyItemInfo(it, info);
  // Starts at the end of the list, which stands if the lookup fails or the position is too large:
  // position 7 in a menu of 3 inserts at 3. A command match replaces index and target together,
  // since it may lie in a sub-menu.
  int index = static_cast<int>(m->items.size());
  Menu* target = m;
  if (!byPosition) {
    if (Menu* found = Locate(menu, item, MF_BYCOMMAND, &index)) target = found;
  } else if (item < m->items.size()) {
    index = static_cast<int>(item);
  }
  target->items.insert(target->items.begin() + index, it);
  return TRUE;
}

namespace {
void ApplyMenuInfo(HMENU handle, LPCMENUINFO info) {
  Menu* m = Get(handle);
  if (!m) return;
  if (info->fMask & MIM_BACKGROUND) m->background = info->hbrBack;
  if (info->fMask & MIM_MAXHEIGHT) m->maxHeight = info->cyMax;
  if (info->fMask & MIM_STYLE) m->style = info->dwStyle;
  if (info->fMask & MIM_HELPID) m->helpId = info->dwContextHelpID;
  if (info->fMask & MIM_MENUDATA) m->menuData = info->dwMenuData;
  // The same info, including this bit, is passed down, so the settings reach every nested level
  // and not just the first.
  if (info->fMask & MIM_APPLYTOSUBMENUS)
    for (const Item& it : m->items)
      if (it.subMenu) ApplyMenuInfo(it.subMenu, info);
}
}  // namespace

BOOL SetMenuInfo(HMENU menu, LPCMENUINFO info) {
  if (!info) return FALSE;
  Lock lock(Mutex());
  // Tested here because ApplyMenuInfo returns silently for an unknown handle, which is what it
  // needs for dead sub-menus.
  if (!Get(menu)) return FALSE;
  ApplyMenuInfo(menu, info);
  return TRUE;
}

BOOL GetMenuInfo(HMENU menu, LPMENUINFO info) {
  if (!info) return FALSE;
  Lock lock(Mutex());
  Menu* m = Get(menu);
  if (!m) return FALSE;
  if (info->fMask & MIM_BACKGROUND) info->hbrBack = m->background;
  if (info->fMask & MIM_MAXHEIGHT) info->cyMax = m->maxHeight;
  if (info->fMask & MIM_STYLE) info->dwStyle = m->style;
  if (info->fMask & MIM_HELPID) info->dwContextHelpID = m->helpId;
  if (info->fMask & MIM_MENUDATA) info->dwMenuData = m->menuData;
  return TRUE;
}

BOOL SetMenuDefaultItem(HMENU menu, UINT item, UINT byPosition) {
  Lock lock(Mutex());
  Menu* m = Get(menu);
  if (!m) return FALSE;
  // Passing -1 as the item skips the lookup, so index stays -1, matches no item, and the loop
  // clears the default everywhere in this menu.
  int index = -1;
  // The item must belong to this menu directly. A command found in a sub-menu yields a different
  // Menu pointer and fails before any state changes.
  if (item != static_cast<UINT>(-1) && Locate(menu, item, byPosition ? MF_BYPOSITION : MF_BYCOMMAND, &index) != m)
    return FALSE;
  for (std::size_t i = 0; i < m->items.size(); ++i) {
    if (static_cast<int>(i) == index) {
      m->items[i].state |= MFS_DEFAULT;
    } else {
      m->items[i].state &= ~MFS_DEFAULT;
    }
  }
  return TRUE;
}

UINT GetMenuDefaultItem(HMENU menu, UINT byPosition, UINT) {
  Lock lock(Mutex());
  Menu* m = Get(menu);
  if (!m) return static_cast<UINT>(-1);
  // Inserting with flags can mark several items as default; the lowest position is the one
  // reported.
  for (std::size_t i = 0; i < m->items.size(); ++i)
    if (m->items[i].state & MFS_DEFAULT) return byPosition ? static_cast<UINT>(i) : m->items[i].id;
  return static_cast<UINT>(-1);
}

namespace {
// The window property under which SetMenu stores the handle and GetMenu finds it.
constexpr char kMenuProp[] = "plat.menubar";
}

BOOL SetMenu(HWND hwnd, HMENU menu) {
  if (!IsWindow(hwnd)) return FALSE;
  if (menu) {
    SetProp(hwnd, kMenuProp, menu);
  } else {
    // With the property gone, GetMenu returns null for this window.
    RemoveProp(hwnd, kMenuProp);
  }
  // A child window keeps its menu handle as its id: no bar for it.
  plat::SetWindowMenuBand(hwnd, menu != nullptr);
  return TRUE;
}

HMENU GetMenu(HWND hwnd) { return static_cast<HMENU>(GetProp(hwnd, kMenuProp)); }

BOOL DrawMenuBar(HWND hwnd) {
  if (!IsWindow(hwnd)) return FALSE;
  plat::RedrawMenuBand(hwnd);
  return TRUE;
}

namespace plat {

// Copies one level only; nested menus appear as handles to query in turn. An unknown handle and an
// empty menu both give an empty list.
std::vector<MenuItemView> MenuItems(HMENU handle) {
  std::lock_guard<std::recursive_mutex> lock(menu::Mutex());
  std::vector<MenuItemView> out;
  menu::Menu* m = menu::Get(handle);
  if (!m) return out;
  for (const menu::Item& it : m->items) out.push_back(MenuItemView{it.id, it.type, it.state, it.text, it.subMenu, it.data});
  return out;
}

// Compares exactly, case included, against the label without marks, so pass "Save As" and not
// "Save &As". Items of this menu are tried before its sub-menus. 0 means not found, so an item
// whose id is 0 cannot be told apart from a miss.
UINT FindMenuItemByText(HMENU handle, const std::string& text) {
  std::lock_guard<std::recursive_mutex> lock(menu::Mutex());
  menu::Menu* m = menu::Get(handle);
  if (!m) return 0;
  for (const menu::Item& it : m->items)
    if (!it.subMenu && !(it.type & MFT_SEPARATOR) && menu::PlainText(it.text) == text) return it.id;
  for (const menu::Item& it : m->items)
    if (it.subMenu)
      if (UINT id = FindMenuItemByText(it.subMenu, text)) return id;
  return 0;
}

}  // namespace plat
