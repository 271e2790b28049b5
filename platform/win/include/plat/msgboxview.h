// How a message box gets its look: the window layer builds the box (caption,
// text child of id 0xFFFF, one button child per answer, ids IDOK ...) and then
// hands it to the decorator installed by the control library, which draws the
// caption, the icon of `type & MB_ICONMASK`, the text and the buttons. Without
// a decorator the box keeps its plain windows. The decorator runs on the box's
// thread before the box is shown and must keep the box's behaviour (its
// procedures answer as before; it only adds drawing and may move children).
#pragma once

#include "plat/types.h"

namespace plat {

using MessageBoxDecorator = void (*)(HWND box, UINT type);
void SetMessageBoxDecorator(MessageBoxDecorator decorator);  // nullptr: none
// Called by MessageBox with a built box.
void DecorateMessageBox(HWND box, UINT type);

}  // namespace plat
