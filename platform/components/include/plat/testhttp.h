// A small HTTP/1.1 server on 127.0.0.1 (port chosen by the system) for tests
// of downloads and browser views. One thread per connection; every response
// closes its connection.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace plat {

class TestHttpServer {
 public:
  struct Response {
    Response(int status_ = 200, std::string contentType_ = "text/html", std::string body_ = "",
             std::vector<std::string> headers_ = {})
        : status(status_), contentType(std::move(contentType_)), body(std::move(body_)), headers(std::move(headers_)) {}
    int status = 200;
    std::string contentType = "text/html";
    std::string body;
    // Extra header lines ("Location: /x").
    std::vector<std::string> headers;
    // Without a length header the body runs to the end of the connection.
    bool sendLength = true;
    // Sends this many body bytes, then holds the connection open until the
    // client goes away or the server stops.
    std::size_t stallAfter = std::string::npos;
  };

  TestHttpServer();
  ~TestHttpServer();
  TestHttpServer(const TestHttpServer&) = delete;
  TestHttpServer& operator=(const TestHttpServer&) = delete;

  void Set(const std::string& path, Response response);
  void SetPage(const std::string& path, const std::string& html) { Set(path, Response{200, "text/html", html}); }
  int Port() const { return port_; }
  // "http://127.0.0.1:<port><path>"
  std::string Url(const std::string& path) const;
  // Paths asked for so far, in order.
  std::vector<std::string> Requests() const;

 private:
  void AcceptLoop();
  void Serve(int client);

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::map<std::string, Response> routes_;
  std::vector<std::string> requests_;
  std::vector<std::thread> workers_;
  std::vector<int> clients_;
  std::thread acceptor_;
};

}  // namespace plat
