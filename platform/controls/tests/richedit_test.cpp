/*
 * Drives a rich edit control through window messages and checks its text, formats, undo, links,
 * paragraphs and notices. Each test first calls Make, which stores the control in the fixture's
 * shared handle; the other helpers send to that handle. Text enters by WM_SETTEXT, simulated keys
 * or the stream callbacks, and is read back as UTF-8 or as UTF-16 bytes. Positions count
 * characters inside the control, where a line break is one character, while text read out has CR
 * LF. The host gathers the notices, so a test that needs a fresh set clears them first.
 */
#include <gtest/gtest.h>

#include <string>

#include "plat/text.h"
#include "view_host.h"

using namespace viewtest;

namespace {

// Stream callbacks over a byte string: in gives `step` bytes per call (odd
// steps split UTF-16 units between calls), out collects everything.
struct Bytes {
  std::string data;
  std::size_t pos = 0;
  LONG step = 4096;
};
// Gives the smallest of the room offered, the step and what is left. Once the data is used up it
// reports zero bytes with no error, which ends an EM_STREAMIN. Ten bytes with a step of 3 go out
// as 3, 3, 3, 1 and then 0.
DWORD CALLBACK Feed(DWORD_PTR cookie, LPBYTE buffer, LONG size, LONG* done) {
  auto* in = reinterpret_cast<Bytes*>(cookie);
  const LONG n = static_cast<LONG>(std::min<std::size_t>({static_cast<std::size_t>(size), static_cast<std::size_t>(in->step),
                                                          in->data.size() - in->pos}));
  std::memcpy(buffer, in->data.data() + in->pos, static_cast<std::size_t>(n));
  in->pos += static_cast<std::size_t>(n);
  *done = n;
  return 0;
}
// Accepts the whole buffer on each call. Reporting fewer bytes or a nonzero result would tell the
// control to stop, and the collected text would be cut short.
DWORD CALLBACK Collect(DWORD_PTR cookie, LPBYTE buffer, LONG size, LONG* done) {
  reinterpret_cast<Bytes*>(cookie)->data.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(size));
  *done = size;
  return 0;
}

// Writes the low byte first and no byte order mark, so U+AC00 becomes 00 AC. A surrogate pair is
// simply two units, four bytes.
std::string Utf16Le(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) {
    out.push_back(static_cast<char>(c & 0xFF));
    out.push_back(static_cast<char>(c >> 8));
  }
  return out;
}

struct RichFixture : ::testing::Test {
  ViewHost host;
  HWND edit = nullptr;

