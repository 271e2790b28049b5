// The launchers' message table (see LauncherMessages.h).
#include "launch/LauncherMessages.h"

#include <cstdio>
#include <map>

namespace launch {

namespace {

struct Row {
  const char* korean;
  const char* english;
};

const std::map<int, Row>& Table() {
  static const std::map<int, Row> table = {
      {kMsgInitializing, {"초기화 작업 중 입니다...", "Initializing. Please wait..."}},
      {kMsgInvalidProtocol, {"파라메터가 잘못되었습니다. (Protocol : %d)", "Invalid parameter (Protocol : %d)"}},
      {kMsgRoomConfigFailed, {"회의실 정보변경 실패", "회의실 정보변경 실패"}},
      {kMsgTalkMethodFailed, {"음정전송 정보변경 실패", "음정전송 정보변경 실패"}},
  };
  return table;
}

}  // namespace

std::string LauncherMessage(int language, int entry) {
  const auto found = Table().find(entry);
  if (found == Table().end()) return {};
  return language == 1 ? found->second.english : found->second.korean;
}

std::string LauncherMessage(int language, int entry, int number) {
  const std::string text = LauncherMessage(language, entry);
  if (entry != kMsgInvalidProtocol) return text;
  char formatted[256];
  std::snprintf(formatted, sizeof formatted, text.c_str(), number);
  return formatted;
}

}  // namespace launch
