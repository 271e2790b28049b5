#include "ChatFormat.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "plat/ini.h"

namespace {

ChatFontRecord SampleRecord() {
  ChatFontRecord r;
  r.font.lfHeight = -16;
  r.font.lfWidth = 2;
  r.font.lfEscapement = 3;
  r.font.lfOrientation = 4;
  r.font.lfWeight = 700;
  r.font.lfItalic = 1;
  r.font.lfUnderline = 1;
  r.font.lfStrikeOut = 0;
  r.font.lfCharSet = 129;
  r.font.lfOutPrecision = 5;
  r.font.lfClipPrecision = 6;
  r.font.lfQuality = 7;
  r.font.lfPitchAndFamily = 0x22;
  std::strcpy(r.font.lfFaceName, "Arial");
  r.colour = 0x000000FF;
  r.size = 120;
  return r;
}

std::string Utf16(const std::u16string& units) { return ChatTextBytes(units); }

const std::uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const std::uint8_t*>(s.data()); }

}  // namespace

TEST(ChatFontRecordTest, FieldsSitAtTheirByteOffsets) {
  std::uint8_t bytes[kChatFontRecordBytes];
  std::memset(bytes, 0xAA, sizeof bytes);
  SampleRecord().Write(bytes);
  const std::vector<std::pair<int, std::vector<std::uint8_t>>> expected = {
      {0, {0xF0, 0xFF, 0xFF, 0xFF}},  // height -16
      {4, {2, 0, 0, 0}},
      {8, {3, 0, 0, 0}},
      {12, {4, 0, 0, 0}},
      {16, {0xBC, 0x02, 0, 0}},  // weight 700
      {20, {1, 1, 0, 129, 5, 6, 7, 0x22}},
      {28, {'A', 'r', 'i', 'a', 'l', 0, 0}},
      {59, {0}},
      {60, {0xFF, 0, 0, 0}},  // red
      {64, {120, 0, 0, 0}},
  };
  for (const auto& [offset, want] : expected)
    for (std::size_t i = 0; i < want.size(); ++i)
      EXPECT_EQ(bytes[offset + i], want[i]) << "offset " << offset + i;
  EXPECT_EQ(ChatFontRecord::Read(bytes), SampleRecord());
}

TEST(ChatFontRecordTest, FaceWithoutItsZeroIsReadAsThirtyOneBytes) {
  std::uint8_t bytes[kChatFontRecordBytes] = {};
  std::memset(bytes + 28, 'F', 32);
  const ChatFontRecord r = ChatFontRecord::Read(bytes);
  EXPECT_EQ(std::string(r.font.lfFaceName), std::string(31, 'F'));
  EXPECT_EQ(std::string(ChatCharFormat(r).szFaceName), std::string(31, 'F'));
}

TEST(ChatFontRecordTest, CharacterFormatFromTheRecord) {
  struct Row {
    const char* name;
    LONG weight;
    std::int32_t size;
    bool bold;
    LONG twips;
  } rows[] = {
      {"weight 699 is not bold", 699, 100, false, 200},
      {"weight 700 is bold", 700, 100, true, 200},
      {"size 120 is 240 twips", 400, 120, false, 240},
      {"size INT_MAX is clamped", 400, INT_MAX, false, kChatMaxTwips},
      {"size -1 is clamped", 400, -1, false, kChatMinTwips},
      {"size INT_MIN is clamped", 400, INT_MIN, false, kChatMinTwips},
  };
  for (const Row& row : rows) {
    ChatFontRecord r = SampleRecord();
    r.font.lfWeight = row.weight;
    r.size = row.size;
    const CHARFORMAT2 cf = ChatCharFormat(r);
    EXPECT_EQ(cf.dwMask, 0xE000000Fu) << row.name;
    EXPECT_EQ((cf.dwEffects & CFE_BOLD) != 0, row.bold) << row.name;
    EXPECT_EQ(cf.yHeight, row.twips) << row.name;
    EXPECT_EQ(cf.crTextColor, 0x000000FFu) << row.name;
    EXPECT_TRUE(cf.dwEffects & CFE_ITALIC) << row.name;
    EXPECT_TRUE(cf.dwEffects & CFE_UNDERLINE) << row.name;
    EXPECT_FALSE(cf.dwEffects & CFE_STRIKEOUT) << row.name;
    EXPECT_EQ(cf.bPitchAndFamily, 0x22) << row.name;
    EXPECT_STREQ(cf.szFaceName, "Arial") << row.name;
  }
}

TEST(ChatFontRecordTest, DefaultIsTheGuiFontInArialBlackTenPoints) {
  const ChatFontRecord r = DefaultChatFont();
  EXPECT_STREQ(r.font.lfFaceName, "Arial");
  EXPECT_EQ(r.colour, 0u);
  EXPECT_EQ(r.size, 100);
  EXPECT_EQ(DefaultChatFont(0x707070).colour, 0x707070u);
}