  // Overwrites the handle without destroying an earlier control, so a test that makes several must
  // destroy each one itself.
  HWND Make(const char* cls = RICHEDIT_CLASSA, DWORD style = ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL) {
    edit = host.Add(cls, style, 10, 10, 300, 200, 80);
    return edit;
  }
  // Without SFF_SELECTION the stream replaces the whole text; with it, only the selection. The
  // cookie points at a local, which is fine because the callbacks run before SendMessage returns.
  LRESULT StreamIn(const std::string& bytes, WPARAM format, LONG step = 4096) {
    Bytes in{bytes, 0, step};
    EDITSTREAM es{reinterpret_cast<DWORD_PTR>(&in), 0, &Feed};
    return SendMessage(edit, EM_STREAMIN, format, reinterpret_cast<LPARAM>(&es));
  }
  std::string StreamOut(WPARAM format) {
    Bytes out;
    EDITSTREAM es{reinterpret_cast<DWORD_PTR>(&out), 0, &Collect};
    SendMessage(edit, EM_STREAMOUT, format, reinterpret_cast<LPARAM>(&es));
    return out.data;
  }
  // The reported length leaves out the terminator that WM_GETTEXT writes, so the buffer is one
  // byte longer and is cut back afterwards: "abc" needs 4 bytes and ends as 3.
  std::string Text() {
    const int n = static_cast<int>(SendMessage(edit, WM_GETTEXTLENGTH, 0, 0));
    std::string buffer(static_cast<std::size_t>(n) + 1, '\0');
    SendMessage(edit, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()));
    buffer.resize(static_cast<std::size_t>(n));
    return buffer;
  }
  // The range excludes its end, and equal ends only place the caret.
  void Select(LONG from, LONG to) {
    CHARRANGE cr{from, to};
    SendMessage(edit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&cr));
  }
  // Moves the selection to the range and leaves it there, which matters to later keys and pastes.
  // In the answer dwMask has a bit only for an attribute that is the same over the whole range, so
  // check it before trusting a field.
  CHARFORMAT Format(LONG from, LONG to) {
    Select(from, to);
    CHARFORMAT cf{};
    cf.cbSize = sizeof cf;
    SendMessage(edit, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
    return cf;
  }
  // As the chat history appends a line: stream in at the end, then format it.
  void AppendStyled(const std::u16string& text, DWORD effects, LONG twips, COLORREF colour, const char* face) {
    const LONG end = static_cast<LONG>(SendMessage(edit, EM_GETTEXTLENGTHEX, 0, 0));
    Select(end, end);
    StreamIn(Utf16Le(text), SF_TEXT | SF_UNICODE | SFF_SELECTION);
    // Asks for the length again because text.size() would be wrong: "Alice says\r\n" has 12 units
    // but adds 11 characters, and the format would reach past the streamed text.
    const LONG after = static_cast<LONG>(SendMessage(edit, EM_GETTEXTLENGTHEX, 0, 0));
    Select(end, after);
    CHARFORMAT cf{};
    cf.cbSize = sizeof cf;
    cf.dwMask = 0xE000000F;
    cf.dwEffects = effects;
    cf.yHeight = twips;
    cf.crTextColor = colour;
    std::strcpy(cf.szFaceName, face);
    SendMessage(edit, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
  }
};

TEST_F(RichFixture, Utf16TextRoundTripsWithKoreanInSmallPieces) {
  for (const char* cls : {RICHEDIT_CLASSA, RICHEDIT_CLASSW, MSFTEDIT_CLASS}) {
    Make(cls);
    const std::u16string text = u"안녕하세요 여러분\r\nhello 世界 \U0001F600";
    // Three bytes per call: UTF-16 units arrive split between calls.
    StreamIn(Utf16Le(text), SF_TEXT | SF_UNICODE, 3);
    EXPECT_EQ(StreamOut(SF_TEXT | SF_UNICODE), Utf16Le(text)) << cls;
    EXPECT_EQ(Text(), plat::Utf16ToUtf8(text)) << cls;
    EXPECT_EQ(StreamOut(SF_TEXT), plat::Utf16ToUtf8(text));
    // The text has 22 units, the emoji taking two. With the break counted once that is 21
    // characters; with CR LF and bytes asked for it is 44.
    GETTEXTLENGTHEX units{GTL_NUMCHARS, CP_UNICODE};
    EXPECT_EQ(SendMessage(edit, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&units), 0),
              static_cast<LRESULT>(text.size() - 1));  // the line break is one character inside
    GETTEXTLENGTHEX crlf{GTL_USECRLF | GTL_NUMBYTES, CP_UNICODE};
    EXPECT_EQ(SendMessage(edit, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&crlf), 0),
              static_cast<LRESULT>(text.size() * 2));
    EXPECT_EQ(SendMessage(edit, EM_GETLINECOUNT, 0, 0), 2);
    // Nine characters and one break come before the second line, so it starts at 10.
    EXPECT_EQ(SendMessage(edit, EM_LINEINDEX, 1, 0), 10);
    DestroyWindow(edit);
  }
  // Plain UTF-8 text in: bare line feeds become breaks too.
  Make();
  StreamIn("하나\ntwo", SF_TEXT);
  EXPECT_EQ(Text(), "하나\r\ntwo");
  // The size is in bytes, not characters, hence 64 times the unit size.
  GETTEXTEX get{64 * sizeof(char16_t), GT_USECRLF, CP_UNICODE, nullptr, nullptr};
  char16_t wide[64] = {};
  SendMessage(edit, EM_GETTEXTEX, reinterpret_cast<WPARAM>(&get), reinterpret_cast<LPARAM>(wide));
  EXPECT_EQ(std::u16string(wide), u"하나\r\ntwo");
}

