// The web server for update files, for tests and for trying the suite:
// serves the files under a root folder over HTTP on loopback. A missing file
// gets status 404 with a page that says "Not Found" (as the launchers expect
// of the organiser's server). One thread per connection, one request each.
//
// A request in absolute form ("GET http://host/path", as a client that uses
// the server as its proxy sends it) is served from the path and logged whole.
//
// Hooks for tests: a stall (the answer stops after a number of body bytes
// until released) and an abort (the connection is closed after a number of
// body bytes), and a log of every requested path.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace webserver {

struct Options {
  std::string address = "127.0.0.1";  // loopback only
  int port = 0;                        // 0: any free port (see Port())
  std::string root;                    // must exist
};

class WebServer {
 public:
  explicit WebServer(Options options);
  ~WebServer();
  WebServer(const WebServer&) = delete;
  WebServer& operator=(const WebServer&) = delete;

  bool Start(std::string* error = nullptr);
  void Stop();
  int Port() const { return port_; }
  const std::string& Root() const { return options_.root; }

  // Every later answer stops after `bytes` body bytes until ReleaseStall.
  void StallAfter(std::int64_t bytes);
  void ReleaseStall();
  // Every later answer's connection is closed after `bytes` body bytes (-1: never).
  void AbortAfter(std::int64_t bytes) { abortAfter_ = bytes; }
  // "/Admintool/software/setup.zip", ... in order of arrival.
  std::vector<std::string> RequestLog() const;

 private:
  struct Link;
  void AcceptLoop();
  void Serve(Link& link);
  bool SendBody(int fd, const std::string& body);

  Options options_;
  int listener_ = -1;
  int port_ = 0;
  std::thread acceptThread_;
  std::atomic<bool> stopping_{false};
  std::atomic<std::int64_t> abortAfter_{-1};

  mutable std::mutex lock_;
  std::condition_variable released_;
  std::int64_t stallAfter_ = -1;
  std::vector<std::string> log_;
  std::vector<std::unique_ptr<Link>> links_;
};

// The file under `root` that a request path names: percent-decoded, split at
// '/', with no empty, "." or ".." component and no backslash. Empty when the
// path is refused.
std::string FileForRequestPath(const std::string& root, const std::string& path);

}  // namespace webserver
