// CDialog: templates, modal and modeless, data exchange, sends served while
// modal, message boxes.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "plat/afx.h"
#include "plat/testdriver.h"

namespace {

constexpr UINT kDialog = 64201;
constexpr int kName = 2001;
constexpr int kCount = 2002;
constexpr int kAgree = 2003;
constexpr int kRadio = 2004;  // three radio buttons 2004..2006, then a new group
constexpr int kAfterGroup = 2007;

// Acts as both check box and push button: it keeps the check state in the window's user data, so
// BM_GETCHECK answers with the last value set, or 0 before any BM_SETCHECK.
LRESULT CALLBACK checkProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == BM_SETCHECK) {
    SetWindowLongPtr(hwnd, GWLP_USERDATA, static_cast<LONG_PTR>(wParam));
    return 0;
  }
  if (msg == BM_GETCHECK) return GetWindowLongPtr(hwnd, GWLP_USERDATA);
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

// The control class has to exist before a dialog is built from the template, because most of the
// items below name it.
PLAT_RESOURCES(AfxDialogTestResources) {
  WNDCLASS check{};
  check.lpfnWndProc = checkProc;
  check.lpszClassName = "AfxTestCheck";
  RegisterClass(&check);

  plat::DialogResource d;
  d.id = kDialog;
  d.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
  d.cx = 180;
  d.cy = 120;
  d.caption = "Profile";
  d.fontFace = "Arial";
  d.fontPointSize = 9;
  // Item order and WS_GROUP define the radio group: it starts at kRadio and ends before the next
  // item with WS_GROUP. Without that flag on kAfterGroup, the group would run on into the items
  // after it.
  d.items = {
      {"AfxTestEdit", kName, WS_VISIBLE | WS_TABSTOP, 0, 5, 5, 100, 12, ""},
      {"AfxTestEdit", kCount, WS_VISIBLE | WS_TABSTOP, 0, 5, 20, 100, 12, ""},
      {"AfxTestCheck", kAgree, WS_VISIBLE | WS_TABSTOP, 0, 5, 35, 100, 12, "Agree"},
      {"AfxTestCheck", kRadio, WS_VISIBLE | WS_GROUP, 0, 5, 50, 40, 12, "A"},
      {"AfxTestCheck", kRadio + 1, WS_VISIBLE, 0, 50, 50, 40, 12, "B"},
      {"AfxTestCheck", kRadio + 2, WS_VISIBLE, 0, 95, 50, 40, 12, "C"},
      {"AfxTestCheck", kAfterGroup, WS_VISIBLE | WS_GROUP, 0, 5, 65, 40, 12, "other"},
      {"AfxTestCheck", IDOK, WS_VISIBLE, 0, 100, 100, 35, 14, "OK"},
      {"AfxTestCheck", IDCANCEL, WS_VISIBLE, 0, 140, 100, 35, 14, "Cancel"},
  };
  plat::RegisterDialog(d);
}

// The member initialisers are what the controls show first. OnInitDialog loads them through
// DoDataExchange, and OK runs the same function the other way to store the edits.
class CProfileDialog : public CDialog {
 public:
  CProfileDialog() : CDialog(kDialog) {}
  CString m_name = "kim";
  int m_count = 3;
  int m_agree = BST_CHECKED;
  int m_choice = 1;
  CWnd m_nameControl;
  // What to do once the dialog is up (runs inside OnInitDialog).
  std::function<void(CProfileDialog&)> onShown;
  std::vector<std::string> events;

 protected:
  // Runs for both loading and saving, with pDX carrying the direction. DDX_Control attaches
  // m_nameControl on the first pass and has nothing left to do on later ones.
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Control(pDX, kName, m_nameControl);
    DDX_Text(pDX, kName, m_name);
    DDX_Text(pDX, kCount, m_count);
    DDX_Check(pDX, kAgree, m_agree);
    DDX_Radio(pDX, kRadio, m_choice);
  }
  // The base call comes first because it fills the controls; onShown then sees loaded values and
  // can edit them without being overwritten.
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    events.push_back("init");
    if (onShown) onShown(*this);
    return TRUE;
  }
  void OnCancel() override {
    events.push_back("cancel");
    CDialog::OnCancel();
  }
  // Records which thread runs the handler and answers twice wParam, so a sender can tell that its
  // own value made the trip: 21 gives 42.
  afx_msg LRESULT OnPing(WPARAM w, LPARAM) {
    events.push_back("ping on " + std::string(GetCurrentThreadId() == ownerThread ? "owner" : "other") + " thread");
    return static_cast<LRESULT>(w) * 2;
  }
  DECLARE_MESSAGE_MAP()

 public:
  // Taken at construction, so the object must be built on the same thread that runs the dialog.
  DWORD ownerThread = GetCurrentThreadId();
};

