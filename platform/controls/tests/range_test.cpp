/*
 * Drives trackbar, progress, tab, scroll bar, date and animation controls through their window
 * messages and checks three things: the values they answer, the notifications their parent
 * receives and the pixels they paint. A Host in each test owns the controls and records the
 * parent's messages as events, which the test filters by message. Events pile up until cleared, so
 * a test clears them before a step whose exact sequence it compares. Within a test the steps build
 * on each other, since later expectations start from the state earlier ones left.
 */
#include <gtest/gtest.h>

#include "ctl_test_util.h"
#include "plat/resource.h"

using namespace ctltest;

namespace {

// Works for messages that return a rectangle through lParam; the result stays all zero if the
// control does not fill it in.
RECT Rect(HWND hwnd, UINT msg) {
  RECT r{};
  SendMessage(hwnd, msg, 0, reinterpret_cast<LPARAM>(&r));
  return r;
}
bool Same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(Trackbar, CustomDrawStagesCarryTheChannelAndThumbRectangles) {
  Host host;
  // The answer asks for both per-item notifications and post-paint ones; together they yield the
  // full eight-stage sequence below.
  host.customDrawAnswer = CDRF_NOTIFYITEMDRAW | CDRF_NOTIFYPOSTPAINT;
  HWND slider = host.Add(TRACKBAR_CLASS, "", 0, 10, 10, 200, 30, 800);
  SendMessage(slider, TBM_SETRANGE, TRUE, MAKELPARAM(0, 50));
  SendMessage(slider, TBM_SETPOS, TRUE, 25);
  // Drops what creation and the two set-up messages caused, so that only notifications from the
  // coming paint are compared.
  host.events.clear();
  UpdateWindow(slider);
  const auto draws = host.Of(WM_NOTIFY);
  std::vector<std::pair<DWORD, DWORD_PTR>> stages;
  for (const Event& e : draws) stages.emplace_back(e.stage, e.item);
  const std::vector<std::pair<DWORD, DWORD_PTR>> expected = {
      {CDDS_PREPAINT, 0},
      {CDDS_ITEMPREPAINT, TBCD_TICS},     {CDDS_ITEMPOSTPAINT, TBCD_TICS},
      {CDDS_ITEMPREPAINT, TBCD_CHANNEL},  {CDDS_ITEMPOSTPAINT, TBCD_CHANNEL},
      {CDDS_ITEMPREPAINT, TBCD_THUMB},    {CDDS_ITEMPOSTPAINT, TBCD_THUMB},
      {CDDS_POSTPAINT, 0}};
  EXPECT_EQ(stages, expected);
  ASSERT_EQ(draws.size(), 8u);
  EXPECT_EQ(draws[0].id, 800u);
  // Indexes follow the expected list: 3 is the channel's pre-paint, 5 and 6 are the thumb's
  // pre-paint and post-paint.
  EXPECT_TRUE(Same(draws[3].rect, Rect(slider, TBM_GETCHANNELRECT)));
  EXPECT_TRUE(Same(draws[5].rect, Rect(slider, TBM_GETTHUMBRECT)));
  EXPECT_TRUE(Same(draws[6].rect, Rect(slider, TBM_GETTHUMBRECT)));
  // The thumb sits in the middle of the channel at half the range.
  const RECT channel = Rect(slider, TBM_GETCHANNELRECT), thumb = Rect(slider, TBM_GETTHUMBRECT);
  // Position 25 of 0 to 50 is the middle; one pixel of slack absorbs the integer halving.
  EXPECT_NEAR((thumb.left + thumb.right) / 2, (channel.left + channel.right) / 2, 1);

  // Skipping the default at pre-paint ends the item stages.
  host.customDrawAnswer = CDRF_SKIPDEFAULT;
  host.events.clear();
  // No state changed since the last paint, so without this the update would have nothing to draw
  // and no notification would come.
  InvalidateRect(slider, nullptr, TRUE);
  UpdateWindow(slider);
  ASSERT_EQ(host.Of(WM_NOTIFY).size(), 1u);
  EXPECT_EQ(host.Of(WM_NOTIFY)[0].stage, static_cast<DWORD>(CDDS_PREPAINT));
}

TEST(Trackbar, DragSendsThumbTrackThenPositionThenEndTrack) {
  Host host;
  HWND slider = host.Add(TRACKBAR_CLASS, "", 0, 10, 10, 200, 30, 801);
  const RECT channel = Rect(slider, TBM_GETCHANNELRECT);
  const RECT thumb = Rect(slider, TBM_GETTHUMBRECT);
  // Grabbing the thumb at its centre keeps pointer and thumb aligned, so the middle of the channel
  // reads as 50 and its right end as 100 in the default range of 0 to 100.
  const POINT grab{(thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2};
  Press(slider, grab, true);
  MoveTo(slider, POINT{(channel.left + channel.right) / 2, grab.y});
  MoveTo(slider, POINT{channel.right, grab.y});
  Press(slider, POINT{channel.right, grab.y}, false);
  const auto scrolls = host.Of(WM_HSCROLL);
  // One track message per move, then two for the release: the final position and the end of
  // tracking. The release happens where the last move ended and adds no further track message.
  ASSERT_EQ(scrolls.size(), 4u);
  EXPECT_EQ(scrolls[0].code, static_cast<UINT>(TB_THUMBTRACK));
  EXPECT_EQ(scrolls[0].pos, 50);
  EXPECT_EQ(scrolls[1].code, static_cast<UINT>(TB_THUMBTRACK));
  EXPECT_EQ(scrolls[1].pos, 100);
  EXPECT_EQ(scrolls[2].code, static_cast<UINT>(TB_THUMBPOSITION));
  EXPECT_EQ(scrolls[2].pos, 100);
  EXPECT_EQ(scrolls[3].code, static_cast<UINT>(TB_ENDTRACK));
  EXPECT_EQ(scrolls[3].from, slider);
  EXPECT_EQ(SendMessage(slider, TBM_GETPOS, 0, 0), 100);
}

TEST(Trackbar, ChannelClicksPageAndKeysStep) {
  Host host;
  HWND slider = host.Add(TRACKBAR_CLASS, "", TBS_VERT, 10, 10, 30, 200, 802);
  SendMessage(slider, TBM_SETPAGESIZE, 0, 30);
  const RECT thumb = Rect(slider, TBM_GETTHUMBRECT);
  // The click lands in the channel below the thumb, which moves the position by one page, from 0
  // to 30, rather than to the clicked point.
  Click(slider, POINT{15, thumb.bottom + 40});
  EXPECT_EQ(SendMessage(slider, TBM_GETPOS, 0, 0), 30);
  Key(VK_UP);
  Key(VK_END);
  EXPECT_EQ(SendMessage(slider, TBM_GETPOS, 0, 0), 100);
  // A vertical trackbar reports through WM_VSCROLL only. Each click or key gives a pair, the
  // action followed by TB_ENDTRACK.
  EXPECT_TRUE(host.Of(WM_HSCROLL).empty());
  EXPECT_EQ(host.Codes(WM_VSCROLL),
            (std::vector<UINT>{TB_PAGEDOWN, TB_ENDTRACK, TB_LINEUP, TB_ENDTRACK, TB_BOTTOM, TB_ENDTRACK}));
  // Positions stay in range.
  SendMessage(slider, TBM_SETPOS, TRUE, 500);
  EXPECT_EQ(SendMessage(slider, TBM_GETPOS, 0, 0), 100);
  SendMessage(slider, TBM_SETRANGEMIN, TRUE, 10);
  SendMessage(slider, TBM_SETPOS, TRUE, -5);
  EXPECT_EQ(SendMessage(slider, TBM_GETPOS, 0, 0), 10);
  // Setting the page size answers the former one, here the 30 set at the start.
  EXPECT_EQ(SendMessage(slider, TBM_SETPAGESIZE, 0, 5), 30);
}

TEST(Progress, RangePositionStepAndColours) {
  Host host;
  HWND bar = host.Add(PROGRESS_CLASS, "", 0, 10, 10, 200, 20, 900);
  struct Case {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT answer;
    int posAfter;
  };
  // The rows run in order on one bar, so each starts from the previous row's posAfter; reordering
  // them breaks the numbers. The answer is the former value: position, step or range. Stepping
  // from 90 by 30 gives 120, which is 20 past the maximum and so lands on 20. Changing the range
  // pulls the position inside it: 20 becomes 10 under 0 to 10, then 10 becomes 100 under 100 to
  // 1000.
  const Case cases[] = {
      {PBM_SETPOS, 40, 0, 0, 40},
      {PBM_DELTAPOS, 25, 0, 40, 65},
      {PBM_SETPOS, 150, 0, 65, 100},  // clamped to the maximum
      {PBM_SETPOS, static_cast<WPARAM>(-3), 0, 100, 0},
      {PBM_SETSTEP, 30, 0, 10, 0},
      {PBM_STEPIT, 0, 0, 0, 30},
      {PBM_STEPIT, 0, 0, 30, 60},
      {PBM_STEPIT, 0, 0, 60, 90},
      {PBM_STEPIT, 0, 0, 90, 20},  // past the end it starts over
      {PBM_SETRANGE, 0, MAKELPARAM(0, 10), MAKELONG(0, 100), 10},
      {PBM_SETRANGE32, 100, 1000, MAKELONG(0, 10), 100},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SendMessage(bar, c.msg, c.wParam, c.lParam), c.answer) << std::hex << c.msg;
    EXPECT_EQ(SendMessage(bar, PBM_GETPOS, 0, 0), c.posAfter) << std::hex << c.msg;
  }
  PBRANGE range{};
  // TRUE asks for the low limit as the return value, while the structure receives both limits.
  EXPECT_EQ(SendMessage(bar, PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range)), 100);
  EXPECT_EQ(range.iHigh, 1000);

