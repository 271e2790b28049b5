// Room entry and leave and user messages of the test server: the room entry
// (50, room number in field 0; 3 for an unknown room, 42 when its seats are
// taken) and the room leave (51) store the link's room and push 55 or 56
// (user id, room number) to the other signed-in links; a user message (60)
// is pushed as 61 (the message part of the body: code, three zeros, length,
// text) to each signed-in link of the listed targets, only when the sender
// id inside the message is the link's signed-in user and the message length
// is the rest of the body (status 3 otherwise); each relayed message is logged.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Families.h"
#include "FieldList.h"
#include "confserver/Model.h"

namespace confserver {

namespace {

constexpr std::uint16_t kStatusFailed = 3;
constexpr std::size_t kTargetListBytes = 2000;
constexpr std::size_t kMessageHeaderBytes = 2008;  // list length, target ids, message length

Reply Status(std::uint16_t status) { return Reply{status, {}}; }

constexpr std::uint16_t kStatusRoomFull = 42;
constexpr std::size_t kRawSenderIdBytes = 52;

// Stores the room of the link and tells the others.
std::optional<Reply> MoveTo(Model& model, const Request& request, int room, std::uint16_t push) {
  Connection& connection = model.ConnectionOf(request.client);
  if (connection.userId.empty()) return Status(kStatusFailed);
  const int pushedRoom = room ? room : connection.room;
  connection.room = room;
  connection.enteredAt = room ? model.Now() : std::string();
  if (push == 56) {
    PushRoomLeft(model, request.client, connection.userId, pushedRoom);
    return Status(kServerStatusSuccess);
  }
  for (int other : model.SignedInLinks(request.client))
    model.Push(other, push, BuildFieldList({connection.userId, std::to_string(pushedRoom)}));
  return Status(kServerStatusSuccess);
}

// A room entry: 3 for an unknown room, 42 when its seats are taken.
std::optional<Reply> EnterRoom(Model& model, const Request& request) {
  const std::vector<std::string> f = SplitFieldList(request.body);
  const int room = f.empty() ? 0 : std::atoi(f[0].c_str());
  const RoomEntry* entry = room > 0 ? model.directory.FindRoom(room) : nullptr;
  if (!entry) return Status(kStatusFailed);
  int seated = 0;
  for (int link : model.SignedInLinks(request.client))
    if (model.ConnectionOf(link).room == room) ++seated;
  if (entry->capacity > 0 && seated >= entry->capacity) return Status(kStatusRoomFull);
  return MoveTo(model, request, room, 55);
}

// The sender id inside a user message: before 0x01 in the text form, the
// first 52 bytes (at most 51 of them) in the raw forms (codes 12 and 14).
std::string SenderIdOf(const std::string& message) {
  if (message.size() < 8) return {};
  const int code = static_cast<unsigned char>(message[0]);
  const std::string text = message.substr(8);
  if (code == 12 || code == 14) {
    if (text.size() < kRawSenderIdBytes) return {};
    return std::string(text.c_str(), strnlen(text.c_str(), kRawSenderIdBytes - 1));
  }
  const size_t end = text.find('\x01');
  return end == std::string::npos ? std::string() : text.substr(0, end);
}

std::uint32_t ReadU32(const std::string& body, std::size_t offset) {
  std::uint32_t value = 0;
  std::memcpy(&value, body.data() + offset, sizeof(value));
  return value;
}

std::optional<Reply> RelayUserMessage(Model& model, const Request& request) {
  const std::string& body = request.body;
  if (model.ConnectionOf(request.client).userId.empty() || body.size() < kMessageHeaderBytes)
    return Status(kStatusFailed);
  const std::uint32_t listLength = ReadU32(body, 0);
  const std::uint32_t messageLength = ReadU32(body, 4 + kTargetListBytes);
  if (listLength > kTargetListBytes || messageLength != body.size() - kMessageHeaderBytes) return Status(kStatusFailed);
  const std::string message = body.substr(kMessageHeaderBytes, messageLength);
  // Only the signed-in user may speak as himself.
  const std::string sender = SenderIdOf(message);
  if (!SameUserId(sender, model.ConnectionOf(request.client).userId)) return Status(kStatusFailed);
  const int code = static_cast<unsigned char>(message[0]);
  const bool raw = code == 12 || code == 14;
  for (const std::string& target : SplitFieldList(std::string_view(body.data() + 4, listLength))) {
    // The log names text messages with the text after the sender field.
    model.Log("user message " + std::to_string(code) + " from " + sender + " to " + target +
              (raw ? std::string() : ": " + message.substr(std::min(message.size(), 8 + sender.size() + 1))));
    for (int link : model.LinksOf(target, 0)) model.Push(link, 61, message);
  }
  return Status(kServerStatusSuccess);
}

}  // namespace

void RegisterConferenceFamily(Model& model) {
  model.Register(50, [](Model& m, const Request& r) { return EnterRoom(m, r); });
  model.Register(51, [](Model& m, const Request& r) { return MoveTo(m, r, 0, 56); });
  model.Register(60, [](Model& m, const Request& r) { return RelayUserMessage(m, r); });
}

}  // namespace confserver
