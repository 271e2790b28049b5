// The rules that enable the lobby's commands, per edition and per room: the
// skin buttons (create, edit, delete, the order buttons of one edition and
// the user filter buttons of another), the group buttons of SiteCode 66's
// managers and the items of the menus. Plain functions of the settings, the
// server options and the selection they are given.
//
// Settings names: `roomCreateRestricted` is AuxMode (set when the room
// permissions apply), `roomCreateAllowed` is AuxModeValue == 0 (the user has
// no room-permission row with permission 0).
#pragma once

#include "RoomRecords.h"
#include "plat/types.h"

namespace lobby_rules {

// The selected tile and its room (`found` false without a selection or when
// the room is not in the room list), its place among the tiles, and the
// selected group.
struct Selection {
  bool found = false;
  RoomRecord room{};
  int index = -1;
  int tileCount = 0;
  bool groupSelected = false;
  bool privateGroup = false;
  int roomsInGroup = 0;
};

struct ButtonStates {
  bool create = true;
  bool edit = false;
  bool remove = false;
  bool up = false;        // editionCode 133
  bool down = false;
  bool waitingUsers = false;  // editionCode 153: button 8
  bool roomUsers = false;     // button 9
  bool editGroup = false;     // SiteCode 66 managers: 1155
  bool deleteGroup = false;   // 1156
};

// The room is owned by the own user and nobody is in it.
bool IsOwnedAndEmpty(const RoomRecord& room);
// UpdateRoomButtons (every SiteCode but 66).
ButtonStates RoomButtons(const Selection& selection, int lobbyUserFilter);
// UpdatePaidRoomButtons and UpdateGroupButtons (SiteCode 66).
ButtonStates PaidRoomButtons(const Selection& selection);

// What the menus show.
struct MenuRules {
  bool removeOnlineUsers = false;      // 32791
  bool removeExitSeparator = false;    // the separator before Exit
  bool removeFileChangePassword = false;   // 32783 of File
  bool removeToolsChangePassword = false;  // 32783 of Tools
  bool createEnabled = true;           // 32793
  bool editEnabled = false;            // 32794
  bool deleteEnabled = false;          // 32795
  bool editGroupEnabled = false;       // 32835
  bool deleteGroupEnabled = false;     // 32836
};
// `manager`: the manager menu 346 (its Room popup leaves out the editionCode rules).
MenuRules MenuStates(const Selection& selection, bool manager);

}  // namespace lobby_rules
