// The manager-server requests (see MngrCommands.h).
#include "launch/MngrCommands.h"

#include <memory>
#include <vector>

#include "FieldList.h"

namespace launch {

namespace {

// One request on a packet that is already open: zeroed buffers, the header
// in the packet's form, a reply within 5000 ms. The reply lands in `reply`.
bool Exchange(CMngrPacket& packet, std::uint16_t command, const std::string& body, std::vector<char>& reply) {
  // Encoding can fail: a command above 255 doesn't fit the short form, and a body over the limit
  // is refused. Nothing has been sent then.
  const std::optional<std::string> request =
      EncodeManagerMessage(packet.Form(), {command, kServerStatusRequest, body}, kManagerMaxRequestBody);
  if (!request) return false;
  reply.assign(BufferSize(packet.Form()), 0);
  return packet.Request(*request, reply.data(), true, kManagerReplyWaitMs);
}

// Steps of one request: open a connection, exchange, close.
bool RequestOnce(const std::string& server, int port, std::uint16_t command, const std::optional<std::string>& body,
                 DWORD connectWaitMs, std::vector<char>& reply) {
  // An empty optional means a field held a separator byte; it fails here, before any connection is
  // made.
  if (!body) return false;
  auto packet = std::make_unique<CMngrPacket>(connectWaitMs);
  if (!packet->Startup() || !packet->Open(server, port)) return false;
  const bool answered = Exchange(*packet, command, *body, reply);
  // Joins the reader thread, so nothing else touches `reply` once this returns.
  packet->Close();
  return answered;
}

bool StatusRequest(const std::string& server, std::uint16_t command, const std::optional<std::string>& body,
                   DWORD connectWaitMs) {
  // Read before the request, to match the form the packet takes when it is constructed inside
  // RequestOnce. The status sits at a different place in each form.
  const ManagerForm form = CurrentManagerForm();
  std::vector<char> reply;
  if (!RequestOnce(server, kManagerPort, command, body, connectWaitMs, reply)) return false;
  // True needs both a reply in time and the success status; the caller can't tell a refusal from a
  // timeout.
  return ManagerStatusOf(form, std::string_view(reply.data(), reply.size())) == kServerStatusSuccess;
}

}  // namespace

bool SendRoomConfigCommand(const std::string& server, int room, int frameRate, int resolution, DWORD connectWaitMs) {
  // The array keeps the number texts alive, because the request body is built from views into
  // them. Room 7, frame rate 15 and resolution 2 are sent as 7, 15, 2 in this order.
  const std::string values[] = {std::to_string(room), std::to_string(frameRate), std::to_string(resolution)};
  return StatusRequest(server, kMngrRoomConfig, BuildManagerRequestBody({values[0], values[1], values[2]}),
                       connectWaitMs);
}

bool SendTalkMethodCommand(const std::string& server, const std::string& userId, int method, DWORD connectWaitMs) {
  return StatusRequest(server, kMngrTalkMethod, BuildManagerRequestBody({userId, std::to_string(method)}),
                       connectWaitMs);
}

bool SendLoginCheckCommand(const std::string& server, const std::string& userId, DWORD connectWaitMs) {
  return StatusRequest(server, kMngrLoginCheck, BuildManagerRequestBody({userId}), connectWaitMs);
}

// Works on a packet the caller has opened and leaves it open, so several checks can share one
// connection.
bool SendUserCheckCommand(CMngrPacket& packet, const std::string& userId) {
  const std::optional<std::string> body = BuildManagerRequestBody({userId});
  std::vector<char> reply;
  if (!body || !Exchange(packet, kMngrUserCheck, *body, reply)) return false;
  // Uses the packet's own form, since the process-wide protocol may have changed after the packet
  // was constructed.
  return ManagerStatusOf(packet.Form(), std::string_view(reply.data(), reply.size())) == kServerStatusSuccess;
}

namespace {
// The reply in `buffer` (header first) as status and fields.
bool ReadReply(ManagerForm form, const std::vector<char>& buffer, ManagerReply* reply) {
  const std::string_view whole(buffer.data(), buffer.size());
  ManagerStream stream(form);
  bool read = false;
  stream.Feed(whole.data(), whole.size(), [&](const ManagerMessage& message, std::string_view) {
    // The buffer is zero-filled behind the reply, and the stream takes those zeros for more
    // messages with command 0 and no body. Only the first message counts; without this test the
    // padding would overwrite its status and fields.
    if (read) return;
    read = true;
    reply->status = message.status;
    reply->fields = SplitFieldList(message.body);
  });
  return read;
}
}  // namespace

bool RequestOnPacket(CMngrPacket& packet, std::uint16_t command, std::initializer_list<std::string_view> fields,
                     ManagerReply* reply) {
  // The short form carries commands below 256 only.
  if (packet.Form() == ManagerForm::Short && command > 0xFF) return false;
  const std::optional<std::string> body = BuildManagerRequestBody(fields);
  std::vector<char> buffer;
  // The order matters: each step needs the result of the one before. True means a reply was read,
  // whatever its status, so the caller must look at reply->status.
  return body && Exchange(packet, command, *body, buffer) && ReadReply(packet.Form(), buffer, reply);
}

bool RequestManagerReply(const std::string& server, int port, std::uint16_t command,
                         std::initializer_list<std::string_view> fields, DWORD connectWaitMs, ManagerReply* reply) {
  const ManagerForm form = CurrentManagerForm();
  // Refused before connecting; the encoder would reject it too, but only after a connection had
  // been opened.
  if (form == ManagerForm::Short && command > 0xFF) return false;
  std::vector<char> buffer;
  // `reply` is written only when a whole message was read; on failure it keeps its former content.
  return RequestOnce(server, port, command, BuildManagerRequestBody(fields), connectWaitMs, buffer) &&
         ReadReply(form, buffer, reply);
}

}  // namespace launch