TEST_F(RichFixture, FormatRunsSurviveStreamingAtTheEndAndStreamingOut) {
  Make();
  AppendStyled(u"Alice says\r\n", CFE_BOLD, 240, RGB(128, 0, 0), "Liberation Sans");
  AppendStyled(u"반가워요", CFE_ITALIC | CFE_UNDERLINE, 200, RGB(0, 0, 255), "NanumGothic");
  const std::string out = StreamOut(SF_TEXT | SF_UNICODE);
  EXPECT_EQ(out, Utf16Le(u"Alice says\r\n반가워요"));
  // This piece starts with the break that ends the second line, and the formats of the two earlier
  // runs must come through the append unchanged.
  AppendStyled(u"\r\nmore", CFE_STRIKEOUT, 300, RGB(0, 128, 0), "Liberation Serif");

  // Positions: the header is 0 to 10 with its break at 10, the Korean text 11 to 15 with its break
  // at 15, and "more" 16 to 20.
  const CHARFORMAT header = Format(0, 10);
  EXPECT_EQ(header.dwMask & 0xE000000F, 0xE000000Fu);
  EXPECT_EQ(header.dwEffects & (CFE_BOLD | CFE_ITALIC | CFE_UNDERLINE | CFE_STRIKEOUT), static_cast<DWORD>(CFE_BOLD));
  EXPECT_EQ(header.yHeight, 240);
  EXPECT_EQ(header.crTextColor, RGB(128, 0, 0));
  EXPECT_STREQ(header.szFaceName, "Liberation Sans");
  const CHARFORMAT body = Format(11, 15);
  EXPECT_EQ(body.dwEffects & (CFE_BOLD | CFE_ITALIC | CFE_UNDERLINE | CFE_STRIKEOUT), static_cast<DWORD>(CFE_ITALIC | CFE_UNDERLINE));
  EXPECT_EQ(body.yHeight, 200);
  EXPECT_EQ(body.crTextColor, RGB(0, 0, 255));
  EXPECT_STREQ(body.szFaceName, "NanumGothic");
  const CHARFORMAT last = Format(16, 20);
  EXPECT_EQ(last.dwEffects & CFE_STRIKEOUT, static_cast<DWORD>(CFE_STRIKEOUT));
  EXPECT_EQ(last.yHeight, 300);

  // A selection across runs reports only what they share.
  const CHARFORMAT mixed = Format(5, 13);
  // Characters 5 to 13 cross from bold, 240 twips, Liberation Sans to plain weight, 200 twips,
  // NanumGothic, so none of these three bits may be set.
  EXPECT_FALSE(mixed.dwMask & CFM_BOLD);
  EXPECT_FALSE(mixed.dwMask & CFM_SIZE);
  EXPECT_FALSE(mixed.dwMask & CFM_FACE);

  // The default format and SCF_ALL.
  CHARFORMAT all{};
  all.cbSize = sizeof all;
  // Only the colour is in the mask, so SCF_ALL must recolour every run and still leave the header
  // its 240 twips.
  all.dwMask = CFM_COLOR;
  all.crTextColor = RGB(1, 2, 3);
  SendMessage(edit, EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&all));
  EXPECT_EQ(Format(0, 20).crTextColor, RGB(1, 2, 3));
  EXPECT_EQ(Format(0, 10).yHeight, 240);
}

