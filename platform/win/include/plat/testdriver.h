// The test driver: finds windows and controls, reads their state, clicks and
// types through the input queue, pumps until a condition holds, and answers
// message boxes and modal loops from a script.
//
//   plat::test::MessageBoxScript boxes;
//   boxes.Expect("Delete the file?", IDYES);
//   ... code that calls MessageBox ...
//   // a box the script did not expect fails the test (and is answered "no"/"cancel");
//   // an expectation left unused fails it when the script goes out of scope.
//
// In a test program (PLMT_TEST_DATA_DIR defined, GoogleTest available) the
// failures are reported to GoogleTest; elsewhere install a reporter.
//
// The remote driver does the same from another program. A program started with
// PLMT_TEST_DRIVER=<socket path> listens there (only then) as soon as it makes
// its first window, and answers connections of the same user only; a test
// drives it with RemoteDriver.
//
//   plat::test::RemoteDriver driver;
//   ASSERT_TRUE(driver.Connect(socketPath));
//   HWND dialog = driver.FindWindow("", "Sign in");
//   driver.Type(driver.FindControl(dialog, 1001), "kim");
//   driver.Click(driver.FindControlByText(dialog, "OK"));

#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "plat/win.h"

namespace plat::test {

// ----- finding
std::vector<HWND> TopLevelWindows();  // this process, top of the z-order first
// Empty strings match anything. Titles match exactly; classes without regard to case.
HWND FindTopLevel(const std::string& className, const std::string& title);
// Searches the whole subtree of `root` (depth first, creation order).
HWND FindControl(HWND root, int id);
HWND FindControlByText(HWND root, const std::string& text, const std::string& className = "");
HWND FindControlByClass(HWND root, const std::string& className, int index = 0);

// ----- reading
std::string Text(HWND hwnd);
std::string ClassOf(HWND hwnd);
RECT ScreenRect(HWND hwnd);
RECT ClientRect(HWND hwnd);
bool Visible(HWND hwnd);
bool Enabled(HWND hwnd);
DWORD Style(HWND hwnd);
DWORD ExStyle(HWND hwnd);

// ----- acting. Input goes through the input queue of the window's thread;
// when that is the calling thread, what is pending is pumped before returning.
// Inside a modal loop (a ModalScript action) that pumping offers each message
// to the loop's preTranslate hook first, as the loop itself does, so Enter,
// Escape and Tab reach the dialog manager. Pump and PumpUntil do the same.
void Click(HWND hwnd, MouseButton button = MouseButton::Left);  // centre of the client area
void ClickAt(HWND hwnd, POINT client, MouseButton button = MouseButton::Left);
void DoubleClick(HWND hwnd);
void MoveMouse(HWND hwnd, POINT client);
void Wheel(HWND hwnd, int delta);
// Presses and releases a key, with Shift and/or Ctrl held.
void Key(UINT virtualKey, bool shift = false, bool ctrl = false);
// Types UTF-8 text at the focus: keys where a key makes the character, else characters.
void Type(const std::string& utf8);
// Gives `hwnd` the focus, then types.
void Type(HWND hwnd, const std::string& utf8);
// Puts `utf8` on the clipboard as CF_TEXT, as another program's copy would.
void SetClipboardText(const std::string& utf8);

// ----- waiting (the limit is real time: a safety net, not a behaviour)
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 10000);
void Pump();

// ----- failures
using FailureReporter = void (*)(const std::string& message);
void SetFailureReporter(FailureReporter reporter);
void ReportFailure(const std::string& message);

// ----- scripted message boxes
struct BoxRecord {
  std::string caption;
  std::string text;
  UINT type = 0;  // MB_ flags as given
  UINT icon = 0;  // type & MB_ICONMASK
  int answer = 0;
  bool expected = false;
};

