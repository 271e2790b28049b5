// A request on the process's one conference-server link, for the live tests.
#pragma once

#include <cstring>
#include <memory>
#include <string>

#include "BRXServer.h"

namespace docs_test {

// Sends `command` with `body` and waits for the reply; its status, 0 without one.
inline int LinkRequest(std::uint16_t command, const std::string& body) {
  auto request = std::make_unique<ServerPacket>();
  auto reply = std::make_unique<ServerPacket>();
  std::memset(request.get(), 0, sizeof *request);
  request->header = {command, kServerStatusRequest, 0, static_cast<std::uint16_t>(body.size())};
  std::memcpy(request->body, body.data(), body.size());
  if (!BRXServer_SendPacket(request.get(), reply.get(), 1, 5000)) return 0;
  return reply->header.status;
}

}  // namespace docs_test