TEST_F(RichFixture, DefaultFormatAppliesToTypedTextAndCharFormat2Weight) {
  Make();
  CHARFORMAT2 cf{};
  cf.cbSize = sizeof cf;
  cf.dwMask = 0xE000000F;
  cf.dwEffects = CFE_BOLD;
  cf.yHeight = 100 * 2;
  cf.crTextColor = RGB(10, 20, 30);
  std::strcpy(cf.szFaceName, "Arial");
  // Set while the control is empty and with no selection format, so the typed characters can get
  // these values only from the default.
  SendMessage(edit, EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&cf));
  plat::test::Type(edit, "hi");
  const CHARFORMAT typed = Format(0, 2);
  EXPECT_EQ(typed.dwEffects & CFE_BOLD, static_cast<DWORD>(CFE_BOLD));
  EXPECT_EQ(typed.crTextColor, RGB(10, 20, 30));
  EXPECT_EQ(typed.yHeight, 200);
  CHARFORMAT2 weight{};
  weight.cbSize = sizeof weight;
  // The mask names the weight but not CFM_BOLD. 400 is normal weight, so setting it must also
  // clear the bold effect that the typed text took from the default.
  weight.dwMask = CFM_WEIGHT;
  weight.wWeight = 400;
  Select(0, 2);
  SendMessage(edit, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&weight));
  EXPECT_EQ(Format(0, 2).dwEffects & CFE_BOLD, 0u);
}

TEST_F(RichFixture, TextLimitHoldsForTypingAndReplacingButNotForStreaming) {
  Make();
  SendMessage(edit, EM_EXLIMITTEXT, 0, 5);
  plat::test::Type(edit, "abcdefgh");
  EXPECT_EQ(Text(), "abcde");
  EXPECT_FALSE(host.Of(EN_MAXTEXT).empty());
  Select(2, 2);
  // The control is full and the selection is empty, so there is no room and nothing goes in.
  SendMessage(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>("XYZ"));
  EXPECT_EQ(Text(), "abcde");
  Select(0, 5);
  // The limit counts characters, not bytes. The five selected ones give up their room, so five of
  // the seven Korean characters fit, though they take 15 bytes in UTF-8.
  SendMessage(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>("가나다라마바사"));
  EXPECT_EQ(Text(), "가나다라마");
  EXPECT_EQ(SendMessage(edit, EM_GETLIMITTEXT, 0, 0), 5);
  // Text streamed in is not held to the limit (a history keeps taking lines),
  // but typing into a full control still is.
  StreamIn(Utf16Le(u"0123456789"), SF_TEXT | SF_UNICODE);
  EXPECT_EQ(Text(), "0123456789");
  Select(10, 10);
  StreamIn(Utf16Le(u"ab"), SF_TEXT | SF_UNICODE | SFF_SELECTION);
  EXPECT_EQ(Text(), "0123456789ab");
  plat::test::Type(edit, "x");
  EXPECT_EQ(Text(), "0123456789ab");
}

TEST_F(RichFixture, ReadOnlyRefusesTheUserButNotTheProgram) {
  Make(RICHEDIT_CLASSA, ES_MULTILINE | ES_READONLY);
  SendMessage(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("history"));
  plat::test::Type(edit, "x");
  plat::test::Key(VK_BACK);
  EXPECT_EQ(Text(), "history");
  plat::SetClipboardText("pasted");
  SendMessage(edit, WM_PASTE, 0, 0);
  EXPECT_EQ(Text(), "history");
  // Copy still works.
  Select(0, 4);
  // The last argument holds Ctrl down, making this the copy shortcut.
  plat::test::Key('C', false, true);
  EXPECT_EQ(plat::GetClipboardText(), "hist");
  SendMessage(edit, EM_SETREADONLY, FALSE, 0);
  // Characters 0 to 4 are still selected from the copy, so the key replaces "hist" and leaves
  // "!ory".
  plat::test::Type(edit, "!");
  EXPECT_EQ(Text(), "!ory");
}

