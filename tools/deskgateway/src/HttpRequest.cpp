// HTTP/1.1 request reader of the gateway.
#include "deskgateway/HttpRequest.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace deskgateway {

namespace {

// The unsigned char parameter matters: tolower is undefined for negative values, which a plain
// char above 127 can become.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

// Looks for a head only while none is pending; after that the bytes are body and simply pile up
// until Next takes them. The size limit is also checked before the blank line arrives, so an
// endless head cannot grow the buffer without bound.
bool HttpRequestReader::Feed(const void* data, size_t size) {
  if (failed_) return false;
  buffer_.append(static_cast<const char*>(data), size);
  if (!haveHead_) {
    const size_t headEnd = buffer_.find("\r\n\r\n");
    if (headEnd == std::string::npos) {
      if (buffer_.size() > kMaxHeaderBytes) failed_ = true;
      return !failed_;
    }
    if (headEnd > kMaxHeaderBytes || !ParseHead(headEnd)) {
      failed_ = true;
      return false;
    }
  }
  return true;
}

// Removes the head and its blank line from the buffer first, leaving the body at the front. For
// "POST /a/desk/recv HTTP/1.1" the spaces are at 4 and 17, so the path is the 12 characters from
// 5.
bool HttpRequestReader::ParseHead(size_t headEnd) {
  const std::string head = buffer_.substr(0, headEnd);
  buffer_.erase(0, headEnd + 4);
  size_t lineEnd = head.find("\r\n");
  const std::string requestLine = head.substr(0, lineEnd);
  const size_t firstSpace = requestLine.find(' ');
  const size_t secondSpace = requestLine.find(' ', firstSpace == std::string::npos ? 0 : firstSpace + 1);
  if (firstSpace == std::string::npos || secondSpace == std::string::npos) return false;
  pending_ = HttpRequest{};
  pending_.method = requestLine.substr(0, firstSpace);
  pending_.path = requestLine.substr(firstSpace + 1, secondSpace - firstSpace - 1);
  const std::string version = requestLine.substr(secondSpace + 1);
  if (pending_.method.empty() || pending_.path.empty() || version.rfind("HTTP/1.", 0) != 0) return false;
  // Other 1.x versions, such as HTTP/1.0, close by default; a Connection header below can change
  // either default.
  pending_.keepAlive = version == "HTTP/1.1";
  bodyBytes_ = 0;
  while (lineEnd != std::string::npos) {
    const size_t start = lineEnd + 2;
    lineEnd = head.find("\r\n", start);
    const std::string line = head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
    const size_t colon = line.find(':');
    if (colon == std::string::npos) return false;
    const std::string name = Lower(Trim(line.substr(0, colon)));
    const std::string value = Trim(line.substr(colon + 1));
    if (name == "content-length") {
      // At most nine digits, so strtoul cannot overflow before the limit is checked; signs and
      // blanks inside the value are refused.
      if (value.empty() || value.size() > 9 || !std::all_of(value.begin(), value.end(), ::isdigit)) return false;
      bodyBytes_ = std::strtoul(value.c_str(), nullptr, 10);
      if (bodyBytes_ > kMaxBodyBytes) return false;
    } else if (name == "transfer-encoding") {
      // Only Content-Length bodies are read, so chunk data would otherwise be taken for the next
      // request.
      return false;
    } else if (name == "connection") {
      const std::string lower = Lower(value);
      if (lower == "close") pending_.keepAlive = false;
      else if (lower == "keep-alive") pending_.keepAlive = true;
    }
  }
  haveHead_ = true;
  return true;
}

// Returns nothing both when more bytes are needed and after a failure; the caller tells them apart
// with Failed(). Bytes beyond the body stay buffered, so two requests that arrive together come
// out of two calls.
std::optional<HttpRequest> HttpRequestReader::Next() {
  if (failed_) return std::nullopt;
  if (!haveHead_) {
    // A head may already wait in the buffer after the last request.
    Feed("", 0);
    if (!haveHead_) return std::nullopt;
  }
  if (buffer_.size() < bodyBytes_) return std::nullopt;
  pending_.body.assign(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(bodyBytes_));
  buffer_.erase(0, bodyBytes_);
  haveHead_ = false;
  return std::move(pending_);
}

}  // namespace deskgateway