  SendMessage(bar, PBM_SETRANGE32, 0, 100);
  SendMessage(bar, PBM_SETPOS, 50, 0);
  // Each colour message answers the colour it replaces, CLR_DEFAULT if none was set. The two
  // background messages share one value: the second returns the blue the first stored.
  EXPECT_EQ(SendMessage(bar, PBM_SETBARCOLOR, 0, RGB(255, 0, 0)), static_cast<LRESULT>(CLR_DEFAULT));
  EXPECT_EQ(SendMessage(bar, CCM_SETBKCOLOR, 0, RGB(0, 0, 255)), static_cast<LRESULT>(CLR_DEFAULT));
  EXPECT_EQ(SendMessage(bar, PBM_SETBKCOLOR, 0, RGB(0, 0, 254)), static_cast<LRESULT>(RGB(0, 0, 255)));
  // A smooth bar has no gaps between blocks that a sampled pixel could fall into. At 50 of 100 the
  // fill ends near x = 100 of 200, so x = 50 shows the bar and x = 150 the background.
  SetWindowLong(bar, GWL_STYLE, GetWindowLong(bar, GWL_STYLE) | PBS_SMOOTH);
  InvalidateRect(bar, nullptr, TRUE);
  EXPECT_EQ(PixelAt(bar, POINT{50, 10}), RGB(255, 0, 0));
  EXPECT_EQ(PixelAt(bar, POINT{150, 10}), RGB(0, 0, 254));