class MessageBoxScript {
 public:
  MessageBoxScript();
  ~MessageBoxScript();
  MessageBoxScript(const MessageBoxScript&) = delete;
  MessageBoxScript& operator=(const MessageBoxScript&) = delete;
  // The next box must contain `textPart` in its text (and `captionPart` in its
  // caption); it is answered with `answer`, or left open when answer is 0 (the
  // test then answers it, e.g. with Click on a button of BoxRecord's box).
  MessageBoxScript& Expect(const std::string& textPart, int answer, const std::string& captionPart = "");
  std::vector<BoxRecord> Boxes() const;
  HWND LastBox() const;  // the window of the last box left open

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// ----- scripted modal loops (dialogs run with plat::RunModalLoop)
class ModalScript {
 public:
  ModalScript();
  ~ModalScript();
  ModalScript(const ModalScript&) = delete;
  ModalScript& operator=(const ModalScript&) = delete;
  // The next modal loop whose window's caption contains `captionPart` runs
  // `act` on the loop's thread as the loop starts (fill fields, click a button,
  // or plat::EndModalLoop). An unexpected modal loop fails the test and ends with IDCANCEL.
  ModalScript& Expect(const std::string& captionPart, std::function<void(HWND)> act);
  std::vector<std::string> Captions() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// ----- the remote driver
// Its wire: frames of u32 length and a body; a body is a list of strings, each
// u32 length and bytes. A request is [command, arguments...]; an answer is
// ["ok", values...] or ["error", message]. Handles travel as decimal text.

// One command of the remote driver, run on the driver's thread of the program.
struct RemoteAnswer {
  bool ok = true;
  std::vector<std::string> values;  // or the error text when !ok
  // Runs once the answer went out: an act that may end the program (a posted
  // command) must not cost the driver its answer.
  std::function<void()> then;
  static RemoteAnswer Values(std::vector<std::string> values) { return {true, std::move(values), {}}; }
  static RemoteAnswer Error(std::string message) { return {false, {std::move(message)}, {}}; }
};
using RemoteCommand = std::function<RemoteAnswer(const std::vector<std::string>& args)>;
// Libraries above this layer add their commands (list views, trees, pictures of the screen).
void AddRemoteCommand(const std::string& name, RemoteCommand command);
// Waits until the window's thread has finished what it was doing (it answers a
// sent message), so input the driver injects next meets the windows that work
// made: a dialog found while it is being created is shown before a click aims at it.
void WaitForWindowThread(HWND hwnd);
// The clock of the driver's time stamps: steady, in nanoseconds, and the same
// for every program of the machine, so times taken in two programs compare.
std::int64_t MonotonicNanos();
// The socket path named by PLMT_TEST_DRIVER, empty when not set.
std::string RemoteDriverPath();

struct RemoteTreeItem {
  int depth = 0;
  std::string text;
};

class RemoteDriver {
 public:
  RemoteDriver() = default;
  ~RemoteDriver();
  RemoteDriver(const RemoteDriver&) = delete;
  RemoteDriver& operator=(const RemoteDriver&) = delete;

  // Connects to the program listening on `socketPath`, waiting (real time)
  // up to `timeoutMs` for it to start listening.
  bool Connect(const std::string& socketPath, DWORD timeoutMs = 10000);
  // One request; false (and the program's message in `error`) when refused or cut.
  bool Call(const std::vector<std::string>& request, std::vector<std::string>* values, std::string* error = nullptr);
  const std::string& LastError() const { return lastError_; }

  // Finding: as FindTopLevel, FindControl, FindControlByText, FindControlByClass.
  HWND FindWindow(const std::string& className, const std::string& title);
  HWND FindControl(HWND root, int id);
  HWND FindControlByText(HWND root, const std::string& text, const std::string& className = "");
  HWND FindControlByClass(HWND root, const std::string& className, int index = 0);
  std::vector<HWND> TopLevelWindows();
  // Reading.
  std::string Text(HWND hwnd);
  std::string ClassOf(HWND hwnd);
  int CheckState(HWND button);  // BST_UNCHECKED, BST_CHECKED, BST_INDETERMINATE; -1 on failure
  std::vector<std::string> ListViewColumns(HWND listView);
  std::vector<std::vector<std::string>> ListViewRows(HWND listView);
  std::vector<RemoteTreeItem> TreeItems(HWND treeView);  // depth first, in order
  // Acting.
  bool Click(HWND hwnd);
  bool Type(HWND hwnd, const std::string& utf8);
  bool PostCommand(HWND hwnd, int id, int notifyCode = 0);
  // Writes a window's pixels (or the whole screen's, for a null window) as PNG.
  bool SavePng(HWND topLevel, const std::string& path);
  // Waits until the window's thread has handled the input given so far.
  // Input goes to the window under the pointer (or holding the capture) when
  // it is given: settle before input that depends on what earlier input did.
  bool Settle(HWND window, DWORD timeoutMs = 10000);
  // The client area of a window in the pixels of its top-level window.
  bool ClientArea(HWND window, RECT* inTopLevel);

  // Timing across programs (times from MonotonicNanos).
  enum class MouseAction { Move, Down, Up };
  // The pointer or the left button at a client point, as a hand gives it;
  // the time just before the input went in, or -1.
  std::int64_t Mouse(HWND window, MouseAction action, POINT client);
  // Arms a watch on the pixel at a client point of `window` (its top-level
  // window's pixels as the screen shows them) for `colour`; 0 when refused.
  // Arm it before acting; a pixel that already has the colour fires at once.
  int WatchPixel(HWND window, POINT client, COLORREF colour);
  // Waits for the watch: the time of the paint that gave the pixel the colour,
  // or -1 after `timeoutMs`. The watch is gone afterwards.
  std::int64_t WaitPixel(int watch, DWORD timeoutMs);

 private:
  HWND HandleCall(const std::vector<std::string>& request);
  std::string StringCall(const std::vector<std::string>& request);
  int fd_ = -1;
  std::string lastError_;
};

}  // namespace plat::test

#if defined(PLMT_TEST_DATA_DIR) && __has_include(<gtest/gtest.h>)
#include <gtest/gtest.h>
namespace plat::test::detail {
inline void ReportToGoogleTest(const std::string& message) { ADD_FAILURE() << message; }
inline const bool kGoogleTestReporter = (SetFailureReporter(&ReportToGoogleTest), true);
}  // namespace plat::test::detail
#endif
