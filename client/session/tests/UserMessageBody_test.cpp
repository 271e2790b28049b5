/*
 * Checks the byte layout and limits of outgoing user message bodies: a length and a 2,000-byte
 * target area, then the message length and the message. The builders write into the caller's
 * buffer and return the byte count, or 0 when they refuse. The link's send methods return 0 too,
 * with nothing sent, for text over the limit or without a connection.
 */
#include "UserMessageBody.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ServerLinkFake.h"
#include "ServerPacket.h"

namespace {

using V = std::vector<std::string>;

TEST(UserMessageBody, TextMessageLayout) {
  char body[kServerPacketMaxBody];
  const int length = BuildUserMessageBody(20, "a", V{"b", "c"}, "Refresh", body);
  // 2,026 is 2,008 bytes before the message, 8 of message header and 10 of text ("a", 0x01,
  // "Refresh", 0x02). The buffer starts uninitialised, so the full comparison also covers the
  // unused target area.
  ASSERT_EQ(length, 2026);
  EXPECT_EQ(std::string(body, length), UserMessageBytes(20, "a", "b\x01" "c\x01", "Refresh"));
  // target-list length 4, message length 18, text length 10
  EXPECT_EQ(body[0], 4);
  EXPECT_EQ(body[2004], 18);
  EXPECT_EQ(body[2008 + 4], 10);
}

TEST(UserMessageBody, LimitsAndSeparators) {
  char body[kServerPacketMaxBody];
  const std::string longId(1999, 'x');  // with its 0x01: exactly 2,000 bytes
  struct Case {
    const char* what;
    V targets;
    std::string sender;
    std::string payload;
    int length;  // 0: refused
  } cases[] = {
      {"no targets is still a message", V{}, "a", "p", 2008 + 8 + 4},
      {"targets of 2,000 bytes fit", V{longId}, "a", "p", 2008 + 8 + 4},
      {"targets beyond 2,000 bytes", V{longId, "y"}, "a", "p", 0},
      {"target id with 0x01", V{"b\x01" "c"}, "a", "p", 0},
      {"target id with 0x02", V{"b\x02"}, "a", "p", 0},
      {"text of 1,023 bytes", V{"b"}, "a", std::string(1020, 'p'), 2008 + 8 + 1023},
      {"text of 1,024 bytes", V{"b"}, "a", std::string(1021, 'p'), 0},
      {"payload with 0x02", V{"b"}, "a", "p\x02" "q", 0},
      {"sender with 0x01", V{"b"}, "a\x01", "p", 0},
  };
  // The text limit counts the sender and both separators: 1 + 1 + 1,020 + 1 is 1,023, and one more
  // payload byte is refused.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(BuildUserMessageBody(3, c.sender.c_str(), c.targets, c.payload.c_str(), body), c.length);
  }
}

TEST(UserMessageBody, DataAndDocumentRelayForms) {
  char body[kServerPacketMaxBody];
  // Raw data goes by length, so separator bytes are allowed in it. The explicit 4 keeps
  // std::string from stopping at the leading zero byte.
  const std::string payload("\x00\x01\x02z", 4);
  ASSERT_EQ(BuildUserDataMessageBody(12, V{"b"}, payload.data(), 4, body), 2008 + 8 + 4);
  EXPECT_EQ(std::string(body, 2020), UserMessageBytes(12, "", "b\x01", payload, false));
  const std::string largest(kServerPacketMaxBody - 2008 - 8, 'x');  // the whole body is 38,400 bytes
  EXPECT_EQ(BuildUserDataMessageBody(12, V{"b"}, largest.data(), static_cast<int>(largest.size()), body),
            kServerPacketMaxBody);
  const std::string tooLarge = largest + 'x';
  EXPECT_EQ(BuildUserDataMessageBody(12, V{"b"}, tooLarge.data(), static_cast<int>(tooLarge.size()), body), 0);

  // The relay form has a 60-byte header of sender, code and data length; with 4 data bytes the
  // message length is 64.
  const int length = BuildDocumentRelayMessageBody(V{"b"}, "me", 10, "data", 4, body);
  ASSERT_EQ(length, 2008 + 60 + 4);
  EXPECT_EQ(body[2004], 64);
  EXPECT_STREQ(body + 2008, "me");
  EXPECT_EQ(body[2008 + 52], 10);
  EXPECT_EQ(body[2008 + 56], 4);
  EXPECT_EQ(std::string(body + 2068, 4), "data");
}

TEST(UserMessageBody, SendersRefuseWithoutTraffic) {
  FakeServerLink fake;
  EXPECT_EQ(fake.link.SendUserMessageRequest(20, "a", V{"b"}, std::string(1100, 'p').c_str()), 0);
  EXPECT_TRUE(fake.Sent().empty());
  fake.link.SetConnected(false);
  EXPECT_EQ(fake.link.SendUserDataMessageRequest(12, V{"b"}, "x", 1), 0);
  EXPECT_TRUE(fake.Sent().empty());
}

}  // namespace