  HWND vertical = host.Add(PROGRESS_CLASS, "", PBS_VERTICAL | PBS_SMOOTH, 250, 10, 20, 100, 901);
  SendMessage(vertical, PBM_SETBARCOLOR, 0, RGB(255, 0, 0));
  SendMessage(vertical, PBM_SETPOS, 30, 0);
  // A vertical bar fills from the bottom: 30 percent of 100 pixels covers roughly y = 70
  // downwards, so 90 is filled and 20 is not.
  EXPECT_EQ(PixelAt(vertical, POINT{10, 90}), RGB(255, 0, 0));
  EXPECT_NE(PixelAt(vertical, POINT{10, 20}), RGB(255, 0, 0));
}

TEST(Tab, ClickAsksBeforeChangingAndMayBeRefused) {
  Host host;
  HWND tabs = host.Add(WC_TABCONTROL, "", 0, 10, 10, 300, 150, 1000);
  const char* names[] = {"General", "Audio", "Video"};
  for (int i = 0; i < 3; ++i) {
    TCITEM item{};
    item.mask = TCIF_TEXT | TCIF_PARAM;
    item.pszText = const_cast<char*>(names[i]);
    item.lParam = 100 + i;
    EXPECT_EQ(SendMessage(tabs, TCM_INSERTITEM, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item)), i);
  }
  // The first tab inserted becomes the current one without an explicit selection.
  EXPECT_EQ(SendMessage(tabs, TCM_GETCURSEL, 0, 0), 0);
  RECT r1, r2;
  ASSERT_TRUE(SendMessage(tabs, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r1)));
  ASSERT_TRUE(SendMessage(tabs, TCM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r2)));
  EXPECT_EQ(r1.right, r2.left);
  Click(tabs, POINT{(r1.left + r1.right) / 2, (r1.top + r1.bottom) / 2});
  EXPECT_EQ(host.Codes(WM_NOTIFY), (std::vector<UINT>{TCN_SELCHANGING, TCN_SELCHANGE}));
  EXPECT_EQ(SendMessage(tabs, TCM_GETCURSEL, 0, 0), 1);

  host.events.clear();
  // A nonzero answer to TCN_SELCHANGING refuses the change. The comparison yields 1 for that code
  // and 0 for others, so TCN_SELCHANGE is not sent and tab 1 stays current.
  host.notifyAnswer = [](const Event& e) -> LRESULT { return e.code == TCN_SELCHANGING; };
  Click(tabs, POINT{(r2.left + r2.right) / 2, (r2.top + r2.bottom) / 2});
  EXPECT_EQ(host.Codes(WM_NOTIFY), (std::vector<UINT>{TCN_SELCHANGING}));
  EXPECT_EQ(SendMessage(tabs, TCM_GETCURSEL, 0, 0), 1);

  char text[8] = {};
  TCITEM read{};
  read.mask = TCIF_TEXT | TCIF_PARAM;
  read.pszText = text;
  // The limit counts the terminating zero, so 4 leaves room for three characters of "Video".
  read.cchTextMax = 4;  // cut to fit
  ASSERT_TRUE(SendMessage(tabs, TCM_GETITEM, 2, reinterpret_cast<LPARAM>(&read)));
  EXPECT_STREQ(text, "Vid");
  EXPECT_EQ(read.lParam, 102);
  // The answer is the tab that was current before, still 1 because the click on tab 2 was refused.
  EXPECT_EQ(SendMessage(tabs, TCM_SETCURSEL, 2, 0), 1);
  RECT page{0, 0, 300, 150};
  // FALSE turns the control's outer rectangle into the page area, which has to start below the row
  // of tabs.
  SendMessage(tabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&page));
  EXPECT_GE(page.top, r1.bottom);
}

