#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "plat/base64.h"
#include "plat/filelink.h"

namespace fp = plat::fileproto;

namespace {

std::string Key(unsigned char seed) {
  std::vector<BYTE> bytes(fp::kKeyPairBytes);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<BYTE>(seed * 31 + i);
  return plat::EncodeBase64(bytes);
}

// Two ends of a connected socket pair; `spy` reads what travels from the
// client before the server end does.
class SealedLink : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sockets_), 0);
    pair_ = *fp::DecodeKeyPair(Key(1), Key(2));
    clientNonce_ = fp::NewLinkNonce();
    serverNonce_ = fp::NewLinkNonce();
  }
  void TearDown() override {
    ::close(sockets_[0]);
    ::close(sockets_[1]);
  }
  // Everything waiting on the server's end, as raw bytes.
  std::vector<std::uint8_t> Drain() {
    std::vector<std::uint8_t> bytes(256 * 1024);
    const ssize_t n = ::recv(sockets_[1], bytes.data(), bytes.size(), MSG_DONTWAIT);
    bytes.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return bytes;
  }
  void Inject(const std::vector<std::uint8_t>& bytes) {
    ASSERT_EQ(::send(sockets_[0], bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
  }

  int sockets_[2] = {-1, -1};
  std::vector<std::uint8_t> pair_;
  fp::LinkNonce clientNonce_{}, serverNonce_{};
};

fp::Record TextRecord(const std::string& text) { return fp::Writer(fp::Type::List).Text(text).Take(); }

}  // namespace

TEST(KeyPair, DecodesOnlyTwoKeysOf128Bytes) {
  EXPECT_TRUE(fp::DecodeKeyPair(Key(1), Key(2)));
  EXPECT_EQ(Key(1).size(), 172u);
  EXPECT_FALSE(fp::DecodeKeyPair(Key(1), ""));
  EXPECT_FALSE(fp::DecodeKeyPair(Key(1), Key(2).substr(4)));  // 125 bytes
  EXPECT_FALSE(fp::DecodeKeyPair(Key(1), "!" + Key(2).substr(1)));
  EXPECT_NE(fp::NewLinkNonce(), fp::NewLinkNonce());
}

TEST_F(SealedLink, RecordsTravelHiddenAndOpenOnTheOtherSide) {
  fp::Link client(sockets_[0]), server(sockets_[1]);
  ASSERT_TRUE(client.Seal(fp::LinkSide::Client, pair_, clientNonce_, serverNonce_));
  ASSERT_TRUE(server.Seal(fp::LinkSide::Server, pair_, clientNonce_, serverNonce_));
  const std::string secret = "\\Reports\\salaries-2026.xlsx";
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(client.Send(TextRecord(secret)));
    auto heard = server.Receive(1000);
    ASSERT_TRUE(heard);
    EXPECT_EQ(heard->type, fp::Type::List);
    std::string text;
    ASSERT_TRUE(fp::Reader(*heard).Text(&text));
    EXPECT_EQ(text, secret);
    // and back
    ASSERT_TRUE(server.Send(fp::Writer(fp::Type::Done).U32(302).Take()));
    auto answer = client.Receive(1000);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->type, fp::Type::Done);
  }
  // On the wire: a Sealed record, and none of the text.
  ASSERT_TRUE(client.Send(TextRecord(secret)));
  const auto wire = Drain();
  ASSERT_GT(wire.size(), 5u);
  EXPECT_EQ(wire[4], static_cast<std::uint8_t>(fp::Type::Sealed));
  EXPECT_EQ(std::search(wire.begin(), wire.end(), secret.begin(), secret.end()), wire.end());
}

// What an attacker on the path can do to a sealed record: change a byte,
// replay it, or send a plain record instead. Each ends the link.
TEST_F(SealedLink, ChangedReplayedOrPlainRecordsDoNotOpen) {
  enum Attack { Changed, Replayed, Plain, OtherPair };
  for (Attack attack : {Changed, Replayed, Plain, OtherPair}) {
    SCOPED_TRACE(attack);
    TearDown();
    SetUp();
    fp::Link client(sockets_[0]), server(sockets_[1]);
    auto serverPair = attack == OtherPair ? *fp::DecodeKeyPair(Key(1), Key(3)) : pair_;
    ASSERT_TRUE(client.Seal(fp::LinkSide::Client, pair_, clientNonce_, serverNonce_));
    ASSERT_TRUE(server.Seal(fp::LinkSide::Server, serverPair, clientNonce_, serverNonce_));
    ASSERT_TRUE(client.Send(TextRecord("first")));
    auto wire = Drain();
    ASSERT_FALSE(wire.empty());
    switch (attack) {
      case Changed: wire[wire.size() / 2] ^= 1; Inject(wire); break;
      case Replayed: Inject(wire); Inject(wire); ASSERT_TRUE(server.Receive(1000)); break;
      case Plain: Inject(fp::Encode(TextRecord("first"))); break;
      case OtherPair: Inject(wire); break;
    }
    EXPECT_FALSE(server.Receive(1000));
  }
}

TEST_F(SealedLink, TheTwoDirectionsUseTheirOwnKeys) {
  // A record the client sealed, sent back to the client, does not open there.
  fp::Link client(sockets_[0]);
  ASSERT_TRUE(client.Seal(fp::LinkSide::Client, pair_, clientNonce_, serverNonce_));
  ASSERT_TRUE(client.Send(TextRecord("mirror")));
  const auto wire = Drain();
  ASSERT_EQ(::send(sockets_[1], wire.data(), wire.size(), 0), static_cast<ssize_t>(wire.size()));
  EXPECT_FALSE(client.Receive(1000));
}
