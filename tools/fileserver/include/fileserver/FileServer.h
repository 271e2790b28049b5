// The file server for tests and for trying the suite: speaks the
// file-transfer protocol (plat/fileprotocol.h) on loopback and keeps the
// files under a root folder. One thread per connection; one request at a
// time per connection. Uploads land in a temporary file in the target folder
// that is renamed over the target once the whole file arrived with its CRC.
//
// Sessions in security mode 2 are sealed (plat/filelink.h) when the server
// holds the key pair; without one, or with another pair, they are refused
// (302).
//
// Hooks for tests: sessions can be rejected with a code, replies held back,
// a link dropped in the middle of a transfer, and every request is logged.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace plat::fileproto {
class Link;
}

namespace fileserver {

struct Options {
  std::string address = "127.0.0.1";
  int port = 0;      // 0: any free port (see Port())
  std::string root;  // must exist
  // The key pair of security mode 2 (172 base64 characters each), or empty.
  std::string publicKey;
  std::string privateKey;
};

class FileServer {
 public:
  explicit FileServer(Options options);
  ~FileServer();
  FileServer(const FileServer&) = delete;
  FileServer& operator=(const FileServer&) = delete;

  // Binds and starts accepting; false with the reason in *error.
  bool Start(std::string* error = nullptr);
  // Closes the listener and every connection and joins their threads.
  void Stop();
  int Port() const { return port_; }
  const std::string& Root() const { return options_.root; }

  // Hooks.
  void RejectSessions(std::uint32_t code) { rejectCode_ = code; }
  // While held, no reply leaves the server (requests are still read).
  // Releasing also forgets a HoldRepliesFrom.
  void HoldReplies(bool hold);
  // Holds the replies from the first request whose log line starts with
  // `request` ("RMDIR", "UPLOAD", ...) on.
  void HoldRepliesFrom(const std::string& request);
  // Drops the connection once this many data bytes of one transfer moved (0: never).
  void DropLinkAfter(std::uint64_t bytes) { dropAfter_ = bytes; }
  // Downloads send their first byte changed (the CRC is of the true file).
  void CorruptDownloads(bool corrupt) { corrupt_ = corrupt; }
  // "HELLO", "LIST \a", "UPLOAD \a\b.txt 12", ... in order of arrival.
  std::vector<std::string> RequestLog() const;

 private:
  struct Connection;
  void AcceptLoop();
  void Serve(Connection& connection);
  bool OpenSession(plat::fileproto::Link& link);
  void Log(std::string line);
  void WaitWhileHeld();

  Options options_;
  std::vector<std::uint8_t> keyPair_;  // decoded; empty: no sealed sessions
  int listener_ = -1;
  int port_ = 0;
  std::thread acceptThread_;
  std::atomic<bool> stopping_{false};
  std::atomic<std::uint32_t> rejectCode_{0};
  std::atomic<std::uint64_t> dropAfter_{0};
  std::atomic<bool> corrupt_{false};

  mutable std::mutex lock_;
  std::condition_variable released_;
  bool held_ = false;
  std::string holdFrom_;
  std::vector<std::string> log_;
  std::vector<std::unique_ptr<Connection>> connections_;
};

}  // namespace fileserver
