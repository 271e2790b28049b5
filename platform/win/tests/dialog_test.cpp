#include "plat/dialog.h"

#include <gtest/gtest.h>

#include <cstdint>

#include <string>
#include <vector>

#include "plat/gdi.h"
#include "plat/testdriver.h"

namespace {

constexpr UINT kDialog = 64101;
constexpr UINT kDialogWithDefault = 64102;
constexpr int kEdit = 1001;
constexpr int kCheck = 1002;
constexpr int kDefault = 1003;
constexpr int kLater = 1004;

// A check box stand-in: keeps its state for BM_GETCHECK/BM_SETCHECK.
LRESULT CALLBACK checkProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == BM_SETCHECK) {
    SetWindowLongPtr(hwnd, GWLP_USERDATA, static_cast<LONG_PTR>(wParam));
    return 0;
  }
  if (msg == BM_GETCHECK) return GetWindowLongPtr(hwnd, GWLP_USERDATA);
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

// An edit stand-in that wants every key (as a multi-line edit does).
LRESULT CALLBACK greedyProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_GETDLGCODE) return DLGC_WANTALLKEYS;
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

PLAT_RESOURCES(DialogTestResources) {
  WNDCLASS check{};
  check.lpfnWndProc = checkProc;
  check.lpszClassName = "DialogTestCheck";
  RegisterClass(&check);
  WNDCLASS greedy{};
  greedy.lpfnWndProc = greedyProc;
  greedy.lpszClassName = "DialogTestGreedy";
  RegisterClass(&greedy);

  plat::DialogResource d;
  d.id = kDialog;
  d.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
  d.x = 10;
  d.y = 10;
  d.cx = 200;
  d.cy = 100;
  d.caption = "Settings";
  d.fontFace = "Arial";
  d.fontPointSize = 9;
  d.items = {
      {"DialogTestEditNotRegistered", kEdit, WS_VISIBLE | WS_TABSTOP, 0, 10, 10, 100, 12, "first"},
      {"DialogTestCheck", kCheck, WS_VISIBLE | WS_TABSTOP, 0, 10, 30, 100, 12, "check"},
      {"DialogTestGreedy", kLater, WS_VISIBLE | WS_TABSTOP, 0, 10, 50, 100, 12, ""},
      {"DialogTestCheck", IDCANCEL, WS_VISIBLE, 0, 150, 80, 40, 14, "Cancel"},
  };
  plat::RegisterDialog(d);

  d.id = kDialogWithDefault;
  d.items.push_back({"Button", kDefault, WS_VISIBLE | BS_DEFPUSHBUTTON, 0, 100, 80, 40, 14, "Go"});
  plat::RegisterDialog(d);
}

struct Seen {
  std::vector<std::pair<UINT, WPARAM>> commands;
  HWND initFocus = nullptr;
  LPARAM initParam = 0;
  INT_PTR endWith = -2;  // EndDialog from WM_INITDIALOG when >= 0
};
thread_local Seen* tlsSeen = nullptr;

INT_PTR CALLBACK recordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG:
      tlsSeen->initFocus = reinterpret_cast<HWND>(wParam);
      tlsSeen->initParam = lParam;
      if (tlsSeen->endWith >= 0) EndDialog(hwnd, tlsSeen->endWith);
      return TRUE;
    case WM_COMMAND:
      tlsSeen->commands.push_back({LOWORD(wParam), wParam});
      if (LOWORD(wParam) == IDOK) EndDialog(hwnd, 42);
      return TRUE;
    case WM_APP:
      // Answer through DWLP_MSGRESULT, as a dialog procedure does.
      SetWindowLongPtr(hwnd, DWLP_MSGRESULT, 7);
      return TRUE;
    default:
      return FALSE;
  }
}

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override { tlsSeen = &seen; }
  void TearDown() override {
    if (dialog && IsWindow(dialog)) DestroyWindow(dialog);
    tlsSeen = nullptr;
  }
  HWND create(UINT id, LPARAM param = 0) {
    dialog = CreateDialogParam(nullptr, MAKEINTRESOURCE(id), nullptr, recordingProc, param);
    return dialog;
  }
  MSG key(HWND target, UINT vk) { return MSG{target, WM_KEYDOWN, vk, 0, 0, {0, 0}}; }

  Seen seen;
  HWND dialog = nullptr;
};

