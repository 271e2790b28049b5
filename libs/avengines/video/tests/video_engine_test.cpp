// The sender and the receiver under a manual clock: the rate gate, packets
// with every field at its offset, reassembly out of order, the key-frame
// gate, the no-key-frame watch, loss counting, decoder restarts and the log.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "VideoEngine.h"
#include "plat/clock.h"
#include "plat/media_test.h"

namespace {

using namespace video;
using Packet = std::vector<std::uint8_t>;

// Copies the four bytes instead of casting the pointer, so the offset need not be aligned. The
// caller makes sure that at + 4 lies within the packet.
std::uint32_t U32(const Packet& p, std::size_t at) {
  std::uint32_t v = 0;
  std::memcpy(&v, p.data() + at, 4);
  return v;
}

// Settings, identity and clock are shared by the whole process, so the fixture sets them before
// each test. The log folder carries the process id, which keeps test programs running side by side
// out of each other's files.
class VideoEngineTest : public testing::Test {
 protected:
  void SetUp() override {
    plat::SetClock(&clock_);
    TheSettings().keyFrameGate = 1;
    TheSettings().workStop = 0;
    TheSettings().stop = 0;
    TheSettings().captureDevice = 0;
    folder_ = std::filesystem::temp_directory_path() / ("video_engine_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
    std::lock_guard hold(TheIdentity().lock);
    TheIdentity().logFolder = folder_.string();
  }
  void TearDown() override {
    // The clock is a member of the fixture, so it must be unhooked before the fixture is
    // destroyed.
    plat::SetClock(nullptr);
    std::filesystem::remove_all(folder_);
  }

  // A sender whose packets are kept; `slots` says whether anyone listens.
  std::unique_ptr<CVideoSender> Sender(std::vector<Packet>* sent, bool* slots) {
    auto sender = std::make_unique<CVideoSender>([sent](const void* p, int n) {
      sent->emplace_back(static_cast<const std::uint8_t*>(p), static_cast<const std::uint8_t*>(p) + n);
      return true;
    });
    // The flag is read through its pointer at each call, so a test can change the answer while the
    // sender lives. Both pointers must outlive the sender.
    sender->anySlotInUse = [slots] { return *slots; };
    sender->dataSend = 1;
    return sender;
  }

  // The packets of `frames` pictures of w x h, every frame sent (fps above 1000).
  std::vector<Packet> Stream(int w, int h, int frames, std::uint32_t firstIndex = 0) {
    // Each call makes a new sender, so numbering starts again at 1 and the first frame is a key
    // frame. The picture index is drawn into the image, which lets a test read back which frame
    // was decoded.
    std::vector<Packet> sent;
    bool slots = true;
    auto sender = Sender(&sent, &slots);
    sender->fps = 1001;
    const BITMAPINFOHEADER format = plat::media::RgbFrameHeader(w, h);
    for (int i = 0; i < frames; ++i) {
      const auto picture = plat::media::SyntheticPicture(w, h, firstIndex + std::uint32_t(i));
      sender->EncodeAndSend(&format, picture.data());
      clock_.Advance(10);
    }
    return sent;
  }

  // Frames grouped by frame number.
  static std::vector<std::vector<Packet>> ByFrame(const std::vector<Packet>& packets) {
    std::vector<std::vector<Packet>> frames;
    for (const Packet& p : packets) {
      // Compares with the newest group alone, so packets must come in sending order, and two
      // streams joined end to end could merge where equal numbers meet. The empty check has to
      // come first, as back() needs an element.
      if (frames.empty() || U32(frames.back().front(), 52) != U32(p, 52)) frames.emplace_back();
      frames.back().push_back(p);
    }
    return frames;
  }

  plat::ManualClock clock_;
  std::filesystem::path folder_;
};

TEST_F(VideoEngineTest, TheRateGateCountsFromTheEndOfThePreviousSend) {
  struct Row {
    int fps;
    int expectedSends;  // over 1,000 ms of frames every 10 ms
  };
  // Five per second means 200 ms between sends: about 200, 400, 600 and 800 ms, while a fifth
  // would need 1,000 and the last call comes at 990. Rates 0 and -3 become 2, or 500 ms, which
  // leaves room for one send. At 1001 all 100 calls send, the first included.
  const Row rows[] = {{5, 4}, {0, 1}, {-3, 1}, {1001, 100}};  // the first frame only starts the clock
  const BITMAPINFOHEADER format = plat::media::RgbFrameHeader(160, 120);
  const auto picture = plat::media::SyntheticPicture(160, 120, 0);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.fps);
    std::vector<Packet> sent;
    bool slots = true;
    auto sender = Sender(&sent, &slots);
    sender->fps = row.fps;
    for (int t = 0; t < 1000; t += 10) {
      sender->EncodeAndSend(&format, picture.data());
      clock_.Advance(10);
    }
    // Counts frames, not packets, since one frame may fill several packets.
    EXPECT_EQ(int(ByFrame(sent).size()), row.expectedSends);
    if (row.fps <= 0) {
      EXPECT_EQ(sender->fps, 2);
    }
  }
}

