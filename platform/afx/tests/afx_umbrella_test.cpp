// The framework header alone brings the menu, image list, tool tip and common
// dialog classes, and goes together with the list control's header.
#include "plat/afx.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "plat/clock.h"
#include "plat/listview.h"
#include "plat/testdriver.h"

namespace {

class HoverPanel : public CWnd {
 public:
  std::vector<UINT_PTR> asked;
  BOOL OnNeedText(UINT, NMHDR* header, LRESULT* result) {
    auto* info = reinterpret_cast<NMTTDISPINFOA*>(header);
    UINT_PTR id = header->idFrom;
    // A tool registered by its window carries a window handle in idFrom instead of an id.
    // Translating it first means the recorded value and the hint text hold the control id in both
    // cases, such as 72 for the second button.
    if (info->uFlags & TTF_IDISHWND) id = static_cast<UINT_PTR>(::GetDlgCtrlID(reinterpret_cast<HWND>(id)));
    asked.push_back(id);
    std::snprintf(info->szText, sizeof info->szText, "hint %u", static_cast<unsigned>(id));
    *result = 0;
    // TRUE tells the message map that the notification is handled, so routing stops here.
    return TRUE;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(HoverPanel, CWnd)
ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTA, 0, 0xFFFF, OnNeedText)
END_MESSAGE_MAP()

TEST(AfxUmbrella, MenuImageListToolTipAndFileDialogClassesComeWithTheFrameworkHeader) {
  CMenu menu;
  EXPECT_TRUE(menu.CreatePopupMenu());
  CImageList images;
  EXPECT_TRUE(images.Create(16, 16, ILC_COLOR32, 0, 4));
  CToolTipCtrl tip;
  EXPECT_EQ(tip.m_hWnd, nullptr);
  CFileDialog prompt(TRUE);
  EXPECT_EQ(LPSTR_TEXTCALLBACK, LPSTR_TEXTCALLBACKA);
}

TEST(AfxUmbrella, EnableToolTipsAsksTheWindowForItsControlsTipsUntilTurnedOff) {
  plat::ManualClock clock(9000);
  plat::SetClock(&clock);
  HoverPanel panel;
  ASSERT_TRUE(panel.CreateEx(0, AfxRegisterWndClass(0), "panel", WS_POPUP | WS_VISIBLE, 400, 300, 200, 100, nullptr,
                             nullptr));
  CWnd first, second;
  ASSERT_TRUE(first.CreateEx(0, WC_BUTTON, "one", WS_CHILD | WS_VISIBLE, 10, 10, 60, 20, panel.m_hWnd,
                             reinterpret_cast<HMENU>(static_cast<UINT_PTR>(71))));
  ASSERT_TRUE(panel.EnableToolTips(TRUE));
  HWND tipWindow = plat::ToolTipsOf(panel.m_hWnd);
  ASSERT_TRUE(tipWindow);
  // A control made after the tips were turned on is a tool as well, once the
  // mouse has crossed the panel on its way to it.
  ASSERT_TRUE(second.CreateEx(0, WC_BUTTON, "two", WS_CHILD | WS_VISIBLE, 100, 10, 60, 20, panel.m_hWnd,
                              reinterpret_cast<HMENU>(static_cast<UINT_PTR>(72))));
  // Panel-relative (90, 60) lies outside both buttons, so this move reaches the panel itself
  // before the pointer gets to the second button.
  plat::InjectMouseMove(400 + 90, 300 + 60);
  plat::PumpPending();
  // Panel-relative (120, 20) falls inside the second button, which spans x 100 to 160 and y 10 to
  // 30.
  plat::InjectMouseMove(400 + 120, 300 + 20);
  plat::PumpPending();
  // The tip's delay runs on the installed clock, so time is moved by hand and the queue pumped
  // again before the text is asked for.
  clock.Advance(500);
  plat::PumpPending();
  EXPECT_EQ(panel.asked, std::vector<UINT_PTR>{72});
  EXPECT_EQ(plat::ToolTipShownText(tipWindow), "hint 72");

  panel.EnableToolTips(FALSE);
  // Emptied so that the earlier 72 can't be mistaken for a request made after the switch-off.
  panel.asked.clear();
  plat::InjectMouseMove(400 + 20, 300 + 20);
  plat::PumpPending();
  clock.Advance(500);
  plat::PumpPending();
  EXPECT_TRUE(panel.asked.empty());
  EXPECT_EQ(plat::ToolTipShownText(tipWindow), "");
  second.DestroyWindow();
  first.DestroyWindow();
  panel.DestroyWindow();
  // The clock is a local object, so it has to be uninstalled before the test returns.
  plat::SetClock(nullptr);
}

}  // namespace
