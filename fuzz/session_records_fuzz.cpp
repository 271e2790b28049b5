// Server replies read as the session's record lists: users, participants,
// rooms and groups, talk rights, positions, assignments, id-name groups, share
// states and the room state. Each reader must stay inside the bytes it is given.
#include <cstddef>
#include <cstdint>

#include "ConferenceRoomState.h"
#include "RoomRecords.h"
#include "SessionLists.h"
#include "UserRecords.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const char* body = reinterpret_cast<const char*>(data);
  const int length = static_cast<int>(size);
  UserRecord::Parse(body, length);
  ParticipantRecord::Parse(body, length);
  RoomRecord::Parse(body, length);
  GroupRecord::Parse(body, length);
  RoomList rooms;
  rooms.Parse(body, length);
  CTalkRightList talkRights;
  talkRights.Parse(body, length);
  CUserPositionList positions;
  positions.Parse(body, length);
  CUserAssignmentList assignments;
  assignments.Parse(body, length);
  CIdNameList groups;
  groups.ParseWith('^', '|', body, length);
  CShareStateList shares;
  shares.Parse(body, length);
  RoomState state;
  state.Parse(body, length);
  return 0;
}
