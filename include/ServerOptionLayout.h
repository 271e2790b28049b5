// The layout of the server options reply (request 315): top fields 0 to 7,
// then the sub-lists A to F in top fields 8 to 13, items read by position.
// Both ends read this one table: the client takes its defaults and the
// positions of its named options from it, and the test server builds its
// reply from it.
#pragma once

#include <string_view>

namespace server_options {

// Letters of the top fields ('T') and of the sub-lists.
constexpr char kTop = 'T';
constexpr int kTopCount = 8;
// Items of the sub-lists A, C, D, E and F (list B is the extra groups text).
constexpr int kCountA = 34;
constexpr int kCountC = 38;
constexpr int kCountD = 34;
constexpr int kCountE = 32;
constexpr int kCountF = 29;

constexpr int ItemCount(char list) {
  switch (list) {
    case kTop: return kTopCount;
    case 'A': return kCountA;
    case 'C': return kCountC;
    case 'D': return kCountD;
    case 'E': return kCountE;
    case 'F': return kCountF;
    default: return 0;
  }
}

// One item whose default is not 0 / empty.
struct ItemDefault {
  char list;
  int item;
  int value;
  const char* text = nullptr;  // text items
};

inline constexpr ItemDefault kItemDefaults[] = {
    {kTop, 0, 1},    {kTop, 1, 768},  {kTop, 3, 3000},
    {'A', 6, 4},     {'A', 14, 1},    {'A', 28, 50},   {'A', 29, 6},  {'A', 26, 0, "e2eSoft VCam (WDM)"},
    {'C', 6, 1},     {'C', 9, 1},     {'C', 22, 1},    {'C', 26, 1},  {'C', 12, 60}, {'C', 36, 30},
    // D items with a clamp start at the value the clamp falls back to.
    {'D', 1, 30},    {'D', 2, 1},     {'D', 11, 1},    {'D', 15, 1},  {'D', 4, 5},   {'D', 6, 3},
    {'D', 8, 15},    {'D', 17, 7085},
    {'E', 4, 50},    {'E', 11, 10},   {'E', 22, 5},    {'E', 24, 1},  {'E', 26, 2000}, {'E', 27, 2000},
    {'F', 1, 1},     {'F', 2, 1},     {'F', 3, 300},
    // The document option that the connect sequence copies into the settings.
    {'A', 30, 1},
};

// Options known by name or role, placed in items that are otherwise plain
// numbers with default 0. Each has one getter of ServerOptions.
enum class Named {
  Md5RoomPassword,        // sign-in, password and room passwords travel as MD5 texts
  OnlineUsersMenu,
  InviteMailPage,
  GroupFilterOn,
  GroupFilter,            // text: group numbers separated by '^'
  SpecialRoomSize,
  ReservationRooms,
  FortyUserRooms,
  TwentyUserRooms,
  VideoClass,
  ExchangeUserValue,
  MonitorLimit,
  SharedScreenCount,
  ScreenSizeSwitch,
  LeaveWithLecturer,
  RoomMediaCount,
  RateOverride,
  Command571Switch,       // the relay list of request 571 is loaded at room entry
  FrameRateSwitch,
  DocumentPagesSwitch,
  LargeRoomSwitch,
  PresenterRule,          // 1 or 2, else neither
  FreePresenting,
  MaxFrameRate,
  RoomContents,
  RoomCreationLog,
  TeacherOnlineShortcut,
  CompanyContents,
  ClassRoomOption,
  RoomPermissions,
  DeviceCheckAtRoomEntry,
  AdministratorIds,       // text: three user ids separated by '^'
  DocumentOption,
  RoomUseRecords,
};

struct Placement {
  Named option;
  const char* name;
  char list;
  int item;
};

inline constexpr Placement kPlacements[] = {
    {Named::Md5RoomPassword, "md5RoomPassword", 'C', 1},
    {Named::OnlineUsersMenu, "onlineUsersMenu", 'C', 3},
    {Named::InviteMailPage, "inviteMailPage", 'C', 8},
    {Named::GroupFilterOn, "groupFilterOn", 'C', 16},
    {Named::GroupFilter, "groupFilter", 'D', 20},
    {Named::SpecialRoomSize, "specialRoomSize", 'C', 24},
    {Named::ReservationRooms, "reservationRooms", 'C', 31},
    {Named::FortyUserRooms, "fortyUserRooms", 'C', 32},
    {Named::TwentyUserRooms, "twentyUserRooms", 'C', 33},
    {Named::VideoClass, "video class", 'E', 7},
    {Named::ExchangeUserValue, "exchange-user value", 'E', 9},
    {Named::MonitorLimit, "monitor limit", 'E', 13},
    {Named::SharedScreenCount, "shared-screen count", 'E', 14},
    {Named::ScreenSizeSwitch, "screen-size switch", 'E', 16},
    {Named::LeaveWithLecturer, "leave-with-lecturer switch", 'E', 20},
    {Named::RoomMediaCount, "room-media count", 'E', 21},
    {Named::RateOverride, "rate override", 'E', 23},
    {Named::Command571Switch, "command-571 switch", 'C', 34},
    {Named::FrameRateSwitch, "frame-rate switch", 'D', 5},
    {Named::DocumentPagesSwitch, "document-pages switch", 'D', 25},
    {Named::LargeRoomSwitch, "large-room switch", 'D', 27},
    {Named::PresenterRule, "presenter rule", 'F', 4},
    {Named::FreePresenting, "free-presenting option", 'F', 5},
    {Named::MaxFrameRate, "maximum frame rate", 'F', 16},
    {Named::RoomContents, "room-contents flag", 'F', 17},
    {Named::RoomCreationLog, "room-creation-log switch", 'F', 20},
    {Named::TeacherOnlineShortcut, "teacher-online shortcut", 'F', 21},
    {Named::CompanyContents, "company contents", 'F', 25},
    {Named::ClassRoomOption, "class-room option", 'F', 26},
    {Named::RoomPermissions, "room permissions", 'A', 12},
    {Named::DeviceCheckAtRoomEntry, "device check at room entry", 'A', 13},
    {Named::AdministratorIds, "administrator ids", 'A', 25},
    {Named::DocumentOption, "document option", 'A', 30},
    {Named::RoomUseRecords, "room-use records", 'A', 31},
};

constexpr const Placement& PlacementOf(Named option) {
  for (const Placement& p : kPlacements)
    if (p.option == option) return p;
  return kPlacements[0];  // unreachable: every option has a row
}

}  // namespace server_options
