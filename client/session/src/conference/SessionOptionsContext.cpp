#include "SessionOptionsContext.h"

#include "SessionLists.h"

void SessionOptionsContext::LoadOptionTable(const std::string& text) {
  extraGroups.ParseWith('^', '|', text.data(), static_cast<int>(text.size()));
}

SessionOptionsContext& TheSessionOptionsContext() {
  static SessionOptionsContext context;
  return context;
}
