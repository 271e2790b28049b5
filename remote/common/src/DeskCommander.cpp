// Command line, commands, replies and events of the remote-support programs.
#include "remote/DeskCommander.h"

#include <cstdlib>

namespace remote {

namespace {

// Checks the start arguments, then serves commands arriving as WM_COPYDATA from the process that
// owns the report window. OnCopyData verifies the sender, splits the text into fields, hands them
// to the run callback and sends its answer back, while SendEvent reports to the same window
// unasked. The process id recorded by ParseDeskCommandLine is what later commands are checked
// against.
bool AllDigits(const std::string& text) {
  // Twenty digits are enough for the largest 64-bit value, 18446744073709551615.
  if (text.empty() || text.size() > 20) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

DWORD ProcessOf(HWND hwnd) {
  DWORD process = 0;
  if (hwnd && IsWindow(hwnd)) GetWindowThreadProcessId(hwnd, &process);
  return process;
}

}  // namespace

std::string TrimmedText(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  // A non-blank character is known to exist here, so the second search succeeds: "  a b " gives
  // positions 2 and 4, hence length 3.
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Expects exactly an address, a port and a decimal window handle, and returns nothing if one of
// them is invalid or the window does not exist.
std::optional<DeskCommandLine> ParseDeskCommandLine(const std::vector<std::string>& arguments) {
  if (arguments.size() != 3) return std::nullopt;
  DeskCommandLine line;
  line.address = TrimmedText(arguments[0]);
  line.port = TrimmedText(arguments[1]);
  const std::string handle = TrimmedText(arguments[2]);
  if (line.address.empty() || !AllDigits(line.port) || !AllDigits(handle)) return std::nullopt;
  const long port = std::strtol(line.port.c_str(), nullptr, 10);
  // strtol saturates on overflow, so an overlong number also fails this range check.
  if (port < 1 || port > 65535) return std::nullopt;
  line.report = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(std::strtoull(handle.c_str(), nullptr, 10)));
  if (!IsWindow(line.report)) return std::nullopt;
  line.reportProcess = ProcessOf(line.report);
  if (!line.reportProcess) return std::nullopt;
  return line;
}

// Throws instead of returning an error, so a command handler can read fields directly; OnCopyData
// catches the exception and answers with kDeskWrongFieldCount.
long DeskNumberField(const std::string& field) {
  const std::optional<long> number = ReadDeskNumber(field);
  if (!number) throw BadDeskNumber{};
  return *number;
}

bool DeskBooleanField(const std::string& field) {
  const std::optional<bool> value = ReadDeskBoolean(field);
  if (!value) throw BadDeskNumber{};
  return *value;
}

bool DeskCommander::FromReportProcess(HWND replyTo) const {
  // Both the sender of the current message and the owner of the reply window must match, so an
  // answer can't be directed to another process.
  return plat::GetSendingProcessId() == line_.reportProcess && ProcessOf(replyTo) == line_.reportProcess;
}

LRESULT DeskCommander::OnCopyData(WPARAM wParam, LPARAM lParam) {
  const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
  HWND replyTo = reinterpret_cast<HWND>(wParam);
  if (!data || !FromReportProcess(replyTo)) {
    Log("Command ignored: not from the program that started this one (process " +
        std::to_string(plat::GetSendingProcessId()) + ").");
    return 0;
  }
  const auto code = static_cast<DeskCommand>(data->dwData);
  const std::vector<std::string> fields = SplitDeskFields(DeskCopyDataText(*data));
  // Reset after the sender check, so ignored messages don't affect it.
  alive_ = 0;
  std::string reply;
  try {
    // Without a handler the command is still answered, with "0".
    reply = run ? run(code, fields) : "0";
  } catch (const BadDeskNumber&) {
    Log("Command " + std::to_string(data->dwData) + ": a field is not a number.");
    reply = std::to_string(kDeskWrongFieldCount);
  }
  const COPYDATASTRUCT answer = DeskReplyData(data->dwData, reply);
  // The reply repeats the command's code. SendMessage waits for the receiver, so the local data
  // stays valid while it is read.
  SendMessage(replyTo, WM_COPYDATA, reinterpret_cast<WPARAM>(own_), reinterpret_cast<LPARAM>(&answer));
  return 1;
}

void DeskCommander::SendEvent(DeskEvent event, const std::string& text) {
  // An event is dropped silently once the report window is gone.
  if (!line_.report || !IsWindow(line_.report)) return;
  const COPYDATASTRUCT data = DeskReplyData(static_cast<ULONG_PTR>(event), text);
  SendMessage(line_.report, WM_COPYDATA, reinterpret_cast<WPARAM>(own_), reinterpret_cast<LPARAM>(&data));
}

}  // namespace remote
