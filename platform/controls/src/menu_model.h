// The menu objects behind HMENU handles, shared by the menu functions and the
// pop-up menu window.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "plat/menu.h"

namespace plat::menu {

struct Item {
  UINT id = 0;
  UINT type = 0;   // MFT_ flags
  UINT state = 0;  // MFS_ flags
  std::string text;
  HMENU subMenu = nullptr;
  ULONG_PTR data = 0;
  HBITMAP bitmap = nullptr;
};

struct Menu {
  bool popup = false;
  std::vector<Item> items;
  HBRUSH background = nullptr;
  UINT maxHeight = 0;
  DWORD style = 0;
  DWORD helpId = 0;
  ULONG_PTR menuData = 0;
};

// Every menu lives in one table under this lock. Never call out (send a
// message) while holding it.
std::recursive_mutex& Mutex();
Menu* Get(HMENU handle);  // lock held by the caller
// Copies of a menu or one item, taken under the lock.
bool Snapshot(HMENU handle, Menu* out);
bool ItemAt(HMENU handle, int position, Item* out);
// The text without '&' marks and without the accelerator after a tab.
std::string TextWithoutMarks(const std::string& text);

// The tracking loop of a pop-up menu (menu_popup.cpp). `bar` and
// `barPosition`: the menu bar of `owner` the pop-up drops from (nullptr for a
// pop-up of its own); with `switchTo`, a move to another menu of the bar ends
// the loop with nothing chosen and that menu's position in *switchTo (else -1).
UINT Track(HMENU menu, UINT flags, int x, int y, HWND owner, HMENU bar = nullptr, int barPosition = 0,
           int* switchTo = nullptr);
// The menu bar (menubar.cpp): the position of the bar's drop-down menu under
// a screen point (-1: none), and the next enabled drop-down along the bar.
int MenuBarItemAtScreen(HWND window, POINT screen);
int NextMenuBarItem(HWND window, int position, int step);

}  // namespace plat::menu
