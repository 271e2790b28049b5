// The streaming server over loopback: publishing (whole bodies and chunked,
// the second publisher of a name refused, a cut body leaving nothing),
// reading with ranges, the connect probe, plain names only, and the readers
// of request heads and chunked bodies.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "streamserver/StreamServer.h"

namespace {

namespace fs = std::filesystem;
using streamserver::ChunkedDecoder;
using streamserver::ParseRequestHead;
using streamserver::RequestHead;

// Each test gets its own running server on a folder that holds one empty subfolder, app. Requests
// travel over real loopback sockets, and the tests compare the reply text with what lies on disk
// under root_.
class StreamServerTest : public testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run side by side out of each other's folder. Tests
    // within one process share the path, so TearDown has to empty it before the next one starts.
    root_ = fs::temp_directory_path() / ("streamserver_test_" + std::to_string(::getpid()));
    fs::create_directories(root_ / "app");
    server_ = std::make_unique<streamserver::StreamServer>(streamserver::Options{.root = root_.string()});
    // A fatal failure here skips the test body, while TearDown still runs.
    ASSERT_TRUE(server_->Start());
  }
  void TearDown() override {
    // The server stops before its folder goes, so nothing is still being served or written while
    // the tree is removed.
    server_->Stop();
    fs::remove_all(root_);
  }
  // The caller owns the returned descriptor; passing it to ReadAll is what closes it. A failed
  // connect is reported with EXPECT because ASSERT cannot be used in a function that returns a
  // value.
  int Connect() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(server_->Port()));
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    return fd;
  }
  static void SendText(int fd, const std::string& text) {
    // MSG_NOSIGNAL turns a send to a closed link into an error result; otherwise SIGPIPE would end
    // the whole test program. ASSERT leaves just this helper, so the calling test goes on.
    ASSERT_EQ(send(fd, text.data(), text.size(), MSG_NOSIGNAL), static_cast<ssize_t>(text.size()));
  }
  // Reads until the server closes the link, so it relies on one reply per connection. A receive
  // error also ends the loop, and the caller then gets the bytes that arrived before it.
  static std::string ReadAll(int fd) {
    std::string reply;
    char chunk[4096];
    for (ssize_t n; (n = recv(fd, chunk, sizeof chunk, 0)) > 0;) reply.append(chunk, static_cast<std::size_t>(n));
    close(fd);
    return reply;
  }
  std::string Exchange(const std::string& request) {
    const int fd = Connect();
    SendText(fd, request);
    return ReadAll(fd);
  }
  // With no line end in the reply, find gives npos and the whole text is returned, so an empty
  // reply compares as an empty status.
  static std::string Status(const std::string& reply) { return reply.substr(0, reply.find("\r\n")); }
  static std::string Body(const std::string& reply) {
    const auto end = reply.find("\r\n\r\n");
    // The 4 skips the blank line's "\r\n\r\n". A missing head and an empty body both come back as
    // "".
    return end == std::string::npos ? "" : reply.substr(end + 4);
  }
  static std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path root_;
  std::unique_ptr<streamserver::StreamServer> server_;
};

TEST_F(StreamServerTest, APublishedStreamIsReadBackWholeAndByRanges) {
  // The sizes behind the ranges below: 4 bytes of start, 5000 of x at offsets 4 to 5003, and "end"
  // at 5004 to 5006, 5007 in all.
  const std::string body = "FLV\x01" + std::string(5000, 'x') + "end";
  EXPECT_EQ(Status(Exchange("POST /app/lesson HTTP/1.1\r\nContent-Length: " + std::to_string(body.size()) +
                            "\r\n\r\n" + body)),
            "HTTP/1.1 201 Created");
  // The publisher names the stream without an extension; the stored file, and the name readers ask
  // for, end in .flv.
  EXPECT_EQ(ReadFile(root_ / "app" / "lesson.flv"), body);

  const std::string whole = Exchange("GET /app/lesson.flv HTTP/1.1\r\n\r\n");
  EXPECT_EQ(Status(whole), "HTTP/1.1 200 OK");
  EXPECT_EQ(Body(whole), body);
  // Both ends of a range count, so 4-9 is six bytes, all of them x.
  const std::string part = Exchange("GET /app/lesson.flv HTTP/1.1\r\nRange: bytes=4-9\r\n\r\n");
  EXPECT_EQ(Status(part), "HTTP/1.1 206 Partial Content");
  EXPECT_NE(part.find("Content-Range: bytes 4-9/5007"), std::string::npos);
  EXPECT_EQ(Body(part), "xxxxxx");
  EXPECT_EQ(Body(Exchange("GET /app/lesson.flv HTTP/1.1\r\nRange: bytes=5004-\r\n\r\n")), "end");
  // Offset 5007 is the first one past the last byte, 5006, so no byte can satisfy the range.
  EXPECT_EQ(Status(Exchange("GET /app/lesson.flv HTTP/1.1\r\nRange: bytes=5007-\r\n\r\n")),
            "HTTP/1.1 416 Range Not Satisfiable");
  // A HEAD on the folder is the connect probe: 200 when the folder exists under the root, 404 for
  // other, which does not.
  EXPECT_EQ(Status(Exchange("HEAD /app HTTP/1.1\r\n\r\n")), "HTTP/1.1 200 OK");
  EXPECT_NE(Exchange("HEAD /app/lesson.flv HTTP/1.1\r\n\r\n").find("Content-Length: 5007"), std::string::npos);
  EXPECT_EQ(Status(Exchange("HEAD /other HTTP/1.1\r\n\r\n")), "HTTP/1.1 404 Not Found");
  EXPECT_EQ(server_->RequestLog().front(), "POST /app/lesson");
}

