// The document senders and their two roads.
#include "DocumentSender.h"

#include <cstring>

#include "DocumentRules.h"
#include "Log.h"
#include "PLMTRUDPorxy.h"
#include "RelayChannel.h"
#include "ServerLink.h"

namespace {

// Builds packets for the current page and sends them by the relay or, wrapped in a relay body,
// through the server. Both roads take page name, zoom and scroll from the page source. Most
// drawing methods pack a record and go through StoreAndSend, which also keeps the drawing in the
// store; strokes first gather points over several calls. packet_ and body_ are reused for each
// send, so one sender must not serve two threads at once.
constexpr int kTextBufferBytes = 4172;
constexpr int kPictureBufferBytes = 268;
constexpr int kAddressBufferBytes = 2048;
constexpr int kNamedValueBufferBytes = 264;

class LibraryTransport : public DocumentTransport {
 public:
  // The relay road reports no result, so SendDocumentPacket returns 1 once the packet is handed
  // over. Only the server road can report a failed send.
  void SendRelay(const void* packet, int size) override {
    PLMTRUDProxy_SendUDPPacket(kRelayChannelDocument, packet, size);
  }
  int SendViaServer(const void* body, int size) override {
    return TheServerLink().SendDocumentPacketRequest(body, size) ? 1 : 0;
  }
};

// Too long a name is refused, not cut. The picture and named-value buffers rely on this: 268 - 8
// and 264 - 4 both leave 260 bytes, so kDocNameMaxBytes must not exceed that.
bool NameFits(const std::string& name, const char* what) {
  if (name.size() <= static_cast<std::size_t>(kDocNameMaxBytes)) return true;
  WriteLog("Document packet not sent => %s of %zu bytes", what, name.size());
  return false;
}

template <class T>
void Put(unsigned char* at, const T& value) {
  // Copied bytewise because the target is a plain byte buffer that need not be aligned for T.
  std::memcpy(at, &value, sizeof value);
}

}  // namespace

DocumentTransport& TheDocumentTransport() {
  static LibraryTransport transport;
  return transport;
}

DocumentSender::DocumentSender(DocumentRoom& room, DocumentPageSource& page, DocumentTransport& transport,
                               DrawingPacketStore& store)
    : room_(room),
      page_(page),
      transport_(transport),
      store_(store),
      packet_(std::make_unique<DocumentPacket>()),
      body_(std::make_unique<DocumentRelayBody>()) {}

void DocumentSender::LogSend(int road, int command, int length) const {
  if (room_.DetailedLog())
    WriteLog("Send Document Packet(%d) => Sender ID : %s, Command : %d, Size : %d", road, room_.OwnUserId().c_str(),
             command, length);
}

int DocumentSender::BuildPacket(const DocumentPacketHeader& header, int command, const void* payload, int length) {
  // The buffer is shared by all sends; clearing it keeps bytes of an earlier, longer packet out of
  // this one.
  std::memset(packet_.get(), 0, sizeof *packet_);
  const int size = WriteDocumentPacket(*packet_, header.pageName, command, header.zoom, header.scrollX,
                                       header.scrollY, payload, length);
  if (size == 0)
    WriteLog("Document packet not sent => Command : %d, page name of %zu bytes, Size : %d", command,
             header.pageName.size(), length);
  return size;
}

// Returns 1 also when the relay rule holds the packet back, so 1 does not prove a send; 0 means
// there was no page header or the packet could not be built. A nonzero forced skips the rule.
int DocumentSender::SendDocumentPacket(int command, const void* payload, int length, int forced) {
  if (!forced && !RelayRuleAllows(room_, JudgedUser::Own(room_))) return 1;
  DocumentPacketHeader header;
  if (!page_.FillPacketHeader(header)) return 0;
  const int size = BuildPacket(header, command, payload, length);
  if (size == 0) return 0;
  transport_.SendRelay(packet_.get(), size);
  LogSend(1, command, length);
  return 1;
}

