// Menus: menu objects (bars and pop-ups) built in code or loaded from the menu
// resources of plat/resource.h, and pop-up menus tracked on the screen.
//
// Rules kept:
//  - MF_BYCOMMAND looks through sub-menus as well; MF_BYPOSITION counts from 0
//    in the given menu only.
//  - TrackPopupMenu(Ex) sends the owner WM_INITMENUPOPUP (wParam the menu)
//    before anything is measured or shown, so changes made there show;
//    owner-drawn items are measured (WM_MEASUREITEM) and drawn (WM_DRAWITEM)
//    by the owner with CtlType ODT_MENU, itemID the command id and hwndItem the
//    menu handle. The chosen command is posted to the owner as WM_COMMAND
//    (wParam = id), or returned instead with TPM_RETURNCMD.
//  - The pop-up is a top-level window of class "#32768"; the call returns once
//    an item is chosen or the menu is dismissed (Escape, a click elsewhere).
//  - Menu texts are UTF-8; '&' marks the mnemonic and a tab separates the
//    accelerator text.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "plat/controls.h"

#define MF_INSERT 0x00000000L
#define MF_CHANGE 0x00000080L
#define MF_APPEND 0x00000100L
#define MF_DELETE 0x00000200L
#define MF_REMOVE 0x00001000L
#define MF_BYCOMMAND 0x00000000L
#define MF_BYPOSITION 0x00000400L
#define MF_SEPARATOR 0x00000800L
#define MF_ENABLED 0x00000000L
#define MF_GRAYED 0x00000001L
#define MF_DISABLED 0x00000002L
#define MF_UNCHECKED 0x00000000L
#define MF_CHECKED 0x00000008L
#define MF_USECHECKBITMAPS 0x00000200L
#define MF_STRING 0x00000000L
#define MF_BITMAP 0x00000004L
#define MF_OWNERDRAW 0x00000100L
#define MF_POPUP 0x00000010L
#define MF_MENUBARBREAK 0x00000020L
#define MF_MENUBREAK 0x00000040L
#define MF_UNHILITE 0x00000000L
#define MF_HILITE 0x00000080L
#define MF_DEFAULT 0x00001000L
#define MF_SYSMENU 0x00002000L
#define MF_HELP 0x00004000L
#define MF_RIGHTJUSTIFY 0x00004000L
#define MF_MOUSESELECT 0x00008000L

#define MFT_STRING MF_STRING
#define MFT_BITMAP MF_BITMAP
#define MFT_MENUBARBREAK MF_MENUBARBREAK
#define MFT_MENUBREAK MF_MENUBREAK
#define MFT_OWNERDRAW MF_OWNERDRAW
#define MFT_RADIOCHECK 0x00000200L
#define MFT_SEPARATOR MF_SEPARATOR
#define MFT_RIGHTORDER 0x00002000L
#define MFT_RIGHTJUSTIFY MF_RIGHTJUSTIFY

#define MFS_GRAYED 0x00000003L
#define MFS_DISABLED MFS_GRAYED
#define MFS_CHECKED MF_CHECKED
#define MFS_HILITE MF_HILITE
#define MFS_ENABLED MF_ENABLED
#define MFS_UNCHECKED MF_UNCHECKED
#define MFS_UNHILITE MF_UNHILITE
#define MFS_DEFAULT MF_DEFAULT

#define MIIM_STATE 0x00000001
#define MIIM_ID 0x00000002
#define MIIM_SUBMENU 0x00000004
#define MIIM_CHECKMARKS 0x00000008
#define MIIM_TYPE 0x00000010
#define MIIM_DATA 0x00000020
#define MIIM_STRING 0x00000040
#define MIIM_BITMAP 0x00000080
#define MIIM_FTYPE 0x00000100

#define MIM_MAXHEIGHT 0x00000001
#define MIM_BACKGROUND 0x00000002
#define MIM_HELPID 0x00000004
#define MIM_MENUDATA 0x00000008
#define MIM_STYLE 0x00000010
#define MIM_APPLYTOSUBMENUS 0x80000000L

