/*
 * Runs InternetSession against a local test server: a URL is opened, then status, length and body
 * are read from the file it returns. ReadAll loops on Read until the count is zero or negative.
 * The tests also cover a body of unannounced length, refused URLs and a port with no server.
 */
#include "plat/inetsession.h"

#include <gtest/gtest.h>

#include <string>

#include "plat/testhttp.h"

namespace {

// Reads the whole body in blocks of `block` bytes; the sizes of the reads go to `sizes`.
std::string ReadAll(plat::InternetFile& file, std::size_t block, std::vector<long>* sizes = nullptr) {
  std::string body;
  std::string buffer(block, '\0');
  for (;;) {
    const long count = file.Read(buffer.data(), block);
    // The last count is recorded before the loop ends, so a caller can tell a normal end, 0, from
    // a negative result.
    if (sizes) sizes->push_back(count);
    if (count <= 0) break;
    body.append(buffer.data(), count);
  }
  return body;
}

TEST(InternetSession, ReadsStatusLengthAndBodyInBlocks) {
  plat::TestHttpServer server;
  const std::string picture(10000, 'p');
  server.Set("/logo.bmp", {200, "image/bmp", picture});
  server.Set("/missing.bmp", {404, "text/html", "<html>Not Found</html>"});
  server.Set("/broken.bmp", {500, "text/html", "<html>oops</html>"});
  plat::InternetSession session;

  struct Row {
    const char* path;
    int status;
    std::string body;
  };
  for (const Row& row : {Row{"/logo.bmp", 200, picture}, Row{"/missing.bmp", 404, "<html>Not Found</html>"},
                         Row{"/broken.bmp", 500, "<html>oops</html>"}}) {
    SCOPED_TRACE(row.path);
    auto file = session.OpenUrl(server.Url(row.path));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->StatusCode(), row.status);
    EXPECT_EQ(file->ContentLength(), static_cast<std::int64_t>(row.body.size()));
    std::vector<long> sizes;
    EXPECT_EQ(ReadAll(*file, 4094, &sizes), row.body);
    // The 10,000 byte picture reads as 4094, 4094, 1812, 0; the last two are not full blocks.
    // Adding 2 to i, rather than subtracting it from the unsigned size, avoids wrapping on a short
    // list.
    for (std::size_t i = 0; i + 2 < sizes.size(); ++i) EXPECT_EQ(sizes[i], 4094) << i;
    EXPECT_EQ(sizes.back(), 0);
  }
}

TEST(InternetSession, UnknownLengthReadsToTheEnd) {
  plat::TestHttpServer server;
  plat::TestHttpServer::Response response{200, "image/bmp", std::string(5000, 'q')};
  response.sendLength = false;
  server.Set("/a", response);
  // The session is a temporary destroyed at the end of this statement, so the file must stay
  // readable without it.
  auto file = plat::InternetSession().OpenUrl(server.Url("/a"));
  ASSERT_TRUE(file);
  EXPECT_EQ(file->ContentLength(), -1);
  EXPECT_EQ(ReadAll(*file, 4094).size(), 5000u);
}

TEST(InternetSession, RefusesOtherSchemesAndDeadServers) {
  plat::InternetSession session;
  std::string error;
  for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/x", "", "127.0.0.1/x"}) {
    EXPECT_FALSE(session.OpenUrl(url, &error)) << url;
    EXPECT_FALSE(error.empty());
  }
  int port = 0;
  {
    // Leaving the block destroys the server, which gives a port number that was real but no longer
    // answers.
    plat::TestHttpServer gone;
    port = gone.Port();
  }
  EXPECT_FALSE(session.OpenUrl("http://127.0.0.1:" + std::to_string(port) + "/x", &error));
}

}  // namespace
