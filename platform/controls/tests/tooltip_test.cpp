/*
 * Checks when tooltips appear, what text they ask for and when they go away, without waiting in
 * real time. The fixture puts in a manual clock, and an owner window records the notices and
 * answers text requests through functions that a test sets. A test adds tools, moves the mouse
 * with Hover or relays messages by hand, and then lets time pass with Wait. Shown gives the text
 * on display, or an empty string when the tip is hidden.
 */
#include "plat/tooltip.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "owner_window.h"
#include "plat/clock.h"
#include "plat/text.h"

namespace {

using popuptest::OwnerWindow;

// The fields are copied out of the notice because its structure belongs to the sender and lasts
// only for the call.
struct Asked {
  UINT code = 0;
  UINT_PTR id = 0;
  HWND from = nullptr;
  UINT flags = 0;
};

class ToolTipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The clock goes in before the tip exists, so the tip's delays run on test time from the
    // start.
    plat::SetClock(&clock_);
    owner_.handler = [this](HWND, UINT msg, WPARAM, LPARAM lParam, LRESULT* result) {
      // With unicode_ unset the question gets the default answer. A test sets the flag after the
      // tip was made, so the tip has to ask again later for the wide request to come.
      if (msg == WM_NOTIFYFORMAT && unicode_) {
        *result = NFR_UNICODE;
        return true;
      }
      if (msg != WM_NOTIFY) return false;
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (header->code == TTN_NEEDTEXTA) {
        auto* info = reinterpret_cast<NMTTDISPINFOA*>(lParam);
        asked_.push_back({header->code, header->idFrom, header->hwndFrom, info->uFlags});
        if (answerA_) answerA_(info);
      } else if (header->code == TTN_NEEDTEXTW) {
        auto* info = reinterpret_cast<NMTTDISPINFOW*>(lParam);
        asked_.push_back({header->code, header->idFrom, header->hwndFrom, info->uFlags});
        if (answerW_) answerW_(info);
      } else {
        other_.push_back(header->code);
      }
      *result = 0;
      return true;
    };
    tip_ = CreateWindowEx(WS_EX_TOPMOST, TOOLTIPS_CLASS, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0,
                          owner_.hwnd(), nullptr, nullptr, nullptr);
    ASSERT_TRUE(tip_);
  }
  void TearDown() override {
    // The tip goes first, while its owner still lives; pending messages then run under the manual
    // clock, and the clock is taken out before it is destroyed with the fixture.
    DestroyWindow(tip_);
    plat::PumpPending();
    plat::SetClock(nullptr);
  }

  // By default the tip watches the owner's mouse messages itself through TTF_SUBCLASS. A failed
  // ASSERT leaves only this helper, not the test that called it.
  void AddRectTool(UINT_PTR id, RECT rect, LPSTR text, UINT flags = TTF_SUBCLASS) {
    TOOLINFOA ti{};
    ti.cbSize = sizeof ti;
    ti.uFlags = flags;
    ti.hwnd = owner_.hwnd();
    ti.uId = id;
    ti.rect = rect;
    ti.lpszText = text;
    ASSERT_TRUE(SendMessage(tip_, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti)));
  }
  // Delivers the move but lets no time pass, so a delay that starts here has its full length left.
  void Hover(HWND hwnd, POINT client) {
    const POINT p = popuptest::ScreenPoint(hwnd, client);
    plat::InjectMouseMove(p.x, p.y);
    plat::PumpPending();
  }
  // Time moves first, then the messages are pumped, so that timers which have come due are handled
  // before the next check.
  void Wait(std::uint64_t ms) {
    clock_.Advance(ms);
    plat::PumpPending();
  }
  std::string Shown() { return plat::ToolTipShownText(tip_); }

  plat::ManualClock clock_{50000};
  OwnerWindow owner_;
  HWND tip_ = nullptr;
  bool unicode_ = false;
  std::vector<Asked> asked_;
  std::vector<UINT> other_;
  std::function<void(NMTTDISPINFOA*)> answerA_;
  std::function<void(NMTTDISPINFOW*)> answerW_;
};

