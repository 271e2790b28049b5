/*
 * Drives the toolkit's pop-ups, dialogs, buttons, property sheet and animation control through
 * real windows, and checks what their owner and the screen show. Dialog templates are registered
 * during static initialisation, so they exist before a test body runs. The window tests share a
 * fixture holding a hand-moved clock and a manager window that serves as owner or parent and logs
 * the commands and close notices reaching it. A test creates a control, posts, sends or injects
 * input, then pumps the message queue before reading that log, window rectangles or pixels. Time
 * passes only through the fixture's wait helper, so slides, auto-closing and frames run without
 * real delays.
 */
#include "plat/toolkit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plat/clock.h"
#include "plat/commdlg.h"
#include "plat/testdriver.h"

namespace {

constexpr UINT kNoticeDialog = 59104;
constexpr UINT kPageOne = 59201;
constexpr UINT kPageTwo = 59202;
constexpr UINT kPlainDialog = 59300;

PLAT_RESOURCES(ToolkitTestResources) {
  plat::DialogResource notice;
  notice.id = kNoticeDialog;
  notice.style = WS_POPUP | DS_SETFONT;
  notice.cx = 128;
  notice.cy = 40;
  notice.items = {{"BUTTON", 1025, WS_VISIBLE | WS_TABSTOP, 0, 26, 2, 99, 34, "You have got a message"}};
  plat::RegisterDialog(std::move(notice));
  // The two pages differ just in id and caption, and both show up in the sheet test's log: the id
  // in the "init" and "ok" entries, the caption in "active". Neither has WS_VISIBLE, so showing a
  // page is left to the sheet.
  for (UINT id : {kPageOne, kPageTwo}) {
    plat::DialogResource page;
    page.id = id;
    page.style = WS_CHILD | DS_SETFONT;
    page.cx = 120;
    page.cy = 80;
    page.caption = id == kPageOne ? "Personal info" : "Download";
    page.items = {{"EDIT", 1001, WS_VISIBLE | WS_BORDER, 0, 6, 6, 100, 12, ""}};
    plat::RegisterDialog(std::move(page));
  }
  plat::DialogResource plain;
  plain.id = kPlainDialog;
  plain.style = WS_POPUP | WS_VISIBLE | DS_SETFONT;
  plain.cx = 100;
  plain.cy = 60;
  // Item 1027 has two uses: it is the static control that asks the dialog for its colours, and the
  // window the animation control subclasses.
  plain.items = {{"STATIC", 1027, WS_VISIBLE, 0, 6, 6, 80, 10, "Message"}};
  plat::RegisterDialog(std::move(plain));
}

// The notification manager's side: records the close notices it gets.
struct Manager : CWnd {
  // Kept for identity only. The tests compare these pointers and do not dereference them, since a
  // pop-up may be gone by the time the list is read.
  std::vector<CTkPopupWindow*> closed;
  std::vector<UINT> commands;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == TKM_ON_CLOSEPOPUPWINDOW) {
      closed.push_back(reinterpret_cast<CTkPopupWindow*>(lParam));
      return 0;
    }
    // Only the control id in the low word is kept, not the notification code in the high word. The
    // message still goes on to CWnd after being recorded.
    if (message == WM_COMMAND) commands.push_back(LOWORD(wParam));
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

// A pop-up that keeps itself open when its content is pressed.
class StayingPopup : public CTkPopupWindow {
 public:
  // TRUE tells the pop-up that the press was dealt with, so it does not close itself as a plain
  // CTkPopupWindow does.
  BOOL ProcessCommand(HWND) override { return TRUE; }
};

class ToolkitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The clock goes in before the first window, so timers started by a test count in its time.
    plat::SetClock(&clock_);
    ASSERT_TRUE(manager_.CreateEx(0, AfxRegisterWndClass(0), "manager", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
  }
  void TearDown() override {
    // The order matters: messages left by the destroyed window are pumped while the clock is still
    // installed, and the clock is then removed because clock_ dies with the fixture.
    manager_.DestroyWindow();
    plat::PumpPending();
    plat::SetClock(nullptr);
  }
  // Moves time in 10 ms steps and pumps after each one, so repeated timers get their turns in
  // order instead of after one large jump. A value that is not a multiple of 10 is rounded up:
  // Wait(25) advances 30 ms.
  void Wait(std::uint64_t ms) {
    for (std::uint64_t done = 0; done < ms; done += 10) {
      clock_.Advance(10);
      plat::PumpPending();
    }
  }
  static CRect WindowRect(CWnd* wnd) {
    CRect r;
    wnd->GetWindowRect(&r);
    return r;
  }
  plat::ManualClock clock_{70000};
  Manager manager_;
};

TEST_F(ToolkitTest, NoticesStackFromTheBottomRightAndReportTheirClosing) {
  const SIZE screen = plat::GetScreenSize();
  auto* first = new CTkPopupWindow;
  first->SetAnimationType(CTkPopupWindow::SLIDE);
  first->SetAnimationSpeed(50);
  first->SetTransparency(200);
  first->SetAutoCloseTime(5000);
  ASSERT_TRUE(first->Create(&manager_, kNoticeDialog));
  first->SetWindowText("New Message");
  const CRect a = first->GetFinalRect();
  EXPECT_EQ(a.right, screen.cx);
  EXPECT_EQ(a.bottom, screen.cy);
  EXPECT_GT(WindowRect(first).top, a.top);  // still sliding in
  Wait(500);
  EXPECT_EQ(WindowRect(first), a);

  auto* second = new CTkPopupWindow;
  // Long enough to outlive the first notice. After the waits of 500 and 4600 ms the first is 5100
  // ms old, past its 5000, while this one has used 4600 of its 10000.
  second->SetAutoCloseTime(10000);
  ASSERT_TRUE(second->Create(&manager_, kNoticeDialog));
  const CRect b = second->GetFinalRect();
  EXPECT_EQ(b.right, screen.cx);
  EXPECT_EQ(b.bottom, a.top);  // directly above the first
  // No animation type was set here, so the window is at its final place at once, unlike the
  // sliding first one.
  EXPECT_EQ(WindowRect(second), b);
  ASSERT_TRUE(second->GetContentDialog());
  EXPECT_TRUE(second->GetContentDialog()->GetDlgItem(1025));
  EXPECT_EQ(TkOpenPopupRects().size(), 2u);

  // The first closes by itself; its owner hears of it while the object still lives.
  Wait(4600);
  ASSERT_EQ(manager_.closed.size(), 1u);
  EXPECT_EQ(manager_.closed[0], first);
  // The second notice keeps its place when the one below it goes; it does not drop into the gap.
  EXPECT_EQ(TkOpenPopupRects(), std::vector<CRect>{b});

  // A new notice takes the free corner again.
  auto* third = new CTkPopupWindow;
  ASSERT_TRUE(third->Create(&manager_, kNoticeDialog));
  EXPECT_EQ(third->GetFinalRect(), a);

  // WM_CLOSE (the manager's way) and the content's button close too; the
  // button's command reaches the owner.
  third->PostMessage(WM_CLOSE);
  SendMessage(second->GetContentDialog()->m_hWnd, WM_COMMAND, MAKEWPARAM(1025, BN_CLICKED),
              reinterpret_cast<LPARAM>(second->GetContentDialog()->GetDlgItem(1025)->m_hWnd));
  plat::PumpPending();
  EXPECT_EQ(manager_.closed.size(), 3u);
  EXPECT_EQ(manager_.commands, std::vector<UINT>{1025});
  EXPECT_TRUE(TkOpenPopupRects().empty());
}

TEST_F(ToolkitTest, APopupThatHandlesItsContentStaysOpen) {
  auto* popup = new StayingPopup;
  // An explicit point replaces the stacking from the screen's corner.
  ASSERT_TRUE(popup->Create(&manager_, kNoticeDialog, CPoint(40, 50)));
  EXPECT_EQ(popup->GetFinalRect().TopLeft(), CPoint(40, 50));
  HWND button = popup->GetContentDialog()->GetDlgItem(1025)->m_hWnd;
  SendMessage(popup->GetContentDialog()->m_hWnd, WM_COMMAND, MAKEWPARAM(1025, BN_CLICKED),
              reinterpret_cast<LPARAM>(button));
  // Pumping before the checks gives a close that was merely queued the chance to arrive, so an
  // empty list means that none was asked for.
  plat::PumpPending();
  EXPECT_TRUE(manager_.closed.empty());
  EXPECT_TRUE(IsWindow(popup->m_hWnd));
  popup->ClosePopupWindow();
  // Read without pumping: ClosePopupWindow has to tell the owner before it returns.
  EXPECT_EQ(manager_.closed.size(), 1u);
}

TEST_F(ToolkitTest, DialogBaseFillsItsBackgroundWithItsColour) {
  CTkDialog dialog(kPlainDialog);
  dialog.SetBackgroundColor(RGB(250, 251, 250));
  ASSERT_TRUE(dialog.Create(kPlainDialog));
  dialog.ShowWindow(SW_SHOW);
  plat::PumpPending();
  CRect client;
  dialog.GetClientRect(&client);
  // Three pixels inside the bottom right corner is clear of the static control, which ends at 86 x
  // 16 of the 100 x 60 dialog units.
  POINT p{client.right - 3, client.bottom - 3};
  dialog.ClientToScreen(&p);
  CRect wr;
  dialog.GetWindowRect(&wr);
  plat::WindowPixels pixels;
  ASSERT_TRUE(plat::GetWindowPixels(dialog.m_hWnd, &pixels));
  // The screen point becomes an offset from the window's corner. The stride is in bytes and a
  // pixel takes four, so stride / 4 is the step from one row to the next.
  const std::uint32_t v =
      pixels.bits[static_cast<std::size_t>(p.y - wr.top) * (pixels.strideBytes / 4) + static_cast<std::size_t>(p.x - wr.left)];
  // The mask drops the top byte; 250 is 0xFA and 251 is 0xFB.
  EXPECT_EQ(v & 0xFFFFFF, 0xFAFBFAu);
  HDC dc = ::GetDC(dialog.m_hWnd);
  // The answer is the brush for the control's background, so it must not be null. The handler also
  // sets the background colour on the DC, which is read back next.
  EXPECT_TRUE(dialog.SendMessage(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                 reinterpret_cast<LPARAM>(dialog.GetDlgItem(1027)->m_hWnd)));
  EXPECT_EQ(GetBkColor(dc), RGB(250, 251, 250));
  ::ReleaseDC(dialog.m_hWnd, dc);
  dialog.DestroyWindow();
}

TEST_F(ToolkitTest, ColourButtonOffersAutomaticPaletteAndOther) {
  // SetUp makes the manager hidden and 10 x 10. It must be shown and large enough before injected
  // mouse input can land on its children or a pop-up opens beside them.
  ASSERT_TRUE(manager_.SetWindowPos(nullptr, 100, 100, 300, 200, SWP_SHOWWINDOW | SWP_NOZORDER));
  CTkColorButton button;
  // The rectangle is empty, left and right both being 10. The presses below are posted straight to
  // the window, which needs no hit test.
  ASSERT_TRUE(button.Create("Color", WS_CHILD | WS_VISIBLE, CRect(10, 10, 10, 10), &manager_, 1117));
  button.EnableAutomaticButton("Automatic", RGB(12, 34, 56));
  button.EnableOtherButton("Other...");
  button.SetColumnsNumber(10);
  EXPECT_EQ(button.GetColor(), CLR_DEFAULT);

  // A press at the button's origin (as the panels post it) opens the palette.
  button.PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, 0);
  button.PostMessage(WM_LBUTTONUP, 0, 0);
  plat::PumpPending();
  HWND palette = button.GetPaletteWindow();
  ASSERT_TRUE(palette);
  // Takes client coordinates of the palette. The handle is captured by reference because choosing
  // a colour closes the palette, so `palette` must be fetched again after every ShowPalette.
  auto clickPalette = [&](int x, int y) {
    POINT p{x, y};
    ClientToScreen(palette, &p);
    plat::InjectMouseButton(plat::MouseButton::Left, true, p.x, p.y);
    plat::InjectMouseButton(plat::MouseButton::Left, false, p.x, p.y);
    plat::PumpPending();
  };
  // Colour 16 of the default palette (red) sits in row 1, column 6 of ten.
  clickPalette(2 + 6 * 18 + 9, 2 + 22 + 18 + 9);
  // The click was at (119, 51). Across, that is a margin of 2, six cells of 18 and half a cell;
  // down, it is the margin, 22 for the "Automatic" row, one cell and half a cell.
  EXPECT_EQ(button.GetColor(), RGB(255, 0, 0));
  EXPECT_EQ(manager_.commands, std::vector<UINT>{1117});
  EXPECT_FALSE(button.GetPaletteWindow());