TEST_F(DialogTest, TemplateBuildsWindowAndControlsFoundById) {
  ASSERT_NE(create(kDialog, 1234), nullptr);
  char text[64];
  GetWindowText(dialog, text, sizeof(text));
  EXPECT_STREQ(text, "Settings");
  GetClassName(dialog, text, sizeof(text));
  EXPECT_STREQ(text, WC_DIALOG);

  HWND edit = GetDlgItem(dialog, kEdit);
  ASSERT_NE(edit, nullptr);
  // A class nobody registered still gives a window of that class name.
  GetClassName(edit, text, sizeof(text));
  EXPECT_STREQ(text, "DialogTestEditNotRegistered");
  EXPECT_EQ(GetDlgCtrlID(edit), kEdit);
  EXPECT_EQ(GetParent(edit), dialog);
  ASSERT_EQ(GetDlgItemText(dialog, kEdit, text, sizeof(text)), 5u);
  EXPECT_STREQ(text, "first");

  // WM_INITDIALOG: the first tab stop and the creation parameter; TRUE gives it the focus.
  EXPECT_EQ(seen.initFocus, edit);
  EXPECT_EQ(seen.initParam, 1234);
  EXPECT_EQ(GetFocus(), edit);

  // Dialog units of the 9-point font: the client area is 200 x 100 units.
  const SIZE base = plat::DialogBaseUnits(9);
  RECT client;
  GetClientRect(dialog, &client);
  EXPECT_EQ(client.right, (200 * base.cx + 2) / 4);
  EXPECT_EQ(client.bottom, (100 * base.cy + 4) / 8);
  RECT units{10, 30, 110, 42};
  ASSERT_TRUE(MapDialogRect(dialog, &units));
  RECT check;
  GetWindowRect(GetDlgItem(dialog, kCheck), &check);
  EXPECT_EQ(check.right - check.left, units.right - units.left);
  EXPECT_EQ(check.bottom - check.top, units.bottom - units.top);
  EXPECT_NE(SendMessage(dialog, WM_GETFONT, 0, 0), 0);
}

TEST_F(DialogTest, ItemHelpers) {
  ASSERT_NE(create(kDialog), nullptr);
  EXPECT_TRUE(SetDlgItemText(dialog, kEdit, "changed"));
  char text[8];
  // The buffer bounds the copy.
  EXPECT_EQ(GetDlgItemText(dialog, kEdit, text, 4), 3u);
  EXPECT_STREQ(text, "cha");
  EXPECT_FALSE(SetDlgItemText(dialog, 9999, "x"));
  EXPECT_EQ(GetDlgItemText(dialog, 9999, text, sizeof(text)), 0u);

  CheckDlgButton(dialog, kCheck, BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(dialog, kCheck), static_cast<UINT>(BST_CHECKED));
  EXPECT_EQ(SendDlgItemMessage(dialog, kCheck, BM_GETCHECK, 0, 0), BST_CHECKED);
  CheckRadioButton(dialog, kCheck, kCheck, 0);
  EXPECT_EQ(IsDlgButtonChecked(dialog, kCheck), static_cast<UINT>(BST_UNCHECKED));

  // A message the dialog procedure answers through DWLP_MSGRESULT.
  EXPECT_EQ(SendMessage(dialog, WM_APP, 0, 0), 7);
}

TEST_F(DialogTest, DlgItemIntParsesWholeNumbersOnly) {
  ASSERT_NE(create(kDialog), nullptr);
  struct Case {
    const char* text;
    BOOL isSigned;
    BOOL ok;
    UINT value;
  };
  const Case cases[] = {
      {"42", TRUE, TRUE, 42},
      {"  -17 ", TRUE, TRUE, static_cast<UINT>(-17)},
      {"-17", FALSE, FALSE, 0},
      {"12abc", TRUE, FALSE, 0},
      {"", TRUE, FALSE, 0},
      {"2147483648", TRUE, FALSE, 0},
      {"-2147483648", TRUE, TRUE, 0x80000000u},
      {"4294967295", FALSE, TRUE, 4294967295u},
      {"4294967296", FALSE, FALSE, 0},
  };
  for (const Case& c : cases) {
    SetDlgItemText(dialog, kEdit, c.text);
    BOOL ok = !c.ok;
    EXPECT_EQ(GetDlgItemInt(dialog, kEdit, &ok, c.isSigned), c.value) << c.text;
    EXPECT_EQ(ok, c.ok) << c.text;
  }
  SetDlgItemInt(dialog, kEdit, static_cast<UINT>(-5), TRUE);
  char text[16];
  GetDlgItemText(dialog, kEdit, text, sizeof(text));
  EXPECT_STREQ(text, "-5");
}

