// The document packet and relay body formats: sizes and offsets on the wire,
// and the reader's refusals of packets whose lengths or names lie.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "DocumentPacket.h"
#include "DocumentTestSupport.h"

namespace {

using docs_test::Packet;

// The smallest packet: 144 bytes up to the payload and two closing zeros. A null payload is
// accepted together with length 0.
TEST(DocumentWire, EmptyPacketIsHeaderAndTwoZeroBytes) {
  DocumentPacket packet{};
  EXPECT_EQ(WriteDocumentPacket(packet, "Whiteboard", kDocPageShown, 100, 0, 0, nullptr, 0), 146);
  EXPECT_EQ(packet.length, 0);
  DocumentPacketView view;
  EXPECT_EQ(ReadDocumentPacket(&packet, 146, view), nullptr);
  EXPECT_EQ(view.pageName, "Whiteboard");
  EXPECT_EQ(view.command, kDocPageShown);
}

// A payload of 24 makes a packet of 24 + 146 = 170 bytes, and the relay body puts 60 more around
// it, which gives 230.
TEST(DocumentWire, RelayBodyIsPayloadPlus206) {
  const std::vector<unsigned char> payload(24, 7);
  const std::vector<unsigned char> packet = Packet("p.jpg", kDocLine, payload.data(), 24);
  DocumentRelayBody body{};
  EXPECT_EQ(WriteDocumentRelayBody(body, "anna", packet.data(), static_cast<int>(packet.size())), 24 + 206);
  DocumentRelayBodyView view;
  ASSERT_EQ(ReadDocumentRelayBody(&body, 230, view), nullptr);
  EXPECT_EQ(view.senderId, "anna");
  EXPECT_EQ(view.packetSize, 170);
  EXPECT_EQ(std::memcmp(view.packet, packet.data(), packet.size()), 0);
}

// A name of 128 bytes fills its field completely, so the reader has to stop at the field's end and
// not look for a zero. One byte more makes the writer return 0 instead of cutting the name.
TEST(DocumentWire, NameOf128BytesHasNoTerminatorAndLongerIsRefused) {
  DocumentPacket packet{};
  const std::string name(128, 'a');
  ASSERT_EQ(WriteDocumentPacket(packet, name, kDocPageShown, 100, 0, 0, nullptr, 0), 146);
  DocumentPacketView view;
  ASSERT_EQ(ReadDocumentPacket(&packet, 146, view), nullptr);
  EXPECT_EQ(view.pageName.size(), 128u);
  DocumentPacket other{};
  EXPECT_EQ(WriteDocumentPacket(other, name + "a", kDocPageShown, 100, 0, 0, nullptr, 0), 0);
}

// A sound payload of each command, then the same one byte short.
struct PayloadRow {
  const char* name;
  int command;
  std::vector<unsigned char> payload;
};

// Payloads the reader must accept, built from the record types so that they follow any change of
// layout. A command added to the format needs a row here to get the check of one byte less.
std::vector<PayloadRow> SoundPayloads() {
  return {
      {"mark", kDocMark, docs_test::Bytes(DocPoint{5, 6})},
      {"stroke", kDocPenStroke, docs_test::Stroke(-1, -1, 0xFF, 3, {{1, 2}, {3, 4}})},
      {"marker", kDocMarkerStroke, docs_test::Stroke(1, 2, 0xFF, 9, {{1, 2}})},
      {"text", kDocText, docs_test::Text(1, 2, u"ab")},
      {"line", kDocLine, docs_test::Bytes(DocShapeRecord{1, 2, 0, 10, 20, 300, 70000})},
      {"rectangle", kDocRectangle, docs_test::Bytes(DocShapeRecord{})},
      {"filled rectangle", kDocFilledRectangle, docs_test::Bytes(DocShapeRecord{})},
      {"ellipse", kDocEllipse, docs_test::Bytes(DocShapeRecord{})},
      {"filled ellipse", kDocFilledEllipse, docs_test::Bytes(DocShapeRecord{})},
      {"eraser", kDocEraser, docs_test::Bytes(DocEraserRecord{1, 2, 9})},
      {"erase rect", kDocEraseRect, docs_test::Bytes(DocRectRecord{-3000, -3000, 3000, 3000})},
      {"zoom", kDocZoom, docs_test::Bytes(std::int32_t{150})},
      {"picture", kDocPicture, docs_test::Picture(3, 4, "photo.jpg")},
      {"scroll", kDocScroll, docs_test::Bytes(DocPoint{0, 500})},
      {"removal", kDocContentRemoved, docs_test::Removal(1, "Report")},
      {"web scroll", kDocWebScroll, docs_test::Bytes(DocPoint{1, 1})},
  };
}

TEST(DocumentWire, EachCommandAcceptsItsPayloadAndRefusesItOneByteShort) {
  for (const PayloadRow& row : SoundPayloads()) {
    SCOPED_TRACE(row.name);
    const int length = static_cast<int>(row.payload.size());
    // Packet writes the given length into the header and makes the packet just as long. The
    // shortened one below is therefore consistent in itself, and its refusal comes from the check
    // of that command's payload.
    std::vector<unsigned char> sound = Packet("page.jpg", row.command, row.payload.data(), length);
    DocumentPacketView view;
    EXPECT_EQ(ReadDocumentPacket(sound.data(), sound.size(), view), nullptr);
    EXPECT_EQ(view.length, length);
    // A picture's or removal's name is the rest of the payload: shorter is sound.
    if (row.command == kDocPicture || row.command == kDocContentRemoved) continue;
    std::vector<unsigned char> shortOne = Packet("page.jpg", row.command, row.payload.data(), length - 1);
    EXPECT_NE(ReadDocumentPacket(shortOne.data(), shortOne.size(), view), nullptr);
  }
}

TEST(DocumentWire, MalformedPacketsAreRefused) {
  DocumentPacketView view;
  // Payload length beyond what arrived.
  std::vector<unsigned char> line = Packet("page.jpg", kDocLine, docs_test::Bytes(DocShapeRecord{}).data(), 24);
  // The header still announces 24 bytes of payload, which needs 170, but only 169 are handed over.
  EXPECT_NE(ReadDocumentPacket(line.data(), line.size() - 1, view), nullptr);
  std::int32_t negative = -1;
  // The payload length stands at offset 140 as a signed 32-bit value, so a negative one can arrive
  // and must not pass as small.
  std::memcpy(line.data() + 140, &negative, 4);
  EXPECT_NE(ReadDocumentPacket(line.data(), line.size(), view), nullptr);
  // Longer than a queue slot.
  std::vector<unsigned char> big(38401, 0);
  // The other bytes are zero, including the payload length, so the total size is what this packet
  // gets wrong: one byte above 38400.
  std::memcpy(big.data(), "page.jpg", 8);
  EXPECT_NE(ReadDocumentPacket(big.data(), big.size(), view), nullptr);
  // One byte less than the smallest packet. The reader must refuse by size before it looks at the
  // fields.
  EXPECT_NE(ReadDocumentPacket(big.data(), 145, view), nullptr);
  // Names that would become paths.
  for (const char* name : {"..\\x", "../x", "C:x", "a\\b", "", ".."}) {
    // Each name is tried as page name and as picture name, since both are checked. Separators of
    // either kind, a drive prefix, the parent folder and an empty name must all be refused.
    SCOPED_TRACE(name);
    std::vector<unsigned char> p = Packet(name, kDocPageShown, nullptr, 0);
    EXPECT_NE(ReadDocumentPacket(p.data(), p.size(), view), nullptr);
    std::vector<unsigned char> picture = docs_test::Picture(1, 1, name);
    std::vector<unsigned char> q = Packet("page.jpg", kDocPicture, picture.data(), static_cast<int>(picture.size()));
    EXPECT_NE(ReadDocumentPacket(q.data(), q.size(), view), nullptr);
  }
  // A picture name of 260 bytes.
  std::vector<unsigned char> longName = docs_test::Picture(1, 1, std::string(260, 'n'));
  // One byte above the 259 that the sender still lets through.
  std::vector<unsigned char> q = Packet("page.jpg", kDocPicture, longName.data(), static_cast<int>(longName.size()));
  EXPECT_NE(ReadDocumentPacket(q.data(), q.size(), view), nullptr);
  // A removal is sent as 4 + name bytes, the trailer terminating the name;
  // without a zero there either, it is refused.
  std::vector<unsigned char> removal = docs_test::Removal(1, "Report");
  q = Packet("page.jpg", kDocContentRemoved, removal.data(), static_cast<int>(removal.size()));
  EXPECT_EQ(ReadDocumentPacket(q.data(), q.size(), view), nullptr);
  // The payload is 4 + 6 = 10 bytes, so the byte at size - 2 is offset 154, the first one after
  // "Report". With it overwritten the name no longer ends where the payload does, and the zero in
  // the last byte does not help.
  q[q.size() - 2] = 'x';
  EXPECT_NE(ReadDocumentPacket(q.data(), q.size(), view), nullptr);
}

TEST(DocumentWire, TextFieldsAreCheckedAgainstThePayload) {
  DocumentPacketView view;
  // Takes the payload by value and wraps it in a packet of matching length, so a refusal comes
  // from the text fields and not from the packet's size.
  auto check = [&](std::vector<unsigned char> text) {
    std::vector<unsigned char> p = Packet("page.jpg", kDocText, text.data(), static_cast<int>(text.size()));
    return ReadDocumentPacket(p.data(), p.size(), view);
  };
  std::vector<unsigned char> text = docs_test::Text(300, 200, u"ab");
  EXPECT_EQ(text.size(), 80u);
  std::int32_t at72;
  std::memcpy(&at72, text.data() + 72, 4);
  EXPECT_EQ(at72, 4);
  EXPECT_EQ(check(text), nullptr);
  // Starts from a copy of the sound text and changes the length field alone, so the cases do not
  // affect one another. Two UTF-16 units are present: 3 would split a unit and 6 claims two bytes
  // that are not there.
  auto withLength = [&](std::int32_t length) {
    std::vector<unsigned char> t = text;
    std::memcpy(t.data() + 72, &length, 4);
    return check(t);
  };
  EXPECT_NE(withLength(3), nullptr);     // odd
  EXPECT_NE(withLength(6), nullptr);     // beyond the payload
  EXPECT_NE(withLength(-2), nullptr);
  // Here the length field tells the truth, but 2049 units are one more than the 4096 bytes
  // allowed.
  std::vector<unsigned char> big = docs_test::Text(0, 0, std::u16string(2049, u'x'));
  EXPECT_NE(check(big), nullptr);        // 4,098 bytes
  std::vector<unsigned char> face = text;
  // The font starts at 8, after the two coordinates, and the face name lies 28 bytes into it and
  // is 32 bytes long. Filling all 32 leaves no zero, so reading it as a string would run into the
  // next fields.
  std::memset(face.data() + 8 + 28, 'F', 32);  // face name without terminator
  EXPECT_NE(check(face), nullptr);
}

// The sender puts at most ten points into a packet, but the reader only asks that the announced
// points are present: 16 bytes for none, 16 + 88 = 104 for eleven. Code that uses a stroke must
// therefore cope with counts outside 1 to 10.
TEST(DocumentWire, StrokeCountsZeroAndElevenAreWellFormed) {
  DocumentPacketView view;
  for (int count : {0, 11}) {
    std::vector<DocPoint> points(static_cast<std::size_t>(count), DocPoint{1, 1});
    std::vector<unsigned char> stroke = docs_test::Stroke(-1, -1, 0, 1, points);
    std::vector<unsigned char> p = Packet("page.jpg", kDocPenStroke, stroke.data(), static_cast<int>(stroke.size()));
    EXPECT_EQ(ReadDocumentPacket(p.data(), p.size(), view), nullptr) << count;
  }
}

TEST(DocumentWire, RelayBodyLiesAreRefused) {
  const std::vector<unsigned char> packet = Packet("page.jpg", kDocZoom, docs_test::Bytes(std::int32_t{50}).data(), 4);
  DocumentRelayBody body{};
  // The sound body has a packet of 150 bytes and 210 in all. Each case below starts from it again,
  // so that one field at a time is wrong.
  const int size = WriteDocumentRelayBody(body, "anna", packet.data(), static_cast<int>(packet.size()));
  DocumentRelayBodyView view;
  ASSERT_EQ(ReadDocumentRelayBody(&body, static_cast<std::size_t>(size), view), nullptr);
  EXPECT_NE(ReadDocumentRelayBody(&body, static_cast<std::size_t>(size - 1), view), nullptr);  // length beyond the body
  DocumentRelayBody lie = body;
  // One byte below the smallest possible packet, although the body itself is long enough.
  lie.length = 145;
  EXPECT_NE(ReadDocumentRelayBody(&lie, static_cast<std::size_t>(size), view), nullptr);
  lie = body;
  // 5 + 146 = 151 is more than the 150 bytes the body states for its packet, so the inner length
  // must be checked against the outer one.
  std::int32_t payload = 5;  // payload + 146 beyond the packet length
  std::memcpy(lie.packet + 140, &payload, 4);
  EXPECT_NE(ReadDocumentRelayBody(&lie, static_cast<std::size_t>(size), view), nullptr);
  lie = body;
  // Only the low byte of the kind decides: 0x0B is refused here, while 0x30A further down ends in
  // 0x0A and is accepted despite its upper byte.
  lie.kind = 0x10B;  // low byte 11
  EXPECT_NE(ReadDocumentRelayBody(&lie, static_cast<std::size_t>(size), view), nullptr);
  lie = body;
  lie.kind = 0x30A;  // only the low byte counts
  EXPECT_EQ(ReadDocumentRelayBody(&lie, static_cast<std::size_t>(size), view), nullptr);
  lie = body;
  std::memset(lie.senderId, 'x', 32);
  EXPECT_NE(ReadDocumentRelayBody(&lie, static_cast<std::size_t>(size), view), nullptr);
  DocumentRelayBody longId{};
  // The writer refuses an id of 52 bytes with 0 and does not shorten it, since a cut id would name
  // a different sender.
  EXPECT_EQ(WriteDocumentRelayBody(longId, std::string(52, 'x'), packet.data(), static_cast<int>(packet.size())), 0);
}

}  // namespace