TEST_F(RichFixture, UndoCutCopyPasteClearAndCtrlKeys) {
  Make();
  plat::test::Type(edit, "hello world");
  plat::test::Key('A', false, true);
  plat::test::Key('X', false, true);
  EXPECT_EQ(Text(), "");
  EXPECT_EQ(plat::GetClipboardText(), "hello world");
  // Each paste is an undo step of its own. Going back from here takes off the second paste, then
  // the first, then the cut.
  plat::test::Key('V', false, true);
  plat::test::Key('V', false, true);
  EXPECT_EQ(Text(), "hello worldhello world");
  plat::test::Key('Z', false, true);
  EXPECT_EQ(Text(), "hello world");
  SendMessage(edit, WM_UNDO, 0, 0);
  EXPECT_EQ(Text(), "");
  SendMessage(edit, WM_UNDO, 0, 0);
  EXPECT_EQ(Text(), "hello world");  // as before the cut
  // Redo applies the last undone step again, which is the cut, so the text is empty once more.
  plat::test::Key('Y', false, true);
  EXPECT_EQ(Text(), "");
  SendMessage(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("abc"));
  // Setting the whole text drops the undo history, so the steps above can no longer be reached.
  EXPECT_FALSE(SendMessage(edit, EM_CANUNDO, 0, 0));
  Select(1, 2);
  SendMessage(edit, WM_CLEAR, 0, 0);
  EXPECT_EQ(Text(), "ac");
  SendMessage(edit, WM_COPY, 0, 0);  // nothing selected: the clipboard stays
  EXPECT_EQ(plat::GetClipboardText(), "hello world");
  // Brings back the "b" that WM_CLEAR removed; the copy in between changed no text and is not a
  // step.
  SendMessage(edit, EM_UNDO, 0, 0);
  EXPECT_EQ(Text(), "abc");
}

TEST_F(RichFixture, AutoUrlDetectionSendsLinkNotices) {
  Make();
  // Link notices are sent only when the event mask asks for them; detection alone would just mark
  // the text.
  SendMessage(edit, EM_SETEVENTMASK, 0, ENM_LINK);
  SendMessage(edit, EM_AUTOURLDETECT, TRUE, 0);
  SendMessage(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("see http://example.com/a now"));
  EXPECT_TRUE(Format(5, 6).dwEffects & CFE_LINK);
  EXPECT_FALSE(Format(0, 3).dwEffects & CFE_LINK);
  POINT inside{};
  SendMessage(edit, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&inside), 10);
  // The position is the top left corner of the character. Moving in a little puts the click on the
  // glyph instead of on its edge.
  inside.x += 2;
  inside.y += 4;
  host.notices.clear();
  plat::test::ClickAt(edit, inside);
  std::vector<ENLINK> presses;
  // EN_LINK comes for several mouse messages over a link, so only the presses are counted.
  for (const Notice& n : host.Of(EN_LINK))
    if (n.link.msg == WM_LBUTTONDOWN) presses.push_back(n.link);
  ASSERT_EQ(presses.size(), 1u);
  // "see " takes 4 characters and the address 20, so the link runs from 4 to 24.
  EXPECT_EQ(presses[0].chrg.cpMin, 4);
  EXPECT_EQ(presses[0].chrg.cpMax, 24);
  POINT outside{};
  SendMessage(edit, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&outside), 1);
  outside.y += 4;
  host.notices.clear();
  plat::test::ClickAt(edit, outside);
  EXPECT_TRUE(host.Of(EN_LINK).empty());
  // Off again: no links remain.
  SendMessage(edit, EM_AUTOURLDETECT, FALSE, 0);
  EXPECT_FALSE(Format(5, 6).dwEffects & CFE_LINK);
}

