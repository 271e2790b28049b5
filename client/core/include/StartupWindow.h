// The startup window (CStartupWnd) as the other client folders reach it: its
// handle, 0 before it exists. The startup window installs itself here.
#pragma once

#include "plat/types.h"

inline HWND g_startupWindowHandle = nullptr;

inline HWND GetStartupWindowHandle() { return g_startupWindowHandle; }
inline void SetStartupWindowHandle(HWND handle) { g_startupWindowHandle = handle; }
