// The streaming server (see StreamServer.h).
#include "streamserver/StreamServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace streamserver {
namespace {

namespace fs = std::filesystem;

bool SendAll(int fd, const char* data, std::size_t size) {
  std::size_t sent = 0;
  while (sent < size) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error; otherwise SIGPIPE would end
    // the process.
    const ssize_t n = send(fd, data + sent, size - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

std::string Lower(std::string text) {
  // The detour through unsigned char is needed because tolower is undefined for negative values.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  // Text of blanks only must be caught here, as substr would throw on npos.
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A decimal number of at most 18 digits (no sign, nothing else).
bool Decimal(const std::string& text, std::uint64_t* value) {
  // Eighteen digits stay below 2^63, so the sum cannot overflow and later casts to signed types
  // fit.
  if (text.empty() || text.size() > 18) return false;
  std::uint64_t result = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    result = result * 10 + static_cast<std::uint64_t>(c - '0');
  }
  *value = result;
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

const char* Reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 206: return "Partial Content";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 409: return "Conflict";
    case 416: return "Range Not Satisfiable";
    case 503: return "Service Unavailable";
    default: return "Error";
  }
}

// Sends the head only. A caller with a body must send exactly `length` bytes afterwards, and
// `extra` must hold complete lines, each ending in CRLF.
bool Answer(int fd, int status, std::uint64_t length = 0, const std::string& extra = "") {
  const std::string head = "HTTP/1.1 " + std::to_string(status) + " " + Reason(status) +
                           "\r\nContent-Length: " + std::to_string(length) + "\r\n" + extra +
                           "Connection: close\r\n\r\n";
  return SendAll(fd, head.data(), head.size());
}

}  // namespace

bool ParseRequestHead(const std::string& head, RequestHead* out) {
  *out = RequestHead{};
  std::istringstream lines(head);
  std::string line;
  if (!std::getline(lines, line)) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  std::istringstream first(line);
  std::string version, rest;
  // Exactly three words are accepted; a fourth makes the request line malformed.
  if (!(first >> out->method >> out->path >> version) || (first >> rest)) return false;
  if (version != "HTTP/1.1" && version != "HTTP/1.0") return false;
  if (out->path.empty() || out->path[0] != '/') return false;
  // "/app/a.flv?x=1" becomes "/app/a.flv"; without a question mark the whole path is kept.
  out->path = out->path.substr(0, out->path.find('?'));
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) break;
    const auto colon = line.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    const std::string name = Lower(Trim(line.substr(0, colon)));
    const std::string value = Trim(line.substr(colon + 1));
    if (name == "content-length") {
      std::uint64_t length = 0;
      // A repeated Content-Length passes only when it gives the same number.
      if (!Decimal(value, &length) || (out->contentLength && *out->contentLength != length)) return false;
      out->contentLength = length;
    } else if (name == "transfer-encoding") {
      if (Lower(value) != "chunked") return false;
      out->chunked = true;
    } else if (name == "range") {
      // For "bytes=100-199" the dash is at index 9, so the first number is the three characters
      // from index 6 and the last is what follows the dash. "bytes=-500" has no first number and
      // "bytes=0-1,5-6" has more than digits after the dash; both count as bad ranges.
      const std::string lower = Lower(value);
      const auto dash = lower.find('-');
      std::uint64_t first = 0, last = 0;
      if (out->rangeFirst || out->badRange) {
        // A second Range header: not one simple range.
        out->rangeFirst.reset();
        out->rangeLast.reset();
        out->badRange = true;
      } else if (lower.rfind("bytes=", 0) != 0 || dash == std::string::npos || !Decimal(lower.substr(6, dash - 6), &first)) {
        // A bad range does not fail the parse; the request goes on and Read answers it with 416.
        out->badRange = true;
      } else if (dash + 1 == lower.size()) {
        out->rangeFirst = first;
      } else if (Decimal(lower.substr(dash + 1), &last) && last >= first) {
        out->rangeFirst = first;
        out->rangeLast = last;
      } else {
        out->badRange = true;
      }
    }
  }
  // Two statements of where the body ends could disagree, so a head with both is refused.
  return !(out->chunked && out->contentLength);
}

std::vector<std::string> PlainPathComponents(const std::string& path) {
  std::vector<std::string> parts;
  if (path.empty() || path[0] != '/') return {};
  std::string part;
  std::istringstream split(path.substr(1));
  while (std::getline(split, part, '/')) {
    // The leading-dot test covers "..", "." and the temporary files Publish makes. Percent escapes
    // are not decoded here, so a name with one is refused instead of being taken literally.
    if (part.empty() || part[0] == '.' || part.find('\\') != std::string::npos ||
        part.find('\0') != std::string::npos || part.find('%') != std::string::npos)
      return {};
    parts.push_back(part);
  }
  // getline yields no empty last piece, so "/app/" would otherwise pass as "/app".
  if (!path.empty() && path.back() == '/') return {};
  return parts;
}

