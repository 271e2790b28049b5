/*
 * Turns text replies about groups, rooms, organisers and sub-room order into in-memory lists and
 * answers lookups on them. Each reply body is split by ForEachRecord, and RecordFields then reads
 * one record by field position. CRoomList joins the group list to one RoomList per group by shared
 * index, so SetGroups has to run before SetGroupRooms or any call that names a group. Lookups that
 * find nothing return null, false, zero or an empty string instead of failing loudly, and the
 * copying getters then leave their output arguments untouched.
 */
#include "RoomRecords.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "OwnedRecords.h"
#include "RecordList.h"
#include "UserIdentity.h"

// Field positions follow the wire order, not the member order: 7 is maxUsers, 8 is kind and 9 is
// currentUsers, though they are read here as 7, 9, 8. Changing an index moves a value into the
// wrong member without any compile error.
RoomRecord RoomRecord::Parse(const char* record, int length) {
  RoomRecord r{};
  const RecordFields f(record, length);
  r.roomNumber = f.Number(0);
  f.CopyText(1, r.ownerId);
  f.CopyText(2, r.secondId);
  f.CopyText(3, r.text1);
  r.maxUsers = f.Number(7);
  r.currentUsers = f.Number(9);
  r.kind = f.Number(8);
  f.CopyText(4, r.roomName);
  r.lockKind = f.Number(5);
  f.CopyText(6, r.password);
  f.CopyText(10, r.text2);
  f.CopyText(11, r.text3);
  return r;
}

GroupRecord GroupRecord::Parse(const char* record, int length) {
  GroupRecord r{};
  const RecordFields f(record, length);
  r.groupNumber = f.Number(0);
  f.CopyText(1, r.name);
  f.CopyText(2, r.kind);
  return r;
}

// The match is exact and case-sensitive: "private" counts, while "Private" or an empty kind does
// not.
bool GroupRecord::IsPrivate() const { return std::strcmp(kind, "private") == 0; }

// --- RoomList ------------------------------------------------------------------

void RoomList::Parse(const char* body, int length) {
  Clear();
  ForEachRecord(body, length, [this](const char* record, int bytes) { AddRecord(record, bytes); });
}

// Appends without looking for an existing room of the same number. Should two share a number, Find
// and RemoveRoom act on the earlier one.
void RoomList::AddRecord(const char* record, int length) {
  records_.push_back(std::make_unique<RoomRecord>(RoomRecord::Parse(record, length)));
}

// The new record goes to the end, so indexes shift: replacing room 5 in 5, 7, 9 gives 7, 9, 5. A
// room that is not listed yet is simply added. The number inside the record is not compared with
// roomNumber.
void RoomList::ReplaceRoom(int roomNumber, const char* record, int length) {
  RemoveRoom(roomNumber);
  AddRecord(record, length);
}

void RoomList::RemoveRoom(int roomNumber) {
  const auto it = std::find_if(records_.begin(), records_.end(), [&](const auto& r) { return r->roomNumber == roomNumber; });
  if (it != records_.end()) records_.erase(it);
}

// The pointer refers to the list's own record. Each record has its own allocation, so adding
// others does not move it, but removing or replacing this room, or parsing again, leaves the
// pointer dangling.
const RoomRecord* RoomList::Find(int roomNumber) const {
  for (const auto& r : records_) {
    if (r->roomNumber == roomNumber) return r.get();
  }
  return nullptr;
}

// The const_cast only takes off the const that as_const put on to pick the const overload; the
// list itself is not const here.
RoomRecord* RoomList::Find(int roomNumber) { return const_cast<RoomRecord*>(std::as_const(*this).Find(roomNumber)); }

bool RoomList::CopyRoomByNumber(int roomNumber, RoomRecord& out) const {
  const RoomRecord* room = Find(roomNumber);
  if (room) out = *room;
  return room != nullptr;
}

bool RoomList::CopyRoomAt(int index, RoomRecord& out) const {
  if (index < 0 || index >= GetCount()) return false;
  out = *records_[static_cast<size_t>(index)];
  return true;
}

