/*
 * Checks the record format without a socket. Records are built with Writer, flattened with Encode,
 * fed to a Decoder in pieces and read back field by field with Reader. The other tests cover
 * lengths and paths that must be refused, and a checksum carried over two calls. A Decoder keeps
 * partial input between calls, so each run starts with a new one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plat/fileprotocol.h"

namespace {

using namespace plat::fileproto;

TEST(FileProtocol, RecordsSurviveAnySplitOfTheStream) {
  std::vector<std::uint8_t> stream;
  const Record records[] = {
      Writer(Type::Hello).U8(0).Text("").Take(),
      Writer(Type::Item).Text("회의록.doc").U8(0).U64(0x1'0000'0002ULL).U64(130000000000000000ULL).Take(),
      Writer(Type::Data).Bytes(std::string(kChunkBytes, 'x').data(), kChunkBytes).Take(),
      Writer(Type::Cancel).Take(),
  };
  for (const Record& record : records) {
    const auto bytes = Encode(record);
    stream.insert(stream.end(), bytes.begin(), bytes.end());
  }
  // Steps of 1 and 3 bytes cut through length fields and multi-byte characters. Next is drained
  // after each Feed, since one large step can complete several records at once.
  for (size_t step : {1u, 3u, 4096u, 1u << 20}) {
    Decoder decoder;
    std::vector<Record> out;
    for (size_t at = 0; at < stream.size(); at += step) {
      ASSERT_TRUE(decoder.Feed(stream.data() + at, std::min(step, stream.size() - at)));
      while (auto record = decoder.Next()) out.push_back(*record);
    }
    ASSERT_EQ(out.size(), 4u) << step;
    for (size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(out[i].type, records[i].type);
      EXPECT_EQ(out[i].body, records[i].body);
    }
  }
  Reader item(records[1]);
  std::string name;
  std::uint8_t folder = 9;
  std::uint64_t size = 0, time = 0;
  ASSERT_TRUE(item.Text(&name) && item.U8(&folder) && item.U64(&size) && item.U64(&time));
  EXPECT_EQ(name, "회의록.doc");
  // The size is 4,294,967,298, so a value cut to 32 bits would come back as 2.
  EXPECT_EQ(size, 0x1'0000'0002ULL);
  EXPECT_TRUE(item.AtEnd());
  EXPECT_FALSE(item.U8(&folder));  // nothing is read past the end
}

TEST(FileProtocol, MalformedLengthsFailTheStream) {
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
  } rows[] = {
      {"length 0", {0, 0, 0, 0, 22}},
      {"one above the largest record", {0x02, 0x04, 0x01, 0x00, 10}},
      {"four gigabytes", {0xFF, 0xFF, 0xFF, 0xFF, 10}},
  };
  for (const auto& row : rows) {
    Decoder decoder;
    // Four length bytes and a type byte are enough to fail, so a claim of four gigabytes is
    // refused without waiting for its body.
    EXPECT_FALSE(decoder.Feed(row.bytes.data(), row.bytes.size())) << row.name;
    EXPECT_FALSE(decoder.Next()) << row.name;
  }
  // A text whose length runs past its record is refused by the reader.
  Record shortText{Type::List, {10, 0, 'a', 'b'}};
  std::string text;
  EXPECT_FALSE(Reader(shortText).Text(&text));
}

TEST(FileProtocol, ServerPathsArePlainNamesOnly) {
  const struct {
    const char* path;
    bool accepted;
    std::vector<std::string> parts;
  } rows[] = {
      {"\\DocFiles\\Contents\\", true, {"DocFiles", "Contents"}},
      {"/DocFiles//media/vod/a b.avi", true, {"DocFiles", "media", "vod", "a b.avi"}},
      {"", true, {}},
      {"\\", true, {}},
      {"..\\x", false, {}},
      {"\\DocFiles\\..\\..\\etc", false, {}},
      {"\\.\\x", false, {}},
      {"C:\\x", false, {}},
      {"\\a\\b:stream", false, {}},
      {"\\a\x01" "b", false, {}},
      {"\\...\\x", true, {"...", "x"}},
  };
  // Both separators split and empty parts vanish. An empty path is accepted with no parts, which
  // the optional keeps apart from a refusal.
  for (const auto& row : rows) {
    const auto parts = SplitServerPath(row.path);
    ASSERT_EQ(parts.has_value(), row.accepted) << row.path;
    if (parts) {
      EXPECT_EQ(*parts, row.parts) << row.path;
    }
  }
}

TEST(FileProtocol, Crc32MatchesTheKnownCheckValue) {
  EXPECT_EQ(Crc32(0, "123456789", 9), 0xCBF43926u);
  // The first result is passed back as the start value, so five bytes and then four must equal one
  // pass over nine.
  EXPECT_EQ(Crc32(Crc32(0, "12345", 5), "6789", 4), 0xCBF43926u);
}

}  // namespace
