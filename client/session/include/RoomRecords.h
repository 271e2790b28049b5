// The client's model of the conference server's rooms: RoomRecord of one room,
// RoomList of the rooms of one group, CGroupList of the groups and CRoomList,
// the one global model joining them; beside them the organiser candidates,
// a room's extra information and one edition's sub-room order. Every list
// reads its reply with the one record-list reader (RecordList.h) and owns its
// records. Used on the window thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct RoomRecord {
  int32_t roomNumber;   // field 0, the key
  char ownerId[50];     // field 1: the user who owns the room
  char secondId[50];    // field 2: company code or owner id, by edition
  char text1[40];       // field 3
  int32_t maxUsers;     // field 7
  int32_t currentUsers; // field 9; refreshed by request 113
  int32_t kind;         // field 8: 7 reservation room, 9 extra-group room
  char roomName[512];   // field 4
  int32_t lockKind;     // field 5
  char password[128];   // field 6
  char text2[260];      // field 10
  char text3[40];       // field 11

  static RoomRecord Parse(const char* record, int length);
  // Lock kinds 2 and 3 mark a private room; 1, 3 and 5 ask for the password;
  // 4 and 5 lock the room to its owner.
  bool IsPrivate() const { return lockKind == 2 || lockKind == 3; }
  bool AsksPassword() const { return lockKind == 1 || lockKind == 3 || lockKind == 5; }
  bool IsLockedToOwner() const { return lockKind == 4 || lockKind == 5; }
};

struct GroupRecord {
  int32_t groupNumber;  // field 0
  char name[512];       // field 1
  char kind[512];       // field 2; exactly "private" marks a private group

  static GroupRecord Parse(const char* record, int length);
  bool IsPrivate() const;
};

// The rooms of one group, in order; a room number may be listed twice
// (lookups find the first).
class RoomList {
 public:
  // Empties the list, then appends every record of the body.
  void Parse(const char* body, int length);
  void AddRecord(const char* record, int length);
  // Removes the first record of the room, then appends the parsed one.
  void ReplaceRoom(int roomNumber, const char* record, int length);
  void RemoveRoom(int roomNumber);
  void Clear() { records_.clear(); }
  int GetCount() const { return static_cast<int>(records_.size()); }
  bool CopyRoomByNumber(int roomNumber, RoomRecord& out) const;
  bool CopyRoomAt(int index, RoomRecord& out) const;
  // The first room whose owner id equals the text exactly.
  bool CopyRoomByOwner(const char* ownerId, RoomRecord& out) const;
  // The room's owner id equals the id exactly (letter case counts).
  bool IsOwnedBy(int roomNumber, const char* userId) const;
  bool IsPrivate(int roomNumber) const;
  std::string GetOwnerId(int roomNumber) const;
  std::string GetRoomName(int roomNumber) const;
  int GetMaxUsers(int roomNumber) const;
  bool SetUserCount(int roomNumber, int count);
  bool SetMaxUsers(int roomNumber, int value);
  int GetRoomNumberAt(int index) const;
  bool Contains(int roomNumber) const { return Find(roomNumber) != nullptr; }

 private:
  const RoomRecord* Find(int roomNumber) const;
  RoomRecord* Find(int roomNumber);
  std::vector<std::unique_ptr<RoomRecord>> records_;
};

class CGroupList {
 public:
  // Empties the list, then appends every record of the body.
  void Parse(const char* body, int length);
  void Clear() { records_.clear(); }
  int GetCount() const { return static_cast<int>(records_.size()); }
  bool GetGroupAt(int index, int& groupNumber, std::string& name) const;
  const GroupRecord* Find(int groupNumber) const;
  // The group number at the index, 0 out of range.
  int GetGroupIdAt(int index) const;
  std::string GetNameAt(int index) const;
  // Index of the group, -1 when it is not listed.
  int IndexOf(int groupNumber) const;

 private:
  const GroupRecord* At(int index) const;
  std::vector<std::unique_ptr<GroupRecord>> records_;
};