  // "Automatic" gives the automatic colour.
  button.ShowPalette();
  palette = button.GetPaletteWindow();
  clickPalette(20, 10);
  EXPECT_EQ(button.GetColor(), RGB(12, 34, 56));

  // "Other..." opens the colour dialog.
  plat::test::ModalScript script;
  // The script must be in place before the click: the colour dialog runs its modal loop inside
  // clickPalette's pump, which returns only once the script has sent IDOK.
  script.Expect("Color", [](HWND dlg) {
    SetDlgItemInt(dlg, PLAT_IDC_COLOR_RED, 1, FALSE);
    SetDlgItemInt(dlg, PLAT_IDC_COLOR_GREEN, 2, FALSE);
    SetDlgItemInt(dlg, PLAT_IDC_COLOR_BLUE, 3, FALSE);
    SendMessage(dlg, WM_COMMAND, IDOK, 0);
  });
  button.ShowPalette();
  palette = button.GetPaletteWindow();
  RECT pr;
  GetClientRect(palette, &pr);
  clickPalette(pr.right / 2, pr.bottom - 10);
  EXPECT_EQ(button.GetColor(), RGB(1, 2, 3));
  // The list is not cleared between the steps, so three choices leave three commands.
  EXPECT_EQ(manager_.commands.size(), 3u);
  button.DestroyWindow();
}

