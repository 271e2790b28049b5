// What the lobby asks of the test server beyond the room lists: the owner of
// a room (540: the owner id in field 0, status 3 for an unknown room) and the
// display order of a group's rooms (796: one record per room, its number and
// its position from 0, in the order request 797 stored, else the directory's
// order; status 100 for a group without rooms). Request 797 stores the order
// text of the lobby: "room, byte 3, position, byte 4" per tile (status 3 for
// a malformed text). Requests 72, 503 and 761 are answered with success.
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "Families.h"
#include "FieldList.h"
#include "confserver/Model.h"

namespace confserver {

namespace {

constexpr std::uint16_t kStatusFailed = 3;
constexpr std::uint16_t kStatusNoData = 100;

int FirstNumber(const Request& request) {
  const std::vector<std::string> f = SplitFieldList(request.body);
  return f.empty() ? 0 : std::atoi(f[0].c_str());
}

// The rooms of the group in display order: the stored order first (rooms
// that still exist), then the group's other rooms in directory order.
std::vector<int> OrderOf(Model& model, int group) {
  std::vector<int> order;
  auto inGroup = [&](int number) {
    const RoomEntry* room = model.directory.FindRoom(number);
    return room && room->group == group;
  };
  auto listed = [&](int number) {
    for (int n : order)
      if (n == number) return true;
    return false;
  };
  const auto stored = model.directory.tileOrders.find(group);
  if (stored != model.directory.tileOrders.end())
    for (int number : stored->second)
      if (inGroup(number) && !listed(number)) order.push_back(number);
  for (const RoomEntry& room : model.directory.rooms)
    if (room.group == group && !listed(room.number)) order.push_back(room.number);
  return order;
}

// "room \x03 position \x04" per tile; the room numbers in the order given,
// nothing for a malformed text (a piece without its marks or a room that is
// not a number).
std::optional<std::vector<int>> ParseTileOrder(const std::string& text) {
  std::vector<int> rooms;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t mark = text.find('\x03', at);
    const std::size_t end = text.find('\x04', at);
    if (mark == std::string::npos || end == std::string::npos || mark > end || mark == at) return std::nullopt;
    const std::string room = text.substr(at, mark - at);
    if (room.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    rooms.push_back(std::atoi(room.c_str()));
    at = end + 1;
  }
  return rooms;
}

}  // namespace

void RegisterLobbyFamily(Model& model) {
  model.Register(540, [](Model& m, const Request& r) -> std::optional<Reply> {
    const RoomEntry* room = m.directory.FindRoom(FirstNumber(r));
    if (!room) return Reply{kStatusFailed, {}};
    return Reply{kServerStatusSuccess, BuildFieldList({room->owner})};
  });
  model.Register(796, [](Model& m, const Request& r) -> std::optional<Reply> {
    const std::vector<int> order = OrderOf(m, FirstNumber(r));
    if (order.empty()) return Reply{kStatusNoData, {}};
    std::string body;
    for (std::size_t i = 0; i < order.size(); ++i)
      body += BuildFieldList({std::to_string(order[i]), std::to_string(i)});
    return Reply{kServerStatusSuccess, body};
  });
  // Recorded only (the server's request log keeps them): the room frame
  // rate and talk permission (72), a paid room's deletion (503), an entry
  // approval (761).
  for (std::uint16_t recorded : {72, 503, 761})
    model.Register(recorded, [](Model&, const Request&) -> std::optional<Reply> { return Reply{kServerStatusSuccess, {}}; });
  model.Register(797, [](Model& m, const Request& r) -> std::optional<Reply> {
    const std::vector<std::string> f = SplitFieldList(r.body);
    if (f.size() < 2) return Reply{kStatusFailed, {}};
    const std::optional<std::vector<int>> order = ParseTileOrder(f[1]);
    if (!order) return Reply{kStatusFailed, {}};
    m.directory.tileOrders[std::atoi(f[0].c_str())] = *order;
    return Reply{kServerStatusSuccess, {}};
  });
}

}  // namespace confserver
