// The lobby's resources: dialog 133, the menu bars of the editions, the lock
// bitmap of the tiles (195) and the window and group icons (128, 194).
#include <cstdint>
#include <vector>

#include "CreateRoomDialog.h"
#include "DlgLobby.h"
#include "plat/controls.h"
#include "plat/listview.h"
#include "plat/resource.h"

namespace {

constexpr UINT kWindowIcon = 128;
constexpr UINT kGroupIcon = 194;

// The bytes are written low one first, as BMP and ICO files need, whatever the byte order of the
// machine. Put16 of 24 gives 24, 0.
void Put16(std::vector<BYTE>& out, uint16_t v) { out.insert(out.end(), {BYTE(v), BYTE(v >> 8)}); }
void Put32(std::vector<BYTE>& out, uint32_t v) {
  out.insert(out.end(), {BYTE(v), BYTE(v >> 8), BYTE(v >> 16), BYTE(v >> 24)});
}

// The padlock of a locked room's tile, 14 x 16, on magenta (the transparent colour).
COLORREF LockPixel(int x, int y) {
  const COLORREF magenta = RGB(255, 0, 255);
  if (y < 7) {  // the shackle: a ring from x 3 to 10
    // The sides are two pixels thick from row 2 down, and the top is one pixel narrower at each
    // end. That rounds the corners: (3, 0) stays magenta while (3, 2) is grey.
    const bool side = (x == 3 || x == 4 || x == 9 || x == 10) && y >= 2;
    const bool top = (y == 0 || y == 1) && x >= 4 && x <= 9;
    return side || top ? RGB(90, 90, 100) : magenta;
  }
  // The body fills columns 1 to 12 from row 7 down, leaving one transparent column at each side.
  if (x < 1 || x > 12) return magenta;
  if ((x == 6 || x == 7) && y >= 10 && y <= 13) return RGB(40, 30, 0);  // the keyhole
  return RGB(230, 180, 30);
}

// A 24-bit bottom-up BMP file of `w` x `h` pixels.
template <class Pixel>
std::vector<BYTE> BitmapFile(int w, int h, Pixel pixel) {
  // BMP rows are padded to a multiple of four bytes. A width of 14 takes 42 bytes and becomes 44;
  // a width of 13 takes 39 and becomes 40.
  const int rowBytes = (w * 3 + 3) & ~3;
  std::vector<BYTE> out;
  out.insert(out.end(), {'B', 'M'});
  // The pixels start after a 14-byte file header and a 40-byte info header, hence 54. The 14 x 16
  // lock gives 54 + 44 * 16 = 758 bytes.
  Put32(out, 54 + rowBytes * h);
  Put32(out, 0);
  Put32(out, 54);
  Put32(out, 40);
  Put32(out, w);
  // A positive height declares the rows as bottom-up, which is why the pixel loop below starts
  // with the last row. Changing one without the other would flip the picture.
  Put32(out, h);
  Put16(out, 1);
  Put16(out, 24);
  // These six fields are compression, image size, two resolutions and two colour counts. Zero
  // means uncompressed, and the image size may then be left at zero.
  for (int i = 0; i < 6; ++i) Put32(out, 0);
  for (int y = h - 1; y >= 0; --y) {
    for (int x = 0; x < w; ++x) {
      const COLORREF c = pixel(x, y);
      out.insert(out.end(), {GetBValue(c), GetGValue(c), GetRValue(c)});
    }
    out.insert(out.end(), rowBytes - w * 3, 0);
  }
  return out;
}

// The picture is built on the first call and kept for the life of the program, so the pointer
// given to the resource table stays valid.
const std::vector<BYTE>& LockBitmap() {
  static const std::vector<BYTE> file = BitmapFile(14, 16, LockPixel);
  return file;
}

// The room dialogs' check boxes, 13 x 13: an empty box, and the box with its tick.
COLORREF CheckPixel(int x, int y, bool ticked) {
  if (x == 0 || y == 0 || x == 12 || y == 12) return RGB(110, 120, 140);
  // The tick is two strokes meeting at (5, 8): a short one from (3, 6) and a long one up to (9,
  // 4). The second pair of conditions repeats both one pixel higher to make the line thicker.
  const bool tick = (x >= 3 && x <= 5 && y == x + 3) || (x >= 5 && x <= 9 && y == 13 - x) ||
                    (x >= 3 && x <= 5 && y == x + 2) || (x >= 5 && x <= 9 && y == 12 - x);
  return ticked && tick ? RGB(30, 60, 130) : RGB(255, 255, 255);
}

// A 16 x 16 icon file (32-bit colour and its mask) of one colour with a darker border.
std::vector<BYTE> IconFile(COLORREF fill) {
  constexpr int size = 16;
  // The mask has one bit per pixel: 16 pixels take 2 bytes, padded to 4 per row, so 64 bytes in
  // all beside 1024 bytes of colour.
  const int xorBytes = size * size * 4, andBytes = size * 4;
  std::vector<BYTE> out;
  Put16(out, 0);
  Put16(out, 1);
  Put16(out, 1);
  out.insert(out.end(), {size, size, 0, 0});
  Put16(out, 1);
  Put16(out, 32);
  // The directory entry gives the size of the image data, 40 + 1024 + 64 = 1128 bytes, and then
  // its offset, 22, just past the 6-byte header and this 16-byte entry.
  Put32(out, 40 + xorBytes + andBytes);
  Put32(out, 6 + 16);
  Put32(out, 40);
  Put32(out, size);
  // An icon's info header counts the colour rows and the mask rows together, so the height is
  // twice the visible one.
  Put32(out, size * 2);
  Put16(out, 1);
  Put16(out, 32);
  for (int i = 0; i < 6; ++i) Put32(out, 0);
  for (int y = size - 1; y >= 0; --y) {
    for (int x = 0; x < size; ++x) {
      const bool border = x < 2 || y < 2 || x >= size - 2 || y >= size - 2;
      // The border halves each channel: a fill of (40, 90, 170) gets a border of (20, 45, 85).
      const COLORREF c = border ? RGB(GetRValue(fill) / 2, GetGValue(fill) / 2, GetBValue(fill) / 2) : fill;
      out.insert(out.end(), {GetBValue(c), GetGValue(c), GetRValue(c), 255});
    }
  }
  // Zero mask bits mean opaque, which agrees with the alpha of 255 written for each pixel.
  out.insert(out.end(), andBytes, 0);
  return out;
}

// The resource record holds a pointer and a size, not the bytes themselves. Pass a vector that
// lives as long as the program, as the static ones below do; a temporary would leave the pointer
// dangling.
void RegisterBytes(plat::ResourceKind kind, UINT id, const std::vector<BYTE>& bytes) {
  plat::BinaryResource resource;
  resource.kind = kind;
  resource.id = id;
  resource.bytes = bytes.data();
  resource.size = bytes.size();
  plat::RegisterBinary(resource);
}

using Item = plat::MenuItemResource;

Item Popup(const char* text, std::vector<Item> items) { return Item{0, MF_POPUP, text, std::move(items)}; }
Item Command(UINT id, const char* text) { return Item{id, 0, text, {}}; }
Item Separator() { return Item{0, MF_SEPARATOR, "", {}}; }

// Holds every item a File popup may need; OnInitMenuPopup deletes those the current site or
// edition does not use. Exit has to stay, because that handler recognises the popup by it.
Item FileMenu() {
  return Popup("File(&F)", {Command(ID_LOBBY_ONLINE_USERS, "Online Users..."),
                            Command(ID_LOBBY_PRINT_RESOLUTION, "Print board resolution..."),
                            Command(ID_LOBBY_CHANGE_PASSWORD, "Change password..."), Separator(),
                            Command(ID_LOBBY_EXIT, "Exit(&X)")});
}
Item ExitOnlyFileMenu() { return Popup("File(&F)", {Command(ID_LOBBY_EXIT, "Exit(&X)")}); }
// The title varies between menus but the command ids do not, so the same enabling rules work for
// each popup built here.
Item RoomMenu(const char* title) {
  return Popup(title, {Command(ID_LOBBY_CREATE_ROOM, "Create a room(&T)..."),
                       Command(ID_LOBBY_EDIT_ROOM, "Edit room info(&E)..."),
                       Command(ID_LOBBY_DELETE_ROOM, "Delete room(&T)..."), Separator(),
                       Command(ID_LOBBY_REFRESH, "Refresh(&R)")});
}
Item ToolsMenu() {
  return Popup("Tools(&T)", {Command(ID_LOBBY_CHECK_DEVICES, "A/V device checking(&A)..."),
                             Command(ID_LOBBY_CHANGE_PASSWORD, "Change Password..."),
                             Command(ID_LOBBY_CONFIGURATION, "Configuration(&C)...")});
}
Item AboutMenu() { return Popup("Help(&H)", {Command(ID_LOBBY_ABOUT, "About(&A)...")}); }

PLAT_RESOURCES(LobbyResources) {
  plat::DialogResource d;
  d.id = IDD_LOBBY;
  d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME | WS_CLIPCHILDREN |
            DS_SETFONT;
  d.cx = 300;
  d.cy = 350;
  d.fontFace = "Arial";
  d.fontPointSize = 9;
  // The group list and the user list share one starting rectangle, and these two alone carry
  // WS_VISIBLE here. ComputeLayout gives the positions that depend on the window's size.
  d.items = {
      {"LISTBOX", IDC_LOBBY_GROUPS,
       WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_OWNERDRAWVARIABLE | LBS_HASSTRINGS |
           LBS_NOINTEGRALHEIGHT,
       0, 7, 50, 80, 200, ""},
      {"STATIC", IDC_LOBBY_ROOM_VIEW, 0, 0, 90, 50, 200, 200, ""},
      {"BUTTON", IDC_LOBBY_CREATE_GROUP, WS_TABSTOP, 0, 7, 260, 80, 14, "그룹 만들기"},
      {"BUTTON", IDC_LOBBY_EDIT_GROUP, WS_TABSTOP, 0, 7, 276, 80, 14, "그룹 수정"},
      {"BUTTON", IDC_LOBBY_DELETE_GROUP, WS_TABSTOP, 0, 7, 292, 80, 14, "그룹 삭제"},
      {WC_LISTVIEW, IDC_LOBBY_USERS, WS_VISIBLE | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS, 0, 7, 50,
       80, 200, ""},
      {"BUTTON", IDC_LOBBY_SEND_MESSAGE, WS_TABSTOP, 0, 7, 310, 80, 14, "Send Message..."},
  };
  plat::RegisterDialog(std::move(d));

  RegisterBytes(plat::ResourceKind::Bitmap, IDB_ROOM_LOCK, LockBitmap());
  // Static for the same reason as the lock bitmap: the registered pointers refer to these vectors.
  static const std::vector<BYTE> unchecked = BitmapFile(13, 13, [](int x, int y) { return CheckPixel(x, y, false); });
  static const std::vector<BYTE> checked = BitmapFile(13, 13, [](int x, int y) { return CheckPixel(x, y, true); });
  RegisterBytes(plat::ResourceKind::Bitmap, IDB_ROOM_CHECK_OFF, unchecked);
  RegisterBytes(plat::ResourceKind::Bitmap, IDB_ROOM_CHECK_ON, checked);
  static const std::vector<BYTE> windowIcon = IconFile(RGB(40, 90, 170));
  static const std::vector<BYTE> groupIcon = IconFile(RGB(230, 180, 30));
  RegisterBytes(plat::ResourceKind::Icon, kWindowIcon, windowIcon);
  RegisterBytes(plat::ResourceKind::Icon, kGroupIcon, groupIcon);

  // The ids registered from here on are the values MenuId returns, so a new menu needs an entry in
  // both places. 147 is the fallback when neither site nor edition asks for another.
  plat::RegisterMenu({147, {FileMenu(), RoomMenu("Room(&R)"), ToolsMenu(), AboutMenu()}});
  plat::RegisterMenu({342, {ExitOnlyFileMenu(), Popup("Tools(&T)", {Command(ID_LOBBY_CHECK_DEVICES,
                                                                            "A/V device checking(&A)...")}),
                            AboutMenu()}});
  plat::RegisterMenu({343, {ExitOnlyFileMenu(), RoomMenu("Remote support room(&R)"), ToolsMenu()}});
  plat::RegisterMenu({344, {ExitOnlyFileMenu(), Popup("Remote support room(&R)", {Command(ID_LOBBY_REFRESH,
                                                                                          "Refresh(&R)")}),
                            ToolsMenu()}});
  // The one menu with a Group popup. OnInitMenuPopup compares the window's menu id with 346 to
  // apply the manager rules, so the number must stay the same there, here and in MenuId.
  plat::RegisterMenu({346, {ExitOnlyFileMenu(),
                            Popup("Group(&G)", {Command(ID_LOBBY_CREATE_GROUP, "Create a group..."),
                                                Command(ID_LOBBY_EDIT_GROUP, "Edit group..."),
                                                Command(ID_LOBBY_DELETE_GROUP, "Delete group...")}),
                            RoomMenu("Room(&R)"), ToolsMenu()}});
  // Builds the two Korean menus, which differ in id and room title alone. They use the same
  // command ids as the English ones, so handlers and rules need no language case.
  auto korean = [](UINT id, const char* roomTitle) {
    plat::MenuResource menu{
        id,
        {Popup("파일(&F)", {Command(ID_LOBBY_ONLINE_USERS, "접속자 목록..."),
                            Command(ID_LOBBY_PRINT_RESOLUTION, "결의서 인쇄..."),
                            Command(ID_LOBBY_CHANGE_PASSWORD, "비밀번호 변경..."), Separator(),
                            Command(ID_LOBBY_EXIT, "종료(&X)")}),
         Popup(roomTitle, {Command(ID_LOBBY_CREATE_ROOM, "방 만들기(&T)..."),
                           Command(ID_LOBBY_EDIT_ROOM, "방 정보 수정(&E)..."),
                           Command(ID_LOBBY_DELETE_ROOM, "방 삭제(&T)..."), Separator(),
                           Command(ID_LOBBY_REFRESH, "새로 고침(&R)")}),
         Popup("도구(&T)", {Command(ID_LOBBY_CHECK_DEVICES, "음성/영상 장치 점검(&A)..."),
                            Command(ID_LOBBY_CHANGE_PASSWORD, "비밀번호 변경..."),
                            Command(ID_LOBBY_CONFIGURATION, "환경 설정(&C)...")}),
         Popup("도움말(&H)", {Command(ID_LOBBY_ABOUT, "정보(&A)...")})}};
    return menu;
  };
  plat::RegisterMenu(korean(353, "채팅룸 관리"));
  plat::RegisterMenu(korean(354, "진료실 관리"));
  // Offers just Exit and Refresh, so OnInitMenuPopup finds no item here to enable, grey or remove.
  plat::RegisterMenu({358, {Popup("파일(&F)", {Command(ID_LOBBY_EXIT, "종료(&X)")}),
                            Popup("방 관리(&R)", {Command(ID_LOBBY_REFRESH, "새로 고침(&R)")})}});
}

}  // namespace

// Referenced by the lobby window so that the linker keeps this file (and its
// registrations) in every program that uses the lobby.
void LinkLobbyResources() {}
