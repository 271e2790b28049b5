// Records of the file-transfer protocol (see plat/fileprotocol.h).
#include "plat/fileprotocol.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>

namespace plat::fileproto {

Writer& Writer::U8(std::uint8_t value) {
  record_.body.push_back(value);
  return *this;
}

Writer& Writer::U32(std::uint32_t value) {
  // Lowest byte first, whatever the machine's order: 0x01020304 is stored as 04 03 02 01.
  for (int i = 0; i < 4; ++i) record_.body.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  return *this;
}

Writer& Writer::U64(std::uint64_t value) {
  for (int i = 0; i < 8; ++i) record_.body.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  return *this;
}

Writer& Writer::Text(std::string_view text) {
  // The length prefix has two bytes, so longer text is cut at 65535 bytes, counted in bytes and
  // not in characters.
  const size_t size = text.size() > 0xFFFF ? 0xFFFF : text.size();
  record_.body.push_back(static_cast<std::uint8_t>(size & 0xFF));
  record_.body.push_back(static_cast<std::uint8_t>(size >> 8));
  record_.body.insert(record_.body.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(size));
  return *this;
}

Writer& Writer::Bytes(const void* data, size_t size) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  record_.body.insert(record_.body.end(), bytes, bytes + size);
  return *this;
}

bool Reader::Take(size_t size, const std::uint8_t** at) {
  // Compares with what is left instead of adding to offset_, since a huge size could wrap the sum.
  // A failed take moves nothing.
  if (size > size_ - offset_) return false;
  *at = data_ + offset_;
  offset_ += size;
  return true;
}

bool Reader::U8(std::uint8_t* value) {
  const std::uint8_t* at;
  if (!Take(1, &at)) return false;
  *value = *at;
  return true;
}

bool Reader::U32(std::uint32_t* value) {
  const std::uint8_t* at;
  if (!Take(4, &at)) return false;
  *value = 0;
  // Starts at the highest byte, so 04 03 02 01 grows through 0x01 and 0x0102 to 0x01020304.
  for (int i = 3; i >= 0; --i) *value = (*value << 8) | at[i];
  return true;
}

bool Reader::U64(std::uint64_t* value) {
  const std::uint8_t* at;
  if (!Take(8, &at)) return false;
  *value = 0;
  for (int i = 7; i >= 0; --i) *value = (*value << 8) | at[i];
  return true;
}

bool Reader::Text(std::string* text) {
  const std::uint8_t* at;
  if (!Take(2, &at)) return false;
  const size_t size = at[0] | (static_cast<size_t>(at[1]) << 8);
  // If the text is cut short, its length prefix has already been consumed and *text is left
  // unchanged.
  if (!Take(size, &at)) return false;
  text->assign(reinterpret_cast<const char*>(at), size);
  return true;
}

bool Reader::Bytes(size_t size, std::vector<std::uint8_t>* out) {
  const std::uint8_t* at;
  if (!Take(size, &at)) return false;
  out->assign(at, at + size);
  return true;
}

std::vector<std::uint8_t> Encode(const Record& record) {
  // The length counts the type byte but not itself, so an empty body is sent with length 1 and
  // takes 5 bytes in all.
  const auto length = static_cast<std::uint32_t>(record.body.size() + 1);
  std::vector<std::uint8_t> bytes;
  bytes.reserve(4 + length);
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(length >> (8 * i)));
  bytes.push_back(static_cast<std::uint8_t>(record.type));
  bytes.insert(bytes.end(), record.body.begin(), record.body.end());
  return bytes;
}

// Appends stream bytes for Next to take apart. A bad length sets failed_ for good, because the
// start of the following record can no longer be found.
bool Decoder::Feed(const void* data, size_t size) {
  if (failed_) return false;
  // Drop what was consumed before growing.
  if (start_ > 0 && start_ >= buffer_.size() / 2) {
    // Waiting until at least half the buffer is consumed keeps the number of bytes moved no larger
    // than the number dropped.
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(start_));
    start_ = 0;
  }
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  buffer_.insert(buffer_.end(), bytes, bytes + size);
  // Check the length of the record now waiting, so a bad stream fails at once.
  if (buffer_.size() - start_ >= 4) {
    const std::uint8_t* at = buffer_.data() + start_;
    const std::uint32_t length = at[0] | (at[1] << 8) | (at[2] << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
    // Zero is invalid because the type byte always counts, and the upper bound has one extra for
    // the same reason.
    if (length == 0 || length > kMaxRecordBody + 1) failed_ = true;
  }
  return !failed_;
}

