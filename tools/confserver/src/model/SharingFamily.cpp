// Application sharing on the test server, one state per room: request 431
// (room, "id|width|height|", "Sharing" or "None") from a member of the room
// about himself stores it and pushes 433 (user, "", room, screen, state) to
// the room's other members; request 430 (room) answers the screen and the
// state, or an empty body while the room never had a sharer. "None" from
// another member leaves a running sharer alone, and a sharer who is no longer
// in the room is answered as "None".
#include <cstdlib>
#include <string>
#include <vector>

#include "Families.h"
#include "FieldList.h"
#include "confserver/Model.h"

namespace confserver {

namespace {

constexpr std::uint16_t kStatusFailed = 3;
constexpr std::uint16_t kSharingPush = 433;

bool InRoom(Model& model, const std::string& userId, int room) {
  for (int link : model.SignedInLinks(-1)) {
    const Connection& c = model.ConnectionOf(link);
    if (c.room == room && SameUserId(c.userId, userId)) return true;
  }
  return false;
}

std::optional<Reply> StoreSharingState(Model& model, const Request& request) {
  const std::vector<std::string> f = SplitFieldList(request.body);
  const Connection& sender = model.ConnectionOf(request.client);
  const int room = f.empty() ? 0 : std::atoi(f[0].c_str());
  const std::string screen = f.size() > 1 ? f[1] : "";
  const std::string state = f.size() > 2 ? f[2] : "";
  const std::string userId = screen.substr(0, screen.find('|'));
  if (room <= 0 || sender.room != room || sender.userId.empty() || !SameUserId(userId, sender.userId) ||
      (state != "Sharing" && state != "None")) {
    model.Log("431 refused: not the sender's own state in his room");
    return Reply{kStatusFailed, {}};
  }
  const auto current = model.sharing.find(room);
  const bool otherSharer = current != model.sharing.end() && current->second.state == "Sharing" &&
                           !SameUserId(current->second.userId, userId) && InRoom(model, current->second.userId, room);
  if (state == "None" && otherSharer) return Reply{kServerStatusSuccess, {}};
  model.sharing[room] = {userId, screen, state};
  for (int link : model.SignedInLinks(request.client))
    if (model.ConnectionOf(link).room == room)
      model.Push(link, kSharingPush, BuildFieldList({userId, "", std::to_string(room), screen, state}));
  return Reply{kServerStatusSuccess, {}};
}

std::optional<Reply> AnswerSharingState(Model& model, const Request& request) {
  const std::vector<std::string> f = SplitFieldList(request.body);
  const int room = f.empty() ? 0 : std::atoi(f[0].c_str());
  const auto found = model.sharing.find(room);
  if (found == model.sharing.end()) return Reply{kServerStatusSuccess, {}};
  Model::SharingState& s = found->second;
  if (s.state == "Sharing" && !InRoom(model, s.userId, room)) s.state = "None";
  return Reply{kServerStatusSuccess, BuildFieldList({s.screen, s.state})};
}

}  // namespace

void RegisterSharingFamily(Model& model) {
  model.Register(430, AnswerSharingState);
  model.Register(431, StoreSharingState);
}

}  // namespace confserver
