// Reading HTTP/1.1 requests from the bytes of a connection: request line,
// headers up to 64 KiB, a body of Content-Length bytes (at most 64 MiB;
// chunked bodies are not taken). Feed() takes what arrived; Next() gives the
// whole requests in order; once the bytes are malformed the reader stays
// failed and the connection is closed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace deskgateway {

constexpr size_t kMaxHeaderBytes = 64 * 1024;
constexpr size_t kMaxBodyBytes = 64 * 1024 * 1024;

struct HttpRequest {
  std::string method;
  std::string path;
  bool keepAlive = true;  // HTTP/1.1 unless "Connection: close"
  std::vector<std::uint8_t> body;
};

class HttpRequestReader {
 public:
  bool Feed(const void* data, size_t size);
  std::optional<HttpRequest> Next();
  bool Failed() const { return failed_; }

 private:
  bool ParseHead(size_t headEnd);

  std::string buffer_;
  bool failed_ = false;
  bool haveHead_ = false;
  HttpRequest pending_;
  size_t bodyBytes_ = 0;
};

}  // namespace deskgateway