TEST_F(ToolkitTest, LinkButtonTellsItsParent) {
  ASSERT_TRUE(manager_.SetWindowPos(nullptr, 100, 100, 300, 200, SWP_SHOWWINDOW | SWP_NOZORDER));
  CTkURLLinkButton link;
  ASSERT_TRUE(link.Create("Sign up", WS_CHILD | WS_VISIBLE, CRect(10, 10, 110, 30), &manager_, 1030));
  // With the default processing off, a click is just reported to the parent as a command, and the
  // link does not count as visited.
  link.m_bDefaultClickProcess = FALSE;
  link.SizeToContent();
  // A point near the origin still lies on the link after SizeToContent has changed its size.
  POINT p{3, 3};
  link.ClientToScreen(&p);
  plat::InjectMouseButton(plat::MouseButton::Left, true, p.x, p.y);
  plat::InjectMouseButton(plat::MouseButton::Left, false, p.x, p.y);
  plat::PumpPending();
  EXPECT_EQ(manager_.commands, std::vector<UINT>{1030});
  EXPECT_FALSE(link.m_bVisited);
  link.DestroyWindow();
}

// A sheet that records what happens to its pages.
class Page : public CTkPropertyPage {
 public:
  // The log is borrowed and must outlive the page. All pages and the sheet write to the same one,
  // so it shows the order of events across them.
  explicit Page(UINT id, std::vector<std::string>* log) : CTkPropertyPage(id), log_(log) {}
  BOOL OnInitDialog() override {
    log_->push_back("init " + std::to_string(GetTemplateId()));
    return CTkPropertyPage::OnInitDialog();
  }
  void OnOK() override { log_->push_back("ok " + std::to_string(GetTemplateId())); }