TEST(ScrollBars, WindowScrollInfoClampsToThePage) {
  Host host;
  HWND view = host.Add(WC_STATIC, "", WS_VSCROLL, 10, 10, 100, 100, 1100);
  SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 95, 0};
  // The highest position is nMax - nPage + 1, here 99 - 10 + 1 = 90, so the requested 95 is cut to
  // 90. SetScrollPos below then answers that 90 as the former position.
  EXPECT_EQ(SetScrollInfo(view, SB_VERT, &info, TRUE), 90);
  EXPECT_EQ(SetScrollPos(view, SB_VERT, 5, TRUE), 90);
  EXPECT_EQ(GetScrollPos(view, SB_VERT), 5);
  SCROLLINFO read{sizeof read, SIF_ALL, 0, 0, 0, 0, 0};
  ASSERT_TRUE(GetScrollInfo(view, SB_VERT, &read));
  EXPECT_EQ(read.nMax, 99);
  EXPECT_EQ(read.nPage, 10u);
  int lo = -1, hi = -1;
  SetScrollRange(view, SB_VERT, 0, 50, TRUE);
  GetScrollRange(view, SB_VERT, &lo, &hi);
  EXPECT_EQ(hi, 50);
  // A window that never had a horizontal bar has no information for it.
  EXPECT_FALSE(GetScrollInfo(view, SB_HORZ, &read));
}

