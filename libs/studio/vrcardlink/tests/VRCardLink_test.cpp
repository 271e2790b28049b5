// VRCardLink against the synthetic capture card on the manual clock: the
// conversion table, converted frames, the keyed crop, the device list, the
// start's take-down, refused frames, the stop, and a stream of keyed frames.
#include "VRCardLink.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "CardPictures.h"
#include "plat/capturecard.h"
#include "plat/clock.h"
#include "plat/comobj.h"
#include "plat/media_test.h"

namespace {

using plat::media::SyntheticCaptureCard;

// What the converted-frame callback received.
struct Received {
  // OnConverted holds this for its whole run, `each` included, so code called from `each` must not
  // lock it again: a std::mutex is not recursive.
  std::mutex mutex;
  int frames = 0;
  int width = 0, height = 0;
  std::vector<std::uint8_t> picture, yuv;
  // Optional. It runs after `frames` has been raised, so frame 0 sees a count of 1.
  std::function<void(unsigned char*, unsigned char*, int, int)> each;
};

// The context is the Received registered in SetUp. Both buffers belong to the frame being
// delivered and are gone once the callback returns, so they are copied, not kept by pointer.
void OnConverted(unsigned char* picture, unsigned char* yuv, int width, int height, void* context) {
  auto* r = static_cast<Received*>(context);
  std::lock_guard lock(r->mutex);
  ++r->frames;
  r->width = width;
  r->height = height;
  // Rows are packed without padding, whatever row length the card used: 720 x 486 x 3 is 1,049,760
  // bytes.
  r->picture.assign(picture, picture + std::size_t(width) * std::size_t(height) * 3);
  r->yuv.assign(yuv, yuv + std::size_t(width) * std::size_t(height) * 3);
  if (r->each) r->each(picture, yuv, width, height);
}

class CardLink : public testing::Test {
 protected:
  void SetUp() override {
    plat::SetClock(&clock_);
    plat::media::ClearSyntheticCardCallLog();
    // The export takes a plain void*, so the compiler cannot check the signature: OnConverted has
    // to match VRCardLinkConvertedCallback by hand.
    VRCardLink_SetVideoConvertedCallback(reinterpret_cast<void*>(&OnConverted), &received_);
  }
  void TearDown() override {
    // Stopping comes first, while the list still holds the devices. A device that was never
    // started, or is already stopped, simply answers 1.
    for (int i = 0; i < VRCardLink_GetDeviceCount(); ++i) VRCardLink_Stop(i, 1);
    // The setter waits for the lock that a delivery holds, so after it returns nothing can reach
    // received_ through the old pair.
    VRCardLink_SetVideoConvertedCallback(nullptr, nullptr);
    VRCardLink_Release();
    plat::media::SetSyntheticCaptureCards({});
    plat::SetClock(nullptr);
  }
  // Has to come before VRCardLink_Initial, which lists the cards it finds at that moment; devices
  // already listed are not changed by it.
  void UseCards(std::vector<SyntheticCaptureCard> cards) {
    plat::media::SetSyntheticCaptureCards(cards);
    plat::media::ClearSyntheticCardCallLog();
  }
  int Frames() {
    std::lock_guard lock(received_.mutex);
    return received_.frames;
  }
  // Passes on `count` frames or more, so it cannot notice a surplus. A test that needs an exact
  // number compares Frames() afterwards.
  bool WaitFrames(int count) {
    return plat::media::Eventually([&] { return Frames() >= count; });
  }