TEST_F(StreamServerTest, AChunkedPublishIsStoredWhenItsLastChunkArrives) {
  const int fd = Connect();
  // The body stops after its first chunk and the link stays open, which holds the publish in
  // progress until the rest is sent below.
  SendText(fd, "POST /app/live HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n");
  // While the first publisher posts, the name is taken, and nothing is served
  // under it: the temporary file is hidden.
  // (The temporary file appears once the name is taken.)
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Without this wait the second POST could reach the server before the first had taken the name.
  // Passing the deadline just ends the loop; the expectations that follow then judge the state.
  while (fs::is_empty(root_ / "app") && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  // This request is complete and well formed, so the name in use is the reason for the 409.
  EXPECT_EQ(Status(Exchange("POST /app/live HTTP/1.1\r\nContent-Length: 1\r\n\r\nz")), "HTTP/1.1 409 Conflict");
  EXPECT_EQ(Status(Exchange("GET /app/live.flv HTTP/1.1\r\n\r\n")), "HTTP/1.1 404 Not Found");
  // The temporary file's real name is read from the disk and asked for; the answer is 400, a
  // refused name, and not the 404 of a missing file.
  for (const auto& entry : fs::directory_iterator(root_ / "app"))
    EXPECT_EQ(Status(Exchange("GET /app/" + entry.path().filename().string() + " HTTP/1.1\r\n\r\n")),
              "HTTP/1.1 400 Bad Request");
  // " world" with its leading space is 6 bytes, and the chunk of size 0 ends the body.
  SendText(fd, "6\r\n world\r\n0\r\n\r\n");
  EXPECT_EQ(Status(ReadAll(fd)), "HTTP/1.1 201 Created");
  EXPECT_EQ(ReadFile(root_ / "app" / "live.flv"), "hello world");
}

TEST_F(StreamServerTest, ABodyCutShortLeavesNothing) {
  const int fd = Connect();
  // Eleven of the announced 100 bytes are sent.
  SendText(fd, "POST /app/cut HTTP/1.1\r\nContent-Length: 100\r\n\r\nonly a part");
  // Closing just the sending side tells the server that no more bytes will come, while the reply
  // can still be read on the same descriptor.
  shutdown(fd, SHUT_WR);
  EXPECT_EQ(Status(ReadAll(fd)), "HTTP/1.1 400 Bad Request");
  // Neither the final file nor a temporary one may stay behind.
  EXPECT_TRUE(fs::is_empty(root_ / "app"));
}

TEST_F(StreamServerTest, NamesThatAreNotPlainAndOtherRequestsAreRefused) {
  struct Row {
    std::string request;
    std::string status;
  };
  // The escaped slash is refused like a plain "..", and a POST needs a single name in the folder
  // as well as a stated body length.
  const Row rows[] = {
      {"GET /../x HTTP/1.1\r\n\r\n", "400 Bad Request"},
      {"GET /app/..%2Fx HTTP/1.1\r\n\r\n", "400 Bad Request"},
      {"GET /app\\x HTTP/1.1\r\n\r\n", "400 Bad Request"},
      {"GET /app/ HTTP/1.1\r\n\r\n", "400 Bad Request"},
      {"POST /app/a/b HTTP/1.1\r\nContent-Length: 0\r\n\r\n", "400 Bad Request"},
      {"POST /app/a HTTP/1.1\r\n\r\n", "400 Bad Request"},
      {"DELETE /app/a HTTP/1.1\r\n\r\n", "405 Method Not Allowed"},
      {"GET /app/missing.flv HTTP/1.1\r\n\r\n", "404 Not Found"},
      {"nonsense\r\n\r\n", "400 Bad Request"},
  };
  for (const Row& row : rows) EXPECT_EQ(Status(Exchange(row.request)), "HTTP/1.1 " + row.status) << row.request;
  // The same probe gets 200 in the first test, so the 503 comes from this setting alone.
  server_->RefuseWith(503);
  EXPECT_EQ(Status(Exchange("HEAD /app HTTP/1.1\r\n\r\n")), "HTTP/1.1 503 Service Unavailable");
}

TEST_F(StreamServerTest, ADroppedReadEndsAfterItsBytes) {
  // The unnamed stream is destroyed at the end of this statement, so the file is flushed and
  // closed before the request reads it.
  std::ofstream(root_ / "app" / "long.flv", std::ios::binary) << std::string(100000, 'v');
  server_->DropAfter(1000);
  const std::string reply = Exchange("GET /app/long.flv HTTP/1.1\r\n\r\n");
  EXPECT_NE(reply.find("Content-Length: 100000"), std::string::npos);
  // The head still announces 100000 bytes; the limit of 1000 counts body bytes and leaves the head
  // out.
  EXPECT_EQ(Body(reply).size(), 1000u);
}

TEST(StreamRequestHead, ReadsTheHeadersThatMatter) {
  RequestHead head;
  // The parser gets the head without its closing blank line. The query is cut from the path, and
  // the header name and the unit match in either case.
  ASSERT_TRUE(ParseRequestHead("GET /app/x.flv?t=1 HTTP/1.1\r\nrange: Bytes=10-20\r\nHost: h\r\n", &head));
  EXPECT_EQ(head.path, "/app/x.flv");
  EXPECT_EQ(head.rangeFirst, 10u);
  EXPECT_EQ(head.rangeLast, 20u);
  // A bad range does not fail the parse: the call returns true and sets badRange. The same head
  // object is reused throughout.
  ASSERT_TRUE(ParseRequestHead("GET /a HTTP/1.1\r\nRange: bytes=20-10\r\n", &head));
  EXPECT_TRUE(head.badRange);
  ASSERT_TRUE(ParseRequestHead("GET /a HTTP/1.1\r\nRange: bytes=0-1,5-6\r\n", &head));
  EXPECT_TRUE(head.badRange);
  ASSERT_TRUE(ParseRequestHead("GET /a HTTP/1.1\r\nRange: bytes=10-20\r\nRange: bytes=30-\r\n", &head));
  EXPECT_TRUE(head.badRange);
  // The first of the two ranges was valid by itself, yet it must not remain once the second makes
  // the pair bad.
  EXPECT_FALSE(head.rangeFirst);
  // Unlike a bad range, unclear body framing fails the whole head: two lengths that differ, a
  // negative one, an unknown coding, or a length beside chunked.
  EXPECT_FALSE(ParseRequestHead("POST /a HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: 6\r\n", &head));
  EXPECT_FALSE(ParseRequestHead("POST /a HTTP/1.1\r\nContent-Length: -5\r\n", &head));
  EXPECT_FALSE(ParseRequestHead("POST /a HTTP/1.1\r\nTransfer-Encoding: gzip\r\n", &head));
  EXPECT_FALSE(ParseRequestHead("POST /a HTTP/1.1\r\nTransfer-Encoding: chunked\r\nContent-Length: 5\r\n", &head));
  EXPECT_FALSE(ParseRequestHead("GET a HTTP/1.1\r\n", &head));
  EXPECT_FALSE(ParseRequestHead("GET /a HTTP/2\r\n", &head));
  EXPECT_FALSE(ParseRequestHead("GET /a HTTP/1.1\r\nno colon\r\n", &head));
}

TEST(StreamChunkedBody, DecodesPiecesAndRefusesBrokenEncodings) {
  const std::string encoded = "4;ext=1\r\nWiki\r\n5\r\npedia\r\n0\r\nTrailer: x\r\n\r\n";
  ChunkedDecoder decoder;
  std::string out;
  // Feeding one byte at a time makes the decoder carry its state over every possible cut, within a
  // size line, an extension, the data and the trailer.
  for (char c : encoded) ASSERT_TRUE(decoder.Feed(&c, 1, &out));
  EXPECT_TRUE(decoder.Done());
  EXPECT_EQ(out, "Wikipedia");
  // The three faults are a size that is not hexadecimal, a fifth byte where the 4-byte chunk's
  // line end belongs, and a size of 16 hexadecimal digits, which is 2 to the power of 60.
  for (const char* broken : {"zz\r\n", "4\r\nWikiX\r\n", "1000000000000000\r\n"}) {
    ChunkedDecoder bad;
    std::string ignored;
    EXPECT_FALSE(bad.Feed(broken, std::strlen(broken), &ignored)) << broken;
    EXPECT_TRUE(bad.Failed());
  }
}

}  // namespace
