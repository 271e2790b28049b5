/*
 * Builds file offer packets, compares them with bytes written out by hand, and passes them back
 * through the readers. The layout it pins is a 40-byte sender field, then three little-endian
 * words, code at 40, offer id at 44 and payload length at 48, with the payload from byte 52.
 * Malformed packets are made by overwriting parts of a zeroed or well-built buffer, so a refusal
 * can be traced to the changed bytes. ReadFileOfferPacket has to succeed first, as the position
 * and details readers work on the view it returns.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "FileOfferPacket.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Stores the low byte first on any host, so the expected layout does not lean on the builders
// under test: 0x12340065 becomes 65 00 34 12. The buffer must already hold four bytes from `at`.
void PutU32(Bytes& bytes, size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

TEST(FileOfferPacket, BuiltBytesSitAtTheirOffsets) {
  const Bytes offer = BuildFileOfferPayload(0x01020304, "report.pdf");
  const Bytes packet = BuildFileOfferPacket("alice", kOfferRequest, 0xA0B0C0D0, offer.data(),
                                            static_cast<std::uint32_t>(offer.size()));
  // 52 bytes of header, 12 of offer head, then "report.pdf" with its zero (10 + 1): 75 bytes.
  ASSERT_EQ(packet.size(), 52u + 12u + 11u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(packet.data())), "alice");
  for (int i = 5; i < 40; ++i) ASSERT_EQ(packet[i], 0) << i;
  const Bytes header(packet.begin() + 40, packet.begin() + 52);
  // The payload length 23 is 12 + 11, so it counts the zero after the name.
  EXPECT_EQ(header, (Bytes{100, 0, 0, 0, 0xD0, 0xC0, 0xB0, 0xA0, 23, 0, 0, 0}));
  const Bytes payload(packet.begin() + 52, packet.end());
  // The name length is 10, without the zero that still follows the name.
  EXPECT_EQ(payload, (Bytes{4, 3, 2, 1, 1, 0, 0, 0, 10, 0, 0, 0, 'r', 'e', 'p', 'o', 'r', 't', '.', 'p', 'd', 'f', 0}));

  const auto view = ReadFileOfferPacket(packet.data(), packet.size());
  ASSERT_TRUE(view);
  EXPECT_EQ(view->senderId, "alice");
  EXPECT_EQ(view->code, 100);
  EXPECT_EQ(view->offerId, 0xA0B0C0D0u);
  const auto details = ReadFileOfferDetails(*view);
  ASSERT_TRUE(details);
  EXPECT_EQ(details->size, 0x01020304u);
  EXPECT_EQ(details->second, 1u);
  EXPECT_EQ(details->name, "report.pdf");
}

TEST(FileOfferPacket, FortyCharacterSenderFillsTheFieldWithoutZero) {
  const std::string id(40, 'u');
  // The eight characters of "overflow" must be cut; written out, they would run over the code and
  // the offer id.
  const Bytes packet = BuildFileOfferPacket(id + "overflow", kOfferRefused, 9);
  ASSERT_EQ(packet.size(), 52u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(packet.data()), 40), id);
  // 108 is also the letter 'l', so a reader that searched for a zero past the field would return
  // 41 characters.
  EXPECT_EQ(packet[40], 108);
  const auto view = ReadFileOfferPacket(packet.data(), packet.size());
  ASSERT_TRUE(view);
  EXPECT_EQ(view->senderId, id);  // stops at the field's end, not at the code byte
}

TEST(FileOfferPacket, OnlyTheLowByteOfTheCodeIsRead) {
  Bytes packet = BuildFileOfferPacket("bob", 0, 1);
  // Read as a whole word this lies far outside 100 to 109; its low byte 0x65 is 101.
  PutU32(packet, 40, 0x12340065);
  const auto view = ReadFileOfferPacket(packet.data(), packet.size());
  ASSERT_TRUE(view);
  EXPECT_EQ(view->code, 101);
}

TEST(FileOfferPacket, ReaderRefusesWhatDoesNotHoldTogether) {
  struct Row {
    const char* name;
    size_t size;             // bytes handed to the reader
    std::uint32_t code;      // code field
    std::uint32_t length;    // payload length field
    bool accepted;
  } rows[] = {
      // name                          size    code  length  accepted
      {"header only", 52, 108, 0, true},
      {"one byte short of a header", 51, 108, 0, false},
      {"code 99", 52, 99, 0, false},
      {"code 110", 52, 110, 0, false},
      {"code 100", 52, 100, 0, true},
      {"code 109", 52, 109, 0, true},
      {"payload as long as what came", 56, 102, 4, true},
      {"payload one past what came", 56, 102, 5, false},
      {"extra bytes after the payload", 60, 102, 4, true},
      {"payload 38,400", 52 + 38400, 103, 38400, true},
      {"payload 38,401", 52 + 38401, 103, 38401, false},
      {"length that wraps", 60, 103, 0xFFFFFFFF, false},
  };
  for (const Row& row : rows) {
    Bytes packet(row.size, 0);
    // The 51-byte row has no room for the length word at 48 to 51, so it stays all zero and is
    // refused for its size.
    if (row.size >= 52) {
      PutU32(packet, 40, row.code);
      PutU32(packet, 48, row.length);
    }
    EXPECT_EQ(ReadFileOfferPacket(packet.data(), packet.size()).has_value(), row.accepted) << row.name;
  }
  EXPECT_FALSE(ReadFileOfferPacket(nullptr, 52));
  // The builder has the reader's 38,400 limit and answers one byte more with an empty vector, not
  // with a shortened payload.
  EXPECT_TRUE(BuildFileOfferPacket("a", 103, 1, Bytes(38401).data(), 38401).empty());
}

// A payload under four bytes gives no value, which differs from position 0; larger words are read
// unsigned and lowered to 100.
TEST(FileOfferPacket, PositionNeedsFourBytesAndIsClamped) {
  struct Row {
    Bytes payload;
    std::optional<int> position;
  } rows[] = {
      {{}, std::nullopt},
      {{50, 0, 0}, std::nullopt},
      {{0, 0, 0, 0}, 0},
      {{75, 0, 0, 0}, 75},
      {{100, 0, 0, 0}, 100},
      {{101, 0, 0, 0}, 100},
      {{0xFF, 0xFF, 0xFF, 0xFF}, 100},  // -1 as a signed word: not a negative position
  };
  for (const Row& row : rows) {
    const Bytes packet = BuildFileOfferPacket("b", kOfferDownloadAt, 1, row.payload.data(),
                                              static_cast<std::uint32_t>(row.payload.size()));
    const auto view = ReadFileOfferPacket(packet.data(), packet.size());
    ASSERT_TRUE(view);
    EXPECT_EQ(ReadFileOfferPosition(*view), row.position) << row.payload.size();
  }
}

TEST(FileOfferPacket, OfferDetailsNeedTheNameAndItsZeroInsideThePayload) {
  // The packet view is dereferenced unchecked: these payloads are small and the code is valid, so
  // a refusal can come only from the details reader.
  const auto details = [](Bytes payload) {
    const Bytes packet = BuildFileOfferPacket("a", kOfferRequest, 1, payload.data(),
                                              static_cast<std::uint32_t>(payload.size()));
    return ReadFileOfferDetails(*ReadFileOfferPacket(packet.data(), packet.size()));
  };
  const Bytes good = BuildFileOfferPayload(5, "x.txt");
  ASSERT_TRUE(details(good));

  Bytes noZero = good;
  noZero.back() = 'y';
  Bytes pastEnd = good;
  // The good payload is 18 bytes (12 + 5 + 1). A name length of 6 puts the closing zero at index
  // 18, one past the end.
  PutU32(pastEnd, 8, 6);
  Bytes huge = good;
  // Taken as a signed number this is -16, which would slip under a plain upper limit.
  PutU32(huge, 8, 0xFFFFFFF0);
  Bytes innerZero = good;
  // Index 13 is the name's second character, so the text would end after "x" while the length
  // field still says 5.
  innerZero[13] = 0;
  Bytes emptyName = BuildFileOfferPayload(0, "");
  struct Row {
    const char* name;
    Bytes payload;
    bool accepted;
  } rows[] = {
      {"short of the 12-byte head", Bytes(11), false},
      {"no zero after the name", noZero, false},
      {"name length runs past the payload", pastEnd, false},
      {"name length that wraps", huge, false},
      {"zero inside the name", innerZero, false},
      {"empty name with its zero", emptyName, true},
  };
  for (const Row& row : rows) EXPECT_EQ(details(row.payload).has_value(), row.accepted) << row.name;
}

}  // namespace
