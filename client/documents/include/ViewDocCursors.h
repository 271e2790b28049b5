// The page view's cursors: tool cursors from the resources 159 and 8072 to
// 8081 (drawn by this library and registered on first use), and the eraser
// cursor drawn for a width.
#pragma once

#include "plat/win.h"

HCURSOR LoadToolCursor(UINT id);
// A (width + 4)-pixel square with a red 1-pixel outline, clear inside, its
// hot spot in the middle; null when the masks cannot be made.
HCURSOR MakeEraserCursor(int width);