// Returns the first room in list order, so an owner with several rooms gets only the earliest. A
// null ownerId is compared as an empty string, because strcmp must not receive null.
bool RoomList::CopyRoomByOwner(const char* ownerId, RoomRecord& out) const {
  for (const auto& r : records_) {
    if (std::strcmp(r->ownerId, ownerId ? ownerId : "") == 0) {
      out = *r;
      return true;
    }
  }
  return false;
}

bool RoomList::IsOwnedBy(int roomNumber, const char* userId) const {
  const RoomRecord* room = Find(roomNumber);
  return room && std::strcmp(room->ownerId, userId ? userId : "") == 0;
}

// False means either that the room is not private or that this list does not hold it.
bool RoomList::IsPrivate(int roomNumber) const {
  const RoomRecord* room = Find(roomNumber);
  return room && room->IsPrivate();
}

std::string RoomList::GetOwnerId(int roomNumber) const {
  const RoomRecord* room = Find(roomNumber);
  return room ? room->ownerId : "";
}

std::string RoomList::GetRoomName(int roomNumber) const {
  const RoomRecord* room = Find(roomNumber);
  return room ? room->roomName : "";
}

int RoomList::GetMaxUsers(int roomNumber) const {
  const RoomRecord* room = Find(roomNumber);
  return room ? room->maxUsers : 0;
}

// Changes only the local copy, and the count is stored as given, with no comparison against
// maxUsers.
bool RoomList::SetUserCount(int roomNumber, int count) {
  RoomRecord* room = Find(roomNumber);
  if (room) room->currentUsers = count;
  return room != nullptr;
}

bool RoomList::SetMaxUsers(int roomNumber, int value) {
  RoomRecord* room = Find(roomNumber);
  if (room) room->maxUsers = value;
  return room != nullptr;
}

// An index outside the list gives 0, the same value used elsewhere for no room or group found.
int RoomList::GetRoomNumberAt(int index) const {
  return index >= 0 && index < GetCount() ? records_[static_cast<size_t>(index)]->roomNumber : 0;
}

// --- CGroupList ----------------------------------------------------------------

void CGroupList::Parse(const char* body, int length) {
  Clear();
  ForEachRecord(body, length, [this](const char* record, int bytes) {
    records_.push_back(std::make_unique<GroupRecord>(GroupRecord::Parse(record, bytes)));
  });
}

const GroupRecord* CGroupList::At(int index) const { return owned_records::RecordAt(records_, index); }

bool CGroupList::GetGroupAt(int index, int& groupNumber, std::string& name) const {
  const GroupRecord* group = At(index);
  if (!group) return false;
  groupNumber = group->groupNumber;
  name = group->name;
  return true;
}

const GroupRecord* CGroupList::Find(int groupNumber) const { return At(IndexOf(groupNumber)); }

int CGroupList::GetGroupIdAt(int index) const {
  const GroupRecord* group = At(index);
  return group ? group->groupNumber : 0;
}

std::string CGroupList::GetNameAt(int index) const {
  const GroupRecord* group = At(index);
  return group ? group->name : "";
}

int CGroupList::IndexOf(int groupNumber) const {
  for (int i = 0; i < GetCount(); ++i) {
    if (records_[static_cast<size_t>(i)]->groupNumber == groupNumber) return i;
  }
  return -1;
}

// --- CRoomList -----------------------------------------------------------------

void CRoomList::SetGroups(const char* body, int length) {
  Clear();
  groups_.Parse(body, length);
  for (int i = 0; i < groups_.GetCount(); ++i) rooms_.push_back(std::make_unique<RoomList>());
}

bool CRoomList::SetGroupRooms(int groupNumber, const char* body, int length) {
  RoomList* rooms = Rooms(groupNumber);
  if (rooms) rooms->Parse(body, length);
  return rooms != nullptr;
}

