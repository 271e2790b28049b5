// The folder name dialog (blanks refused, padding trimmed, 40 characters at
// most) and the appearance dialog (OK reads the box, Cancel leaves 0).
#include <gtest/gtest.h>

#include "DocDialogs.h"
#include "plat/testdriver.h"

namespace {

// Scripts the user's side of two modal dialogs and checks what the dialog objects hold after
// closing. Each callback is registered before DoModal() and runs while that dialog is open. Folder
// names are entered by replacing the selection, because setting the window text would bypass the
// edit box's length limit.
void Type(HWND dialog, const char* text) {
  HWND edit = GetDlgItem(dialog, kFolderNameEdit);
  SendMessage(edit, EM_SETSEL, 0, -1);
  SendMessage(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text));
}

std::string EditText(HWND dialog) {
  // The buffer is much larger than the 40-character limit, so a longer text would show up instead
  // of being cut here.
  char text[128] = {};
  GetDlgItemText(dialog, kFolderNameEdit, text, sizeof text);
  return text;
}

TEST(DocDialogs, FolderNameBlanksRefusedPaddingTrimmedAndFortyCharactersAtMost) {
  plat::test::ModalScript dialogs;
  plat::test::MessageBoxScript boxes;
  boxes.Expect("Please enter a folder name.", IDOK, "Palomet");
  std::string typed;
  dialogs.Expect("New Folder", [&](HWND dialog) {
    EXPECT_EQ(EditText(dialog), "start");
    Type(dialog, "    ");
    SendMessage(dialog, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(IsWindow(dialog)) << "still open after the refusal";
    // One character over the limit: only 40 of the 41 may remain.
    Type(dialog, std::string(41, 'x').c_str());
    typed = EditText(dialog);
    Type(dialog, "  reports 2026  ");
    SendMessage(dialog, WM_COMMAND, IDOK, 0);
  });
  CDlgFolderName dialog("New Folder", "start", nullptr);
  dialog.SetProgramTitle("Palomet");
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.FolderName(), "reports 2026");
  EXPECT_EQ(typed, std::string(40, 'x'));
  const auto shown = boxes.Boxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].icon, static_cast<UINT>(MB_ICONINFORMATION));
  EXPECT_TRUE(shown[0].type & MB_TOPMOST);
}

TEST(DocDialogs, AppearanceOkReadsTheBoxAndCancelLeavesZero) {
  plat::test::ModalScript dialogs;
  // The box is checked before cancelling, so the 0 read later shows that Cancel ignores it. The
  // callbacks are used in order, this one for the first dialog.
  dialogs.Expect("Document Appearance", [](HWND dialog) {
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, kAppearanceLandscape)));
    CheckDlgButton(dialog, kAppearanceClearer, BST_CHECKED);
    SendMessage(dialog, WM_COMMAND, IDCANCEL, 0);
  });
  dialogs.Expect("Document Appearance", [](HWND dialog) {
    CheckDlgButton(dialog, kAppearanceClearer, BST_CHECKED);
    SendMessage(dialog, WM_COMMAND, IDOK, 0);
  });
  CDlgDocAppearance cancelled;
  EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
  EXPECT_EQ(cancelled.ClearerView(), 0);
  CDlgDocAppearance chosen;
  EXPECT_EQ(chosen.DoModal(), IDOK);
  EXPECT_EQ(chosen.ClearerView(), 1);
  EXPECT_EQ(chosen.Landscape(), 0);
}

}  // namespace
