// The senders: packets as they leave, the stroke batching, what is stored,
// the rules applied before sending, and the limits checked here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "DocumentSender.h"
#include "DocumentTestSupport.h"
#include "FakeDocumentRoom.h"

namespace {

// Stands in for the page on screen. The header is copied out on every request, so a test can
// change it between two sends and the next packet carries the new values.
class FakePage : public DocumentPageSource {
 public:
  // When false, the header is left untouched and false is returned, which the senders must turn
  // into a result of 0.
  bool shown = true;
  // The page id 7 is the key under which the tests look into the store, and the known view is what
  // a stored drawing must carry along.
  DocumentPacketHeader header{.pageName = "Whiteboard", .pageId = 7, .zoom = 100, .scrollX = 0, .scrollY = 0,
                              .view = {.known = true}};
  bool FillPacketHeader(DocumentPacketHeader& out) override {
    if (shown) out = header;
    return shown;
  }
};

// Keeps a copy of the bytes per call, separately for the two roads, so that a test can tell both
// what was sent and which way it went.
class FakeTransport : public DocumentTransport {
 public:
  std::vector<std::vector<unsigned char>> relay, server;
  // Handed back unchanged by SendViaServer. The body is recorded even when this is 0, so a failed
  // send also leaves an entry in the list.
  int serverResult = 1;
  // This road has no result, so the 1 that a sender returns after using it says nothing about
  // delivery.
  void SendRelay(const void* packet, int size) override {
    relay.emplace_back(static_cast<const unsigned char*>(packet), static_cast<const unsigned char*>(packet) + size);
  }
  int SendViaServer(const void* body, int size) override {
    server.emplace_back(static_cast<const unsigned char*>(body), static_cast<const unsigned char*>(body) + size);
    return serverResult;
  }
};

class DocumentSenderTest : public ::testing::Test {
 protected:
  // Parses a recorded packet with the real reader, so each use also checks that the sender's
  // output is well formed. EXPECT is needed because ASSERT works only in functions returning void;
  // at() throws if fewer packets were sent than the test assumes.
  DocumentPacketView Relayed(std::size_t index) {
    DocumentPacketView view;
    const auto& bytes = transport_.relay.at(index);
    EXPECT_EQ(ReadDocumentPacket(bytes.data(), bytes.size(), view), nullptr);
    return view;
  }
  // Copies the value out because a field at an offset such as 130 need not be aligned for T. The
  // caller must make sure that offset plus the size of T stays inside the buffer.
  template <class T>
  static T At(const unsigned char* p, int offset) {
    T value;
    std::memcpy(&value, p + offset, sizeof value);
    return value;
  }

