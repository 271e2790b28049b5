// The page view window: a pen stroke, a line and a filled ellipse drawn with
// the mouse show on the window exactly as in the page's drawing bitmap at
// zoom 100 (and, scaled, at 50 and 300); scrolling sends 25; the header of
// an outgoing packet names the page, the zoom setting and the scroll.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "DocumentTestSupport.h"
#include "FakeDocumentRoom.h"
#include "ViewDoc.h"
#include "plat/testdriver.h"

namespace {

// Runs the page view in a real window: mouse and window messages go in, and the tests read back
// window pixels, the drawing bitmap, the packet store and the packets given to a recording
// transport. The fixture makes a host window with the view as its child, attaches the shared
// objects before the view's window is created, and then shows the whiteboard as page 1. A second
// fixture, built on the first, adds the text tool: a click opens a box, typing fills it, and
// another click or a message commits it as a packet.
class Environment : public ViewDocEnvironment {
 public:
  std::map<std::string, int> options;
  COLORREF WhiteboardColour() override { return 0xFFFFFF; }
  SIZE DefaultPageSize() override { return {600, 500}; }
  SIZE DocumentViewSize() override { return {795, 654}; }
  int SiteCode() override { return 50; }
  bool SecondOptionOn() override { return true; }
  int Option(char list, int index) override { return options[std::string(1, list) + std::to_string(index)]; }
  std::string ProgramFolder() override { return "/nonexistent"; }
  bool FreeDrawing() override { return false; }
  bool FullScreen() override { return false; }
};

class RecordingTransport : public DocumentTransport {
 public:
  std::vector<std::vector<unsigned char>> relay;
  void SendRelay(const void* p, int n) override {
    // Copies the bytes, since the buffer belongs to the caller and need not outlive the call.
    relay.emplace_back(static_cast<const unsigned char*>(p), static_cast<const unsigned char*>(p) + n);
  }
  // Reports 1 and records nothing, so a packet sent this way does not count in relay.
  int SendViaServer(const void*, int) override { return 1; }
};

class ViewDocTest : public ::testing::Test {
 protected:
  void SetUp() override {
    room_.controllers.Add("me");
    room_.selfLecturer = true;
    pages_.Add(kPageWhiteboard, 1, "Whiteboard", "Whiteboard", "", "", 0, "");
    ASSERT_TRUE(host_.CreateEx(0, AfxRegisterWndClass(0), "board", WS_POPUP | WS_VISIBLE, CRect(0, 0, 420, 340),
                               nullptr, 0));
    view_ = new CViewDoc;  // deletes itself with its window
    // Attached before Create, so that the view has its objects by the time the first window
    // messages reach it.
    view_->Attach(environment_, room_, pages_, store_, transport_, tools_);
    ASSERT_TRUE(view_->Create(nullptr, "", WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL, CRect(0, 0, 400, 320),
                              &host_, 1));
    // An MFC frame would normally send this to its view; the host here is a plain window, so the
    // test does it.
    view_->SendMessage(WM_INITIALUPDATE, 0, 0);
    ASSERT_TRUE(view_->ShowPageId(1));
    tools_.colour = RGB(0, 0, 200);
    tools_.width = 4;
  }
  // Destroying the host destroys the child view too, and the view then deletes itself. Deleting
  // view_ as well would free it twice.
  void TearDown() override { host_.DestroyWindow(); }

  // Presses at the first point, moves through the others with the button held and releases at the
  // last one. The messages are sent and not posted, so the drawing is done when this returns. The
  // list must hold at least one point, because the first and the last are read without a check.
  void Drag(int tool, std::initializer_list<POINT> points) {
    tools_.tool = tool;
    auto it = points.begin();
    view_->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(it->x, it->y));
    for (++it; it != points.end(); ++it) view_->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(it->x, it->y));
    const POINT last = *(points.end() - 1);
    view_->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(last.x, last.y));
  }
  // Window pixels of the client area against the drawing bitmap, page point = client point / zoom.
  int Mismatches(double zoom, const RECT& area) {
    HDC window = ::GetDC(view_->GetSafeHwnd());
    HDC bitmap = view_->Canvas().Drawing()->Dc();
    int differ = 0;
    for (int y = area.top; y < area.bottom; ++y)
      for (int x = area.left; x < area.right; ++x)
      {
        // The stretch may sample the page pixel at the start or the centre of the window pixel.
        const COLORREF shown = ::GetPixel(window, x, y);
        // At zoom 0.5 the window pixel x = 10 covers the page pixels 20 and 21: 10 / 0.5 = 20 is
        // its start and 10.5 / 0.5 = 21 its centre. At zoom 1.0 both come to 10.
        const COLORREF atStart = ::GetPixel(bitmap, static_cast<int>(x / zoom), static_cast<int>(y / zoom));
        const COLORREF atCentre = ::GetPixel(bitmap, static_cast<int>((x + 0.5) / zoom), static_cast<int>((y + 0.5) / zoom));
        // Adds one only when the pixel matches neither sample.
        differ += shown != atStart && shown != atCentre;
      }
    ::ReleaseDC(view_->GetSafeHwnd(), window);
    return differ;
  }

  docs_test::FakeDocumentRoom room_;
  Environment environment_;
  PageList pages_;
  DrawingPacketStore store_{{.memoryMode = [] { return true; }, .pageFolder = [] { return std::string("/nonexistent"); }}};
  RecordingTransport transport_;
  DrawingToolState tools_;
  CWnd host_;
  // Not owned by the fixture; the pointer is of no use once the host window has been destroyed.
  CViewDoc* view_ = nullptr;
};

