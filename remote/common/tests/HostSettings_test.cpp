// The host settings dialog: what it shows, the user lists, and when OK keeps,
// asks for or replaces the capture region.
#include <gtest/gtest.h>

#include "KeepPicture.h"
#include "plat/controls.h"
#include "plat/display.h"
#include "plat/testdriver.h"
#include "remote/HostSettings.h"

namespace {

using remote::TrdHostSettings;
namespace test = plat::test;

// These captions are also the keys by which Control finds the boxes, so they must match the
// dialog's texts letter for letter.
constexpr char kFullScreen[] = "Send Full Screen (show everything I see)";
constexpr char kAccessOnly[] = "Make the Host accessible only to (userlist) ...";

// Acts as a mouse click without needing the dialog on screen. The command carries the id 0, so the
// dialog has to recognise the control by the handle in the last parameter. SendMessage returns
// after the handler has run, so results can be checked straight away.
void Click(HWND control) {
  ASSERT_NE(control, nullptr);
  // The low four bits of the style hold the button type. An automatic check box toggles itself on
  // a real click, but the command sent here bypasses that, so the tick is turned over first and
  // the handler sees the new state.
  if ((GetWindowLongPtr(control, GWL_STYLE) & 0xF) == BS_AUTOCHECKBOX)
    SendMessage(control, BM_SETCHECK, SendMessage(control, BM_GETCHECK, 0, 0) == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
  SendMessage(GetParent(control), WM_COMMAND, MAKEWPARAM(0, BN_CLICKED), reinterpret_cast<LPARAM>(control));
}

bool Checked(HWND box) { return SendMessage(box, BM_GETCHECK, 0, 0) == BST_CHECKED; }

// Answers the user-name question with `name`.
void AnswerName(test::ModalScript& script, const char* caption, const char* name) {
  // The answer is queued now and runs when a box with this caption opens. The lambda keeps only
  // the pointer, so the name must live until then, as the string literals passed here do.
  script.Expect(caption, [name](HWND box) {
    // The text must be in the edit field before the loop ends with IDOK, because the dialog reads
    // it as the accepted answer.
    SetWindowText(test::FindControlByClass(box, "Edit"), name);
    plat::EndModalLoop(box, IDOK);
  });
}

// Holds the host module whose settings the dialog shows and changes. A test fills host_, calls
// Open, works the controls and then looks at host_ again: OK writes to it, Cancel does not.
// GoogleTest builds a new fixture for each test, so settings do not carry over from one test to
// the next.
class HostSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("PLMT_DISPLAY", "headless", 0);  // a real display when asked for
    plat::StartDisplay();
  }
  void TearDown() override {
    // OK and Cancel destroy the dialog themselves, so the window is destroyed here only if it is
    // still there.
    if (dialog_ && IsWindow(window_)) DestroyWindow(window_);
    plat::StopDisplay();
  }
  TrdHostSettings* Open(bool loggedIn) {
    dialog_ = TrdHostSettings::Create(nullptr, host_, loggedIn);
    window_ = dialog_ ? dialog_->Handle() : nullptr;
    return dialog_;
  }
  plat::desk::DeskHostModule host_;
  TrdHostSettings* dialog_ = nullptr;
  HWND window_ = nullptr;
};

