// The keyboard-hook library: while a hook is set, every press and release of
// either Ctrl key is posted to the hook's window as the hook's message, with
// the key event code as lParam. Keys come from this program's own input (the
// display and the test driver) and, on an X display with the input extension
// 2, from every program of the display (raw key events), so a window of
// another program may have the focus. A key seen by both roads is posted
// twice; receivers treat a repeated press or release as held or released.
#pragma once

#include <cstdint>

#include "plat/win.h"

// The key event codes (the keyboard-message parameter of the Ctrl key: repeat
// count 1, scan code 29; released sets the previous-state and transition bits).
inline constexpr DWORD kCtrlPressedCode = 1900545;
inline constexpr DWORD kCtrlReleasedCode = 0xC01D0001;

// 0 for no hook.
using HookHandle = std::uintptr_t;

extern "C" {
// Non-zero when the hook is in place; 0 for a null window.
HookHandle SetHook(HWND window, UINT message);
// Removes a hook SetHook gave; FALSE for an unknown handle. Once it returns,
// nothing more is posted for that hook.
BOOL RemoveHook(HookHandle hook);
}

// The entry points as the client finds them in the loaded library.
using SetHookFunction = HookHandle (*)(HWND, UINT);
using RemoveHookFunction = BOOL (*)(HookHandle);