TEST_F(RichFixture, RequestResizeReportsTheHeightTheTextNeeds) {
  Make(RICHEDIT_CLASSA, ES_MULTILINE);
  SendMessage(edit, EM_SETEVENTMASK, 0, ENM_REQUESTRESIZE);
  SendMessage(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("one"));
  SendMessage(edit, EM_REQUESTRESIZE, 0, 0);
  ASSERT_FALSE(host.Of(EN_REQUESTRESIZE).empty());
  const int oneLine = host.Of(EN_REQUESTRESIZE).back().resize.rc.bottom;
  // No resize is requested this time: the text change itself must send the notice. Otherwise
  // back() would still give the height of one line and the comparison below would fail.
  SendMessage(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("one\r\ntwo\r\nthree"));
  const int threeLines = host.Of(EN_REQUESTRESIZE).back().resize.rc.bottom;
  EXPECT_GT(threeLines, oneLine * 2);
  EXPECT_EQ(host.Of(EN_REQUESTRESIZE).back().resize.rc.right, 300);
}

TEST_F(RichFixture, ParagraphIndentsMoveTheLinesAndPicturesAreOneCharacter) {
  Make();
  SendMessage(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("header\r\nbody"));
  // "body" starts at 7, after six characters and the break. A caret at 9 is inside it, so the
  // indents go to the second paragraph only.
  Select(9, 9);
  PARAFORMAT pf{};
  pf.cbSize = sizeof pf;
  pf.dwMask = PFM_STARTINDENT | PFM_RIGHTINDENT;
  pf.dxStartIndent = 300;  // twips: 20 pixels
  pf.dxRightIndent = 300;
  SendMessage(edit, EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&pf));
  POINT header{}, body{};
  SendMessage(edit, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&header), 0);
  SendMessage(edit, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&body), 7);
  EXPECT_EQ(body.x - header.x, 20);
  PARAFORMAT got{};
  got.cbSize = sizeof got;
  SendMessage(edit, EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&got));
  EXPECT_EQ(got.dxStartIndent, 300);
  Select(0, 0);
  SendMessage(edit, EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&got));
  EXPECT_EQ(got.dxStartIndent, 0);

  HDC screen = GetDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 12, 10);
  ReleaseDC(nullptr, screen);
  // Position 6 is the end of "header", just before the break.
  Select(6, 6);
  ASSERT_TRUE(plat::RichEditInsertPicture(edit, bitmap, 77));
  DeleteObject(bitmap);  // the control keeps its own copy
  const std::vector<plat::RichEditPicture> pictures = plat::RichEditPictures(edit);
  ASSERT_EQ(pictures.size(), 1u);
  EXPECT_EQ(pictures[0].position, 6);
  EXPECT_EQ(pictures[0].userValue, 77u);
  EXPECT_EQ(pictures[0].size.cx, 12);
  // Six characters, a break and four more make 11, and the picture adds one.
  EXPECT_EQ(SendMessage(edit, EM_GETTEXTLENGTHEX, 0, 0), 12);
  EXPECT_EQ(Text(), "header\r\nbody");  // the picture has no text
  // Drawn after the bitmap was deleted, so painting has to use the control's copy.
  Paint(edit);
  // The host window is not a rich edit and there is no bitmap, so the insertion must be refused.
  EXPECT_FALSE(plat::RichEditInsertPicture(host.hwnd(), nullptr, 1));
}

TEST_F(RichFixture, SingleLineDropsBreaksAndSelectionMessagesAgree) {
  Make(RICHEDIT_CLASSW, ES_AUTOHSCROLL);
  SendMessage(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("one\r\ntwo"));
  EXPECT_EQ(Text(), "one");
  SendMessage(edit, EM_SETSEL, 0, -1);
  CHARRANGE cr{};
  SendMessage(edit, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&cr));
  EXPECT_EQ(cr.cpMin, 0);
  EXPECT_EQ(cr.cpMax, 3);
  char range[8] = {};
  // Characters 1 and 2 of "one"; the buffer also needs room for the terminator, which the returned
  // 2 does not count.
  TEXTRANGE tr{{1, 3}, range};
  EXPECT_EQ(SendMessage(edit, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&tr)), 2);
  EXPECT_STREQ(range, "ne");
  plat::test::Key(VK_RETURN);  // no break in a single line
  EXPECT_EQ(SendMessage(edit, EM_GETLINECOUNT, 0, 0), 1);
}

