// Shared-document packets on the test server: request 224 carries a
// DocumentRelayBody, which goes unchanged as push 208 to the other links in
// the sender's room (never back to the sender: a web address it got back
// would be shared again). The body is checked first: kind 10, lengths that
// hold together (the packet itself is the receivers' to read), and a sender id equal to the link's signed-in user; else
// status 3 and no push.
#include <string>

#include "DocumentPacket.h"
#include "Families.h"
#include "confserver/Model.h"

namespace confserver {

namespace {

constexpr std::uint16_t kStatusFailed = 3;
constexpr std::uint16_t kDocumentPush = 208;

std::optional<Reply> PassDocumentPacket(Model& model, const Request& request) {
  const Connection& sender = model.ConnectionOf(request.client);
  DocumentRelayBodyView body;
  if (const char* refusal = ReadDocumentRelayBody(request.body.data(), request.body.size(), body)) {
    model.Log("224 refused: " + std::string(refusal));
    return Reply{kStatusFailed, {}};
  }
  if (sender.userId.empty() || !SameUserId(std::string(body.senderId), sender.userId)) {
    model.Log("224 refused: sender id is not the link's user");
    return Reply{kStatusFailed, {}};
  }
  for (int link : model.SignedInLinks(request.client))
    if (sender.room > 0 && model.ConnectionOf(link).room == sender.room) model.Push(link, kDocumentPush, request.body);
  return Reply{kServerStatusSuccess, {}};
}

}  // namespace

void RegisterDocumentFamily(Model& model) { model.Register(224, PassDocumentPacket); }

}  // namespace confserver
