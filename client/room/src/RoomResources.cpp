// The room window's dialog resource 130: an empty skinned pop-up whose
// controls are created in code and which the background picture sizes.
#include "ConfRoom.h"
#include "plat/resource.h"

PLAT_RESOURCES(RoomResources) {
  plat::DialogResource d;
  d.id = IDD_CONF_ROOM;
  d.style = WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_CLIPCHILDREN | DS_SETFONT;
  d.cx = 680;
  d.cy = 450;
  d.fontFace = "Arial";
  d.fontPointSize = 9;
  plat::RegisterDialog(std::move(d));
}

void LinkRoomResources() {}
