// The program side of the remote-support command protocol (CopyDataCommand.h):
// the command line, WM_COPYDATA commands with their replies, events, and the
// alive counter.
//
// Only the main client that started the program is obeyed: a command is
// handled when the sending process owns the report window of the command
// line and wParam names a window of that process; replies and events go only
// to that process's windows. Anything else is logged, answered 0 and leaves
// the alive counter alone.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "CopyDataCommand.h"

namespace remote {

// `text` without blanks, tabs, CR and LF at either end.
std::string TrimmedText(const std::string& text);

struct DeskCommandLine {
  std::string address;
  std::string port;
  HWND report = nullptr;
  DWORD reportProcess = 0;
};

// Exactly three arguments (after the program's name), each trimmed: gateway
// address, port 1..65535 in decimal, the report window's handle in decimal
// naming a live window. Nothing otherwise.
std::optional<DeskCommandLine> ParseDeskCommandLine(const std::vector<std::string>& arguments);

// A field that must be a number or a boolean and is not: the command is
// answered "100" (no box: the main client waits in its send).
struct BadDeskNumber {};
long DeskNumberField(const std::string& field);    // throws BadDeskNumber
bool DeskBooleanField(const std::string& field);   // throws BadDeskNumber

class DeskCommander {
 public:
  DeskCommander(HWND own, const DeskCommandLine& line) : own_(own), line_(line) {}

  // Runs a command; returns the reply text.
  std::function<std::string(DeskCommand code, const std::vector<std::string>& fields)> run;
  std::function<void(const std::string& line)> log;

  // The WM_COPYDATA of the program's main window; the message's result.
  LRESULT OnCopyData(WPARAM wParam, LPARAM lParam);
  // An event to the report window.
  void SendEvent(DeskEvent event, const std::string& text);

  // The alive counter: reset by every obeyed command, one more per tick of the
  // 4000 ms timer; true when the tick is the eighth without a command.
  bool Tick() { return ++alive_ > 7; }
  int Alive() const { return alive_; }
  void ResetAlive() { alive_ = 0; }

 private:
  bool FromReportProcess(HWND replyTo) const;
  void Log(const std::string& line) {
    if (log) log(line);
  }

  HWND own_;
  DeskCommandLine line_;
  int alive_ = 0;
};

constexpr UINT kAliveTimerMs = 4000;
constexpr UINT kAckWaitTimerMs = 3000;

}  // namespace remote
