// The few HTTP/1.1 requests the movies make of the streaming server besides
// the media itself: the connect probe (HEAD) and small byte ranges (GET).
// One request per connection, loopback or a named host, 5 s time-outs.
#pragma once

#include <cstdint>
#include <string>

namespace plat::movies {

struct HttpAnswer {
  int status = 0;  // 0: no connection or no well-formed answer
  std::uint64_t contentLength = 0;
  std::string body;
};

// `range` empty for none, else "a-b".
HttpAnswer HttpRequest(const std::string& host, int port, const std::string& method, const std::string& path,
                       const std::string& range = "");

}  // namespace plat::movies
