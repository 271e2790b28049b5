/*
 * Exercises the framework's menu, tool tip, image list and file dialog classes by driving real
 * windows and reading back what they recorded or drew. Choices and pointer moves are scripted: a
 * hook answers the popup menu, a modal script answers the file dialog, and injected mouse moves
 * with a manual clock bring up the tips. The hook and the clock are shared by the whole process,
 * so a test that installs one also removes it. Messages are handled only when the queue is pumped,
 * which is why a pump comes between an action and the check of its result.
 */
#include "plat/afxmenu.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "plat/afxdlgs.h"
#include "plat/clock.h"
#include "plat/testdriver.h"

namespace {

// A pen-width style menu: items drawn by the menu object itself.
class SampleMenu : public CMenu {
 public:
  std::vector<UINT> measured;
  std::vector<UINT> drawn;
  // Both sizes must be filled in, because an owner-drawn item has no text from which the menu
  // could work out its own.
  void MeasureItem(LPMEASUREITEMSTRUCT mis) override {
    measured.push_back(mis->itemID);
    mis->itemWidth = 120;
    mis->itemHeight = 20;
  }
  void DrawItem(LPDRAWITEMSTRUCT dis) override {
    drawn.push_back(dis->itemID);
    CDC* dc = CDC::FromHandle(dis->hDC);
    CBrush brush(RGB(252, 230, 186));
    dc->FillRect(&dis->rcItem, &brush);
  }
};

// A window with a bare window procedure that passes measure and draw requests to DefWindowProc.
// Nothing on the owner's side answers them, which leaves them to the menu object.
class PlainOwner {
 public:
  PlainOwner() {
    WNDCLASS wc{};
    wc.lpfnWndProc = &Proc;
    wc.lpszClassName = "AfxMenuTestOwner";
    RegisterClass(&wc);
    hwnd = CreateWindowEx(0, "AfxMenuTestOwner", "owner", WS_POPUP | WS_VISIBLE, 50, 50, 200, 100, nullptr, nullptr,
                          nullptr, nullptr);
  }
  ~PlainOwner() { DestroyWindow(hwnd); }
  static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_COMMAND) commands.push_back(LOWORD(w));
    return DefWindowProc(h, m, w, l);
  }
  HWND hwnd;
  // Static because the window procedure has no object to reach. The list therefore outlives an
  // owner and has to be cleared before a test counts on it.
  static inline std::vector<UINT> commands;
};

TEST(AfxMenu, OwnerDrawnItemsThatTheOwnerLeavesComeToTheMenuObject) {
  PlainOwner owner;
  CWnd ownerWnd(owner.hwnd);
  SampleMenu menu;
  ASSERT_TRUE(menu.CreatePopupMenu());
  EXPECT_EQ(CMenu::FromHandle(menu.m_hMenu), &menu);
  menu.AppendMenu(MF_OWNERDRAW, 151, reinterpret_cast<LPCTSTR>(static_cast<ULONG_PTR>(1)));
  menu.AppendMenu(MF_STRING, 152, "8 pt");
  // Takes the place of the user's choice: whatever menu is tracked, the item with id 152 is
  // reported as picked.
  plat::SetPopupMenuHook([](HWND, HMENU) -> UINT { return 152; });
  PlainOwner::commands.clear();
  EXPECT_TRUE(menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, 60, 60, &ownerWnd));
  plat::SetPopupMenuHook({});
  // TrackPopupMenu posts the chosen command instead of sending it, so the owner sees 152 only once
  // the queue is pumped.
  plat::PumpPending();
  // Only 151 is owner drawn. The string item 152 is measured by the menu itself and must not turn
  // up here.
  EXPECT_EQ(menu.measured, std::vector<UINT>{151});
  ASSERT_FALSE(menu.drawn.empty());
  EXPECT_EQ(menu.drawn[0], 151u);
  EXPECT_EQ(PlainOwner::commands, std::vector<UINT>{152});

  CString text;
  menu.GetMenuString(1, text, MF_BYPOSITION);
  EXPECT_STREQ(static_cast<LPCTSTR>(text), "8 pt");
  HMENU handle = menu.m_hMenu;
  menu.DestroyMenu();
  EXPECT_FALSE(IsMenu(handle));
}

