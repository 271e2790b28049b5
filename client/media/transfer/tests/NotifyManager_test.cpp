// The notification manager: stacking, what a click of each kind does, the
// file offer refused when left alone, the size and text limits.
#include "NotifyManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "FileOfferPacket.h"
#include "GlobalSettings.h"
#include "plat/clock.h"
#include "plat/testdriver.h"

namespace {

// Writes each action as one line of text, so a test can compare calls, their order and their
// arguments at once. The data itself is not kept, just its length.
class RecordingActions : public NotifyActions {
 public:
  void OpenReceiveDialog(const char* senderId, const void*, int length) override {
    calls.push_back("receive " + std::string(senderId) + " " + std::to_string(length));
  }
  void SendReply(std::uint32_t offerId, int code) override {
    calls.push_back("reply " + std::to_string(offerId) + " " + std::to_string(code));
  }
  void AskToAccept(const char* senderId, const char* fileName) override {
    calls.push_back("ask " + std::string(senderId) + " " + fileName);
  }
  void ShowReceivedMemo(const char* senderId, const void*, int length) override {
    calls.push_back("memo " + std::string(senderId) + " " + std::to_string(length));
  }
  std::vector<std::string> calls;
};

// Runs the manager on a clock the test moves by hand, so notices slide in and time out without
// real waiting.
class NotifyManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TheSettings().SetProgramTitle("Palomet");
    // Set before the windows are created and taken back in TearDown, since clock_ dies with the
    // fixture and later tests must not read it.
    plat::SetClock(&clock_);
    ASSERT_TRUE(parent_.CreateEx(0, AfxRegisterWndClass(0), "startup", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    ASSERT_TRUE(notify_.Create(parent_.m_hWnd));
    notify_.SetActions(&actions_);
  }
  void TearDown() override {
    notify_.DestroyWindow();
    parent_.DestroyWindow();
    plat::test::Pump();
    plat::SetClock(nullptr);
  }
  // Lets every notice finish sliding in.
  void Settle() {
    // 40 steps of 50 ms are 2 s. The pump after each step lets due timers run one after another,
    // which a single jump would not. These 2 s also count towards a notice's display time.
    for (int i = 0; i < 40; ++i) {
      clock_.Advance(50);
      plat::test::Pump();
    }
  }
  void Click(CNotifyPopup* notice) {
    HWND open = plat::test::FindControlByText(notice->GetSafeHwnd(), "Open");
    // Stops this helper if the button is missing, so no click goes to a null handle; the test
    // itself goes on.
    ASSERT_NE(open, nullptr);
    plat::test::Click(open);
    plat::test::Pump();
  }
  static std::vector<unsigned char> Offer(const char* sender, std::uint32_t offerId) {
    const auto payload = BuildFileOfferPayload(10, "a.txt");
    return BuildFileOfferPacket(sender, kOfferRequest, offerId, payload.data(),
                                static_cast<std::uint32_t>(payload.size()));
  }

  plat::ManualClock clock_;
  CWnd parent_;
  CNotifyManager notify_;
  RecordingActions actions_;
};

TEST_F(NotifyManagerTest, NoticesStackUpwardsRightAligned) {
  // 60 s is far longer than the 2 s of settling, so no notice closes before it is measured.
  for (const char* text : {"one", "two", "three"}) notify_.ShowNotify("", text, 0, 0, 60000);
  Settle();
  ASSERT_EQ(notify_.Notices().size(), 3u);
  const int screen = ::GetSystemMetrics(SM_CXSCREEN);
  CRect previous;
  for (size_t i = 0; i < 3; ++i) {
    CNotifyPopup* notice = notify_.Notices()[i];
    EXPECT_EQ(notice->GetAnimationType(), 2);
    EXPECT_EQ(notice->GetAnimationSpeed(), 50u);
    EXPECT_EQ(notice->GetTransparency(), 200);
    CRect rect;
    notice->GetWindowRect(&rect);
    EXPECT_EQ(rect.right, screen) << i;
    if (i > 0) {
      // Each notice stands directly on the one before it: its bottom edge is the other's top edge,
      // with no gap.
      EXPECT_EQ(rect.bottom, previous.top) << i;
    }
    previous = rect;
  }
}

// The kind decides what a click does and whether the notice closes. The notice is shown for kim
// while the offer packet names bob, so "receive bob" proves that a file offer's sender is read
// from the packet; kinds 4 and 6 use the notice's own sender. From "report.pdf,120," kind 4 passes
// on the name before the comma.
TEST_F(NotifyManagerTest, ClickByKind) {
  const auto offer = Offer("bob", 41);
  const std::string list = "report.pdf,120,";
  const std::string memo(64, 'm');
  struct Row {
    int kind;
    const void* data;
    int length;
    std::vector<std::string> calls;  // after a click
    bool staysOpen;
  } rows[] = {
      {1, nullptr, 0, {}, true},
      {3, offer.data(), static_cast<int>(offer.size()), {"receive bob 70"}, false},
      {4, list.data(), static_cast<int>(list.size()), {"ask kim report.pdf"}, false},
      {6, memo.data(), static_cast<int>(memo.size()), {"memo kim 64"}, false},
      {7, nullptr, 0, {}, false},
  };
  for (const Row& row : rows) {
    actions_.calls.clear();
    notify_.ShowNotifyWithData("kim", "text", row.kind, row.data, row.length, 60000);
    Settle();
    ASSERT_EQ(notify_.Notices().size(), 1u) << row.kind;
    CNotifyPopup* notice = notify_.Notices()[0];
    // The handle is taken before the click, because the notice object may be gone afterwards.
    HWND window = notice->GetSafeHwnd();
    Click(notice);
    if (row.staysOpen) {
      EXPECT_TRUE(::IsWindowVisible(window)) << row.kind;
      EXPECT_EQ(notify_.Notices().size(), 1u);
      // Clears the notice that stays open, so the next row again starts with none and finds its
      // own at index 0.
      notify_.CloseAll();
      plat::test::Pump();
    } else {
      EXPECT_TRUE(plat::test::PumpUntil([&] { return notify_.Notices().empty(); })) << row.kind;
    }
    EXPECT_EQ(actions_.calls, row.calls) << row.kind;
  }
}

TEST_F(NotifyManagerTest, FileOfferLeftAloneIsRefusedAfterThirtySeconds) {
  const auto offer = Offer("bob", 41);
  notify_.ShowNotifyWithData("bob", "You are requested to receive a file from user (bob).", 3, offer.data(),
                             static_cast<int>(offer.size()), 30000);
  Settle();  // 2 s
  // 2 s of settling and 27 s make 29 s, one second short of the limit, so no reply may have gone
  // out. The next 1,000 ms reach 30 s, and the refusal 108 goes out with the packet's own offer
  // id, 41.
  clock_.Advance(27000);
  plat::test::Pump();
  EXPECT_TRUE(actions_.calls.empty());
  clock_.Advance(1000);
  ASSERT_TRUE(plat::test::PumpUntil([&] { return notify_.Notices().empty(); }));
  EXPECT_EQ(actions_.calls, (std::vector<std::string>{"reply 41 108"}));
}

TEST_F(NotifyManagerTest, DataBelow4096BytesIsShownAndTextsAreCut) {
  const std::string fits(4095, 'x'), tooLong(4096, 'x');
  // The limit is exclusive: 4,096 bytes show nothing at all, rather than a notice with cut data,
  // while 4,095 are kept whole.
  notify_.ShowNotifyWithData("bob", "long", 6, tooLong.data(), 4096, 10000);
  EXPECT_TRUE(notify_.Notices().empty());
  notify_.ShowNotifyWithData("bob", "fits", 6, fits.data(), 4095, 10000);
  ASSERT_EQ(notify_.Notices().size(), 1u);
  EXPECT_EQ(notify_.Notices()[0]->GetRecord().dataLength, 4095u);

  // Unlike data, texts that are too long are cut, and between characters, so no broken UTF-8 is
  // left. The sender's 60 bytes become 16 characters of three bytes, 48 in all; the message's 600
  // become 171 characters, 513 bytes.
  std::string sender, message;
  while (sender.size() < 60) sender += "가";  // three bytes each: 16 fit in 49
  while (message.size() < 600) message += "나";
  notify_.ShowNotify(sender.c_str(), message.c_str(), 0, 5, 10000);
  ASSERT_EQ(notify_.Notices().size(), 2u);
  // The memo notice is still open at index 0, so the new one is at index 1.
  const NotifyRecord& record = notify_.Notices()[1]->GetRecord();
  EXPECT_EQ(std::string(record.sender), sender.substr(0, 48));
  EXPECT_EQ(std::string(record.message), message.substr(0, 513));
  EXPECT_EQ(record.value, 5);
}

}  // namespace
