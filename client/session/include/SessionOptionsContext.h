// The conference session's answers to the server options (ServerOptions.h).
// The options hand their list B, the session's option table, to
// LoadOptionTable, which reads it into the extra lobby groups. The session's
// one instance is handed to the client's server options before they read a
// reply (RequestServerOptions).
#pragma once

#include "ServerOptions.h"

class SessionOptionsContext : public ServerOptionsContext {
 public:
  // extraGroups.ParseWith('^', '|', text).
  void LoadOptionTable(const std::string& text) override;
};

SessionOptionsContext& TheSessionOptionsContext();
