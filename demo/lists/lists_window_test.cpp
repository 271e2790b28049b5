/*
 * Drives the lists window on the headless display and reads the results back from its controls.
 * The fixture builds and shows a new window for each test, and the tests then feed it typed keys,
 * injected keys, dropped files and clicks. Input that goes through the message queue takes effect
 * when the test pumps it, so the pump comes before the checks. The tests share one thread's queue,
 * which is why a leftover WM_QUIT is removed at teardown.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "lists_window.h"
#include "plat/dialog.h"
#include "plat/display.h"
#include "plat/dragdrop.h"
#include "plat/listview.h"
#include "plat/testdriver.h"

namespace {

struct ListsDemo : ::testing::Test {
  HWND window = nullptr;
  // The Escape test also calls this directly to replace a closed window. The variable has to be
  // set before StartDisplay, as the display is chosen from the environment.
  void SetUp() override {
    setenv("PLMT_DISPLAY", "headless", 1);
    plat::StartDisplay();
    window = listsdemo::CreateListsWindow();
    ASSERT_NE(window, nullptr);
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
  }
  void TearDown() override {
    // A test may have closed the window itself, as the Escape test does.
    if (IsWindow(window)) DestroyWindow(window);
    // The window ends the program's loop with WM_QUIT; the next test has no use for it.
    MSG msg;
    while (PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
  }
  HWND list() const { return GetDlgItem(window, listsdemo::kListId); }
  // The row travels in wParam and the column in the item. The zeroed buffer makes the result an
  // empty string if nothing is written; longer text is cut to fit 260 bytes with its terminator.
  std::string Cell(int row, int sub) const {
    char buffer[260] = {};
    LVITEM item{};
    item.iSubItem = sub;
    item.pszText = buffer;
    item.cchTextMax = sizeof buffer;
    SendMessage(list(), LVM_GETITEMTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    return buffer;
  }
};

TEST_F(ListsDemo, EnterInTheInputSendsTheLineToTheHistory) {
  HWND input = GetDlgItem(window, listsdemo::kInputId);
  plat::test::Type(input, "hello 여러분");
  plat::test::Key(VK_RETURN);
  const std::string history = listsdemo::HistoryText(window);
  EXPECT_NE(history.find("Me says\r\nhello 여러분\r\n"), std::string::npos) << history;
  EXPECT_EQ(plat::test::Text(input), "");
  EXPECT_FALSE(listsdemo::SendInputLine(window));  // nothing to send
}

// Keys pass through the dialog manager as in the program's loop.
void PumpAsTheProgramDoes(HWND window) {
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // PeekMessage returns true for WM_QUIT, unlike GetMessage, so the loop has to look for it.
    if (msg.message == WM_QUIT) break;
    if (IsWindow(window) && IsDialogMessage(window, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
}

TEST_F(ListsDemo, EscapeClosesAndEnterSendsWhicheverControlHasTheFocus) {
  for (int id : {listsdemo::kListId, listsdemo::kTreeId, listsdemo::kHistoryId, listsdemo::kInputId}) {
    SCOPED_TRACE(id);
    // The first pass uses the fixture's window; a later pass finds it closed by the Escape before
    // and makes another.
    if (!IsWindow(window)) SetUp();
    SetFocus(GetDlgItem(window, id));
    plat::InjectKey(VK_ESCAPE, true);
    plat::InjectKey(VK_ESCAPE, false);
    PumpAsTheProgramDoes(window);
    EXPECT_FALSE(IsWindow(window));
  }
  SetUp();
  HWND input = GetDlgItem(window, listsdemo::kInputId);
  SetWindowText(input, "typed");
  SetFocus(input);
  plat::InjectKey(VK_RETURN, true);
  plat::InjectKey(VK_RETURN, false);
  PumpAsTheProgramDoes(window);
  EXPECT_NE(listsdemo::HistoryText(window).find("Me says\r\ntyped\r\n"), std::string::npos);
  EXPECT_EQ(plat::test::Text(input), "");
}

TEST_F(ListsDemo, DroppedFilesBecomeRowsAndColumnClicksSort) {
  const int before = static_cast<int>(SendMessage(list(), LVM_GETITEMCOUNT, 0, 0));
  RECT rc;
  GetWindowRect(list(), &rc);
  // The drop point is in screen coordinates, inside the list. The names cover a space in a folder
  // and non-ASCII text.
  ASSERT_TRUE(plat::DropFiles(POINT{rc.left + 20, rc.top + 40}, {"/tmp/a folder/report.pdf", "/tmp/노트.txt"}));
  plat::PumpPending();
  ASSERT_EQ(SendMessage(list(), LVM_GETITEMCOUNT, 0, 0), before + 2);
  EXPECT_EQ(Cell(before, 0), "report.pdf");
  EXPECT_EQ(Cell(before + 1, 0), "노트.txt");
  EXPECT_EQ(Cell(before + 1, 2), "/tmp/노트.txt");
  EXPECT_EQ(plat::PendingDropCount(), 0u);  // the window finished the drop

  HWND header = reinterpret_cast<HWND>(SendMessage(list(), LVM_GETHEADER, 0, 0));
  // The item rectangle is in the header's own coordinates, and its middle keeps the click away
  // from the column dividers.
  RECT first{};
  SendMessage(header, HDM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
  plat::test::ClickAt(header, POINT{(first.left + first.right) / 2, (first.top + first.bottom) / 2});
  EXPECT_EQ(Cell(0, 0), "Alice");
}

TEST_F(ListsDemo, TheWindowPaintsItsControls) {
  char dir[] = "/tmp/listsXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string png = std::string(dir) + "/lists.png";
  plat::PumpPending();
  ASSERT_TRUE(plat::SaveScreenshotPng(png, window));
  plat::Image image;
  ASSERT_TRUE(plat::CaptureWindow(window, &image));
  EXPECT_GT(image.width, 600);
  std::remove(png.c_str());
  // rmdir removes only an empty directory, so the picture has to go first.
  rmdir(dir);
}

}  // namespace
