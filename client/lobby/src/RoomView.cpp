/*
 * Shows the rooms of a group as a scrolling column of tiles, each a small skinned child dialog
 * that paints its own room record. ShowSubRooms clears the column and builds one tile per room. A
 * click makes the tile post its window handle to the view, which moves the highlight and tells the
 * lobby window; the enter button also starts CheckAndEnterRoom. Tiles keep only group and room
 * numbers and look the record up at each paint. The view owns them, and their order in tiles_ is
 * the order reported by FormatTileOrder.
 */
#include "RoomView.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <utility>

#include "DlgLobby.h"
#include "GlobalSettings.h"
#include "LobbyRules.h"
#include "ServerPacket.h"
#include "RoomEntry.h"
#include "RoomRecords.h"
#include "ServerLink.h"
#include "SessionLists.h"
#include "SkinButton.h"
#include "SkinLayout.h"
#include "plat/resource.h"

using namespace lobby_rules;

namespace {

// Registers a template without controls: the enter button is created in OnInitDialog and the texts
// are drawn in Paint.
PLAT_RESOURCES(RoomTileResources) {
  plat::DialogResource d;
  d.id = IDD_ROOM_TILE;
  d.style = WS_CHILD | DS_SETFONT;
  d.cx = 100;
  d.cy = 20;
  d.fontFace = "굴림";
  d.fontPointSize = 9;
  plat::RegisterDialog(std::move(d));
}

constexpr UINT kSingleLine = DT_SINGLELINE;             // 32
constexpr UINT kSingleLineCentred = DT_SINGLELINE | DT_CENTER;  // 33
constexpr int kEnterTooltipId = 4101;

// Arial at a point size of the screen's vertical resolution, made once per
// size and weight for the life of the program (tiles repaint often).
HFONT TileFont(HDC dc, int points, bool bold) {
  static std::map<std::pair<int, bool>, HFONT> fonts;
  // The lookup inserts a null entry for a new key, so a font that could not be created is tried
  // again at the next call.
  HFONT& font = fonts[{points, bold}];
  if (!font) {
    LOGFONT face{};
    ::GetObject(::GetStockObject(DEFAULT_GUI_FONT), sizeof face, &face);
    std::snprintf(face.lfFaceName, sizeof face.lfFaceName, "%s", "Arial");
    // A negative height asks for the character height without internal leading. 9 points at 96
    // dots per inch gives -12.
    face.lfHeight = -::MulDiv(points, ::GetDeviceCaps(dc, LOGPIXELSY), 72);
    face.lfWidth = 0;
    face.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    font = ::CreateFontIndirect(&face);
  }
  return font;
}

// Text in the tile font, transparent.
void DrawTileText(HDC dc, const std::string& text, RECT rect, COLORREF colour, UINT flags, int points, bool bold) {
  // The previous font goes back before returning, because the tile font is shared and must not
  // stay selected in a DC that is about to be released.
  HGDIOBJ old = ::SelectObject(dc, TileFont(dc, points, bold));
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, colour);
  ::DrawText(dc, text.c_str(), -1, &rect, flags);
  ::SelectObject(dc, old);
}

}  // namespace

// ===== CDlgRoomTile

CDlgRoomTile::CDlgRoomTile(int ordinal, int group, int room)
    : CDlgSkin(IDD_ROOM_TILE, nullptr), ordinal_(ordinal), group_(group), room_(room) {}

CDlgRoomTile::~CDlgRoomTile() = default;

// Called again whenever the highlight changes, since each state has its own picture. With an empty
// path the tile has no picture, and AddTile then uses its fallback size.
void CDlgRoomTile::LoadBackground() {
  const std::string path = CSkinLayout().GetRoomInfoBackgroundPath(highlighted_);
  FreeBackgroundPicture();
  if (!path.empty()) SetBackgroundPicture(path.c_str(), kCentred, RGB(227, 227, 227), TRUE);
}

BOOL CDlgRoomTile::OnInitDialog() {
  CDlgSkin::OnInitDialog();
  LoadBackground();
  SkinButtonInfo info{};
  if (CSkinLayout().GetRoomEnterButton(0, info, 0)) {
    // A button that cannot be created is dropped again, so a null enterButton_ means a tile
    // without one, and the code that uses it checks for that.
    enterButton_ = std::make_unique<CSkinCommandButton>(0, 0);
    if (enterButton_->CreateFromInfo(info, this, IDC_TILE_ENTER)) {
      if (info.tip[0]) enterButton_->SetToolTip(kEnterTooltipId, info.tip);
      PlaceEnterButton();
    } else {
      enterButton_.reset();
    }
  }
  // Worked out once, so that repainting does not load the extra room data again.
  extraSeats_ = ComputeExtraSeats();
  return TRUE;
}

