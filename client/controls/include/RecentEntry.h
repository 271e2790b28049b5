// One element of the recent-entry lists of the room's text panels.
#pragma once

#include <string>

class CRecentEntry {
 public:
  CRecentEntry() = default;
  CRecentEntry(std::string first, std::string second, int commandId)
      : First(std::move(first)), Second(std::move(second)), CommandId(commandId) {}
  virtual ~CRecentEntry() = default;

  std::string First;
  std::string Second;
  int CommandId = 0;
};
