// The edition tables of the room creation dialog: the room sizes offered with
// their labels and the default entry, and the groups offered.
#pragma once

#include <string>
#include <vector>

namespace lobby_rules {

struct RoomSize {
  std::string label;  // "8 Person", "2 Person(Conf)", "22(40) 명" ...
  int size = 0;
};

struct RoomSizeList {
  std::vector<RoomSize> entries;
  int defaultIndex = -1;         // -1: nothing selected
  bool followsCapacity = false;  // the selection follows `displayCapacity`
};

RoomSizeList RoomSizes();
// The group is offered by the room creation dialog.
bool GroupOffered(int group);
// The entry to select for `size` (edit mode), else the default (or the entry
// of `displayCapacity` where the edition says so); -1 when none.
int SizeSelection(const RoomSizeList& list, int size);
// The name holds one of ' \ / : * ? " < > |.
bool HasSpecialCharacter(const std::string& name);

}  // namespace lobby_rules