int CDlgRoomTile::ComputeExtraSeats() const {
  if (Site() == 66) {
    CRoomExtraInfo extra;
    return extra.Load(room_) ? extra.number : 0;
  }
  return Site() == 78 ? 4 : 0;
}

void CDlgRoomTile::PlaceEnterButton() {
  // WM_SIZE can arrive before the button exists, and then there is nothing to place. Otherwise the
  // button goes to the right edge, 4 pixels from the top.
  if (!enterButton_ || !enterButton_->GetSafeHwnd()) return;
  CRect client, button;
  GetClientRect(&client);
  enterButton_->GetWindowRect(&button);
  enterButton_->SetWindowPos(nullptr, client.Width() - button.Width(), 4, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

void CDlgRoomTile::SetHighlight(bool on) {
  // Leaving early when nothing changes saves reloading the picture, as OnTileSelected calls this
  // for every tile.
  if (on == highlighted_) return;
  highlighted_ = on;
  LoadBackground();
  Invalidate();
}

void CDlgRoomTile::NotifyView() {
  // Posted, not sent, so the tile finishes its own message first. The view looks the handle up
  // among its tiles, so one that has been removed meanwhile is ignored.
  if (HWND view = ::GetParent(m_hWnd)) ::PostMessage(view, WM_ROOM_LIST_CHANGED, 0, reinterpret_cast<LPARAM>(m_hWnd));
}

void CDlgRoomTile::CheckAndEnter() { CheckAndEnterRoom(group_, room_, m_hWnd); }

void CDlgRoomTile::Paint(HDC dc) {
  RoomRecord room{};
  // A room that has left the list since the tile was made paints no text.
  if (!TheRoomList().GetRoom(group_, room_, room)) return;
  const int edition = Edition();
  const COLORREF c = highlighted_ ? RGB(255, 255, 255) : RGB(0, 0, 0);
  DrawTileText(dc, std::to_string(ordinal_), RECT{5, 13, 45, 40}, RGB(0, 0, 0), kSingleLineCentred, 16, true);
  // Edition 135 has a wider layout with its own rectangles, plus a date and a second count further
  // down.
  const RECT nameRect = edition == 135 ? RECT{52, 6, 505, 25} : RECT{53, 6, 295, 19};
  DrawTileText(dc, TileNameText(room), nameRect, c, kSingleLine, 9, true);
  const RECT ownerRect = edition == 135 ? RECT{108, 31, 212, 48} : RECT{116, 31, 241, 50};
  DrawTileText(dc, ShortenOwnerId(room.ownerId), ownerRect, c, kSingleLine, 9, true);
  if (edition == 135) DrawTileText(dc, TileDateText(room_), RECT{269, 31, 388, 48}, c, kSingleLine, 9, true);
  const RECT countRect = edition == 133 ? RECT{302, 30, 352, 47} : RECT{296, 31, 352, 47};
  DrawTileText(dc, TileCountText(room, extraSeats_, group_), countRect, c, kSingleLine, 9, edition != 133);
  if (edition == 135) {
    char text[32];
    // The count shown never exceeds maxUsers plus the extra seats, and a capacity of 40 or more is
    // shown as 100. With 4 extra seats, 25 users in a room for 20 read "24/20", and 12 in a room
    // for 40 read "12/100".
    const int cur = std::min(room.currentUsers, room.maxUsers + extraSeats_);
    std::snprintf(text, sizeof text, "%d/%d", cur, room.maxUsers < 40 ? room.maxUsers : 100);
    DrawTileText(dc, text, RECT{454, 31, 505, 48}, c, kSingleLine, 9, true);
  }
  if (room.lockKind == 1 || room.lockKind == 3 || room.lockKind == 4 || room.lockKind == 5) {
    CBitmap lock;
    if (lock.LoadBitmap(IDB_ROOM_LOCK)) {
      BITMAP info{};
      lock.GetBitmap(&info);
      // The bitmap is drawn through a memory DC with magenta as the transparent colour. The old
      // bitmap is selected back before the DC is deleted, so that the lock bitmap is free when its
      // CBitmap goes.
      HDC memory = ::CreateCompatibleDC(dc);
      HGDIOBJ old = ::SelectObject(memory, static_cast<HBITMAP>(lock));
      ::TransparentBlt(dc, 32, 27, info.bmWidth, info.bmHeight, memory, 0, 0, info.bmWidth, info.bmHeight,
                       RGB(255, 0, 255));
      ::SelectObject(memory, old);
      ::DeleteDC(memory);
    }
  }
}

LRESULT CDlgRoomTile::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // BeginPaint validates the update region; without it Windows would keep sending WM_PAINT.
      HDC dc = ::BeginPaint(m_hWnd, &ps);
      Paint(dc);
      ::EndPaint(m_hWnd, &ps);
      return 0;
    }
    case WM_SIZE: PlaceEnterButton(); break;
    case WM_LBUTTONUP: NotifyView(); break;
    case WM_DIALOG_NOTIFY:
      // The enter button selects the room as well as entering it. The selection is only posted,
      // while the entry runs at once.
      if (lParam == 0) {
        NotifyView();
        CheckAndEnter();
      }
      return 0;
    case WM_DESTROY:
      // The button's window goes before its object, while the tile's window still exists.
      if (enterButton_ && enterButton_->GetSafeHwnd()) enterButton_->DestroyWindow();
      enterButton_.reset();
      break;
    default: break;
  }
  return CDlgSkin::WindowProc(message, wParam, lParam);
}