TEST(ChatFontRecordTest, ProfileRoundTripAndRefusals) {
  const auto folder = std::filesystem::temp_directory_path() / ("chatfont-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::string path = (folder / "config" / "PalometSvrInfo.ini").string();
  ChatFontRecord loaded = DefaultChatFont();
  EXPECT_FALSE(LoadChatFontRecord(loaded, path)) << "missing file";
  ASSERT_TRUE(SaveChatFontRecord(SampleRecord(), path));
  ASSERT_TRUE(LoadChatFontRecord(loaded, path));
  EXPECT_EQ(loaded, SampleRecord());

  // One hex digit changed: the checksum no longer holds.
  char stored[512] = {};
  ::GetPrivateProfileString("Text", "Font", "", stored, sizeof stored, path.c_str());
  std::string damaged = stored;
  damaged[0] = damaged[0] == '0' ? '1' : '0';
  ::WritePrivateProfileString("Text", "Font", damaged.c_str(), path.c_str());
  ChatFontRecord untouched = DefaultChatFont();
  EXPECT_FALSE(LoadChatFontRecord(untouched, path)) << "bad checksum";
  EXPECT_EQ(untouched, DefaultChatFont());

  ::WritePrivateProfileString("Text", "Font", nullptr, path.c_str());
  EXPECT_FALSE(LoadChatFontRecord(untouched, path)) << "key deleted";
  std::filesystem::remove_all(folder);
}

TEST(ChatPacketTest, WrittenAndReadBack) {
  const std::string text = Utf16(u"안녕 hello");
  std::vector<std::uint8_t> buffer(kChatPacketBufferBytes);
  const int length = WriteChatPacket(buffer.data(), 7, "", SampleRecord(), text.data(), static_cast<int>(text.size()));
  ASSERT_EQ(length, 128 + static_cast<int>(text.size()));
  EXPECT_EQ(buffer[0], 7);
  EXPECT_EQ(buffer[124], text.size());
  ChatPacketView view;
  ASSERT_TRUE(ReadChatPacket(buffer.data(), length, view));
  EXPECT_EQ(view.roomNumber, 7u);
  EXPECT_EQ(view.peerId, "");
  EXPECT_EQ(view.font, SampleRecord());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(view.text), static_cast<std::size_t>(view.textBytes)), text);
}

TEST(ChatPacketTest, MalformedPayloadsAreRefused) {
  struct Row {
    const char* name;
    int payload;      // bytes that arrived
    int lengthField;  // the text length the packet claims (-1: leave zero)
    bool accepted;
  } rows[] = {
      {"empty", 0, -1, false},
      {"55 bytes", 55, -1, false},
      {"127 bytes", 127, -1, false},
      {"header only, length 0", 128, 0, true},
      {"length = available", 138, 10, true},
      {"length = available + 1", 138, 11, false},
      {"length far beyond", 138, 0x7FFFFFFF, false},
      {"length with the top bit", 138, -2, false},
  };
  for (const Row& row : rows) {
    std::vector<std::uint8_t> payload(static_cast<std::size_t>(std::max(row.payload, 1)), 0);
    if (row.lengthField != -1 && row.payload >= 128) {
      const auto v = static_cast<std::uint32_t>(row.lengthField);
      for (int i = 0; i < 4; ++i) payload[124 + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
    ChatPacketView view;
    EXPECT_EQ(ReadChatPacket(payload.data(), row.payload, view), row.accepted) << row.name;
  }
}

TEST(ChatPacketTest, PeerIdIsReadWithinItsField) {
  std::vector<std::uint8_t> payload(128, 0);
  std::memset(payload.data() + 4, 'p', 52);
  ChatPacketView view;
  ASSERT_TRUE(ReadChatPacket(payload.data(), 128, view));
  EXPECT_EQ(view.peerId, std::string(51, 'p'));
}

TEST(ChatTextTest, CutsAreEvenAndKeepSurrogatePairsWhole) {
  // 999 'a' then a pair: the pair starts at byte 1,998 and ends at 2,002.
  std::u16string units(999, u'a');
  units += u"\U0001F600";
  units += u"b";
  const std::string text = Utf16(units);
  struct Row {
    const char* name;
    int bytes;
    int limit;
    int cut;
  } rows[] = {
      {"pair across the limit is left out", static_cast<int>(text.size()), 2000, 1998},
      {"limit after the pair", static_cast<int>(text.size()), 2002, 2002},
      {"odd limit goes down", static_cast<int>(text.size()), 1999, 1998},
      {"shorter text", 10, 2000, 10},
      {"odd length", 11, 2000, 10},
      {"nothing", 0, 2000, 0},
  };
  for (const Row& row : rows) EXPECT_EQ(ChatTextCut(Bytes(text), row.bytes, row.limit), row.cut) << row.name;
}

TEST(ChatTextTest, UnpairedSurrogatesShowAsReplacement) {
  struct Row {
    const char* name;
    std::u16string in;
    std::u16string out;
  } rows[] = {
      {"pair kept", u"a\U0001F600b", u"a\U0001F600b"},
      {"lone high", u"a\xD83D" u"b", u"a\xFFFD" u"b"},
      {"lone low", u"a\xDE00" u"b", u"a\xFFFD" u"b"},
      {"high at the end", u"a\xD83D", u"a\xFFFD"},
      {"two highs then low", u"\xD83D\xD83D\xDE00", u"\xFFFD\U0001F600"},
      {"pair then low", u"\U0001F600\xDE00", u"\U0001F600\xFFFD"},
  };
  for (const Row& row : rows) {
    const std::string bytes = Utf16(row.in);
    EXPECT_EQ(ChatTextUnits(Bytes(bytes), static_cast<int>(bytes.size())), row.out) << row.name;
  }
  const std::string odd = Utf16(u"ab") + "x";
  EXPECT_EQ(ChatTextUnits(Bytes(odd), static_cast<int>(odd.size())), u"ab") << "odd last byte dropped";
}
