// The pack's bytes: sealing, envelopes, colour reduction, frame coding and
// the readers' refusals.
#include <gtest/gtest.h>

#include "plat/deskwire.h"

namespace desk = plat::desk;

namespace {

// Checks the wire functions by sending values through encoder and decoder and by damaging good
// bytes to see them refused. Filled makes one-colour screens and RoundTrip passes them through an
// encoder that remembers the last screen, so the order of steps within a frame test matters. The
// refusal cases change one spot of a message known to decode, so that spot alone explains the
// failure.
plat::Image Filled(int width, int height, std::uint32_t colour) {
  plat::Image image;
  image.width = width;
  image.height = height;
  image.pixels.assign(static_cast<size_t>(width) * height, colour);
  return image;
}

// Empty both when the encoder has nothing to send and when the decoder refuses the bytes. The
// cursor is fixed at (3, 4), which the first frame test checks.
std::optional<desk::Frame> RoundTrip(desk::FrameEncoder& encoder, const plat::Image& screen, bool whole = false,
                                     bool force = false) {
  std::optional<desk::Bytes> bytes = encoder.Encode(screen, POINT{3, 4}, nullptr, whole, force);
  if (!bytes) return std::nullopt;
  return desk::DecodeFrame(bytes->data(), bytes->size());
}

}  // namespace

TEST(DeskSeal, OpensOnlyUnderTheSameKeyAndUnchanged) {
  const desk::SealKey key = desk::DeriveSealKey("secret-key");
  const desk::Bytes plain = {1, 2, 3, 4, 5};
  desk::Bytes sealed = desk::Seal(key, plain);
  // Sealing adds 28 bytes, so these 5 become 33.
  ASSERT_EQ(sealed.size(), plain.size() + 28);
  EXPECT_EQ(desk::Unseal(key, sealed.data(), sealed.size()), plain);
  EXPECT_FALSE(desk::Unseal(desk::DeriveSealKey("other-key"), sealed.data(), sealed.size()));
  // One flipped bit is enough to make opening fail.
  sealed[14] ^= 1;
  EXPECT_FALSE(desk::Unseal(key, sealed.data(), sealed.size()));
  // One byte less than the 28 that sealing adds, so too short even for an empty text.
  EXPECT_FALSE(desk::Unseal(key, sealed.data(), 27));
  const desk::Bytes empty = desk::Seal(key, {});
  // An empty text opens to an empty result, which is not the same as a refusal.
  EXPECT_EQ(desk::Unseal(key, empty.data(), empty.size()), desk::Bytes{});
  // Two seals of one text differ (a fresh nonce each time).
  EXPECT_NE(desk::Seal(key, plain), desk::Seal(key, plain));
}

// Each refused comparison changes one input and keeps the other two, so an input left out of the
// proof would show up as a match.
TEST(DeskSeal, LoginProofBindsNonceNameAndKey) {
  const desk::SealKey key = desk::DeriveSealKey("k");
  const desk::Bytes nonce = {9, 8, 7};
  const desk::Bytes proof = desk::LoginProof(key, nonce, "host");
  EXPECT_TRUE(desk::SameBytes(proof, desk::LoginProof(key, nonce, "host")));
  EXPECT_FALSE(desk::SameBytes(proof, desk::LoginProof(key, nonce, "other")));
  EXPECT_FALSE(desk::SameBytes(proof, desk::LoginProof(key, {9, 8, 6}, "host")));
  EXPECT_FALSE(desk::SameBytes(proof, desk::LoginProof(desk::DeriveSealKey("j"), nonce, "host")));
}