BEGIN_MESSAGE_MAP(CProfileDialog, CDialog)
  ON_MESSAGE(WM_APP + 5, OnPing)
END_MESSAGE_MAP()

std::string itemText(CWnd& dialog, int id) {
  CString text;
  dialog.GetDlgItemText(id, text);
  return text.str();
}

TEST(AfxDialog, DataExchangeRoundTripThroughModalLoop) {
  CProfileDialog dlg;
  std::string shownName, shownCount;
  UINT shownAgree = 0, shownRadio = 0;
  // Runs inside DoModal, so the locals captured by reference are still alive; they are compared
  // only after the dialog has closed.
  dlg.onShown = [&](CProfileDialog& d) {
    // Loading put the members into the controls.
    shownName = itemText(d, kName);
    shownCount = itemText(d, kCount);
    shownAgree = d.IsDlgButtonChecked(kAgree);
    shownRadio = d.IsDlgButtonChecked(kRadio + 1);
    // The user edits, then presses OK.
    d.SetDlgItemText(kName, "lee");
    // The blanks around the number are deliberate: the integer exchange has to skip them and store
    // 12.
    d.SetDlgItemText(kCount, " 12 ");
    d.CheckDlgButton(kAgree, BST_UNCHECKED);
    // Arguments are first, last and the one to check. The third button is index 2 counted from
    // kRadio, which is the value m_choice must receive.
    d.CheckRadioButton(kRadio, kRadio + 2, kRadio + 2);
    // Posted, not sent, so OK is handled by the modal loop after OnInitDialog has returned.
    d.PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  };
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(shownName, "kim");
  EXPECT_EQ(shownCount, "3");
  EXPECT_EQ(shownAgree, static_cast<UINT>(BST_CHECKED));
  EXPECT_EQ(shownRadio, static_cast<UINT>(BST_CHECKED));
  EXPECT_EQ(dlg.m_name, "lee");
  EXPECT_EQ(dlg.m_count, 12);
  EXPECT_EQ(dlg.m_agree, BST_UNCHECKED);
  EXPECT_EQ(dlg.m_choice, 2);
  // The control subclassed by DDX_Control let go of its window with the dialog.
  EXPECT_EQ(dlg.m_nameControl.m_hWnd, nullptr);
  EXPECT_EQ(dlg.m_hWnd, nullptr);
}

TEST(AfxDialog, BadNumberKeepsTheDialogOpenWithAMessage) {
  plat::test::MessageBoxScript boxes;
  // Must be set up before DoModal, since the box appears during OnInitDialog and needs an answer
  // there.
  boxes.Expect("number", IDOK, AfxGetAppName());
  CProfileDialog dlg;
  int okResults = -1;
  dlg.onShown = [&](CProfileDialog& d) {
    // The trailing letter makes the text no integer, so UpdateData shows the message and returns
    // FALSE. okResults goes from -1 to 0, while -1 would mean that the hook never ran.
    d.SetDlgItemText(kCount, "12x");
    okResults = d.UpdateData(TRUE) ? 1 : 0;
    // OnOK saves all fields again, so the bad text has to be replaced first or the dialog would
    // refuse to close.
    d.SetDlgItemText(kCount, "7");
    d.PostMessage(WM_COMMAND, IDOK, 0);
  };
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(okResults, 0);
  EXPECT_EQ(dlg.m_count, 7);
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].icon, static_cast<UINT>(MB_ICONEXCLAMATION));
}

TEST(AfxDialog, EnterTypedInAControlEndsWithOk) {
  // Real key input through the modal loop: the dialog's PreTranslateMessage
  // turns Enter into IDOK, OnOK saves the fields and ends the dialog.
  plat::test::ModalScript modal;
  modal.Expect("Profile", [](HWND dialog) {
    SetDlgItemText(dialog, kName, "park");
    // Focus is put in an edit field so that Enter starts at a child control and has to be picked
    // up by the dialog above it.
    SetFocus(GetDlgItem(dialog, kCount));
    // The driver's keys go through the loop's PreTranslateMessage even here.
    plat::test::Key(VK_RETURN);
    PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);  // ends the loop should Enter go astray
  });
  CProfileDialog dlg;
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.m_name, "park");
  EXPECT_EQ(modal.Captions(), (std::vector<std::string>{"Profile"}));
}