TEST(ScrollBars, ControlReportsAndLeavesMovingToItsOwner) {
  Host host;
  HWND bar = host.Add(WC_SCROLLBAR, "", SBS_HORZ, 10, 10, 200, 16, 1101);
  SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 100, 20, 0, 0};
  SetScrollInfo(bar, SB_CTL, &info, TRUE);
  Click(bar, POINT{190, 8});   // right arrow
  Click(bar, POINT{150, 8});   // track right of the thumb
  // The control only tells its parent what was clicked; the position stays 0 until the owner sets
  // it.
  EXPECT_EQ(GetScrollPos(bar, SB_CTL), 0);
  EXPECT_EQ(host.Codes(WM_HSCROLL), (std::vector<UINT>{SB_LINEDOWN, SB_ENDSCROLL, SB_PAGEDOWN, SB_ENDSCROLL}));
  host.events.clear();
  Press(bar, POINT{20, 8}, true);  // on the thumb
  MoveTo(bar, POINT{200, 8});
  Press(bar, POINT{200, 8}, false);
  const auto scrolls = host.Of(WM_HSCROLL);
  // Pressing on the thumb sends nothing by itself. The move gives the track message, and the
  // release gives the other two.
  ASSERT_EQ(scrolls.size(), 3u);
  EXPECT_EQ(scrolls[0].code, static_cast<UINT>(SB_THUMBTRACK));
  // With a range of 0 to 100 and a page of 20 the limit is 100 - 20 + 1 = 81, even though the
  // pointer went to the far end.
  EXPECT_EQ(scrolls[0].pos, 81);  // the last position that shows a whole page
  EXPECT_EQ(scrolls[1].code, static_cast<UINT>(SB_THUMBPOSITION));
  EXPECT_EQ(scrolls[2].code, static_cast<UINT>(SB_ENDSCROLL));
}

TEST(DateTime, ValueRoundTripAndArrowKeysReportChanges) {
  Host host;
  HWND date = host.Add(DATETIMEPICK_CLASS, "", DTS_SHORTDATEFORMAT, 10, 10, 120, 22, 1200);
  SYSTEMTIME st{};
  st.wYear = 2024;
  st.wMonth = 2;
  st.wDay = 29;
  ASSERT_TRUE(SendMessage(date, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st)));
  // Setting the date by message is silent; only changes made by the user, such as the keys below,
  // notify the parent.
  EXPECT_TRUE(host.Of(WM_NOTIFY).empty());
  SYSTEMTIME read{};
  EXPECT_EQ(SendMessage(date, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&read)), GDT_VALID);
  EXPECT_EQ(read.wDay, 29);
  // The day of the week was left at 0 in st, so the control must work it out from the date.
  EXPECT_EQ(read.wDayOfWeek, 4);  // a Thursday
  SetFocus(date);
  Key(VK_UP);  // the year: 2025 has no 29 February
  ASSERT_EQ(host.Codes(WM_NOTIFY), (std::vector<UINT>{DTN_DATETIMECHANGE}));
  SendMessage(date, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&read));
  EXPECT_EQ(read.wYear, 2025);
  EXPECT_EQ(read.wDay, 28);
  EXPECT_EQ(host.Of(WM_NOTIFY)[0].pos, 28);
  // Right moves from the year to the month, and Down then takes February to January.
  Key(VK_RIGHT);
  Key(VK_DOWN);  // the month wraps
  SendMessage(date, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&read));
  EXPECT_EQ(read.wMonth, 1);
  EXPECT_EQ(SendMessage(date, DTM_SETSYSTEMTIME, GDT_NONE, 0), FALSE);  // no "none" without DTS_SHOWNONE
}

