// Framing of the conference-server stream from bytes alone: pieces of any
// size, several packets at once, empty bodies, and a header that cannot be framed.
#include "ServerPacketStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Builds a packet as it travels: the header's bytes as they lie in memory, then the body.
std::string Packet(std::uint16_t command, const std::string& body) {
  ServerPacketHeader header{command, kServerStatusSuccess, 0, static_cast<std::uint16_t>(body.size())};
  std::string out(reinterpret_cast<const char*>(&header), sizeof header);
  return out + body;
}

struct Cut {
  std::uint16_t command;
  std::string body;
  bool operator==(const Cut&) const = default;
};

// Feeds `bytes` in pieces of `step` bytes; the packets cut and whether the stream still frames.
std::pair<std::vector<Cut>, bool> FeedInPieces(const std::string& bytes, std::size_t step) {
  ServerPacketStream stream;
  std::vector<Cut> cuts;
  bool ok = true;
  for (std::size_t at = 0; at < bytes.size(); at += step) {
    const int size = static_cast<int>(std::min(step, bytes.size() - at));
    ok = stream.Feed(bytes.data() + at, size, [&](const ServerPacket& p) {
      // The packet is lent for the call, so the body is copied out.
      cuts.push_back({p.header.command, std::string(p.body, p.header.length)});
    });
  }
  // `ok` is the answer of the last Feed; that is enough, because a broken stream refuses every
  // later call.
  return {cuts, ok};
}

TEST(ServerPacketStream, PacketsComeOutWholeWhateverThePieces) {
  const std::string body(kServerPacketMaxBody, 'x');
  const std::string stream = Packet(7, "abc") + Packet(97, "") + Packet(12, body) + Packet(8, "z");
  const std::vector<Cut> expected = {{7, "abc"}, {97, ""}, {12, body}, {8, "z"}};
  // Steps of 1 and 3 split the header, 8 ends exactly at the first header, 9 takes one body byte
  // along, and the last step gives all four packets in one call.
  for (std::size_t step : {std::size_t{1}, std::size_t{3}, std::size_t{8}, std::size_t{9}, std::size_t{4096},
                           stream.size()}) {
    SCOPED_TRACE(step);
    const auto [cuts, ok] = FeedInPieces(stream, step);
    EXPECT_TRUE(ok);
    EXPECT_EQ(cuts, expected);
  }
}

TEST(ServerPacketStream, WantedAsksForTheHeaderThenTheBody) {
  ServerPacketStream stream;
  EXPECT_EQ(stream.Wanted(), kServerPacketHeaderSize);
  const std::string packet = Packet(5, "hello");
  int cut = 0;
  auto count = [&](const ServerPacket&) { ++cut; };
  stream.Feed(packet.data(), 3, count);
  // 3 of the 8 header bytes are in, so 5 are missing; the body "hello" that is wanted next happens
  // to be 5 bytes as well.
  EXPECT_EQ(stream.Wanted(), 5);
  stream.Feed(packet.data() + 3, 5, count);
  EXPECT_EQ(stream.Wanted(), 5);  // the body
  stream.Feed(packet.data() + 8, 5, count);
  EXPECT_EQ(cut, 1);
  EXPECT_EQ(stream.Wanted(), kServerPacketHeaderSize);
}

TEST(ServerPacketStream, OversizedHeaderEndsTheFramingForGood) {
  //                      announced length              framed
  const struct {
    std::uint16_t length;
    bool framed;
  } rows[] = {{kServerPacketMaxBody - 1, true}, {kServerPacketMaxBody, true}, {kServerPacketMaxBody + 1, false},
              {0xFFFF, false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.length);
    ServerPacketHeader header{3, kServerStatusSuccess, 0, row.length};
    std::string bytes(reinterpret_cast<const char*>(&header), sizeof header);
    // The unframed rows need no body of the announced length: 16 bytes stand for whatever would
    // follow the header.
    bytes += std::string(row.framed ? row.length : 16, 'b');
    const std::string next = Packet(9, "after");
    const auto [cuts, ok] = FeedInPieces(bytes + next, 4096);
    EXPECT_EQ(ok, row.framed);
    // The packet behind a framed one is cut too, which makes 2; behind an unframed header even a
    // valid packet gives nothing.
    EXPECT_EQ(cuts.size(), row.framed ? 2u : 0u);
  }
}

}  // namespace
