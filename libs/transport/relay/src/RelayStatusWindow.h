// The "Network Status" dialog of the relay client (created hidden).
#pragma once

#include <string>
#include <vector>

#include "plat/types.h"

namespace relay {

HWND CreateStatusWindow(HWND owner);
// Join: the window refreshes its rows every 500 ms.
void StartStatusRefresh(HWND window);
// Exit: the refresh stops and the window hides.
void StopStatusRefresh(HWND window);
void ShowStatusWindow(HWND window);
// From a thread other than the window's: asks the window to fetch its rows
// itself (a cross-thread send could wait on a thread that is not pumping).
// Gives false, doing nothing, on the window's own thread.
bool DeferStatusRows(HWND window);
// Makes the Send and Receive lists show exactly these rows (one text per column).
void ShowStatusRows(HWND window, const std::vector<std::vector<std::string>>& sendRows,
                    const std::vector<std::vector<std::string>>& receiveRows);

}  // namespace relay
