// The program side of the command protocol, with this test as the main client.
#include <gtest/gtest.h>

#include "remote/DeskCommander.h"

namespace {

// One message as the client window got it. The null flag is kept apart because the text alone
// can't tell null data from an empty string.
struct Received {
  ULONG_PTR code;
  std::string text;
  bool null;
};
std::vector<Received> g_received;
// A window procedure has no place for test state, so it finds the commander here. While this is
// null, WM_COPYDATA goes to DefWindowProc.
remote::DeskCommander* g_commander = nullptr;

LRESULT CALLBACK ProgramProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COPYDATA && g_commander) return g_commander->OnCopyData(wParam, lParam);
  return DefWindowProc(hwnd, message, wParam, lParam);
}

LRESULT CALLBACK ClientProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COPYDATA) {
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    // The sender's data is valid only while the message is being handled, so the text is stored as
    // a string of its own.
    g_received.push_back({data->dwData, DeskCopyDataText(*data), data->lpData == nullptr});
    return 1;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

class DeskCommanderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASS wc{};
    wc.lpfnWndProc = ClientProc;
    wc.lpszClassName = "DeskCommanderTestClient";
    RegisterClass(&wc);
    wc.lpfnWndProc = ProgramProc;
    wc.lpszClassName = "DeskCommanderTestProgram";
    RegisterClass(&wc);
    client = CreateWindowEx(0, "DeskCommanderTestClient", "client", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    program = CreateWindowEx(0, "DeskCommanderTestProgram", "program", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // The list is global and would otherwise carry replies over from an earlier test.
    g_received.clear();
  }
  void TearDown() override {
    DestroyWindow(client);
    DestroyWindow(program);
    g_commander = nullptr;
  }
  // Sends a command as the main client would, naming the client window as sender. SendMessage
  // waits for the program's answer, so the local bytes outlive their use, and a reply sent during
  // handling is in g_received when this returns.
  LRESULT Command(remote::DeskCommander& commander, DeskCommand code, const std::string& text) {
    const std::string bytes = DeskCommandBytes(text);
    const COPYDATASTRUCT data = DeskCommandData(static_cast<ULONG_PTR>(code), bytes);
    g_commander = &commander;
    return SendMessage(program, WM_COPYDATA, reinterpret_cast<WPARAM>(client), reinterpret_cast<LPARAM>(&data));
  }
  // Window handles travel as decimal text on the command line.
  std::string Handle(HWND hwnd) const { return std::to_string(reinterpret_cast<std::uintptr_t>(hwnd)); }

  HWND client = nullptr, program = nullptr;
};

}  // namespace

TEST_F(DeskCommanderTest, CommandLine) {
  struct Row {
    const char* name;
    std::vector<std::string> arguments;
    bool taken;
  };
  // A line is taken only with exactly three arguments: a non-empty address after trimming, a
  // decimal port from 1 to 65535 and the decimal handle of an existing window.
  const Row rows[] = {
      {"three, trimmed", {" gate ", " 8080 ", " " + Handle(client) + " "}, true},
      {"two", {"gate", "8080"}, false},
      {"four", {"gate", "8080", Handle(client), "x"}, false},
      {"port 0", {"gate", "0", Handle(client)}, false},
      {"port 65536", {"gate", "65536", Handle(client)}, false},
      {"port 65535", {"gate", "65535", Handle(client)}, true},
      {"port not decimal", {"gate", "0x50", Handle(client)}, false},
      {"no such window", {"gate", "80", "12345"}, false},
      {"handle not decimal", {"gate", "80", "h" + Handle(client)}, false},
      {"empty address", {" ", "80", Handle(client)}, false},
  };
  for (const Row& row : rows) {
    const auto line = remote::ParseDeskCommandLine(row.arguments);
    EXPECT_EQ(line.has_value(), row.taken) << row.name;
    if (line) {
      EXPECT_EQ(line->address, "gate");
      EXPECT_EQ(line->report, client);
    }
  }
}

TEST_F(DeskCommanderTest, RepliesCountFieldsAndRefuseBadNumbers) {
  const auto line = remote::ParseDeskCommandLine({"gate", "80", Handle(client)});
  ASSERT_TRUE(line);
  remote::DeskCommander commander(program, *line);
  std::vector<std::vector<std::string>> seen;
  // Stands in for the program: it records the fields of each command, and the string it returns
  // becomes the reply text.
  commander.run = [&](DeskCommand code, const std::vector<std::string>& fields) -> std::string {
    seen.push_back(fields);
    if (code == DeskCommand::GetOption) return std::to_string(remote::DeskNumberField(fields.at(0)));
    if (code == DeskCommand::List) return "";
    return "0";
  };
  std::vector<std::string> logged;
  commander.log = [&](const std::string& text) { logged.push_back(text); };
  // Raises the silence count to 1, so the checks below can tell a refused command, which leaves it
  // at 1, from an obeyed one, which resets it to 0.
  commander.Tick();
  // Outside a sent message (no sender) nothing is obeyed.
  const std::string bytes = DeskCommandBytes("me,pw");
  const COPYDATASTRUCT direct = DeskCommandData(10, bytes);
  // Naming the client in wParam is not enough: without a message being sent, the call returns 0
  // and no reply goes out.
  EXPECT_EQ(commander.OnCopyData(reinterpret_cast<WPARAM>(client), reinterpret_cast<LPARAM>(&direct)), 0);
  EXPECT_EQ(commander.Alive(), 1);
  EXPECT_TRUE(g_received.empty());
  EXPECT_EQ(Command(commander, DeskCommand::Login, "me,pw"), 1);
  EXPECT_EQ(commander.Alive(), 0);
  ASSERT_EQ(g_received.size(), 1u);
  // The reply carries the code of the command it answers, so the client can match the two.
  EXPECT_EQ(g_received[0].code, 10u);
  EXPECT_EQ(g_received[0].text, "0");
  EXPECT_EQ(seen[0], (std::vector<std::string>{"me", "pw"}));

  // "x" is not a number, so the reply is 100 in place of an option value. The command still counts
  // as handled and returns 1.
  EXPECT_EQ(Command(commander, DeskCommand::GetOption, "x"), 1);
  EXPECT_EQ(g_received.back().text, "100");  // no box, a reply
  EXPECT_EQ(logged.size(), 2u);  // the refused direct call and the bad number
  Command(commander, DeskCommand::List, "");
  EXPECT_TRUE(g_received.back().null);  // empty reply: null data

  commander.SendEvent(DeskEvent::Ready, "0");
  EXPECT_EQ(g_received.back().code, 5u);
  // The List command set the count back to 0, so seven ticks pass before the limit is reached; any
  // obeyed command in between would start the count again.
  for (int tick = 1; tick <= 7; ++tick) EXPECT_FALSE(commander.Tick()) << tick;
  EXPECT_TRUE(commander.Tick());  // the eighth silent tick
}