// An empty result means either that more bytes are needed or that the stream is bad; Failed tells
// the two apart.
std::optional<Record> Decoder::Next() {
  if (failed_ || buffer_.size() - start_ < 4) return std::nullopt;
  const std::uint8_t* at = buffer_.data() + start_;
  const std::uint32_t length = at[0] | (at[1] << 8) | (at[2] << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
  if (length == 0 || length > kMaxRecordBody + 1) {
    failed_ = true;
    return std::nullopt;
  }
  if (buffer_.size() - start_ - 4 < length) return std::nullopt;
  Record record;
  record.type = static_cast<Type>(at[4]);
  // With length 3 the record takes 7 bytes: four of length, the type at at[4], and a body of at[5]
  // and at[6].
  record.body.assign(at + 5, at + 4 + length);
  start_ += 4 + length;
  if (start_ == buffer_.size()) {
    buffer_.clear();
    start_ = 0;
  } else if (buffer_.size() - start_ >= 4) {
    // This can also compact buffer_, so `at` must not be used afterwards. If the next length is
    // bad, the record already copied is still returned and the failure shows on the next call.
    Feed(nullptr, 0);  // checks the next record's length
  }
  return record;
}

std::optional<std::vector<std::string>> SplitServerPath(std::string_view path) {
  std::vector<std::string> parts;
  std::string current;
  // Ends the current part. Empty parts are skipped, so "/a//b/" gives a and b, and a path of
  // separators alone gives an empty list, not a refusal.
  auto finish = [&]() -> bool {
    if (current.empty()) return true;
    // Dot parts are refused rather than resolved, so the returned parts cannot step up out of the
    // directory they are joined to.
    if (current == "." || current == "..") return false;
    parts.push_back(current);
    current.clear();
    return true;
  };
  for (const char c : path) {
    if (c == '\\' || c == '/') {
      if (!finish()) return std::nullopt;
      continue;
    }
    if (c == ':' || static_cast<unsigned char>(c) < 0x20) return std::nullopt;
    current += c;
  }
  if (!finish()) return std::nullopt;
  return parts;
}

std::uint32_t Crc32(std::uint32_t crc, const void* data, size_t size) {
  const auto* bytes = static_cast<const Bytef*>(data);
  while (size > 0) {
    // zlib counts in uInt, so a larger size_t is fed in pieces. The running value passes from
    // piece to piece, and a caller can chain calls in the same way.
    const uInt part = size > 0x40000000u ? 0x40000000u : static_cast<uInt>(size);
    crc = static_cast<std::uint32_t>(crc32(crc, bytes, part));
    bytes += part;
    size -= part;
  }
  return crc;
}

bool SendRecord(int socket, const Record& record) {
  // The length and type in front of the body, sent together without copying the body.
  const auto length = static_cast<std::uint32_t>(record.body.size() + 1);
  std::uint8_t header[5];
  for (int i = 0; i < 4; ++i) header[i] = static_cast<std::uint8_t>(length >> (8 * i));
  header[4] = static_cast<std::uint8_t>(record.type);
  iovec parts[2] = {{header, sizeof header},
                    {const_cast<std::uint8_t*>(record.body.data()), record.body.size()}};
  size_t left = sizeof header + record.body.size();
  int first = 0;
  while (left > 0) {
    msghdr message{};
    message.msg_iov = parts + first;
    message.msg_iovlen = static_cast<size_t>(2 - first);
    // MSG_NOSIGNAL turns a write to a closed connection into an error return instead of a SIGPIPE
    // that could end the process.
    const ssize_t n = ::sendmsg(socket, &message, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    left -= static_cast<size_t>(n);
    // Step past what left.
    size_t sent = static_cast<size_t>(n);
    // For a 10-byte body, a send of 8 bytes finishes the 5-byte header and leaves 3, so the next
    // round starts at body byte 3 with 7 to go.
    while (first < 2 && sent >= parts[first].iov_len) {
      sent -= parts[first].iov_len;
      ++first;
    }
    if (first < 2) {
      parts[first].iov_base = static_cast<std::uint8_t*>(parts[first].iov_base) + sent;
      parts[first].iov_len -= sent;
    }
  }
  return true;
}

std::optional<Record> ReceiveRecord(int socket, Decoder& decoder, int timeoutMs, bool* timedOut) {
  if (timedOut) *timedOut = false;
  for (;;) {
    // Asks the decoder before polling, because one recv may have brought several records and poll
    // would not report bytes already taken from the socket.
    if (auto record = decoder.Next()) return record;
    if (decoder.Failed()) return std::nullopt;
    pollfd wait{socket, POLLIN, 0};
    // The time-out applies to each wait, so it starts again after a signal or after part of a
    // record has arrived.
    const int ready = ::poll(&wait, 1, timeoutMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) {
      if (timedOut) *timedOut = true;
      return std::nullopt;
    }
    if (ready < 0) return std::nullopt;
    std::uint8_t buffer[128 * 1024];
    const ssize_t n = ::recv(socket, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    // Zero means that the peer closed the connection; timedOut stays false, which sets this apart
    // from a quiet one.
    if (n <= 0) return std::nullopt;
    if (!decoder.Feed(buffer, static_cast<size_t>(n))) return std::nullopt;
  }
}

}  // namespace plat::fileproto