// ===== CViewSubRoomInfo

IMPLEMENT_DYNCREATE(CViewSubRoomInfo, CScrollView)

CViewSubRoomInfo::CViewSubRoomInfo() = default;

CViewSubRoomInfo::~CViewSubRoomInfo() { RemoveAllTiles(); }

void CViewSubRoomInfo::OnInitialUpdate() {
  CScrollView::OnInitialUpdate();
  // CScrollView needs a mapping mode and a size before it can draw; the real size follows once
  // tiles are added.
  SetScrollSizes(MM_TEXT, SIZE{100, 100});
}

std::vector<int> CViewSubRoomInfo::RoomsToShow() const {
  std::vector<int> shown;
  const CRoomList& rooms = TheRoomList();
  if (Edition() == 133) {
    std::vector<char> reply(kServerPacketMaxBody);
    int length = static_cast<int>(reply.size());
    // Edition 133 takes the order of the rooms from the server. If the request fails, control
    // falls through to the order of the local list.
    if (TheServerLink().SendSubRoomListRequest(group_, reply.data(), length)) {
      CSubRoomOrderList order;
      order.Parse(reply.data(), length);
      RoomRecord room{};
      for (int i = 0; i < order.GetCount(); ++i) {
        const int number = order.GetAt(i)->roomNumber;
        // Numbers the local list does not know are skipped, because a tile could not paint them.
        if (rooms.GetRoom(group_, number, room)) shown.push_back(number);
      }
      return shown;
    }
  }
  RoomRecord room{};
  for (int i = 0; rooms.GetRoomAtInGroup(group_, i, room); ++i) {
    // The filter gets the group value as the caller passed it, while the lookup uses the effective
    // group.
    if (RoomShown(room, rawGroup_)) shown.push_back(room.roomNumber);
  }
  return shown;
}

// Both group members are set before RoomsToShow and AddTile read them. The top 100 pixels are
// invalidated because OnDraw writes the empty-view text there.
void CViewSubRoomInfo::ShowSubRooms(int groupValue) {
  CRect top;
  GetClientRect(&top);
  top.bottom = 100;
  InvalidateRect(&top);
  rawGroup_ = groupValue;
  group_ = EffectiveGroup(groupValue);
  RemoveAllTiles();
  for (int room : RoomsToShow()) AddTile(room);
}