  docs_test::FakeDocumentRoom room_;
  FakePage page_;
  FakeTransport transport_;
  // The store asks for its mode and folder through these callbacks; memoryMode answers true here.
  DrawingPacketStore store_{{.memoryMode = [] { return true; }, .pageFolder = [] { return std::string("/nonexistent"); }}};
  // Declared last because it is constructed from the four members above, which must exist before
  // it and outlive it.
  DocumentSender sender_{room_, page_, transport_, store_};
};

// The lecturer right matters here: a refused send also returns 1, so only the recorded packet
// proves that something left. Its 146 bytes are 144 up to the payload and the two closing bytes.
TEST_F(DocumentSenderTest, APacketWithoutPayloadIs146Bytes) {
  room_.selfLecturer = true;
  EXPECT_EQ(sender_.SendDocumentCommand(kDocPageShown), 1);
  ASSERT_EQ(transport_.relay.size(), 1u);
  EXPECT_EQ(transport_.relay[0].size(), 146u);
  EXPECT_EQ(Relayed(0).length, 0);
  EXPECT_EQ(store_.GetCount(7), 0) << "22 is not stored";
}

TEST_F(DocumentSenderTest, FitToWindowTravelsAs999InPayloadAndHeader) {
  room_.selfLecturer = true;
  page_.header.zoom = kDocZoomFit;
  ASSERT_EQ(sender_.SendDocumentValue(kDocZoom, kDocZoomFit), 1);
  ASSERT_EQ(transport_.server.size(), 1u);
  const std::vector<unsigned char>& body = transport_.server[0];
  EXPECT_EQ(body.size(), 4u + 206u) << "body = payload + 206";
  DocumentRelayBodyView relay;
  ASSERT_EQ(ReadDocumentRelayBody(body.data(), body.size(), relay), nullptr);
  EXPECT_EQ(relay.senderId, "me");
  // Offset 130 is the zoom in the header, 16 bits wide; offset 144 is the start of the payload,
  // where the same zoom stands in 32 bits. Both must have been converted from kDocZoomFit.
  EXPECT_EQ(At<std::uint16_t>(relay.packet, 130), 999);
  EXPECT_EQ(At<std::int32_t>(relay.packet, 144), 999);
  // The zoom went by the server road, so this line is the first packet on the relay.
  ASSERT_EQ(sender_.SendDocumentLine(kDocLine, 0, 1, 0, 0, 1, 1), 1);
  EXPECT_EQ(Relayed(0).zoom, 999) << "and in every later header";
}

// Points collect until ten are waiting or the last one arrives, so calls 10, 20 and 25 send. Point
// i is (i, 2i). The second piece therefore starts from point 10, (10, 20), and the third from
// point 20, (20, 40), which closes the gaps between pieces. The first has no predecessor and
// carries (-1, -1).
TEST_F(DocumentSenderTest, A25PointStrokeGoesAsTenTenFiveJoinedEndToEnd) {
  std::vector<int> sent;
  for (int i = 1; i <= 25; ++i) sent.push_back(sender_.SendDocumentStroke(kDocPenStroke, 0xFF, 3, i, i * 2, i == 25));
  ASSERT_EQ(transport_.relay.size(), 3u);
  // The calls that merely collect a point must return something other than 1, so a caller can tell
  // them from a send.
  EXPECT_EQ(std::count(sent.begin(), sent.end(), 1), 3);
  const std::vector<std::pair<int, DocPoint>> pieces = {{10, {-1, -1}}, {10, {10, 20}}, {5, {20, 40}}};
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    SCOPED_TRACE(i);
    const DocumentPacketView view = Relayed(i);
    // In the payload the previous point stands at 0 and 4 and the point count at 14. The points
    // follow from 16 with 8 bytes each, so ten points give 96 bytes and five give 56.
    EXPECT_EQ(At<std::uint16_t>(view.payload, 14), pieces[i].first);
    EXPECT_EQ(At<std::int32_t>(view.payload, 0), pieces[i].second.x);
    EXPECT_EQ(At<std::int32_t>(view.payload, 4), pieces[i].second.y);
    EXPECT_EQ(view.length, 16 + 8 * pieces[i].first);
  }
  EXPECT_EQ(store_.GetCount(7), 3);
  // Both calls give the same position, and both points must be kept: dropping repeated points
  // would turn a click into a stroke of one point.
  sender_.SendDocumentStroke(kDocPenStroke, 0xFF, 3, 1, 1, false);
  sender_.SendDocumentStroke(kDocPenStroke, 0xFF, 3, 1, 1, true);
  const DocumentPacketView next = Relayed(3);
  EXPECT_EQ(At<std::int32_t>(next.payload, 0), -1) << "the next stroke starts afresh";
  EXPECT_EQ(At<std::uint16_t>(next.payload, 14), 2) << "a click: the down and the up point";
}

TEST_F(DocumentSenderTest, ShapesAndTextsAreSentAndStoredWhole) {
  // 70000 does not fit in 16 bits, so finding it whole at offset 20 shows that the coordinates
  // travel and are stored in 32 bits.
  ASSERT_EQ(sender_.SendDocumentLine(kDocLine, 0xFF, 2, 10, 20, 300, 70000), 1);
  EXPECT_EQ(Relayed(0).length, 24);
  EXPECT_EQ(At<std::int32_t>(Relayed(0).payload, 20), 70000);
  // Get is told no buffer size, so the buffer must hold the largest payload the store can return.
  std::vector<unsigned char> stored(kDrawingPayloadBytes);
  int command = 0, length = 0;
  DrawingView view;
  ASSERT_TRUE(store_.Get(7, 0, command, stored.data(), length, &view));
  EXPECT_EQ(length, 24);
  EXPECT_EQ(At<std::int32_t>(stored.data(), 20), 70000);
  EXPECT_TRUE(view.known) << "the view it was drawn in";

  DocFontRecord font{};
  std::strcpy(font.faceName, "Arial");
  const std::u16string text = u"ab";
  // The last argument counts bytes, not characters: two UTF-16 units make 4. With the 76 bytes
  // before the text this gives the payload of 80.
  ASSERT_EQ(sender_.SendDocumentTextItem(kDocText, 300, 200, font, 0, text.data(), 4), 1);
  EXPECT_EQ(Relayed(1).length, 80);
  EXPECT_EQ(At<std::int32_t>(Relayed(1).payload, 72), 4);
  EXPECT_EQ(store_.GetCount(7), 2);
}

