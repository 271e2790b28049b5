// The lists demo window: a list view of people, a tree of groups and a chat
// made of a read-only history and an input line, side by side. Files dropped
// on the window become rows of the list.
#pragma once

#include <string>

#include "plat/win.h"

namespace listsdemo {

constexpr int kListId = 101;
constexpr int kTreeId = 102;
constexpr int kHistoryId = 103;
constexpr int kInputId = 104;

// Creates the window (hidden until shown by the caller). nullptr on failure.
// The program's loop hands messages to IsDialogMessage(window, ...) first, so
// Escape (close), Enter (send the input line) and Tab work whichever control
// has the focus.
HWND CreateListsWindow();
// Sends the input line to the history as the chat does ("Me says" and the
// text, indented); false when the line is empty.
bool SendInputLine(HWND window);
// The history's text (UTF-8, "\r\n" between lines).
std::string HistoryText(HWND window);

}  // namespace listsdemo