TEST(DeskEnvelopes, RoundTripAndRefusals) {
  std::vector<desk::Envelope> list(2);
  list[0] = {desk::Module::Desktop, "a", "b", {1, 2}};
  // Empty sender and payload check that zero-length fields survive next to filled ones.
  list[1] = {desk::Module::Chat, "", "c", {}};
  const desk::Bytes bytes = desk::EncodeEnvelopes(list);
  auto back = desk::DecodeEnvelopes(bytes.data(), bytes.size());
  ASSERT_TRUE(back);
  ASSERT_EQ(back->size(), 2u);
  EXPECT_EQ((*back)[0].to, "b");
  EXPECT_EQ((*back)[0].payload, (desk::Bytes{1, 2}));
  EXPECT_EQ((*back)[1].module, desk::Module::Chat);
  // Cut short, one byte too many, a count that lies, an unknown module.
  EXPECT_FALSE(desk::DecodeEnvelopes(bytes.data(), bytes.size() - 1));
  desk::Bytes longer = bytes;
  longer.push_back(0);
  EXPECT_FALSE(desk::DecodeEnvelopes(longer.data(), longer.size()));
  desk::Bytes lying = bytes;
  // The first four bytes are the count. Changing two of them turns 2 into more than two billion,
  // which the reader must refuse from the bytes it has.
  lying[0] = 0xFF;
  lying[3] = 0x7F;
  EXPECT_FALSE(desk::DecodeEnvelopes(lying.data(), lying.size()));
  desk::Bytes module = bytes;
  // Byte 4 follows the count and holds the first envelope's module.
  module[4] = 9;
  EXPECT_FALSE(desk::DecodeEnvelopes(module.data(), module.size()));
}

TEST(DeskColours, ListDepthsAndReduction) {
  // Expected values keep the top bits of a channel and stretch them back to 0..255. In 5-6-5,
  // green 0x34 keeps 13 of 63, and 13 * 255 / 63 rounds to 53, or 0x35. In 3-3-2, red 0x80 keeps 4
  // of 7, giving 146 or 0x92, and blue keeps 2 of 3, giving 170 or 0xAA.
  struct Row {
    int index;
    std::uint32_t in, out;
  };
  // index  in          out (0xAARRGGBB)
  const Row rows[] = {
      {1, 0xFF123456, 0xFF103552},  // 16 bit: 5-6-5
      {1, 0xFFFFFFFF, 0xFFFFFFFF},  // white stays white
      {1, 0xFF000000, 0xFF000000},  // black stays black
      {0, 0xFF808080, 0xFF9292AA},  // 8 bit: 3-3-2
      {2, 0xFF7F7F7F, 0xFF005500},  // 4 bit: 1-2-1
      {9, 0xFF123456, 0xFF123456},  // 32 bit: unchanged
      {42, 0xFF123456, 0xFF123456}, // outside the list: unchanged
  };
  // For the 4-bit row, 0x7F has a top bit of 0, so red and blue vanish; green keeps 1 of 3 and
  // becomes 85, or 0x55.
  for (const Row& row : rows) {
    plat::Image image = Filled(1, 1, row.in);
    desk::ReduceColours(image, desk::ColourLimitDepth(row.index));
    EXPECT_EQ(image.pixels[0], row.out) << "colour list entry " << row.index;
  }
}

// Entries 1 to 10 are rates, turned into 1000 / FPS, and 11 to 20 are delays taken as they are.
// Entry 21 is past the list and gives 0, like "Maximum".
TEST(DeskFrameRates, ListIntervals) {
  EXPECT_EQ(desk::FrameIntervalMs(0), 0);      // "Maximum"
  EXPECT_EQ(desk::FrameIntervalMs(1), 20);     // "50 FPS"
  EXPECT_EQ(desk::FrameIntervalMs(10), 1000);  // "1 FPS"
  EXPECT_EQ(desk::FrameIntervalMs(11), 10);    // "10 ms delay"
  EXPECT_EQ(desk::FrameIntervalMs(20), 500);   // "500 ms delay"
  EXPECT_EQ(desk::FrameIntervalMs(21), 0);
}