TEST_F(VideoEngineTest, NothingIsCodedForNobodyButTheLocalPreviewStillPaints) {
  std::vector<Packet> sent;
  bool slots = false;
  auto sender = Sender(&sent, &slots);
  int painted = 0;
  sender->paintLocal = [&](const BITMAPINFOHEADER&, const void*) { ++painted; };
  // Keeps the rate gate open, so the missing listener is what stops the sending.
  sender->fps = 1001;
  const BITMAPINFOHEADER format = plat::media::RgbFrameHeader(160, 120);
  const auto picture = plat::media::SyntheticPicture(160, 120, 0);
  for (int i = 0; i < 5; ++i) sender->EncodeAndSend(&format, picture.data());
  EXPECT_EQ(painted, 5);
  EXPECT_TRUE(sent.empty());
  EXPECT_FALSE(sender->EncoderOpen());
  sender->localPaused = 1;
  sender->EncodeAndSend(&format, picture.data());
  EXPECT_EQ(painted, 5) << "a paused camera is not even shown";
  // 1600 x 1200 is never coded.
  slots = true;
  // With a listener present and the pause lifted, the picture size is what remains to stop this
  // frame.
  sender->localPaused = 0;
  const BITMAPINFOHEADER big = plat::media::RgbFrameHeader(1600, 1200);
  std::vector<std::uint8_t> bits(big.biSizeImage);
  sender->EncodeAndSend(&big, bits.data());
  EXPECT_TRUE(sent.empty());
  // The size is recorded even though the frame is not coded.
  EXPECT_EQ(TheSettings().lastWidth, 1600);
}

TEST_F(VideoEngineTest, PacketsCarryEveryFieldAtItsOffsetAndReassembleOutOfOrder) {
  TheSettings().captureDevice = 2;
  const std::vector<Packet> sent = Stream(640, 480, 1, 9);
  // A frame in a single packet could not show reassembly out of order.
  ASSERT_GE(sent.size(), 2u);
  const std::uint32_t total = sent.front()[60];
  ASSERT_EQ(sent.size(), total);
  int compressed = 0;
  for (std::size_t i = 0; i < sent.size(); ++i) {
    const Packet& p = sent[i];
    // The data length is stored low byte first, and the shift binds before the bitwise or. A full
    // packet holds 0 and 3, and 3 << 8 is 768.
    const int n = p[62] | p[63] << 8;
    compressed += n;
    EXPECT_EQ(int(p.size()), 64 + n);
    EXPECT_EQ(p[0], kVideoKindKey);
    EXPECT_EQ(p[1], 3) << "device index + 1";
    EXPECT_EQ(p[2] | p[3], 0);
    EXPECT_EQ(U32(p, 4), 640u * 480u * 3u) << "the raw image size";
    // The bitmap header starts at offset 8 with its own size, 40. Its width, height, compression
    // and image size therefore lie at 12, 16, 24 and 28.
    EXPECT_EQ(U32(p, 8), 40u);
    EXPECT_EQ(U32(p, 12), 640u);
    EXPECT_EQ(U32(p, 16), 480u);
    EXPECT_EQ(U32(p, 24), ICHANDLER_X264);
    EXPECT_EQ(U32(p, 52), 1u) << "frame number 1 after the encoder opened";
    // This length also covers the four bytes from offset 60 to 63, so a full packet says 772.
    EXPECT_EQ(U32(p, 56), std::uint32_t(n + 4));
    EXPECT_EQ(p[61], i);
    // Packets before the last must be full; the last may have whatever length is left.
    EXPECT_EQ(n, i + 1 < sent.size() ? 768 : n);
  }
  EXPECT_EQ(U32(sent.front(), 28), std::uint32_t(compressed)) << "biSizeImage = the compressed length";

  // Out of order: last, first, then the rest.
  Receiver receiver;
  std::vector<std::uint32_t> painted;
  receiver.views.paint = [&](int, const BITMAPINFOHEADER& f, const void* bits) {
    // Rows are padded to a multiple of four bytes: 640 pixels take 1,920 bytes and need no
    // padding, while 5 pixels would take 15 and be padded to 16.
    painted.push_back(plat::media::ReadPictureIndex(f.biWidth, f.biHeight, static_cast<const std::uint8_t*>(bits),
                                                    std::size_t((f.biWidth * 3 + 3) & ~3), true));
  };
  receiver.AddUser("Peer", "Peer", 0, nullptr, 10);
  std::vector<Packet> order(sent.rbegin(), sent.rbegin() + 1);
  order.insert(order.end(), sent.begin(), sent.end() - 1);
  // The user was added as "Peer", so the packets arrive only if ids are matched without regard to
  // case.
  for (const Packet& p : order) receiver.DispatchPacket("PEER", p.data(), int(p.size()));
  EXPECT_EQ(painted, std::vector<std::uint32_t>{9});
  EXPECT_EQ(receiver.slots[0]->width, 640);
  EXPECT_EQ(receiver.slots[0]->lastReceiveTick, GetTickCount());
}