TEST_F(DialogTest, KeysEnterEscapeAndTab) {
  ASSERT_NE(create(kDialog), nullptr);
  HWND edit = GetDlgItem(dialog, kEdit);
  HWND check = GetDlgItem(dialog, kCheck);
  HWND greedy = GetDlgItem(dialog, kLater);

  // Enter without a default button: IDOK. Escape: IDCANCEL with the button's handle.
  MSG m = key(edit, VK_RETURN);
  EXPECT_TRUE(IsDialogMessage(dialog, &m));
  m = key(edit, VK_ESCAPE);
  EXPECT_TRUE(IsDialogMessage(dialog, &m));
  ASSERT_EQ(seen.commands.size(), 2u);
  EXPECT_EQ(seen.commands[0].first, static_cast<UINT>(IDOK));
  EXPECT_EQ(seen.commands[1].first, static_cast<UINT>(IDCANCEL));
  EXPECT_EQ(HIWORD(seen.commands[1].second), BN_CLICKED);

  // DM_SETDEFID changes what Enter sends.
  SendMessage(dialog, DM_SETDEFID, kCheck, 0);
  EXPECT_EQ(SendMessage(dialog, DM_GETDEFID, 0, 0), MAKELONG(kCheck, DC_HASDEFID));
  m = key(edit, VK_RETURN);
  IsDialogMessage(dialog, &m);
  EXPECT_EQ(seen.commands.back().first, static_cast<UINT>(kCheck));

  // A control that asks for all keys keeps Enter.
  seen.commands.clear();
  m = key(greedy, VK_RETURN);
  EXPECT_TRUE(IsDialogMessage(dialog, &m));
  EXPECT_TRUE(seen.commands.empty());

  // Tab walks the tab stops and wraps.
  SetFocus(edit);
  m = key(edit, VK_TAB);
  IsDialogMessage(dialog, &m);
  EXPECT_EQ(GetFocus(), check);
  m = key(check, VK_TAB);
  IsDialogMessage(dialog, &m);
  EXPECT_EQ(GetFocus(), greedy);
  m = key(greedy, VK_TAB);  // it asks for every key, Tab included
  IsDialogMessage(dialog, &m);
  EXPECT_EQ(GetFocus(), greedy);
  m = key(edit, VK_TAB);  // from the last tab stop back to the first
  IsDialogMessage(dialog, &m);
  EXPECT_EQ(GetFocus(), edit);

  // Messages of other windows are not the dialog's.
  HWND other = CreateWindowEx(0, "DialogTestCheck", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  m = key(other, VK_RETURN);
  EXPECT_FALSE(IsDialogMessage(dialog, &m));
  DestroyWindow(other);
}

TEST_F(DialogTest, FocusReturnsToTheLastControlOnActivation) {
  ASSERT_NE(create(kDialog), nullptr);
  HWND second = CreateDialogParam(nullptr, MAKEINTRESOURCE(kDialog), nullptr, recordingProc, 0);
  ASSERT_NE(second, nullptr);
  HWND check = GetDlgItem(dialog, kCheck);
  SetFocus(check);
  SetActiveWindow(second);
  EXPECT_TRUE(IsChild(second, GetFocus()));
  SetActiveWindow(dialog);
  EXPECT_EQ(GetFocus(), check);
  DestroyWindow(second);
}

TEST_F(DialogTest, DefaultPushButtonFromTemplate) {
  ASSERT_NE(create(kDialogWithDefault), nullptr);
  EXPECT_EQ(SendMessage(dialog, DM_GETDEFID, 0, 0), MAKELONG(kDefault, DC_HASDEFID));
  MSG m = key(GetDlgItem(dialog, kEdit), VK_RETURN);
  IsDialogMessage(dialog, &m);
  ASSERT_FALSE(seen.commands.empty());
  EXPECT_EQ(seen.commands.back().first, static_cast<UINT>(kDefault));
}

TEST_F(DialogTest, ModalDialogReturnsEndDialogResult) {
  // A command posted before the loop starts ends it from inside.
  struct Poster {
    static INT_PTR CALLBACK proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
      if (msg == WM_INITDIALOG) PostMessage(hwnd, WM_COMMAND, IDOK, 0);
      return recordingProc(hwnd, msg, wParam, lParam);
    }
  };
  HWND owner = CreateWindowEx(0, "DialogTestCheck", "owner", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr,
                              nullptr, nullptr);
  EXPECT_EQ(DialogBoxParam(nullptr, MAKEINTRESOURCE(kDialog), owner, Poster::proc, 0), 42);
  // The owner is enabled again and the dialog is gone.
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_EQ(plat::test::FindTopLevel(WC_DIALOG, "Settings"), nullptr);  // this program only: other tests run beside it
  DestroyWindow(owner);

  // EndDialog inside WM_INITDIALOG: no loop runs.
  seen.endWith = 9;
  EXPECT_EQ(DialogBoxParam(nullptr, MAKEINTRESOURCE(kDialog), nullptr, recordingProc, 0), 9);
  // Unknown templates fail.
  EXPECT_EQ(DialogBoxParam(nullptr, MAKEINTRESOURCE(64999), nullptr, recordingProc, 0), -1);
  EXPECT_EQ(CreateDialogParam(nullptr, "named", nullptr, recordingProc, 0), nullptr);
}

