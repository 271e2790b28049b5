// The menu band of top-level windows, kept by the window layer and drawn by
// the menu layer.
#pragma once

#include "plat/win.h"

namespace plat {

// ----- Menu bars
// A top-level window given a menu bar has a band one menu line high
// (SM_CYMENU) under its caption, taken from its client area. This layer keeps
// the band, hit-tests it (HTMENU) and hands its drawing and its clicks to the
// menu layer, which registers these functions.
struct MenuBarFunctions {
  // Draws the bar into `dc` (a window DC) inside `band` (window coordinates).
  void (*paint)(HWND window, HDC dc, const RECT& band) = nullptr;
  // The left button went down on the band at `screen`.
  void (*click)(HWND window, POINT screen) = nullptr;
};
void SetMenuBarFunctions(const MenuBarFunctions& functions);
// Gives a top-level window its band or takes it away; a change of the client
// area sends WM_SIZE and repaints. False for an unknown or child window.
bool SetWindowMenuBand(HWND hwnd, bool shown);
// The band in window coordinates; false when the window has none.
bool GetWindowMenuBand(HWND hwnd, RECT* band);
// Draws the band again (DrawMenuBar).
void RedrawMenuBand(HWND hwnd);

}  // namespace plat
