// The program's own resources: the about box and the tray menu.
#include "ProgramResources.h"

#include "AboutDialog.h"
#include "StartupWnd.h"
#include "plat/resource.h"

namespace {

// The tray menu's first entry; the tray removes it and the separator before
// tracking, so only "Exit..." is ever offered.
constexpr UINT kTrayOpenCommandId = 32771;

}  // namespace

void RegisterProgramResources() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  plat::DialogResource about;
  about.id = kAboutDialogId;
  about.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
  about.cx = 235;
  about.cy = 55;
  about.caption = "About";
  about.fontFace = "Arial";
  about.fontPointSize = 9;
  about.items = {
      {"STATIC", kAboutIconControlId, WS_CHILD | WS_VISIBLE | SS_ICON, 0, 11, 17, 20, 20, ""},
      {"STATIC", static_cast<UINT>(-1), WS_CHILD | WS_VISIBLE | SS_LEFT, 0, 40, 10, 119, 8, "Palomet conferencing client"},
      {"STATIC", static_cast<UINT>(-1), WS_CHILD | WS_VISIBLE | SS_LEFT, 0, 40, 25, 119, 8,
       "Copyright (C) Brannix. All rights reserved."},
      {"BUTTON", IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 178, 7, 50, 14, "OK"},
  };
  plat::RegisterDialog(std::move(about));

  plat::RegisterMenu({kTrayMenuId,
                      {{0, MF_POPUP, "Tray",
                        {{kTrayOpenCommandId, 0, "Open...", {}},
                         {0, MF_SEPARATOR, "", {}},
                         {kExitCommandId, 0, "Exit...", {}}}}}});
}
