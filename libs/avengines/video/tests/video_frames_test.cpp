// Fragments of a frame, their reassembly from peers' packets in any order,
// the receive queue, and the codec pair with the checks on a peer's record.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "VideoCodec.h"
#include "VideoFrames.h"
#include "VideoPacketQueue.h"
#include "plat/media_test.h"

namespace {

using namespace video;

// Makes a repeatable pattern in which the seed sets the first byte, so blocks with different seeds
// can be told apart. A length of zero or less gives an empty vector.
std::vector<std::uint8_t> Bytes(int n, int seed = 0) {
  std::vector<std::uint8_t> bytes(std::size_t(n > 0 ? n : 0));
  for (int i = 0; i < n; ++i) bytes[std::size_t(i)] = std::uint8_t(i * 7 + seed);
  return bytes;
}

// Builds a fragment by hand: total, index, data length with the low byte first, then the data.
// Nothing is checked, so tests can make fragments that break the rules.
std::vector<std::uint8_t> Fragment(int total, int index, const std::vector<std::uint8_t>& data) {
  std::vector<std::uint8_t> f(4 + data.size());
  f[0] = std::uint8_t(total), f[1] = std::uint8_t(index);
  f[2] = std::uint8_t(data.size()), f[3] = std::uint8_t(data.size() >> 8);
  if (!data.empty()) std::memcpy(f.data() + 4, data.data(), data.size());
  return f;
}

TEST(VideoFragmenter, FramesAreCutInto768BytePiecesUpTo200) {
  struct Row {
    int length;
    int count;
    int lastData;
  };
  // The count is the length divided by 768, rounded up: 769 bytes make one full piece and one of a
  // single byte. 153,600 is exactly 200 pieces; one byte more would need 201, so the whole frame
  // is refused with 0.
  const Row rows[] = {{1, 1, 1}, {767, 1, 767}, {768, 1, 768}, {769, 2, 1}, {153600, 200, 768}, {153601, 0, 0}};
  VideoFragmenter fragmenter;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.length);
    const auto frame = Bytes(row.length);
    ASSERT_EQ(fragmenter.Load(frame.data(), row.length), row.count);
    std::vector<std::uint8_t> rebuilt;
    for (int i = 0; i < row.count; ++i) {
      // Room for the largest fragment: 4 header bytes and 768 of data.
      std::uint8_t out[772];
      int length = 0;
      ASSERT_TRUE(fragmenter.GetFragment(i, out, &length));
      EXPECT_EQ(out[0], row.count);
      EXPECT_EQ(out[1], i);
      const int data = out[2] | out[3] << 8;
      EXPECT_EQ(data, i + 1 < row.count ? 768 : row.lastData);
      EXPECT_EQ(length, data + 4);
      rebuilt.insert(rebuilt.end(), out + 4, out + 4 + data);
    }
    std::uint8_t out[772];
    int length = 0;
    // The index one past the end must fail. For the refused frame that index is 0, which shows
    // that nothing remains of the 200 pieces loaded in the row before.
    EXPECT_FALSE(fragmenter.GetFragment(row.count, out, &length));
    if (row.count) {
      EXPECT_EQ(rebuilt, frame);
    }
  }
}

