// What the lobby asks of the test server beyond the room lists: the owner of
// a room (540: the owner id in field 0, status 3 for an unknown room) and the
// display order of a group's rooms (796: one record per room, its number and
// its position from 0, in the order request 797 stored, else the directory's
// order; status 100 for a group without rooms). Request 797 stores the order
// text of the lobby: "room, byte 3, position, byte 4" per tile.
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

// "room \x03 position \x04" per tile; the room numbers in the order given.
std::vector<int> ParseTileOrder(const std::string& text) {
  std::vector<int> rooms;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t mark = text.find('\x03', at);
    const std::size_t end = text.find('\x04', at);
    if (mark == std::string::npos || end == std::string::npos || mark > end) break;
    rooms.push_back(std::atoi(text.substr(at, mark - at).c_str()));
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
  model.Register(797, [](Model& m, const Request& r) -> std::optional<Reply> {
    const std::vector<std::string> f = SplitFieldList(r.body);
    if (f.size() < 2) return Reply{kStatusFailed, {}};
    m.directory.tileOrders[std::atoi(f[0].c_str())] = ParseTileOrder(f[1]);
    return Reply{kServerStatusSuccess, {}};
  });
}

}  // namespace confserver