// The groups and, in the same order, one room list per group. A group number
// that is not listed makes every operation answer false, 0, null or "" and
// change nothing.
class CRoomList {
 public:
  // Request 91 for the groups (false when it fails), then request 92 for the
  // rooms of each group in order; a failed room request leaves that group
  // without rooms. True once the groups were read.
  bool Load();
  // Request 91; one empty room list per group (the sign-in adds the rooms).
  bool LoadGroupsOnly();
  // Request 92 for the group: a reply with a body replaces its rooms, a failed
  // request or an empty body empties them. True whenever the group is listed.
  bool ReloadGroup(int groupNumber);
  // Request 113 for the room's user count (group 0: found by the room); the
  // count is stored only when the request succeeded.
  bool RefreshUserCount(int groupNumber, int roomNumber);

  // The groups from a reply of request 91, each with an empty room list.
  void SetGroups(const char* body, int length);
  // The rooms of one group from a room-list reply; false for an unknown group.
  bool SetGroupRooms(int groupNumber, const char* body, int length);
  void Clear();
  int GetGroupCount() const { return groups_.GetCount(); }
  bool GetGroupAt(int index, int& groupNumber, std::string& name) const;
  const GroupRecord* FindGroup(int groupNumber) const { return groups_.Find(groupNumber); }
  int GetGroupNumberAt(int index) const { return groups_.GetGroupIdAt(index); }
  // The first group whose rooms hold the room; 0 when none.
  int GetGroupOfRoom(int roomNumber) const;
  bool IsGroupPrivate(int groupNumber) const;
  int GetRoomCount(int groupNumber) const;
  bool GetRoomAtInGroup(int groupNumber, int index, RoomRecord& out) const;
  bool GetRoom(int groupNumber, int roomNumber, RoomRecord& out) const;
  bool AddRoomRecord(int groupNumber, const char* record, int length);
  bool ReplaceRoom(int groupNumber, int roomNumber, const char* record, int length);
  bool IsOwnedBy(int groupNumber, int roomNumber, const char* userId) const;
  bool IsRoomPrivate(int groupNumber, int roomNumber) const;
  std::string GetOwnerId(int groupNumber, int roomNumber) const;
  int GetMaxUsers(int groupNumber, int roomNumber) const;
  std::string GetRoomNameIn(int groupNumber, int roomNumber) const;
  // The room's name from the first group that holds it; "" when none.
  std::string GetRoomName(int roomNumber) const;
  // Group 0: the group is found by the room.
  bool SetMaxUsers(int groupNumber, int roomNumber, int value);

 private:
  RoomList* Rooms(int groupNumber);
  const RoomList* Rooms(int groupNumber) const;
  // The group's rooms, or the rooms of the first group holding the room when
  // the group number is 0.
  RoomList* RoomsOf(int groupNumber, int roomNumber);

  CGroupList groups_;
  std::vector<std::unique_ptr<RoomList>> rooms_;
};

// The one room list of the client.
CRoomList& TheRoomList();

struct OrganiserRecord {
  char userId[50];  // field 0
  char name[52];    // field 1
};

// Organiser candidates of the room creation dialog (request 681): an id
// listed again replaces its old record, which moves to the end.
class COrganiserList {
 public:
  void Parse(const char* body, int length);
  int GetCount() const { return static_cast<int>(records_.size()); }
  const OrganiserRecord* GetAt(int index) const;
  std::string GetNameAt(int index) const;
  std::string GetName(const char* userId) const;
  bool Contains(const char* userId) const;
  void Remove(const char* userId);

 private:
  std::vector<std::unique_ptr<OrganiserRecord>> records_;
};

// A room's extra information (request 500): a number and five texts.
class CRoomExtraInfo {
 public:
  static constexpr int kTextCount = 5;

  // Clears the record, asks request 500 for the room and reads the reply;
  // false when the request fails or the reply is too short.
  bool Load(int roomNumber);
  // Reads a reply for the room: field 0 the number, fields 1 to 5 the texts;
  // false with fewer than 6 fields.
  bool Parse(int roomNumber, const char* body, int length);
  void Clear();

  int roomNumber = 0;
  // Room entry keeps it as the room's layout base.
  int number = 0;
  std::string texts[kTextCount];
};

struct SubRoomOrderRecord {
  int32_t roomNumber;  // field 0
  int32_t number;      // field 1
};

// The order of one edition's sub-room view (request 796).
class CSubRoomOrderList {
 public:
  void Parse(const char* body, int length);
  int GetCount() const { return static_cast<int>(records_.size()); }
  const SubRoomOrderRecord* GetAt(int index) const;

 private:
  std::vector<SubRoomOrderRecord> records_;
};