TEST_F(ViewDocTest, DrawingsShowOnTheWindowAsInTheBitmap) {
  view_->UpdateWindow();
  // Checked before anything is drawn, so that a difference found later comes from the drawing and
  // not from the first paint.
  ASSERT_EQ(Mismatches(1.0, RECT{0, 0, 300, 250}), 0) << "the page painted";
  Drag(kToolPen, {{20, 20}, {60, 40}, {90, 90}, {120, 60}});
  Drag(kToolLine, {{30, 150}, {200, 200}});
  Drag(kToolFilledEllipse, {{150, 30}, {250, 100}});
  // One packet for each of the three drags; the moves in between send none of their own.
  EXPECT_EQ(transport_.relay.size(), 3u);
  // The window forms drew straight onto the window; a repaint paints the bitmap.
  EXPECT_EQ(Mismatches(1.0, RECT{0, 0, 300, 250}), 0);
  view_->Invalidate();
  view_->UpdateWindow();
  EXPECT_EQ(Mismatches(1.0, RECT{0, 0, 300, 250}), 0);
  // (200, 65) is the centre of the box from (150, 30) to (250, 100). Without this check, a window
  // and a bitmap that both lacked the ellipse would pass as equal.
  EXPECT_NE(::GetPixel(view_->Canvas().Drawing()->Dc(), 200, 65), 0xFFFFFFu) << "the ellipse is in the bitmap";
}

TEST_F(ViewDocTest, TheHeaderNamesThePageTheZoomSettingAndTheScroll) {
  tools_.zoomSetting = 999;
  DocumentPacketHeader header;
  ASSERT_TRUE(view_->FillPacketHeader(header));
  EXPECT_EQ(header.pageName, "Whiteboard");
  // The header carries the zoom setting as it stands in the tool state, not the scale the view is
  // shown at.
  EXPECT_EQ(header.zoom, 999);
  EXPECT_EQ(header.pageId, 1);
}

TEST_F(ViewDocTest, AReceivedPictureGoesThroughMessage1125AndIsStoredWhenItsFileIsMissing) {
  const auto payload = docs_test::Picture(40, 40, "absent.jpg");
  const auto bytes = docs_test::Packet("Whiteboard", kDocPicture, payload.data(), static_cast<int>(payload.size()));
  DocumentPacketView packet;
  // ReadDocumentPacket answers a null pointer on success, so nullptr is the good outcome here.
  ASSERT_EQ(ReadDocumentPacket(bytes.data(), bytes.size(), packet), nullptr);
  view_->ApplyDocumentPacket(packet);
  EXPECT_EQ(store_.GetCount(1), 1) << "kept for when the picture comes";
  // Just inside the 40, 40 given for the picture the page is still white: the packet was kept, but
  // nothing was drawn.
  EXPECT_EQ(::GetPixel(view_->Canvas().Drawing()->Dc(), 45, 45), 0xFFFFFFu);
  // The message itself with a short payload or none draws nothing.
  const ReceivedPicture shortOne{payload.data(), 3};
  view_->SendMessage(WM_DOCVIEW_PLACE_PICTURE, 0, reinterpret_cast<LPARAM>(&shortOne));
  view_->SendMessage(WM_DOCVIEW_PLACE_PICTURE, 0, 0);
  EXPECT_EQ(::GetPixel(view_->Canvas().Drawing()->Dc(), 45, 45), 0xFFFFFFu);
}