TEST(AfxMenu, SubMenusComeBackAsObjects) {
  CMenu bar;
  ASSERT_TRUE(bar.CreateMenu());
  HMENU popup = CreatePopupMenu();
  AppendMenu(popup, MF_STRING, 7, "Mute");
  // Attaching the popup hands it to the bar, which destroys it along with itself, so the raw
  // handle isn't destroyed separately.
  bar.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(popup), "Audio");
  CMenu* sub = bar.GetSubMenu(0);
  ASSERT_TRUE(sub);
  EXPECT_EQ(sub->m_hMenu, popup);
  EXPECT_EQ(bar.GetSubMenu(0), sub);  // the same temporary object
  // The return value is the state before the call, so a first check mark reports unchecked.
  EXPECT_EQ(sub->CheckMenuItem(7, MF_CHECKED), static_cast<UINT>(MF_UNCHECKED));
  EXPECT_EQ(bar.GetSubMenu(3), nullptr);
}

TEST(AfxToolTip, ATipForAWholeWindowAsksItsParentWithTheWindowHandle) {
  plat::ManualClock clock(9000);
  plat::SetClock(&clock);
  struct Parent : CWnd {
    UINT_PTR askedFor = 0;
    // Answers the text request before the message map is consulted and passes everything else on
    // to the base class, which the window needs for its normal work.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
      if (message == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == TTN_NEEDTEXTA) {
        auto* info = reinterpret_cast<NMTTDISPINFOA*>(lParam);
        // The tool was added as a whole window, so this holds the button's window handle and not
        // its id 4357. It is stored untranslated so the test can compare it with the handle.
        askedFor = info->hdr.idFrom;
        std::strcpy(info->szText, "Record");
        return 0;
      }
      return CWnd::WindowProc(message, wParam, lParam);
    }
  } parent;
  ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), "parent", WS_POPUP | WS_VISIBLE, 300, 300, 200, 100,
                              nullptr, nullptr));
  CWnd button;
  ASSERT_TRUE(button.CreateEx(0, WC_BUTTON, "rec", WS_CHILD | WS_VISIBLE, 10, 10, 60, 20, parent.m_hWnd,
                              reinterpret_cast<HMENU>(static_cast<UINT_PTR>(4357))));
  CToolTipCtrl tip;
  ASSERT_TRUE(tip.Create(&parent, TTS_ALWAYSTIP));
  ASSERT_TRUE(tip.AddTool(&button));
  EXPECT_EQ(tip.GetToolCount(), 1);
  // The parent stands at (300, 300), so this is (20, 20) inside it, within the button's 10 to 70
  // by 10 to 30.
  plat::InjectMouseMove(300 + 20, 300 + 20);
  plat::PumpPending();
  clock.Advance(500);
  plat::PumpPending();
  EXPECT_EQ(plat::ToolTipShownText(tip.m_hWnd), "Record");
  EXPECT_EQ(parent.askedFor, reinterpret_cast<UINT_PTR>(button.m_hWnd));
  tip.DestroyWindow();
  button.DestroyWindow();
  parent.DestroyWindow();
  plat::SetClock(nullptr);
}

// A panel that answers tool tips for its controls the way the skinned dialogs do.
class TipPanel : public CWnd {
 public:
  std::vector<UINT_PTR> asked;
  BOOL OnNeedText(UINT, NMHDR* header, LRESULT* result) {
    auto* info = reinterpret_cast<NMTTDISPINFOA*>(header);
    UINT_PTR id = header->idFrom;
    // Automatic tips may name the control by handle. Turning that into the id gives 4358 for the
    // button, the number that both the list and the tip text are checked against.
    if (info->uFlags & TTF_IDISHWND) id = static_cast<UINT_PTR>(::GetDlgCtrlID(reinterpret_cast<HWND>(id)));
    asked.push_back(id);
    std::snprintf(info->szText, sizeof info->szText, "tip %u", static_cast<unsigned>(id));
    *result = 0;
    return TRUE;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TipPanel, CWnd)
ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTA, 0, 0xFFFF, OnNeedText)
END_MESSAGE_MAP()