#define TPM_LEFTBUTTON 0x0000L
#define TPM_RIGHTBUTTON 0x0002L
#define TPM_LEFTALIGN 0x0000L
#define TPM_CENTERALIGN 0x0004L
#define TPM_RIGHTALIGN 0x0008L
#define TPM_TOPALIGN 0x0000L
#define TPM_VCENTERALIGN 0x0010L
#define TPM_BOTTOMALIGN 0x0020L
#define TPM_HORIZONTAL 0x0000L
#define TPM_VERTICAL 0x0040L
#define TPM_NONOTIFY 0x0080L
#define TPM_RETURNCMD 0x0100L
#define TPM_RECURSE 0x0001L
#define TPM_NOANIMATION 0x4000L

#define WM_UNINITMENUPOPUP 0x0125
#define MNC_IGNORE 0

struct MENUITEMINFOA {
  UINT cbSize;
  UINT fMask;
  UINT fType;
  UINT fState;
  UINT wID;
  HMENU hSubMenu;
  HBITMAP hbmpChecked;
  HBITMAP hbmpUnchecked;
  ULONG_PTR dwItemData;
  LPSTR dwTypeData;
  UINT cch;
  HBITMAP hbmpItem;
};
using MENUITEMINFO = MENUITEMINFOA;
using LPMENUITEMINFOA = MENUITEMINFOA*;
using LPMENUITEMINFO = MENUITEMINFOA*;
using LPCMENUITEMINFOA = const MENUITEMINFOA*;
using LPCMENUITEMINFO = const MENUITEMINFOA*;

struct MENUINFO {
  DWORD cbSize;
  DWORD fMask;
  DWORD dwStyle;
  UINT cyMax;
  HBRUSH hbrBack;
  DWORD dwContextHelpID;
  ULONG_PTR dwMenuData;
};
using LPMENUINFO = MENUINFO*;
using LPCMENUINFO = const MENUINFO*;

struct TPMPARAMS {
  UINT cbSize;
  RECT rcExclude;
};
using LPTPMPARAMS = TPMPARAMS*;

HMENU CreateMenu();
HMENU CreatePopupMenu();
BOOL DestroyMenu(HMENU menu);  // destroys its sub-menus too
BOOL IsMenu(HMENU menu);
// `name` is MAKEINTRESOURCE(id) of a menu resource; nullptr when absent.
HMENU LoadMenuA(HINSTANCE instance, LPCSTR name);
inline HMENU LoadMenu(HINSTANCE instance, LPCSTR name) { return LoadMenuA(instance, name); }

HMENU GetSubMenu(HMENU menu, int position);
int GetMenuItemCount(HMENU menu);
UINT GetMenuItemID(HMENU menu, int position);  // (UINT)-1 for a sub-menu or a bad position
// Copies the text (at most max - 1 bytes, never splitting a character);
// returns the bytes copied, or the text's length when `buffer` is null.
int GetMenuStringA(HMENU menu, UINT item, LPSTR buffer, int max, UINT flags);
inline int GetMenuString(HMENU menu, UINT item, LPSTR buffer, int max, UINT flags) {
  return GetMenuStringA(menu, item, buffer, max, flags);
}
// The item's MF_ flags; for a sub-menu the item count in the high byte of the
// low word. (UINT)-1 when there is no such item.
UINT GetMenuState(HMENU menu, UINT item, UINT flags);

BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR idOrSubMenu, LPCSTR text);
inline BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR idOrSubMenu, LPCSTR text) {
  return AppendMenuA(menu, flags, idOrSubMenu, text);
}
// `position` (UINT)-1 with MF_BYPOSITION appends.
BOOL InsertMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR idOrSubMenu, LPCSTR text);
inline BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idOrSubMenu, LPCSTR text) {
  return InsertMenuA(menu, position, flags, idOrSubMenu, text);
}
BOOL ModifyMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR idOrSubMenu, LPCSTR text);
inline BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idOrSubMenu, LPCSTR text) {
  return ModifyMenuA(menu, position, flags, idOrSubMenu, text);
}
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags);  // a removed sub-menu lives on
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags);  // a deleted sub-menu is destroyed
// Previous state (MF_ENABLED / MF_GRAYED / MF_DISABLED), or (UINT)-1.
UINT EnableMenuItem(HMENU menu, UINT item, UINT enable);
// Previous check state (MF_CHECKED / MF_UNCHECKED), or (DWORD)-1.
DWORD CheckMenuItem(HMENU menu, UINT item, UINT check);
BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags);
BOOL GetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, LPMENUITEMINFOA info);
BOOL SetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOA info);
BOOL InsertMenuItemA(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOA info);
inline BOOL GetMenuItemInfo(HMENU m, UINT i, BOOL p, LPMENUITEMINFO info) { return GetMenuItemInfoA(m, i, p, info); }
inline BOOL SetMenuItemInfo(HMENU m, UINT i, BOOL p, LPCMENUITEMINFO info) { return SetMenuItemInfoA(m, i, p, info); }
inline BOOL InsertMenuItem(HMENU m, UINT i, BOOL p, LPCMENUITEMINFO info) { return InsertMenuItemA(m, i, p, info); }
BOOL SetMenuInfo(HMENU menu, LPCMENUINFO info);
BOOL GetMenuInfo(HMENU menu, LPMENUINFO info);
BOOL SetMenuDefaultItem(HMENU menu, UINT item, UINT byPosition);
UINT GetMenuDefaultItem(HMENU menu, UINT byPosition, UINT flags);

// The menu bar of a top-level window is drawn in a band under its caption,
// taken from the client area; a click on one of its items drops that menu
// down (plat::OpenMenuBarItem does the same from code).
BOOL SetMenu(HWND hwnd, HMENU menu);
HMENU GetMenu(HWND hwnd);
BOOL DrawMenuBar(HWND hwnd);

// Shows `menu` at screen point (x, y) for `owner`; see the rules above.
// Returns the chosen id with TPM_RETURNCMD (0 when none), else nonzero when
// an item was chosen.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* reserved2);
BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, LPTPMPARAMS params);
// Closes the open pop-up menu of the calling thread, choosing nothing.
BOOL EndMenu();

namespace plat {

// One item as tests and the drawing code see it.
struct MenuItemView {
  UINT id = 0;
  UINT type = 0;   // MFT_ flags
  UINT state = 0;  // MFS_ flags
  std::string text;
  HMENU subMenu = nullptr;
  ULONG_PTR data = 0;
};
std::vector<MenuItemView> MenuItems(HMENU menu);
// The id of the first item (sub-menus searched) whose text, without '&' and the
// accelerator after a tab, equals `text`; 0 when none.
UINT FindMenuItemByText(HMENU menu, const std::string& text);

// ----- pop-up menus on the screen (for tests and the display)
// A hook sees every pop-up menu as it is shown (after WM_INITMENUPOPUP and
// measuring). It returns a command id to choose at once (the item must exist
// and be enabled), or 0 to let the menu run.
using PopupMenuHook = std::function<UINT(HWND popup, HMENU menu)>;
void SetPopupMenuHook(PopupMenuHook hook);  // empty: no hook
// The open pop-up windows of the calling thread, outermost first.
std::vector<HWND> OpenPopupMenus();
HMENU PopupMenuOf(HWND popup);
// Chooses an item of an open pop-up, as a click on it would. False when the
// item is absent, disabled, a separator or a sub-menu.
bool ChoosePopupMenuItem(HWND popup, UINT id);
// Screen rectangle of the item at `position` of an open pop-up.
bool PopupMenuItemRect(HWND popup, int position, RECT* out);

// Opens the drop-down menu at `position` of the window's menu bar below its
// item on the bar, as a click on the bar would: the window gets
// WM_INITMENU (the bar), then the pop-up's WM_INITMENUPOPUP with the bar
// position, and the chosen command as WM_COMMAND. Returns the command chosen
// (0: none, or no such menu).
UINT OpenMenuBarItem(HWND window, int position);
// Screen rectangle of the item at `position` of the window's menu bar; false
// when the window has no bar or the item is not shown on it.
bool MenuBarItemRect(HWND window, int position, RECT* out);

// Owner-drawn items whose owner leaves WM_MEASUREITEM / WM_DRAWITEM
// unanswered (its procedure returns 0) go to this handler, with the message
// and its record; the class framework routes them to its menu objects.
using MenuOwnerDrawFallback = bool (*)(UINT msg, LPARAM record);
void SetMenuOwnerDrawFallback(MenuOwnerDrawFallback fallback);

}  // namespace plat
