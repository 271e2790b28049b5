// The conference session's answers to the server options (ServerOptions.h).
// The options hand their list B, the session's option table, to
// LoadOptionTable, which reads it into the extra lobby groups.
#pragma once

#include "ServerOptions.h"

class SessionOptionsContext : public ServerOptionsContext {
 public:
  // extraGroups.ParseWith('^', '|', text).
  void LoadOptionTable(const std::string& text) override;
};
