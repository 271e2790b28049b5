// The memo road of the notification manager and the file-offer window: the
// memo notice, its acceptance opening the received memo, the size limit, and
// the memo windows going with the file-offer window.
#include <gtest/gtest.h>

#include <cstring>

#include "ChatFormat.h"
#include "GlobalSettings.h"
#include "FileOfferWnd.h"
#include "NotifyManager.h"
#include "plat/testdriver.h"

namespace {

// Puts a real notification manager and file-offer window under one hidden parent, so a click on a
// notice travels the same message road as in the program.
class MemoRoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The title is what Notice() looks for, so it must be set before a notice is created.
    std::strcpy(TheSettings().Site.ProgramTitle, "Palomet");
    ASSERT_TRUE(parent_.CreateEx(0, AfxRegisterWndClass(0), "startup", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    ASSERT_TRUE(notify_.Create(parent_.m_hWnd));
    ASSERT_TRUE(fileOffer_.Create(parent_.m_hWnd));
  }
  void TearDown() override {
    // A test may have destroyed this window already, so its handle is checked first. The parent
    // goes last, and the pump then lets messages still queued be handled.
    if (fileOffer_.GetSafeHwnd()) fileOffer_.DestroyWindow();
    notify_.DestroyWindow();
    parent_.DestroyWindow();
    plat::test::Pump();
    TheSettings().Site.Clear();
  }
  // Matches both the program title and an Open button, since a title alone could belong to another
  // window. Returns null while no notice is visible.
  HWND Notice() {
    for (HWND w : plat::test::TopLevelWindows())
      if (::IsWindowVisible(w) && plat::test::Text(w) == "Palomet" && plat::test::FindControlByText(w, "Open"))
        return w;
    return nullptr;
  }
  // The payload is the text in UTF-16, two bytes for each plain letter, plus 56 bytes, which the
  // size test below relies on.
  static std::string Payload(const std::string& sender, const std::string& text) {
    return BuildMemoPayload(sender, ChatTextBytes(plat::Utf8ToUtf16(text)));
  }

  CWnd parent_;
  CNotifyManager notify_;
  CFileOfferWnd fileOffer_;
};

}  // namespace

TEST_F(MemoRoadTest, AnAcceptedNoticeOpensTheReceivedMemo) {
  EXPECT_EQ(TheMemoHost(), &fileOffer_);
  const std::string payload = Payload("bob", "hello");
  notify_.ShowNotifyWithData("bob", "You have got a message from user (bob).", 6, payload.data(),
                             static_cast<int>(payload.size()), 10000);
  HWND notice = nullptr;
  // The lambda stores the handle as it tests it, so the loop ends with the notice ready to click.
  ASSERT_TRUE(plat::test::PumpUntil([&] { return (notice = Notice()) != nullptr; }));
  EXPECT_TRUE(fileOffer_.Memos().Windows().empty());
  plat::test::Click(plat::test::FindControlByText(notice, "Open"));
  ASSERT_TRUE(plat::test::PumpUntil([&] { return fileOffer_.Memos().Windows().size() == 1; }));
  // This pointer is good until Cancel is handled; after that the window list alone may be looked
  // at.
  CDlgMemo* memo = fileOffer_.Memos().Windows()[0];
  EXPECT_TRUE(memo->IsReceived());
  EXPECT_EQ(memo->Recipients(), std::vector<std::string>{"bob"});
  EXPECT_EQ(memo->ReceivedText(), ChatTextBytes(plat::Utf8ToUtf16("hello")));
  EXPECT_EQ(plat::test::Text(memo->GetSafeHwnd()), "Received Message");
  // Its Cancel hands it back to the file-offer window, which destroys it.
  plat::test::Click(plat::test::FindControlByText(memo->GetSafeHwnd(), "Cancel"));
  ASSERT_TRUE(plat::test::PumpUntil([&] { return fileOffer_.Memos().Windows().empty(); }));
}

TEST_F(MemoRoadTest, LongMemosShowNoNotice) {
  // (4095 - 56) / 2 is 2,019 letters, giving 56 + 4,038 bytes. An odd total cannot occur, so this
  // is the longest memo below the limit of 4,096.
  const std::string longest = Payload("bob", std::string((4095 - 56) / 2, 'x'));  // 4,094 bytes
  const std::string tooLong = Payload("bob", std::string((4096 - 56) / 2, 'x'));  // 4,096 bytes
  ASSERT_EQ(tooLong.size(), 4096u);
  // The refused memo goes first, so any notice seen later belongs to the one that fits.
  notify_.ShowNotifyWithData("bob", "long", 6, tooLong.data(), static_cast<int>(tooLong.size()), 10000);
  plat::test::Pump();
  EXPECT_EQ(Notice(), nullptr);
  notify_.ShowNotifyWithData("bob", "fits", 6, longest.data(), static_cast<int>(longest.size()), 10000);
  EXPECT_TRUE(plat::test::PumpUntil([&] { return Notice() != nullptr; }));
}

TEST_F(MemoRoadTest, MemosGoWithTheFileOfferWindowAndByOwner) {
  CWnd room;
  ASSERT_TRUE(room.CreateEx(0, AfxRegisterWndClass(0), "room", WS_POPUP, CRect(0, 0, 1, 1), nullptr, 0));
  fileOffer_.OpenMemo("bob", room.m_hWnd);
  fileOffer_.OpenMemo("kim", parent_.m_hWnd);
  // Length 2 passes one UTF-16 unit, the letter h, without a terminator.
  fileOffer_.OpenReceivedMemo("kim", "h\0", 2);
  ASSERT_EQ(fileOffer_.Memos().Windows().size(), 3u);
  // Closes the memo opened for this owner and leaves the other two.
  fileOffer_.CloseWindowsOf(room.m_hWnd);
  EXPECT_EQ(fileOffer_.Memos().Windows().size(), 2u);
  // Handles are kept because the memo objects must not be used once the file-offer window is gone.
  std::vector<HWND> open;
  for (CDlgMemo* memo : fileOffer_.Memos().Windows()) open.push_back(memo->GetSafeHwnd());
  fileOffer_.DestroyWindow();
  EXPECT_TRUE(fileOffer_.Memos().Windows().empty());
  for (HWND w : open) EXPECT_FALSE(::IsWindow(w));
  EXPECT_EQ(TheMemoHost(), nullptr);
  room.DestroyWindow();
}
