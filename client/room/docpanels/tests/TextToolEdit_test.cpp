/*
 * Runs the text control as a live child window and checks both sides of its state: the font record
 * kept in the object and the character format the control itself reports. The fixture builds a
 * parent window, hands the control a recording document share, and only then creates the control.
 * Text goes in through ReplaceSel, SetText or a paste and is read back through the window text or
 * GetFontAndText. Reading a format selects the whole text, so tests that care about the caret set
 * it again.
 */
#include "TextToolEdit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "plat/testdriver.h"
#include "plat/text.h"

namespace {

class RecordingDocShare : public DocShareService {
 public:
  void PostToDocView(int value) override { posts.push_back(value); }
  std::vector<int> posts;
};

// Writes the low byte first, the order SetText reads and GetFontAndText writes. Each UTF-16 unit
// takes two bytes, so a surrogate pair takes four.
std::string Bytes(const std::u16string& units) {
  std::string bytes(units.size() * 2, '\0');
  for (std::size_t i = 0; i < units.size(); ++i) {
    bytes[2 * i] = static_cast<char>(units[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<char>(units[i] >> 8);
  }
  return bytes;
}

class TextToolEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(parent_.CreateEx(0, AfxRegisterWndClass(0), "text box", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 200),
                                 nullptr, 0));
    // Without a document share OnKeyUp swallows the Escape release and posts nothing.
    edit_.SetDocShare(&docShare_);
    ASSERT_TRUE(edit_.Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE, CRect(0, 0, 300, 100), &parent_, 10500));
    HDC screen = ::GetDC(nullptr);
    // ApplyFormat scales point sizes by this value, so expected pixel heights are computed from
    // it, not fixed.
    ppi_ = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);
  }
  void TearDown() override {
    edit_.DestroyWindow();
    parent_.DestroyWindow();
  }
  std::string Text() {
    CString text;
    edit_.GetWindowText(text);
    return static_cast<LPCTSTR>(text);
  }
  // The format every character of the text shares (mask bits clear where they differ).
  CHARFORMAT WholeTextFormat() {
    // The format call reads only the selection. This leaves everything selected, so a ReplaceSel
    // or SetText that follows would overwrite the whole text.
    edit_.SetSel(0, -1);
    CHARFORMAT format{};
    format.cbSize = sizeof format;
    edit_.GetSelectionCharFormat(format);
    return format;
  }

  CWnd parent_;
  CTextToolEdit edit_;
  RecordingDocShare docShare_;
  int ppi_ = 96;
};

TEST_F(TextToolEditTest, StartsInArial10OnTheBoxColourWithTheGuiFontsOtherFields) {
  LOGFONTA gui{};
  ASSERT_GT(::GetObject(::GetStockObject(DEFAULT_GUI_FONT), sizeof gui, &gui), 0);
  const LOGFONTA& font = edit_.LogFont();
  EXPECT_STREQ(font.lfFaceName, "Arial");
  EXPECT_EQ(font.lfHeight, -::MulDiv(10, ppi_, 72));
  EXPECT_EQ(font.lfCharSet, gui.lfCharSet);
  EXPECT_EQ(font.lfPitchAndFamily, gui.lfPitchAndFamily);
  EXPECT_EQ(font.lfQuality, gui.lfQuality);
  CHARFORMAT format{};
  format.cbSize = sizeof format;
  edit_.GetDefaultCharFormat(format);
  EXPECT_STREQ(format.szFaceName, "Arial");
  // yHeight counts twentieths of a point: 10 * 20 = 200.
  EXPECT_EQ(format.yHeight, 200);
  EXPECT_EQ(format.crTextColor, 0u);
  // With the automatic colour bit set the control would ignore crTextColor.
  EXPECT_FALSE(format.dwEffects & CFE_AUTOCOLOR);
  // The background: the previous colour comes back when it is set again.
  EXPECT_EQ(static_cast<COLORREF>(edit_.SendMessage(EM_SETBKGNDCOLOR, 0, 0xFFFFFF)), 0xFEF8E9u);
}