// The colour of a client pixel of a top-level window, as last painted.
COLORREF ClientPixel(HWND top, int x, int y) {
  plat::WindowPixels px;
  if (!plat::GetWindowPixels(top, &px)) return CLR_INVALID;
  POINT p{x, y};
  ClientToScreen(top, &p);
  RECT wr;
  GetWindowRect(top, &wr);
  const std::uint32_t v = px.bits[static_cast<std::size_t>(p.y - wr.top) * static_cast<std::size_t>(px.strideBytes / 4) +
                                  static_cast<std::size_t>(p.x - wr.left)];
  return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

thread_local HBRUSH tlsDialogBrush = nullptr;

INT_PTR CALLBACK colouringProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CTLCOLORDLG && tlsDialogBrush) return reinterpret_cast<INT_PTR>(tlsDialogBrush);
  return recordingProc(hwnd, msg, wParam, lParam);
}

// The dialog face is painted in the face colour unless the dialog procedure
// answers WM_CTLCOLORDLG with a brush of its own.
TEST_F(DialogTest, BackgroundIsTheFaceColourOrTheDialogsOwnBrush) {
  for (COLORREF own : {CLR_INVALID, RGB(200, 30, 40)}) {
    tlsDialogBrush = own == CLR_INVALID ? nullptr : CreateSolidBrush(own);
    dialog = CreateDialogParam(nullptr, MAKEINTRESOURCE(kDialog), nullptr, colouringProc, 0);
    ASSERT_NE(dialog, nullptr);
    ShowWindow(dialog, SW_SHOW);
    UpdateWindow(dialog);
    RECT rc;
    GetClientRect(dialog, &rc);
    const COLORREF expected = own == CLR_INVALID ? GetSysColor(COLOR_BTNFACE) : own;
    EXPECT_EQ(ClientPixel(dialog, 1, rc.bottom - 2), expected);
    EXPECT_EQ(ClientPixel(dialog, rc.right - 2, 1), expected);
    DestroyWindow(dialog);
    dialog = nullptr;
    if (tlsDialogBrush) DeleteObject(tlsDialogBrush);
    tlsDialogBrush = nullptr;
  }
  // A bare window of the dialog class is painted too.
  HWND bare = CreateWindowEx(0, WC_DIALOG, "bare", WS_POPUP | WS_VISIBLE, 0, 0, 60, 40, nullptr, nullptr, nullptr,
                             nullptr);
  ASSERT_NE(bare, nullptr);
  UpdateWindow(bare);
  EXPECT_EQ(ClientPixel(bare, 30, 20), GetSysColor(COLOR_BTNFACE));
  DestroyWindow(bare);
}

// Keys the test driver presses inside a modal loop reach the dialog manager:
// Tab moves the focus, Enter gives IDOK.
TEST_F(DialogTest, DriverKeysInsideAModalDialogGoThroughTheDialogManager) {
  HWND afterTab = nullptr;
  HWND check = nullptr;
  plat::test::ModalScript script;
  script.Expect("Settings", [&](HWND dlg) {
    check = GetDlgItem(dlg, kCheck);
    SetFocus(GetDlgItem(dlg, kEdit));
    plat::test::Key(VK_TAB);
    afterTab = GetFocus();
    plat::test::Key(VK_RETURN);
    if (IsWindow(dlg) && seen.commands.empty()) EndDialog(dlg, -5);  // the keys went astray
  });
  EXPECT_EQ(DialogBoxParam(nullptr, MAKEINTRESOURCE(kDialog), nullptr, recordingProc, 0), 42);
  EXPECT_EQ(afterTab, check);
  ASSERT_EQ(seen.commands.size(), 1u);
  EXPECT_EQ(seen.commands[0].first, static_cast<UINT>(IDOK));
}

}  // namespace