// The room is left at its defaults, where the own user holds no right. Each sender still returns
// 1, so the result alone cannot show whether a packet left; the empty transport does.
TEST_F(DocumentSenderTest, ARefusalCountsAsSuccessAndSendsNothing) {
  EXPECT_EQ(sender_.SendDocumentCommand(kDocPageShown), 1);
  EXPECT_EQ(sender_.SendDocumentScroll(kDocScroll, 0, 5), 1);
  EXPECT_EQ(sender_.SendDocumentValue(kDocZoom, 50), 1);
  EXPECT_EQ(sender_.SendDocumentText(kDocWebAddress, "http://x/"), 1);
  EXPECT_EQ(sender_.SendDocumentNamedValue(kDocContentRemoved, 1, "Report"), 1);
  EXPECT_TRUE(transport_.relay.empty());
  EXPECT_TRUE(transport_.server.empty());
}

TEST_F(DocumentSenderTest, In79AnInterpreterSharesAndZoomsButMayNotShowAPage) {
  room_.siteCode = 79;
  room_.interpreters.Add("me");
  EXPECT_EQ(sender_.SendDocumentText(kDocWebAddress, "http://x/"), 1);
  EXPECT_EQ(sender_.SendDocumentValue(kDocZoom, 50), 1);
  EXPECT_EQ(transport_.server.size(), 2u);
  // Page changes take the relay road, whose rule refuses an interpreter in 79. The result is still
  // 1, as for other refusals.
  EXPECT_EQ(sender_.SendDocumentCommand(kDocPageShown), 1);
  EXPECT_TRUE(transport_.relay.empty());
}

TEST_F(DocumentSenderTest, NoPageShownGivesZero) {
  page_.shown = false;
  // Gives the right to send, so the 0 below comes from the absent page and not from a rule.
  room_.selfLecturer = true;
  EXPECT_EQ(sender_.SendDocumentCommand(kDocPageShown), 0);
  EXPECT_EQ(sender_.SendDocumentEraser(kDocEraser, 1, 1, 9), 0);
  EXPECT_EQ(sender_.SendDocumentValue(kDocZoom, 50), 0);
  EXPECT_TRUE(transport_.relay.empty());
  EXPECT_TRUE(transport_.server.empty());
}

TEST_F(DocumentSenderTest, TheServerRoadAnswersItsReply) {
  room_.selfLecturer = true;
  transport_.serverResult = 0;
  EXPECT_EQ(sender_.SendDocumentValue(kDocZoom, 50), 0);
  transport_.serverResult = 1;
  EXPECT_EQ(sender_.SendDocumentNamedValue(kDocContentRemoved, 0, "page-3.jpg"), 1);
  DocumentRelayBodyView relay;
  // The failed zoom above was recorded too, so the removal is the last body and not the first.
  const auto& body = transport_.server.back();
  ASSERT_EQ(ReadDocumentRelayBody(body.data(), body.size(), relay), nullptr);
  DocumentPacketView packet;
  ASSERT_EQ(ReadDocumentPacket(relay.packet, static_cast<std::size_t>(relay.packetSize), packet), nullptr);
  // Four bytes for the value and ten for "page-3.jpg"; the name's terminator is not counted in the
  // payload.
  EXPECT_EQ(packet.length, 4 + 10);
}

// Tries values on both sides of the limits: 4096 bytes of text, 2047 of address and 259 of picture
// name pass, while one step more gives 0. The right is granted first, since a refusal by rule
// would return 1 and hide the limit.
TEST_F(DocumentSenderTest, LimitsAreCheckedBeforeAnythingIsCopied) {
  room_.selfLecturer = true;
  DocFontRecord font{};
  const std::vector<char16_t> text(2049, u'x');
  EXPECT_EQ(sender_.SendDocumentTextItem(kDocText, 0, 0, font, 0, text.data(), 4098), 0);
  EXPECT_EQ(sender_.SendDocumentTextItem(kDocText, 0, 0, font, 0, text.data(), 4096), 1);
  EXPECT_EQ(sender_.SendDocumentText(kDocWebAddress, std::string(2048, 'a')), 0);
  EXPECT_EQ(sender_.SendDocumentText(kDocWebAddress, std::string(2047, 'a')), 1);
  EXPECT_EQ(sender_.SendDocumentPicture(kDocPicture, 0, 0, std::string(260, 'p')), 0);
  EXPECT_EQ(sender_.SendDocumentPicture(kDocPicture, 0, 0, std::string(259, 'p')), 1);
  EXPECT_EQ(sender_.SendDocumentNamedValue(kDocContentRemoved, 1, std::string(260, 'n')), 0);
  // One byte more than the 128 the page name field holds. The name comes from the page and not
  // from the caller, so even a command without payload can fail on it.
  page_.header.pageName = std::string(129, 'w');
  EXPECT_EQ(sender_.SendDocumentCommand(kDocPageShown), 0);
  // The accepted text and picture went by the relay and the accepted address by the server; the
  // calls that returned 0 left nothing on either road.
  EXPECT_EQ(transport_.relay.size(), 2u);
  EXPECT_EQ(transport_.server.size(), 1u);
}

}  // namespace
