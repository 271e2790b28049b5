// Who is in a room, as the test server tells it: participant records (175 by
// room, 176 by user; the role of request 124, the arrival time as the talk
// queue's key), the room users' media numbers (410 stores, 412 lists), screen
// sizes (751 stores, 750 answers), the room confirmation (46), and the talk
// rights (319 lists, 320 and 321 grant and withdraw with pushes 323 and 324,
// 322 withdraws all with push 325, 542 hands the right over); the pushes go
// to the links in the room. A talk number is the room number, plus 5000 for
// the second list.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "Families.h"
#include "FieldList.h"
#include "confserver/Model.h"

namespace confserver {

namespace {

constexpr std::uint16_t kStatusFailed = 3;
constexpr std::uint16_t kStatusNoData = 100;
constexpr int kSecondListBase = 5000;
constexpr std::size_t kMediaNumbers = 13;

Reply Status(std::uint16_t status) { return Reply{status, {}}; }
// A missing field and a text that is no number both read as 0, which the handlers for rooms and
// talk numbers treat as no room.
int NumberAt(const std::vector<std::string>& f, std::size_t index) {
  return index < f.size() ? std::atoi(f[index].c_str()) : 0;
}
std::string TextAt(const std::vector<std::string>& f, std::size_t index) { return index < f.size() ? f[index] : ""; }
// 101 and 5101 both lead to room 101.
int RoomOfTalkNumber(int talkNumber) { return talkNumber >= kSecondListBase ? talkNumber - kSecondListBase : talkNumber; }

// Every link in the room, the asking one included, in link order.
std::vector<int> LinksInRoom(Model& model, int room) {
  // A link outside a room has room 0, so the test for a positive room keeps a request for room 0
  // from collecting those links.
  std::vector<int> links;
  for (int link : model.SignedInLinks(-1))
    if (room > 0 && model.ConnectionOf(link).room == room) links.push_back(link);
  return links;
}

// One participant record (seventeen fields).
std::string ParticipantRecord(Model& model, const Connection& c) {
  // What the link itself holds comes first and the directory fills the gaps; without an alias in
  // either place the user id is shown.
  std::string role = c.role;
  std::string alias = c.alias.empty() ? c.userId : c.alias;
  if (const UserEntry* user = model.directory.FindUser(c.userId)) {
    if (role.empty()) role = user->role;
    if (c.alias.empty() && !user->alias.empty()) alias = user->alias;
  }
  // Receivers tell the fields apart by position, so the fixed ones have to stay: counted from 0,
  // the role is field 10 and the entry time field 16.
  return BuildFieldList({c.userId, "N", alias, "N", "Y", "N", "N", "N", "", "", role, "", "0", "", "", "0", c.enteredAt});
}

void PushToRoom(Model& model, int room, std::uint16_t command, const std::string& body) {
  for (int link : LinksInRoom(model, room)) model.Push(link, command, body);
}

// Rights are stored under the full talk number, while the push goes to the room behind it.
// Granting 5101 to "ann" changes list 5101 and sends room 101 the fields 101, 5101 and "ann". The
// user need not be signed in or in the room.
std::optional<Reply> ChangeTalkRight(Model& model, const Request& r, bool grant) {
  const std::vector<std::string> f = SplitFieldList(r.body);
  const int talkNumber = NumberAt(f, 0);
  const std::string userId = TextAt(f, 1);
  if (talkNumber <= 0 || userId.empty()) return Status(kStatusFailed);
  std::vector<std::string>& holders = model.talkRights[talkNumber];
  const auto listed = std::find_if(holders.begin(), holders.end(), [&](const std::string& id) { return SameUserId(id, userId); });
  // A repeated grant adds no second entry, and withdrawing from a user who is not listed changes
  // nothing. The push and the success status follow in both cases.
  if (grant && listed == holders.end()) holders.push_back(userId);
  if (!grant && listed != holders.end()) holders.erase(listed);
  PushToRoom(model, RoomOfTalkNumber(talkNumber), grant ? 323 : 324,
             BuildFieldList({std::to_string(RoomOfTalkNumber(talkNumber)), std::to_string(talkNumber), userId}));
  return Status(kServerStatusSuccess);
}

}  // namespace

// Goes to signed-in links in all rooms, not just the one left. Both the leave request and a closed
// link end here; the room is passed in because the connection no longer holds it by then.
void PushRoomLeft(Model& model, int client, const std::string& userId, int room) {
  for (int other : model.SignedInLinks(client)) model.Push(other, 56, BuildFieldList({userId, std::to_string(room)}));
}

void RegisterPresenceFamily(Model& model) {
  model.Register(46, [](Model&, const Request&) -> std::optional<Reply> { return Status(kServerStatusSuccess); });
  model.Register(175, [](Model& m, const Request& r) -> std::optional<Reply> {
    std::string body;
    // An unknown or empty room gives success with an empty body, unlike 176, which answers status
    // 100 when it finds no one.
    for (int link : LinksInRoom(m, NumberAt(SplitFieldList(r.body), 0))) body += ParticipantRecord(m, m.ConnectionOf(link));
    return Reply{kServerStatusSuccess, body};
  });
  model.Register(176, [](Model& m, const Request& r) -> std::optional<Reply> {
    // Returns in the first pass: a user signed in on several links is described by the first of
    // them.
    for (int link : m.LinksOf(TextAt(SplitFieldList(r.body), 0), -1))
      return Reply{kServerStatusSuccess, ParticipantRecord(m, m.ConnectionOf(link))};
    return Status(kStatusNoData);
  });
  model.Register(410, [](Model& m, const Request& r) -> std::optional<Reply> {
    const std::vector<std::string> f = SplitFieldList(r.body);
    Connection& c = m.ConnectionOf(r.client);
    // Field 0 is skipped and the thirteen numbers follow it, so at least fourteen fields are
    // needed; further ones are ignored.
    if (c.userId.empty() || f.size() < 1 + kMediaNumbers) return Status(kStatusFailed);
    c.media.assign(f.begin() + 1, f.begin() + 1 + kMediaNumbers);
    return Status(kServerStatusSuccess);
  });
  model.Register(412, [](Model& m, const Request& r) -> std::optional<Reply> {
    std::string body;
    for (int link : LinksInRoom(m, NumberAt(SplitFieldList(r.body), 0))) {
      const Connection& c = m.ConnectionOf(link);
      std::vector<std::string> fields{c.userId};
      // A link that has stored no numbers is filled up with "0", so the record keeps its fourteen
      // fields.
      for (std::size_t i = 0; i < kMediaNumbers; ++i) fields.push_back(i < c.media.size() ? c.media[i] : "0");
      body += BuildFieldList(fields);
    }
    return Reply{kServerStatusSuccess, body};
  });
  model.Register(751, [](Model& m, const Request& r) -> std::optional<Reply> {
    const std::vector<std::string> f = SplitFieldList(r.body);
    Connection& c = m.ConnectionOf(r.client);
    if (c.userId.empty()) return Status(kStatusFailed);
    // A missing or unreadable size is stored as 0 and still answered with success.
    c.screenWidth = NumberAt(f, 0);
    c.screenHeight = NumberAt(f, 1);
    return Status(kServerStatusSuccess);
  });
  model.Register(750, [](Model& m, const Request& r) -> std::optional<Reply> {
    // As in 176, the first link of the user answers for all of them.
    for (int link : m.LinksOf(TextAt(SplitFieldList(r.body), 0), -1)) {
      const Connection& c = m.ConnectionOf(link);
      return Reply{kServerStatusSuccess, BuildFieldList({std::to_string(c.screenWidth), std::to_string(c.screenHeight),
                                                         "0", "0", "0", "", "", "", "", ""})};
    }
    return Status(kStatusNoData);
  });
  model.Register(319, [](Model& m, const Request& r) -> std::optional<Reply> {
    std::string body;
    // The lookup uses the full talk number, so 101 and 5101 are separate lists. A number not used
    // before gets an empty list and thus an empty body.
    for (const std::string& id : m.talkRights[NumberAt(SplitFieldList(r.body), 0)]) body += BuildFieldList({id});
    return Reply{kServerStatusSuccess, body};
  });
  model.Register(320, [](Model& m, const Request& r) { return ChangeTalkRight(m, r, true); });
  model.Register(321, [](Model& m, const Request& r) { return ChangeTalkRight(m, r, false); });
  model.Register(322, [](Model& m, const Request& r) -> std::optional<Reply> {
    // This is a talk number, despite the variable's name: 5101 clears the second list of room 101
    // and leaves the first as it is.
    const int room = NumberAt(SplitFieldList(r.body), 0);
    if (room <= 0) return Status(kStatusFailed);
    m.talkRights[room].clear();
    PushToRoom(m, RoomOfTalkNumber(room), 325, BuildFieldList({std::to_string(RoomOfTalkNumber(room)), std::to_string(room)}));
    return Status(kServerStatusSuccess);
  });
  // The talk queue hands the right over: the user holds it alone.
  model.Register(542, [](Model& m, const Request& r) -> std::optional<Reply> {
    const std::string userId = TextAt(SplitFieldList(r.body), 0);
    const Connection& asking = m.ConnectionOf(r.client);
    if (userId.empty() || asking.room <= 0) return Status(kStatusFailed);
    // The key is the plain room number, so the hand-over touches the first list and not the one at
    // 5000 plus the room.
    std::vector<std::string>& holders = m.talkRights[asking.room];
    // The withdrawals go out while the old list is still there to read, and before the grant. If
    // "ann" and "bob" hold the right and "bob" gets it, the room sees 324 for "ann", 324 for
    // "bob", then 323 for "bob", so he ends up as holder.
    for (const std::string& id : holders)
      PushToRoom(m, asking.room, 324, BuildFieldList({std::to_string(asking.room), std::to_string(asking.room), id}));
    holders = {userId};
    PushToRoom(m, asking.room, 323, BuildFieldList({std::to_string(asking.room), std::to_string(asking.room), userId}));
    return Status(kServerStatusSuccess);
  });
}

}  // namespace confserver
