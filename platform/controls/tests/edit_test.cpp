/*
 * Drives edit controls through injected keys, mouse input and messages, then checks text,
 * selection and the notifications their parent receives. Each test builds its own Host, adds edits
 * to it and reads back with TextOf, Selection or the recorded WM_COMMAND codes. Typed keys go to
 * the focused window, so a test sets the focus before typing. Tests that compare a whole list of
 * codes clear the host's events first, since setup can add notifications. Text positions and
 * limits count bytes, which matters for the multi-byte cases.
 */
#include <gtest/gtest.h>

#include "ctl_test_util.h"

using namespace ctltest;

namespace {

// Reads both ends through the pointers, because the message's return value packs them into 16 bits
// each. Equal ends mean a bare caret.
std::pair<DWORD, DWORD> Selection(HWND edit) {
  DWORD s = 0, e = 0;
  SendMessage(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
  return {s, e};
}

TEST(Edit, TypingSendsUpdateThenChangePerCharacter) {
  Host host;
  HWND edit = host.Add(WC_EDIT, "", WS_BORDER, 10, 10, 150, 22, 500);
  SetFocus(edit);
  // Drops the focus notification so that only the codes caused by typing are compared.
  host.events.clear();
  Type("ab");
  EXPECT_EQ(TextOf(edit), "ab");
  EXPECT_EQ(host.Codes(WM_COMMAND), (std::vector<UINT>{EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE}));
  EXPECT_EQ(SendMessage(edit, EM_GETMODIFY, 0, 0), TRUE);
  Key(VK_BACK);
  EXPECT_EQ(TextOf(edit), "a");
  Key(VK_HOME);
  Type("x");
  EXPECT_EQ(TextOf(edit), "xa");
  // Home put the caret at 0 and the typed character moved it on to 1.
  EXPECT_EQ(Selection(edit), (std::pair<DWORD, DWORD>{1, 1}));
}

TEST(Edit, SetTextNotifiesSingleLineButNotMultiLine) {
  Host host;
  HWND single = host.Add(WC_EDIT, "", 0, 10, 10, 150, 22, 501);
  HWND multi = host.Add(WC_EDIT, "", ES_MULTILINE, 10, 40, 150, 60, 502);
  host.events.clear();
  SetWindowText(single, "one");
  SetWindowText(multi, "line 1\r\nline 2");
  EXPECT_EQ(host.Codes(WM_COMMAND), (std::vector<UINT>{EN_UPDATE, EN_CHANGE}));
  EXPECT_EQ(host.Of(WM_COMMAND)[0].id, 501u);
  EXPECT_EQ(SendMessage(multi, EM_GETLINECOUNT, 0, 0), 2);
  EXPECT_EQ(SendMessage(multi, EM_LINEINDEX, 1, 0), 8);
  // EM_LINELENGTH takes a character position, not a line number: 8 lies in the second line, whose
  // text is 6 long.
  EXPECT_EQ(SendMessage(multi, EM_LINELENGTH, 8, 0), 6);
  // Text set by the program raises the notifications but does not count as a change by the user.
  EXPECT_EQ(SendMessage(single, EM_GETMODIFY, 0, 0), FALSE);
}

TEST(Edit, LimitHoldsForTypingPastingAndReplacingAndNeverSplitsACharacter) {
  Host host;
  HWND edit = host.Add(WC_EDIT, "", 0, 10, 10, 150, 22, 503);
  SendMessage(edit, EM_LIMITTEXT, 5, 0);
  EXPECT_EQ(SendMessage(edit, EM_GETLIMITTEXT, 0, 0), 5);
  SetFocus(edit);
  host.events.clear();
  Type("abcdefg");
  EXPECT_EQ(TextOf(edit), "abcde");
  const auto codes = host.Codes(WM_COMMAND);
  // Five of the seven characters fit; "f" and "g" are each refused with a notice of their own.
  EXPECT_EQ(std::count(codes.begin(), codes.end(), static_cast<UINT>(EN_MAXTEXT)), 2);

  SetWindowText(edit, "ab");
  SendMessage(edit, EM_SETSEL, 2, 2);
  // Two bytes are in use and the limit is 5, so the first 3-byte character just fits and the
  // second is dropped whole.
  SendMessage(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("\xEA\xB0\x80\xEB\x82\x98"));  // two 3-byte characters
  EXPECT_EQ(TextOf(edit), "ab\xEA\xB0\x80");

  plat::SetClipboardText("0123456789");
  // Selecting everything makes the paste replace the text, so all five places are free and the
  // first five digits go in.
  SendMessage(edit, EM_SETSEL, 0, -1);
  SendMessage(edit, WM_PASTE, 0, 0);
  EXPECT_EQ(TextOf(edit), "01234");

  // Text set by the program is not cut.
  SetWindowText(edit, "longer than five");
  EXPECT_EQ(TextOf(edit), "longer than five");
}

TEST(Edit, PasswordHidesAndRefusesToCopy) {
  Host host;
  HWND edit = host.Add(WC_EDIT, "", ES_PASSWORD, 10, 10, 150, 22, 504);
  EXPECT_EQ(SendMessage(edit, EM_GETPASSWORDCHAR, 0, 0), '*');
  SetFocus(edit);
  Type("secret");
  EXPECT_EQ(TextOf(edit), "secret");
  // A known clipboard text shows afterwards whether the key chord or either message copied
  // anything.
  plat::SetClipboardText("before");
  SendMessage(edit, EM_SETSEL, 0, -1);
  Chord(VK_CONTROL, 'C');
  SendMessage(edit, WM_COPY, 0, 0);
  SendMessage(edit, WM_CUT, 0, 0);
  EXPECT_EQ(plat::GetClipboardText(), "before");
  EXPECT_EQ(TextOf(edit), "secret");
}

TEST(Edit, ClipboardKeysCopyCutAndPaste) {
  Host host;
  HWND from = host.Add(WC_EDIT, "hello world", 0, 10, 10, 150, 22, 505);
  HWND to = host.Add(WC_EDIT, "", 0, 10, 40, 150, 22, 506);
  SetFocus(from);
  SendMessage(from, EM_SETSEL, 0, 5);
  Chord(VK_CONTROL, 'C');
  EXPECT_EQ(plat::GetClipboardText(), "hello");
  // The copy left the selection in place, so the cut takes the same five characters.
  Chord(VK_CONTROL, 'X');
  EXPECT_EQ(TextOf(from), " world");
  SetFocus(to);
  Chord(VK_CONTROL, 'V');
  Chord(VK_CONTROL, 'V');
  EXPECT_EQ(TextOf(to), "hellohello");
  // Undo takes back one paste, not both.
  Chord(VK_CONTROL, 'Z');
  EXPECT_EQ(TextOf(to), "hello");
}

TEST(Edit, ReadOnlyNumberAndUppercaseStyles) {
  Host host;
  HWND readOnly = host.Add(WC_EDIT, "fixed", ES_READONLY, 10, 10, 150, 22, 507);
  HWND number = host.Add(WC_EDIT, "", ES_NUMBER, 10, 40, 150, 22, 508);
  HWND upper = host.Add(WC_EDIT, "", ES_UPPERCASE, 10, 70, 150, 22, 509);
  SetFocus(readOnly);
  Type("x");
  Key(VK_BACK);
  EXPECT_EQ(TextOf(readOnly), "fixed");
  SetFocus(number);
  Type("1a2");
  EXPECT_EQ(TextOf(number), "12");
  SetFocus(upper);
  Type("abc1");
  EXPECT_EQ(TextOf(upper), "ABC1");
  SendMessage(readOnly, EM_SETREADONLY, FALSE, 0);
  SetFocus(readOnly);
  Type("!");
  // The caret is still at the start, so the character lands in front of the text.
  EXPECT_EQ(TextOf(readOnly), "!fixed");
}

TEST(Edit, ShiftArrowsSelectAndSetSelRules) {
  Host host;
  HWND edit = host.Add(WC_EDIT, "abcdef", 0, 10, 10, 150, 22, 510);
  SetFocus(edit);
  SendMessage(edit, EM_SETSEL, 1, 1);
  // Shift stays down across both arrow keys, so each extends the selection from 1, giving 1 to 3.
  // It has to be released before typing, or later keys would still be shifted.
  plat::InjectKey(VK_SHIFT, true);
  Key(VK_RIGHT);
  Key(VK_RIGHT);
  plat::InjectKey(VK_SHIFT, false);
  plat::PumpPending();
  EXPECT_EQ(Selection(edit), (std::pair<DWORD, DWORD>{1, 3}));
  // Typing replaces the selected "bc", leaving five characters, which is why selecting all then
  // ends at 5.
  Type("X");
  EXPECT_EQ(TextOf(edit), "aXdef");
  SendMessage(edit, EM_SETSEL, 0, -1);
  EXPECT_EQ(Selection(edit), (std::pair<DWORD, DWORD>{0, 5}));
  // A start of -1 removes the selection; the check asks just that both ends are equal, not where
  // the caret is.
  SendMessage(edit, EM_SETSEL, static_cast<WPARAM>(-1), 0);
  EXPECT_EQ(Selection(edit).first, Selection(edit).second);
}

TEST(Edit, DialogCodeOfMultiLineDependsOnEnterStyle) {
  Host host;
  HWND single = host.Add(WC_EDIT, "", 0, 10, 10, 150, 22, 511);
  HWND multi = host.Add(WC_EDIT, "", ES_MULTILINE, 10, 40, 150, 60, 512);
  HWND wantsReturn = host.Add(WC_EDIT, "", ES_MULTILINE | ES_WANTRETURN, 10, 110, 150, 60, 513);
  MSG enter{};
  enter.message = WM_KEYDOWN;
  enter.wParam = VK_RETURN;
  // Passes the pending Enter message as a dialog manager would, so the edit can answer for that
  // key in particular.
  const auto code = [&](HWND h) { return SendMessage(h, WM_GETDLGCODE, VK_RETURN, reinterpret_cast<LPARAM>(&enter)); };
  EXPECT_FALSE(code(single) & DLGC_WANTALLKEYS);
  EXPECT_TRUE(code(single) & DLGC_HASSETSEL);
  EXPECT_FALSE(code(multi) & DLGC_WANTALLKEYS);
  EXPECT_TRUE(code(wantsReturn) & DLGC_WANTALLKEYS);
  SetFocus(wantsReturn);
  // A typed return becomes a full \r\n pair with ES_WANTRETURN, while the single-line edit below
  // swallows it.
  Type("a\rb");
  EXPECT_EQ(TextOf(wantsReturn), "a\r\nb");
  SetFocus(single);
  Type("a\rb");
  EXPECT_EQ(TextOf(single), "ab");
}

TEST(Edit, FocusNoticesAndClickPlacesCaret) {
  Host host;
  HWND edit = host.Add(WC_EDIT, "abc", 0, 10, 10, 150, 22, 514);
  host.events.clear();
  // x = 140 is far to the right of the three letters, so the caret goes to the end of the text.
  Click(edit, POINT{140, 11});
  EXPECT_EQ(GetFocus(), edit);
  EXPECT_EQ(host.Codes(WM_COMMAND), (std::vector<UINT>{EN_SETFOCUS}));
  EXPECT_EQ(Selection(edit), (std::pair<DWORD, DWORD>{3, 3}));
  Click(edit, POINT{1, 11});
  EXPECT_EQ(Selection(edit), (std::pair<DWORD, DWORD>{0, 0}));
}

}  // namespace

namespace {

TEST(Edit, MultiLineWrapsAtSpacesUnlessItScrollsSideways) {
  Host host;
  HWND wrapped = host.Add(WC_EDIT, "", ES_MULTILINE, 10, 10, 60, 100, 515);
  HWND scrolled = host.Add(WC_EDIT, "", ES_MULTILINE | ES_AUTOHSCROLL, 80, 10, 60, 100, 516);
  const char* text = "alpha beta gamma delta";
  SetWindowText(wrapped, text);
  SetWindowText(scrolled, text);
  EXPECT_EQ(SendMessage(scrolled, EM_GETLINECOUNT, 0, 0), 1);
  const auto lines = SendMessage(wrapped, EM_GETLINECOUNT, 0, 0);
  EXPECT_GE(lines, 2);
  for (int i = 1; i < lines; ++i) {
    const auto start = SendMessage(wrapped, EM_LINEINDEX, static_cast<WPARAM>(i), 0);
    ASSERT_GT(start, 0);
    EXPECT_EQ(text[start - 1], ' ') << "line " << i << " does not start a word";
  }
  // The text itself is unchanged by wrapping.
  EXPECT_EQ(TextOf(wrapped), text);
  // The wheel scrolls a multi-line edit by three lines a notch.
  SetWindowText(wrapped, "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10");
  SendMessage(wrapped, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
  EXPECT_EQ(SendMessage(wrapped, EM_GETFIRSTVISIBLELINE, 0, 0), 3);
  SendMessage(wrapped, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA * 2), 0);
  EXPECT_EQ(SendMessage(wrapped, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
}

}  // namespace
