// The movies' reader of invoke requests and fields, and the server address form.
#include <gtest/gtest.h>

#include "plat/movieinvoke.h"

namespace {

using plat::movies::InvokeRequest;

// Each row is a request text and what must come of it. The refused rows each break one rule, such
// as an empty name, an unclosed or unknown element, an entity outside the accepted set, or bytes
// after the end.
TEST(MovieInvokeTest, RequestsAreReadWithTheirEntities) {
  struct Row {
    // Labels the row in failure messages; the name expected from the parser is `function`.
    const char* name;
    std::string text;
    bool accepted;
    std::string function;
    std::vector<std::string> arguments;
  };
  // The separators appear both as "&#1;" and "&#2;" and as raw bytes, since both spellings must
  // give the same argument. A number arrives as its text, "12".
  const Row rows[] = {
      {"no arguments", "<invoke name=\"ClosePlay\" returntype=\"xml\"></invoke>", true, "ClosePlay", {}},
      {"empty list", "<invoke name=\"X\" returntype=\"xml\"><arguments></arguments></invoke>", true, "X", {}},
      {"string with entities",
       "<invoke name=\"StartPlay\" returntype=\"xml\"><arguments><string>a&amp;b&lt;c&gt;&quot;&apos;&#1;&#2;"
       "</string></arguments></invoke>",
       true, "StartPlay", {"a&b<c>\"'\x01\x02"}},
      {"string and number",
       "<invoke name=\"P\" returntype=\"xml\"><arguments><string>s</string><number>12</number></arguments></invoke>",
       true, "P", {"s", "12"}},
      {"raw separators", std::string("<invoke name=\"P\"><arguments><string>a\x01") + "b\x02</string></arguments></invoke>",
       true, "P", {"a\x01" "b\x02"}},
      {"no name", "<invoke name=\"\"></invoke>", false, "", {}},
      {"argument not closed", "<invoke name=\"P\"><arguments><string>abc</arguments></invoke>", false, "", {}},
      {"unknown element", "<invoke name=\"P\"><arguments><object/></arguments></invoke>", false, "", {}},
      {"unknown entity", "<invoke name=\"P\"><arguments><string>&nbsp;</string></arguments></invoke>", false, "", {}},
      {"entity out of range", "<invoke name=\"P\"><arguments><string>&#0;</string></arguments></invoke>", false, "", {}},
      {"trailing bytes", "<invoke name=\"P\"></invoke>x", false, "", {}},
      {"not an invoke", "<string>OK</string>", false, "", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    InvokeRequest request;
    ASSERT_EQ(plat::movies::ParseInvoke(row.text, &request), row.accepted);
    // A refused request has no result to compare.
    if (!row.accepted) continue;
    EXPECT_EQ(request.name, row.function);
    EXPECT_EQ(request.arguments, row.arguments);
  }
}

TEST(MovieInvokeTest, FieldsEndAtTheEndMark) {
  using V = std::vector<std::string>;
  // The literal is split before "640" and "480" because a hex escape takes every hex digit that
  // follows it.
  EXPECT_EQ(plat::movies::SplitFields("rtmp://h/vod\x01lesson\x01" "640\x01" "480\x02"),
            (V{"rtmp://h/vod", "lesson", "640", "480"}));
  EXPECT_EQ(plat::movies::SplitFields("3\x02"), V{"3"});
  // An end mark with nothing before it is one empty field, unlike a missing end mark, which gives
  // no fields.
  EXPECT_EQ(plat::movies::SplitFields("\x02"), V{""});
  // Two separators in a row keep the empty field between them, and both the text and the separator
  // after the end mark are dropped.
  EXPECT_EQ(plat::movies::SplitFields("a\x01\x01" "b\x02tail\x01"), (V{"a", "", "b"}));
  EXPECT_TRUE(plat::movies::SplitFields("a\x01" "b").empty()) << "no end mark";
}

// Host calls are read back with ParseInvoke, so the writer and the reader are held to the same
// form.
TEST(MovieInvokeTest, RepliesAndHostCallsReadBack) {
  EXPECT_EQ(plat::movies::ReplyText("Stream not found: a<b"), "<string>Stream not found: a&lt;b</string>");
  InvokeRequest request;
  ASSERT_TRUE(plat::movies::ParseInvoke(plat::movies::HostCall("PlayTimeInfo", 3), &request));
  EXPECT_EQ(request.name, "PlayTimeInfo");
  // The number was written as a <number> element and comes back as plain text.
  EXPECT_EQ(request.arguments, std::vector<std::string>{"3"});
  ASSERT_TRUE(plat::movies::ParseInvoke(plat::movies::HostCall("PlayStopped"), &request));
  // The same request object is used again: the second parse must replace the argument "3", not add
  // to it.
  EXPECT_TRUE(request.arguments.empty());
}

TEST(MovieInvokeTest, OnlyOurServerAddressFormIsTaken) {
  struct Row {
    const char* text;
    bool accepted;
    const char* host;
    int port;
    const char* app;
  };
  // The first row names no port and expects the default, 1935.
  const Row rows[] = {
      {"rtmp://127.0.0.1/vod", true, "127.0.0.1", 1935, "vod"},
      {"rtmp://stream.local:8080/live", true, "stream.local", 8080, "live"},
      {"rtmp://h:1/a", true, "h", 1, "a"},
      {"rtmp://h:65535/a", true, "h", 65535, "a"},
      {"rtmp://h:0/a", false, "", 0, ""},
      {"rtmp://h:65536/a", false, "", 0, ""},
      {"rtmp://h:/a", false, "", 0, ""},
      {"rtmp://h/", false, "", 0, ""},
      {"rtmp://h/a/b", false, "", 0, ""},
      {"rtmp://h/..", false, "", 0, ""},
      {"rtmp:///a", false, "", 0, ""},
      {"rtmp://u@h/a", false, "", 0, ""},
      {"http://h/a", false, "", 0, ""},
      {"127.0.0.1:1935", false, "", 0, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    // A new object for each row, so the default port is not overwritten by the row before.
    plat::movies::ServerAddress address;
    // An assertion, because the fields below mean something only when the outcome is the expected
    // one.
    ASSERT_EQ(plat::movies::ParseServerAddress(row.text, &address), row.accepted);
    if (!row.accepted) continue;
    EXPECT_EQ(address.host, row.host);
    EXPECT_EQ(address.port, row.port);
    EXPECT_EQ(address.app, row.app);
  }
}

}  // namespace
