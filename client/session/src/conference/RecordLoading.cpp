// The record lists that fill themselves with a request of the server link:
// the room list (requests 91, 92 and 113), a room's extra information (500)
// and one edition's fake rooms (680).
#include <vector>

#include "GlobalSettings.h"
#include "RoomRecords.h"
#include "ServerLink.h"
#include "ServerPacket.h"
#include "SessionLists.h"

namespace {

// The edition that lists fake rooms.
constexpr int kSiteFakeRooms = 66;

// A reply buffer of the largest body.
struct ReplyBuffer {
  std::vector<char> bytes = std::vector<char>(kServerPacketMaxBody);
  int length = 0;
  char* data() { return bytes.data(); }
};

}  // namespace

bool CRoomList::Load() {
  ReplyBuffer reply;
  if (!TheServerLink().SendGroupListRequest(reply.data(), reply.length)) return false;
  SetGroups(reply.data(), reply.length);
  for (int i = 0; i < GetGroupCount(); ++i) {
    ReplyBuffer rooms;
    // A group whose rooms cannot be read stays empty; the next group follows.
    if (TheServerLink().SendGroupRoomsRequest(GetGroupNumberAt(i), rooms.data(), rooms.length)) {
      rooms_[static_cast<size_t>(i)]->Parse(rooms.data(), rooms.length);
    }
  }
  return true;
}

bool CRoomList::LoadGroupsOnly() {
  ReplyBuffer reply;
  if (!TheServerLink().SendGroupListRequest(reply.data(), reply.length)) return false;
  SetGroups(reply.data(), reply.length);
  return true;
}

bool CRoomList::ReloadGroup(int groupNumber) {
  RoomList* rooms = Rooms(groupNumber);
  if (!rooms) return false;
  ReplyBuffer reply;
  if (TheServerLink().SendGroupRoomsRequest(groupNumber, reply.data(), reply.length) && reply.length > 0) {
    rooms->Parse(reply.data(), reply.length);
  } else {
    rooms->Clear();
  }
  return true;
}

bool CRoomList::RefreshUserCount(int groupNumber, int roomNumber) {
  RoomList* rooms = RoomsOf(groupNumber, roomNumber);
  if (!rooms) return false;
  // The frame tells a failed request from a count of 0; a failure keeps the
  // count the list holds.
  const request::RequestRow* row = request::FindRow("SendRoomUserCountRequest");
  int count = 0;
  if (!row || !TheServerLink().Request(*row, {roomNumber}, {.numbers = {&count, nullptr}})) return false;
  return rooms->SetUserCount(roomNumber, count);
}

bool CRoomExtraInfo::Load(int room) {
  Clear();
  ReplyBuffer reply;
  if (!TheServerLink().SendCommand500Request(room, reply.data(), reply.length)) {
    roomNumber = room;
    return false;
  }
  return Parse(room, reply.data(), reply.length);
}

bool CFakeRoomList::Load() {
  if (TheSettings().GetSiteCode() != kSiteFakeRooms) return false;
  ReplyBuffer reply;
  if (!TheServerLink().SendCommand680Request(0, reply.data(), reply.length)) return false;
  Parse(reply.data(), reply.length);
  return true;
}
