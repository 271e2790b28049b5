#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "gdi_test_util.h"

namespace {

using gditest::Canvas;

HFONT MakeFont(const char* face, int points, int weight = FW_NORMAL) {
  LOGFONT lf{};
  lf.lfHeight = -(points * 96 / 72);
  lf.lfWeight = weight;
  std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return CreateFontIndirect(&lf);
}

// Bounding box of pixels that differ from white.
RECT InkBox(const Canvas& c) {
  RECT r{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x)
      if (c.At(x, y) != RGB(255, 255, 255)) {
        r.left = std::min<LONG>(r.left, x), r.top = std::min<LONG>(r.top, y);
        r.right = std::max<LONG>(r.right, x + 1), r.bottom = std::max<LONG>(r.bottom, y + 1);
      }
  return r;
}

TEST(Text, FacesResolveToInstalledFonts) {
  EXPECT_NE(plat::ResolveFontFile("Arial", FW_NORMAL, false).find("LiberationSans"), std::string::npos);
  for (const char* korean : {"굴림", "돋음", "Gulim", "Dotum"})
    EXPECT_NE(plat::ResolveFontFile(korean, FW_NORMAL, false).find("Nanum"), std::string::npos) << korean;
}

TEST(Text, ExtentsAgreeWithDrawnPixels) {
  Canvas c(200, 40);
  HFONT f = MakeFont("Arial", 12);
  HGDIOBJ old = SelectObject(c.dc, f);
  SetBkMode(c.dc, TRANSPARENT);
  SIZE ext{};
  ASSERT_TRUE(GetTextExtentPoint32(c.dc, "Hello World", 11, &ext));
  TEXTMETRIC tm{};
  ASSERT_TRUE(GetTextMetrics(c.dc, &tm));
  EXPECT_EQ(ext.cy, tm.tmHeight);
  EXPECT_GE(tm.tmHeight, 16);  // 12 points at 96 dpi is a 16-pixel em
  EXPECT_LE(tm.tmHeight, 22);
  ASSERT_TRUE(TextOut(c.dc, 10, 5, "Hello World", 11));
  RECT ink = InkBox(c);
  ASSERT_LT(ink.left, ink.right) << "nothing drawn";
  EXPECT_GE(ink.left, 10);
  EXPECT_LE(ink.right, 10 + ext.cx + 1);
  EXPECT_GE(ink.right, 10 + ext.cx - 3);
  EXPECT_GE(ink.top, 5);
  EXPECT_LE(ink.bottom, 5 + ext.cy);
  SelectObject(c.dc, old);
  DeleteObject(f);
}

TEST(Text, KoreanGlyphIsDrawn) {
  Canvas c(60, 40);
  HFONT f = MakeFont("굴림", 14);
  HGDIOBJ old = SelectObject(c.dc, f);
  const char* text = "한글";
  SIZE ext{};
  GetTextExtentPoint32(c.dc, text, int(std::strlen(text)), &ext);
  EXPECT_GT(ext.cx, 20);
  TextOut(c.dc, 2, 2, text, int(std::strlen(text)));
  RECT ink = InkBox(c);
  EXPECT_GT(ink.right - ink.left, 15);
  EXPECT_GT(ink.bottom - ink.top, 10);
  // An Arial font still draws Korean through the fallback face.
  Canvas d(60, 40);
  HFONT a = MakeFont("Arial", 14);
  SelectObject(d.dc, a);
  TextOut(d.dc, 2, 2, text, int(std::strlen(text)));
  EXPECT_GT(InkBox(d).right - InkBox(d).left, 15);
  SelectObject(c.dc, old);
  DeleteObject(f);
  DeleteObject(a);
}

TEST(Text, AlignmentAndBackground) {
  Canvas c(200, 40);
  SIZE ext{};
  GetTextExtentPoint32(c.dc, "Wide", 4, &ext);
  SetTextAlign(c.dc, TA_RIGHT | TA_BOTTOM);
  SetBkMode(c.dc, OPAQUE);
  SetBkColor(c.dc, RGB(0, 0, 255));
  TextOut(c.dc, 150, 35, "Wide", 4);
  // The opaque box ends at the reference point.
  EXPECT_EQ(c.At(149, 34), RGB(0, 0, 255));
  EXPECT_EQ(c.At(150, 34), RGB(255, 255, 255));
  EXPECT_EQ(c.At(150 - ext.cx, 35 - ext.cy), RGB(0, 0, 255));
  EXPECT_EQ(c.At(149 - ext.cx, 34), RGB(255, 255, 255));
}

TEST(Text, DrawTextFlags) {
  Canvas c(200, 100);
  SetBkMode(c.dc, TRANSPARENT);
  SIZE ext{};
  GetTextExtentPoint32(c.dc, "Centre", 6, &ext);
  RECT r{0, 0, 200, 100};
  int h = DrawText(c.dc, "Centre", -1, &r, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
  EXPECT_GT(h, 0);
  RECT ink = InkBox(c);
  EXPECT_NEAR((ink.left + ink.right) / 2.0, 100, 4);
  EXPECT_NEAR((ink.top + ink.bottom) / 2.0, 50, 6);

  // Calculating: one line keeps the left/top and gets the text's size.
  RECT calc{10, 10, 10, 10};
  DrawText(c.dc, "Centre", -1, &calc, DT_SINGLELINE | DT_CALCRECT);
  EXPECT_EQ(calc.right - calc.left, ext.cx);
  EXPECT_EQ(calc.bottom - calc.top, ext.cy);
  // Word break wraps within the width; two lines are twice as tall.
  RECT wrap{0, 0, ext.cx + 5, 0};
  int wh = DrawText(c.dc, "Centre Centre", -1, &wrap, DT_WORDBREAK | DT_CALCRECT);
  EXPECT_EQ(wh, 2 * ext.cy);
  // Line feeds make lines; a single line ignores them.
  RECT two{0, 0, 200, 0};
  EXPECT_EQ(DrawText(c.dc, "a\nb", -1, &two, DT_CALCRECT), 2 * ext.cy);
  RECT one{0, 0, 200, 0};
  EXPECT_EQ(DrawText(c.dc, "a\nb", -1, &one, DT_CALCRECT | DT_SINGLELINE), ext.cy);
  // Prefix: "&&" is one ampersand, "&x" underlines x; with no-prefix both stay.
  SIZE amp{}, both{};
  GetTextExtentPoint32(c.dc, "&", 1, &amp);
  GetTextExtentPoint32(c.dc, "&x", 2, &both);
  RECT p1{0, 0, 200, 0}, p2{0, 0, 200, 0};
  DrawText(c.dc, "&x", -1, &p1, DT_CALCRECT | DT_SINGLELINE);
  DrawText(c.dc, "&x", -1, &p2, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  EXPECT_EQ(p2.right, both.cx);
  EXPECT_EQ(p1.right, both.cx - amp.cx);
  // End ellipsis cuts the text to the box.
  Canvas e(40, 20);
  SetBkMode(e.dc, TRANSPARENT);
  RECT small{0, 0, 40, 20};
  DrawText(e.dc, "A long text that does not fit", -1, &small, DT_SINGLELINE | DT_END_ELLIPSIS);
  RECT ell{0, 0, 40, 20};
  DrawText(e.dc, "A long text that does not fit", -1, &ell, DT_SINGLELINE | DT_END_ELLIPSIS | DT_CALCRECT);
  EXPECT_LE(ell.right, 40);
  // Clipped to the rectangle unless told otherwise.
  Canvas clipCanvas(100, 30);
  RECT tiny{0, 0, 5, 30};
  DrawText(clipCanvas.dc, "WWWW", -1, &tiny, DT_SINGLELINE);
  EXPECT_LE(InkBox(clipCanvas).right, 5);
  // Tabs expand to stops only when asked.
  RECT t1{0, 0, 500, 0}, t2{0, 0, 500, 0};
  DrawText(c.dc, "a\tb", -1, &t1, DT_CALCRECT | DT_SINGLELINE | DT_EXPANDTABS);
  DrawText(c.dc, "a\tb", -1, &t2, DT_CALCRECT | DT_SINGLELINE);
  EXPECT_GT(t1.right, t2.right);
}

TEST(Text, StyleAndEscapement) {
  LOGFONT lf{};
  lf.lfHeight = -16;
  std::strcpy(lf.lfFaceName, "Arial");
  HFONT normal = CreateFontIndirect(&lf);
  lf.lfWeight = FW_BOLD;
  HFONT bold = CreateFontIndirect(&lf);
  lf.lfWeight = FW_NORMAL;
  lf.lfUnderline = 1;
  HFONT under = CreateFontIndirect(&lf);
  lf.lfUnderline = 0;
  lf.lfEscapement = 900;
  HFONT up = CreateFontIndirect(&lf);
  auto ink = [](HFONT f, int* count) {
    Canvas c(120, 120);
    SelectObject(c.dc, f);
    SetBkMode(c.dc, TRANSPARENT);
    TextOut(c.dc, 40, 80, "Text", 4);
    *count = c.w * c.h - c.Count(RGB(255, 255, 255));
    return InkBox(c);
  };
  int nNormal = 0, nBold = 0, nUnder = 0, nUp = 0;
  RECT rNormal = ink(normal, &nNormal);
  ink(bold, &nBold);
  RECT rUnder = ink(under, &nUnder);
  RECT rUp = ink(up, &nUp);
  EXPECT_GT(nBold, nNormal);
  EXPECT_GT(nUnder, nNormal);
  EXPECT_GE(rUnder.bottom, rNormal.bottom);
  // Turned by 90 degrees: taller than wide, going up from the reference point.
  EXPECT_GT(rUp.bottom - rUp.top, rUp.right - rUp.left);
  EXPECT_LE(rUp.bottom, 81);
  // The object reads back what was asked for.
  LOGFONT back{};
  GetObject(up, sizeof back, &back);
  EXPECT_EQ(back.lfEscapement, 900);
  for (HFONT f : {normal, bold, under, up}) DeleteObject(f);
  // The default GUI font is a stock object whose description can be copied and changed.
  LOGFONT gui{};
  ASSERT_EQ(GetObject(GetStockObject(DEFAULT_GUI_FONT), sizeof gui, &gui), int(sizeof gui));
  EXPECT_NE(gui.lfHeight, 0);
  EXPECT_TRUE(DeleteObject(GetStockObject(DEFAULT_GUI_FONT)));
  EXPECT_NE(GetObjectType(GetStockObject(DEFAULT_GUI_FONT)), 0u);
}

}  // namespace

namespace {

TEST(Text, CharacterWidthStretchesTheFont) {
  gditest::Canvas c(10, 10);
  LOGFONT lf{};
  lf.lfHeight = -16;
  std::strcpy(lf.lfFaceName, "Arial");
  HFONT natural = CreateFontIndirect(&lf);
  lf.lfWidth = 4;
  HFONT narrow = CreateFontIndirect(&lf);
  lf.lfWidth = 16;
  HFONT wide = CreateFontIndirect(&lf);
  auto width = [&](HFONT f) {
    SelectObject(c.dc, f);
    SIZE s{};
    GetTextExtentPoint32(c.dc, "abcdefgh", 8, &s);
    return s.cx;
  };
  int n = width(natural);
  EXPECT_LT(width(narrow), n);
  EXPECT_GT(width(wide), n);
  TEXTMETRIC tm{};
  GetTextMetrics(c.dc, &tm);
  EXPECT_EQ(tm.tmAveCharWidth, 16);
  SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
  for (HFONT f : {natural, narrow, wide}) DeleteObject(f);
}

}  // namespace

namespace {

// Bold and italic pick the family's own faces through fontconfig; text the
// face lacks (Korean in "Arial") takes the fallback family's matching face.
// Synthetic emboldening is only for a family without a bold face, so a bold
// request draws exactly what the bold face itself draws.
TEST(Text, BoldAndItalicPickTheFamilysOwnFaces) {
  struct Row {
    const char* face;
    int weight;
    bool italic;
    const char* file;
  };
  const Row rows[] = {
      {"Arial", FW_NORMAL, false, "LiberationSans-Regular"},
      {"Arial", FW_BOLD, false, "LiberationSans-Bold."},
      {"Arial", FW_SEMIBOLD, false, "LiberationSans-Bold."},
      {"Arial", FW_NORMAL, true, "LiberationSans-Italic"},
      {"Arial", FW_BOLD, true, "LiberationSans-BoldItalic"},
      {"굴림", FW_NORMAL, false, "NanumGothic.ttf"},
      {"굴림", FW_BOLD, false, "NanumGothicBold"},
      {"NanumGothic", FW_BOLD, false, "NanumGothicBold"},
      {"Arial", FW_LIGHT, false, "LiberationSans-Regular"},
      {"Arial", 900, false, "LiberationSans-Bold."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.face) + " " + std::to_string(row.weight) + (row.italic ? " italic" : ""));
    EXPECT_NE(plat::ResolveFontFile(row.face, row.weight, row.italic).find(row.file), std::string::npos)
        << plat::ResolveFontFile(row.face, row.weight, row.italic);
  }
  auto draw = [](const char* face, int weight, const char* text) {
    Canvas c(120, 40);
    HFONT f = MakeFont(face, 12, weight);
    HGDIOBJ old = SelectObject(c.dc, f);
    SetBkMode(c.dc, TRANSPARENT);
    TextOut(c.dc, 4, 4, text, int(std::strlen(text)));
    std::vector<COLORREF> pixels;
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) pixels.push_back(c.At(x, y));
    SelectObject(c.dc, old);
    DeleteObject(f);
    return pixels;
  };
  for (const char* text : {"스킨", "김민준"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(draw("Arial", FW_BOLD, text), draw("NanumGothic", FW_BOLD, text));
    EXPECT_EQ(draw("굴림", FW_BOLD, text), draw("NanumGothic", FW_BOLD, text));
    EXPECT_NE(draw("굴림", FW_BOLD, text), draw("굴림", FW_NORMAL, text));
  }
}

}  // namespace