TEST_F(RichFixture, TheEventMaskGatesChangeNoticesAndMessageFilters) {
  Make();
  plat::test::Type(edit, "a");
  EXPECT_TRUE(host.Of(EN_CHANGE).empty());  // rich edits report changes only when asked
  // ENM_KEYEVENTS is what turns on the EN_MSGFILTER notices, ENM_CHANGE the EN_CHANGE ones.
  SendMessage(edit, EM_SETEVENTMASK, 0, ENM_CHANGE | ENM_KEYEVENTS);
  plat::test::Type(edit, "b");
  EXPECT_FALSE(host.Of(EN_CHANGE).empty());
  EXPECT_FALSE(host.Of(EN_MSGFILTER).empty());
  // A parent that answers the filter keeps the key from the control.
  host.answer = [](const NMHDR& h, LPARAM lParam) -> LRESULT {
    // Only WM_CHAR is held back, the message that carries the character, so "c" never reaches the
    // text although its other key messages pass.
    return h.code == EN_MSGFILTER && reinterpret_cast<const MSGFILTER*>(lParam)->msg == WM_CHAR ? TRUE : 0;
  };
  plat::test::Type(edit, "c");
  EXPECT_EQ(Text(), "ab");
  // IME composition messages pass through without changing the text.
  SendMessage(edit, WM_IME_STARTCOMPOSITION, 0, 0);
  SendMessage(edit, WM_IME_COMPOSITION, 0, 0x1BF);
  SendMessage(edit, WM_IME_ENDCOMPOSITION, 0, 0);
  EXPECT_EQ(Text(), "ab");
}

TEST_F(RichFixture, AppendedChatLinesKeepTheirOwnParagraphIndents) {
  Make();
  auto append = [&](const std::u16string& text, LONG indent) {
    const LONG end = static_cast<LONG>(SendMessage(edit, EM_GETTEXTLENGTHEX, 0, 0));
    // The indents are set at the empty last paragraph before the text comes in, and the streamed
    // line takes them. Its closing break opens a new last paragraph for the next call, which sets
    // its own indents.
    Select(end, end);
    PARAFORMAT pf{};
    pf.cbSize = sizeof pf;
    pf.dwMask = PFM_STARTINDENT | PFM_RIGHTINDENT;
    pf.dxStartIndent = pf.dxRightIndent = indent;
    SendMessage(edit, EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&pf));
    StreamIn(Utf16Le(text), SF_TEXT | SF_UNICODE | SFF_SELECTION);
  };
  append(u"Alice says\r\n", 0);
  append(u"hello\r\n", 150);  // 10 pixels
  append(u"Bob says\r\n", 0);
  append(u"hi\r\n", 150);
  auto x = [&](LONG pos) {
    POINT p{};
    SendMessage(edit, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&p), pos);
    return p.x;
  };
  // With one character per break, "Alice says" takes 11, "hello" 6 and "Bob says" 9, which gives
  // the starts 0, 11, 17 and 26.
  const LONG alice = 0, hello = 11, bob = 17, hi = 26;
  EXPECT_EQ(x(hello) - x(alice), 10);
  EXPECT_EQ(x(bob), x(alice));
  EXPECT_EQ(x(hi), x(hello));
  Select(hello, hello);
  PARAFORMAT got{};
  got.cbSize = sizeof got;
  SendMessage(edit, EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&got));
  EXPECT_EQ(got.dxStartIndent, 150);
  EXPECT_EQ(got.dxRightIndent, 150);
}

}  // namespace
