// The manager-server requests of the launch programs. Each opens one
// connection, sends one request in the program's header form, waits up to
// 5000 ms for the reply and closes; the user-list check reuses an open packet.
#pragma once

#include <string>
#include <vector>

#include "launch/MngrClient.h"

namespace launch {

// Commands 72, 76 and 196 go to port 7084 of `server`; true when the reply
// status is 2. Texts that hold 0x01 or 0x02 are refused (false, nothing sent).
bool SendRoomConfigCommand(const std::string& server, int room, int frameRate, int resolution,
                           DWORD connectWaitMs = kWebConnectWaitMs);
bool SendTalkMethodCommand(const std::string& server, const std::string& userId, int method,
                           DWORD connectWaitMs = kWebConnectWaitMs);
bool SendLoginCheckCommand(const std::string& server, const std::string& userId,
                           DWORD connectWaitMs = kWebConnectWaitMs);
// Command 143 on an open packet; true when the reply status is 2.
bool SendUserCheckCommand(CMngrPacket& packet, const std::string& userId);

// One request whose reply body the caller reads (commands 2 and 620): true
// with the reply's status and body when a reply came in time.
struct ManagerReply {
  std::uint16_t status = 0;
  std::vector<std::string> fields;  // the reply body split as a FieldList
};
// The same request on a packet that is already open (the connection stays open).
bool RequestOnPacket(CMngrPacket& packet, std::uint16_t command, std::initializer_list<std::string_view> fields,
                     ManagerReply* reply);
bool RequestManagerReply(const std::string& server, int port, std::uint16_t command,
                         std::initializer_list<std::string_view> fields, DWORD connectWaitMs, ManagerReply* reply);

}  // namespace launch
