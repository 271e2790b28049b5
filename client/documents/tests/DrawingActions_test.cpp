// The drawing tools' mouse actions on a whiteboard page: the packets each
// tool sends (strokes in pieces, leaving the page, the 2 x 2 rule, the
// eraser's side, clearing), and the same packets applied on a second page
// as received ones, which must give the same picture and be stored.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "DocumentTestSupport.h"
#include "DrawingActions.h"
#include "FakeDocumentRoom.h"

namespace {

// Runs the drawing tools without a window: this one fake answers for the canvas, the actions, the
// page header and the transport at once. Mouse points go into DrawingActions, and the packets made
// of them end up in `sent`, where the tests read values by payload offset. The scroll and scale in
// `mapping` serve both the canvas and the packet header, so a test changes the view in one place.
// The replay test feeds the same bytes back through ApplyDocumentPacket on page 2 and compares
// pixels and stored records.
class Host : public PageCanvasHost, public DrawingActionHost, public DocumentPageSource, public DocumentTransport {
 public:
  CanvasMapping mapping;
  bool mayDraw = true;
  std::vector<std::vector<unsigned char>> sent;
  int pageId = 1;
  // PageCanvasHost
  CanvasMapping Mapping() override { return mapping; }
  HWND Window() override { return nullptr; }
  void PrepareWindowDc(HDC) override {}
  COLORREF WhiteboardColour() override { return 0xFFFFFF; }
  SIZE DefaultPageSize() override { return {400, 300}; }
  SIZE DocumentViewSize() override { return {795, 654}; }
  int SiteCode() override { return 50; }
  int RoomKey() override { return 301; }
  bool SecondOptionOn() override { return true; }
  int Option(char, int) override { return 0; }
  std::string ProgramFolder() override { return "/nonexistent"; }
  // DrawingActionHost
  SIZE PageExtent() override { return {400, 300}; }
  bool MayDraw() override { return mayDraw; }
  bool SeparateMarker() override { return false; }
  void Repaint(const RECT&) override {}
  void PlaceReceivedPicture(const unsigned char*, int) override {}
  int bands = 0;  // drawn minus removed, counted by parity
  // The call is the same for showing a band and for removing it, so each one flips the value. A
  // first move gives 1, a second move removes the old band and draws the new one (1, 0, 1), and
  // the release brings it back to 0.
  void DrawBand(Band, POINT, POINT) override { bands ^= 1; }
  std::vector<std::pair<POINT, POINT>> textSteps;
  void TextToolStep(POINT p, POINT stored) override { textSteps.emplace_back(p, stored); }
  // DocumentPageSource
  bool FillPacketHeader(DocumentPacketHeader& out) override {
    out.pageName = "Whiteboard";
    out.pageId = pageId;
    out.scrollX = mapping.scrollX, out.scrollY = mapping.scrollY;
    // The header carries the scale in thousandths as whole numbers, so 1.5 goes out as 1500, and
    // the cast drops anything finer.
    out.view = {true, static_cast<int>(mapping.scaleX * 1000), static_cast<int>(mapping.scaleY * 1000), mapping.scrollX,
                mapping.scrollY};
    return true;
  }
  // DocumentTransport
  void SendRelay(const void* packet, int size) override {
    sent.emplace_back(static_cast<const unsigned char*>(packet), static_cast<const unsigned char*>(packet) + size);
  }
  int SendViaServer(const void*, int) override { return 1; }
};

class DrawingActionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pages_.Add(kPageWhiteboard, 1, "Whiteboard", "Whiteboard", "", "", 0, "");
    pages_.Add(kPageWhiteboard, 2, "Whiteboard 2", "Whiteboard 2", "", "", 0, "");
    int cx = 0, cy = 0;
    ASSERT_TRUE(canvas_.LoadPage(nullptr, 1, cx, cy));
    tools_.colour = RGB(200, 0, 0);
    tools_.width = 5;
  }
  // A null result from ReadDocumentPacket means the packet was read. at() throws for a packet that
  // was never sent, so the test fails instead of reading past the end.
  DocumentPacketView Sent(std::size_t i) {
    DocumentPacketView view;
    EXPECT_EQ(ReadDocumentPacket(host_.sent.at(i).data(), host_.sent.at(i).size(), view), nullptr);
    return view;
  }
  template <class T>
  static T At(const DocumentPacketView& v, int offset) {
    return LoadWireValue<T>(v.payload + offset);
  }
  std::vector<std::uint32_t> Pixels() {
    plat::Image image;
    MemoryBitmap* d = canvas_.Drawing();
    EXPECT_TRUE(plat::ImageFromDC(d->Dc(), RECT{0, 0, d->Width(), d->Height()}, &image));
    return image.pixels;
  }
  // Every point after the first goes through MouseMove, the last one too, and then ButtonUp gets
  // that last point again. Two points therefore make three calls: down, move, up. The list must
  // not be empty, since the first point is read unchecked.
  void Drag(std::initializer_list<POINT> points) {
    auto it = points.begin();
    actions_.ButtonDown(*it);
    for (++it; it != points.end(); ++it) actions_.MouseMove(*it);
    actions_.ButtonUp(*(points.end() - 1));
  }

  docs_test::FakeDocumentRoom room_;
  Host host_;
  PageList pages_;
  DrawingPacketStore store_{{.memoryMode = [] { return true; }, .pageFolder = [] { return std::string("/nonexistent"); }}};
  // canvas_, sender_ and actions_ are built from the members above them, and members are built in
  // the order they are declared, so this order has to stay.
  CPageCanvas canvas_{host_, pages_, store_};
  DocumentSender sender_{room_, host_, host_, store_};
  DrawingToolState tools_;
  DrawingActions actions_{tools_, canvas_, sender_, store_, host_};
};

