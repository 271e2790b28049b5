// The "Network Status" dialog of the relay client (created hidden).
#pragma once

#include "plat/types.h"

namespace relay {

HWND CreateStatusWindow(HWND owner);
// Join: the window refreshes its rows every 500 ms.
void StartStatusRefresh(HWND window);
// Exit: the refresh stops and the window hides.
void StopStatusRefresh(HWND window);
void ShowStatusWindow(HWND window);

}  // namespace relay