TEST_F(HostSettings, OpeningShowsThePackAndOkStoresRights) {
  // The settings must be in place before Open, because the dialog fills its controls from them
  // when it is created.
  host_.users = {"ann"};
  host_.superUsers = {"sam"};
  host_.userChat = false;
  host_.sendBlocks = false;
  host_.colorLimit = 1;
  host_.frameRate = 20;
  TrdHostSettings* d = Open(false);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(test::Text(d->Handle()), "Host Settings");
  ShowWindow(d->Handle(), SW_SHOW);
  KeepPicture(d->Handle(), "hostsettings-users");
  d->ShowPage(TrdHostSettings::Desktop);
  KeepPicture(d->Handle(), "hostsettings-desktop");
  d->ShowPage(TrdHostSettings::Users);
  EXPECT_FALSE(Checked(d->Control(TrdHostSettings::Users, "Enter my Chatroom")));
  EXPECT_TRUE(Checked(d->Control(TrdHostSettings::SuperUsers, "Enter my Chatroom")));
  // The box states the opposite of the setting: sendBlocks is false, so sending complete frames is
  // ticked.
  EXPECT_TRUE(Checked(d->Control(TrdHostSettings::Desktop, "Send complete Frames (do not split in blocks)")));
  EXPECT_NE(d->Control(TrdHostSettings::Desktop, "Capture layered and transparend windows"), nullptr);
  EXPECT_EQ(SendMessage(d->Control(TrdHostSettings::Desktop, "Frame Rate"), CB_GETCOUNT, 0, 0), 21);
  EXPECT_EQ(test::Text(d->Control(TrdHostSettings::Desktop, "Color Limit")), "16 bit = 65.536");
  EXPECT_EQ(test::Text(d->Control(TrdHostSettings::Desktop, "Frame Rate")), "500 ms delay");
  // Access list off: the user list and Add follow it; Remove waits for a selection.
  HWND users = d->Control(TrdHostSettings::Users, "List");
  EXPECT_FALSE(IsWindowEnabled(users));
  EXPECT_FALSE(IsWindowEnabled(d->Control(TrdHostSettings::Users, "Add User")));
  Click(d->Control(TrdHostSettings::Users, kAccessOnly));
  EXPECT_TRUE(IsWindowEnabled(users));
  EXPECT_FALSE(IsWindowEnabled(d->Control(TrdHostSettings::Users, "Remove")));
  {
    // The script has to stay alive during the clicks, since each click on Add User runs a modal
    // question that only the script answers. The four answers are listed in the order of the
    // clicks.
    test::ModalScript script;
    // Spaces around a name are dropped, so this is stored as "bob". With the duplicate and the
    // blank name ignored, three clicks add one user and the list ends as ann, bob.
    AnswerName(script, "Allow Access for User", "  bob  ");
    AnswerName(script, "Allow Access for User", "ann");  // already listed
    AnswerName(script, "Allow Access for User", "   ");  // empty
    AnswerName(script, "Add new Super User to the list", "eve");
    Click(d->Control(TrdHostSettings::Users, "Add User"));
    Click(d->Control(TrdHostSettings::Users, "Add User"));
    Click(d->Control(TrdHostSettings::Users, "Add User"));
    Click(d->Control(TrdHostSettings::SuperUsers, "Add User"));
  }
  HWND supers = d->Control(TrdHostSettings::SuperUsers, "List");
  SendMessage(supers, LB_SETCURSEL, 1, 0);  // "eve", added after "sam"
  // A list box does not notify its parent when the selection is set by a message, so the
  // notification is sent by hand. Without it the Remove button would stay disabled.
  SendMessage(d->Handle(), WM_COMMAND, MAKEWPARAM(0, LBN_SELCHANGE), reinterpret_cast<LPARAM>(supers));
  EXPECT_TRUE(IsWindowEnabled(d->Control(TrdHostSettings::SuperUsers, "Remove")));
  Click(d->Control(TrdHostSettings::SuperUsers, "Remove"));
  Click(d->Control(TrdHostSettings::Users, "Enter my Chatroom"));
  test::MessageBoxScript boxes;  // full screen stays ticked: no question
  Click(d->Control(TrdHostSettings::Users, "OK"));
  EXPECT_FALSE(IsWindow(window_));
  EXPECT_TRUE(host_.accessControl);
  EXPECT_EQ(host_.users, (std::vector<std::string>{"ann", "bob"}));
  EXPECT_EQ(host_.superUsers, (std::vector<std::string>{"sam"}));
  EXPECT_TRUE(host_.userChat);
  // Left untouched in the dialog, the inverted box must be turned back when it is stored, so false
  // has to stay false.
  EXPECT_FALSE(host_.sendBlocks);
  EXPECT_EQ(host_.frameRate, 20);
  // Opened without a region: changed, so full screen takes the whole primary screen.
  EXPECT_EQ(host_.region.right, GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(host_.region.bottom, GetSystemMetrics(SM_CYSCREEN));
}

TEST_F(HostSettings, LoggedInTheAccessListIsLocked) {
  TrdHostSettings* d = Open(true);
  ASSERT_NE(d, nullptr);
  for (const char* name : {kAccessOnly, "List", "Add User", "Remove"})
    EXPECT_FALSE(IsWindowEnabled(d->Control(TrdHostSettings::Users, name))) << name;
  // Being logged in locks only the access list; super users can still be added.
  EXPECT_TRUE(IsWindowEnabled(d->Control(TrdHostSettings::SuperUsers, "Add User")));
  // No region was set in host_, so it is the login that fixes the region here.
  EXPECT_TRUE(d->RegionFixed());
  EXPECT_FALSE(d->Changed());
}

// The capture region on OK: kept when fixed and untouched; asked for when
// full screen is cleared and the region is free; Yes takes the dragged one,
// No the whole primary screen; all monitors frees a fixed region.
TEST_F(HostSettings, TheRegionOnOk) {
  const RECT set{10, 20, 110, 220};
  // The three rectangles all differ, so the result shows which path OK took: kept, dragged or
  // whole screen.
  const RECT dragged{5, 6, 50, 60};
  const RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  struct Row {
    const char* name;
    RECT region;            // before opening
    bool fullScreen;        // before opening
    const char* touch;      // capture control clicked, or nullptr
    // This one value steers the row: it decides whether a question is scripted, and only IDYES
    // lets the region selection run.
    int answer;             // to the question; 0: no question expected
    RECT result;
    bool fullScreenAfter;
  };
  // In the second row full screen starts ticked, so the click clears it; with no region set, OK
  // asks, and Yes stores the dragged 5,6,50,60. In the last row it starts cleared, so the click
  // ticks it and OK takes the whole screen without asking.
  const Row rows[] = {
      {"untouched keeps the region", set, false, nullptr, 0, set, false},
      {"no region, full screen cleared, Yes", {}, true, kFullScreen, IDYES, dragged, false},
      {"no region, full screen cleared, No", {}, true, kFullScreen, IDNO, screen, false},
      {"a set region freed by all monitors", set, false, "Capture Desktop from all Monitors/Displays", IDYES, dragged,
       false},
      {"full screen ticked", set, false, kFullScreen, 0, screen, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    host_.region = row.region;
    host_.fullScreen = row.fullScreen;
    // Each row opens a new dialog after host_ has been filled, because the previous Ok has already
    // written its results there.
    TrdHostSettings* d = Open(false);
    ASSERT_NE(d, nullptr);
    int selections = 0;
    // Takes the place of dragging on the screen and counts its calls. It refers to locals of this
    // loop round, which is enough because Ok calls it before the round ends.
    d->selectRegion = [&](bool) {
      ++selections;
      return std::optional<RECT>(dragged);
    };
    if (row.touch) Click(d->Control(TrdHostSettings::Desktop, row.touch));
    {
      test::MessageBoxScript boxes;
      if (row.answer) boxes.Expect("Limit Visible Screen Region?", row.answer);
      d->Ok();
    }
    // The selection must run exactly once after Yes and not at all after No or when nothing was
    // asked.
    EXPECT_EQ(selections, row.answer == IDYES ? 1 : 0);
    EXPECT_EQ(host_.region.left, row.result.left);
    EXPECT_EQ(host_.region.top, row.result.top);
    EXPECT_EQ(host_.region.right, row.result.right);
    EXPECT_EQ(host_.region.bottom, row.result.bottom);
    EXPECT_EQ(host_.fullScreen, row.fullScreenAfter);
  }
}

TEST_F(HostSettings, CancelChangesNothing) {
  host_.users = {"ann"};
  TrdHostSettings* d = Open(false);
  ASSERT_NE(d, nullptr);
  Click(d->Control(TrdHostSettings::Users, kAccessOnly));
  Click(d->Control(TrdHostSettings::Desktop, kFullScreen));
  // No message box is scripted here: although full screen was cleared, leaving by Cancel asks
  // nothing about the region.
  Click(d->Control(TrdHostSettings::Users, "Cancel"));
  EXPECT_FALSE(IsWindow(window_));
  EXPECT_FALSE(host_.accessControl);
  // The click cleared the box in the dialog only, so the host still has the value it started with.
  EXPECT_TRUE(host_.fullScreen);
  EXPECT_EQ(host_.region.right, 0);
}

}  // namespace
