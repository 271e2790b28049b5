// The "Edit" control: single and multi-line text entry with selection, caret,
// clipboard, limits, password and read-only styles. Positions are byte
// offsets into the UTF-8 text and always fall on character boundaries.
#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "ctl_common.h"
#include "ctl_procs.h"
#include "plat/text.h"

namespace plat::ctl {
namespace {

constexpr std::size_t kDefaultLimit = 30000;
// Used when EM_LIMITTEXT passes 0. Both limits count bytes, not characters.
constexpr std::size_t kNoLimit = 0x7FFFFFFE;
constexpr int kMargin = 3;

// A byte range of the text. "ab\r\ncd" gives {0, 2} and {4, 6}; where a long line is wrapped there
// is no break to leave out, so one line's end is the next one's start.
struct Line {
  std::size_t start;
  std::size_t end;  // exclusive, before the line break
};

// Anchor and caret stay inside the text, and with no selection they are equal. Code that changes
// `text` must set both and then call Changed, which updates the stored window text, the scroll
// position and the parent.
struct EditState : ControlBase {
  std::string text;
  std::size_t anchor = 0;  // the fixed end of the selection
  std::size_t caret = 0;   // the moving end, where the caret is
  std::size_t limit = kDefaultLimit;
  char32_t passwordChar = 0;
  bool focused = false;
  bool modified = false;
  bool dragging = false;
  // There is one undo level: undoText and undoCaret mean something only while this is set.
  bool canUndo = false;
  std::string undoText;
  std::size_t undoCaret = 0;
  // scrollX is in pixels, while firstLine is an index into the lines LinesOf returns, so wrapped
  // lines count.
  int scrollX = 0;
  int firstLine = 0;

  std::size_t SelStart() const { return std::min(anchor, caret); }
  std::size_t SelEnd() const { return std::max(anchor, caret); }
};

// The styles are read from the window on each call, so a change made with EM_SETREADONLY works
// from the next message on.
bool IsMultiLine(HWND hwnd) { return (StyleOf(hwnd) & ES_MULTILINE) != 0; }
bool IsReadOnly(HWND hwnd) { return (StyleOf(hwnd) & ES_READONLY) != 0; }

// There is at least one line even for empty text, and a final break adds an empty line: "ab\r\n"
// gives {0, 2} and {4, 4}. Callers index the result relying on that.
std::vector<Line> SplitLines(const std::string& text, bool multiLine) {
  std::vector<Line> lines;
  if (!multiLine) {
    lines.push_back({0, text.size()});
    return lines;
  }
  std::size_t start = 0;
  for (;;) {
    const std::size_t nl = text.find('\n', start);
    if (nl == std::string::npos) {
      lines.push_back({start, text.size()});
      return lines;
    }
    std::size_t end = nl;
    // Accepts both "\r\n" and a lone "\n"; the `end > start` test stops it from reaching back into
    // the previous line.
    if (end > start && text[end - 1] == '\r') --end;
    lines.push_back({start, end});
    start = nl + 1;
  }
}

int LineOf(const std::vector<Line>& lines, std::size_t pos) {
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (pos <= lines[i].end) return static_cast<int>(i);
  return static_cast<int>(lines.size()) - 1;
}

// What the user sees of text[start, end): the text, or one mask character per character.
std::string Shown(const EditState* state, std::size_t start, std::size_t end) {
  // Widths and hit tests are taken from this string and not from the text, so they stay right when
  // a mask is shown.
  if (!state->passwordChar) return state->text.substr(start, end - start);
  const std::string mask = EncodeUtf8(state->passwordChar);
  std::string out;
  // Steps by character, so a letter of two bytes still gives one mask character.
  for (std::size_t p = start; p < end; p = NextCharStart(state->text, p)) out += mask;
  return out;
}

struct Metrics {
  int lineHeight = 16;
};

// Holds the window's DC with the control's font selected for as long as the object lives. It can't
// be copied, since two destructors would then release the same DC.
class TextMeasure {
 public:
  TextMeasure(HWND hwnd, const EditState* state) : hwnd_(hwnd), dc_(GetDC(hwnd)) {
    old_ = SelectObject(dc_, ControlFont(state));
    TEXTMETRIC tm{};
    GetTextMetrics(dc_, &tm);
    // Callers divide by this height, so a zero from a failed query must not get through.
    lineHeight = tm.tmHeight > 0 ? tm.tmHeight : 16;
  }
  ~TextMeasure() {
    SelectObject(dc_, old_);
    ReleaseDC(hwnd_, dc_);
  }
  TextMeasure(const TextMeasure&) = delete;
  TextMeasure& operator=(const TextMeasure&) = delete;
  int Width(const std::string& s) const {
    SIZE size{0, 0};
    if (!s.empty()) GetTextExtentPoint32(dc_, s.c_str(), static_cast<int>(s.size()), &size);
    return size.cx;
  }
  int lineHeight = 16;