// Input may be split anywhere, as `line_` and `left_` carry over between calls.
// "5\r\nhello\r\n0\r\n\r\n" goes from Size to Data with 5 left, to DataEnd, back to Size, then to
// Trailer on the zero, and to Done on the empty line. Bytes after that are ignored.
bool ChunkedDecoder::Feed(const char* data, std::size_t size, std::string* out) {
  for (std::size_t i = 0; i < size && state_ != State::Failed && state_ != State::Done;) {
    switch (state_) {
      case State::Size:
      case State::DataEnd:
      case State::Trailer: {
        const char c = data[i++];
        if (c != '\n') {
          // Bounds `line_` when a newline never comes.
          if (line_.size() > 256) state_ = State::Failed;
          line_ += c;
          break;
        }
        if (!line_.empty() && line_.back() == '\r') line_.pop_back();
        if (state_ == State::DataEnd) {
          // Only a line end may follow a chunk's data; other text means the size was wrong.
          state_ = line_.empty() ? State::Size : State::Failed;
        } else if (state_ == State::Trailer) {
          if (line_.empty()) state_ = State::Done;  // the trailer's fields are skipped
        } else {
          // Anything after a semicolon is a chunk extension and is ignored.
          const std::string hex = line_.substr(0, line_.find(';'));
          std::uint64_t value = 0;
          // Fifteen hex digits are 60 bits, so the value cannot overflow.
          bool ok = !hex.empty() && hex.size() <= 15;
          for (char h : hex) {
            const int digit = HexDigit(h);
            if (digit < 0) ok = false;
            else value = value * 16 + static_cast<std::uint64_t>(digit);
          }
          if (!ok) state_ = State::Failed;
          else if (value == 0) state_ = State::Trailer;
          else {
            left_ = value;
            state_ = State::Data;
          }
        }
        line_.clear();
        break;
      }
      case State::Data: {
        // With 5 bytes left and 3 arriving, 3 are copied and 2 stay due, so the state remains Data
        // for the next call.
        const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(left_, size - i));
        out->append(data + i, take);
        i += take;
        left_ -= take;
        if (left_ == 0) state_ = State::DataEnd;
        break;
      }
      default: break;
    }
  }
  return state_ != State::Failed;
}

// The descriptor is closed only after the thread is joined, so its number cannot be reused while
// the thread still works with it.
struct StreamServer::Link {
  int fd;
  std::thread thread;
  std::atomic<bool> done{false};
};

StreamServer::StreamServer(Options options) : options_(std::move(options)) {}
StreamServer::~StreamServer() { Stop(); }

bool StreamServer::Start(std::string* error) {
  std::error_code failed;
  if (options_.root.empty() || !fs::is_directory(options_.root, failed)) {
    if (error) *error = "the root folder does not exist: " + options_.root;
    return false;
  }
  // Tested before a socket is made, so an address outside 127.x.y.z is never bound.
  if (options_.address.rfind("127.", 0) != 0) {
    if (error) *error = "only loopback addresses (127.x.y.z) are served: " + options_.address;
    return false;
  }
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int on = 1;
  // Allows a restart on the same port while connections of an earlier run are still in TIME_WAIT.
  setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(static_cast<std::uint16_t>(options_.port));
  inet_pton(AF_INET, options_.address.c_str(), &local.sin_addr);
  if (bind(listener_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 || listen(listener_, 16) != 0) {
    if (error) *error = options_.address + ":" + std::to_string(options_.port) + ": " + std::strerror(errno);
    close(listener_);
    listener_ = -1;
    return false;
  }
  // Port 0 lets the system choose; the number it chose is read back for Port().
  socklen_t size = sizeof local;
  getsockname(listener_, reinterpret_cast<sockaddr*>(&local), &size);
  port_ = ntohs(local.sin_port);
  stopping_ = false;
  acceptThread_ = std::thread([this] { AcceptLoop(); });
  return true;
}

void StreamServer::Stop() {
  if (listener_ < 0) return;
  stopping_ = true;
  // Wakes the thread blocked in accept. The descriptor is closed only after the join, so accept
  // cannot run on a reused number.
  shutdown(listener_, SHUT_RDWR);
  if (acceptThread_.joinable()) acceptThread_.join();
  close(listener_);
  listener_ = -1;
  std::vector<std::unique_ptr<Link>> links;
  {
    std::lock_guard<std::mutex> hold(lock_);
    // The links are taken out under the lock and joined without it, because Serve takes the same
    // lock and a join while holding it could deadlock.
    links.swap(links_);
  }
  // All are shut down before the first join, so they wind down together and not one after another.
  for (auto& link : links) shutdown(link->fd, SHUT_RDWR);
  for (auto& link : links) {
    if (link->thread.joinable()) link->thread.join();
    close(link->fd);
  }
}

std::vector<std::string> StreamServer::RequestLog() const {
  std::lock_guard<std::mutex> hold(lock_);
  return log_;
}

void StreamServer::AcceptLoop() {
  while (!stopping_) {
    const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR) continue;
      return;
    }
    auto link = std::make_unique<Link>();
    link->fd = fd;
    // Stays valid when the vector grows, since only the owning pointers move.
    Link* raw = link.get();
    std::lock_guard<std::mutex> hold(lock_);
    // Finished links are joined here, so a long-running server keeps no dead threads.
    for (auto it = links_.begin(); it != links_.end();) {
      // `done` is the thread's last step and it takes no lock after it, so joining with `lock_`
      // held is brief and cannot deadlock.
      if ((*it)->done) {
        (*it)->thread.join();
        close((*it)->fd);
        it = links_.erase(it);
      } else {
        ++it;
      }
    }
    raw->thread = std::thread([this, raw] {
      Serve(*raw);
      // Tells the client that the answer is over, although the descriptor stays open until the
      // link is reaped by a later accept or by Stop.
      shutdown(raw->fd, SHUT_WR);
      raw->done = true;
    });
    links_.push_back(std::move(link));
  }
}

