// The launchers' message table: two rows of 100 entries, row 0 Korean and
// row 1 English, indexed by the language setting. Entries not used by these
// programs are empty. Another language index reads row 0.
#pragma once

#include <string>

namespace launch {

enum LauncherMessageEntry {
  kMsgInitializing = 0,
  kMsgInvalidProtocol = 1,  // formatted with the protocol number
  kMsgNoResponse = 3,
  kMsgUpgradeFailed = 4,
  kMsgDownloading = 8,
  kMsgSocketFailed = 12,
  kMsgConnectFailed = 13,
  kMsgUnknownCommand = 14,
  kMsgConnecting = 61,
  kMsgInstallerMissing = 62,
  kMsgRoomConfigFailed = 43,
  kMsgTalkMethodFailed = 44,
};

std::string LauncherMessage(int language, int entry);
// The entry with its number filled in (entries that take one, such as kMsgInvalidProtocol).
std::string LauncherMessage(int language, int entry, int number);

}  // namespace launch
