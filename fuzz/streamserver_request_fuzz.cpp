// What the streaming server reads from a connection: the request head, the
// path's components and a chunked body.
#include <cstddef>
#include <cstdint>
#include <string>

#include "streamserver/StreamServer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const auto split = bytes.find("\r\n\r\n");
  streamserver::RequestHead head;
  // Keeps the last header line's CRLF but drops the blank line: a separator found at 14 passes 16
  // bytes. Without a separator the whole input is the head.
  if (streamserver::ParseRequestHead(bytes.substr(0, split == std::string::npos ? bytes.size() : split + 2), &head)) {
    for (const std::string& part : streamserver::PlainPathComponents(head.path))
      if (part.empty() || part == ".." || part.find('/') != std::string::npos) __builtin_trap();
    // Checked only when both ends are present; a range such as 5 to 2 must have been refused.
    if (head.rangeFirst && head.rangeLast && *head.rangeLast < *head.rangeFirst) __builtin_trap();
  }
  // The body is decoded even when the head was refused.
  if (split != std::string::npos) {
    streamserver::ChunkedDecoder decoder;
    std::string body;
    decoder.Feed(bytes.data() + split + 4, bytes.size() - split - 4, &body);
    // Chunk framing only adds bytes, so decoding cannot lengthen the input.
    if (body.size() > bytes.size()) __builtin_trap();
  }
  return 0;
}