TEST(Animate, PlaysFramesAndStopsAfterTheRepeats) {
  Host host;
  HWND animation = host.Add(ANIMATE_CLASS, "", 0, 10, 10, 48, 48, 1300);
  plat::Image strip;
  strip.width = 12;
  strip.height = 4;
  // Three frames of 4 x 4 side by side: green, red, green. Frame 1 differs from its neighbours, so
  // one pixel shows whether playing has advanced.
  strip.pixels.assign(48, 0xFF00FF00u);
  for (int y = 0; y < 4; ++y)
    for (int x = 4; x < 8; ++x) strip.pixels[static_cast<std::size_t>(y * 12 + x)] = 0xFFFF0000u;  // frame 1 red
  HBITMAP bitmap = plat::CreateBitmapFromImage(strip);
  ASSERT_TRUE(plat::AnimateOpenStrip(animation, bitmap, 4, CLR_NONE, 50));
  DeleteObject(bitmap);  // the control keeps its own copy
  EXPECT_EQ(PixelAt(animation, POINT{1, 1}), RGB(0, 255, 0));
  // Plays once from frame 0 to the last one, which the high word 0xFFFF stands for. Timer messages
  // are sent by hand so the test need not wait: the first shows frame 1, the second frame 2, and
  // the third ends the play.
  ASSERT_TRUE(SendMessage(animation, ACM_PLAY, 1, MAKELONG(0, 0xFFFF)));
  EXPECT_TRUE(SendMessage(animation, ACM_ISPLAYING, 0, 0));
  SendMessage(animation, WM_TIMER, 1, 0);
  EXPECT_EQ(PixelAt(animation, POINT{1, 1}), RGB(255, 0, 0));
  SendMessage(animation, WM_TIMER, 1, 0);
  SendMessage(animation, WM_TIMER, 1, 0);  // past the last frame, one play only
  EXPECT_FALSE(SendMessage(animation, ACM_ISPLAYING, 0, 0));
  EXPECT_EQ(host.Codes(WM_COMMAND), (std::vector<UINT>{ACN_START, ACN_STOP}));
}

}  // namespace

namespace {

TEST(Animate, OpensABitmapResourceAsSquareFrames) {
  Host host;
  plat::Image strip;
  strip.width = 30;
  strip.height = 10;
  strip.pixels.resize(300);
  const std::uint32_t frames[] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u};
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 30; ++x) strip.pixels[static_cast<std::size_t>(y * 30 + x)] = frames[x / 10];
  // The registered resource refers to these bytes by pointer; static storage keeps them alive
  // after the test returns.
  static std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(plat::EncodeBmp(strip, &bytes));
  constexpr UINT kStripId = 31901;
  plat::RegisterBinary(plat::BinaryResource{plat::ResourceKind::Bitmap, kStripId, "", bytes.data(), bytes.size()});
  HWND animation = host.Add(ANIMATE_CLASS, "", 0, 10, 10, 40, 40, 1301);
  ASSERT_TRUE(SendMessage(animation, ACM_OPEN, 0, reinterpret_cast<LPARAM>(MAKEINTRESOURCE(kStripId))));
  // ACM_OPEN is given no frame width, so frames are as wide as the strip is high: 30 x 10 makes
  // three. Opening shows frame 0, the blue one.
  EXPECT_EQ(PixelAt(animation, POINT{5, 5}), RGB(0, 0, 255));
  // Three frames of 10 x 10: playing frame 2 only, then past the end.
  ASSERT_TRUE(SendMessage(animation, ACM_PLAY, 1, MAKELONG(2, 2)));
  EXPECT_EQ(PixelAt(animation, POINT{5, 5}), RGB(255, 0, 0));
  SendMessage(animation, WM_TIMER, 1, 0);
  EXPECT_FALSE(SendMessage(animation, ACM_ISPLAYING, 0, 0));
  // An id with no registered bitmap makes the open fail.
  EXPECT_FALSE(SendMessage(animation, ACM_OPEN, 0, reinterpret_cast<LPARAM>(MAKEINTRESOURCE(kStripId + 1))));
}

}  // namespace