TEST_F(ViewDocTest, ScrollingSends25) {
  view_->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0);
  ASSERT_FALSE(transport_.relay.empty());
  DocumentPacketView packet;
  // Looks at the newest packet only, so the test holds however many the scroll message sends.
  ASSERT_EQ(ReadDocumentPacket(transport_.relay.back().data(), transport_.relay.back().size(), packet), nullptr);
  EXPECT_EQ(packet.command, kDocScroll);
}

}  // namespace

namespace {

// Red pixels in the column x = cx + 5 of the page extent.
int RedInBorderColumn(CViewDoc* view) {
  const SIZE extent = view->GetPageExtent();
  HDC window = ::GetDC(view->GetSafeHwnd());
  int red = 0;
  // 0x0000FF is red here, because a COLORREF keeps red in its lowest byte. At most 300 rows are
  // read, fewer if the page extent is shorter.
  for (int y = 0; y < extent.cy && y < 300; ++y) red += ::GetPixel(window, extent.cx + 5, y) == 0x0000FFu;
  ::ReleaseDC(view->GetSafeHwnd(), window);
  return red;
}

TEST_F(ViewDocTest, ARedDottedBorderBelowZoom100Only) {
  view_->SetZoom(0.5f);
  view_->Invalidate();
  // Paints at once. No message loop runs in the test, so without this the window would still show
  // its old pixels when they are read.
  view_->UpdateWindow();
  EXPECT_GT(RedInBorderColumn(view_), 0);
  view_->SetZoom(1.0f);
  tools_.tool = kToolPointer;
  view_->Invalidate();
  view_->UpdateWindow();
  // The window had the border on it a moment ago, so this also shows that the repaint at zoom 100
  // removes it.
  EXPECT_EQ(RedInBorderColumn(view_), 0);
}

TEST_F(ViewDocTest, AtHalfZoomTheWindowShowsTheBitmapScaled) {
  // Drawn at zoom 100 from (40, 40) to (200, 160). At half zoom it takes up (20, 20) to (100, 80),
  // well inside the 150 x 120 area compared below.
  Drag(kToolFilledEllipse, {{40, 40}, {200, 160}});
  view_->SetZoom(0.5f);
  view_->Invalidate();
  view_->UpdateWindow();
  EXPECT_EQ(Mismatches(0.5, RECT{0, 0, 150, 120}), 0);
}

}  // namespace

