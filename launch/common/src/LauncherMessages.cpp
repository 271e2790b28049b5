// The launchers' message table (see LauncherMessages.h).
#include "launch/LauncherMessages.h"

#include <cstdio>
#include <map>

namespace launch {

namespace {

// Looks up launcher texts by entry number and language. A static map holds a Korean and an English
// text per entry, the two-argument lookup picks one, and the three-argument overload builds on it
// to put a number into a single entry. Other texts with %s or %d come back with the placeholders
// still in them.
struct Row {
  const char* korean;
  const char* english;
};

const std::map<int, Row>& Table() {
  // Built once, on the first call, even when several threads arrive together.
  static const std::map<int, Row> table = {
      {kMsgInitializing, {"초기화 작업 중 입니다...", "Initializing. Please wait..."}},
      {kMsgInvalidProtocol, {"파라메터가 잘못되었습니다. (Protocol : %d)", "Invalid parameter (Protocol : %d)"}},
      {kMsgNoResponse, {"서버가 응답하지 않습니다.(IP : %s, Code : %d)", "No response from server."}},
      {kMsgUpgradeFailed, {"업그레이드 실패(Param : %s, Code : %d)", "Failed to upgrade."}},
      {kMsgDownloading, {"%s 다운로드중입니다.\n잠시만 기다려 주세요.", "Downloading %s . \nPlease wait..."}},
      {kMsgSocketFailed, {"소켓 초기화 실패", "Socket initialization failed."}},
      {kMsgConnectFailed, {"서버연결 실패(IP : %s, Port : %d)", "Failed to connect to server(IP : %s, Port : %d)"}},
      {kMsgUnknownCommand, {"알수없는 커멘드(Command : %d)", "Unknown command(Command : %d)"}},
      {kMsgConnecting, {"서버 확인 중입니다. 잠시만 기다려 주십시오.", "Connecting to server. Please wait..."}},
      {kMsgInstallerMissing,
       {"%s 인스톨러 설치가 안되어 있습니다.\n인스톨러 설치 페이지에서 수동 설치후 다시 실행 하시기 바랍니다.\n확인 버튼을 "
        "클릭하시면 자동으로 인스톨러 설치 페이지로 이동합니다.",
        "%s required file missing. \nTo install that, please click OK button to go to the install page and install "
        "that."}},
      {kMsgRoomConfigFailed, {"회의실 정보변경 실패", "회의실 정보변경 실패"}},
      {kMsgTalkMethodFailed, {"음정전송 정보변경 실패", "음정전송 정보변경 실패"}},
  };
  return table;
}

}  // namespace

std::string LauncherMessage(int language, int entry) {
  const auto found = Table().find(entry);
  // An unknown entry gives an empty text, not an error.
  if (found == Table().end()) return {};
  // Only 1 selects English; 0 and every other value give Korean.
  return language == 1 ? found->second.english : found->second.korean;
}

std::string LauncherMessage(int language, int entry, int number) {
  const std::string text = LauncherMessage(language, entry);
  // Both texts of this entry hold exactly one %d, so one int fits: 3 gives "Invalid parameter
  // (Protocol : 3)". An entry with %s would make snprintf read the int as a pointer.
  if (entry != kMsgInvalidProtocol) return text;
  char formatted[256];
  std::snprintf(formatted, sizeof formatted, text.c_str(), number);
  return formatted;
}

}  // namespace launch
