// The level rules and the loopback packet ring, on plain buffers.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "LevelMeters.h"
#include "LoopbackPacketQueue.h"

namespace {

using namespace devcheck;

TEST(EightBitLevel, FromSilenceToFullSwing) {
  struct Row {
    const char* name;
    std::vector<std::uint8_t> bytes;
    int level;
  };
  // Both 127 and 128 count as silence, being the two values around the middle of unsigned 8-bit
  // sound. 64 lies 63 of 127 steps below 127, which is 49.6 percent and is expected as 49, so the
  // fraction is cut off. The empty row passes a length of 0.
  const Row rows[] = {
      {"all 127", std::vector<std::uint8_t>(551, 127), 0},
      {"all 128", std::vector<std::uint8_t>(551, 128), 0},
      {"alternating 0 and 255", [] {
         std::vector<std::uint8_t> b(552);
         for (std::size_t i = 0; i < b.size(); ++i) b[i] = i % 2 ? 255 : 0;
         return b;
       }(),
       100},
      {"all 0", std::vector<std::uint8_t>(551, 0), 100},
      {"half way down", std::vector<std::uint8_t>(551, 64), 49},
      {"empty", {}, 0},
  };
  for (const Row& row : rows) EXPECT_EQ(EightBitLevel(row.bytes.data(), row.bytes.size()), row.level) << row.name;
}

TEST(WaveLoopbackLevel, LoudBurstRaisesTheScaleAndSilenceRelaxesItToTheFloor) {
  float scale = kWaveLevelScaleFloor;
  std::vector<std::int16_t> quiet(320, 40);  // sqrt(160 * 40) = 80
  EXPECT_EQ(WaveLoopbackLevel(quiet.data(), quiet.size(), &scale), 80);
  EXPECT_FLOAT_EQ(scale, 1.0f) << "the scale never goes below its start";

  std::vector<std::int16_t> loud(320, 32767);  // sqrt(160 * 32767) ~ 2289.7
  // The first loud buffer must already raise the scale to about 23, since 2289.7 / 23 = 99.6. With
  // the old scale of 1 the level would be far above 100.
  for (int i = 0; i < 5; ++i) {
    const int level = WaveLoopbackLevel(loud.data(), loud.size(), &scale);
    EXPECT_LE(level, 100);
    EXPECT_GE(level, 99);
  }
  EXPECT_GT(scale, 20.0f);

  const std::vector<std::int16_t> silence(320, 0);
  const float raised = scale;
  // 1000 silent buffers at 0.001 each take 1.0 off the scale.
  for (int i = 0; i < 1000; ++i) EXPECT_EQ(WaveLoopbackLevel(silence.data(), silence.size(), &scale), 0);
  EXPECT_NEAR(scale, raised - 1.0f, 0.01f) << "0.001 per buffer";
  // 40000 more would take off 40, well beyond the 23 or so that are left, so the floor must stop
  // it at 1.
  for (int i = 0; i < 40000; ++i) WaveLoopbackLevel(silence.data(), silence.size(), &scale);
  EXPECT_FLOAT_EQ(scale, 1.0f) << "a long silence stops at the floor, so the bar never divides by zero";
  // Back at the floor, the quiet buffer reads 80 as it did at the start: the scale is the only
  // thing carried from call to call.
  EXPECT_EQ(WaveLoopbackLevel(quiet.data(), quiet.size(), &scale), 80);
}

TEST(WaveLoopbackLevel, OnlyTheFirst160SamplesCount) {
  float scale = 1.0f;
  std::vector<std::int16_t> samples(320, 0);
  // Loud samples after the first 160 must change neither the level nor the scale.
  for (std::size_t i = 160; i < samples.size(); ++i) samples[i] = 30000;
  EXPECT_EQ(WaveLoopbackLevel(samples.data(), samples.size(), &scale), 0);
  std::vector<std::int16_t> negative(160, -100);  // magnitudes: sqrt(16000) ~ 126 -> scale 2
  // 126.5 / 2 = 63.2, cut to 63.
  EXPECT_EQ(WaveLoopbackLevel(negative.data(), negative.size(), &scale), 63);
}

TEST(LoopbackPacketQueue, KeepsOrderWhileGrowingAndDropsPacketsLongerThanANode) {
  LoopbackPacketQueue queue;
  std::uint8_t out[LoopbackPacketQueue::kNodeBytes];
  // The buffer holds a full node, the most that one Read can deliver. 0 means that nothing is
  // waiting.
  EXPECT_EQ(queue.Read(out), 0);
  // Five packets written before any is read make the ring grow to five nodes.
  for (std::uint8_t i = 1; i <= 5; ++i) {
    // Length and content both follow from i, so a lost or swapped packet shows in either.
    const std::vector<std::uint8_t> p(i * 10, i);
    ASSERT_TRUE(queue.Write(p.data(), int(p.size())));
  }
  EXPECT_EQ(queue.NodeCount(), 5);
  for (std::uint8_t i = 1; i <= 3; ++i) {
    ASSERT_EQ(queue.Read(out), i * 10);
    EXPECT_EQ(out[0], i);
  }
  // Wrapping round the ring, then growing in the middle of it.
  for (std::uint8_t i = 6; i <= 10; ++i) {
    const std::vector<std::uint8_t> p(i, i);
    ASSERT_TRUE(queue.Write(p.data(), int(p.size())));
  }
  // Packets 4 and 5 were still waiting when five more came: 2 + 5 = 7 nodes.
  EXPECT_EQ(queue.NodeCount(), 7);
  for (std::uint8_t i = 4; i <= 10; ++i) {
    // The first two come from the earlier batch with ten bytes per number, the others have i
    // bytes.
    ASSERT_EQ(queue.Read(out), i <= 5 ? i * 10 : i) << int(i);
    EXPECT_EQ(out[0], i);
  }
  EXPECT_EQ(queue.Read(out), 0);

  const std::vector<std::uint8_t> full(1024, 7), tooLong(1025, 8);
  EXPECT_TRUE(queue.Write(full.data(), 1024));
  EXPECT_FALSE(queue.Write(tooLong.data(), 1025)) << "dropped, never written past the node";
  // An empty packet is refused; read back, its length 0 would look like an empty queue.
  EXPECT_FALSE(queue.Write(full.data(), 0));
  EXPECT_EQ(queue.Read(out), 1024);
  EXPECT_EQ(queue.Read(out), 0);
}

}  // namespace
