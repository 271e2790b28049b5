// The video packet's layout and its reader, against hand-built bytes.
#include "VideoPacket.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Writes the low byte first by shifting, independent of the structs under test.
void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
}

TEST(VideoPacket, HandBuiltBytesReadAsTheirFieldsAndShortOrInconsistentPacketsAreRefused) {
  // Header 60, fragment head 4, data 5: 69 bytes, the smallest size that holds this fragment
  // whole.
  std::vector<std::uint8_t> bytes(64 + 5, 0);
  bytes[0] = 1;                  // key
  bytes[1] = 3;                  // source
  // 320 x 240 pixels at 3 bytes each.
  Put32(bytes, 4, 230400);       // raw size
  Put32(bytes, 8, 40);           // biSize
  Put32(bytes, 12, 320);         // width
  Put32(bytes, 16, 240);         // height
  bytes[22] = 24;                // bit count
  Put32(bytes, 24, 0x34363258);  // "X264"
  Put32(bytes, 28, 5);           // compressed length
  Put32(bytes, 52, 77);          // frame number
  // Fragment head and data together, 4 + 5; ReadVideoPacket does not compare it with the data
  // length.
  Put32(bytes, 56, 9);           // fragment length
  // Two fragments in all, this one the second (index 1), with data length 5, low byte first.
  bytes[60] = 2, bytes[61] = 1, bytes[62] = 5, bytes[63] = 0;
  for (int i = 0; i < 5; ++i) bytes[64 + std::size_t(i)] = std::uint8_t(0xA0 + i);

  VideoPacketView view;
  ASSERT_TRUE(ReadVideoPacket(bytes.data(), int(bytes.size()), &view));
  EXPECT_EQ(view.header.kind, 1);
  EXPECT_EQ(view.header.source, 3);
  EXPECT_EQ(view.header.rawImageSize, 230400u);
  EXPECT_EQ(view.header.format.biWidth, 320);
  EXPECT_EQ(view.header.format.biHeight, 240);
  EXPECT_EQ(view.header.format.biBitCount, 24);
  EXPECT_EQ(view.header.format.biCompression, 0x34363258u);
  EXPECT_EQ(view.header.frameNumber, 77u);
  EXPECT_EQ(view.header.fragmentLength, 9u);
  EXPECT_EQ(view.fragment.total, 2);
  EXPECT_EQ(view.fragment.index, 1);
  EXPECT_EQ(view.fragment.dataLength, 5);
  // The last data byte, which shows that `data` starts at byte 64.
  EXPECT_EQ(view.data[4], 0xA4);

  EXPECT_FALSE(ReadVideoPacket(bytes.data(), 63, &view)) << "shorter than 64 bytes";
  // 68 bytes leave 4 after the fragment head, one fewer than the data length of 5.
  EXPECT_FALSE(ReadVideoPacket(bytes.data(), 68, &view)) << "data length beyond the bytes that arrived";
  // A length of 100 passes the size test, so only the null test can refuse this.
  EXPECT_FALSE(ReadVideoPacket(nullptr, 100, &view));
}

}  // namespace
