// Dialogs get the menu their template names, and lose it with their window.
#include <gtest/gtest.h>

#include "plat/dialog.h"
#include "plat/menu.h"
#include "plat/resource.h"

namespace {

constexpr UINT kMenuId = 7301;

// The dialog procedure has no other way to hand its finding to the test; CreateWithMenu clears it
// before each dialog.
HMENU seenAtInit = nullptr;

// Notes the menu during WM_INITDIALOG, which shows whether it was attached before the dialog's own
// code first runs.
INT_PTR CALLBACK RecordingProc(HWND hwnd, UINT msg, WPARAM, LPARAM) {
  if (msg == WM_INITDIALOG) {
    seenAtInit = GetMenu(hwnd);
    return TRUE;
  }
  return FALSE;
}

void RegisterSampleMenu() {
  plat::MenuResource menu;
  menu.id = kMenuId;
  plat::MenuItemResource file;
  file.flags = MF_POPUP;
  file.text = "&File";
  // The popup has two entries of its own, so the menu bar counts two items (File and Help), not
  // four.
  file.items = {{7311, 0, "&Open", {}}, {7312, 0, "E&xit", {}}};
  menu.items = {file, {7320, 0, "&Help", {}}};
  plat::RegisterMenu(std::move(menu));
}

HWND CreateWithMenu(UINT menuId) {
  plat::DialogResource tmpl;
  tmpl.style = WS_POPUP | WS_CAPTION;
  tmpl.cx = 120;
  tmpl.cy = 60;
  tmpl.caption = "with menu";
  tmpl.menuId = menuId;
  // Without this reset, a dialog without a menu could appear to have the one seen by an earlier
  // test.
  seenAtInit = nullptr;
  return CreateDialogIndirectParam(nullptr, &tmpl, nullptr, &RecordingProc, 0);
}

TEST(DialogMenu, TheTemplatesMenuIsThereAtInitAndGoesWithTheDialog) {
  RegisterSampleMenu();
  HWND dialog = CreateWithMenu(kMenuId);
  ASSERT_TRUE(dialog);
  HMENU menu = GetMenu(dialog);
  ASSERT_TRUE(menu);
  EXPECT_EQ(seenAtInit, menu);
  EXPECT_EQ(GetMenuItemCount(menu), 2);
  EXPECT_EQ(GetMenuItemCount(GetSubMenu(menu, 0)), 2);
  EXPECT_EQ(GetMenuItemID(menu, 1), 7320u);
  DestroyWindow(dialog);
  // The handle was read before the window went, so this checks that the menu itself was destroyed
  // along with the dialog.
  EXPECT_FALSE(IsMenu(menu));
}

TEST(DialogMenu, NoMenuOrAnUnknownOneLeavesTheDialogWithoutAMenu) {
  // 0 means no menu is named, and 7399 is an id this file does not register; both must still yield
  // a working dialog.
  for (UINT menuId : {0u, 7399u}) {
    HWND dialog = CreateWithMenu(menuId);
    ASSERT_TRUE(dialog) << menuId;
    EXPECT_EQ(GetMenu(dialog), nullptr) << menuId;
    EXPECT_EQ(seenAtInit, nullptr) << menuId;
    DestroyWindow(dialog);
  }
}

// A menu the program put in place of the template's is the program's to
// destroy, and so is the template's menu it took away.
TEST(DialogMenu, AReplacedMenuIsLeftToTheProgram) {
  RegisterSampleMenu();
  HWND dialog = CreateWithMenu(kMenuId);
  ASSERT_TRUE(dialog);
  HMENU loaded = GetMenu(dialog);
  HMENU own = CreateMenu();
  ASSERT_TRUE(SetMenu(dialog, own));
  DestroyWindow(dialog);
  EXPECT_TRUE(IsMenu(loaded));
  EXPECT_TRUE(IsMenu(own));
  // Both menus outlived the dialog, so the test has to destroy them itself.
  DestroyMenu(loaded);
  DestroyMenu(own);
}

}  // namespace