TEST_F(ToolTipTest, CallbackTextIsAskedWithTheToolIdAfterTheInitialDelay) {
  AddRectTool(4101, RECT{0, 0, 50, 50}, LPSTR_TEXTCALLBACK);
  AddRectTool(4102, RECT{100, 0, 150, 50}, LPSTR_TEXTCALLBACK);
  answerA_ = [](NMTTDISPINFOA* info) {
    std::strcpy(info->szText, info->hdr.idFrom == 4102 ? "second" : "first");
  };
  Hover(owner_.hwnd(), POINT{120, 20});
  // One millisecond short of the 500 initial delay nothing may be asked or shown; the next one
  // completes it.
  Wait(499);
  EXPECT_EQ(Shown(), "");
  EXPECT_TRUE(asked_.empty());
  Wait(1);
  EXPECT_EQ(Shown(), "second");
  ASSERT_EQ(asked_.size(), 1u);
  EXPECT_EQ(asked_[0].code, TTN_NEEDTEXTA);
  EXPECT_EQ(asked_[0].id, 4102u);
  EXPECT_EQ(asked_[0].from, tip_);
  EXPECT_EQ(other_, std::vector<UINT>{TTN_SHOW});
  EXPECT_TRUE(IsWindowVisible(tip_));

  // Moving onto the other tool hides the tip and starts over.
  Hover(owner_.hwnd(), POINT{10, 10});
  EXPECT_EQ(Shown(), "");
  EXPECT_FALSE(IsWindowVisible(tip_));
  Wait(500);
  EXPECT_EQ(Shown(), "first");
  EXPECT_EQ(asked_.back().id, 4101u);

  // The tip goes away by itself after the automatic pop time.
  Wait(5000);
  EXPECT_EQ(Shown(), "");
}

TEST_F(ToolTipTest, LongCallbackTextsAreReadOnlyToTheEndOfTheBuffer) {
  // Covers the ways an answer can fill the 80 byte buffer: 80 letters leave no terminator, so 79
  // are shown, the last byte being kept for it.
  struct Case {
    std::string filled;  // bytes written into szText, without a terminator when 80 long
    std::string shown;
  };
  // Ends as 26 characters of three bytes, 78 in all. Two bytes of a further character then fill
  // the buffer to 80.
  std::string hangul;
  while (hangul.size() + 3 <= 80) hangul += "가";  // 78 bytes
  const std::vector<Case> cases = {
      {std::string(80, 'x'), std::string(79, 'x')},
      {hangul + "\xEB\x82", hangul},  // a character cut by the buffer end is dropped
      {"short", "short"},
  };
  AddRectTool(1, RECT{0, 0, 50, 50}, LPSTR_TEXTCALLBACK);
  for (const Case& c : cases) {
    answerA_ = [&c](NMTTDISPINFOA* info) {
      // Copies the terminator only if it fits: "short" gives 6 bytes, an 80 byte text exactly 80
      // with none.
      std::memcpy(info->szText, c.filled.data(), std::min<std::size_t>(c.filled.size() + 1, sizeof info->szText));
    };
    Hover(owner_.hwnd(), POINT{10, 10});
    Wait(500);
    EXPECT_EQ(Shown(), c.shown) << c.filled.size();
    // Popping the tip and leaving the tool makes the next round's hover a new entry with a full
    // delay.
    SendMessage(tip_, TTM_POP, 0, 0);
    Hover(owner_.hwnd(), POINT{200, 150});  // off the tool
  }
}

TEST_F(ToolTipTest, WideOwnersAreAskedInUtf16AndWindowToolsCarryTheirHandle) {
  unicode_ = true;
  HWND child = owner_.AddChild("Button", 1043, 60, 60, 40, 20);
  TOOLINFOA ti{};
  ti.cbSize = sizeof ti;
  // With TTF_IDISHWND the id is a window handle and that window is the tool's area, so no
  // rectangle is set.
  ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  ti.hwnd = owner_.hwnd();
  ti.uId = reinterpret_cast<UINT_PTR>(child);
  ti.lpszText = LPSTR_TEXTCALLBACK;
  ASSERT_TRUE(SendMessage(tip_, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti)));
  answerW_ = [](NMTTDISPINFOW* info) {
    const std::u16string text = u"볼륨 조절";
    std::copy(text.begin(), text.end(), info->szText);
    // std::copy brings no terminator, so it is added by hand.
    info->szText[text.size()] = 0;
  };
  Hover(child, POINT{5, 5});
  Wait(500);
  EXPECT_EQ(Shown(), "볼륨 조절");
  ASSERT_EQ(asked_.size(), 1u);
  EXPECT_EQ(asked_[0].code, TTN_NEEDTEXTW);
  EXPECT_EQ(asked_[0].id, reinterpret_cast<UINT_PTR>(child));
  EXPECT_TRUE(asked_[0].flags & TTF_IDISHWND);
  EXPECT_EQ(GetDlgCtrlID(reinterpret_cast<HWND>(asked_[0].id)), 1043);
}

