// Groups, rooms, seat positions and room states of the test server: the
// group list (91) and its changes (550 to 552), room lists (92, 38), user
// counts (113), room creation, change and deletion (36, 45, 37; pushes 65,
// 66 and 67 to the other signed-in links with the room in field 0, the
// group in field 1 and a number, the room's kind, in field 2: the client
// reads the group only from a push of three fields), per-room guest records (500, 501), seat positions (26),
// stored room states (127, 114), the room frame rate (71) and the room lists
// of entry (571, 742, 851).
#include <cstdlib>
#include <string>
#include <vector>

#include "Families.h"
#include "FieldList.h"
#include "confserver/Model.h"

namespace confserver {

namespace {

// Answers the group and room requests from the model's shared directory. RegisterRoomFamily binds
// a lambda to each command number; a typical handler splits the request body into fields, looks up
// or changes the directory, and returns a status with or without a field list. Handlers hold no
// state of their own, so what one request stores is what the next one reads. Room creation, change
// and deletion update the directory first and then notify the other links. User counts are not
// stored but worked out from the connections when asked.
constexpr std::uint16_t kStatusFailed = 3;
constexpr std::uint16_t kStatusNoData = 100;
constexpr int kDefaultFrameRate = 5;

Reply Status(std::uint16_t status) { return Reply{status, {}}; }
Reply Fields(const std::vector<std::string>& fields) { return Reply{kServerStatusSuccess, BuildFieldList(fields)}; }
// A missing field and text that is not a number both give 0, so callers treat 0 as "no usable
// number" and need no separate length check. For example "12" gives 12, while "abc" or an index
// past the end gives 0.
int NumberAt(const std::vector<std::string>& f, size_t i) { return i < f.size() ? std::atoi(f[i].c_str()) : 0; }
std::string TextAt(const std::vector<std::string>& f, size_t i) { return i < f.size() ? f[i] : std::string(); }

// Recounted from the connections on each call, so there is no counter to keep in step when a link
// changes rooms or drops. The 0 stands where other callers pass the client to leave out.
int UsersIn(Model& model, int room) {
  int count = 0;
  for (int link : model.SignedInLinks(0))
    if (model.ConnectionOf(link).room == room) ++count;
  return count;
}

// The room record in the field order of the room lists.
std::string RoomRecordOf(Model& model, const RoomEntry& room) {
  // The record has twelve fields read by position: the owner fills fields 1 and 2, the user count
  // is field 9, and fields 3, 10 and 11 are empty. The empty ones must stay, or the fields behind
  // them would shift.
  return BuildFieldList({std::to_string(room.number), room.owner, room.owner, "", room.name,
                         std::to_string(room.lockKind), room.password, std::to_string(room.capacity),
                         std::to_string(room.kind), std::to_string(UsersIn(model, room.number)), "", ""});
}

// Call this once the room has its final values, since the push carries what the entry holds at
// that moment. The requesting client is left out because it gets the reply instead.
void PushRoomChange(Model& model, int client, std::uint16_t command, const RoomEntry& room) {
  for (int other : model.SignedInLinks(client))
    model.Push(other, command,
               BuildFieldList({std::to_string(room.number), std::to_string(room.group), std::to_string(room.kind)}));
}

}  // namespace

void RegisterRoomFamily(Model& model) {
  model.Register(91, [](Model& m, const Request&) -> std::optional<Reply> {
    // One field list per group, joined without a count; a directory with no groups gives success
    // with an empty body.
    std::string body;
    for (const GroupEntry& group : m.directory.groups)
      body += BuildFieldList({std::to_string(group.number), group.name, group.kind});
    return Reply{kServerStatusSuccess, body};
  });
  model.Register(92, [](Model& m, const Request& r) -> std::optional<Reply> {
    // An unknown group is not an error here: no room matches and the reply is success with an
    // empty body, unlike request 38, which fails on an unknown room.
    const int group = NumberAt(SplitFieldList(r.body), 0);
    std::string body;
    for (const RoomEntry& room : m.directory.rooms)
      if (room.group == group) body += RoomRecordOf(m, room);
    return Reply{kServerStatusSuccess, body};
  });
  model.Register(38, [](Model& m, const Request& r) -> std::optional<Reply> {
    const RoomEntry* room = m.directory.FindRoom(NumberAt(SplitFieldList(r.body), 0));
    if (!room) return Status(kStatusFailed);
    return Reply{kServerStatusSuccess, RoomRecordOf(m, *room)};
  });
  model.Register(113, [](Model& m, const Request& r) -> std::optional<Reply> {
    return Fields({std::to_string(UsersIn(m, NumberAt(SplitFieldList(r.body), 0)))});
  });
  model.Register(36, [](Model& m, const Request& r) -> std::optional<Reply> {
    const std::vector<std::string> f = SplitFieldList(r.body);
    // Eight fields cover indexes 0 to 7. Field 11, the wished room number, may be absent and then
    // reads as 0, which leads to a number being assigned below.
    if (f.size() < 8 || !m.directory.FindGroup(NumberAt(f, 0))) return Status(kStatusFailed);
    // The values are matched to the members of RoomEntry by position, not by name, so reordering
    // that struct would silently mix up numbers or texts here.
    RoomEntry room{NumberAt(f, 11), NumberAt(f, 0), TextAt(f, 3), TextAt(f, 1), NumberAt(f, 6), NumberAt(f, 4),
                   TextAt(f, 5), NumberAt(f, 7)};
    // A missing, non-positive or taken number is replaced by one above the highest in use. With
    // rooms 3 and 7, a wish for 7 gives 8 and a wish for 5 is kept; with no rooms the result is 1.
    if (room.number <= 0 || m.directory.FindRoom(room.number)) {
      room.number = 1;
      for (const RoomEntry& existing : m.directory.rooms) room.number = std::max(room.number, existing.number + 1);
    }
    m.directory.rooms.push_back(room);
    PushRoomChange(m, r.client, 65, room);
    return Fields({std::to_string(room.number)});
  });
  model.Register(45, [](Model& m, const Request& r) -> std::optional<Reply> {
    const std::vector<std::string> f = SplitFieldList(r.body);
    RoomEntry* room = m.directory.FindRoom(NumberAt(f, 1));
    // The length check must come before the direct accesses f[2] and f[4] below, which have no
    // fallback for a short body.
    if (!room || f.size() < 10) return Status(kStatusFailed);
    room->name = f[2];
    room->lockKind = NumberAt(f, 3);
    room->password = f[4];
    room->capacity = NumberAt(f, 5);
    room->kind = NumberAt(f, 6);
    PushRoomChange(m, r.client, 66, *room);
    return Status(kServerStatusSuccess);
  });
  model.Register(37, [](Model& m, const Request& r) -> std::optional<Reply> {
    const int number = NumberAt(SplitFieldList(r.body), 1);
    const RoomEntry* room = m.directory.FindRoom(number);
    if (!room) return Status(kStatusFailed);
    // Copied before the erase, because erasing from the list leaves the pointer unusable while the
    // push still needs the group and kind.
    const RoomEntry removed = *room;
    std::erase_if(m.directory.rooms, [&](const RoomEntry& entry) { return entry.number == number; });
    // Numbers can be given out again: with rooms 3 and 7, deleting 7 makes 4 the next assigned
    // number, and 7 can be asked for again. Dropping the state keeps a new room from answering
    // with the old one's.
    m.directory.roomStates.erase(number);
    PushRoomChange(m, r.client, 67, removed);
    return Status(kServerStatusSuccess);
  });
  model.Register(550, [](Model& m, const Request& r) -> std::optional<Reply> {
    const std::vector<std::string> f = SplitFieldList(r.body);
    int number = 1;
    for (const GroupEntry& group : m.directory.groups) number = std::max(number, group.number + 1);
    m.directory.groups.push_back({number, TextAt(f, 0), TextAt(f, 1)});
    return Fields({std::to_string(number)});
  });
  model.Register(551, [](Model& m, const Request& r) -> std::optional<Reply> {
    const std::vector<std::string> f = SplitFieldList(r.body);
    GroupEntry* group = m.directory.FindGroup(NumberAt(f, 0));
    if (!group) return Status(kStatusFailed);
    // Both values are replaced together, so a body without field 1 or 2 stores empty text rather
    // than keeping the old value.
    group->name = TextAt(f, 1);
    group->kind = TextAt(f, 2);
    return Status(kServerStatusSuccess);
  });
  model.Register(552, [](Model& m, const Request& r) -> std::optional<Reply> {
    const int number = NumberAt(SplitFieldList(r.body), 0);
    // Checked first because the erase alone would remove nothing for an unknown number and still
    // report success.
    if (!m.directory.FindGroup(number)) return Status(kStatusFailed);
    std::erase_if(m.directory.groups, [&](const GroupEntry& group) { return group.number == number; });
    std::erase_if(m.directory.rooms, [&](const RoomEntry& room) { return room.group == number; });
    return Status(kServerStatusSuccess);
  });
  model.Register(501, [](Model& m, const Request& r) -> std::optional<Reply> {
    const std::vector<std::string> f = SplitFieldList(r.body);
    // Stored already built, so request 500 can return it unchanged. A second record for the same
    // room replaces the first.
    m.directory.guestRecords[NumberAt(f, 0)] = BuildFieldList({TextAt(f, 0), TextAt(f, 1)});
    return Status(kServerStatusSuccess);
  });
  model.Register(500, [](Model& m, const Request& r) -> std::optional<Reply> {
    auto& records = m.directory.guestRecords;
    auto it = records.find(NumberAt(SplitFieldList(r.body), 0));
    if (it == records.end()) return Status(kStatusFailed);
    return Reply{kServerStatusSuccess, it->second};
  });
  // Seat positions: the users in the room in the order they entered, the
  // asking user after them.
  model.Register(26, [](Model& m, const Request& r) -> std::optional<Reply> {
    const int room = NumberAt(SplitFieldList(r.body), 0);
    const std::string asking = m.ConnectionOf(r.client).userId;
    std::string body;
    int position = 0;
    for (int link : m.SignedInLinks(r.client))
      if (m.ConnectionOf(link).room == room)
        body += BuildFieldList({m.ConnectionOf(link).userId, std::to_string(position++)});
    // The asking link was left out of the loop, so position now equals the number of others found:
    // with two others at 0 and 1, the asking user gets 2. A link without a user id is not listed.
    if (!asking.empty()) body += BuildFieldList({asking, std::to_string(position)});
    return Reply{kServerStatusSuccess, body};
  });
  model.Register(127, [](Model& m, const Request& r) -> std::optional<Reply> {
    auto it = m.directory.roomStates.find(NumberAt(SplitFieldList(r.body), 0));
    if (it == m.directory.roomStates.end()) return Status(kStatusNoData);
    return Reply{kServerStatusSuccess, it->second};
  });
  model.Register(114, [](Model& m, const Request& r) -> std::optional<Reply> {
    // Only the first separator splits the body; the rest is stored raw, separators included. "12",
    // 0x01, "abc", 0x02 stores "abc" and 0x02 for room 12.
    const size_t end = r.body.find_first_of(std::string_view("\x01\x02", 2));
    const int room = std::atoi(r.body.substr(0, end).c_str());
    // Must run before the store: with no separator, end + 1 wraps to 0 and the whole body would be
    // taken as the state.
    if (end == std::string::npos || room <= 0) return Status(kStatusFailed);
    m.directory.roomStates[room] = r.body.substr(end + 1);
    // The other members get the state behind two leading fields (writer, room).
    const std::string writer = m.ConnectionOf(r.client).userId;
    for (int link : m.SignedInLinks(r.client))
      if (m.ConnectionOf(link).room == room) m.Push(link, 128, writer + '\x01' + std::to_string(room) + '\x01' + r.body);
    return Status(kServerStatusSuccess);
  });
  model.Register(71, [](Model&, const Request&) -> std::optional<Reply> {
    return Fields({std::to_string(kDefaultFrameRate)});
  });
  // The last three requests read nothing and change nothing; 571 and 742 simply succeed, while 851
  // reports that there is no data.
  model.Register(571, [](Model&, const Request&) -> std::optional<Reply> { return Status(kServerStatusSuccess); });
  model.Register(742, [](Model&, const Request&) -> std::optional<Reply> { return Status(kServerStatusSuccess); });
  model.Register(851, [](Model&, const Request&) -> std::optional<Reply> { return Status(kStatusNoData); });
}

}  // namespace confserver
