/*
 * Decides which room sizes and which groups are offered, going by site code, edition code, launch
 * mode and server options. RoomSizes picks a list by site and leaves site 56 to a second choice by
 * edition; SizeSelection then turns such a list and a wanted size into an index. GroupOffered
 * applies rules of the same kind to a group number. Nothing is kept here between calls, so a
 * change in the settings shows in the next answer.
 */
#include "RoomDialogRules.h"

#include <algorithm>
#include <initializer_list>

#include "GlobalSettings.h"
#include "LobbyRules.h"
#include "ServerOptions.h"

namespace lobby_rules {

namespace {

bool In(int value, std::initializer_list<int> values) {
  return std::find(values.begin(), values.end(), value) != values.end();
}

// Finds the default by its size, not its position: {2, 4, 7} with 7 gives index 2. A defaultSize
// that is not among the sizes leaves defaultIndex as RoomSizeList initialises it.
RoomSizeList Sizes(std::initializer_list<int> sizes, int defaultSize) {
  RoomSizeList list;
  for (int size : sizes) list.entries.push_back({std::to_string(size) + " Person", size});
  for (size_t i = 0; i < list.entries.size(); ++i)
    if (list.entries[i].size == defaultSize) list.defaultIndex = static_cast<int>(i);
  return list;
}

// Takes the list by value so that it can wrap a call to Sizes. The flag makes SizeSelection try
// the site's default room size before it falls back on defaultIndex.
RoomSizeList FollowingCapacity(RoomSizeList list) {
  list.followsCapacity = true;
  return list;
}

// Appends at the end, so a defaultIndex worked out earlier still points at the same entry.
void AddForty(RoomSizeList& list) {
  if (TheServerOptions().FortyUserRooms()) list.entries.push_back({"40 Person", 40});
}

// SiteCode 56 by editionCode.
RoomSizeList Site56Sizes() {
  const int edition = Edition();
  const int mode = TheSettings().LaunchMode;
  // Tested before the switch, so launch mode 2 overrides the edition's own list: one entry of 200
  // for editions 152 and 155, one of 40 for the others.
  if (mode == 2) return Sizes({edition == 152 || edition == 155 ? 200 : 40}, edition == 152 || edition == 155 ? 200 : 40);
  switch (edition) {
    case 124: return Sizes({2, 4, 7, 8, 10, 13, 17}, 7);
    case 130: return Sizes({2, 4}, 4);
    case 131: return Sizes({2, 4, 8, 10, 17, 20}, 8);
    case 133: {
      RoomSizeList list = Sizes({2, 4, 7, 8, 10, 17, 22}, 22);
      const int special = TheServerOptions().SpecialRoomSize();
      // Only the label changes. The size stays, so SizeSelection still finds the entry; a special
      // size of 22 reads "22(40) 명" and is still matched by 22.
      for (RoomSize& entry : list.entries)
        if (entry.size == special) entry.label = std::to_string(entry.size) + "(40) 명";
      return list;
    }
    case 134: return Sizes({7, 10, 17}, 7);
    case 135: return Sizes({2, 4, 8, 13, 17}, 8);
    case 137:
    case 141: return Sizes({2, 4, 7, 8, 10}, 8);
    case 145: return Sizes({2, 4, 7, 8, 10}, 4);
    case 140: return Sizes({2, 3, 4, 5, 10}, 2);
    case 142: return Sizes({2, 4}, 2);
    case 144: return Sizes({2, 4, 8, 10}, 8);
    case 153: return Sizes({2, 3, 4, 8, 10}, 8);
    case 156: return FollowingCapacity(Sizes({2, 4, 7, 8, 10, 13, 17, 20}, 7));
    case 162: return FollowingCapacity(Sizes({8, 10}, 8));
    default: {
      RoomSizeList list = Sizes({2, 4, 7, 8, 10, 13, 17, 20, 22, 41, 42}, 7);
      AddForty(list);
      return list;
    }
  }
}

}  // namespace

RoomSizeList RoomSizes() {
  const int site = Site();
  const int edition = Edition();
  const int mode = TheSettings().LaunchMode;
  if (In(site, {50, 55})) return Sizes({2, 4, 8}, 8);
  if (site == 53) return Sizes({2, 4, 7}, 7);
  if (site == 54) return TheSettings().EditionFlagA ? Sizes({2, 4, 8}, 8) : Sizes({2, 4, 7}, 7);
  if (site == 56) return Site56Sizes();
  if (site == 57) return Sizes({2, 4, 7, 8, 13, 40}, 7);
  if (site == 58) return Sizes({2, 5, 7, 10}, 7);
  if (In(site, {59, 70})) return Sizes({2, 4, 7, 40}, 7);
  if (site == 60) return Sizes({13}, 13);
  if (site == 61) return Sizes({2, 4, 7}, 7);
  if (site == 62) return Sizes({2, 7, 13}, 7);
  if (In(site, {63, 66, 68, 69, 71})) {
    // Launch mode outranks the edition here: edition 125 in mode 2 gets the single 40, not the
    // single 3.
    if (mode == 2) return Sizes({40}, 40);
    if (edition == 125) return Sizes({3}, 3);
    if (In(edition, {143, 151})) return Sizes({2, 3, 5, 7}, 2);
    return Sizes({2, 4, 7, 8, 13}, 7);
  }
  if (site == 64) return mode == 2 ? Sizes({40}, 40) : Sizes({2, 4, 8}, 2);
  if (site == 67) return Sizes({2, 4, 13, 17, 40}, 17);
  if (site == 72) return mode == 2 ? Sizes({40}, 40) : Sizes({2, 4, 7, 8, 13}, 7);
  if (site == 73) return Sizes({2, 4, 7, 8, 13, 20}, 7);
  if (In(site, {74, 76, 78, 85, 86, 87, 88, 90, 92})) return mode == 1 ? Sizes({2, 3, 5}, 2) : Sizes({2, 4, 7}, 7);
  if (site == 75) return Sizes({2, 3, 4, 5, 9}, 3);
  if (site == 77) {
    RoomSizeList list = Sizes({2, 4, 8, 10}, 8);
    AddForty(list);
    return list;
  }
  if (In(site, {79, 109})) return Sizes({2, 4, 8}, 8);
  if (site == 80) return Sizes({2, 4, 7, 8}, 7);
  if (site == 81) return FollowingCapacity(Sizes({2, 3, 4, 5, 7, 8, 10, 13, 17, 20}, 2));
  if (site == 82) return Sizes({2, 4, 8, 13}, 8);
  if (In(site, {83, 84})) return Sizes({2, 3, 4, 8}, 2);
  if (site == 89) return Sizes({2, 4, 8, 40}, 8);
  if (site == 91) return Sizes({2, 4, 7}, 7);
  if (site == 93) return mode == 2 ? Sizes({40}, 40) : Sizes({2, 4, 7}, 7);
  if (site == 94) {
    RoomSizeList list;
    // Written out by hand because the third entry's size differs from the number in its label.
    // CheckAndEnterRoom turns a site 94 room of more than 100 back into one for 2 users, with
    // launch mode 0 instead of 1.
    list.entries = {{"2 Person", 2}, {"5 Person", 5}, {"2 Person(Conf)", 102}};
    list.defaultIndex = 0;
    return list;
  }
  if (site == 95) return Sizes({10, 40}, 10);
  if (site == 99) return Sizes({2, 4, 7, 8, 10, 17}, 17);
  if (site == 100) return mode == 2 ? Sizes({40}, 40) : Sizes({2, 4, 5, 8, 13}, 5);
  if (site == 101) {
    RoomSizeList list = Sizes({2, 4, 8, 10}, 8);
    if (TheServerOptions().TwentyUserRooms()) list.entries.push_back({"20 Person", 30});
    AddForty(list);
    return list;
  }
  if (site == 105) return FollowingCapacity(Sizes({2, 4, 7, 8, 10, 13, 17, 20}, 7));
  if (In(site, {113, 114})) return Sizes({40}, 40);
  if (site == 117) return Sizes({2, 4, 7}, 2);
  if (site == 120) return Sizes({2, 8}, 2);
  // A site without a rule gets no entries, and the index SizeSelection returns for such a list
  // points at nothing.
  return {};
}

// Tries an exact match first, then the site's default size if the list follows capacity, then the
// list's own default. A size of zero or less skips the first step. With {8, 10}, default 8,
// following capacity, size 0 and a site default of 10, the result is index 1.
int SizeSelection(const RoomSizeList& list, int size) {
  for (size_t i = 0; i < list.entries.size(); ++i)
    if (size > 0 && list.entries[i].size == size) return static_cast<int>(i);
  if (list.followsCapacity) {
    const int capacity = TheSettings().Site.DefaultRoomSize;
    for (size_t i = 0; i < list.entries.size(); ++i)
      if (list.entries[i].size == capacity) return static_cast<int>(i);
  }
  return list.defaultIndex;
}

// The site tests come before the company test, so site 66 offers every group even when a company
// edition is set.
bool GroupOffered(int g) {
  const int site = Site();
  const GlobalSettings& s = TheSettings();
  const bool company = s.GetCompanyEdition() != 0;
  if (In(site, {45, 46, 91, 113, 114})) return g == s.GroupNo;
  if (In(site, {66, 67, 68, 69, 72, 95})) return true;
  // Launch mode splits the numbers into separate ranges: 950 and up for mode 1, 850 to 899 for
  // mode 2, up to 849 otherwise. Groups 900 to 949 are offered in none of them.
  if (In(site, {74, 78, 92})) {
    if (s.LaunchMode == 1) return g >= 950;
    if (s.LaunchMode == 2) return g >= 850 && g <= 899;
    return g <= 849;
  }
  if (In(site, {81, 94, 117}) || Edition() == 138) return company ? g == s.GroupNo : true;
  // With a company edition only its own group is offered; without one, the groups above 899 are
  // held back.
  return company ? g == s.GroupNo : g <= 899;
}

bool HasSpecialCharacter(const std::string& name) { return name.find_first_of("'\\/:*?\"<>|") != std::string::npos; }

}  // namespace lobby_rules
