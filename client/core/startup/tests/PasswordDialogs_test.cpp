/*
 * Drives the password and entry mode dialogs as a user would, by filling in controls and pressing
 * buttons inside a scripted modal callback. The return value of DoModal, the stored settings and
 * the requests at the fake server then show what the dialog accepted. Two tests go through the
 * runner functions, which need InstallStartupDialogs first.
 */
#include "ChangePasswordDialog.h"
#include "EntryModeDialog.h"
#include "PasswordDialogs.h"
#include "StartupServicesFixture.h"

namespace {

// Runs the dialog: the act fills the dialog, then OK is pressed; a dialog
// still open afterwards is cancelled.
template <class Dialog>
INT_PTR RunWithOk(Dialog& dialog, const std::string& caption, std::function<void(HWND)> fill) {
  plat::test::ModalScript modal;
  modal.Expect(caption, [fill](HWND hwnd) {
    fill(hwnd);
    ::SendMessage(hwnd, WM_COMMAND, IDOK, 0);
    // If OK was refused the window still exists, and cancelling it makes DoModal return IDCANCEL.
    // The tests can therefore tell refusal from acceptance by the result alone.
    if (::IsWindow(hwnd)) ::PostMessage(hwnd, WM_COMMAND, IDCANCEL, 0);
  });
  return dialog.DoModal();
}

}  // namespace

using ChangePasswordTest = StartupServicesTest;