TEST_F(TextToolEditTest, EachSetterAppliesToTheWholeTextAndTheFontRecord) {
  edit_.ReplaceSel("Board", FALSE);
  // At 96 pixels per inch size 11 gives 11 * 96 / 72 = 14.67, which MulDiv rounds to 15;
  // truncation would give 14. The height is negative because it measures the character, not the
  // cell.
  struct Row {
    const char* name;
    void (*set)(CTextToolEdit&);
    LONG twips;
    LONG fontHeight;  // at 96 pixels per inch; scaled below for other screens
  } rows[] = {
      {"size 20", [](CTextToolEdit& e) { e.SetSize(20); }, 400, -27},
      {"size 11 rounds as a multiply-divide", [](CTextToolEdit& e) { e.SetSize(11); }, 220, -15},
      {"size 72", [](CTextToolEdit& e) { e.SetSize(72); }, 1440, -96},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ::SetFocus(parent_.GetSafeHwnd());
    // The focus was just moved to the parent, so finding it on the control afterwards proves that
    // the setter took it.
    row.set(edit_);
    EXPECT_EQ(::GetFocus(), edit_.GetSafeHwnd()) << "a setter gives the control the focus";
    EXPECT_EQ(WholeTextFormat().yHeight, row.twips);
    if (ppi_ == 96) {
      EXPECT_EQ(edit_.LogFont().lfHeight, row.fontHeight);
    }
    EXPECT_EQ(edit_.LogFont().lfHeight, -::MulDiv(row.twips / 20, ppi_, 72));
  }

  edit_.Begin("Courier New", 12, 0x0000FF, 700, true, true);
  CHARFORMAT format = WholeTextFormat();
  EXPECT_STREQ(format.szFaceName, "Courier New");
  EXPECT_EQ(format.crTextColor, 0x0000FFu);
  // Strikeout is in the mask though not expected, so the comparison also proves it is off.
  EXPECT_EQ(format.dwEffects & (CFE_BOLD | CFE_ITALIC | CFE_UNDERLINE | CFE_STRIKEOUT),
            static_cast<DWORD>(CFE_BOLD | CFE_ITALIC | CFE_UNDERLINE));
  EXPECT_EQ(edit_.LogFont().lfWeight, 700);
  EXPECT_EQ(edit_.LogFont().lfItalic, 1);
  EXPECT_EQ(edit_.LogFont().lfUnderline, 1);
  // Each setter changes one stored field and then applies the full format again, so the face and
  // colour from Begin survive these calls.
  edit_.SetWeight(400);
  edit_.SetItalic(false);
  edit_.SetUnderline(false);
  format = WholeTextFormat();
  EXPECT_EQ(format.dwEffects & (CFE_BOLD | CFE_ITALIC | CFE_UNDERLINE), 0u);
  EXPECT_EQ(edit_.LogFont().lfWeight, 0) << "below 700 the record says 0";
  edit_.SetColour(0x00FF00);
  std::string face;
  COLORREF colour = 0;
  edit_.GetFace(face, colour);
  EXPECT_EQ(face, "Courier New");
  EXPECT_EQ(colour, 0x00FF00u);
}

TEST_F(TextToolEditTest, AFaceLongerThanTheRecordIsCutOnACharacterBoundary) {
  // 30 ASCII bytes and then a two-byte character: 32 bytes do not fit 31.
  const std::string face = std::string(30, 'F') + "\xC3\xA9";
  edit_.SetFace(face);
  // The field holds 31 bytes and a terminator. Byte 31 of the face is 0xA9, a continuation byte,
  // so CopyFace steps back to 30 and drops the whole character.
  EXPECT_EQ(std::string(edit_.LogFont().lfFaceName), std::string(30, 'F'));
  EXPECT_EQ(edit_.LogFont().lfFaceName[31], '\0');
}

TEST_F(TextToolEditTest, PastedFormattedTextTakesTheToolsFaceAndColourOnCtrlVRelease) {
  edit_.Begin("Arial", 14, 0x123456, 0, false, false);
  edit_.ReplaceSel("kept ", FALSE);
  // Text that arrived with a format of its own, and the caret after it: a
  // paste there would take that format.
  CHARFORMAT foreign{};
  foreign.cbSize = sizeof foreign;
  foreign.dwMask = CFM_FACE | CFM_COLOR | CFM_SIZE;
  std::strcpy(foreign.szFaceName, "Courier New");
  foreign.crTextColor = 0x0000FF;
  foreign.yHeight = 400;
  edit_.SetSel(0, -1);
  edit_.SetSelectionCharFormat(foreign);
  edit_.SetSel(-1, -1);
  plat::test::SetClipboardText("pasted");
  ::SetFocus(edit_.GetSafeHwnd());
  // The format is applied when V is released while Ctrl is still down. It covers the whole text,
  // so the earlier "kept " loses the foreign format as well.
  plat::test::Key('V', false, true);
  plat::test::Pump();
  EXPECT_EQ(Text(), "kept pasted");
  const CHARFORMAT whole = WholeTextFormat();
  // This bit stays set only if the whole selection has one face; without it the name below would
  // say nothing about the rest.
  EXPECT_TRUE(whole.dwMask & CFM_FACE);
  EXPECT_STREQ(whole.szFaceName, "Arial");
  EXPECT_EQ(whole.crTextColor, 0x123456u);
  EXPECT_EQ(whole.yHeight, 280);
}

