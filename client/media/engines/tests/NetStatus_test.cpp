// The data transfer status window: the meter's rows and 64-bit totals, the
// per-user times, and the window started, stopped and destroyed while the
// library callbacks keep arriving.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "DlgNetStatus.h"
#include "MediaTestSupport.h"
#include "NetStatusMeter.h"
#include "SessionTestSupport.h"
#include "plat/display.h"

namespace {

// The start and the first packet are both at tick 5000, so no time has passed over which to
// average; Add answers false and the 1000 bytes are not counted.
TEST(NetStatusMeter, TrafficInTheFirstMillisecondChangesNothing) {
  NetStatusMeter meter;
  meter.Start(5000);
  EXPECT_FALSE(meter.Add(0, 2, 1000, 5000));
  EXPECT_EQ(meter.Counter(0, 1), 0u);
  EXPECT_EQ(meter.Text(0, 1, 1), "0.00");
  EXPECT_EQ(meter.Text(0, 1, 4), "00:00:00");
  EXPECT_TRUE(meter.Add(0, 2, 1000, 5001));
  // 1000 bytes x 8; the packet refused a moment before is not in it. Type 2 is counted in row 1.
  EXPECT_EQ(meter.Counter(0, 1), 8000u);
}

TEST(NetStatusMeter, RowsByTypeDirectionAndTheTotal) {
  NetStatusMeter meter;
  meter.Start(0);
  struct Row {
    int type, row;
  } rows[] = {{0, 0}, {1, 2}, {2, 1}, {3, 3}, {-1, 3}, {99, 3}};
  // Types 1 and 2 change places as rows, and the unknown types -1 and 99 fall into row 3.
  for (const Row& r : rows) EXPECT_EQ(NetStatusMeter::RowOfType(r.type), r.row) << r.type;
  // 131,072 bytes are one Mbit; 65 s in.
  ASSERT_TRUE(meter.Add(1, 1, 131072, 65000));
  // 262,144 x 8 = 2,097,152 bits, divided by 1,048,576 gives 2.00; over 65 s that is 0.0308, shown
  // as 0.03. The first argument picks the list: 1 is download, 0 upload.
  ASSERT_TRUE(meter.Add(1, 2, 262144, 65000));
  ASSERT_TRUE(meter.Add(0, 0, 131072, 65000));
  EXPECT_EQ(meter.Text(1, 2, 1), "1.00") << "audio, download";
  EXPECT_EQ(meter.Text(1, 1, 1), "2.00") << "video, download";
  EXPECT_EQ(meter.Text(1, 1, 3), "2.00") << "the last packet";
  EXPECT_EQ(meter.Text(1, 1, 2), "0.03") << "2 Mbit over 65 s";
  EXPECT_EQ(meter.Text(1, 0, 2), "0.00") << "a row without traffic keeps its average";
  EXPECT_EQ(meter.Text(1, NetStatusMeter::kTotalRow, 1), "3.00");
  EXPECT_EQ(meter.Text(1, NetStatusMeter::kTotalRow, 4), "00:01:05");
  EXPECT_EQ(meter.Text(0, 0, 1), "1.00") << "upload list";
  EXPECT_EQ(meter.Text(0, NetStatusMeter::kTotalRow, 1), "1.00");
}

TEST(NetStatusMeter, MoreThanFourGigabitsShowTheTrueTotal) {
  NetStatusMeter meter;
  meter.Start(0);
  // 512 MiB of video in two packets: 4,294,967,296 bits, one past 32 bits.
  ASSERT_TRUE(meter.Add(0, 2, 268435456, 1000));
  ASSERT_TRUE(meter.Add(0, 2, 268435456, 2000));
  // Each packet brings 2,147,483,648 bits; a 32-bit counter would be back at 0 after the second.
  // Divided by 1,048,576 the sum is 4096.00.
  EXPECT_EQ(meter.Counter(0, 1), 4294967296ull);
  EXPECT_EQ(meter.Text(0, 1, 1), "4096.00");
  EXPECT_EQ(meter.Text(0, NetStatusMeter::kTotalRow, 1), "4096.00");
}

// A distance of exactly 900 still counts, 901 does not. The distance has no sign: 1000 and 1901
// give 901, not the huge number that plain unsigned subtraction would give.
TEST(NetStatusMeter, UserTimesAreWrittenOnlyWithin900ms) {
  struct Row {
    std::uint32_t audio, video, distance;
    bool written;
  } rows[] = {{1900, 1000, 900, true}, {1901, 1000, 901, false}, {1000, 1901, 901, false}, {0, 0, 0, true}};
  for (const Row& r : rows) {
    const UserTimes t = MeasureUserTimes(r.audio, r.video);
    EXPECT_EQ(t.distance, r.distance);
    EXPECT_EQ(t.written, r.written) << r.audio << " " << r.video;
  }
}

class NetStatusWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { plat::StartDisplay(); }
  media_test::AdapterScope scope_;
  session_test::SettingsScope settings_{"me", 52};
};

TEST_F(NetStatusWindowTest, ListsOtherParticipantsAndTogglesTheButton) {
  session_test::FakeController controller;
  for (const char* id : {"me", "ann"}) {
    const std::string record =
        session_test::Record({id, "N", id, "N", "Y", "N", "N", "N", "", "", "Student", "", "0", "", "", "0", "t"});
    controller.Participants().AddRecord(record.data(), int(record.size()));
  }
  CDlgNetStatus status;
  status.ShowStatus(1);
  ASSERT_TRUE(status.IsShown());
  EXPECT_EQ(status.Cell(CDlgNetStatus::kUploadList, 4, 0), "Total");
  EXPECT_EQ(status.Cell(CDlgNetStatus::kDownloadList, 1, 4), "00:00:00");
  // The upper case form checks that the own id is compared without regard to case.
  status.AddUser("ME");
  EXPECT_TRUE(status.Rows().empty()) << "my own id is never listed";
  status.Toggle();
  EXPECT_TRUE(status.IsRunning());
  const auto rows = status.Rows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].userId, "ann");
  EXPECT_EQ(rows[0].values[4], "0");
  status.ShowStatus(0);
  EXPECT_FALSE(status.IsRunning()) << "hiding stops the measurement";
}

TEST_F(NetStatusWindowTest, DestroyedWhileCallbacksKeepArriving) {
  auto status = std::make_unique<CDlgNetStatus>();
  status->ShowStatus(1);
  status->StartMeasuring();
  std::atomic<bool> stop{false};
  std::vector<std::thread> feeders;
  // One thread reports traffic, the other video packets. Both use static functions, so they hold
  // no pointer to the window that is about to go.
  for (int i = 0; i < 2; ++i)
    feeders.emplace_back([&, i] {
      while (!stop) {
        if (i == 0)
          CDlgNetStatus::OnTraffic(1, 2, 1000);
        else
          CDlgNetStatus::OnVideoPacket("ann");
      }
    });
  // Let the worker take some of it before the window goes.
  MSG message;
  // PeekMessage answers 0 once the queue is empty, so each round handles what has come in so far
  // while the feeders go on.
  for (int i = 0; i < 200; ++i)
    while (::PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessage(&message);
  // The feeders have not been told to stop yet; stop is set after the window is destroyed, so
  // callbacks can overlap with the destructor.
  status.reset();
  stop = true;
  for (std::thread& t : feeders) t.join();
  CDlgNetStatus::OnTraffic(1, 2, 1000);  // nobody listens any more
}

}  // namespace