TEST_F(DrawingActionsTest, AStrokeOf25PointsAndAClick) {
  tools_.tool = kToolPen;
  actions_.ButtonDown({1, 1});
  // One point from the press, 23 from the moves and one from the release make 25, sent as pieces
  // of 10, 10 and 5.
  for (int i = 2; i <= 24; ++i) actions_.MouseMove({i, i});
  actions_.ButtonUp({25, 25});
  ASSERT_EQ(host_.sent.size(), 3u);
  EXPECT_EQ(At<std::uint16_t>(Sent(0), 14), 10);
  // Offset 0 holds the x of the point before the piece: -1 when the stroke starts here, otherwise
  // the last x already sent (10, then 20), which lets the receiver join the pieces.
  EXPECT_EQ(At<std::int32_t>(Sent(0), 0), -1);
  EXPECT_EQ(At<std::int32_t>(Sent(1), 0), 10);
  EXPECT_EQ(At<std::int32_t>(Sent(2), 0), 20);
  EXPECT_EQ(At<std::uint16_t>(Sent(2), 14), 5);
  actions_.ButtonDown({50, 50});
  actions_.ButtonUp({50, 50});
  EXPECT_EQ(At<std::uint16_t>(Sent(3), 14), 2) << "a click";
  EXPECT_EQ(At<std::int32_t>(Sent(3), 0), -1);
}

TEST_F(DrawingActionsTest, LeavingThePageEndsTheStrokeAtTheClampedPoint) {
  tools_.tool = kToolMarker;
  host_.mapping.scrollY = 10;
  actions_.ButtonDown({390, 100});
  actions_.MouseMove({395, 100});
  actions_.MouseMove({450, 100});  // outside: the stroke ends at x = 400
  ASSERT_EQ(host_.sent.size(), 1u);
  const DocumentPacketView ended = Sent(0);
  // The three points are x = 390, 395 and the clamped 400. They start at offset 16 with 8 bytes
  // each, so the third has its x at 32 and its y at 36, where 100 + 10 gives 110.
  EXPECT_EQ(At<std::uint16_t>(ended, 14), 3);
  EXPECT_EQ(At<std::int32_t>(ended, 16 + 16), 400);
  EXPECT_EQ(At<std::int32_t>(ended, 16 + 20), 110) << "view point: scroll added";
  // The button was never released, so this move alone starts the next stroke, and its -1 shows
  // that it isn't joined to the ended one.
  actions_.MouseMove({380, 120});  // back inside: a new stroke
  actions_.ButtonUp({380, 120});
  ASSERT_EQ(host_.sent.size(), 2u);
  EXPECT_EQ(At<std::int32_t>(Sent(1), 0), -1);
}

TEST_F(DrawingActionsTest, ShapesUnderTwoByTwoAreDroppedButAnyEraseAreaGoes) {
  for (int tool : {kToolRectangle, kToolFilledRectangle, kToolEllipse, kToolFilledEllipse}) {
    tools_.tool = tool;
    Drag({{10, 10}, {11, 11}});
  }
  EXPECT_TRUE(host_.sent.empty());
  tools_.tool = kToolEraseArea;
  Drag({{10, 10}, {11, 11}});
  ASSERT_EQ(host_.sent.size(), 1u);
  EXPECT_EQ(Sent(0).command, kDocEraseRect);
  tools_.tool = kToolRectangle;
  host_.mapping.scrollX = 100;
  // The drag runs upwards, so top and bottom are swapped: y becomes 5 to 10, and x becomes 10 +
  // 100 = 110 to 40 + 100 = 140.
  Drag({{10, 10}, {40, 5}});
  const DocumentPacketView rect = Sent(1);
  EXPECT_EQ(rect.command, kDocRectangle);
  EXPECT_EQ(At<std::int32_t>(rect, 8), 110) << "view points: normalised, scroll added";
  EXPECT_EQ(At<std::int32_t>(rect, 12), 5);
  EXPECT_EQ(At<std::int32_t>(rect, 16), 140);
  EXPECT_EQ(At<std::int32_t>(rect, 20), 10);
}

