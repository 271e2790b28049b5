// The main client's side of the remote-support command protocol
// (CopyDataCommand.h), shared by DeskHostManager, CDlgDesktopControl and
// CDlgDesktopView: the program each one starts, its window learned from the
// first copy-data it accepts, the reader of replies and events, and the send
// of commands.
//
// Only the process a window started is heard: a WM_COPYDATA is read when its
// sender (GetSendingProcessId) is that process and its wParam names a window
// of that process; anything else is logged and ignored. Texts are read within
// cbData and cut at 259 bytes (a 260-byte buffer with its zero).
#pragma once

#include <optional>
#include <string>

#include "CopyDataCommand.h"
#include "ProcessControl.h"

// Window messages to the notify or owner window (all posted).
inline constexpr UINT WM_DESKHOST_RESULT = 6124;     // 0, 1 active; 0, 0 failed or timed out
inline constexpr UINT WM_DESKHOST_ENDED = 6125;      // 0, 0
inline constexpr UINT WM_DESKCONTROL_RESULT = 6127;
inline constexpr UINT WM_DESKCONTROL_ENDED = 6128;
inline constexpr UINT WM_DESKVIEW_RESULT = 6129;
inline constexpr UINT WM_DESKVIEW_ENDED = 6130;

inline constexpr size_t kDeskReplyBuffer = 260;

// A reply or event's text: at most cbData bytes, up to a zero, cut to 259
// bytes; empty for null data.
std::string ReadDeskReply(const COPYDATASTRUCT& data);

// A status answer ("HOST,-1", "CONTORL,0", ...) says active when, with a
// comma appended where it does not end with one, it has at least two fields
// and the second, read as a number, is negative.
bool DeskStatusActive(const std::string& text);

// What a status answer means to the window that polls: the first answer
// decides the result (Active or Failed; `statusKnown` is then set), a later
// inactive answer ends the session (Ended), a later active one changes nothing.
enum class DeskStatusTurn { Active, Failed, Ended, Nothing };
DeskStatusTurn NextStatusTurn(bool& statusKnown, const std::string& text);

// Whether the process has ended (gone, or ended and not yet reaped).
bool ProcessHasEnded(DWORD id);

struct DeskMessage {
  ULONG_PTR code;
  std::string text;
};

class DeskProgramLink {
 public:
  // Starts the program with "address port window" (an argument vector, no
  // shell); false when it could not be started.
  bool Start(const std::string& programPath, const std::string& address, int port, HWND own);
  // The copy-data of the window's WM_COPYDATA when it comes from the started
  // program (the first one also gives the program's window); nothing otherwise.
  std::optional<DeskMessage> Accept(WPARAM wParam, LPARAM lParam);
  // A command: nothing before the program's window is known (0); otherwise
  // the text with a zero byte, cbData = length + 1, wParam = `own`; the
  // SendMessage result.
  LRESULT Send(HWND own, DeskCommand code, const std::string& text) const;
  // The program's window forgotten (the process stays known until the next Start).
  void ForgetWindow() { window_ = nullptr; }
  // A started program whose window never became known cannot be told to
  // close (command 99): it is ended, so that it does not run on alone.
  void EndIfNeverHeard();
  HWND Window() const { return window_; }
  DWORD ProcessId() const { return process_; }

 private:
  DWORD process_ = 0;
  HWND window_ = nullptr;
};