TEST(FrameReassembly, FramesCompleteInAnyOrderAndRefuseWhatTheRulesRefuse) {
  const auto a = Bytes(768, 1), b = Bytes(768, 2), c = Bytes(10, 3);
  std::vector<std::uint8_t> whole(a);
  whole.insert(whole.end(), b.begin(), b.end());
  whole.insert(whole.end(), c.begin(), c.end());
  std::vector<std::uint8_t> out(kVideoMaxFrame);
  int length = 0;
  // A field of 0 stands for the true size of the fragment, so most calls can leave it out.
  auto add = [](FrameReassembly& r, std::uint32_t n, const std::vector<std::uint8_t>& f, std::uint32_t field = 0) {
    return r.AddFragment(n, f.data(), int(f.size()), field ? field : std::uint32_t(f.size()));
  };

  // 2, 0, 1: the frame completes with the last and is assembled in index order.
  FrameReassembly r;
  ASSERT_TRUE(add(r, 5, Fragment(3, 2, c)));
  // One piece of three has arrived, and an incomplete frame must not be handed out.
  EXPECT_FALSE(r.Assemble(out.data(), int(out.size()), &length));
  ASSERT_TRUE(add(r, 5, Fragment(3, 0, a)));
  ASSERT_TRUE(add(r, 5, Fragment(3, 1, b)));
  ASSERT_TRUE(r.Assemble(out.data(), int(out.size()), &length));
  EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.begin() + length), whole);

  // Frame 11 abandons frame 10; a late fragment of 9 is refused.
  r.Reset();
  ASSERT_TRUE(add(r, 10, Fragment(2, 0, a)));
  ASSERT_TRUE(add(r, 11, Fragment(2, 0, a)));
  EXPECT_FALSE(add(r, 10, Fragment(2, 1, b)));
  EXPECT_FALSE(add(r, 9, Fragment(2, 1, b)));
  EXPECT_EQ(r.CurrentFrame(), 11u);
  // Frame 11 has one of its two pieces; the refused piece of frame 10 must not have filled the
  // gap.
  EXPECT_FALSE(r.Assemble(out.data(), int(out.size()), &length));

  // Restart from 500: refused, then numbering starts again; from 15 (< 21 apart): refused until 16.
  r.Reset();
  ASSERT_TRUE(add(r, 500, Fragment(1, 0, c)));
  EXPECT_FALSE(add(r, 1, Fragment(1, 0, c)));
  // The refused fragment has still cleared the current frame, which is why the same fragment is
  // accepted on the next try.
  EXPECT_EQ(r.CurrentFrame(), 0u);
  EXPECT_TRUE(add(r, 1, Fragment(1, 0, c)));
  r.Reset();
  ASSERT_TRUE(add(r, 15, Fragment(1, 0, c)));
  for (std::uint32_t n : {1u, 8u, 15u - 1}) EXPECT_FALSE(add(r, n, Fragment(1, 0, c))) << n;
  EXPECT_EQ(r.CurrentFrame(), 15u);
  EXPECT_TRUE(add(r, 16, Fragment(1, 0, c)));

  struct Bad {
    const char* name;
    std::vector<std::uint8_t> fragment;
    std::uint32_t field;
    bool accepted;
  };
  const auto full = Bytes(768);
  // The 769 bytes are really there and the length field agrees, so the limit of 768 is what
  // refuses this one.
  auto overLong = Fragment(1, 0, Bytes(769));
  auto shortData = Fragment(1, 0, Bytes(20));
  // Leaves 4 header bytes and 10 of data. The row passes 24 as the field, which agrees with the
  // claimed 20, so the bytes that arrived are the one thing that does not fit.
  shortData.resize(14);  // says 20 data bytes, 10 arrived
  const Bad table[] = {
      {"length field 3", Fragment(1, 0, {}), 3, false},
      {"length field 4", Fragment(1, 0, {}), 4, true},
      {"length field 772", Fragment(1, 0, full), 772, true},
      {"length field 773", Fragment(1, 0, full), 773, false},
      {"total 0", Fragment(0, 0, c), 0, false},
      {"total 201", Fragment(201, 0, c), 0, false},
      {"index 200", Fragment(200, 200, c), 0, false},
      {"data 769", overLong, 773, false},
      {"data beyond the field", Fragment(1, 0, c), 8, false},
      {"data beyond the bytes that arrived", shortData, 24, false},
  };
  std::uint32_t n = 100;
  for (const Bad& row : table) {
    // A new object for each row keeps a refusal from depending on the frame number of the row
    // before.
    FrameReassembly fresh;
    EXPECT_EQ(add(fresh, ++n, row.fragment, row.field), row.accepted) << row.name;
  }
}

TEST(FrameReassembly, RandomPacketsNeverWritePastTheirCells) {
  // The fixed seed gives the same packets on each run, so a failure can be repeated.
  std::mt19937 random(7);
  FrameReassembly r;
  std::vector<std::uint8_t> out(kVideoMaxFrame);
  for (int i = 0; i < 20000; ++i) {
    // Sizes from 0 to 799 fall on both sides of the 772-byte limit. About half the length fields
    // below match the size, and the others may be far off.
    std::vector<std::uint8_t> fragment(random() % 800);
    for (auto& byte : fragment) byte = std::uint8_t(random());
    const std::uint32_t field = random() % 2 ? std::uint32_t(fragment.size()) : std::uint32_t(random() % 900);
    // Numbers from 0 to 39 step back by small and large amounts, so both refusal and restart of
    // the numbering are reached.
    r.AddFragment(random() % 40, fragment.data(), int(fragment.size()), field);
    int length = 0;
    if (r.Assemble(out.data(), int(out.size()), &length)) {
      ASSERT_LE(length, kVideoMaxFrame);
    }
  }
}

TEST(VideoPacketQueue, KeepsOrderGrowsWhenFullAndDropsPastItsLimit) {
  VideoPacketQueue queue;
  const auto payload = Bytes(10);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(queue.Put(("user" + std::to_string(i)).c_str(), payload.data(), 10));
  std::string id;
  std::vector<std::uint8_t> taken;
  ASSERT_TRUE(queue.Take(&id, &taken));
  EXPECT_EQ(id, "user0");
  // The first of these reuses the node that user0 left. The next finds the ring full with the read
  // position in the middle, so a node is inserted ahead of it and the read position has to shift.
  for (int i = 3; i < 102; ++i) EXPECT_TRUE(queue.Put(("user" + std::to_string(i)).c_str(), payload.data(), 10)) << i;
  EXPECT_EQ(queue.Waiting(), 101);
  EXPECT_FALSE(queue.Put("late", payload.data(), 10)) << "the 102nd waiting packet is dropped";
  for (int i = 1; i < 102; ++i) {
    ASSERT_TRUE(queue.Take(&id, &taken));
    EXPECT_EQ(id, "user" + std::to_string(i));
  }
  EXPECT_FALSE(queue.Take(&id, &taken));
  // 102 packets have passed through 101 nodes, since one was reused, and draining the queue does
  // not shrink it.
  EXPECT_EQ(queue.Nodes(), 101u);
  const auto big = Bytes(4097);
  EXPECT_FALSE(queue.Put("big", big.data(), 4097));
  const std::string longId(200, 'k');
  ASSERT_TRUE(queue.Put(longId.c_str(), payload.data(), 10));
  ASSERT_TRUE(queue.Take(&id, &taken));
  // The id field has 128 bytes, and one is kept for the closing zero.
  EXPECT_EQ(id.size(), 127u);
  queue.Clear();
  EXPECT_EQ(queue.Nodes(), 1u);
}