 private:
  std::vector<std::string>* log_;
};

class Sheet : public CTkPropertySheet {
 public:
  explicit Sheet(std::vector<std::string>* log) : log_(log) {}
  void OnActivatePage(CTkPropertyPage* page) override {
    log_->push_back("active " + std::string(static_cast<LPCTSTR>(page->GetCaption())));
  }

 private:
  std::vector<std::string>* log_;
};

TEST_F(ToolkitTest, SheetMakesPagesWhenFirstShownAndOkReachesThem) {
  std::vector<std::string> log;
  // Pages one and three share a template id. Had the third been made or told of OK, the log would
  // hold an extra "init 59201" or "ok 59201".
  Page one(kPageOne, &log), two(kPageTwo, &log), three(kPageOne, &log);
  Sheet sheet(&log);
  sheet.SetLook(CTkPropertySheet::LookNavigationBar, 100);
  sheet.EnablePageHeader(20);
  sheet.m_psh.dwFlags |= PSH_NOAPPLYNOW | PSH_NOCONTEXTHELP;
  sheet.m_psh.dwFlags &= ~PSH_HASHELP;
  sheet.m_psh.pszCaption = "Configuration";
  sheet.AddPage(&one);
  sheet.AddPage(&two);
  sheet.AddPage(&three);
  plat::test::ModalScript script;
  std::vector<std::string> seen;
  // Runs inside DoModal, once the sheet is up, so `seen` is filled before DoModal returns.
  script.Expect("Configuration", [&](HWND dlg) {
    HWND nav = GetDlgItem(dlg, 0x3020);
    seen.push_back(std::to_string(SendMessage(nav, LB_GETCOUNT, 0, 0)));
    seen.push_back(two.m_hWnd ? "two made" : "two not made");
    EXPECT_FALSE(GetDlgItem(dlg, ID_APPLY_NOW));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dlg, IDHELP_SHEET)));
    SendMessage(nav, LB_SETCURSEL, 1, 0);
    // LB_SETCURSEL does not notify the parent by itself, so the selection change is sent by hand,
    // as a user's click would cause it.
    SendMessage(dlg, WM_COMMAND, MAKEWPARAM(0x3020, LBN_SELCHANGE), reinterpret_cast<LPARAM>(nav));
    seen.push_back(two.m_hWnd && IsWindowVisible(two.m_hWnd) ? "two shown" : "two hidden");
    seen.push_back(IsWindowVisible(one.m_hWnd) ? "one shown" : "one hidden");
    EXPECT_EQ(sheet.GetActivePage(), &two);
    SendMessage(dlg, WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(sheet.DoModal(), IDOK);
  EXPECT_EQ(seen, (std::vector<std::string>{"3", "two not made", "two shown", "one hidden"}));
  // The third page was never shown: it never got a window and is not told of OK.
  EXPECT_EQ(log, (std::vector<std::string>{"init 59201", "active Personal info", "init 59202", "active Download",
                                           "ok 59201", "ok 59202"}));
}

