// A key pressed or released as if typed: through the input queue of the
// focus window, the key observers of plat/win.h told first. The scan code
// and the extra information are not used.
#pragma once

#include "plat/types.h"

#define VK_F13 0x7C
#define KEYEVENTF_EXTENDEDKEY 0x0001
#define KEYEVENTF_KEYUP 0x0002

void keybd_event(BYTE virtualKey, BYTE scanCode, DWORD flags, ULONG_PTR extraInfo);
