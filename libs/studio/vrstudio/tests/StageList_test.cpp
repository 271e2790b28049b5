/*
 * Drives the stage list as a real dialog window and checks its placement, rows, kind texts and
 * reaction to commands. Rows are added through the dialog's methods but read back from the list
 * control by window messages, so the tests see what is displayed and not only what the class
 * remembers. Item rows are addressed by a number given when they are added, which is separate from
 * their position, while the single camera row is kept by replacing it at the end.
 */
#include <gtest/gtest.h>

#include <string>

#include "DlgStageList.h"
#include "StudioTestSupport.h"
#include "plat/testdriver.h"

namespace {

using studio_test::StudioFolders;

class StageList : public ::testing::Test {
 protected:
  void SetUp() override {
    parent_ = CreateWindowEx(0, "STATIC", "studio", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(list_.Create(kStageListDialogId, CWnd::FromHandle(parent_)));
  }
  // The dialog is destroyed before its parent, so that it goes through its own DestroyWindow and
  // not through the parent's.
  void TearDown() override {
    list_.DestroyWindow();
    DestroyWindow(parent_);
  }
  // A cell with no text comes back as an empty string, because the buffer starts zeroed.
  std::string Cell(int row, int column) {
    HWND control = GetDlgItem(list_.m_hWnd, kStageListControlId);
    char text[300] = {};
    LVITEM item{};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    SendMessage(control, LVM_GETITEMTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    return text;
  }

  StudioFolders folders_;
  HWND parent_ = nullptr;
  CDlgStageList list_;
};

TEST_F(StageList, SetUpIsHiddenAtTheTopRightWithSixColumns) {
  EXPECT_FALSE(IsWindowVisible(list_.m_hWnd));
  EXPECT_TRUE(std::filesystem::is_directory(folders_.StudioData() / "Scnarios"));
  const RECT window = plat::test::ScreenRect(list_.m_hWnd);
  const RECT client = plat::test::ClientRect(list_.m_hWnd);
  // The left edge is worked out from the client width: a client area 500 wide would put the window
  // at 1920 - 500 - 10 = 1410.
  EXPECT_EQ(window.left, 1920 - (client.right - client.left) - 10);
  EXPECT_EQ(window.top, 10);
  EXPECT_EQ(plat::test::Text(list_.m_hWnd), "시나리오 - ");
  HWND control = GetDlgItem(list_.m_hWnd, kStageListControlId);
  EXPECT_TRUE(plat::test::Style(control) & LVS_REPORT);
  const DWORD extended = static_cast<DWORD>(SendMessage(control, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
  EXPECT_TRUE(extended & LVS_EX_GRIDLINES);
  EXPECT_TRUE(extended & LVS_EX_FULLROWSELECT);
  HWND header = reinterpret_cast<HWND>(SendMessage(control, LVM_GETHEADER, 0, 0));
  EXPECT_EQ(SendMessage(header, HDM_GETITEMCOUNT, 0, 0), 6);
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(list_.m_hWnd, 1074)));
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(list_.m_hWnd, 1057)));
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(list_.m_hWnd, 1003)));
}

TEST_F(StageList, RowsNumbersAndTheCameraRow) {
  EXPECT_EQ(list_.AddItemRow(1, "C:\\m\\clip.WMV", 1, 2, 3, 4), 1);
  EXPECT_EQ(list_.AddCameraRow(5, 0, 0, 640, 480), 1);
  EXPECT_EQ(list_.AddItemRow(2, "C:\\m\\readme", 0, 0, 0, 0), 2);
  EXPECT_EQ(list_.AddCameraRow(0, 10, 10, 650, 490), 2) << "the camera row moves to the end";
  // Before the last call the order was item 1, camera, item 2. Replacing the camera row moves item
  // 2 up to row 1 and gives the camera the new number 0 and rectangle.
  ASSERT_EQ(list_.RowCount(), 3);
  EXPECT_EQ(Cell(0, 0), "clip");
  EXPECT_EQ(Cell(0, 1), "동영상");
  EXPECT_EQ(Cell(0, 2), "C:\\m\\clip.WMV");
  EXPECT_EQ(Cell(0, 3), "1,2,3,4,");
  EXPECT_EQ(Cell(1, 0), "");
  EXPECT_EQ(Cell(1, 1), "알수없슴");
  EXPECT_EQ(Cell(2, 0), "영상");
  EXPECT_EQ(Cell(2, 1), "카메라");
  EXPECT_EQ(Cell(2, 3), "10,10,650,490,");
  EXPECT_EQ(list_.NumberOfRow(2), 0);
  EXPECT_EQ(list_.NumberOfRow(0), 1);
  EXPECT_EQ(list_.NumberOfRow(3), -1);
  EXPECT_EQ(list_.NumberOfRow(-1), -1);

  list_.RemoveRowByNumber(1);
  EXPECT_EQ(list_.RowCount(), 2);
  // Removing by number shifts the positions, but item 2 keeps its number although it is now at row
  // 0.
  EXPECT_EQ(list_.NumberOfRow(0), 2);

  // "닫기..." leaves only the camera row.
  SendMessage(list_.m_hWnd, WM_COMMAND, MAKEWPARAM(1037, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(list_.m_hWnd, 1037)));
  ASSERT_EQ(list_.RowCount(), 1);
  EXPECT_EQ(Cell(0, 0), "영상");
  // The camera row left after the button has its rectangle reset, not the 10,10,650,490 it had
  // before.
  EXPECT_EQ(Cell(0, 3), "0,0,0,0,");
  list_.Empty();
  EXPECT_EQ(list_.RowCount(), 0);
}

TEST_F(StageList, KindTexts) {
  const struct {
    const char* path;
    const char* kind;
  } rows[] = {{"a.PNG", "이미지"}, {"a.ppm", "이미지"}, {"a.jpeg", "이미지"}, {"a.mp3", "동영상"},
              {"a.f4v", "동영상"},  {"a.SWF", "플레쉬"}, {"a.doc", "알수없슴"}, {"png", "알수없슴"}};
  // Case is ignored, and the text after a dot decides: "png" without one is unknown.
  for (const auto& row : rows) EXPECT_EQ(CDlgStageList::KindText(row.path), row.kind) << row.path;
}

TEST_F(StageList, EscapeHidesAndEnterDoesNothing) {
  list_.ShowWindow(SW_SHOW);
  // SendMessage returns after the command has been handled, so the visibility can be checked
  // straight away.
  SendMessage(list_.m_hWnd, WM_COMMAND, IDOK, 0);
  EXPECT_TRUE(IsWindowVisible(list_.m_hWnd));
  SendMessage(list_.m_hWnd, WM_COMMAND, IDCANCEL, 0);
  EXPECT_FALSE(IsWindowVisible(list_.m_hWnd));
  // Escape only hides the dialog; the window lives on and can be shown again.
  EXPECT_TRUE(IsWindow(list_.m_hWnd));
}

}  // namespace