TEST_F(VideoEngineTest, TheKeyFrameGateHoldsBackFramesAfterAGap) {
  const auto frames = ByFrame(Stream(160, 120, 4));
  ASSERT_EQ(frames.size(), 4u);
  ASSERT_EQ(frames[0][0][0], kVideoKindKey);
  ASSERT_EQ(frames[1][0][0], kVideoKindOther);
  Receiver receiver;
  std::vector<std::uint32_t> shown;
  receiver.views.paint = [&](int, const BITMAPINFOHEADER& f, const void* bits) {
    shown.push_back(plat::media::ReadPictureIndex(f.biWidth, f.biHeight, static_cast<const std::uint8_t*>(bits),
                                                  std::size_t((f.biWidth * 3 + 3) & ~3), true));
  };
  receiver.AddUser("peer", "", 0, nullptr, 10);
  // Frames numbered 7 (key), 8, 10: 7 and 8 shown, 10 held back.
  const std::uint32_t numbers[] = {7, 8, 10};
  for (int i = 0; i < 3; ++i)
    for (Packet p : frames[std::size_t(i)]) {
      // Writes the new number into a copy of the packet, at the offset where the sender put its
      // own 1, 2 or 3.
      std::memcpy(p.data() + 52, &numbers[i], 4);
      receiver.DispatchPacket("peer", p.data(), int(p.size()));
    }
  // The list holds picture indices, not frame numbers: 0 and 1 came as frames 7 and 8, and picture
  // 2, sent as frame 10, is missing.
  EXPECT_EQ(shown, (std::vector<std::uint32_t>{0, 1}));
  unsigned sentFrames = 0;
  int lost = 0;
  // Loss is counted for the held-back frame too. The step from 8 to 10 counts as 2, and 2 of 10 is
  // 20 percent.
  EXPECT_EQ(receiver.slots[0]->LossPercent(&sentFrames, &lost), 20);
  EXPECT_EQ(sentFrames, 10u);
  EXPECT_EQ(lost, 2);
}

TEST_F(VideoEngineTest, LossCountsGapsAndAStepBackStartsTheCountAgain) {
  const auto frames = ByFrame(Stream(160, 120, 1));
  Receiver receiver;
  receiver.AddUser("peer", "", 0, nullptr, 10);
  // With the gate off, the gaps made here do not hold frames back, so each completed frame reaches
  // the loss count.
  TheSettings().keyFrameGate = 0;
  auto send = [&](std::uint32_t n) {
    for (Packet p : frames[0]) {
      std::memcpy(p.data() + 52, &n, 4);
      receiver.DispatchPacket("peer", p.data(), int(p.size()));
    }
  };
  for (std::uint32_t n : {1u, 2u, 5u}) send(n);
  unsigned sentFrames = 0;
  int lost = 0;
  // The step from 2 to 5 counts as 3, and 3 of 5 is 60 percent.
  EXPECT_EQ(receiver.slots[0]->LossPercent(&sentFrames, &lost), 60);
  EXPECT_EQ(lost, 3);
  // A completed frame below the last one: the sender restarted.
  CRemoteVideo& slot = *receiver.slots[0];
  // Reassembly refuses a frame slightly older than its current one, so without this reset frame 2
  // would not complete and the slot would not see the step back.
  slot.reassembly.Reset();
  send(2);
  EXPECT_EQ(slot.lostCount, 0);
  EXPECT_EQ(slot.lastFrameNumber, 2u);
}

