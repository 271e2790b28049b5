// How the list and tree views draw pictures from an image list. They only
// keep the handle; these two functions reach the image lists of this library.
#pragma once

#include <string>

#include "ctl_common.h"
#include "plat/listview.h"

namespace plat::ctl {

// Size of one image of the list; (0, 0) for none.
SIZE ImageSizeOf(HIMAGELIST list);
// Draws image `index` with its top-left corner at (x, y); false when there is
// no such image. `selected` blends it with the selection colour.
bool DrawListImage(HIMAGELIST list, int index, HDC dc, int x, int y, bool selected);

// Height of a line and width of a text in the control's font.
int FontHeightOf(const ControlBase* state);
int TextWidthOf(const ControlBase* state, const std::string& text);

// A check box of the list and tree views (state image 1 unchecked, 2 checked).
void DrawCheckBox(HDC dc, const RECT& box, bool checked);

}  // namespace plat::ctl