TEST(VideoPacketQueue, AWaitingTakerWakesForAPacketAndForStop) {
  VideoPacketQueue queue;
  std::atomic<bool> stop{false};
  std::atomic<int> woken{0};
  std::thread taker([&] {
    // The packet may come before or after this wait begins; either way the wait returns, because
    // it checks the queue before sleeping.
    queue.WaitForPacket(stop);
    ++woken;
    std::string id;
    std::vector<std::uint8_t> taken;
    queue.Take(&id, &taken);
    queue.WaitForPacket(stop);  // nothing more comes: only the stop ends this wait
    ++woken;
  });
  const auto payload = Bytes(10);
  ASSERT_TRUE(queue.Put("user", payload.data(), 10));
  // Waits until the first wait is over, so the packet and not the stop flag must have ended it.
  ASSERT_TRUE(plat::media::Eventually([&] { return woken == 1; }));
  // The flag must be set before Wake: a taker woken earlier would find neither packet nor stop and
  // go back to sleep.
  stop = true;
  queue.Wake();
  taker.join();
  EXPECT_EQ(woken, 2);
}

TEST(VideoCodec, FramesRoundTripAndPeersRecordsAreChecked) {
  const int w = 320, h = 240;
  const BITMAPINFOHEADER input = plat::media::RgbFrameHeader(w, h);
  VideoEncoder encoder;
  std::vector<std::uint8_t> compressed(kImageBufferBytes), image(kImageBufferBytes);
  int length = 0, key = 0;
  const auto picture = plat::media::SyntheticPicture(w, h, 5);
  ASSERT_TRUE(encoder.Compress(input, picture.data(), compressed.data(), kImageBufferBytes, 3000, &length, &key));
  EXPECT_EQ(key, 1);
  EXPECT_EQ(encoder.FrameCounter(), 1u);
  const VideoFormatRecord record = encoder.Record();
  EXPECT_EQ(record.biCompression, ICHANDLER_X264);
  EXPECT_EQ(record.biSizeImage, std::uint32_t(length));

  VideoDecoder decoder;
  // The decoder is opened with nothing but what a peer would receive: the record and the raw image
  // size.
  ASSERT_TRUE(decoder.Open(record, input.biSizeImage));
  ASSERT_TRUE(decoder.Decode(compressed.data(), length, image.data(), kImageBufferBytes));
  const std::size_t stride = (w * 3 + 3) & ~3;
  // Reading the index back from the decoded pixels shows that the right picture survived lossy
  // coding.
  EXPECT_EQ(plat::media::ReadPictureIndex(w, h, image.data(), stride, true), 5u);
  EXPECT_FALSE(decoder.FormatDiffers(record));
  VideoFormatRecord bigger = record;
  bigger.biWidth = 640;
  EXPECT_TRUE(decoder.FormatDiffers(bigger));

  struct Bad {
    const char* name;
    int width, height;
    std::uint32_t raw, code;
  };
  // Each row spoils one property of a record that just worked, so the refusal can be traced to it.
  // The raw size 230,400 is 320 * 240 * 3.
  const Bad table[] = {{"0 x 0", 0, 0, 230400, ICHANDLER_X264},
                       {"-320 x 240", -320, 240, 230400, ICHANDLER_X264},
                       {"320 x -240", 320, -240, 230400, ICHANDLER_X264},
                       {"2000 x 2000", 2000, 2000, 230400, ICHANDLER_X264},
                       {"raw size 0", 320, 240, 0, ICHANDLER_X264},
                       {"wrong code", 320, 240, 230400, mmioFOURCC('D', 'I', 'V', 'X')}};
  for (const Bad& row : table) {
    VideoFormatRecord r = record;
    r.biWidth = row.width, r.biHeight = row.height, r.biCompression = row.code;
    EXPECT_FALSE(decoder.Open(r, row.raw)) << row.name;
    // The first row meets a decoder that is still running, so a refused record must also close
    // what was open.
    EXPECT_FALSE(decoder.IsOpen()) << row.name;
  }
}

}  // namespace