  plat::ManualClock clock_;
  Received received_;
};

// The expected values drop the fraction. With the usual full-range factors, Y 41, V 110, U 240
// gives B = 41 + 1.772 x 112 = 239.46 and R = 41 - 1.402 x 18 = 15.76, expected as 239 and 15.
// Results below 0 or above 255 stop at those ends.
TEST(CardTable, HoldsFullRangeConversionsClamped) {
  struct Row {
    int y, v, u;
    std::uint8_t b, g, r;
  };
  const Row rows[] = {
      // Y    V    U      B    G    R
      {0, 0, 0, 0, 135, 0},
      {128, 128, 128, 128, 128, 128},
      {255, 255, 255, 255, 120, 255},
      {255, 128, 128, 255, 255, 255},
      {0, 128, 255, 225, 0, 0},
      {41, 110, 240, 239, 15, 15},
  };
  const std::uint8_t* table = plmt::vrcard::ConversionTable();
  for (const Row& row : rows) {
    // V comes before U in the index, unlike the Y, U, V order of the pictures. For Y 41, V 110, U
    // 240 the entry is 2,715,376, at byte 8,146,128.
    const std::uint8_t* e = table + (std::size_t(row.y) * 65536 + std::size_t(row.v) * 256 + std::size_t(row.u)) * 3;
    EXPECT_EQ(e[0], row.b) << row.y << " " << row.v << " " << row.u;
    EXPECT_EQ(e[1], row.g) << row.y << " " << row.v << " " << row.u;
    EXPECT_EQ(e[2], row.r) << row.y << " " << row.v << " " << row.u;
  }
}

TEST_F(CardLink, AFrameBecomesBothPicturesWithItsBorderRowsPainted) {
  // A packed row is 1,440 bytes. The padded round shows that rows are stepped by the frame's own
  // row length: stepping by 2 x width would shift the picture further with each row.
  for (int padding : {0, 32}) {
    SCOPED_TRACE(padding);
    SyntheticCaptureCard card;
    card.rowPadding = padding;
    UseCards({card});
    {
      // Without the reset, WaitFrames(1) would pass at once in the second round on the first
      // round's frame.
      std::lock_guard lock(received_.mutex);
      received_.frames = 0;
    }
    ASSERT_EQ(VRCardLink_Initial(), 0);
    ASSERT_EQ(VRCardLink_GetDeviceCount(), 1);
    EXPECT_EQ(VRCardLink_DeviceInit(0, 720, 486), 1);
    ASSERT_GE(VRCardLink_Start(0, 0), 0);
    ASSERT_TRUE(WaitFrames(1));  // frame 0 is due at once
    // Stop comes before the lock below. It waits for a frame in hand, and that frame may be
    // waiting in OnConverted for received_.mutex, so stopping with the mutex held could deadlock.
    VRCardLink_Stop(0, 0);
    std::lock_guard lock(received_.mutex);
    ASSERT_EQ(received_.width, 720);
    ASSERT_EQ(received_.height, 486);
    const auto rgb = plat::media::ExpectedCardRgb(720, 486, 0);
    const auto yuv = plat::media::ExpectedCardYuv(720, 486, 0);
    EXPECT_TRUE(received_.picture == rgb);
    EXPECT_TRUE(received_.yuv == yuv);
    const auto at = [&](const std::vector<std::uint8_t>& p, int x, int y) {
      return std::vector<int>{p[(std::size_t(y) * 720 + std::size_t(x)) * 3], p[(std::size_t(y) * 720 + std::size_t(x)) * 3 + 1],
                              p[(std::size_t(y) * 720 + std::size_t(x)) * 3 + 2]};
    };
    for (int row : {0, 3, 484, 485}) {
      EXPECT_EQ(at(received_.picture, 10, row), (std::vector<int>{255, 0, 0})) << row;
      EXPECT_EQ(at(received_.yuv, 10, row), (std::vector<int>{0, 0, 0})) << row;
    }
    // Y, U, V order here: the same colour as the table test's last row, which lists V before U.
    EXPECT_EQ(at(received_.yuv, 700, 4), (std::vector<int>{41, 240, 110})) << "row 4 converted: the backdrop";
    // Initial appends to the list, so without this device 0 would still be the first round's card
    // in the second round.
    VRCardLink_Release();
  }
}

TEST(CardKey, MakeBothImageCropsFlipsAndKeys) {
  // Sources of 720 x 486 whose pixels name their place: camera B = row & 255,
  // G = 1 + column % 200, R = row >> 8; the key picture's U and V set below.
  const int sw = 720, sh = 486, w = 640, h = 480;
  // U and V both 128 differ by 0, so no pixel is keyed out unless the lines below change it.
  std::vector<std::uint8_t> camera(std::size_t(sw) * sh * 3), key(std::size_t(sw) * sh * 3, 128);
  for (int y = 0; y < sh; ++y)
    for (int x = 0; x < sw; ++x) {
      std::uint8_t* p = &camera[(std::size_t(y) * sw + std::size_t(x)) * 3];
      p[0] = std::uint8_t(y & 255);
      // Starts at 1 because a G of 0 is itself a reason for replacement.
      p[1] = std::uint8_t(1 + x % 200);
      p[2] = std::uint8_t(y >> 8);
    }
  auto keyAt = [&](int x, int y, int u, int v) {
    key[(std::size_t(y) * sw + std::size_t(x)) * 3 + 1] = std::uint8_t(u);
    key[(std::size_t(y) * sw + std::size_t(x)) * 3 + 2] = std::uint8_t(v);
  };
  // Source row 100, columns 40 to 43, lands in output columns 0 to 3. The first two pixels sit on
  // either side of the limit that tolerance 28 gives.
  keyAt(40, 100, 150, 126);  // difference 24: replaced
  keyAt(41, 100, 150, 127);  // difference 23: kept
  keyAt(42, 100, 130, 0);    // U 130: never by the U test
  // The key picture stays neutral at this pixel, so only the camera's G can cause the replacement.
  camera[(std::size_t(100) * sw + 43) * 3 + 1] = 0;  // G 0: replaced
  // Three different bytes, so a swap of red and blue would show in the expected B, G, R triple.
  const unsigned long background = 0x00112233;  // COLORREF: R 0x33, G 0x22, B 0x11
  std::vector<char> plain(std::size_t(w) * h * 3), keyed(std::size_t(w) * h * 3);
  VRCardLink_MakeBothImage(plain.data(), keyed.data(), w, h, camera.data(), key.data(), sw, sh, 28, background);
  auto out = [&](const std::vector<char>& p, int x, int row) {
    const char* px = &p[(std::size_t(row) * w + std::size_t(x)) * 3];
    // Where char is signed, a byte such as 226 would read as -30 without the cast.
    return std::vector<int>{std::uint8_t(px[0]), std::uint8_t(px[1]), std::uint8_t(px[2])};
  };
  // Output rows are bottom-up: row 0 comes from source row 482.
  struct Place {
    const char* name;
    int x, row;
    std::vector<int> plain;
  };
  const Place places[] = {
      {"output row 0 from source row 482, column 0 from 40", 0, 0, {482 & 255, 41, 1}},
      {"output row 479 from source row 3", 0, 479, {3, 41, 0}},
      {"last column from source column 679", 639, 0, {482 & 255, 1 + 679 % 200, 1}},
  };
  for (const Place& p : places) {
    EXPECT_EQ(out(plain, p.x, p.row), p.plain) << p.name;
    EXPECT_EQ(out(keyed, p.x, p.row), p.plain) << p.name;
  }
  // Source row 100 is row 97 of the crop, which begins at row 3; flipped, that is output row 479 -
  // 97 = 382.
  const int row100 = h - 1 - (100 - 3);
  EXPECT_EQ(out(keyed, 0, row100), (std::vector<int>{0x11, 0x22, 0x33})) << "U 150 V 126 replaced";
  EXPECT_EQ(out(keyed, 1, row100), out(plain, 1, row100)) << "U 150 V 127 kept";
  EXPECT_EQ(out(keyed, 2, row100), out(plain, 2, row100)) << "U 130 kept";
  EXPECT_EQ(out(keyed, 3, row100), (std::vector<int>{0x11, 0x22, 0x33})) << "G 0 replaced";

  // Keyed null with plain given: the plain picture all the same.
  std::vector<char> plainOnly(plain.size());
  VRCardLink_MakeBothImage(plainOnly.data(), nullptr, w, h, camera.data(), key.data(), sw, sh, 28, background);
  EXPECT_EQ(plainOnly, plain);
  // Sources too small for the crop, or sizes not positive: nothing written.
  std::vector<char> untouched(plain.size(), 7);
  // (one row short of the crop; one column short; no rows)
  const std::pair<int, int> sources[] = {{sw, h + 2}, {w + 39, sh}, {sw, 0}};
  // The crop begins at column 40 and row 3 whatever the source size, so it needs at least 680 x
  // 483. A source of 482 rows is refused although it has more than the 480 rows of the output.
  for (auto [sourceWidth, sourceHeight] : sources) {
    VRCardLink_MakeBothImage(untouched.data(), untouched.data(), w, h, camera.data(), key.data(), sourceWidth,
                             sourceHeight, 28, background);
    EXPECT_EQ(untouched, std::vector<char>(plain.size(), 7)) << sourceWidth << " x " << sourceHeight;
  }
  VRCardLink_MakeBothImage(untouched.data(), untouched.data(), 0, h, camera.data(), key.data(), sw, sh, 28, background);
  VRCardLink_MakeBothImage(untouched.data(), untouched.data(), w, -1, camera.data(), key.data(), sw, sh, 28, background);
  EXPECT_EQ(untouched, std::vector<char>(plain.size(), 7));
}

TEST_F(CardLink, TheDeviceList) {
  // No card driver: negative, nothing listed.
  EXPECT_LT(VRCardLink_Initial(), 0);
  EXPECT_EQ(VRCardLink_GetDeviceCount(), 0);
  // One card: device 1 is refused without a card call.
  UseCards({SyntheticCaptureCard{}});
  EXPECT_EQ(VRCardLink_Initial(), 0);
  ASSERT_EQ(VRCardLink_GetDeviceCount(), 1);
  plat::media::ClearSyntheticCardCallLog();
  // An unknown index gives 0, the same value as S_OK, so the result alone does not show a refusal;
  // the empty call log below does.
  EXPECT_EQ(VRCardLink_Start(1, 0), 0);
  EXPECT_EQ(VRCardLink_Start(-1, 0), 0);
  EXPECT_EQ(VRCardLink_Stop(1, 0), 0);
  EXPECT_EQ(VRCardLink_DeviceInit(1, 720, 486), 0);
  EXPECT_TRUE(plat::media::SyntheticCardCallLog().empty());
  // Initial again appends; Release empties.
  EXPECT_EQ(VRCardLink_Initial(), 0);
  EXPECT_EQ(VRCardLink_GetDeviceCount(), 2);
  VRCardLink_Release();
  EXPECT_EQ(VRCardLink_GetDeviceCount(), 0);
  // A card whose name cannot be read is skipped; the result is that query's.
  SyntheticCaptureCard unreadable;
  unreadable.nameReadable = false;
  // The order matters: Initial returns the result of the last name query, so a readable card after
  // the unreadable one would turn the result into success.
  UseCards({SyntheticCaptureCard{}, unreadable});
  EXPECT_LT(VRCardLink_Initial(), 0);
  EXPECT_EQ(VRCardLink_GetDeviceCount(), 1);
}

TEST_F(CardLink, AFailingStartTakesDownWhatItSetUp) {
  SyntheticCaptureCard card;
  card.failingStep = "EnableVideoInput";
  UseCards({card});
  ASSERT_EQ(VRCardLink_Initial(), 0);
  plat::media::ClearSyntheticCardCallLog();
  EXPECT_EQ(VRCardLink_Start(0, 0), E_FAIL);
  // The output is taken down before the input, and StopStreams is called although StartStreams was
  // never reached. The 0 as time scale marks the take-down; an ordinary stop passes 100.
  EXPECT_EQ(plat::media::SyntheticCardCallLog(),
            (std::vector<std::string>{"card 0: SetCallback(callback)",
                                      "card 0: EnableVideoInput(0x6E747363, 0x32767579, 0)",
                                      "card 0: StopScheduledPlayback(0, none, 0)", "card 0: DisableVideoOutput()",
                                      "card 0: StopStreams()", "card 0: DisableVideoInput()"}));
  // Stop with its own order afterwards, the time scale 100.
  plat::media::ClearSyntheticCardCallLog();
  // The device is still listed, hence 1, but the take-down has emptied its interfaces, so there is
  // nothing left to call.
  EXPECT_EQ(VRCardLink_Stop(0, 0), 1);
  EXPECT_TRUE(plat::media::SyntheticCardCallLog().empty()) << "the interfaces were released";
}

TEST_F(CardLink, FramesOfAnotherFormatOrBadLayoutAreRefusedAndNotDelivered) {
  UseCards({SyntheticCaptureCard{}});
  ASSERT_EQ(VRCardLink_Initial(), 0);
  ASSERT_GE(VRCardLink_Start(0, 0), 0);
  ASSERT_TRUE(WaitFrames(1));
  ICaptureCardInputCallback* callback = plat::media::SyntheticCardCallback(0);
  ASSERT_NE(callback, nullptr);
  // The callback object answers IUnknown and its own interface only.
  void* other = nullptr;
  EXPECT_EQ(callback->QueryInterface(IID_ICaptureCardInput, &other), E_NOINTERFACE);
  // 256 bytes: just what the good frame of 8 rows of 32 bytes needs.
  const std::vector<std::uint8_t> bytes(16 * 8 * 2, 128);
  struct Row {
    const char* name;
    LONG w, h, row;
    DWORD format;
    bool noBytes;
    HRESULT result;
  };
  const Row rows[] = {
      {"v210", 16, 8, 32, 0x30313276, false, E_INVALIDARG},
      {"row shorter than the width", 16, 8, 30, kCardPixelFormat8BitYuv, false, E_INVALIDARG},
      {"odd width", 15, 8, 32, kCardPixelFormat8BitYuv, false, E_INVALIDARG},
      {"no width", 0, 8, 32, kCardPixelFormat8BitYuv, false, E_INVALIDARG},
      {"negative height", 16, -8, 32, kCardPixelFormat8BitYuv, false, E_INVALIDARG},
      {"no bytes", 16, 8, 32, kCardPixelFormat8BitYuv, true, E_INVALIDARG},
      {"a good frame", 16, 8, 32, kCardPixelFormat8BitYuv, false, S_OK},
  };
  for (const Row& row : rows) {
    // No waiting is needed here: VideoInputFrameArrived converts and delivers before it returns,
    // and the card's next own frame is not due while the clock stands still.
    const int before = Frames();
    ICaptureCardVideoInputFrame* frame =
        plat::media::NewCardFrame(row.w, row.h, row.row, row.format, row.noBytes ? std::vector<std::uint8_t>() : bytes);
    EXPECT_EQ(callback->VideoInputFrameArrived(frame), row.result) << row.name;
    frame->Release();
    EXPECT_EQ(Frames(), before + (row.result == S_OK ? 1 : 0)) << row.name;
  }
  EXPECT_EQ(callback->VideoInputFrameArrived(nullptr), S_OK);
  // After the stop the callback object reaches nothing.
  VRCardLink_Stop(0, 0);
  const int before = Frames();
  ICaptureCardVideoInputFrame* frame = plat::media::NewCardFrame(16, 8, 32, kCardPixelFormat8BitYuv, bytes);
  // A detached object answers S_OK before it looks at the frame, so the count below is what proves
  // that nothing was delivered.
  EXPECT_EQ(callback->VideoInputFrameArrived(frame), S_OK);
  frame->Release();
  EXPECT_EQ(Frames(), before);
  // Gives back the test's own reference, which kept the object alive after the stop had dropped
  // the library's.
  callback->Release();
}

TEST_F(CardLink, NinetyFramesAtNtscRateAreKeyedAsExpectedAndNoneAfterTheStop) {
  constexpr unsigned long kBackground = 0x0000FF00;  // green
  std::vector<std::pair<int, bool>> keyedOk;
  std::atomic<bool> stopped{false};
  std::atomic<int> afterStop{0};
  received_.each = [&](unsigned char* picture, unsigned char* yuv, int width, int height) {
    if (stopped) ++afterStop;
    std::vector<std::uint8_t> keyed(640 * 480 * 3);
    // Null for the plain picture: only the keyed one is made.
    VRCardLink_MakeBothImage(nullptr, reinterpret_cast<char*>(keyed.data()), 640, 480, picture, yuv, width, height, 28,
                             kBackground);
    // Read without locking, since OnConverted already holds the mutex. The count serves as the
    // frame number, so a lost or doubled frame would shift the index of each later one.
    const int index = received_.frames - 1;
    keyedOk.push_back({index, keyed == plat::media::ExpectedCardKeyed(720, 486, std::uint32_t(index), 640, 480, 28,
                                                                      std::uint32_t(kBackground))});
  };
  UseCards({SyntheticCaptureCard{}});
  ASSERT_EQ(VRCardLink_Initial(), 0);
  ASSERT_GE(VRCardLink_Start(0, 0), 0);
  ASSERT_TRUE(WaitFrames(1));
  const std::uint64_t start = clock_.NowMs();
  // The due time is rounded up to whole milliseconds. Frame 1 is due at 33.37 ms and (1001 + 29) /
  // 30 gives 34; rounding down to 33 would leave it not yet due and the wait would fail. Frame 30
  // falls exactly on 1001.
  for (int n = 1; n < 90; ++n) {
    // Frame n is due at n x 1001 / 30 ms.
    clock_.Set(start + (std::uint64_t(n) * 1001 + 29) / 30);
    ASSERT_TRUE(WaitFrames(n + 1)) << n;
  }
  EXPECT_EQ(Frames(), 90);
  VRCardLink_Stop(0, 0);
  // Set only after Stop has returned: a frame still in hand during the stop is legitimate and must
  // not count as late.
  stopped = true;
  // Time for almost 300 more frames, had the card still been streaming to the callback.
  clock_.Advance(10000);
  EXPECT_EQ(afterStop, 0);
  std::lock_guard lock(received_.mutex);
  // Without this check an empty or short list would pass the loop below.
  ASSERT_EQ(keyedOk.size(), 90u);
  for (auto [index, ok] : keyedOk) EXPECT_TRUE(ok) << "frame " << index;
}

}  // namespace