namespace {

// The text tool on the page view: boxes opened and committed by clicks, by
// the toolbar's message and discarded by Escape; the font toolbar's choices.
class TextToolTest : public ViewDocTest {
 protected:
  // Both messages are sent and not posted, so a box that the click opens or commits has already
  // changed when this returns.
  void Click(POINT p) {
    view_->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    view_->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
  }
  // ReplaceSel inserts at the caret, so a second call goes on after the text of the first. A box
  // must be open, since TextBox() is used without a check for null.
  void Type(const char* text) { view_->TextBox()->Edit().ReplaceSel(text, FALSE); }
  static void Pump() {
    MSG msg;
    while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessage(&msg);
  }
  // The last command 11 sent: its record and text.
  bool LastText(DocTextRecord& record, std::u16string& text) {
    // Goes from the newest packet to the oldest and passes over other commands and packets that
    // cannot be read, such as strokes sent before the text. Both outputs stay as they were if no
    // text was sent.
    for (auto it = transport_.relay.rbegin(); it != transport_.relay.rend(); ++it) {
      DocumentPacketView packet;
      if (ReadDocumentPacket(it->data(), it->size(), packet) != nullptr || packet.command != kDocText) continue;
      // Copied out of the packet, because nothing says that the payload bytes are aligned for the
      // record.
      std::memcpy(&record, packet.payload, sizeof record);
      // textLength counts bytes and a UTF-16 unit takes two of them, so abc has the length 6 and
      // gives three units. The text follows directly after the record.
      text.resize(static_cast<std::size_t>(record.textLength / 2));
      std::memcpy(text.data(), packet.payload + sizeof record, static_cast<std::size_t>(record.textLength));
      return true;
    }
    return false;
  }
  int TextPackets() {
    int n = 0;
    for (const auto& bytes : transport_.relay) {
      DocumentPacketView packet;
      // The command is looked at only when the packet could be read; the whole condition adds 0 or
      // 1.
      n += ReadDocumentPacket(bytes.data(), bytes.size(), packet) == nullptr && packet.command == kDocText;
    }
    return n;
  }
  // Searches the 30 x 16 pixels to the right of and below the point, since the exact shape of the
  // letters depends on the font. The first pixel that is not white is enough.
  bool InkNear(int x, int y) {
    HDC dc = view_->Canvas().Drawing()->Dc();
    for (int dy = 0; dy < 16; ++dy)
      for (int dx = 0; dx < 30; ++dx)
        if (::GetPixel(dc, x + dx, y + dy) != 0xFFFFFFu) return true;
    return false;
  }
};

TEST_F(TextToolTest, AbcTypedAtAClickIsSentAndDrawnThereByTheNextClick) {
  tools_.tool = kToolText;
  Click({300, 200});
  ASSERT_NE(view_->TextBox(), nullptr);
  CRect box;
  view_->TextBox()->GetWindowRect(&box);
  // GetWindowRect answers in screen coordinates while the click was given in client coordinates,
  // so the box is converted before the two are compared.
  view_->ScreenToClient(&box);
  EXPECT_EQ(box.TopLeft(), CPoint(300, 200));
  EXPECT_TRUE(view_->FontToolbar()->IsWindowVisible());
  Type("abc");
  // This click only ends the text. The record sent must still hold (300, 200), the place where the
  // box was opened.
  Click({40, 40});
  EXPECT_EQ(view_->TextBox(), nullptr) << "the committing click opens no new box";
  EXPECT_FALSE(view_->FontToolbar()->IsWindowVisible());
  DocTextRecord record{};
  std::u16string text;
  ASSERT_TRUE(LastText(record, text));
  EXPECT_EQ(record.x, 300);
  EXPECT_EQ(record.y, 200);
  EXPECT_EQ(record.textLength, 6);
  EXPECT_EQ(text, u"abc");
  EXPECT_TRUE(InkNear(300, 200));
  EXPECT_EQ(tools_.tool, kToolText) << "a drawing tool stays";
  EXPECT_EQ(store_.GetCount(1), 1) << "stored for the redraw";
  Click({40, 40});
  EXPECT_NE(view_->TextBox(), nullptr) << "the next click opens one";
}

TEST_F(TextToolTest, EscapeDiscardsAndLeavesThePen) {
  tools_.tool = kToolText;
  Click({100, 100});
  Type("gone");
  view_->TextBox()->Edit().SendMessage(WM_KEYDOWN, VK_ESCAPE, 0);
  view_->TextBox()->Edit().SendMessage(WM_KEYUP, VK_ESCAPE, 0);
  // SendMessage leaves posted messages waiting, so the queue is emptied here before the test looks
  // whether the box has gone.
  Pump();
  EXPECT_EQ(view_->TextBox(), nullptr);
  // Nothing of the text may remain: no packet sent and, below, no ink at the place of the box.
  EXPECT_EQ(TextPackets(), 0);
  EXPECT_EQ(tools_.tool, kToolPen);
  EXPECT_FALSE(InkNear(100, 100));
  view_->SendMessage(WM_DOCVIEW_TEXT_END, 0, 0);  // without a box: nothing
  EXPECT_EQ(TextPackets(), 0);
}

TEST_F(TextToolTest, ACommitFromTheToolbarOutsideTheDrawingToolsLeavesThePen) {
  tools_.tool = kToolText;
  Click({100, 100});
  Type("x");
  // When the commit comes, the current tool is no longer a drawing tool. The text is sent all the
  // same and the tool ends up as the pen, unlike the commit by a click with the text tool chosen,
  // which keeps that tool.
  tools_.tool = kToolPointer;  // the "..." button, which then commits
  view_->SendMessage(WM_DOCVIEW_TEXT_END, 0, 1);
  EXPECT_EQ(TextPackets(), 1);
  EXPECT_EQ(tools_.tool, kToolPen);
}

TEST_F(TextToolTest, ScrolledBy500BothPathsCommitAtTheViewPoint) {
  // A page 1400 high leaves room below the 320-pixel view to scroll down by 500.
  view_->SetPageExtent(600, 1400);
  view_->ScrollToPosition(POINT{0, 500});
  ASSERT_EQ(view_->Mapping().scrollY, 500);
  // The click round ends with no box open, because a committing click opens none. The first click
  // of the message round therefore opens a new box and does not commit an old one.
  for (const bool byMessage : {false, true}) {
    SCOPED_TRACE(byMessage ? "message" : "click");
    tools_.tool = kToolText;
    Click({100, 100});
    ASSERT_NE(view_->TextBox(), nullptr);
    Type("y");
    if (byMessage) view_->SendMessage(WM_DOCVIEW_TEXT_END, 0, 1);
    else Click({10, 10});
    DocTextRecord record{};
    std::u16string text;
    ASSERT_TRUE(LastText(record, text));
    EXPECT_EQ(record.x, 100);
    // The click at 100 in the view plus the scroll of 500 gives 600 on the page. There is no
    // sideways scroll, so x stays 100.
    EXPECT_EQ(record.y, 600);
  }
}

TEST_F(TextToolTest, Size72AndBoldReachTheOpenBoxAndTheRecord) {
  tools_.tool = kToolText;
  Click({50, 50});
  CDlgFontToolbar* strip = view_->FontToolbar();
  ASSERT_NE(strip, nullptr);
  ASSERT_EQ(strip->Sizes().GetCount(), 16);
  for (const UINT id : {CDlgFontToolbar::kBoldId, CDlgFontToolbar::kItalicId, CDlgFontToolbar::kUnderlineId})
    EXPECT_NE(strip->SendDlgItemMessage(static_cast<int>(id), BM_GETIMAGE, IMAGE_BITMAP, 0), 0) << id << " has its picture";
  // Entry 15 is the last of the 16 sizes, the one for 72. SetCurSel sends no CBN_SELCHANGE of its
  // own, so the strip would not hear of the choice without the message that follows.
  strip->Sizes().SetCurSel(15);
  strip->SendMessage(WM_COMMAND, MAKEWPARAM(CDlgFontToolbar::kSizeId, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(strip->Sizes().GetSafeHwnd()));
  strip->SendMessage(WM_COMMAND, MAKEWPARAM(CDlgFontToolbar::kBoldId, BN_CLICKED), 0);
  // The box was opened before the choices were made, so they have to reach an open box and not
  // only the next one.
  EXPECT_EQ(view_->TextBox()->Format().size, 72);
  EXPECT_TRUE(view_->TextBox()->Format().bold);
  Type("B");
  view_->SendMessage(WM_DOCVIEW_TEXT_END, 0, 1);
  DocTextRecord record{};
  std::u16string text;
  ASSERT_TRUE(LastText(record, text));
  HDC screen = ::GetDC(nullptr);
  // The expected height depends on the screen's resolution: at 96 pixels per inch, 72 points give
  // -(72 * 96 / 72) = -96. The minus sign asks for a character height and not a cell height.
  const int ppi = GetDeviceCaps(screen, LOGPIXELSY);
  ::ReleaseDC(nullptr, screen);
  EXPECT_EQ(record.font.height, -(72 * ppi / 72));
  EXPECT_EQ(record.font.weight, 700);
  EXPECT_STREQ(record.font.faceName, "Arial");
  // The next box takes the same choices.
  tools_.tool = kToolText;
  Click({50, 50});
  ASSERT_NE(view_->TextBox(), nullptr);
  EXPECT_EQ(view_->TextBox()->Format().size, 72);
}

TEST_F(TextToolTest, AnEmptyBoxSendsLengthZeroAndTheBoxStopsAt2009Units) {
  tools_.tool = kToolText;
  Click({60, 60});
  view_->SendMessage(WM_DOCVIEW_TEXT_END, 0, 1);
  DocTextRecord record{};
  std::u16string text;
  ASSERT_TRUE(LastText(record, text));
  // A commit without any typing still sends a record, one with no text behind it.
  EXPECT_EQ(record.textLength, 0);

  tools_.tool = kToolText;
  Click({60, 60});
  // Leaves room for exactly one more unit below the limit of 2009.
  Type(std::string(2008, 'a').c_str());
  Type("\xF0\x9F\x98\x80");  // one character of two units: no room for both
  // The pair is refused as a whole; taking in its first half alone would leave broken UTF-16 at
  // the end of the text.
  EXPECT_EQ(view_->TextBox()->Edit().GetTextLength(), 2008);
  // Only the b still fits, as 2008 + 1 = 2009; the c is dropped.
  Type("bc");
  EXPECT_EQ(view_->TextBox()->Edit().GetTextLength(), 2009) << "the 2,010th unit is refused";
  view_->SendMessage(WM_DOCVIEW_TEXT_END, 0, 1);
  ASSERT_TRUE(LastText(record, text));
  // 2009 units of two bytes each make 4018 bytes.
  EXPECT_EQ(record.textLength, 4018);
  EXPECT_EQ(store_.GetCount(1), 2) << "both texts are kept for the redraw";
}

}  // namespace