void StreamServer::Serve(Link& link) {
  std::string bytes;
  char chunk[4096];
  std::size_t end;
  while ((end = bytes.find("\r\n\r\n")) == std::string::npos) {
    // Checked before each read, so the buffer passes the limit by at most one read of 4096 bytes.
    if (bytes.size() > kMaxHeadBytes) {
      Answer(link.fd, 400);
      return;
    }
    const ssize_t n = recv(link.fd, chunk, sizeof chunk, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.append(chunk, static_cast<std::size_t>(n));
  }
  RequestHead head;
  // The two extra characters keep the line end of the last header and leave out the blank line.
  const bool parsed = ParseRequestHead(bytes.substr(0, end + 2), &head);
  {
    // Logged before the result is checked, so malformed and refused requests appear too.
    std::lock_guard<std::mutex> hold(lock_);
    log_.push_back(head.method + " " + head.path);
  }
  if (!parsed) {
    Answer(link.fd, 400);
    return;
  }
  if (const int refuse = refuse_) {
    Answer(link.fd, refuse);
    return;
  }
  const std::vector<std::string> parts = PlainPathComponents(head.path);
  if (parts.empty()) {
    Answer(link.fd, 400);
    return;
  }
  if (head.method == "POST") {
    // Body bytes that arrived with the head start after the four characters of the blank line;
    // they must be passed on or the stream would lose its beginning.
    Publish(link.fd, head, parts, bytes.substr(end + 4));
  } else if (head.method == "GET" || head.method == "HEAD") {
    Read(link.fd, head, parts);
  } else {
    Answer(link.fd, 405);
  }
}

void StreamServer::Publish(int fd, const RequestHead& head, const std::vector<std::string>& parts,
                           std::string pending) {
  // Without a length or chunks there is no telling a whole body from one cut short.
  if (parts.size() != 2 || (!head.chunked && !head.contentLength)) {
    Answer(fd, 400);
    return;
  }
  const fs::path folder = fs::path(options_.root) / parts[0];
  const fs::path target = folder / (parts[1] + ".flv");
  fs::path temporary;
  {
    std::lock_guard<std::mutex> hold(lock_);
    // The insert tests and reserves the name in one locked step; it is given back at the end of
    // this method.
    if (!publishing_.insert(target.string()).second) {
      Answer(fd, 409);
      return;
    }
    // The leading dot keeps the file out of reach of requests, and the number keeps attempts
    // apart. Being in the target's folder lets the rename stay on one file system.
    temporary = folder / ("." + parts[1] + ".publishing-" + std::to_string(++nextTemporary_));
  }
  std::error_code failed;
  // A failure here shows when the temporary file cannot be opened, which makes `ok` false.
  fs::create_directories(folder, failed);
  bool whole = false;
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    ChunkedDecoder decoder;
    std::uint64_t left = head.contentLength.value_or(0);
    std::string data;
    // With a Content-Length, surplus bytes are left out: if 10 are due and 12 arrive, 10 are
    // written. False means broken chunks or a failed write.
    auto take = [&](const char* bytes, std::size_t size) {
      data.clear();
      if (head.chunked) {
        if (!decoder.Feed(bytes, size, &data)) return false;
      } else {
        const std::size_t use = static_cast<std::size_t>(std::min<std::uint64_t>(left, size));
        data.assign(bytes, use);
        left -= use;
      }
      out.write(data.data(), static_cast<std::streamsize>(data.size()));
      return static_cast<bool>(out);
    };
    // The body may already be complete here, and then the loop does not run; a Content-Length of 0
    // stores an empty file.
    bool ok = out && take(pending.data(), pending.size());
    char chunk[65536];
    while (ok && !(head.chunked ? decoder.Done() : left == 0)) {
      const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
      if (n < 0 && errno == EINTR) continue;
      // The publisher closed early or the link failed; the end test below then finds the body
      // incomplete.
      if (n <= 0) break;
      ok = take(chunk, static_cast<std::size_t>(n));
    }
    // Closed before the final check so that an error in writing out the last buffered bytes counts
    // as well.
    out.close();
    whole = ok && out && (head.chunked ? decoder.Done() : left == 0);
  }
  if (whole) fs::rename(temporary, target, failed);
  if (!whole || failed) fs::remove(temporary, failed);
  {
    // Released only after the rename or removal, so the next publisher of this name cannot overlap
    // with it.
    std::lock_guard<std::mutex> hold(lock_);
    publishing_.erase(target.string());
  }
  Answer(fd, whole ? 201 : 400);
}