TEST_F(TextToolEditTest, EscapeReleaseAsksTheDocumentWindowToEndTheEntry) {
  edit_.SendMessage(WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_TRUE(docShare_.posts.empty()) << "the press does nothing";
  edit_.SendMessage(WM_KEYUP, VK_ESCAPE, 0);
  EXPECT_EQ(docShare_.posts, std::vector<int>{0});
  EXPECT_EQ(edit_.SendMessage(WM_GETDLGCODE, 0, 0) & DLGC_WANTALLKEYS, static_cast<LRESULT>(DLGC_WANTALLKEYS))
      << "Enter and Escape stay with the text inside a dialog";
}

TEST_F(TextToolEditTest, EditCommandsReachingTheControlAreItsEditMessages) {
  // The order matters: the undo row starts from the text and undo buffer the paste row left. There
  // the cut leaves "aef" with the caret at 1, the first paste restores "abcdef", and the second
  // gives "abcdbcdef".
  struct Row {
    UINT command;
    const char* after;
  } rows[] = {
      {WM_CUT, "aef"},     // "bcd" to the clipboard
      {WM_PASTE, "abcdbcdef"},  // cut then pasted at the caret
      {EM_UNDO, "abcdef"},  // the paste taken back
      {WM_CLEAR, "aef"},
  };
  plat::test::SetClipboardText("");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.command);
    if (row.command != EM_UNDO) {
      edit_.SetWindowText("abcdef");
      edit_.EmptyUndoBuffer();
      edit_.SetSel(1, 4);
    }
    if (row.command == WM_PASTE) {
      edit_.SendMessage(WM_COMMAND, WM_CUT, 0);
      edit_.SendMessage(WM_COMMAND, WM_PASTE, 0);
      edit_.SendMessage(WM_COMMAND, WM_PASTE, 0);
    } else {
      edit_.SendMessage(WM_COMMAND, row.command, 0);
    }
    EXPECT_EQ(Text(), row.after);
  }
  edit_.SetWindowText("abc");
  edit_.SendMessage(WM_COMMAND, 1234, 0);  // another command: the normal route
  EXPECT_EQ(Text(), "abc");
}

TEST_F(TextToolEditTest, SetTextReadsOnlyItsLengthAndMendsBrokenUnits) {
  struct Row {
    const char* name;
    std::string bytes;
    int length;
    std::u16string shown;
  } rows[] = {
      {"the length, not the buffer", Bytes(u"abcdef"), 6, u"abc"},
      {"an odd length drops the last byte", Bytes(u"abc"), 5, u"ab"},
      {"a lone high surrogate", Bytes(u"a\xD83D" "b"), 6, u"a\xFFFD" "b"},
      {"a lone low surrogate at the end", Bytes(u"a\xDE00"), 4, u"a\xFFFD"},
      {"a pair cut by the length", Bytes(u"\xD83D\xDE00"), 2, u"\xFFFD"},
      {"a pair", Bytes(u"\xD83D\xDE00"), 4, u"\xD83D\xDE00"},
      {"nothing", Bytes(u"abc"), 0, u""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // SetText replaces only the selection, so the previous row's text would otherwise remain.
    edit_.SetWindowText("");
    edit_.SetText(row.bytes.data(), row.length);
    EXPECT_EQ(Text(), plat::Utf16ToUtf8(row.shown));
  }
  edit_.SetWindowText("<>");
  edit_.SetSel(1, 1);
  const std::string inside = Bytes(u"in");
  edit_.SetText(inside.data(), 4);
  EXPECT_EQ(Text(), "<in>") << "in place of the selection";
}

TEST_F(TextToolEditTest, GetFontAndTextCutsAtTheCapacityNeverInsideAPair) {
  edit_.SetSize(20);
  const std::string smile = Bytes(u"\xD83D\xDE00z");
  edit_.SetText(smile.data(), static_cast<int>(smile.size()));
  // Capacity 3 rounds down to 2 bytes, which end in a high surrogate, so nothing is kept. Capacity
  // 5 rounds to 4 and keeps the whole pair.
  struct Row {
    int capacity;
    int written;
  } rows[] = {{3, 0}, {2, 0}, {4, 4}, {5, 4}, {6, 6}, {100, 6}, {0, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.capacity);
    // The eight extra marker bytes reveal a write past the counted length, even at capacity 0.
    std::string buffer(static_cast<std::size_t>(row.capacity) + 8, '#');
    LOGFONTA font{};
    // The colour and length start at values no row expects, so both must be written even when no
    // text fits.
    COLORREF colour = 1;
    int length = -1;
    EXPECT_EQ(edit_.GetFontAndText(font, colour, buffer.data(), row.capacity, length), row.written);
    EXPECT_EQ(length, row.written);
    EXPECT_EQ(buffer.compare(0, static_cast<std::size_t>(row.written), smile, 0, static_cast<std::size_t>(row.written)), 0);
    EXPECT_EQ(buffer[static_cast<std::size_t>(row.written)], '#') << "nothing past what was counted";
    EXPECT_EQ(font.lfHeight, -::MulDiv(20, ppi_, 72));
    EXPECT_EQ(colour, 0u);
  }
}

}  // namespace
