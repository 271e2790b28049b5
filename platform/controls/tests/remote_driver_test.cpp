// The remote test driver across two programs: the test binary starts itself
// again with PLMT_TEST_DRIVER set (RemoteDriverPeer.Run) and drives it.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <chrono>
#include <string>
#include <vector>

#include "ctl_test_util.h"
#include "plat/controls.h"
#include "plat/display.h"
#include "plat/listview.h"
#include "plat/testdriver.h"
#include "plat/treeview.h"

namespace {

constexpr int kEditId = 1001, kCheckId = 1002, kListId = 1003, kTreeId = 1004, kOpenId = 1005, kPressId = 1006,
              kQuitCommand = 9000;
constexpr const char* kTitle = "remote-driven";
constexpr const char* kLateTitle = "late";

// The driven program: a few controls, until the driver posts kQuitCommand;
// exits with what the driver typed as its last words.
TEST(RemoteDriverPeer, Run) {
  if (plat::test::RemoteDriverPath().empty()) GTEST_SKIP() << "the driven program of the RemoteDriver test";
  setenv("PLMT_DISPLAY", "headless", 1);
  plat::StartDisplay();  // as a program of the suite does: its screen can be pictured
  ctltest::Host host;
  host.Add(WC_EDIT, "", 0, 10, 10, 150, 20, kEditId);
  HWND check = host.Add(WC_BUTTON, "Remember me", BS_AUTOCHECKBOX, 10, 40, 150, 20, kCheckId);
  SendMessage(check, BM_SETCHECK, BST_CHECKED, 0);
  HWND list = host.Add(WC_LISTVIEW, "", LVS_REPORT, 10, 70, 200, 80, kListId);
  const char* columns[] = {"Name", "Count"};
  for (int i = 0; i < 2; ++i) {
    LVCOLUMN column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.cx = 80;
    column.pszText = const_cast<char*>(columns[i]);
    SendMessage(list, LVM_INSERTCOLUMN, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&column));
  }
  const char* cells[2][2] = {{"kim", "3"}, {"lee", "5"}};
  for (int row = 0; row < 2; ++row) {
    LVITEM item{};
    item.mask = LVIF_TEXT;
    item.iItem = row;
    item.pszText = const_cast<char*>(cells[row][0]);
    SendMessage(list, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item));
    item.iSubItem = 1;
    item.pszText = const_cast<char*>(cells[row][1]);
    SendMessage(list, LVM_SETITEMTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
  }
  HWND tree = host.Add(WC_TREEVIEW, "", 0, 220, 10, 150, 140, kTreeId);
  auto insert = [tree](HTREEITEM parent, const char* text) {
    TVINSERTSTRUCT in{};
    in.hParent = parent;
    in.hInsertAfter = TVI_LAST;
    in.item.mask = TVIF_TEXT;
    in.item.pszText = const_cast<char*>(text);
    return reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&in)));
  };
  const HTREEITEM room = insert(TVI_ROOT, "Room 1");
  insert(room, "kim");
  insert(TVI_ROOT, "Room 2");
  host.Add(WC_BUTTON, "Open", 0, 10, 160, 80, 20, kOpenId);
  SetWindowText(host.hwnd(), kTitle);  // the driver looks for the title: it comes last
  // "Open" makes a window as a dialog is made: it can be found by its title
  // while its thread still works on it, and is shown only at the end.
  std::unique_ptr<ctltest::Host> late;
  ASSERT_TRUE(plat::PumpUntil(
      [&] {
        for (const ctltest::Event& e : host.Of(WM_COMMAND)) {
          if (e.id == kOpenId && !late) {
            late = std::make_unique<ctltest::Host>(400, 300);
            ShowWindow(late->hwnd(), SW_HIDE);
            late->Add(WC_BUTTON, "Press", BS_AUTOCHECKBOX, 250, 200, 100, 20, kPressId);
            SetWindowText(late->hwnd(), kLateTitle);
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            ShowWindow(late->hwnd(), SW_SHOW);
          }
          if (e.id == kQuitCommand) return true;
        }
        return false;
      },
      20000));
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(RemoteDriver, FindsReadsAndActsInAnotherProgram) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("plat-remote-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::string socket = (folder / "driver.sock").string();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setenv("PLMT_TEST_DRIVER", socket.c_str(), 1);
    execl("/proc/self/exe", "plat_controls_tests", "--gtest_filter=RemoteDriverPeer.Run", static_cast<char*>(nullptr));
    _exit(127);
  }
  plat::test::RemoteDriver driver;
  ASSERT_TRUE(driver.Connect(socket));
  HWND host = nullptr;
  ASSERT_TRUE(plat::PumpUntil([&] { return (host = driver.FindWindow("", kTitle)) != nullptr; }, 30000));
  EXPECT_EQ(plat::WindowHandleProcess(host), static_cast<DWORD>(child));

  // Finding by id, text and class.
  const HWND edit = driver.FindControl(host, kEditId);
  const HWND check = driver.FindControlByText(host, "Remember me");
  EXPECT_EQ(driver.FindControlByClass(host, WC_LISTVIEW), driver.FindControl(host, kListId));
  ASSERT_NE(edit, nullptr);
  ASSERT_NE(check, nullptr);
  EXPECT_EQ(driver.FindControl(host, 4242), nullptr);
  EXPECT_EQ(driver.ClassOf(check), "Button");

  // Typing and clicking go through the program's input queue.
  ASSERT_TRUE(driver.Type(edit, "kim 김"));
  EXPECT_TRUE(plat::PumpUntil([&] { return driver.Text(edit) == "kim 김"; }, 10000)) << driver.Text(edit);
  EXPECT_EQ(driver.CheckState(check), BST_CHECKED);
  ASSERT_TRUE(driver.Click(check));
  EXPECT_TRUE(plat::PumpUntil([&] { return driver.CheckState(check) == BST_UNCHECKED; }, 10000));

  // A window found while its thread is still making it gets the click once shown.
  ASSERT_TRUE(driver.Click(driver.FindControlByText(host, "Open")));
  HWND late = nullptr;
  ASSERT_TRUE(plat::PumpUntil([&] { return (late = driver.FindWindow("", kLateTitle)) != nullptr; }, 10000));
  const HWND press = driver.FindControl(late, kPressId);
  ASSERT_TRUE(driver.Click(press));
  EXPECT_TRUE(plat::PumpUntil([&] { return driver.CheckState(press) == BST_CHECKED; }, 10000));

  // Lists and trees.
  const HWND list = driver.FindControl(host, kListId);
  EXPECT_EQ(driver.ListViewColumns(list), (std::vector<std::string>{"Name", "Count"}));
  EXPECT_EQ(driver.ListViewRows(list), (std::vector<std::vector<std::string>>{{"kim", "3"}, {"lee", "5"}}));
  const auto items = driver.TreeItems(driver.FindControl(host, kTreeId));
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].text, "Room 1");
  EXPECT_EQ(items[1].depth, 1);
  EXPECT_EQ(items[1].text, "kim");
  EXPECT_EQ(items[2].depth, 0);

  // Pictures of a window and of the screen.
  for (HWND window : {host, static_cast<HWND>(nullptr)}) {
    const std::string png = (folder / (window ? "window.png" : "screen.png")).string();
    ASSERT_TRUE(driver.SavePng(window, png)) << driver.LastError();
    EXPECT_EQ(ReadFile(png).substr(0, 8), "\x89PNG\r\n\x1a\n");
  }

  // Errors come back as errors.
  std::string error;
  EXPECT_FALSE(driver.Call({"text", "12345"}, nullptr, &error));
  EXPECT_EQ(error, "no such window");
  EXPECT_FALSE(driver.Call({"dance"}, nullptr, &error));
  EXPECT_EQ(error, "unknown command 'dance'");

  // Another user's program gets nothing (when this test may become another user).
  if (geteuid() == 0) {
    // Made before the fork: the child only makes system calls.
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, socket.c_str(), sizeof addr.sun_path - 1);
    const std::string handle = plat::WindowHandleToString(host);
    std::string request;
    for (const std::string& item : {std::string("text"), handle}) {
      const auto size = static_cast<std::uint32_t>(item.size());
      request.append(reinterpret_cast<const char*>(&size), 4);
      request += item;
    }
    const auto length = static_cast<std::uint32_t>(request.size());
    request.insert(0, reinterpret_cast<const char*>(&length), 4);
    // Even through a socket that others may open, the driver serves its own user only.
    chmod(socket.c_str(), 0666);
    const pid_t other = fork();
    if (other == 0) {
      if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
      const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) _exit(0);
      char answer[64];
      _exit(send(fd, request.data(), request.size(), MSG_NOSIGNAL) > 0 && read(fd, answer, sizeof answer) > 0 ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(other, &status, 0), other);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "another user read a window's text: " << status;
  }

  ASSERT_TRUE(driver.PostCommand(host, kQuitCommand)) << driver.LastError();
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::filesystem::remove_all(folder);
}

TEST(RemoteDriver, NothingListensWithoutTheVariable) {
  ASSERT_TRUE(plat::test::RemoteDriverPath().empty());
  ctltest::Host host;  // a program with windows, started without PLMT_TEST_DRIVER
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("plat-remote-off-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  plat::test::RemoteDriver driver;
  EXPECT_FALSE(driver.Connect((folder / "driver.sock").string(), 0));
  std::filesystem::remove_all(folder);
}

}  // namespace
