// The lobby's room view and its room tiles. The view (a scroll view made in
// the lobby's static 1005) shows one tile per shown room of the group on
// display, in order, 65 pixels apart; a tile draws its room's ordinal, name,
// owner, user count and lock from the room list each time it paints, selects
// itself on a click and runs the entry checks from its enter button.
//
// A tile tells its view about a click by posting WM_ROOM_LIST_CHANGED with
// its window handle in lParam; the view acts only when the handle is one of
// its live tiles, so a post that outlives its tile does nothing.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "DlgSkin.h"
#include "plat/afxdocview.h"

inline constexpr UINT WM_ROOM_LIST_CHANGED = 1179;
inline constexpr UINT IDD_ROOM_TILE = 19163;
inline constexpr UINT IDC_TILE_ENTER = 4357;
inline constexpr UINT IDB_ROOM_LOCK = 195;
inline constexpr int kTileStep = 65;
inline constexpr int kViewWidth = 400;
inline constexpr const char* kEmptyViewText =
    "There is no available room here.\nPlease create a room to start a meeting session.";

class CSkinCommandButton;

class CDlgRoomTile : public CDlgSkin {
 public:
  CDlgRoomTile(int ordinal, int group, int room);
  ~CDlgRoomTile() override;

  BOOL OnInitDialog() override;
  // Switches the highlight; the background picture follows it.
  void SetHighlight(bool on);
  bool IsHighlighted() const { return highlighted_; }
  int GetGroup() const { return group_; }
  int GetRoom() const { return room_; }
  int GetOrdinal() const { return ordinal_; }
  int GetExtraSeats() const { return extraSeats_; }
  // The entry checks of the tile's room.
  void CheckAndEnter();

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnOK() override {}
  void OnCancel() override {}

 private:
  int ComputeExtraSeats() const;
  void LoadBackground();
  void Paint(HDC dc);
  void PlaceEnterButton();
  void NotifyView();

  int ordinal_;
  int group_;
  int room_;
  int extraSeats_ = 0;
  bool highlighted_ = false;
  std::unique_ptr<CSkinCommandButton> enterButton_;
};

class CViewSubRoomInfo : public CScrollView {
  DECLARE_DYNCREATE(CViewSubRoomInfo)
 public:
  CViewSubRoomInfo();
  ~CViewSubRoomInfo() override;

  // Stores the raw and effective group, removes every tile and adds one per shown room.
  void ShowSubRooms(int groupValue);
  void RemoveAllTiles();
  bool GetSelectedRoom(int& group, int& room) const;
  // Posts the selection of the room's tile to the view itself; nothing without a tile.
  void SelectRoom(int room);
  void RepaintRoomTile(int room);
  int GetSelectedIndex() const;
  bool MoveSelectedUp();
  bool MoveSelectedDown();
  // "%d%c%d%c" per tile in order: room number, byte 3, position from 0, byte 4.
  std::string FormatTileOrder() const;

  int GetRawGroup() const { return rawGroup_; }
  int GetGroup() const { return group_; }
  int GetTileCount() const { return static_cast<int>(tiles_.size()); }
  CDlgRoomTile* GetTile(int index) const { return tiles_.at(index); }
  CDlgRoomTile* FindTile(int room) const;

  void OnDraw(CDC* dc) override;
  void OnInitialUpdate() override;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  // The rooms of the group the view shows, in order.
  std::vector<int> RoomsToShow() const;
  void AddTile(int room);
  void UpdateScrollSize();
  void OnTileSelected(HWND tile);
  bool SwapSelected(int step);

  int rawGroup_ = 0;
  int group_ = 0;
  std::vector<CDlgRoomTile*> tiles_;
};
