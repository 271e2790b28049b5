/*
 * Covers text where char strings hold UTF-8 and WCHAR strings hold UTF-16. The first part converts
 * between the two, the second cuts and steps through UTF-8 by whole characters, and the last edits
 * text through CString. A 3-byte and a 4-byte character appear throughout, because a short buffer
 * or a careless cut would split them. Sizes passed in count the closing zero, while the truncating
 * forms return a length without it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "plat/cstring.h"
#include "plat/handle.h"
#include "plat/text.h"

namespace {

// "한" is 3 UTF-8 bytes / 1 UTF-16 unit; U+1F600 is 4 bytes / 2 units.
const char kKorean[] = "\xED\x95\x9C";
const char kEmoji[] = "\xF0\x9F\x98\x80";

TEST(TextConversion, RoundTripsAcrossPlanes) {
  const std::string text = std::string("a") + kKorean + kEmoji + "z";
  const std::u16string wide = plat::Utf8ToUtf16(text);
  // U+1F600 less 0x10000 is 0xF600. Its upper ten bits, 0x3D, give 0xD83D and its lower ten,
  // 0x200, give 0xDE00.
  EXPECT_EQ(wide, (std::u16string{u'a', 0xD55C, 0xD83D, 0xDE00, u'z'}));
  EXPECT_EQ(plat::Utf16ToUtf8(wide), text);
}

TEST(TextConversion, WinApiReportsSizeAndRefusesShortBufferWithoutSplitting) {
  const std::string text = std::string("ab") + kEmoji;
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0), 5);  // a b hi lo zero
  WCHAR buf[8];
  std::fill(std::begin(buf), std::end(buf), u'#');
  // Cleared first so that the code read below must come from this call.
  SetLastError(0);
  // Three units hold a, b and half of the pair, so the call fails as a whole.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, buf, 3), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(buf[2], u'#');  // the surrogate pair did not fit and was not half written

  char narrow[16];
  const std::u16string wide = plat::Utf8ToUtf16(text);
  // Two letters, four bytes and the zero make 7, so the 4 bytes offered further down are too few.
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, narrow, sizeof narrow, nullptr, nullptr), 7);
  EXPECT_STREQ(narrow, text.c_str());
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, narrow, 4, nullptr, nullptr), 0);
}

TEST(TextConversion, InvalidInputBecomesReplacementCharacter) {
  // A lead byte with nothing after it becomes one replacement character. The overlong pair below
  // becomes two, one for each byte, and never a slash.
  EXPECT_EQ(plat::Utf8ToUtf16("a\xC3"), (std::u16string{u'a', 0xFFFD}));
  EXPECT_EQ(plat::Utf8ToUtf16("\xC0\xAF"), (std::u16string{0xFFFD, 0xFFFD}));  // overlong '/'
  // A high surrogate without its partner is replaced, and the x after it is kept.
  EXPECT_EQ(plat::Utf16ToUtf8(std::u16string{0xD800, u'x'}), "\xEF\xBF\xBDx");
}

TEST(TextConversion, TruncatingFormsStayZeroTerminatedOnCharacterBoundaries) {
  WCHAR wide[3];
  // The letter, the pair and the zero would need 4 units. With 3, the whole pair is dropped and
  // only the letter counts.
  EXPECT_EQ(plat::Utf8ToUtf16Truncated(std::string("a") + kEmoji, wide, 3), 1u);
  EXPECT_EQ(wide[1], u'\0');
  char narrow[4];
  // Here 1 + 3 + 1 = 5 bytes would be needed and 4 are given.
  EXPECT_EQ(plat::Utf16ToUtf8Truncated(plat::Utf8ToUtf16(std::string("a") + kKorean), narrow, 4), 1u);
  EXPECT_STREQ(narrow, "a");
}

TEST(Utf8, CutNeverSplitsACharacter) {
  const std::string text = std::string("ab") + kKorean + "c";  // bytes: a b [3] c
  struct Case {
    size_t max;
    // The 3-byte character fills offsets 2 to 4, so limits 3 and 4 fall inside it and go back to
    // 2, while 5 is just past it. A limit of 100 stops at the text's 6 bytes.
    size_t expected;
  } cases[] = {{0, 0}, {2, 2}, {3, 2}, {4, 2}, {5, 5}, {6, 6}, {100, 6}};
  for (const auto& c : cases) EXPECT_EQ(plat::Utf8CutLength(text, c.max), c.expected) << c.max;
  char buf[5];
  // Five bytes less the zero leave 4, which falls inside the character, so only "ab" is copied.
  lstrcpyn(buf, text.c_str(), sizeof buf);
  EXPECT_STREQ(buf, "ab");
}

TEST(Utf8, LeadBytesAndCharacterSteps) {
  // Lead byte means the first byte of a multi-byte UTF-8 sequence here, so plain letters and
  // continuation bytes do not count.
  EXPECT_FALSE(IsDBCSLeadByte('a'));
  EXPECT_FALSE(IsDBCSLeadByte(0x95));  // continuation
  EXPECT_TRUE(IsDBCSLeadByte(0xED));
  const std::string text = std::string("a") + kKorean + "b";
  const char* p = text.c_str();
  EXPECT_EQ(CharNext(p), p + 1);
  EXPECT_EQ(CharNext(p + 1), p + 4);
  EXPECT_EQ(CharPrev(p, p + 4), p + 1);
  EXPECT_EQ(CharPrev(p, p + 1), p);
  const std::string broken = "\xED\x95";  // a sequence cut by the end of the text
  // The lead byte announces three bytes, but the step must stop at the closing zero and not jump
  // over it.
  EXPECT_EQ(CharNext(broken.c_str()), broken.c_str() + 2);
}

TEST(Utf8, CaseChangesOnlyAsciiLetters) {
  const std::string text = std::string("ab") + kKorean + "\xC3\xA9z";  // é stays é
  EXPECT_EQ(plat::AsciiUpper(text), std::string("AB") + kKorean + "\xC3\xA9Z");
  CString s(text.c_str());
  s.MakeUpper();
  EXPECT_EQ(s, (std::string("AB") + kKorean + "\xC3\xA9Z").c_str());
  EXPECT_EQ(lstrcmpi("Config", "CONFIG"), 0);
}

TEST(CStringOps, PiecesClampToTheText) {
  CString s("Hello.world.txt");
  EXPECT_EQ(s.GetLength(), 15);
  EXPECT_EQ(s.Left(5), "Hello");
  EXPECT_EQ(s.Left(99), "Hello.world.txt");
  EXPECT_EQ(s.Mid(6, 5), "world");
  EXPECT_EQ(s.Mid(12), "txt");
  EXPECT_EQ(s.Mid(99), "");
  EXPECT_EQ(s.Right(3), "txt");
  EXPECT_EQ(s.Left(-1), "");
  EXPECT_EQ(s.Find('.'), 5);
  // The result counts from the start of the text, not from the starting position: 11, not 5.
  EXPECT_EQ(s.Find('.', 6), 11);
  EXPECT_EQ(s.Find("world"), 6);
  EXPECT_EQ(s.Find("zzz"), -1);
  EXPECT_EQ(s.ReverseFind('.'), 11);
  EXPECT_EQ(s.ReverseFind('/'), -1);
}

TEST(CStringOps, EditingAndTrimming) {
  CString s("  a,b,,c  ");
  s.Trim();
  EXPECT_EQ(s, "a,b,,c");
  EXPECT_EQ(s.Replace(",", ";;"), 3);
  EXPECT_EQ(s, "a;;b;;;;c");
  // The count is of characters removed: two after a and four after b.
  EXPECT_EQ(s.Remove(';'), 6);
  EXPECT_EQ(s, "abc");
  s.Insert(1, "XY");
  // Without a count one character goes, turning "aXYbc" into "XYbc".
  s.Delete(0);
  EXPECT_EQ(s, "XYbc");
  CString t("xxabcxx");
  t.TrimLeft('x');
  EXPECT_EQ(t, "abcxx");
  t.TrimRight("x");
  EXPECT_EQ(t, "abc");
  EXPECT_EQ(t.CompareNoCase("ABC"), 0);
  EXPECT_LT(t.Compare("abd"), 0);
}

TEST(CStringOps, TokenizeSkipsEmptyTokensAndEnds) {
  CString s("a,,b;c");
  int pos = 0;
  std::string seen;
  // pos becomes -1 only when no token was found, not when the last one is returned, so "c" is
  // still added.
  for (CString tok = s.Tokenize(",;", pos); pos != -1; tok = s.Tokenize(",;", pos)) seen += std::string(tok) + "|";
  EXPECT_EQ(seen, "a|b|c|");
}

TEST(CStringOps, FormatAndBuffers) {
  CString s;
  s.Format("%s=%04d", "n", 42);
  EXPECT_EQ(s, "n=0042");
  s.AppendFormat("/%x", 255);
  EXPECT_EQ(s, "n=0042/ff");
  CString big;
  // Long enough to show that the result is not cut to a small fixed buffer.
  big.Format("%s", std::string(5000, 'q').c_str());
  EXPECT_EQ(big.GetLength(), 5000);

  CString b;
  // Room for 10 characters means 11 bytes with the zero, which strcpy fills completely.
  char* p = b.GetBuffer(10);
  std::strcpy(p, "0123456789");
  b.ReleaseBuffer();
  EXPECT_EQ(b, "0123456789");
  // Asking for 0 keeps the present text. The zero written at index 3 then sets the new length, as
  // ReleaseBuffer without a length looks for the first zero.
  p = b.GetBuffer(0);
  p[3] = '\0';
  b.ReleaseBuffer();
  EXPECT_EQ(b.GetLength(), 3);
  b.GetBuffer(20);
  // A length given here is used directly, cutting "012" to "01".
  b.ReleaseBuffer(2);
  EXPECT_EQ(b, "01");
}

}  // namespace