TEST(AfxToolTip, AutomaticTipsReachTheRangeHandlerWithTheControlsId) {
  plat::ManualClock clock(9000);
  plat::SetClock(&clock);
  TipPanel panel;
  ASSERT_TRUE(panel.CreateEx(0, AfxRegisterWndClass(0), "panel", WS_POPUP | WS_VISIBLE, 400, 300, 200, 100, nullptr,
                             nullptr));
  CWnd button;
  ASSERT_TRUE(button.CreateEx(0, WC_BUTTON, "mute", WS_CHILD | WS_VISIBLE, 10, 10, 60, 20, panel.m_hWnd,
                              reinterpret_cast<HMENU>(static_cast<UINT_PTR>(4358))));
  HWND tip = plat::EnableToolTipsFor(panel.m_hWnd, true);
  ASSERT_TRUE(tip);
  plat::InjectMouseMove(400 + 20, 300 + 20);
  plat::PumpPending();
  // The tip appears only after a delay on the installed clock. Without this step the second pump
  // would find nothing due and the list would stay empty.
  clock.Advance(500);
  plat::PumpPending();
  EXPECT_EQ(panel.asked, std::vector<UINT_PTR>{4358});
  EXPECT_EQ(plat::ToolTipShownText(tip), "tip 4358");
  button.DestroyWindow();
  panel.DestroyWindow();
  plat::SetClock(nullptr);
}

TEST(AfxImageList, MaskedStripsDrawThroughTheDeviceContextObject) {
  plat::Image image;
  image.width = 8;
  image.height = 2;
  // Even columns get a solid colour and odd ones the mask colour 255, 1, 255. The width of 8 is
  // even, so both rows have the same pattern.
  for (int i = 0; i < 16; ++i) image.pixels.push_back(i % 2 ? 0xFFFF01FFu : 0xFF102030u);
  CBitmap strip;
  strip.Attach(plat::CreateBitmapFromImage(image));
  CImageList list;
  ASSERT_TRUE(list.Create(4, 2, ILC_COLOR24 | ILC_MASK, 2, 1));
  // The strip is 8 wide and an image 4, so one call adds two images and returns the index of the
  // first, 0.
  EXPECT_EQ(list.Add(&strip, RGB(255, 1, 255)), 0);
  EXPECT_EQ(list.GetImageCount(), 2);
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  plat::Image white;
  white.width = 4;
  white.height = 2;
  white.pixels.assign(8, 0xFFFFFFFFu);
  CBitmap target;
  target.Attach(plat::CreateBitmapFromImage(white));
  CBitmap* old = dc.SelectObject(&target);
  EXPECT_TRUE(list.Draw(&dc, 1, CPoint(0, 0), ILD_TRANSPARENT));
  // Column 0 of image 1 is solid and covers the white target. Column 1 has the mask colour, so the
  // white beneath stays visible.
  EXPECT_EQ(dc.GetPixel(0, 0), RGB(0x10, 0x20, 0x30));
  EXPECT_EQ(dc.GetPixel(1, 0), RGB(255, 255, 255));
  dc.SelectObject(old);
  EXPECT_TRUE(list.Remove(0));
  EXPECT_EQ(list.GetImageCount(), 1);
}

TEST(AfxFileDialog, FrameworkFiltersAndTheChosenFiles) {
  plat::test::ModalScript script;
  std::vector<std::string> types;
  // The callback runs while DoModal is waiting, so it has to end the dialog itself. Its captures
  // by reference stay valid, as DoModal returns before the test does.
  script.Expect("Open", [&](HWND dlg) {
    HWND combo = GetDlgItem(dlg, PLAT_IDC_FILE_TYPES);
    const int count = static_cast<int>(SendMessage(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      char text[64] = {};
      SendMessage(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      types.push_back(text);
    }
    SetDlgItemText(dlg, PLAT_IDC_FILE_NAME, "\"/tmp\"");  // a folder: the dialog goes there and stays
    SendMessage(dlg, WM_COMMAND, IDCANCEL, 0);
  });
  // The filter string holds pairs of label and pattern split by bars and closed by a double bar.
  // Two pairs give two entries, and only the labels reach the combo.
  CFileDialog dialog(TRUE, "hst", nullptr, OFN_HIDEREADONLY | OFN_ALLOWMULTISELECT,
                     "History(*.hst)|*.hst|All Files(*.*)|*.*||");
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(types, (std::vector<std::string>{"History(*.hst)", "All Files(*.*)"}));
  // A cancelled dialog has no chosen files, so there is no position from which to start walking
  // them.
  EXPECT_EQ(dialog.GetStartPosition(), nullptr);
}

}  // namespace