// Both containers are emptied together, since an index is only meaningful while they describe the
// same groups.
void CRoomList::Clear() {
  rooms_.clear();
  groups_.Clear();
}

bool CRoomList::GetGroupAt(int index, int& groupNumber, std::string& name) const {
  return groups_.GetGroupAt(index, groupNumber, name);
}

RoomList* CRoomList::Rooms(int groupNumber) { return const_cast<RoomList*>(std::as_const(*this).Rooms(groupNumber)); }

// Translates the group number into its index in groups_ and uses that index in rooms_. The upper
// bound check covers a group that has no matching room list.
const RoomList* CRoomList::Rooms(int groupNumber) const {
  const int index = groups_.IndexOf(groupNumber);
  return index < 0 || index >= static_cast<int>(rooms_.size()) ? nullptr : rooms_[static_cast<size_t>(index)].get();
}

// A groupNumber of 0 means the caller does not know the group, so the group is searched for by
// room. If no group holds the room, the search also gives 0 and the result is null unless a group
// really has number 0.
RoomList* CRoomList::RoomsOf(int groupNumber, int roomNumber) {
  return Rooms(groupNumber != 0 ? groupNumber : GetGroupOfRoom(roomNumber));
}

// Scans the groups in order and returns the first whose list contains the room, mapping the index
// back to a group number. The cost grows with the number of all loaded rooms.
int CRoomList::GetGroupOfRoom(int roomNumber) const {
  for (size_t i = 0; i < rooms_.size(); ++i) {
    if (rooms_[i]->Contains(roomNumber)) return groups_.GetGroupIdAt(static_cast<int>(i));
  }
  return 0;
}

bool CRoomList::IsGroupPrivate(int groupNumber) const {
  const GroupRecord* group = groups_.Find(groupNumber);
  return group && group->IsPrivate();
}

// Zero covers both an unknown group and a known one whose rooms are empty or not loaded yet.
int CRoomList::GetRoomCount(int groupNumber) const {
  const RoomList* rooms = Rooms(groupNumber);
  return rooms ? rooms->GetCount() : 0;
}

bool CRoomList::GetRoomAtInGroup(int groupNumber, int index, RoomRecord& out) const {
  const RoomList* rooms = Rooms(groupNumber);
  return rooms && rooms->CopyRoomAt(index, out);
}

bool CRoomList::GetRoom(int groupNumber, int roomNumber, RoomRecord& out) const {
  const RoomList* rooms = Rooms(groupNumber);
  return rooms && rooms->CopyRoomByNumber(roomNumber, out);
}

// True says only that the group exists; the record's content is not checked.
bool CRoomList::AddRoomRecord(int groupNumber, const char* record, int length) {
  RoomList* rooms = Rooms(groupNumber);
  if (rooms) rooms->AddRecord(record, length);
  return rooms != nullptr;
}

bool CRoomList::ReplaceRoom(int groupNumber, int roomNumber, const char* record, int length) {
  RoomList* rooms = Rooms(groupNumber);
  if (rooms) rooms->ReplaceRoom(roomNumber, record, length);
  return rooms != nullptr;
}

bool CRoomList::IsOwnedBy(int groupNumber, int roomNumber, const char* userId) const {
  const RoomList* rooms = Rooms(groupNumber);
  return rooms && rooms->IsOwnedBy(roomNumber, userId);
}

bool CRoomList::IsRoomPrivate(int groupNumber, int roomNumber) const {
  const RoomList* rooms = Rooms(groupNumber);
  return rooms && rooms->IsPrivate(roomNumber);
}

std::string CRoomList::GetOwnerId(int groupNumber, int roomNumber) const {
  const RoomList* rooms = Rooms(groupNumber);
  return rooms ? rooms->GetOwnerId(roomNumber) : "";
}

int CRoomList::GetMaxUsers(int groupNumber, int roomNumber) const {
  const RoomList* rooms = Rooms(groupNumber);
  return rooms ? rooms->GetMaxUsers(roomNumber) : 0;
}

