// A modal frame of our own that offers a list of choices with "OK" and
// "Cancel": the property pages of the capture graph and the capture window's
// driver dialogs.
#pragma once

#include <string>
#include <vector>

#include "plat/win.h"

namespace plat::media {

// `at` is in the owner's client coordinates. IDOK or IDCANCEL; *selected gets
// the index of the chosen line, -1 when none was chosen.
INT_PTR RunChoiceFrame(HWND owner, POINT at, const std::string& caption, const std::vector<std::string>& choices,
                       int* selected);

}  // namespace plat::media