int DocumentSender::SendDocumentPacketViaServer(int kind, int command, const void* payload, int length, int forced) {
  if (!forced && !ServerRuleAllows(room_, JudgedUser::Own(room_))) return 1;
  DocumentPacketHeader header;
  if (!page_.FillPacketHeader(header)) return 0;
  const int size = BuildPacket(header, command, payload, length);
  if (size == 0) return 0;
  std::memset(body_.get(), 0, sizeof *body_);
  const int bodySize = WriteDocumentRelayBody(*body_, room_.OwnUserId(), packet_.get(), size);
  if (bodySize == 0) {
    WriteLog("Document packet not sent => Command : %d does not fit a relay body, Size : %d", command, length);
    return 0;
  }
  // WriteDocumentRelayBody is not given the kind, so it is set afterwards; setting it earlier
  // would leave it to that call to keep it.
  body_->kind = static_cast<std::uint32_t>(kind);
  LogSend(2, command, length);
  return transport_.SendViaServer(body_.get(), bodySize);
}

int DocumentSender::StoreAndSend(int command, const void* payload, int length) {
  DocumentPacketHeader header;
  if (!page_.FillPacketHeader(header)) return 0;
  // Stored before the send, so the drawing is kept even when the packet cannot be built. Without a
  // header there is no page id to store it under, and nothing is sent either.
  store_.Add(header.pageId, command, payload, length, header.view);
  return SendDocumentPacket(command, payload, length, 1);
}

int DocumentSender::SendDocumentCommand(int command) { return SendDocumentPacket(command, nullptr, 0, 0); }

int DocumentSender::SendDocumentMark(int command, int x, int y) {
  const DocPoint point{x, y};
  return StoreAndSend(command, &point, sizeof point);
}

// Returns 0 while points are only being gathered, which is no failure. A piece goes out when
// kDocStrokePiecePoints points are held or the stroke ends, with the colour and width of the call
// that completes it.
int DocumentSender::SendDocumentStroke(int command, int colour, int width, int x, int y, bool endsStroke) {
  strokePoints_.push_back({x, y});
  if (!endsStroke && strokePoints_.size() < static_cast<std::size_t>(kDocStrokePiecePoints)) return 0;
  const int count = static_cast<int>(strokePoints_.size());
  std::vector<unsigned char> payload(sizeof(DocStrokeRecord) + sizeof(DocPoint) * strokePoints_.size());
  // -1, -1 marks the first piece of a stroke. A later piece carries the last point of the one
  // before: if that ended at 40, 7, this head starts with 40, 7, so the two can be joined.
  const DocStrokeRecord head{hasPreviousPoint_ ? previousPoint_.x : -1, hasPreviousPoint_ ? previousPoint_.y : -1,
                             colour, static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(count)};
  Put(payload.data(), head);
  std::memcpy(payload.data() + sizeof head, strokePoints_.data(), sizeof(DocPoint) * strokePoints_.size());
  const int length = static_cast<int>(payload.size());
  // The result is not used: the points are spent whether or not the piece went out, and the next
  // one starts from an empty list.
  SendDocumentPacket(command, payload.data(), length, 1);
  // Has to come before clear(), since back() on an empty vector is undefined.
  previousPoint_ = strokePoints_.back();
  hasPreviousPoint_ = !endsStroke;
  strokePoints_.clear();
  DocumentPacketHeader header;
  // The header is fetched again because SendDocumentPacket keeps its own to itself. Without one
  // the piece is not stored, and the result is still 1.
  if (page_.FillPacketHeader(header)) store_.Add(header.pageId, command, payload.data(), length, header.view);
  return 1;
}

int DocumentSender::SendDocumentTextItem(int command, int x, int y, const DocFontRecord& font, int colour,
                                         const void* text, int textLength) {
  if (textLength < 0 || textLength > kDocTextMaxBytes) {
    WriteLog("Document packet not sent => text of %d bytes", textLength);
    return 0;
  }
  unsigned char buffer[kTextBufferBytes] = {};
  DocTextRecord head{};
  head.x = x;
  head.y = y;
  head.font = font;
  head.colour = colour;
  head.textLength = textLength;
  Put(buffer, head);
  // The test allows a null text with length 0, which memcpy itself does not.
  if (textLength > 0) std::memcpy(buffer + sizeof head, text, static_cast<std::size_t>(textLength));
  // Only the record and the text in use are sent, not the whole buffer.
  return StoreAndSend(command, buffer, static_cast<int>(sizeof head) + textLength);
}