TEST_F(ChangePasswordTest, OnlyAnExactConfirmationSetsThePassword) {
  ConnectLink();
  // status95 is the server's answer to the change request: 2 accepts and 3 refuses. A 0 means the
  // dialog must reject the input itself and send nothing.
  const struct {
    const char* name;
    const char* typed;
    const char* confirmed;
    uint16_t status95;  // 0: no request expected
    const char* box;    // "" : none
    INT_PTR result;
  } cases[] = {
      {"equal, trimmed", " abc ", "abc", 2, "", IDOK},
      {"letter case differs", "abc", "ABC", 0, "Password does not match.", IDCANCEL},
      {"empty confirmation", "abc", "  ", 0, "Please enter room password.", IDCANCEL},
      {"refused by the server", "abc", "abc", 3, "", IDCANCEL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Reset for each row, since an accepted change overwrites the password.
    TheSettings().id = "u1";
    TheSettings().pw = "old";
    server_.ClearRequests();
    // Where no request is expected the server would still accept one, so an unchanged password is
    // the dialog's own doing.
    server_.SetReply(95, c.status95 ? c.status95 : 2, "");
    plat::test::MessageBoxScript boxes;
    if (*c.box) boxes.Expect(c.box, IDOK);
    // The text is left open here and compared with the link's last error below.
    if (c.status95 == 3) boxes.Expect("", IDOK);
    CDlgChangePassword dialog;
    const INT_PTR result = RunWithOk(dialog, "Change Password", [&](HWND hwnd) {
      ::SetDlgItemText(hwnd, IDC_NEW_PASSWORD, c.typed);
      ::SetDlgItemText(hwnd, IDC_CONFIRM_PASSWORD, c.confirmed);
    });
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(server_.RequestsFor(95).size(), c.status95 ? 1u : 0u);
    // The setting takes the trimmed text, " abc " becoming "abc", and only after the server
    // accepted it.
    EXPECT_EQ(TheSettings().pw, c.result == IDOK ? "abc" : "old");
    if (c.status95 == 2) {
      EXPECT_NE(server_.RequestsFor(95)[0].body.find("abc"), std::string::npos);
    }
    if (c.status95 == 3) {
      ASSERT_EQ(boxes.Boxes().size(), 1u);
      EXPECT_EQ(boxes.Boxes()[0].text, TheServerLink().GetLastError()) << "the link's reason is shown";
    }
  }
}

TEST_F(ChangePasswordTest, EditsArePasswordStyleAndTakeTwelveCharacters) {
  std::string typed[2];
  DWORD styles[2] = {};
  CDlgChangePassword dialog;
  plat::test::ModalScript modal;
  modal.Expect("Change Password", [&](HWND hwnd) {
    const UINT ids[2] = {IDC_NEW_PASSWORD, IDC_CONFIRM_PASSWORD};
    for (int i = 0; i < 2; ++i) {
      HWND edit = ::GetDlgItem(hwnd, ids[i]);
      ::SetFocus(edit);
      // Typed as keystrokes, because setting the text directly would bypass the edit's length
      // limit. Thirteen letters go in and twelve stay.
      plat::test::Type(edit, "abcdefghijklm");
      typed[i] = plat::test::Text(edit);
      styles[i] = plat::test::Style(edit);
    }
    ::PostMessage(hwnd, WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(typed[i], "abcdefghijkl") << "the 13th character is refused";
    EXPECT_TRUE(styles[i] & ES_PASSWORD);
  }
}

TEST_F(ChangePasswordTest, TheCoreRunnerRunsTheDialogOnceInstalled) {
  InstallStartupDialogs();
  plat::test::ModalScript modal;
  modal.Expect("Change Password", [](HWND hwnd) { ::PostMessage(hwnd, WM_COMMAND, IDCANCEL, 0); });
  // The runner takes only an owner window, so the dialog it shows must be the one installed above.
  EXPECT_EQ(RunChangePasswordDialog(window_.GetSafeHwnd()), IDCANCEL);
  EXPECT_EQ(modal.Captions().size(), 1u);
}

TEST(RoomPasswordDialog, KeepsTheTypedTextAndTakesFifteenCharacters) {
  CDlgRoomPassword dialog;
  std::string caption;
  DWORD style = 0;
  plat::test::ModalScript modal;
  // The script matches part of a caption: "Password" finds "Insert Room Password".
  modal.Expect("Password", [&](HWND hwnd) {
    caption = plat::test::Text(hwnd);
    HWND edit = ::GetDlgItem(hwnd, IDC_ROOM_PASSWORD);
    style = plat::test::Style(edit);
    ::SetFocus(edit);
    // Seventeen characters are typed; the first fifteen, up to "e", are kept.
    plat::test::Type(edit, "0123456789abcdefg");
    ::SendMessage(hwnd, WM_COMMAND, IDC_ROOM_PASSWORD_OK, 0);
  });
  // The dialog has its own button ids, yet its results are the usual IDOK and IDCANCEL.
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(caption, "Insert Room Password");
  EXPECT_TRUE(style & ES_PASSWORD);
  EXPECT_EQ(dialog.GetPasswordText(), "0123456789abcde") << "the 16th character is refused";

  // Cancelling drops the typed "x", so a caller reads an empty password.
  CDlgRoomPassword cancelled;
  plat::test::ModalScript again;
  again.Expect("Password", [](HWND hwnd) {
    ::SetDlgItemText(hwnd, IDC_ROOM_PASSWORD, "x");
    ::SendMessage(hwnd, WM_COMMAND, IDC_ROOM_PASSWORD_CANCEL, 0);
  });
  EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
  EXPECT_EQ(cancelled.GetPasswordText(), "");
}

TEST(EntryModeDialog, InitialModeSetsTheRadiosTheTextAndTheChoice) {
  // Mode 0 allows only the student choice and 1 only the listener; -1 allows both and starts on
  // student. An unknown mode such as 7 acts like -1 but shows no top text.
  const struct {
    int mode;
    bool studentChecked, studentEnabled, listenerEnabled;
    const char* top;
    int choice;
  } cases[] = {
      {-1, true, true, true, "입장 방식을 선택해 주세요.", 0},
      {0, true, true, false, "수강생(Student)으로 입장 가능합니다.", 0},
      {1, false, false, true, "청강생(Listener)으로 입장 가능합니다.", 1},
      {7, true, true, true, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    CDlgEntryMode dialog(c.mode);
    bool studentChecked = false, studentEnabled = false, listenerEnabled = false;
    std::string top, line;
    plat::test::ModalScript modal;
    modal.Expect("입장방식 선택", [&](HWND hwnd) {
      // Read before OK is sent, since the controls are gone once the dialog closes.
      studentChecked = ::IsDlgButtonChecked(hwnd, IDC_ENTER_AS_STUDENT) == BST_CHECKED;
      studentEnabled = plat::test::Enabled(::GetDlgItem(hwnd, IDC_ENTER_AS_STUDENT));
      listenerEnabled = plat::test::Enabled(::GetDlgItem(hwnd, IDC_ENTER_AS_LISTENER));
      top = dialog.GetTopText();
      line = dialog.GetChoiceText();
      ::SendMessage(hwnd, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(studentChecked, c.studentChecked);
    EXPECT_EQ(studentEnabled, c.studentEnabled);
    EXPECT_EQ(listenerEnabled, c.listenerEnabled);
    EXPECT_EQ(top, c.top);
    // The line under the radios follows the current choice, not the mode.
    EXPECT_EQ(line, c.choice ? "청강생(Listener)으로 입장합니다." : "수강생(Student)으로 입장합니다.");
    EXPECT_EQ(dialog.GetChoice(), c.choice);
  }
}

TEST(EntryModeDialog, ClickingListenerChoosesOneAndTheRunnerMapsIt) {
  InstallStartupDialogs();
  plat::test::ModalScript modal;
  modal.Expect("입장방식 선택", [](HWND hwnd) {
    plat::test::Click(::GetDlgItem(hwnd, IDC_ENTER_AS_LISTENER));
    ::SendMessage(hwnd, WM_COMMAND, IDOK, 0);
  });
  // The runner turns the dialog's choice 1, the listener, into Guest.
  EXPECT_EQ(RunEntryModeDialog(nullptr, false), EntryModeChoice::Guest);
  plat::test::ModalScript cancel;
  cancel.Expect("입장방식 선택", [](HWND hwnd) { ::SendMessage(hwnd, WM_COMMAND, IDCANCEL, 0); });
  // Cancelling has a value of its own, so it cannot be mistaken for the student choice, which is 0
  // in the dialog.
  EXPECT_EQ(RunEntryModeDialog(nullptr, true), EntryModeChoice::Cancelled);
}
