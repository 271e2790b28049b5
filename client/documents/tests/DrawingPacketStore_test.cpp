// The drawing packet store in memory and file mode: numbering, removal,
// lengths kept and refused, damaged files, two recording threads, and the
// view a record was taken in.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "DrawingPacketStore.h"
#include "plat/ini.h"

namespace {

// Checks that the store keeps the same rules in both modes: each DrawingStoreTest runs once with
// records in memory and once with a file for the page under a fresh temporary folder. Records go
// in through Add and come back through Get by an index from 0, while the file's keys count from 1.
// DamagedStoreFile runs in file mode alone, since it spoils single entries with the profile
// functions and then reads their neighbours.
enum class Mode { kMemory, kFile };

class DrawingStoreTest : public ::testing::TestWithParam<Mode> {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/plmt_drawstore_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  bool memory_ = GetParam() == Mode::kMemory;
  std::string root_;
  // Both answers are lambdas because root_ is filled only in SetUp, after this member is built;
  // they read it when the store asks. Nothing here creates room/Temp1, so the store has to.
  DrawingPacketStore store_{{.memoryMode = [this] { return memory_; },
                             .pageFolder = [this] { return root_ + "/room/Temp1"; }}};

  bool AddBytes(int page, int command, int length, unsigned char fill = 0x5A, const DrawingView& view = {}) {
    std::vector<unsigned char> payload(static_cast<std::size_t>(length), fill);
    return store_.Add(page, command, payload.data(), length, view);
  }
  // The command of record `index`, -1 when it does not read.
  int CommandAt(int page, int index) {
    // Get isn't told the buffer's size, so the buffer must hold the largest payload.
    std::vector<unsigned char> buffer(kDrawingPayloadBytes);
    int command = 0, length = 0;
    return store_.Get(page, index, command, buffer.data(), length) ? command : -1;
  }
};

TEST_P(DrawingStoreTest, RecordsNumberFromOneAndRestartAfterRemoval) {
  ASSERT_TRUE(AddBytes(7, 17, 12));
  EXPECT_EQ(store_.GetCount(7), 1);
  if (!memory_) {
    const std::string file = store_.FileOf(7);
    EXPECT_EQ(GetPrivateProfileInt("PktCount", "Count", 0, file.c_str()), 1u);
    std::vector<unsigned char> record(kDrawingRecordBytes);
    EXPECT_TRUE(GetPrivateProfileStructA("Packet", "1", record.data(), kDrawingRecordBytes, file.c_str()));
  }
  ASSERT_TRUE(AddBytes(7, 12, 24));
  store_.RemovePage(7);
  EXPECT_EQ(store_.GetCount(7), 0);
  // The page had two records before the removal. Now index 0 must give the new one and index 1
  // nothing, so the old second record may not come back.
  ASSERT_TRUE(AddBytes(7, 9, 32));
  EXPECT_EQ(store_.GetCount(7), 1);
  EXPECT_EQ(CommandAt(7, 0), 9);
  EXPECT_EQ(CommandAt(7, 1), -1);
}

TEST_P(DrawingStoreTest, ClearForgetsMemoryButKeepsFiles) {
  ASSERT_TRUE(AddBytes(3, 17, 12));
  store_.Clear();
  EXPECT_EQ(store_.GetCount(3), memory_ ? 0 : 1);
}

TEST_P(DrawingStoreTest, LengthsKeptAndRefused) {
  EXPECT_TRUE(AddBytes(1, 11, 300, 0x41));  // a text: kept in memory mode too
  EXPECT_TRUE(AddBytes(1, 11, 4095));
  EXPECT_FALSE(AddBytes(1, 11, 4096));
  EXPECT_FALSE(AddBytes(1, 11, 0));
  // 4095 bytes is the longest payload kept; the refused 4096 and 0 leave the count alone, so they
  // make no gap in the numbering.
  EXPECT_EQ(store_.GetCount(1), 2);
  std::vector<unsigned char> buffer(kDrawingPayloadBytes);
  int command = 0, length = 0;
  ASSERT_TRUE(store_.Get(1, 0, command, buffer.data(), length));
  EXPECT_EQ(length, 300);
  EXPECT_EQ(buffer[299], 0x41);
}

TEST_P(DrawingStoreTest, ViewRoundTripsAndIsUnknownWithoutOne) {
  const DrawingView view{.known = true, .scaleX1000 = 2000, .scaleY1000 = 2000, .scrollX = 40, .scrollY = -5};
  ASSERT_TRUE(AddBytes(2, 12, 24, 1, view));
  ASSERT_TRUE(AddBytes(2, 12, 24));
  std::vector<unsigned char> buffer(kDrawingPayloadBytes);
  int command = 0, length = 0;
  DrawingView read;
  ASSERT_TRUE(store_.Get(2, 0, command, buffer.data(), length, &read));
  EXPECT_TRUE(read.known);
  EXPECT_EQ(read.scaleX1000, 2000);
  EXPECT_EQ(read.scrollX, 40);
  EXPECT_EQ(read.scrollY, -5);
  // `read` still holds the first record's view, so Get has to reset `known` itself.
  ASSERT_TRUE(store_.Get(2, 1, command, buffer.data(), length, &read));
  EXPECT_FALSE(read.known);
}

TEST_P(DrawingStoreTest, TwoThreadsRecordingOnOnePageKeepEveryRecord) {
  // File mode rewrites the whole file for each record, so it takes fewer.
  const int perThread = memory_ ? 1000 : 40;
  auto record = [&](int command) {
    for (int i = 0; i < perThread; ++i) AddBytes(5, command, 12);
  };
  std::thread a(record, 17), b(record, 18);
  a.join();
  b.join();
  // If both threads took the same count before writing, one record would replace the other and the
  // total would fall short.
  ASSERT_EQ(store_.GetCount(5), 2 * perThread);
  int seventeen = 0;
  for (int i = 0; i < 2 * perThread; ++i) {
    const int command = CommandAt(5, i);
    ASSERT_TRUE(command == 17 || command == 18) << i;
    seventeen += command == 17;
  }
  EXPECT_EQ(seventeen, perThread);
}

INSTANTIATE_TEST_SUITE_P(Modes, DrawingStoreTest, ::testing::Values(Mode::kMemory, Mode::kFile),
                         [](const auto& info) { return info.param == Mode::kMemory ? "Memory" : "File"; });

class DamagedStoreFile : public DrawingStoreTest {};

TEST_P(DamagedStoreFile, DamagedRecordsReadInvalidAndTheRestValid) {
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(AddBytes(4, 12 + i, 24));
  const std::string file = store_.FileOf(4);
  char value[16384] = {};
  GetPrivateProfileString("Packet", "2", "", value, sizeof value, file.c_str());
  std::string bad = value;
  // Any last digit but 0 becomes 0, and 0 becomes 1, so the digit differs from the one stored
  // whatever it was.
  bad[bad.size() - 1] = bad[bad.size() - 1] == '0' ? '1' : '0';  // checksum
  WritePrivateProfileString("Packet", "2", bad.c_str(), file.c_str());
  EXPECT_EQ(CommandAt(4, 0), 12);
  EXPECT_EQ(CommandAt(4, 1), -1);
  EXPECT_EQ(CommandAt(4, 2), 14);
  WritePrivateProfileString("Packet", "3", std::string(value).substr(0, 100).c_str(), file.c_str());  // short hex
  EXPECT_EQ(CommandAt(4, 2), -1);
  // A negative length, written with a sound checksum.
  std::vector<unsigned char> record(kDrawingRecordBytes, 0);
  record[0] = 12;
  const std::int32_t negative = -8;
  // The command sits at byte 0 and the length at byte 4, so this record is refused for its length
  // of -8 alone.
  std::memcpy(record.data() + 4, &negative, 4);
  WritePrivateProfileStructA("Packet", "1", record.data(), kDrawingRecordBytes, file.c_str());
  EXPECT_EQ(CommandAt(4, 0), -1);
  // GetCount believes the number in the file; indexes 3 and 4 have no entry and fail only in Get.
  // Text that isn't a number counts as 0.
  WritePrivateProfileString("PktCount", "Count", "5", file.c_str());
  EXPECT_EQ(store_.GetCount(4), 5);
  EXPECT_EQ(CommandAt(4, 3), -1);
  EXPECT_EQ(CommandAt(4, 4), -1);
  WritePrivateProfileString("PktCount", "Count", "abc", file.c_str());
  EXPECT_EQ(store_.GetCount(4), 0);
}

INSTANTIATE_TEST_SUITE_P(File, DamagedStoreFile, ::testing::Values(Mode::kFile));

}  // namespace