// Lines, rectangles and ellipses share one record, so the command alone tells them apart. The
// width has to fit 16 bits.
int DocumentSender::SendShape(int command, int colour, int width, int x1, int y1, int x2, int y2) {
  const DocShapeRecord shape{colour, static_cast<std::uint16_t>(width), 0, x1, y1, x2, y2};
  return StoreAndSend(command, &shape, sizeof shape);
}

int DocumentSender::SendDocumentLine(int command, int colour, int width, int x1, int y1, int x2, int y2) {
  return SendShape(command, colour, width, x1, y1, x2, y2);
}

int DocumentSender::SendDocumentRectangle(int command, int colour, int width, int left, int top, int right,
                                          int bottom) {
  return SendShape(command, colour, width, left, top, right, bottom);
}

int DocumentSender::SendDocumentEllipse(int command, int colour, int width, int left, int top, int right, int bottom) {
  return SendShape(command, colour, width, left, top, right, bottom);
}

int DocumentSender::SendDocumentEraser(int command, int x, int y, int side) {
  const DocEraserRecord eraser{x, y, side};
  return StoreAndSend(command, &eraser, sizeof eraser);
}

int DocumentSender::SendDocumentRect(int command, int left, int top, int right, int bottom) {
  const DocRectRecord rect{left, top, right, bottom};
  return StoreAndSend(command, &rect, sizeof rect);
}

int DocumentSender::SendDocumentPicture(int command, int x, int y, const std::string& fileName) {
  if (!NameFits(fileName, "picture name")) return 0;
  unsigned char buffer[kPictureBufferBytes] = {};
  Put(buffer, DocPoint{x, y});
  // The name follows the two 32-bit coordinates without a terminator, and the length marks its
  // end: "a.png" makes 8 + 5 = 13 bytes.
  std::memcpy(buffer + 8, fileName.data(), fileName.size());
  return StoreAndSend(command, buffer, 8 + static_cast<int>(fileName.size()));
}

int DocumentSender::SendDocumentScroll(int command, int x, int y) {
  if (!ScrollRuleAllows(room_, JudgedUser::Own(room_))) return 1;
  const DocPoint point{x, y};
  // Not forced, so the relay rule is asked as well as the scroll rule above, the same pair
  // CheckDocumentSender asks about a received scroll.
  return SendDocumentPacket(command, &point, sizeof point, 0);
}

int DocumentSender::SendDocumentPair(int command, int a, int b) {
  if (!WebRuleAllows(room_, JudgedUser::Own(room_))) return 1;
  const DocPoint pair{a, b};
  // Not forced either: the web rule and the relay rule must both allow it, as CheckDocumentSender
  // demands for kDocWebScroll.
  return SendDocumentPacket(command, &pair, sizeof pair, 0);
}

int DocumentSender::SendDocumentText(int command, const std::string& text) {
  if (!WebRuleAllows(room_, JudgedUser::Own(room_))) return 1;
  if (text.size() > static_cast<std::size_t>(kDocAddressMaxBytes)) {
    WriteLog("Document packet not sent => address of %zu bytes", text.size());
    return 0;
  }
  char buffer[kAddressBufferBytes] = {};
  std::memcpy(buffer, text.data(), text.size());
  // Forced, because the web rule has already decided; the server rule goes by other rights and
  // could hold back an address the web rule allows.
  return SendDocumentPacketViaServer(kDocRelayBodyKind, command, buffer, static_cast<int>(text.size()), 1);
}

int DocumentSender::SendDocumentNamedValue(int command, int value, const std::string& name) {
  if (!NameFits(name, "name")) return 0;
  unsigned char buffer[kNamedValueBufferBytes] = {};
  // The fixed 32-bit type keeps the number at four bytes, so the name always starts at offset 4.
  Put(buffer, std::int32_t{value});
  std::memcpy(buffer + 4, name.data(), name.size());
  // No rule is asked in this method, so forced stays 0 and the server rule decides on the way out.
  return SendDocumentPacketViaServer(kDocRelayBodyKind, command, buffer, static_cast<int>(name.size()) + 4, 0);
}

int DocumentSender::SendDocumentValue(int command, int value) {
  const std::int32_t number = value;
  return SendDocumentPacketViaServer(kDocRelayBodyKind, command, &number, sizeof number, 0);
}