void CViewSubRoomInfo::AddTile(int room) {
  // The ordinal starts at 1 and is fixed at creation. Once the tile is in tiles_ the view owns it
  // and RemoveAllTiles deletes it; if its window cannot be created it is deleted here.
  auto* tile = new CDlgRoomTile(GetTileCount() + 1, group_, room);
  if (!tile->Create(IDD_ROOM_TILE, this)) {
    delete tile;
    return;
  }
  // The tile takes its picture's size; without a picture, the view's width and the tile step.
  const int width = tile->GetBackgroundWidth() > 0 ? tile->GetBackgroundWidth() : kViewWidth;
  const int height = tile->GetBackgroundHeight() > 0 ? tile->GetBackgroundHeight() : kTileStep;
  const int n = GetTileCount();
  tile->SetWindowPos(nullptr, 0, height * n, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  tile->ShowWindow(SW_SHOW);
  tiles_.push_back(tile);
  UpdateScrollSize();
}

void CViewSubRoomInfo::RemoveAllTiles() {
  for (CDlgRoomTile* tile : tiles_) {
    // The window is destroyed before the object, so no message can reach a deleted tile.
    if (tile->GetSafeHwnd()) tile->DestroyWindow();
    delete tile;
  }
  tiles_.clear();
  // The destructor also comes through here, when the view's window may be gone and scroll sizes
  // can no longer be set.
  if (GetSafeHwnd()) UpdateScrollSize();
}

void CViewSubRoomInfo::UpdateScrollSize() { SetScrollSizes(MM_TEXT, SIZE{kViewWidth, kTileStep * GetTileCount()}); }

CDlgRoomTile* CViewSubRoomInfo::FindTile(int room) const {
  for (CDlgRoomTile* tile : tiles_)
    if (tile->GetRoom() == room) return tile;
  return nullptr;
}

int CViewSubRoomInfo::GetSelectedIndex() const {
  for (int i = 0; i < GetTileCount(); ++i)
    if (tiles_[i]->IsHighlighted()) return i;
  return -1;
}

bool CViewSubRoomInfo::GetSelectedRoom(int& group, int& room) const {
  const int index = GetSelectedIndex();
  if (index < 0) return false;
  group = tiles_[index]->GetGroup();
  room = tiles_[index]->GetRoom();
  return true;
}

// Posts the same message as a click on the tile, so both ways of selecting end in OnTileSelected.
void CViewSubRoomInfo::SelectRoom(int room) {
  if (CDlgRoomTile* tile = FindTile(room))
    PostMessage(WM_ROOM_LIST_CHANGED, 0, reinterpret_cast<LPARAM>(tile->GetSafeHwnd()));
}

void CViewSubRoomInfo::RepaintRoomTile(int room) {
  if (CDlgRoomTile* tile = FindTile(room)) tile->Invalidate();
}

bool CViewSubRoomInfo::SwapSelected(int step) {
  const int index = GetSelectedIndex();
  const int other = index + step;
  // Index -1 needs its own test: with nothing selected and a step of 1, other would be 0 and look
  // valid.
  if (index < 0 || other < 0 || other >= GetTileCount()) return false;
  std::swap(tiles_[index], tiles_[other]);
  return true;
}

bool CViewSubRoomInfo::MoveSelectedUp() { return SwapSelected(-1); }
bool CViewSubRoomInfo::MoveSelectedDown() { return SwapSelected(1); }

std::string CViewSubRoomInfo::FormatTileOrder() const {
  std::string order;
  for (int i = 0; i < GetTileCount(); ++i) {
    // Each entry is room number, 0x03, position, 0x04. Tiles for rooms 12 and 5 give 12 with
    // position 0, then 5 with position 1.
    order += std::to_string(tiles_[i]->GetRoom()) + '\x03' + std::to_string(i) + '\x04';
  }
  return order;
}

void CViewSubRoomInfo::OnTileSelected(HWND tileWindow) {
  const auto found = std::find_if(tiles_.begin(), tiles_.end(),
                                  [&](CDlgRoomTile* tile) { return tile->GetSafeHwnd() == tileWindow; });
  // An unknown handle leaves the current highlight alone, so a late message from a removed tile
  // does not clear the selection.
  if (found == tiles_.end()) return;
  for (CDlgRoomTile* tile : tiles_)
    if (tile != *found) tile->SetHighlight(false);
  (*found)->SetHighlight(true);
  if (CDlgLobby* lobby = GetLobbyWindow()) lobby->PostMessage(WM_ROOM_LIST_CHANGED, 0, 0);
}

void CViewSubRoomInfo::OnDraw(CDC* dc) {
  // The message is for an empty view only; a few editions and sites leave the view blank instead.
  if (!tiles_.empty()) return;
  if (Edition() == 142 || Edition() == 153 || Site() == 113 || Site() == 114) return;
  CRect client;
  GetClientRect(&client);
  LOGFONT font{};
  std::snprintf(font.lfFaceName, sizeof font.lfFaceName, "%s", "Arial");
  font.lfHeight = -::MulDiv(10, ::GetDeviceCaps(dc->GetSafeHdc(), LOGPIXELSY), 72);
  font.lfWeight = FW_BOLD;
  // Unlike the tile fonts, this one lives for a single draw, so it is deselected and then deleted
  // below.
  HFONT made = ::CreateFontIndirect(&font);
  HDC hdc = dc->GetSafeHdc();
  HGDIOBJ old = ::SelectObject(hdc, made);
  ::SetBkMode(hdc, TRANSPARENT);
  ::SetTextColor(hdc, RGB(255, 0, 0));
  RECT area{5, 5, client.right, 100};
  ::DrawText(hdc, kEmptyViewText, -1, &area, DT_LEFT | DT_TOP | DT_WORDBREAK);
  ::SelectObject(hdc, old);
  ::DeleteObject(made);
}

LRESULT CViewSubRoomInfo::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_ROOM_LIST_CHANGED) {
    OnTileSelected(reinterpret_cast<HWND>(lParam));
    return 0;
  }
  // Tiles are removed while the view's window still exists; the destructor then finds an empty
  // list.
  if (message == WM_DESTROY) RemoveAllTiles();
  return CScrollView::WindowProc(message, wParam, lParam);
}
