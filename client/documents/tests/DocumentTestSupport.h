// Builders of document payloads and packets for the tests of this folder.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "DocumentPacket.h"

namespace docs_test {

// Copies the object as it lies in memory, so T must be trivially copyable and the result has the
// byte order and padding of the machine running the test.
template <class T>
std::vector<unsigned char> Bytes(const T& value) {
  std::vector<unsigned char> bytes(sizeof value);
  std::memcpy(bytes.data(), &value, sizeof value);
  return bytes;
}

// The count is taken from the points, so head and data agree: 16 bytes and 8 per point. A previous
// point of (-1, -1) marks the start of a stroke.
inline std::vector<unsigned char> Stroke(int px, int py, int colour, int width, const std::vector<DocPoint>& points) {
  DocStrokeRecord head{px, py, colour, static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(points.size())};
  std::vector<unsigned char> bytes = Bytes(head);
  for (const DocPoint& p : points) {
    std::vector<unsigned char> point = Bytes(p);
    bytes.insert(bytes.end(), point.begin(), point.end());
  }
  return bytes;
}

inline std::vector<unsigned char> Text(int x, int y, const std::u16string& text) {
  DocTextRecord head{};
  head.x = x;
  head.y = y;
  head.font.height = -16;
  std::strcpy(head.font.faceName, "Arial");
  // Counted in bytes, two per UTF-16 unit: "ab" gives 4 and a payload of 80 bytes.
  head.textLength = static_cast<std::int32_t>(text.size() * 2);
  std::vector<unsigned char> bytes = Bytes(head);
  const auto* raw = reinterpret_cast<const unsigned char*>(text.data());
  bytes.insert(bytes.end(), raw, raw + text.size() * 2);
  return bytes;
}

// The name is added without length or terminator, so it runs to the end of the payload:
// "photo.jpg" gives 8 + 9 = 17 bytes.
inline std::vector<unsigned char> Picture(int x, int y, const std::string& name) {
  std::vector<unsigned char> bytes = Bytes(DocPoint{x, y});
  bytes.insert(bytes.end(), name.begin(), name.end());
  return bytes;
}

inline std::vector<unsigned char> Removal(int flag, const std::string& name) {
  std::vector<unsigned char> bytes = Bytes(std::int32_t{flag});
  bytes.insert(bytes.end(), name.begin(), name.end());  // as sent: the trailer ends the name
  return bytes;
}

// A whole packet as it travels: 146 + length bytes.
inline std::vector<unsigned char> Packet(const std::string& page, int command, const void* payload, int length,
                                         int zoom = 100, int scrollX = 0, int scrollY = 0) {
  auto packet = std::make_unique<DocumentPacket>();
  // Cleared first so that bytes the writer leaves alone have a fixed value.
  std::memset(packet.get(), 0, sizeof *packet);
  // The name is cut to what the field holds, so a test of overlong page names has to call the
  // writer directly. The payload is not judged here, which lets the tests build packets the reader
  // must refuse.
  const int size = WriteDocumentPacket(*packet, page.substr(0, kDocPageNameBytes), command, zoom, scrollX, scrollY,
                                       payload, length);
  const auto* bytes = reinterpret_cast<const unsigned char*>(packet.get());
  return std::vector<unsigned char>(bytes, bytes + size);
}

// A relay body (request 224's body) around a packet.
inline std::string RelayBody(const std::string& sender, const std::vector<unsigned char>& packet) {
  auto body = std::make_unique<DocumentRelayBody>();
  std::memset(body.get(), 0, sizeof *body);
  // The writer returns 0 for a sender id that is too long, and the result is then an empty string.
  const int size = WriteDocumentRelayBody(*body, sender, packet.data(), static_cast<int>(packet.size()));
  // Built with an explicit size because the body contains zero bytes.
  return std::string(reinterpret_cast<const char*>(body.get()), static_cast<std::size_t>(size));
}

}  // namespace docs_test