TEST_F(VideoEngineTest, TheNoKeyFrameWatchPostsOnceAndNeverBehindTheGate) {
  const auto frames = ByFrame(Stream(160, 120, 2));
  WNDCLASSA cls{};
  cls.lpfnWndProc = DefWindowProc;
  cls.lpszClassName = "VideoNotifyTarget";
  RegisterClassA(&cls);
  HWND window = CreateWindowEx(0, "VideoNotifyTarget", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  for (int gate : {0, 1}) {
    SCOPED_TRACE(gate);
    TheSettings().keyFrameGate = gate;
    Receiver receiver;
    receiver.AddUser("watched", "", 1, window, 10);
    std::uint32_t n = 1;
    // Runs 25 rounds over 12 seconds with numbers that rise by one, so the missing key frame is
    // the one irregularity. A single message must come of it, however long the stream goes on.
    for (int t = 0; t <= 12000; t += 500, ++n) {
      for (Packet p : frames[1]) {  // non-key frames only
        std::memcpy(p.data() + 52, &n, 4);
        receiver.DispatchPacket("watched", p.data(), int(p.size()));
      }
      clock_.Advance(500);
    }
    EXPECT_EQ(receiver.slots[0]->watchKeyFrame, gate ? 1 : 0) << "behind the gate the watch sees no frame";
    int posted = 0;
    MSG msg;
    // Empties the thread's message queue, skipping messages of other kinds, so that the second
    // pass starts with none left. The receiver is still alive here, while the text behind lParam
    // is read.
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message != kNoKeyFrameMessage) continue;
      ++posted;
      EXPECT_STREQ(reinterpret_cast<const char*>(msg.lParam), "watched");
    }
    EXPECT_EQ(posted, gate ? 0 : 1);
  }
  DestroyWindow(window);
}

TEST_F(VideoEngineTest, TheDecoderRestartsOnSizeOrSourceAndPeersBadRecordsAreLoggedOnce) {
  Receiver receiver;
  receiver.AddUser("peer", "", 0, nullptr, 10);
  TheSettings().keyFrameGate = 0;
  auto feed = [&](const std::vector<Packet>& packets) {
    for (const Packet& p : packets) receiver.DispatchPacket("peer", p.data(), int(p.size()));
  };
  feed(Stream(320, 240, 1));
  EXPECT_EQ(receiver.slots[0]->width, 320);
  feed(Stream(640, 480, 1));
  EXPECT_EQ(receiver.slots[0]->width, 640);
  // Device index 0 travels as 1, so the next stream, from device 1, must show up as source 2.
  EXPECT_EQ(receiver.slots[0]->sourceNumber, 1);
  TheSettings().captureDevice = 1;
  feed(Stream(640, 480, 1));
  EXPECT_EQ(receiver.slots[0]->sourceNumber, 2) << "another camera of the same size";

  // A record the decoder refuses, five times: one log line.
  receiver.slots[0]->Free();
  receiver.AddUser("peer", "", 0, nullptr, 10);
  std::vector<Packet> bad = Stream(160, 120, 1);
  for (int i = 0; i < 5; ++i)
    for (Packet p : bad) {
      const std::int32_t huge = 5000;
      // Offset 12 is the width in the bitmap header, and 5,000 is more than the decoder accepts.
      std::memcpy(p.data() + 12, &huge, 4);
      receiver.DispatchPacket("peer", p.data(), int(p.size()));
    }
  int lines = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder_ / "Log")) {
    std::ifstream in(entry.path());
    // Each matching line adds one. The whole folder is searched because the file name depends on
    // the date.
    for (std::string line; std::getline(in, line);) lines += line.find("Failed to start decoder - 1") != std::string::npos;
  }
  EXPECT_EQ(lines, 1);
}

TEST_F(VideoEngineTest, LogLinesLandInTheDailyFileWithTheirTime) {
  SYSTEMTIME at{};
  at.wYear = 2011, at.wMonth = 3, at.wDay = 2, at.wHour = 14, at.wMinute = 5, at.wSecond = 9;
  WriteVideoLogAt(at, "Compress Time(kim) : 12");
  std::ifstream in(folder_ / "Log" / "Video_20110302.log");
  std::string line;
  ASSERT_TRUE(std::getline(in, line));
  EXPECT_EQ(line, "[2011/03/02, 14:05:09] [PLMTVideo] Compress Time(kim) : 12");
  WriteVideoLogAt(at, std::string(5000, 'x') + "한");
  // The same stream reads on behind the first line and finds what was appended since.
  ASSERT_TRUE(std::getline(in, line));
  // The time stamp with its space is 23 characters, and the rest, tag included, is cut at 4,096
  // bytes, so the line has 4,119. The last character of the message lies beyond the cut.
  EXPECT_EQ(line.size(), std::string("[2011/03/02, 14:05:09] ").size() + 4096);
}

}  // namespace