TEST(DeskFrames, FirstFrameWholeThenOnlyChangedTiles) {
  desk::FrameEncoder encoder;
  plat::Image screen = Filled(200, 130, 0xFF204060);
  auto first = RoundTrip(encoder, screen);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->tiles.size(), 4u * 3u);  // 200 x 130 in 64-pixel tiles
  EXPECT_EQ(first->cursorX, 3);
  plat::Image viewer;
  desk::ApplyFrame(*first, viewer);
  EXPECT_EQ(viewer.pixels, screen.pixels);

  // The cursor has moved from (3, 4) to (0, 0), yet no frame comes: a cursor move alone does not
  // count as a change.
  EXPECT_FALSE(encoder.Encode(screen, POINT{0, 0}, nullptr, false, false));  // nothing changed
  // Forcing gives a frame without tiles, which still carries the cursor.
  auto forced = RoundTrip(encoder, screen, false, true);
  ASSERT_TRUE(forced);
  EXPECT_TRUE(forced->tiles.empty());

  // Pixel (199, 70) lies in column 199 / 64 = 3 and row 70 / 64 = 1, so its tile starts at (192,
  // 64). Only 200 - 192 = 8 pixels of width are left for it.
  screen.pixels[static_cast<size_t>(70) * 200 + 199] = 0xFFFFFFFF;  // in the last column's middle tile
  auto change = RoundTrip(encoder, screen);
  ASSERT_TRUE(change);
  ASSERT_EQ(change->tiles.size(), 1u);
  EXPECT_EQ(change->tiles[0].x, 192);
  EXPECT_EQ(change->tiles[0].y, 64);
  EXPECT_EQ(change->tiles[0].width, 8);
  // Only the changed tile is drawn; the rest of the viewer's picture has to remain from the first
  // frame.
  desk::ApplyFrame(*change, viewer);
  EXPECT_EQ(viewer.pixels, screen.pixels);

  // Complete frames: one changed pixel sends every tile.
  screen.pixels[0] = 0xFF000000;
  auto whole = RoundTrip(encoder, screen, true);
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->tiles.size(), 12u);
}

TEST(DeskFrames, MalformedFramesAreRefused) {
  desk::FrameEncoder encoder;
  // 70 x 70 pixels need 2 x 2 tiles, so the entries fill bytes 11 to 34. In the first one x is at
  // 11 and the width at 15.
  const std::optional<desk::Bytes> good = encoder.Encode(Filled(70, 70, 0xFF010203), POINT{0, 0}, nullptr, false, true);
  ASSERT_TRUE(good);
  ASSERT_TRUE(desk::DecodeFrame(good->data(), good->size()));
  // Header: w(2) h(2) cx(2) cy(2) flags(1) count(2), then tiles of 6 bytes.
  struct Case {
    const char* name;
    size_t offset;
    std::uint8_t value;
  };
  const Case cases[] = {
      {"zero width", 0, 0},         {"unknown flag", 8, 2},     {"tile beyond the screen", 11, 70},
      {"tile width 0", 15, 0},      {"tile wider than 64", 15, 65},
  };
  for (const Case& c : cases) {
    desk::Bytes bad = *good;
    bad[c.offset] = c.value;
    // The width takes two bytes, and both must be zero for this case.
    if (c.offset == 0) bad[1] = 0;
    EXPECT_FALSE(desk::DecodeFrame(bad.data(), bad.size())) << c.name;
  }
  EXPECT_FALSE(desk::DecodeFrame(good->data(), good->size() - 1)) << "cut short";
  desk::Bytes longer = *good;
  longer.push_back(0);
  EXPECT_FALSE(desk::DecodeFrame(longer.data(), longer.size())) << "bytes left over";
  // A pixel stream that inflates to less than its tiles hold.
  desk::FrameEncoder small;
  const auto other = small.Encode(Filled(10, 10, 0xFF010203), POINT{0, 0}, nullptr, false, true);
  // Joins the header and four tile entries of the large frame to the pixel stream of the small
  // one: 100 pixels where 4900 are announced.
  desk::Bytes mixed(good->begin(), good->begin() + 11 + 4 * 6);
  mixed.insert(mixed.end(), other->begin() + 11 + 6, other->end());
  EXPECT_FALSE(desk::DecodeFrame(mixed.data(), mixed.size())) << "short pixel stream";
}

TEST(DeskInput, MouseRoundTripAndRefusals) {
  // The negative y checks that coordinates keep their sign.
  const desk::MouseInput input{desk::MouseAction::Down, 1, 640, -2, 0};
  const desk::Bytes bytes = desk::EncodeMouse(input);
  // DecodeMouse starts after the leading byte that EncodeMouse writes, so the reader skips it.
  desk::ByteReader in(bytes.data() + 1, bytes.size() - 1);
  auto back = desk::DecodeMouse(in);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->action, desk::MouseAction::Down);
  EXPECT_EQ(back->x, 640);
  EXPECT_EQ(back->y, -2);
  desk::Bytes bad = bytes;
  bad[2] = 7;  // no such button
  desk::ByteReader badIn(bad.data() + 1, bad.size() - 1);
  EXPECT_FALSE(desk::DecodeMouse(badIn));
}