 private:
  HWND hwnd_;
  HDC dc_;
  HGDIOBJ old_;
};

RECT TextArea(HWND hwnd) {
  RECT rc = ClientRectOf(hwnd);
  // The negative margin shrinks the rectangle. A single line gets no vertical margin, as TopOfText
  // centres it in the full height.
  Inflate(&rc, -kMargin, IsMultiLine(hwnd) ? -kMargin : 0);
  return rc;
}

// Left edge of a line's text in client coordinates (before scrolling).
int LineOrigin(HWND hwnd, const RECT& area, int lineWidth) {
  const DWORD style = StyleOf(hwnd);
  if (style & ES_CENTER) return area.left + std::max(0, (area.right - area.left - lineWidth) / 2);
  if (style & ES_RIGHT) return std::max(static_cast<int>(area.left), static_cast<int>(area.right) - lineWidth);
  return area.left;
}

// The lines as shown: hard lines, and for a multi-line edit without
// ES_AUTOHSCROLL each one wrapped to the width (after a space where one fits).
std::vector<Line> LinesOf(HWND hwnd, const EditState* state) {
  // The layout is computed afresh on each call and not stored, so the lines always fit the current
  // text, width and font. Callers fetch it once and reuse it within one operation.
  const bool multiLine = IsMultiLine(hwnd);
  std::vector<Line> hard = SplitLines(state->text, multiLine);
  if (!multiLine || (StyleOf(hwnd) & ES_AUTOHSCROLL)) return hard;
  const RECT area = TextArea(hwnd);
  const int available = std::max(1, static_cast<int>(area.right - area.left));
  TextMeasure m(hwnd, state);
  // Caches widths by what is shown, so a character that occurs many times is measured only once
  // per layout.
  std::unordered_map<std::string, int> widths;
  auto widthOf = [&](std::size_t from, std::size_t to) {
    const std::string shown = Shown(state, from, to);
    auto it = widths.find(shown);
    if (it == widths.end()) it = widths.emplace(shown, m.Width(shown)).first;
    return it->second;
  };
  std::vector<Line> lines;
  for (const Line& h : hard) {
    std::size_t start = h.start, afterSpace = std::string::npos;
    int width = 0;
    for (std::size_t p = h.start; p < h.end;) {
      const std::size_t next = NextCharStart(state->text, p);
      const int w = widthOf(p, next);
      // The test `p > start` leaves at least one character on each line. Without it an area
      // narrower than a character would cut empty lines forever.
      if (width + w > available && p > start) {
        // With room for four equal characters, "ab cd" overflows at p = 4. The last space ended at
        // 3, so the line is {0, 3} and "cd" goes to the next; without a space the cut would be at
        // p.
        const std::size_t cut = (afterSpace != std::string::npos && afterSpace > start) ? afterSpace : p;
        lines.push_back({start, cut});
        start = cut;
        afterSpace = std::string::npos;
        width = 0;
        // The characters between the cut and p have moved to the new line, so their widths are
        // added up again.
        for (std::size_t q = start; q < p; q = NextCharStart(state->text, q)) width += widthOf(q, NextCharStart(state->text, q));
      }
      width += w;
      if (state->text[p] == ' ') afterSpace = next;
      p = next;
    }
    // Also runs for an empty hard line, which therefore keeps its place on screen.
    lines.push_back({start, h.end});
  }
  return lines;
}

int TopOfText(HWND hwnd, const RECT& area, int lineHeight) {
  if (IsMultiLine(hwnd)) return area.top;
  return area.top + (area.bottom - area.top - lineHeight) / 2;
}

// Moves the view only as far as needed to show the caret. It lays out the current text, so it must
// run after the text or caret has changed.
void ScrollToCaret(HWND hwnd, EditState* state) {
  TextMeasure m(hwnd, state);
  const RECT area = TextArea(hwnd);
  const auto lines = LinesOf(hwnd, state);
  const int line = LineOf(lines, state->caret);
  const int visibleLines = std::max(1, static_cast<int>((area.bottom - area.top) / m.lineHeight));
  if (line < state->firstLine) state->firstLine = line;
  if (line >= state->firstLine + visibleLines) state->firstLine = line - visibleLines + 1;
  const int x = m.Width(Shown(state, lines[static_cast<std::size_t>(line)].start, state->caret));
  const int width = area.right - area.left;
  // Leaves one pixel for the caret bar: x = 150 in a width of 100 scrolls to 51. Moving left past
  // the view goes a third of the width further, so x = 40 then scrolls to 40 - 33 = 7 and shows
  // some text before the caret.
  if (x - state->scrollX > width - 1) state->scrollX = x - width + 1;
  if (x < state->scrollX) state->scrollX = std::max(0, x - width / 3);
}

std::size_t HitTest(HWND hwnd, EditState* state, POINT p) {
  TextMeasure m(hwnd, state);
  const RECT area = TextArea(hwnd);
  const auto lines = LinesOf(hwnd, state);
  int line = state->firstLine + (p.y - TopOfText(hwnd, area, m.lineHeight)) / m.lineHeight;
  // Clicks above or below the text count as the first or last line.
  line = std::clamp(line, 0, static_cast<int>(lines.size()) - 1);
  const Line& l = lines[static_cast<std::size_t>(line)];
  const int origin = LineOrigin(hwnd, area, m.Width(Shown(state, l.start, l.end))) - state->scrollX;
  std::size_t best = l.start;
  // Finds the character boundary nearest to the point, so a click on the right half of a character
  // lands after it. On a tie the earlier boundary wins.
  int bestDistance = std::abs(p.x - origin);
  for (std::size_t pos = l.start; pos < l.end;) {
    pos = NextCharStart(state->text, pos);
    const int distance = std::abs(p.x - (origin + m.Width(Shown(state, l.start, pos))));
    if (distance < bestDistance) {
      bestDistance = distance;
      best = pos;
    }
  }
  return best;
}

void StoreWindowText(HWND hwnd, const EditState* state) {
  // Calls DefWindowProc directly. Sending WM_SETTEXT to the window would enter EditProc again,
  // which resets the caret, the scroll position and undo.
  DefWindowProc(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(state->text.c_str()));
}

// The text is stored before either notification, so a parent that reads it in its handler gets the
// new text. EN_UPDATE goes out before the repaint is requested and EN_CHANGE after it.
void Changed(HWND hwnd, EditState* state, bool notify) {
  StoreWindowText(hwnd, state);
  ScrollToCaret(hwnd, state);
  if (notify) NotifyCommand(hwnd, EN_UPDATE);
  InvalidateRect(hwnd, nullptr, TRUE);
  if (notify) NotifyCommand(hwnd, EN_CHANGE);
}

void Select(HWND hwnd, EditState* state, std::size_t anchor, std::size_t caret) {
  // Takes any offset: it is first limited to the text, then moved back to a character boundary, so
  // callers need not check theirs.
  state->anchor = CutToBoundary(state->text, std::min(anchor, state->text.size()));
  state->caret = CutToBoundary(state->text, std::min(caret, state->text.size()));
  ScrollToCaret(hwnd, state);
  InvalidateRect(hwnd, nullptr, TRUE);
}

std::string ApplyCase(HWND hwnd, std::string s) {
  const DWORD style = StyleOf(hwnd);
  for (char& c : s) {
    // Changes ASCII letters only. Bytes of longer UTF-8 sequences are outside these ranges, and
    // the length stays the same, so limits and offsets still hold.
    if ((style & ES_UPPERCASE) && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    if ((style & ES_LOWERCASE) && c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return s;
}

// Replaces the selection with `insert`, cut to the limit. False when nothing
// could be inserted and nothing was selected (the text is unchanged).
bool ReplaceSelection(HWND hwnd, EditState* state, std::string insert, bool notify, bool keepUndo = true) {
  if (!IsMultiLine(hwnd)) {
    // A single line keeps only the first line of what is inserted.
    const std::size_t nl = insert.find_first_of("\r\n");
    if (nl != std::string::npos) insert.resize(nl);
  }
  insert = ApplyCase(hwnd, std::move(insert));
  const std::size_t start = state->SelStart(), end = state->SelEnd();
  // The bytes that remain once the selection is gone. With limit 10, 8 bytes of text and 3
  // selected, 5 are kept and there is room for 5.
  const std::size_t kept = state->text.size() - (end - start);
  // The text can already be over the limit, since EM_LIMITTEXT and WM_SETTEXT do not shorten it.
  // The comparison keeps the unsigned subtraction from wrapping to a huge room.
  const std::size_t room = state->limit > kept ? state->limit - kept : 0;
  bool cut = false;
  if (insert.size() > room) {
    insert.resize(CutToBoundary(insert, room));
    cut = true;
  }
  // An empty insert with a selection goes on, because that is how Cut, DeleteAt and WM_CLEAR
  // delete.
  if (insert.empty() && start == end) {
    if (cut) NotifyCommand(hwnd, EN_MAXTEXT);
    return false;
  }
  if (keepUndo) {
    // Saved before the text changes, as Undo needs the text and caret that belong together.
    state->undoText = state->text;
    state->undoCaret = state->caret;
    state->canUndo = true;
  }
  state->text.replace(start, end - start, insert);
  state->anchor = state->caret = start + insert.size();
  state->modified = true;
  Changed(hwnd, state, notify);
  // Sent after the part that fitted is in the text, so the parent sees the final result.
  if (cut) NotifyCommand(hwnd, EN_MAXTEXT);
  return true;
}

void Copy(HWND hwnd, EditState* state) {
  // Masked text must not reach the clipboard, where it would be readable.
  if (state->passwordChar || state->SelStart() == state->SelEnd()) return;
  (void)hwnd;
  SetClipboardText(state->text.substr(state->SelStart(), state->SelEnd() - state->SelStart()));
}

void Cut(HWND hwnd, EditState* state) {
  // Repeats Copy's tests, because a Copy that did nothing must not be followed by the deletion.
  if (state->passwordChar || IsReadOnly(hwnd) || state->SelStart() == state->SelEnd()) return;
  Copy(hwnd, state);
  ReplaceSelection(hwnd, state, "", true);
}

void Paste(HWND hwnd, EditState* state) {
  if (IsReadOnly(hwnd)) return;
  std::string text = GetClipboardText();
  if (StyleOf(hwnd) & ES_NUMBER) {
    // A number-only edit refuses the whole paste if one byte is not a digit; it does not pick out
    // the digits.
    if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      MessageBeep(0);
      return;
    }
  }
  ReplaceSelection(hwnd, state, text, true);
}

void Undo(HWND hwnd, EditState* state) {
  if (!state->canUndo || IsReadOnly(hwnd)) return;
  // Swapping keeps the text being undone, so a second Undo brings it back.
  std::swap(state->text, state->undoText);
  std::swap(state->caret, state->undoCaret);
  state->caret = std::min(state->caret, state->text.size());
  state->anchor = state->caret;
  state->modified = true;
  Changed(hwnd, state, true);
}

// With no selection, the anchor is moved over one character and the usual replacement deletes it,
// so undo and notifications work as for other edits.
void DeleteAt(HWND hwnd, EditState* state, bool forward) {
  if (IsReadOnly(hwnd)) return;
  if (state->SelStart() == state->SelEnd()) {
    if (forward) {
      if (state->caret >= state->text.size()) return;
      std::size_t next = NextCharStart(state->text, state->caret);
      // A "\r\n" pair goes as one unit; taking just one byte would leave half a line break.
      // Backspace below does the same in the other direction.
      if (state->text.compare(state->caret, 2, "\r\n") == 0) next = state->caret + 2;
      state->anchor = next;
    } else {
      if (state->caret == 0) return;
      std::size_t prev = PrevCharStart(state->text, state->caret);
      if (state->caret >= 2 && state->text.compare(state->caret - 2, 2, "\r\n") == 0) prev = state->caret - 2;
      state->anchor = prev;
    }
  }
  ReplaceSelection(hwnd, state, "", true);
}

// Extending keeps the anchor and moves just the caret; otherwise both go to the new place and the
// selection ends.
void MoveCaret(HWND hwnd, EditState* state, std::size_t to, bool extend) {
  Select(hwnd, state, extend ? state->anchor : to, to);
}

void OnKeyDown(HWND hwnd, EditState* state, UINT key) {
  const bool shift = GetKeyState(VK_SHIFT) < 0;
  const bool ctrl = GetKeyState(VK_CONTROL) < 0;
  const auto lines = LinesOf(hwnd, state);
  const int line = LineOf(lines, state->caret);
  const Line& l = lines[static_cast<std::size_t>(line)];
  switch (key) {
    case VK_LEFT: {
      std::size_t to = PrevCharStart(state->text, state->caret);
      if (state->caret >= 2 && state->text.compare(state->caret - 2, 2, "\r\n") == 0) to = state->caret - 2;
      // Without Shift, an arrow key with a selection goes to the selection's edge and not one
      // character further.
      if (!shift && state->SelStart() != state->SelEnd()) to = state->SelStart();
      MoveCaret(hwnd, state, to, shift);
      break;
    }
    case VK_RIGHT: {
      std::size_t to = NextCharStart(state->text, state->caret);
      if (state->text.compare(state->caret, 2, "\r\n") == 0) to = state->caret + 2;
      if (!shift && state->SelStart() != state->SelEnd()) to = state->SelEnd();
      MoveCaret(hwnd, state, to, shift);
      break;
    }
    case VK_HOME: MoveCaret(hwnd, state, ctrl ? 0 : l.start, shift); break;
    case VK_END: MoveCaret(hwnd, state, ctrl ? state->text.size() : l.end, shift); break;
    case VK_UP:
    case VK_DOWN: {
      if (!IsMultiLine(hwnd)) {
        // A single line has no line above or below, so up goes to its start and down to its end.
        MoveCaret(hwnd, state, key == VK_UP ? l.start : l.end, shift);
        break;
      }
      const int target = line + (key == VK_UP ? -1 : 1);
      if (target < 0 || target >= static_cast<int>(lines.size())) break;
      const Line& t = lines[static_cast<std::size_t>(target)];
      // The column is counted in bytes from the line start. At caret 7 on line {3, 9} it is 4;
      // moving up to {0, 1} stops at that line's end, 1. The cut to a boundary covers a column
      // that falls inside a longer character.
      const std::size_t column = state->caret - l.start;
      MoveCaret(hwnd, state, CutToBoundary(state->text, std::min(t.start + column, t.end)), shift);
      break;
    }
    case VK_DELETE:
      if (shift) {
        Cut(hwnd, state);
      } else {
        DeleteAt(hwnd, state, true);
      }
      break;
    case VK_INSERT:
      if (ctrl) Copy(hwnd, state);
      if (shift) Paste(hwnd, state);
      break;
    default:
      break;
  }
}

void OnChar(HWND hwnd, EditState* state, char32_t ch) {
  // The control characters are handled before the read-only test, so select all and copy still
  // work in a read-only edit; Paste, Cut, Undo and DeleteAt make that test themselves.
  switch (ch) {
    case 1: Select(hwnd, state, 0, state->text.size()); return;       // Ctrl+A
    case 3: Copy(hwnd, state); return;                                // Ctrl+C
    case 22: Paste(hwnd, state); return;                              // Ctrl+V
    case 24: Cut(hwnd, state); return;                                // Ctrl+X
    case 26: Undo(hwnd, state); return;                               // Ctrl+Z
    case 8: DeleteAt(hwnd, state, false); return;                     // Backspace
    default: break;
  }
  if (IsReadOnly(hwnd)) return;
  if (ch == '\r' || ch == '\n') {
    // Enter is stored as "\r\n" whichever of the two characters arrives, the pair that DeleteAt
    // and the arrow keys treat as one.
    if (IsMultiLine(hwnd)) ReplaceSelection(hwnd, state, "\r\n", true);
    return;
  }
  if (ch < 0x20 || ch == 0x7F) return;
  if ((StyleOf(hwnd) & ES_NUMBER) && (ch < '0' || ch > '9')) {
    MessageBeep(0);
    return;
  }
  // False here means the character did not fit within the limit and there was no selection to
  // replace.
  if (!ReplaceSelection(hwnd, state, EncodeUtf8(ch), true)) MessageBeep(0);
}

void Paint(HWND hwnd, EditState* state) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  const RECT rc = ClientRectOf(hwnd);
  const bool enabled = IsWindowEnabled(hwnd);
  const bool readOnly = IsReadOnly(hwnd);
  // Defaults for a parent that does not set colours; its handler may change them, which is why the
  // text colour is read back below. A disabled edit stays grey whatever the parent chose.
  SetTextColor(dc, kText);
  SetBkColor(dc, kWindow);
  HBRUSH brush = (readOnly || !enabled) ? AskColourBrush(hwnd, dc, WM_CTLCOLORSTATIC, SolidBrush(kFace))
                                        : AskColourBrush(hwnd, dc, WM_CTLCOLOREDIT, SolidBrush(kWindow));
  const COLORREF textColour = enabled ? GetTextColor(dc) : kGrayText;
  FillRect(dc, &rc, brush);
  if ((StyleOf(hwnd) & WS_BORDER) || (GetWindowLong(hwnd, GWL_EXSTYLE) & WS_EX_CLIENTEDGE))
    FrameSolid(dc, rc, state->focused ? kAccent : kBorder);

  TextMeasure m(hwnd, state);
  const RECT area = TextArea(hwnd);
  // Set after the background and frame are drawn, so that scrolled text can't run over the border
  // while the frame itself is not clipped.
  IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
  HGDIOBJ oldFont = SelectObject(dc, ControlFont(state));
  SetBkMode(dc, TRANSPARENT);
  const auto lines = LinesOf(hwnd, state);
  const bool showSelection = state->focused || (StyleOf(hwnd) & ES_NOHIDESEL);
  int y = TopOfText(hwnd, area, m.lineHeight);
  for (std::size_t i = static_cast<std::size_t>(state->firstLine); i < lines.size() && y < area.bottom;
       ++i, y += m.lineHeight) {
    const Line& l = lines[i];
    const std::string shown = Shown(state, l.start, l.end);
    const int x0 = LineOrigin(hwnd, area, m.Width(shown)) - state->scrollX;
    SetTextColor(dc, textColour);
    TextOut(dc, x0, y, shown.c_str(), static_cast<int>(shown.size()));
    // The part of the selection on this line: a selection of 2 to 8 on line {4, 6} gives 4 to 6.
    // That part is painted again over the normal text in the accent colours.
    const std::size_t s = std::max(state->SelStart(), l.start), e = std::min(state->SelEnd(), l.end);
    if (showSelection && s < e) {
      const int xs = x0 + m.Width(Shown(state, l.start, s));
      const std::string part = Shown(state, s, e);
      const RECT sel{xs, y, xs + m.Width(part), y + m.lineHeight};
      FillSolid(dc, sel, kAccent);
      SetTextColor(dc, kAccentText);
      TextOut(dc, xs, y, part.c_str(), static_cast<int>(part.size()));
    }
    // A caret at a wrap point lies within the bounds of two lines; the LineOf test draws it on one
    // of them only.
    if (state->focused && state->caret >= l.start && state->caret <= l.end &&
        LineOf(lines, state->caret) == static_cast<int>(i)) {
      const int xc = x0 + m.Width(Shown(state, l.start, state->caret));
      // The caret is a bar painted here, one pixel wide, so moving it always needs a repaint.
      FillSolid(dc, RECT{xc, y, xc + 1, y + m.lineHeight}, textColour);
    }
  }
  SelectObject(dc, oldFont);
  EndPaint(hwnd, &ps);
}

LRESULT GetLineText(EditState* state, HWND hwnd, WPARAM index, LPARAM lParam) {
  auto* buffer = reinterpret_cast<char*>(lParam);
  if (!buffer) return 0;
  WORD size = 0;
  // The caller passes the buffer's size in its first two bytes, which the text then overwrites, so
  // it is read first. memcpy is used because a char buffer need not be aligned for a WORD.
  std::memcpy(&size, buffer, sizeof size);
  const auto lines = LinesOf(hwnd, state);
  if (index >= lines.size()) return 0;
  const Line& l = lines[index];
  // Cut on a character boundary, so the count may be a little under the size given.
  const std::size_t count = CutToBoundary(state->text.substr(l.start, l.end - l.start), size);
  std::memcpy(buffer, state->text.data() + l.start, count);  // not terminated
  return static_cast<LRESULT>(count);
}

}  // namespace

LRESULT CALLBACK EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* state = GetState<EditState>(hwnd);
  LRESULT result = 0;
  if (HandleCommon(hwnd, state, msg, wParam, lParam, &result)) return result;
  if (!state && msg != WM_NCCREATE) return DefWindowProc(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_NCCREATE: {
      auto* s = CreateState<EditState>(hwnd);
      const auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
      if (cs && (cs->style & ES_PASSWORD)) s->passwordChar = U'*';
      // A value below 0x10000 is a resource number in place of a pointer and must not be read as
      // text.
      if (cs && cs->lpszName && reinterpret_cast<ULONG_PTR>(cs->lpszName) >= 0x10000) s->text = cs->lpszName;
      return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    case WM_PAINT:
      Paint(hwnd, state);
      return 0;
    case WM_SETTEXT:
      state->text = lParam ? reinterpret_cast<const char*>(lParam) : "";
      // New text makes old offsets and the undo copy meaningless, so all of them are reset before
      // Changed lays out the lines.
      state->anchor = state->caret = 0;
      state->scrollX = 0;
      state->firstLine = 0;
      state->modified = false;
      state->canUndo = false;
      // A multi-line edit sends the parent neither EN_UPDATE nor EN_CHANGE when its text is set by
      // a program.
      Changed(hwnd, state, !IsMultiLine(hwnd));
      return TRUE;
    case WM_GETDLGCODE:
      return TextDialogCode(IsMultiLine(hwnd), StyleOf(hwnd), lParam);
    case WM_SETFOCUS:
      state->focused = true;
      InvalidateRect(hwnd, nullptr, TRUE);
      NotifyCommand(hwnd, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      state->focused = false;
      InvalidateRect(hwnd, nullptr, TRUE);
      NotifyCommand(hwnd, EN_KILLFOCUS);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (GetFocus() != hwnd) SetFocus(hwnd);
      const std::size_t at = HitTest(hwnd, state, PointOf(lParam));
      if (msg == WM_LBUTTONDBLCLK) {
        // Grows both ways from the click to a space or line break: position 5 in "one two" selects
        // 4 to 7. Stepping by bytes is fine, as these separators never occur inside a longer UTF-8
        // character.
        std::size_t s = at, e = at;
        while (s > 0 && state->text[s - 1] != ' ' && state->text[s - 1] != '\n') --s;
        while (e < state->text.size() && state->text[e] != ' ' && state->text[e] != '\r' && state->text[e] != '\n') ++e;
        Select(hwnd, state, s, e);
        return 0;
      }
      MoveCaret(hwnd, state, at, (wParam & MK_SHIFT) != 0);
      state->dragging = true;
      // With the mouse captured, moves and the button release still arrive outside the window, so
      // a drag can't be left unfinished there.
      SetCapture(hwnd);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (state->dragging) MoveCaret(hwnd, state, HitTest(hwnd, state, PointOf(lParam)), true);
      return 0;
    case WM_LBUTTONUP:
      if (state->dragging) {
        state->dragging = false;
        ReleaseCapture();
      }
      return 0;
    case WM_KEYDOWN:
      OnKeyDown(hwnd, state, static_cast<UINT>(wParam));
      return 0;
    case WM_MOUSEWHEEL:
      if (IsMultiLine(hwnd)) {
        const int lines = static_cast<int>(LinesOf(hwnd, state).size());
        // One notch towards the user is -120 and gives 3 lines down. A delta smaller than a notch
        // divides to 0 and does not scroll.
        const int steps = -GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA * 3;
        state->firstLine = std::clamp(state->firstLine + steps, 0, std::max(0, lines - 1));
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      return 0;
    case WM_CHAR:
      OnChar(hwnd, state, static_cast<char32_t>(wParam));
      return 0;
    case WM_COPY: Copy(hwnd, state); return 0;
    case WM_CUT: Cut(hwnd, state); return 0;
    case WM_PASTE: Paste(hwnd, state); return 0;
    case WM_CLEAR:
      if (!IsReadOnly(hwnd)) ReplaceSelection(hwnd, state, "", true);
      return 0;
    case WM_UNDO:
    case EM_UNDO:
      Undo(hwnd, state);
      return TRUE;
    case EM_CANUNDO: return state->canUndo;
    case EM_EMPTYUNDOBUFFER: state->canUndo = false; return 0;
    case EM_GETSEL: {
      const auto s = static_cast<DWORD>(state->SelStart()), e = static_cast<DWORD>(state->SelEnd());
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = s;
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = e;
      // The packed result has 16 bits for each end, so larger offsets give -1 and are available
      // only through the two pointers.
      return (s > 0xFFFF || e > 0xFFFF) ? -1 : static_cast<LRESULT>(MAKELONG(s, e));
    }
    case EM_SETSEL: {
      const auto start = static_cast<int>(static_cast<INT_PTR>(wParam));
      const auto end = static_cast<int>(lParam);
      // A start of -1 drops the selection and leaves the caret where it is.
      if (start == -1) {
        Select(hwnd, state, state->caret, state->caret);
        return 0;
      }
      const std::size_t size = state->text.size();
      // A negative end means the end of the text, so 0 and -1 select everything. The start becomes
      // the anchor and the end the caret, and the view scrolls to the latter.
      const std::size_t s = start < 0 ? size : std::min<std::size_t>(static_cast<std::size_t>(start), size);
      const std::size_t e = end < 0 ? size : std::min<std::size_t>(static_cast<std::size_t>(end), size);
      Select(hwnd, state, s, e);
      return 0;
    }
    case EM_REPLACESEL:
      ReplaceSelection(hwnd, state, lParam ? reinterpret_cast<const char*>(lParam) : "", true, wParam != 0);
      return 0;
    case EM_LIMITTEXT:
      state->limit = wParam ? static_cast<std::size_t>(wParam) : kNoLimit;
      return 0;
    case EM_GETLIMITTEXT: return static_cast<LRESULT>(state->limit);
    case EM_GETMODIFY: return state->modified;
    case EM_SETMODIFY: state->modified = wParam != 0; return 0;
    case EM_SETREADONLY: {
      const DWORD style = StyleOf(hwnd);
      SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG>(wParam ? (style | ES_READONLY) : (style & ~static_cast<DWORD>(ES_READONLY))));
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case EM_SETPASSWORDCHAR:
      state->passwordChar = static_cast<char32_t>(wParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case EM_GETPASSWORDCHAR: return static_cast<LRESULT>(state->passwordChar);
    case EM_GETLINECOUNT: return static_cast<LRESULT>(LinesOf(hwnd, state).size());
    case EM_LINEINDEX: {
      const auto lines = LinesOf(hwnd, state);
      const auto index = static_cast<INT_PTR>(wParam);
      // A negative index asks for the line with the caret; an index past the last line is answered
      // with -1.
      const int line = index < 0 ? LineOf(lines, state->caret) : static_cast<int>(index);
      if (line >= static_cast<int>(lines.size())) return -1;
      return static_cast<LRESULT>(lines[static_cast<std::size_t>(line)].start);
    }
    case EM_LINEFROMCHAR: {
      const auto lines = LinesOf(hwnd, state);
      const auto index = static_cast<INT_PTR>(wParam);
      return LineOf(lines, index < 0 ? state->caret : static_cast<std::size_t>(index));
    }
    case EM_LINELENGTH: {
      const auto lines = LinesOf(hwnd, state);
      const auto index = static_cast<INT_PTR>(wParam);
      // The parameter is a character position, not a line number. The result leaves out the line
      // break.
      const Line& l = lines[static_cast<std::size_t>(LineOf(lines, index < 0 ? state->caret : static_cast<std::size_t>(index)))];
      return static_cast<LRESULT>(l.end - l.start);
    }
    case EM_GETLINE: return GetLineText(state, hwnd, wParam, lParam);
    case EM_GETFIRSTVISIBLELINE: return state->firstLine;
    case EM_LINESCROLL: {
      const auto lines = LinesOf(hwnd, state);
      // LinesOf returns at least one line, so the upper bound is never below 0, as std::clamp
      // requires.
      state->firstLine = std::clamp(state->firstLine + static_cast<int>(lParam), 0, static_cast<int>(lines.size()) - 1);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case EM_SCROLLCARET:
      ScrollToCaret(hwnd, state);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case EM_SETMARGINS:
    case EM_SETRECT:
    case EM_SETRECTNP:
      return 0;
    case EM_GETRECT:
      if (lParam) *reinterpret_cast<RECT*>(lParam) = TextArea(hwnd);
      return 0;
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

UINT TextDialogCode(bool multiLine, DWORD style, LPARAM lParam) {
  UINT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
  if (!multiLine) return code;
  const auto* msg = reinterpret_cast<const MSG*>(lParam);
  // The dialog manager passes the key message it is asking about, and only then can Tab, Escape or
  // Enter be left to it. With no message the general answer applies, and a multi-line edit claims
  // all keys.
  if (msg && msg->message == WM_KEYDOWN) {
    if (msg->wParam == VK_TAB || msg->wParam == VK_ESCAPE) return code;
    if (msg->wParam == VK_RETURN && !(style & ES_WANTRETURN)) return code;
  }
  return code | DLGC_WANTALLKEYS;
}

}  // namespace plat::ctl
