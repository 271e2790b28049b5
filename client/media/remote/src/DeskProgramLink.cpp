/*
 * Keeps the connection to one helper program. Start launches it with the gateway address, the port
 * and our window handle as arguments, Accept lets in only messages from that process and learns
 * its window from the first, and Send delivers commands to that window. The status functions turn
 * a reply's text into the step its caller has to take.
 */
#include "DeskProgramLink.h"

#include <cstdlib>
#include <fstream>

#include "Log.h"

std::string ReadDeskReply(const COPYDATASTRUCT& data) {
  std::string text = DeskCopyDataText(data);
  // The reply is cut to what fits a buffer of that size with its closing zero.
  if (text.size() >= kDeskReplyBuffer) text.resize(kDeskReplyBuffer - 1);
  return text;
}

// Active means a negative number in the second field. "HOST,-1" becomes "HOST,-1," and yields
// "-1", so true; "HOST,0" yields false. "HOST" alone has no second comma, and empty text or a
// field that is no number is inactive too.
bool DeskStatusActive(const std::string& text) {
  const std::string fields = text.empty() || text.back() != ',' ? text + "," : text;
  const size_t first = fields.find(',');
  const size_t second = fields.find(',', first + 1);
  if (second == std::string::npos) return false;
  const std::optional<long> value = ReadDeskNumber(fields.substr(first + 1, second - first - 1));
  return value && *value < 0;
}

// The first status settles the login; after it only a change to inactive matters. The caller's
// flag is set here.
DeskStatusTurn NextStatusTurn(bool& statusKnown, const std::string& text) {
  const bool active = DeskStatusActive(text);
  if (!statusKnown) {
    statusKnown = true;
    return active ? DeskStatusTurn::Active : DeskStatusTurn::Failed;
  }
  return active ? DeskStatusTurn::Nothing : DeskStatusTurn::Ended;
}

bool DeskProgramLink::Start(const std::string& programPath, const std::string& address, int port, HWND own) {
  // Cleared before the launch, so after a failed start no process id matches and Accept refuses
  // everything.
  window_ = nullptr;
  process_ = 0;
  CProcessControl process;
  // One argument each: an address holding a blank stays whole.
  const std::string line = "\"" + programPath + "\" \"" + address + "\" " + std::to_string(port) + " " +
                           std::to_string(reinterpret_cast<std::uintptr_t>(own));
  if (!process.Start(programPath, line)) return false;
  process_ = process.GetProcessId();
  return true;
}

std::optional<DeskMessage> DeskProgramLink::Accept(WPARAM wParam, LPARAM lParam) {
  const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
  HWND from = reinterpret_cast<HWND>(wParam);
  DWORD owner = 0;
  if (from && IsWindow(from)) GetWindowThreadProcessId(from, &owner);
  const DWORD sender = plat::GetSendingProcessId();
  // Both the sending process and the owner of the named window must be the started program, so it
  // cannot name another program's window as the target for our commands.
  if (!data || !process_ || sender != process_ || owner != process_) {
    WriteLog("Remote support: copy data from process %lu ignored", static_cast<unsigned long>(sender));
    return std::nullopt;
  }
  if (!window_) window_ = from;
  return DeskMessage{data->dwData, ReadDeskReply(*data)};
}

LRESULT DeskProgramLink::Send(HWND own, DeskCommand code, const std::string& text) const {
  if (!window_) return 0;
  const std::string bytes = DeskCommandBytes(text);
  const COPYDATASTRUCT data = DeskCommandData(static_cast<ULONG_PTR>(code), bytes);
  // SendMessage returns only after the receiver has handled the message, so the local bytes live
  // long enough.
  return SendMessage(window_, WM_COPYDATA, reinterpret_cast<WPARAM>(own), reinterpret_cast<LPARAM>(&data));
}

bool ProcessHasEnded(DWORD id) {
  std::ifstream stat("/proc/" + std::to_string(id) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  // The program name stands in parentheses and may itself hold ")", so the last one is sought; the
  // state letter follows after a blank. A zombie (Z) keeps its entry until its parent collects it,
  // and counts as ended.
  const size_t name = line.rfind(')');
  return name != std::string::npos && name + 2 < line.size() && (line[name + 2] == 'Z' || line[name + 2] == 'X');
}

void DeskProgramLink::EndIfNeverHeard() {
  if (!process_ || window_ || ProcessHasEnded(process_)) return;
  CProcessControl().TerminateById(process_);
  process_ = 0;
}