std::string CRoomList::GetRoomNameIn(int groupNumber, int roomNumber) const {
  const RoomList* rooms = Rooms(groupNumber);
  return rooms ? rooms->GetRoomName(roomNumber) : "";
}

// Looks the room up across all groups, so no group number is needed; 0 from the search stands for
// not found and yields an empty name.
std::string CRoomList::GetRoomName(int roomNumber) const {
  const int group = GetGroupOfRoom(roomNumber);
  return group != 0 ? GetRoomNameIn(group, roomNumber) : "";
}

// Accepts group 0 through RoomsOf, whereas GetMaxUsers passes its group number straight to Rooms
// and needs the real one.
bool CRoomList::SetMaxUsers(int groupNumber, int roomNumber, int value) {
  RoomList* rooms = RoomsOf(groupNumber, roomNumber);
  return rooms && rooms->SetMaxUsers(roomNumber, value);
}

// One list for the whole process, built on the first call and shared by every caller through the
// reference.
CRoomList& TheRoomList() {
  static CRoomList list;
  return list;
}

// --- COrganiserList ------------------------------------------------------------

void COrganiserList::Parse(const char* body, int length) {
  records_.clear();
  ForEachRecord(body, length, [this](const char* record, int bytes) {
    auto organiser = std::make_unique<OrganiserRecord>();
    *organiser = {};
    const RecordFields f(record, bytes);
    f.CopyText(0, organiser->userId);
    f.CopyText(1, organiser->name);
    // Earlier entries with this userId go before the new one is added, so the last record wins and
    // takes the later place: ids A, B, A end up as B, A.
    owned_records::RemoveAllOfId(records_, organiser->userId);
    records_.push_back(std::move(organiser));
  });
}

const OrganiserRecord* COrganiserList::GetAt(int index) const { return owned_records::RecordAt(records_, index); }

std::string COrganiserList::GetNameAt(int index) const {
  const OrganiserRecord* organiser = GetAt(index);
  return organiser ? organiser->name : "";
}

std::string COrganiserList::GetName(const char* userId) const {
  const OrganiserRecord* organiser = owned_records::FindPointerById(records_, userId);
  return organiser ? organiser->name : "";
}

bool COrganiserList::Contains(const char* userId) const {
  return owned_records::FindPointerById(records_, userId) != nullptr;
}

void COrganiserList::Remove(const char* userId) {
  const auto it = owned_records::FindById(records_, userId);
  if (it != records_.end()) records_.erase(it);
}

// --- CRoomExtraInfo ------------------------------------------------------------

void CRoomExtraInfo::Clear() {
  roomNumber = 0;
  number = 0;
  for (std::string& text : texts) text.clear();
}

// The body is read as a single record here, without ForEachRecord. It needs one number and
// kTextCount texts; with fewer fields the result is false, roomNumber is already set to the new
// room, and number and texts stay cleared, so nothing of the previous room survives.
bool CRoomExtraInfo::Parse(int room, const char* body, int length) {
  Clear();
  roomNumber = room;
  const RecordFields f(body, length);
  if (f.Count() < 1 + kTextCount) return false;
  number = f.Number(0);
  for (int i = 0; i < kTextCount; ++i) texts[i] = f.Text(1 + i);
  return true;
}

// --- CSubRoomOrderList ---------------------------------------------------------

void CSubRoomOrderList::Parse(const char* body, int length) {
  // Records are held by value in reply order, and repeated room numbers are all kept.
  records_.clear();
  ForEachRecord(body, length, [this](const char* record, int bytes) {
    const RecordFields f(record, bytes);
    records_.push_back({.roomNumber = f.Number(0), .number = f.Number(1)});
  });
}

// Points into the list's own storage, so the pointer must not be kept across another Parse.
const SubRoomOrderRecord* CSubRoomOrderList::GetAt(int index) const {
  return index >= 0 && index < GetCount() ? &records_[static_cast<size_t>(index)] : nullptr;
}