TEST(ToolkitLook, LookSettingsAreAccepted) {
  CTkVisualManager::SetDefaultManager(RUNTIME_CLASS(CTkVisualManager));
  CTkToolTipParams params;
  params.m_bBoldLabel = TRUE;
  params.m_nMaxDescrWidth = 200;
  TkSetToolTipParams(&params);
  TkInitWorkspace("Software\\Palomet");
  EXPECT_TRUE(CTkVisualManager::GetInstance());
  TkCleanUp();
}

}  // namespace

namespace {

TEST_F(ToolkitTest, AnimationPlaysItsFramesOnTheClock) {
  ASSERT_TRUE(manager_.SetWindowPos(nullptr, 100, 100, 300, 200, SWP_SHOWWINDOW | SWP_NOZORDER));
  CTkDialog host(kPlainDialog);
  host.SetBackgroundColor(RGB(227, 227, 227));
  ASSERT_TRUE(host.Create(kPlainDialog, &manager_));
  host.ShowWindow(SW_SHOW);
  CTkAnimCtrl anim;
  // The control takes over the static window the dialog made from its template, rather than
  // creating one.
  ASSERT_TRUE(anim.SubclassDlgItem(1027, &host));
  // Three 4 x 4 frames: red, green, blue, each with a magenta corner.
  plat::Image strip;
  strip.width = 12;
  strip.height = 4;
  const std::uint32_t colours[3] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
  // Filled row by row. x / 4 picks the frame and x % 4 the column in it: x = 5 is column 1 of the
  // green frame, while x = 4 in row 0 is its magenta corner.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 12; ++x) strip.pixels.push_back(x % 4 == 0 && y == 0 ? 0xFFFF00FFu : colours[x / 4]);
  HBITMAP bitmap = plat::CreateBitmapFromImage(strip);
  ASSERT_TRUE(anim.SetStrip(bitmap, 4));
  // The frames are drawn after this, so the control has to manage without the caller's bitmap.
  DeleteObject(bitmap);
  EXPECT_EQ(anim.GetFrameCount(), 3);
  // The argument is milliseconds per frame: 100 ms leads to frame 1, and 200 more to frame 3,
  // which wraps to 0 of three.
  anim.SetFrameRate(100);
  ASSERT_TRUE(anim.Play());
  // Reads a pixel of the displayed frame, with (0, 0) its top left corner; the frame is centred in
  // the control. It pumps first so that pending painting is done, and reads from the top-level
  // window, whose pixels include the control. A failed read gives 0, which matches none of the
  // expected colours.
  auto pixelAt = [&](int dx, int dy) {
    plat::PumpPending();
    CRect client;
    anim.GetClientRect(&client);
    POINT p{(client.right - 4) / 2 + dx, (client.bottom - 4) / 2 + dy};
    anim.ClientToScreen(&p);
    HWND top = GetAncestor(anim.m_hWnd, GA_ROOT);
    CRect wr;
    GetWindowRect(top, &wr);
    plat::WindowPixels pixels;
    if (!plat::GetWindowPixels(top, &pixels)) return 0u;
    return pixels.bits[static_cast<std::size_t>(p.y - wr.top) * (pixels.strideBytes / 4) +
                       static_cast<std::size_t>(p.x - wr.left)] &
           0xFFFFFFu;
  };
  EXPECT_EQ(pixelAt(1, 1), 0xFF0000u);
  EXPECT_EQ(pixelAt(0, 0), 0xE3E3E3u);  // the transparent corner shows the dialog's colour
  Wait(100);
  EXPECT_EQ(anim.GetFrame(), 1);
  EXPECT_EQ(pixelAt(1, 1), 0x00FF00u);
  Wait(200);
  EXPECT_EQ(anim.GetFrame(), 0);  // round again
  anim.Stop();
  Wait(300);
  EXPECT_EQ(anim.GetFrame(), 0);
  // Detached before the dialog goes, so the static window is the dialog's own again when it is
  // destroyed.
  anim.UnsubclassWindow();
  host.DestroyWindow();
}

}  // namespace
