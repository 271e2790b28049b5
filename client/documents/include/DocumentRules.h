// Who may send which document packet: the relay, server, scroll and web rules
// and the web synchronisation rule, each written once as a function of the
// user it judges. The sender judges the own user before sending; the channel
// judges the sender of a received packet before applying it (the predicates
// that name the own user then take the sender's id, the own-lecturer test
// becomes the lecturer test, and "may grant rights" becomes "neither guest
// nor monitor").
#pragma once

#include <string>

#include "DocumentRoom.h"

struct JudgedUser {
  std::string id;
  bool self = true;  // the local user, not the sender of a received packet

  static JudgedUser Own(const DocumentRoom& room) { return {room.OwnUserId(), true}; }
  static JudgedUser Sender(std::string id) { return {std::move(id), false}; }
};

bool RelayRuleAllows(const DocumentRoom& room, const JudgedUser& user);
bool ServerRuleAllows(const DocumentRoom& room, const JudgedUser& user);
bool ScrollRuleAllows(const DocumentRoom& room, const JudgedUser& user);
bool WebRuleAllows(const DocumentRoom& room, const JudgedUser& user);
// The channel's 200 ms test whether to sample the shared web page's scroll.
bool WebSyncRuleAllows(const DocumentRoom& room, const JudgedUser& user);

// Whether a received packet of `command` from `senderId` may be applied:
// null when it may, else the reason. Only a participant of my room other
// than me; then the rules of the command judged for the sender.
const char* CheckDocumentSender(const DocumentRoom& room, int command, const std::string& senderId);