void StreamServer::Read(int fd, const RequestHead& head, const std::vector<std::string>& parts) {
  const fs::path path = [&] {
    fs::path p = options_.root;
    for (const std::string& part : parts) p /= part;
    return p;
  }();
  std::error_code failed;
  if (head.method == "HEAD") {
    if (fs::is_directory(path, failed)) Answer(fd, 200);
    else if (fs::is_regular_file(path, failed)) Answer(fd, 200, fs::file_size(path, failed));
    else Answer(fd, 404);
    return;
  }
  std::ifstream in(path, std::ios::binary);
  // The type is tested too, because opening a directory as a stream can succeed on Linux.
  if (!fs::is_regular_file(path, failed) || !in) {
    Answer(fd, 404);
    return;
  }
  const std::uint64_t size = fs::file_size(path, failed);
  // The size test keeps an empty file from wrapping `size - 1` to a huge number.
  std::uint64_t first = 0, last = size ? size - 1 : 0;
  int status = 200;
  std::string extra;
  if (head.badRange) {
    Answer(fd, 416, 0, "Content-Range: bytes */" + std::to_string(size) + "\r\n");
    return;
  }
  if (head.rangeFirst) {
    // Also catches every range on an empty file, so the subtraction below cannot wrap.
    if (*head.rangeFirst >= size) {
      Answer(fd, 416, 0, "Content-Range: bytes */" + std::to_string(size) + "\r\n");
      return;
    }
    first = *head.rangeFirst;
    // An end past the file is cut back: for 1000 bytes, "900-1999" becomes 900 to 999, a length of
    // 100.
    last = std::min(head.rangeLast.value_or(size - 1), size - 1);
    status = 206;
    extra = "Content-Range: bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" +
            std::to_string(size) + "\r\n";
  }
  const std::uint64_t length = size ? last - first + 1 : 0;
  if (!Answer(fd, status, length, extra + "Content-Type: video/x-flv\r\nAccept-Ranges: bytes\r\n")) return;
  in.seekg(static_cast<std::streamoff>(first));
  std::uint64_t sent = 0;
  char chunk[16384];
  // Testing `stopping_` for each piece lets Stop finish without waiting for a long file.
  while (sent < length && !stopping_) {
    // Read anew for each piece, so a test can change it during a transfer.
    const std::int64_t drop = dropAfter_;
    if (drop >= 0 && sent >= static_cast<std::uint64_t>(drop)) return;
    std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof chunk, length - sent));
    // With a drop after 20000 bytes, the pieces are 16384 and 3616, then the method returns. The
    // head has already promised the full length, so the player sees a body cut short.
    if (drop >= 0) want = static_cast<std::size_t>(std::min<std::uint64_t>(want, static_cast<std::uint64_t>(drop) - sent));
    if (!in.read(chunk, static_cast<std::streamsize>(want))) return;
    if (!SendAll(fd, chunk, want)) return;
    sent += want;
    // At 100 ms per KiB a full 16384-byte piece waits 1601 ms; the added 1 keeps small pieces from
    // rounding down to no delay.
    if (const int slow = slowMs_) std::this_thread::sleep_for(std::chrono::milliseconds(slow * static_cast<int>(want) / 1024 + 1));
  }
}

}  // namespace streamserver
