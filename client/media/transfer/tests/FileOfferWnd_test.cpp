// The file-offer window on relay channel 6: its callback, the 108 answer and
// its copy from the window thread 200 ms later, a receive dialog that only
// its sender may end, and the dialogs closed with their room window.
#include "FileOfferWnd.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "FileClientTestSupport.h"
#include "FileTransferDialogs.h"
#include "GlobalSettings.h"
#include "SessionEngines.h"
#include "plat/clock.h"
#include "plat/kernel.h"
#include "plat/testdriver.h"

namespace fs = std::filesystem;

namespace {

// Stands in for the session's engines as long as it exists, and logs what is registered and sent.
// The mutex lets calls arrive from a thread other than the test's.
class RelayEngines : public SessionEngines {
 public:
  RelayEngines() { SetSessionEngines(this); }
  ~RelayEngines() override { SetSessionEngines(nullptr); }
  int PLMTRUDProxy_SetCallback(int channel, RelayReceiveCallback callback) override {
    std::lock_guard lock(mutex);
    callbacks.emplace_back(channel, callback);
    return 1;
  }
  int PLMTRUDProxy_SendUDPPacket(int channel, const void* data, int length) override {
    std::lock_guard lock(mutex);
    const auto packet = ReadFileOfferPacket(data, static_cast<size_t>(length));
    // Logged as channel, sender, code and offer id, so "6 me 108 5" is a refusal of offer 5 on
    // channel 6. A packet that cannot be read becomes "?".
    sent.push_back(std::to_string(channel) + " " + (packet ? packet->senderId + " " + std::to_string(packet->code) +
                                                                 " " + std::to_string(packet->offerId)
                                                           : "?"));
    return 1;
  }
  std::vector<std::string> Sent() {
    std::lock_guard lock(mutex);
    return sent;
  }
  std::mutex mutex;
  std::vector<std::string> sent;
  std::vector<std::pair<int, RelayReceiveCallback>> callbacks;
};

// The members are built in order and destroyed in reverse, so the clock and the engines outlast
// the window that uses them.
class FileOfferWndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name into this array, so it cannot be a string constant.
    char pattern[] = "/tmp/fileoffer-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    base_ = pattern;
    // Both folders are redirected before the component and the settings are used, which keeps the
    // test's files under base_.
    setenv("XDG_CONFIG_HOME", (base_ / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (base_ / "data").c_str(), 1);
    ASSERT_NO_FATAL_FAILURE(RegisterFileClientComponent());
    TheSettings().SetProgramTitle("Palomet");
    // This id is the sender name expected in the logged answers.
    TheSettings().id = "me";
    TheSettings().downloadfolder = (base_ / "down").string();
    // Installed before the window exists, so its timers run on the test's time.
    plat::SetClock(&clock_);
    ASSERT_TRUE(parent_.CreateEx(0, AfxRegisterWndClass(0), "startup", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    ASSERT_TRUE(window_.Create(parent_.m_hWnd));
  }
  void TearDown() override {
    // A test may have destroyed the window itself already.
    if (window_.GetSafeHwnd()) window_.DestroyWindow();
    parent_.DestroyWindow();
    // Handles messages still in the queue before the clock, settings and folder they may need are
    // gone.
    plat::test::Pump();
    plat::SetClock(nullptr);
    TheSettings().id.clear();
    TheSettings().downloadfolder.clear();
    fs::remove_all(base_);
  }
  // Calls the callback directly on the test's thread, with the same name as the relay's sender and
  // as the sender inside the packet.
  static void Relay(const char* sender, int code, std::uint32_t offerId) {
    const auto packet = BuildFileOfferPacket(sender, code, offerId);
    CFileOfferWnd::OnRelayPacket(sender, packet.data(), static_cast<int>(packet.size()));
  }
  static std::vector<unsigned char> Offer(const char* sender, std::uint32_t offerId, const std::string& name) {
    const auto payload = BuildFileOfferPayload(12, name);
    return BuildFileOfferPacket(sender, kOfferRequest, offerId, payload.data(),
                                static_cast<std::uint32_t>(payload.size()));
  }

  fs::path base_;
  plat::ManualClock clock_;
  RelayEngines engines_;
  CWnd parent_;
  CFileOfferWnd window_;
};

TEST_F(FileOfferWndTest, OwnsChannelSixWhileItExists) {
  EXPECT_EQ(CFileOfferWnd::Instance(), &window_);
  EXPECT_EQ(::GetDlgCtrlID(window_.GetSafeHwnd()), 4102);
  ASSERT_EQ(engines_.callbacks.size(), 1u);
  EXPECT_EQ(engines_.callbacks[0], std::make_pair(6, &CFileOfferWnd::OnRelayPacket));
  window_.DestroyWindow();
  // Destroying the window clears the channel's callback with a null one, so the relay keeps no
  // pointer into it.
  EXPECT_EQ(engines_.callbacks.back(), std::make_pair(6, RelayReceiveCallback{nullptr}));
  EXPECT_EQ(CFileOfferWnd::Instance(), nullptr);
  Relay("bob", kOfferUploaded, 5);  // a late packet finds no window and is dropped
  EXPECT_TRUE(engines_.Sent().empty());
}

TEST_F(FileOfferWndTest, AnOfferWithoutADialogIsRefusedTwiceTheCopyLater) {
  Relay("bob", kOfferUploaded, 5);
  // The first answer is sent inside the callback, before any message is pumped.
  EXPECT_EQ(engines_.Sent(), (std::vector<std::string>{"6 me 108 5"}));
  Relay("bob", kOfferRefused, 5);  // even: nothing here sent that offer
  // This pump has to come before the clock moves: the 200 ms count from when the window thread
  // takes the copy, and time advanced earlier would not count.
  plat::test::Pump();                // the window thread takes the copy in hand
  clock_.Advance(199);
  plat::test::Pump();
  EXPECT_EQ(engines_.Sent().size(), 1u);
  // 199 + 1 reaches the 200 ms exactly, so the copy is sent now and not before.
  clock_.Advance(1);
  ASSERT_TRUE(plat::test::PumpUntil([&] { return engines_.Sent().size() == 2; }));
  EXPECT_EQ(engines_.Sent()[1], "6 me 108 5");
  // A further second brings no third answer: the copy is sent once.
  clock_.Advance(1000);
  plat::test::Pump();
  EXPECT_EQ(engines_.Sent().size(), 2u);
}

TEST_F(FileOfferWndTest, OnlyTheSenderOfAnOfferEndsItsReceiveDialog) {
  CWnd room;
  ASSERT_TRUE(room.CreateEx(0, AfxRegisterWndClass(0), "room", WS_POPUP, CRect(0, 0, 1, 1), nullptr, 0));
  // The folders in the offered name are dropped and only "notes.txt" is joined to the download
  // folder, so a sender cannot choose where the file goes.
  const auto offer = Offer("bob", 7, "..\\..\\notes.txt");
  window_.OpenReceiveDialog("bob", offer.data(), static_cast<int>(offer.size()));
  ASSERT_EQ(window_.ReceiveDialogs().size(), 1u);
  CDlgFileReceive* dialog = window_.ReceiveDialogs()[0];
  EXPECT_EQ(dialog->Flow().targetPath(), (base_ / "down").string() + "\\notes.txt");
  EXPECT_TRUE(fs::is_directory(base_ / "down"));

  Relay("carol", kOfferSendFailed, 7);  // a third member of the room
  // Without this pump the dialog would still be listed simply because its closing had not been
  // handled yet.
  plat::test::Pump();
  EXPECT_EQ(window_.ReceiveDialogs().size(), 1u);
  EXPECT_TRUE(engines_.Sent().empty()) << "nor is carol answered";

  // Peer names match regardless of letter case. The dialog leaves the list only once its messages
  // are pumped.
  Relay("BOB", kOfferSendFailed, 7);
  ASSERT_TRUE(plat::test::PumpUntil([&] { return window_.ReceiveDialogs().empty(); }));

  // Closing the room window's transfer windows takes every receive dialog.
  window_.OpenReceiveDialog("bob", offer.data(), static_cast<int>(offer.size()));
  ASSERT_EQ(window_.ReceiveDialogs().size(), 1u);
  window_.CloseWindowsOf(room.GetSafeHwnd());
  EXPECT_TRUE(window_.ReceiveDialogs().empty());
  room.DestroyWindow();
}

TEST_F(FileOfferWndTest, AnOfferWithoutAFileNameIsRefusedAtOnce) {
  // ".." leaves no file name once the folder parts are removed.
  const auto offer = Offer("bob", 8, "..");
  window_.OpenReceiveDialog("bob", offer.data(), static_cast<int>(offer.size()));
  // Checked without pumping, so the refusal is sent within OpenReceiveDialog; only the dialog's
  // removal needs the message loop.
  EXPECT_EQ(engines_.Sent(), (std::vector<std::string>{"6 me 108 8"}));
  ASSERT_TRUE(plat::test::PumpUntil([&] { return window_.ReceiveDialogs().empty(); }));
}

}  // namespace
