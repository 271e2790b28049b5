// The page canvas on memory bitmaps: the fit rule, the converted picture
// formats, text clipping at the page corner, the eraser's square, strokes of
// 0 and 11 points, and a redraw that equals the drawing, also after a zoom
// change (each record replays with the view it was drawn in).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "DocumentTestSupport.h"
#include "PageCanvas.h"

namespace {

// Drives a CPageCanvas on memory bitmaps, with a host that answers its questions from plain
// fields. The fixture shares a page list and a packet store with the canvas: a test adds pages to
// the list, loads one by id, draws on it with raw command records and reads the pixels back. A
// command given straight to the canvas is drawn but not stored; one that goes through Apply is
// also stored with the view it was drawn in, for the replay at a later load. A page has to be
// loaded before a test draws or reads pixels.
class FakeCanvasHost : public PageCanvasHost {
 public:
  // A test assigns this to zoom or scroll; Apply draws and stores with the same value.
  CanvasMapping mapping;
  COLORREF whiteboard = 0xFFFFFF;
  SIZE viewSize{795, 654};
  bool secondOption = true;
  std::map<std::string, int> options;
  CanvasMapping Mapping() override { return mapping; }
  HWND Window() override { return nullptr; }
  void PrepareWindowDc(HDC) override {}
  COLORREF WhiteboardColour() override { return whiteboard; }
  SIZE DefaultPageSize() override { return {400, 300}; }
  SIZE DocumentViewSize() override { return viewSize; }
  int SiteCode() override { return 50; }
  int RoomKey() override { return 301; }
  bool SecondOptionOn() override { return secondOption; }
  // The key is the list letter followed by the index, as in E25. The map's operator[] answers 0
  // for an option that was not set.
  int Option(char list, int index) override { return options[std::string(1, list) + std::to_string(index)]; }
  std::string ProgramFolder() override { return "/nonexistent"; }
};

class PageCanvasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs that run at the same time out of each other's folder.
    folder_ = std::filesystem::temp_directory_path() / ("canvas-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder_);
    // Page 1 is a whiteboard without a picture file, so a test can load it without adding
    // anything.
    pages_.Add(kPageWhiteboard, 1, "Whiteboard", "Whiteboard", "", "", 0, "");
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // A picture file of w x h in one colour, added as page `id`.
  void AddImagePage(int id, int w, int h, const std::string& name = "page.png", COLORREF colour = RGB(0, 0, 255)) {
    plat::Image image;
    image.width = w, image.height = h;
    // A COLORREF holds red in its lowest byte, while the image wants opaque 0xAARRGGBB pixels. The
    // default RGB(0, 0, 255) therefore becomes 0xFF0000FF, which Pixel reports as 0x0000FF.
    image.pixels.assign(static_cast<std::size_t>(w) * h,
                        0xFF000000u | (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour));
    const std::string path = (folder_ / name).string();
    // A failed ASSERT leaves only this helper, not the calling test; the page is then not added to
    // the list.
    ASSERT_TRUE(plat::SaveImageFile(path, image, plat::ImageFormat::Png));
    pages_.Add(kPageOfContent, id, "Doc", "Doc.pdf", "", path, 0, "");
  }
  // The size that LoadPage writes back is dropped; a test that needs it asks GetPictureSize.
  bool Load(int id) {
    int cx = 0, cy = 0;
    return canvas_.LoadPage(nullptr, id, cx, cy);
  }
  // The drawing bitmap's pixels (0x00RRGGBB).
  std::uint32_t Pixel(int x, int y) {
    return GetPixelRgb(canvas_.Drawing()->Dc(), x, y);
  }
  // Swaps red and blue so that expectations can be written as 0xRRGGBB: pure red is 0x0000FF as a
  // COLORREF and comes out as 0xFF0000.
  static std::uint32_t GetPixelRgb(HDC dc, int x, int y) {
    const COLORREF c = GetPixel(dc, x, y);
    return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
  }
  std::vector<std::uint32_t> Pixels() {
    plat::Image image;
    MemoryBitmap* d = canvas_.Drawing();
    // An EXPECT, since gtest allows a fatal ASSERT only in functions that return void.
    EXPECT_TRUE(plat::ImageFromDC(d->Dc(), RECT{0, 0, d->Width(), d->Height()}, &image));
    return image.pixels;
  }
  // Applies and stores a command as the page view does with a received one.
  void Apply(int page, int command, const std::vector<unsigned char>& payload) {
    // One copy of the mapping serves the drawing and the stored view. If the two differed, a
    // replay would not land where the command was first drawn. The scales are stored as whole
    // thousandths, so 2.0 becomes 2000.
    const CanvasMapping m = host_.mapping;
    canvas_.DrawCommand(command, payload.data(), static_cast<int>(payload.size()), m, false);
    store_.Add(page, command, payload.data(), static_cast<int>(payload.size()),
               DrawingView{true, static_cast<int>(m.scaleX * 1000), static_cast<int>(m.scaleY * 1000), m.scrollX, m.scrollY});
  }

  std::filesystem::path folder_;
  FakeCanvasHost host_;
  PageList pages_;
  DrawingPacketStore store_{{.memoryMode = [] { return true; }, .pageFolder = [] { return std::string("/nonexistent"); }}};
  // Declared after the host, the list and the store, because members are built in this order and
  // destroyed in reverse: the three exist before the canvas gets them and are still there when it
  // goes.
  CPageCanvas canvas_{host_, pages_, store_};
};

TEST_F(PageCanvasTest, TheFitExamples) {
  struct Row {
    int w0, h0;
    SIZE shown, bitmap;
  };
  // The first two images are halved in both directions, 1554 x 2000 to 777 x 1000 and 1600 x 1272
  // to 800 x 636; 600 x 500 keeps its size.
  for (const Row& row : {Row{1554, 2000, {777, 1000}, {795, 1000}}, Row{1600, 1272, {800, 636}, {800, 654}},
                         Row{600, 500, {600, 500}, {795, 654}}}) {
    SCOPED_TRACE(row.w0);
    const SIZE shown = canvas_.FitImage(row.w0, row.h0, false, "Doc.pdf");
    EXPECT_EQ(shown.cx, row.shown.cx);
    EXPECT_EQ(shown.cy, row.shown.cy);
  }
  // The image is smaller than the 795 x 654 view that the host reports, so the bitmap takes the
  // size of the view. The blue image ends at x = 600, which leaves x = 700 white.
  AddImagePage(5, 600, 500);
  ASSERT_TRUE(Load(5));
  int cx = 0, cy = 0;
  ASSERT_TRUE(canvas_.GetPictureSize(cx, cy));
  EXPECT_EQ(cx, 795);
  EXPECT_EQ(cy, 654);
  EXPECT_EQ(Pixel(10, 10), 0x0000FFu);
  EXPECT_EQ(Pixel(700, 10), 0xFFFFFFu) << "white beyond the image";
}

TEST_F(PageCanvasTest, APcxPageIsConvertedAndAFailedConversionIsHandedOn) {
  // A 2 x 1 true-colour PCX, red.
  std::vector<unsigned char> pcx(128, 0);
  // PCX bounds are inclusive: a last x of 1 in byte 8 gives two columns, and a last y left at 0
  // gives one row. Byte 2 stays 0, which means the pixel data is not run-length coded.
  pcx[0] = 0x0A, pcx[1] = 5, pcx[3] = 8, pcx[8] = 1, pcx[65] = 3, pcx[66] = 2;
  // Two bytes for each of the three colour planes: both pixels have red 255, then green 0 and blue
  // 0.
  pcx.insert(pcx.end(), {255, 255, 0, 0, 0, 0});
  const std::string good = (folder_ / "a.pcx").string(), bad = (folder_ / "b.pcx").string();
  std::ofstream(good, std::ios::binary).write(reinterpret_cast<const char*>(pcx.data()), static_cast<std::streamsize>(pcx.size()));
  std::ofstream(bad, std::ios::binary) << "not a picture";
  pages_.Add(kPageOfContent, 6, "Doc", "Doc.pdf", "", good, 0, "");
  pages_.Add(kPageOfContent, 7, "Doc", "Doc.pdf", "", bad, 0, "");
  ASSERT_TRUE(Load(6));
  // The converted picture is written next to its source, with the ending .bmp.
  EXPECT_TRUE(std::filesystem::exists(folder_ / "a.bmp"));
  EXPECT_EQ(Pixel(0, 0), 0xFF0000u);
  EXPECT_FALSE(Load(7)) << "the unconverted file goes to the loader, which cannot read it";
  // A failed load leaves the page loaded before it as the current one.
  EXPECT_EQ(canvas_.PageId(), 6);
}

TEST_F(PageCanvasTest, TextStopsAtThePageCorner) {
  host_.options["E25"] = 1, host_.options["E26"] = 1200, host_.options["E27"] = 1200;
  ASSERT_TRUE(Load(1));
  const std::u16string text = u"MMMMMMMMMM";
  const auto record = docs_test::Text(990, 100, text);
  auto font = docs_test::Text(0, 0, u"");
  canvas_.DrawCommand(kDocText, record.data(), static_cast<int>(record.size()), host_.mapping, false);
  // The text starts at x = 990, ten pixels before the corner at 1000. The count left of the corner
  // shows that text was drawn at all; without it, an empty strip on the right would prove nothing.
  int dark = 0, beyond = 0;
  for (int y = 100; y < 130; ++y) {
    for (int x = 990; x < 1000; ++x) dark += Pixel(x, y) != 0xFFFFFFu;
    for (int x = 1000; x < 1100; ++x) beyond += Pixel(x, y) != 0xFFFFFFu;
  }
  EXPECT_GT(dark, 0);
  EXPECT_EQ(beyond, 0);
  const auto below = docs_test::Text(10, 1001, text);
  // The text at y = 1001 starts below the corner, so the whole bitmap is compared and not just one
  // strip.
  const auto before = Pixels();
  canvas_.DrawCommand(kDocText, below.data(), static_cast<int>(below.size()), host_.mapping, false);
  EXPECT_EQ(Pixels(), before) << "nothing below the corner";
}

TEST_F(PageCanvasTest, AnEraserOfNineRestoresEightByEight) {
  ASSERT_TRUE(Load(1));
  // A black square from 50 to 150, so that the white left by the eraser stands out around (100,
  // 100).
  const auto fill = docs_test::Bytes(DocShapeRecord{0, 1, 0, 50, 50, 150, 150});
  canvas_.DrawCommand(kDocFilledRectangle, fill.data(), 24, host_.mapping, false);
  ASSERT_EQ(Pixel(100, 100), 0u);
  const auto eraser = docs_test::Bytes(DocEraserRecord{100, 100, 9});
  canvas_.DrawCommand(kDocEraser, eraser.data(), 12, host_.mapping, false);
  // Half of 9, rounded down, is 4, so the square runs from 96 up to but not including 104: eight
  // pixels each way. The four probes sit just inside and just outside of it.
  EXPECT_EQ(Pixel(96, 96), 0xFFFFFFu);
  EXPECT_EQ(Pixel(103, 103), 0xFFFFFFu);
  EXPECT_EQ(Pixel(104, 104), 0u) << "right and bottom edges excluded";
  EXPECT_EQ(Pixel(95, 100), 0u);
}

// The canvas has to refuse both counts before it draws anything. The return value alone would not
// show that, so the pixels are compared as well.
TEST_F(PageCanvasTest, StrokesOfZeroAndElevenPointsDrawNothing) {
  ASSERT_TRUE(Load(1));
  const auto before = Pixels();
  for (int count : {0, 11}) {
    const auto stroke = docs_test::Stroke(-1, -1, 0, 5, std::vector<DocPoint>(static_cast<std::size_t>(count), {20, 20}));
    EXPECT_FALSE(canvas_.DrawCommand(kDocPenStroke, stroke.data(), static_cast<int>(stroke.size()), host_.mapping, false));
  }
  EXPECT_EQ(Pixels(), before);
}

TEST_F(PageCanvasTest, ARedrawEqualsTheDrawingAlsoAfterAZoomChange) {
  AddImagePage(5, 600, 500);
  AddImagePage(8, 300, 300, "other.png");
  ASSERT_TRUE(Load(5));
  const auto blank = Pixels();
  host_.mapping = {2.0, 2.0, 40, 20};  // drawn at 200%, scrolled
  Apply(5, kDocPenStroke, docs_test::Stroke(-1, -1, RGB(255, 0, 0), 4, {{100, 100}, {300, 140}, {500, 400}}));
  Apply(5, kDocLine, docs_test::Bytes(DocShapeRecord{RGB(0, 255, 0), 3, 0, 200, 600, 900, 700}));
  Apply(5, kDocEllipse, docs_test::Bytes(DocShapeRecord{RGB(0, 0, 0), 2, 0, 300, 300, 500, 420}));
  Apply(5, kDocEraseRect, docs_test::Bytes(DocRectRecord{100, 100, 140, 140}));
  Apply(5, kDocText, docs_test::Text(60, 800, u"abc"));
  const auto drawn = Pixels();
  // Guards the last comparison: had the commands drawn nothing, two blank bitmaps would be equal
  // too.
  ASSERT_NE(drawn, blank);
  host_.mapping = {1.0, 1.0, 0, 0};  // shown again at 100%
  // Going to another page and back makes the return to page 5 a new load, now with the mapping at
  // 100%. The result matches only if each record replays with the 200% view stored beside it.
  ASSERT_TRUE(Load(8));
  ASSERT_TRUE(Load(5));
  EXPECT_EQ(Pixels(), drawn);
}

TEST_F(PageCanvasTest, AWhiteboardKeepsItsDrawingsWithoutAReplay) {
  AddImagePage(5, 100, 100);
  ASSERT_TRUE(Load(1));
  const auto fill = docs_test::Bytes(DocShapeRecord{0, 1, 0, 10, 10, 30, 30});
  // Bypasses Apply, so the store holds no record of this fill. If it is still there after the
  // visit to page 5, it comes from the whiteboard's own kept bitmap.
  canvas_.DrawCommand(kDocFilledRectangle, fill.data(), 24, host_.mapping, false);  // not stored
  ASSERT_TRUE(Load(5));
  ASSERT_TRUE(Load(1));
  EXPECT_EQ(Pixel(20, 20), 0u);
}

}  // namespace