TEST_F(DrawingActionsTest, TheEraserSendsWidthPlusFourAndClearingSends3000) {
  tools_.tool = kToolEraser;
  Drag({{30, 30}, {31, 31}});
  ASSERT_EQ(host_.sent.size(), 2u) << "down and move (nothing on up)";
  EXPECT_EQ(At<std::int32_t>(Sent(0), 8), 9);
  actions_.ClearAllDrawings();
  const DocumentPacketView clear = Sent(2);
  EXPECT_EQ(clear.command, kDocEraseRect);
  EXPECT_EQ(At<std::int32_t>(clear, 0), -3000);
  EXPECT_EQ(At<std::int32_t>(clear, 12), 3000);
}

TEST_F(DrawingActionsTest, RubberBandsFollowTheDragAndAreGoneAfterIt) {
  for (int tool : {kToolLine, kToolRectangle, kToolEllipse, kToolEraseArea}) {
    tools_.tool = tool;
    actions_.ButtonDown({10, 10});
    actions_.MouseMove({40, 30});
    EXPECT_EQ(host_.bands, 1) << tool << ": one band shown while dragging";
    actions_.MouseMove({60, 50});
    EXPECT_EQ(host_.bands, 1) << tool;
    actions_.ButtonUp({60, 50});
    EXPECT_EQ(host_.bands, 0) << tool << ": removed on release";
  }
}

TEST_F(DrawingActionsTest, NothingWithoutTheRightToDraw) {
  host_.mayDraw = false;
  tools_.tool = kToolLine;
  Drag({{10, 10}, {100, 100}});
  EXPECT_TRUE(host_.sent.empty());
}

TEST_F(DrawingActionsTest, ReceivedPacketsGiveTheSamePictureAndAreStored) {
  // With this mapping page points and view points differ, so a receiver that mixes them up draws a
  // different picture.
  host_.mapping = {1.5, 1.5, 30, 12};
  tools_.tool = kToolPen;
  Drag({{10, 10}, {40, 60}, {90, 20}, {120, 80}});
  tools_.tool = kToolLine;
  Drag({{20, 150}, {200, 170}});
  tools_.tool = kToolFilledEllipse;
  Drag({{150, 20}, {220, 90}});
  tools_.tool = kToolRectangle;
  tools_.width = 3;
  Drag({{230, 100}, {300, 160}});
  tools_.tool = kToolEraser;
  Drag({{60, 40}, {64, 44}});
  tools_.tool = kToolEraseArea;
  Drag({{180, 40}, {200, 60}});
  const auto drawn = Pixels();
  const std::vector<std::vector<unsigned char>> packets = host_.sent;

  int cx = 0, cy = 0;
  ASSERT_TRUE(canvas_.LoadPage(nullptr, 2, cx, cy));
  host_.pageId = 2;
  for (const auto& bytes : packets) {
    DocumentPacketView view;
    ASSERT_EQ(ReadDocumentPacket(bytes.data(), bytes.size(), view), nullptr);
    actions_.ApplyDocumentPacket(view);
  }
  EXPECT_EQ(Pixels(), drawn);
  // The records count under page 2, the page now loaded, although the packets were made on page 1.
  EXPECT_EQ(store_.GetCount(2), static_cast<int>(packets.size()));
  // The tools send at most 10 points in a piece; these two counts lie outside what is drawn.
  for (int count : {0, 11}) {
    const auto stroke = docs_test::Stroke(-1, -1, 0, 5, std::vector<DocPoint>(static_cast<std::size_t>(count), {5, 5}));
    const auto packet = docs_test::Packet("Whiteboard", kDocPenStroke, stroke.data(), static_cast<int>(stroke.size()));
    DocumentPacketView view;
    ASSERT_EQ(ReadDocumentPacket(packet.data(), packet.size(), view), nullptr);
    actions_.ApplyDocumentPacket(view);
  }
  EXPECT_EQ(Pixels(), drawn) << "0 and 11 points draw nothing";
  EXPECT_EQ(store_.GetCount(2), static_cast<int>(packets.size()) + 2) << "and are stored";
  const auto pageShown = docs_test::Packet("Whiteboard", kDocPageShown, nullptr, 0);
  DocumentPacketView view;
  ASSERT_EQ(ReadDocumentPacket(pageShown.data(), pageShown.size(), view), nullptr);
  actions_.ApplyDocumentPacket(view);
  EXPECT_EQ(store_.GetCount(2), static_cast<int>(packets.size()) + 2) << "22 is not stored";
}

}  // namespace
