// The streaming server for recordings and live streams, for tests and for
// trying the suite: publishers post a stream, players read it back, over
// HTTP/1.1 on loopback. State is the files under a root folder.
//
// Requests (one per connection; "Connection: close" is always answered):
//   POST /<app>/<stream>   the body (Content-Length or chunked) becomes
//                          <root>/<app>/<stream>.flv, written to a hidden
//                          temporary file and renamed when the body is whole;
//                          a body cut short leaves nothing. 201 when stored;
//                          409 while another publisher posts the same name.
//   GET  /<app>/<file>     the file, 200, or with "Range: bytes=a-b" / "a-"
//                          206 with Content-Range; 416 for a range past the
//                          end; 404 when missing. Temporary files are never
//                          served.
//   HEAD /<app>[/<file>]   the connect probe: 200 for an existing folder or
//                          file (with its Content-Length), else 404.
// Every path component must be a plain name (no separator, "..", ".", NUL,
// backslash, or leading dot), else 400. Other methods get 405.
//
// Hooks for tests: refuse every request with a status, drop a GET's
// connection after a number of body bytes, slow every body down, and a log
// of "<METHOD> <path>" lines.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace streamserver {

constexpr std::size_t kMaxHeadBytes = 16 * 1024;

struct RequestHead {
  std::string method;
  std::string path;  // as sent, without a query
  std::optional<std::uint64_t> contentLength;
  bool chunked = false;
  // "bytes=a-b" or "bytes=a-": first and last (last absent: to the end).
  std::optional<std::uint64_t> rangeFirst, rangeLast;
  bool badRange = false;  // a Range header that is not one simple byte range
};

// Reads a request head (up to and without the blank line). False when it is
// not a well-formed HTTP/1.x request head.
bool ParseRequestHead(const std::string& head, RequestHead* out);

// The components of a request path when each is a plain name; empty when not.
std::vector<std::string> PlainPathComponents(const std::string& path);

// Decodes a chunked body as its bytes arrive. Feed returns false once the
// encoding is broken (the decoder stays failed); Done once the last chunk and
// its trailer arrived.
class ChunkedDecoder {
 public:
  bool Feed(const char* data, std::size_t size, std::string* out);
  bool Done() const { return state_ == State::Done; }
  bool Failed() const { return state_ == State::Failed; }

 private:
  enum class State { Size, Data, DataEnd, Trailer, Done, Failed };
  State state_ = State::Size;
  std::string line_;
  std::uint64_t left_ = 0;
};

struct Options {
  std::string address = "127.0.0.1";  // loopback only
  int port = 0;                        // 0: any free port (see Port())
  std::string root;                    // must exist
};

class StreamServer {
 public:
  explicit StreamServer(Options options);
  ~StreamServer();
  StreamServer(const StreamServer&) = delete;
  StreamServer& operator=(const StreamServer&) = delete;

  bool Start(std::string* error = nullptr);
  void Stop();
  int Port() const { return port_; }

  void RefuseWith(int status) { refuse_ = status; }  // 0: serve again
  void DropAfter(std::int64_t bytes) { dropAfter_ = bytes; }  // -1: never
  void SlowBy(int millisecondsPerKiB) { slowMs_ = millisecondsPerKiB; }
  std::vector<std::string> RequestLog() const;

 private:
  struct Link;
  void AcceptLoop();
  void Serve(Link& link);
  void Publish(int fd, const RequestHead& head, const std::vector<std::string>& parts, std::string pending);
  void Read(int fd, const RequestHead& head, const std::vector<std::string>& parts);

  Options options_;
  int listener_ = -1;
  int port_ = 0;
  std::thread acceptThread_;
  std::atomic<bool> stopping_{false};
  std::atomic<int> refuse_{0};
  std::atomic<std::int64_t> dropAfter_{-1};
  std::atomic<int> slowMs_{0};
  mutable std::mutex lock_;
  std::vector<std::string> log_;
  std::set<std::string> publishing_;
  std::vector<std::unique_ptr<Link>> links_;
  std::uint64_t nextTemporary_ = 0;
};

}  // namespace streamserver