TEST(AfxDialog, EscapeCallsOnCancelAndEndDialogCodeIsReturned) {
  CProfileDialog dlg;
  dlg.onShown = [](CProfileDialog& d) {
    // Escape pressed in a control goes through the dialog's PreTranslateMessage.
    HWND name = d.GetDlgItem(kName)->m_hWnd;
    // A hand-built message addressed to the control, not the dialog. It ends the dialog while
    // OnInitDialog is still running, and DoModal must still return that result.
    MSG esc{name, WM_KEYDOWN, VK_ESCAPE, 0, 0, {0, 0}};
    AfxPreTranslateMessage(&esc);
  };
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(dlg.events, (std::vector<std::string>{"init", "cancel"}));

  CProfileDialog ended;
  // Calling EndDialog directly skips OnOK and OnCancel, so no field is saved and DoModal returns
  // the given number unchanged.
  ended.onShown = [](CProfileDialog& d) { d.EndDialog(1234); };
  EXPECT_EQ(ended.DoModal(), 1234);

  // No template is registered under this id, so no window can be made and DoModal reports -1.
  CDialog missing(64999);
  EXPECT_EQ(missing.DoModal(), -1);
}

TEST(AfxDialog, SendFromWorkerIsServedWhileModal) {
  CProfileDialog dlg;
  std::atomic<LRESULT> answer{0};
  CWinThread* worker = nullptr;
  struct Job {
    HWND target;
    std::atomic<LRESULT>* answer;
  };
  // Declared outside the hook because the worker keeps a pointer to it. It is filled later, once
  // the dialog has a window handle.
  Job job{};
  dlg.onShown = [&](CProfileDialog& d) {
    job = Job{d.m_hWnd, &answer};
    // Started suspended so that m_bAutoDelete can be cleared before the thread runs. Otherwise a
    // quick worker could delete its own object while the test still uses the pointer.
    worker = AfxBeginThread(
        [](LPVOID p) -> UINT {
          auto* j = static_cast<Job*>(p);
          // Blocks until the dialog's thread serves it inside the modal loop.
          j->answer->store(::SendMessage(j->target, WM_APP + 5, 21, 0));
          ::PostMessage(j->target, WM_COMMAND, IDOK, 0);
          return 0;
        },
        &job, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    worker->m_bAutoDelete = FALSE;
    worker->ResumeThread();
  };
  // The worker posts IDOK only after its send has returned, so the answer is already stored when
  // DoModal ends.
  EXPECT_EQ(dlg.DoModal(), IDOK);
  ASSERT_NE(worker, nullptr);
  // The worker may still be between posting IDOK and returning, so the test waits before deleting
  // the thread object.
  EXPECT_EQ(WaitForSingleObject(worker->m_hThread, INFINITE), WAIT_OBJECT_0);
  delete worker;
  EXPECT_EQ(answer.load(), 42);
  EXPECT_EQ(dlg.events, (std::vector<std::string>{"init", "ping on owner thread"}));
}

TEST(AfxDialog, ModelessCreateFindsControlsById) {
  CProfileDialog dlg;
  // Create returns with OnInitDialog already done, so the controls can be checked without running
  // a message loop.
  ASSERT_TRUE(dlg.Create(kDialog));
  EXPECT_EQ(CWnd::FromHandlePermanent(dlg.m_hWnd), &dlg);
  CWnd* name = dlg.GetDlgItem(kName);
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->GetDlgCtrlID(), kName);
  EXPECT_EQ(name, &dlg.m_nameControl);  // subclassed by DDX_Control in OnInitDialog
  EXPECT_EQ(itemText(dlg, kName), "kim");
  CRect rect(0, 0, 4, 8);
  // Converts dialog units to pixels. A 4 by 8 rectangle is about one character cell, whose pixel
  // size depends on the font, so just a positive width is required.
  dlg.MapDialogRect(&rect);
  EXPECT_GT(rect.Width(), 0);
  // A modeless dialog is hidden by EndDialog and lives on until destroyed.
  dlg.EndDialog(IDOK);
  EXPECT_TRUE(IsWindow(dlg.m_hWnd));
  EXPECT_FALSE(dlg.IsWindowVisible());
  EXPECT_TRUE(dlg.DestroyWindow());
  EXPECT_EQ(dlg.m_hWnd, nullptr);
}

}  // namespace