TEST_F(ToolTipTest, FixedTextsRelayedEventsAndTheControlMessages) {
  char text[] = "Record";
  AddRectTool(7, RECT{0, 0, 50, 50}, text, 0);  // no subclassing: the owner relays
  EXPECT_EQ(SendMessage(tip_, TTM_GETTOOLCOUNT, 0, 0), 1);

  // Without relaying the tip sees nothing.
  Hover(owner_.hwnd(), POINT{10, 10});
  Wait(500);
  EXPECT_EQ(Shown(), "");

  // Relayed messages carry client coordinates of the window they name, here a point inside the
  // tool.
  MSG m{owner_.hwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(10, 10), 0, {}};
  SendMessage(tip_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
  Wait(500);
  EXPECT_EQ(Shown(), "Record");
  EXPECT_TRUE(asked_.empty());

  // New text shows at once; a button press hides the tip.
  char changed[] = "Stop";
  TOOLINFOA ti{};
  ti.cbSize = sizeof ti;
  // Window and id are enough to name the tool, so the same structure serves the update, the text
  // query and the deletion.
  ti.hwnd = owner_.hwnd();
  ti.uId = 7;
  ti.lpszText = changed;
  SendMessage(tip_, TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&ti));
  EXPECT_EQ(Shown(), "Stop");
  char buffer[80] = {};
  ti.lpszText = buffer;
  SendMessage(tip_, TTM_GETTEXTA, sizeof buffer, reinterpret_cast<LPARAM>(&ti));
  EXPECT_STREQ(buffer, "Stop");
  MSG down{owner_.hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10), 0, {}};
  SendMessage(tip_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&down));
  EXPECT_EQ(Shown(), "");

  // A shorter initial delay; an inactive tip shows nothing; a deleted tool is gone.
  SendMessage(tip_, TTM_SETDELAYTIME, TTDT_INITIAL, MAKELPARAM(100, 0));
  EXPECT_EQ(SendMessage(tip_, TTM_GETDELAYTIME, TTDT_INITIAL, 0), 100);
  // After the button press the tip stays away while the mouse is on the same tool. A move off it
  // and one back start a new wait.
  m.lParam = MAKELPARAM(200, 100);
  SendMessage(tip_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
  m.lParam = MAKELPARAM(11, 11);
  SendMessage(tip_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
  Wait(100);
  EXPECT_EQ(Shown(), "Stop");
  SendMessage(tip_, TTM_ACTIVATE, FALSE, 0);
  EXPECT_EQ(Shown(), "");
  SendMessage(tip_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
  // Far longer than the 100 set above, so only the inactive state can keep the tip hidden.
  Wait(1000);
  EXPECT_EQ(Shown(), "");
  SendMessage(tip_, TTM_ACTIVATE, TRUE, 0);
  SendMessage(tip_, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
  EXPECT_EQ(SendMessage(tip_, TTM_GETTOOLCOUNT, 0, 0), 0);
  SendMessage(tip_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
  Wait(1000);
  EXPECT_EQ(Shown(), "");
}

TEST_F(ToolTipTest, AutomaticTipsAskTheOwnerForEachChildControl) {
  HWND first = owner_.AddChild("Button", 4357, 10, 10, 40, 20);
  // Shown reads the fixture's own tip, so this test passes the handle returned here to
  // ToolTipShownText.
  HWND tip = plat::EnableToolTipsFor(owner_.hwnd(), true);
  ASSERT_TRUE(tip);
  EXPECT_EQ(plat::ToolTipsOf(owner_.hwnd()), tip);
  answerA_ = [](NMTTDISPINFOA* info) {
    // The notice carries the child's handle as its id, from which the owner gets the control
    // number.
    const int id = GetDlgCtrlID(reinterpret_cast<HWND>(info->hdr.idFrom));
    std::snprintf(info->szText, sizeof info->szText, "control %d", id);
  };
  Hover(first, POINT{5, 5});
  Wait(500);
  EXPECT_EQ(plat::ToolTipShownText(tip), "control 4357");

  // A control created after the switch is picked up once the mouse crosses the owner.
  HWND later = owner_.AddChild("Button", 4358, 100, 10, 40, 20);
  // This point lies on neither button, so the owner itself sees the mouse before it reaches the
  // new control.
  Hover(owner_.hwnd(), POINT{80, 100});
  Hover(later, POINT{5, 5});
  Wait(500);
  EXPECT_EQ(plat::ToolTipShownText(tip), "control 4358");
  EXPECT_TRUE(asked_.back().flags & TTF_IDISHWND);

  plat::EnableToolTipsFor(owner_.hwnd(), false);
  EXPECT_EQ(plat::ToolTipShownText(tip), "");
}

}  // namespace
