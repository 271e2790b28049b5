// The rich edit control ("RichEdit20A", "RichEdit20W", "RichEdit50W"): a
// text of UTF-16 units, each with a character format and a paragraph format,
// laid out with word wrap and drawn with the drawing layer.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "ctl_common.h"
#include "plat/richedit.h"
#include "plat/text.h"

namespace plat::ctl {
LRESULT CALLBACK RichEditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
namespace {

// The only paragraph break kept in the text. Normalise turns every other form into it, so a break
// takes exactly one cell and one position.
constexpr char16_t kBreak = u'\r';
// The character of a cell that stands for a picture. What makes it a picture is the cell's object
// index; the same character with index -1 is ordinary text.
constexpr char16_t kObject = 0xFFFC;
constexpr LONG kDefaultLimit = 32767;
// Each undo step holds a copy of all cells, so the number of steps bounds the memory used.
constexpr std::size_t kUndoDepth = 100;
constexpr int kMargin = 2;

// Twips to pixels at 96 pixels per inch.
int Px(LONG twips) { return static_cast<int>(twips / 15); }

// A character format in the table of RichState. Intern compares whole values, so a new field takes
// part in the comparison by itself through the defaulted operator.
struct Format {
  DWORD effects = CFE_AUTOCOLOR;  // CFE_* bits
  LONG height = 200;              // twips
  // Twips above the baseline; Paint subtracts it, so a positive value raises the text.
  LONG offset = 0;
  COLORREF colour = 0;
  COLORREF back = 0;
  bool autoBack = true;
  BYTE charset = 0;
  BYTE pitch = 0;
  WORD weight = 0;  // 0: from CFE_BOLD
  std::string face = "Arial";
  bool operator==(const Format&) const = default;
};

// A paragraph format in twips. The first line is indented by start, and the lines after it by
// start plus offset.
struct Para {
  LONG start = 0;
  LONG right = 0;
  LONG offset = 0;
  WORD align = PFA_LEFT;
  bool operator==(const Para&) const = default;
};

// One UTF-16 unit of the text, so a character outside the basic plane takes two cells. fmt and
// para index the tables in RichState; object indexes its pictures, or is -1 for text.
struct Cell {
  char16_t ch = 0;
  std::uint32_t fmt = 0;
  std::uint32_t para = 0;
  std::int32_t object = -1;
};

// The bitmap belongs to the control and is deleted in FreeResources. The user value is handed back
// unchanged by RichEditPictures.
struct Picture {
  HBITMAP bitmap = nullptr;
  DWORD user = 0;
  SIZE size{};
};

// One laid-out line. Its y counts from the top of the content, without margin and scroll position.
// end and next differ on the last line of a paragraph that ends in a break: the break lies between
// them.
struct Line {
  int start = 0;  // first cell
  int end = 0;    // one past the last drawn cell (a paragraph break is not drawn)
  int next = 0;   // first cell of the next line
  int y = 0;
  int height = 0;
  int ascent = 0;
  int x = 0;  // left edge (indent)
};

// The text and selection at one undo step. It can hold plain indexes because formats, paragraphs
// and pictures are only ever added while the control lives, so an old index keeps its meaning.
struct Snapshot {
  std::vector<Cell> cells;
  LONG selMin = 0, selMax = 0;
};

// All data of one control. Between messages 0 <= selMin <= selMax <= number of cells holds, and
// the table indexes in the cells are valid. Code that changes cells or formats must mark the
// layout dirty, normally through Invalidate.
struct RichState : ControlBase {
  std::vector<Cell> cells;
  std::vector<Format> formats;  // table; cells refer to it by index
  std::vector<Para> paras;
  std::uint32_t defaultFormat = 0;
  // The format for text typed at the caret. It takes precedence over the neighbouring text only
  // while insertFormatSet is true.
  std::uint32_t insertFormat = 0;
  bool insertFormatSet = false;  // set by SCF_SELECTION on an empty selection
  std::uint32_t defaultPara = 0;
  std::vector<Picture> pictures;
  LONG selMin = 0, selMax = 0;
  bool caretAtMin = false;  // the caret end of the selection
  LONG limit = kDefaultLimit;
  DWORD eventMask = 0;
  COLORREF background = kWindow;
  bool autoUrl = false;
  bool focused = false;
  bool selecting = false;
  int scrollY = 0;  // pixels
  int scrollX = 0;
  std::vector<Snapshot> undo, redo;
  bool typing = false;  // consecutive typed characters share one undo step
  // Layout cache.
  bool dirty = true;
  std::vector<Line> lines;
  int layoutWidth = -1;
  int contentHeight = 0;
  // Fonts by format index, created on demand and owned here. An entry stays right because a format
  // in the table is not altered after it was added.
  std::map<std::uint32_t, HFONT> fonts;
  // Pixel widths by format index in the upper 32 bits and UTF-16 unit in the lower.
  std::map<std::uint64_t, int> widths;
  std::map<std::uint32_t, std::pair<int, int>> metrics;  // height and ascent by format
  // The height last reported to the parent. The initial -1 matches no real height, so the first
  // request goes out.
  int lastRequestedHeight = -1;
};

RichState* StateOf(HWND hwnd) { return GetState<RichState>(hwnd); }
DWORD Style(HWND hwnd) { return StyleOf(hwnd); }
bool Multiline(HWND hwnd) { return (Style(hwnd) & ES_MULTILINE) != 0; }
bool ReadOnly(HWND hwnd) { return (Style(hwnd) & ES_READONLY) != 0; }
LONG Length(const RichState* s) { return static_cast<LONG>(s->cells.size()); }

// Returns the index of an equal format, adding it if there is none. Adding may move the table, so
// a reference into formats must not be used across this call; callers work on a copy.
std::uint32_t Intern(RichState* s, const Format& f) {
  for (std::size_t i = 0; i < s->formats.size(); ++i)
    if (s->formats[i] == f) return static_cast<std::uint32_t>(i);
  s->formats.push_back(f);
  return static_cast<std::uint32_t>(s->formats.size() - 1);
}
// The same scheme for paragraph formats, with the same warning about references into paras.
std::uint32_t InternPara(RichState* s, const Para& p) {
  for (std::size_t i = 0; i < s->paras.size(); ++i)
    if (s->paras[i] == p) return static_cast<std::uint32_t>(i);
  s->paras.push_back(p);
  return static_cast<std::uint32_t>(s->paras.size() - 1);
}

// For changes that affect the layout. A change of selection or focus alters only the drawing and
// needs just InvalidateRect.
void Invalidate(HWND hwnd, RichState* s) {
  s->dirty = true;
  InvalidateRect(hwnd, nullptr, TRUE);
}

// ----- fonts and measuring

HFONT FontOf(RichState* s, std::uint32_t index) {
  auto it = s->fonts.find(index);
  if (it != s->fonts.end()) return it->second;
  const Format& f = s->formats[index];
  LOGFONT lf{};
  // Never 0, since a zero height would ask for a default size. The format's 200 twips become 13
  // pixels.
  lf.lfHeight = -std::max(1, Px(f.height));
  // An explicit weight wins over the bold flag, which counts only when the weight is 0.
  lf.lfWeight = f.weight ? f.weight : ((f.effects & CFE_BOLD) ? FW_BOLD : FW_NORMAL);
  lf.lfItalic = (f.effects & CFE_ITALIC) ? 1 : 0;
  // Links are underlined through the font, whether or not the text itself is marked as underlined.
  lf.lfUnderline = (f.effects & (CFE_UNDERLINE | CFE_LINK)) ? 1 : 0;
  lf.lfStrikeOut = (f.effects & CFE_STRIKEOUT) ? 1 : 0;
  lf.lfCharSet = f.charset;
  lf.lfPitchAndFamily = f.pitch;
  Utf8CopyTruncated(lf.lfFaceName, sizeof lf.lfFaceName, f.face);
  HFONT font = CreateFontIndirect(&lf);
  s->fonts[index] = font;
  return font;
}

// A memory context for measuring text. It remembers which format is selected, so a run of cells in
// one format selects its font once. The destructor puts the first font back before deleting the
// context; copying is barred because both copies would delete it.
struct Measurer {
  HDC dc = CreateCompatibleDC(nullptr);
  // Matches no real format index, so the first Use selects a font.
  std::uint32_t selected = 0xFFFFFFFFu;
  HGDIOBJ original = nullptr;
  ~Measurer() {
    if (original) SelectObject(dc, original);
    DeleteDC(dc);
  }
  Measurer() = default;
  Measurer(const Measurer&) = delete;
  Measurer& operator=(const Measurer&) = delete;
  void Use(RichState* s, std::uint32_t fmt) {
    if (selected == fmt) return;
    HGDIOBJ old = SelectObject(dc, FontOf(s, fmt));
    // Only the first replaced object is the context's own font; later ones are cached fonts.
    if (!original) original = old;
    selected = fmt;
  }
};

// A picture is as wide as its bitmap, a break has no width, and a tab is always four spaces wide
// wherever it stands. Each unit is measured alone and the result cached, so layout, hit testing
// and painting add up the same numbers.
int CellWidth(RichState* s, Measurer& m, const Cell& c) {
  if (c.object >= 0 && c.object < static_cast<int>(s->pictures.size())) return s->pictures[static_cast<std::size_t>(c.object)].size.cx;
  if (c.ch == kBreak) return 0;
  // Format 2 with 'A' (0x41) gives the key 0x0000000200000041.
  const std::uint64_t key = (static_cast<std::uint64_t>(c.fmt) << 32) | c.ch;
  auto it = s->widths.find(key);
  if (it != s->widths.end()) return it->second;
  m.Use(s, c.fmt);
  SIZE sz{};
  const WCHAR ch = c.ch == u'\t' ? u' ' : c.ch;
  GetTextExtentPoint32W(m.dc, &ch, 1, &sz);
  const int w = c.ch == u'\t' ? static_cast<int>(sz.cx) * 4 : static_cast<int>(sz.cx);
  s->widths[key] = w;
  return w;
}

// Pictures stand on the baseline, so their ascent is their whole height. For text the metrics
// depend on the format alone and are cached by it.
void CellMetrics(RichState* s, Measurer& m, const Cell& c, int* height, int* ascent) {
  if (c.object >= 0 && c.object < static_cast<int>(s->pictures.size())) {
    *height = s->pictures[static_cast<std::size_t>(c.object)].size.cy;
    *ascent = *height;
    return;
  }
  auto it = s->metrics.find(c.fmt);
  if (it == s->metrics.end()) {
    m.Use(s, c.fmt);
    TEXTMETRIC tm{};
    GetTextMetrics(m.dc, &tm);
    it = s->metrics.emplace(c.fmt, std::make_pair(static_cast<int>(tm.tmHeight), static_cast<int>(tm.tmAscent))).first;
  }
  *height = it->second.first;
  *ascent = it->second.second;
}

int TextAreaWidth(HWND hwnd) {
  const RECT rc = ClientRectOf(hwnd);
  return std::max(1, static_cast<int>(rc.right - rc.left) - 2 * kMargin);
}

// Breaks the text into lines, but only when it was marked dirty or the width has changed, so
// callers may call it freely before reading lines. It leaves at least one line even for an empty
// text; LineOf and its users index the lines relying on that.
void Layout(HWND hwnd, RichState* s) {
  const int width = TextAreaWidth(hwnd);
  if (!s->dirty && width == s->layoutWidth) return;
  s->dirty = false;
  s->layoutWidth = width;
  s->lines.clear();
  Measurer m;
  // A horizontal scroll bar means long lines are scrolled, not wrapped, and a single-line control
  // does not wrap at all.
  const bool wrap = Multiline(hwnd) && !(Style(hwnd) & WS_HSCROLL);
  const int n = static_cast<int>(s->cells.size());
  int y = 0;
  int start = 0;
  while (true) {
    // One paragraph: [start, breakAt]
    int breakAt = start;
    while (breakAt < n && s->cells[static_cast<std::size_t>(breakAt)].ch != kBreak) ++breakAt;
    // The first cell decides for the whole paragraph; in an empty paragraph that is the break
    // itself. At the end of the text there is no cell, so the default paragraph applies.
    const Para& para = s->paras[start < n ? s->cells[static_cast<std::size_t>(start)].para : s->defaultPara];
    int lineStart = start;
    bool firstLine = true;
    do {
      // A start of 720 and an offset of 360 twips put the first line at 48 pixels and the
      // following ones at 72.
      const int indent = Px(para.start) + (firstLine ? 0 : Px(para.offset));
      // Large indents in a narrow control still leave 8 pixels.
      const int avail = std::max(8, width - indent - Px(para.right));
      int x = 0;
      int end = lineStart;
      int lastSpace = -1;
      while (end < breakAt) {
        const Cell& c = s->cells[static_cast<std::size_t>(end)];
        const int w = CellWidth(s, m, c);
        // The last condition puts at least one cell on each line. Without it a cell wider than the
        // line would stop the loop from advancing.
        if (wrap && x + w > avail && end > lineStart) break;
        if (c.ch == u' ') lastSpace = end;
        x += w;
        ++end;
      }
      int next = end;
      // The line was cut inside the paragraph, so it goes back to just after the last space. In
      // "hello world" overflowing at 'r', the space is cell 5, the line ends at 6 and the next
      // begins with 'w'. Without a space the word itself is split.
      if (end < breakAt && lastSpace >= lineStart) {
        end = lastSpace + 1;
        next = end;
      }
      Line line;
      line.start = lineStart;
      line.end = end;
      // The last line of a paragraph steps over its break: for "ab" + break + "cd" the line ends
      // at 2 and the next starts at 3. At the end of the text there is no break to skip, hence the
      // limit to n.
      line.next = end >= breakAt ? std::min(n, breakAt + 1) : next;
      line.x = indent;
      line.y = y;
      int height = 0, ascent = 0;
      {
        int h, a;
        // Gives an empty line the height of its format. The probe has object -1, so even a line
        // that starts with a picture is first measured by its font.
        const Cell probe{0, lineStart < n ? s->cells[static_cast<std::size_t>(lineStart)].fmt : s->insertFormat, 0, -1};
        CellMetrics(s, m, probe, &h, &a);
        height = h;
        ascent = a;
      }
      for (int i = lineStart; i < end; ++i) {
        int h, a;
        CellMetrics(s, m, s->cells[static_cast<std::size_t>(i)], &h, &a);
        ascent = std::max(ascent, a);
        // A cell with a smaller ascent sits lower, so the gap above it is added to its height:
        // with a line ascent of 24, a cell 16 high with ascent 12 needs 28.
        height = std::max(height, h + std::max(0, ascent - a));
      }
      line.height = std::max(height, ascent);
      line.ascent = ascent;
      y += line.height;
      s->lines.push_back(line);
      lineStart = line.next;
      firstLine = false;
    } while (lineStart < breakAt);
    // The last paragraph has no break after it.
    if (breakAt >= n) break;
    start = breakAt + 1;
    if (start >= n) {
      // An empty last paragraph after a final break still has a line.
      Line line;
      line.start = line.end = line.next = n;
      line.y = y;
      int h, a;
      CellMetrics(s, m, Cell{0, s->insertFormat, 0, -1}, &h, &a);
      line.height = h;
      line.ascent = a;
      line.x = Px(s->paras[s->defaultPara].start);
      y += h;
      s->lines.push_back(line);
      break;
    }
  }
  s->contentHeight = y;
}

// Searches from the end for the last line that starts at or before the position. A position where
// a line wraps therefore belongs to the later line, and a position past the text to the last line.
int LineOf(HWND hwnd, RichState* s, LONG pos) {
  Layout(hwnd, s);
  for (int i = static_cast<int>(s->lines.size()) - 1; i >= 0; --i)
    if (s->lines[static_cast<std::size_t>(i)].start <= pos) return i;
  return 0;
}

// Client position of the left edge of cell `pos`.
POINT PosOf(HWND hwnd, RichState* s, LONG pos) {
  const int li = LineOf(hwnd, s, pos);
  const Line& line = s->lines[static_cast<std::size_t>(li)];
  Measurer m;
  int x = line.x;
  // A position on the paragraph break stops at line.end and so gives the right end of the line's
  // text.
  for (int i = line.start; i < pos && i < line.end; ++i) x += CellWidth(s, m, s->cells[static_cast<std::size_t>(i)]);
  return POINT{kMargin + x - s->scrollX, kMargin + line.y - s->scrollY};
}

// Points above the text fall on the first line and points below it on the last, so a drag outside
// the control still gives a valid position.
LONG CharFromPoint(HWND hwnd, RichState* s, POINT pt) {
  Layout(hwnd, s);
  if (s->lines.empty()) return 0;
  const int y = pt.y - kMargin + s->scrollY;
  std::size_t li = 0;
  while (li + 1 < s->lines.size() && y >= s->lines[li].y + s->lines[li].height) ++li;
  const Line& line = s->lines[li];
  Measurer m;
  int x = kMargin + line.x - s->scrollX;
  for (int i = line.start; i < line.end; ++i) {
    const int w = CellWidth(s, m, s->cells[static_cast<std::size_t>(i)]);
    // The nearer edge of the cell wins. For a cell at x = 10 with width 8, a point at 13 gives the
    // position before it and a point at 14 the one after it.
    if (pt.x < x + w / 2) return i;
    x += w;
  }
  return line.end;
}

// ----- notices

void NotifyChange(HWND hwnd, RichState* s);

// Tells the parent which height the text needs. Unless `always` is set, only a height that differs
// from the last reported one is sent.
void RequestResize(HWND hwnd, RichState* s, bool always) {
  if (!(s->eventMask & ENM_REQUESTRESIZE)) return;
  Layout(hwnd, s);
  const int needed = s->contentHeight + 2 * kMargin;
  if (!always && needed == s->lastRequestedHeight) return;
  // Recorded before the notice goes out, so a nested call made while the parent handles it does
  // not report the same height again.
  s->lastRequestedHeight = needed;
  REQRESIZE rr{};
  rr.rc = ClientRectOf(hwnd);
  rr.rc.bottom = rr.rc.top + needed;
  NotifyParent(hwnd, &rr.nmhdr, EN_REQUESTRESIZE);
}

// Brings scrollY into range and updates the scroll bar. Other code may set scrollY to any value
// and rely on this call to correct it.
void UpdateScroll(HWND hwnd, RichState* s) {
  Layout(hwnd, s);
  const RECT rc = ClientRectOf(hwnd);
  const int page = std::max(0, static_cast<int>(rc.bottom - rc.top) - 2 * kMargin);
  // With a content of 500 pixels and a page of 200 the largest position is 300; text that fits the
  // page stays at 0.
  s->scrollY = std::clamp(s->scrollY, 0, std::max(0, s->contentHeight - page));
  // The upper limit is the last pixel, height - 1, because the scroll bar itself subtracts the
  // page: 499 - 200 + 1 gives the same 300.
  SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, s->contentHeight - 1),
                static_cast<UINT>(page), s->scrollY, 0};
  SetScrollInfo(hwnd, SB_VERT, &si, FALSE);
}

// The parent's handler may destroy the control, so a caller that goes on afterwards has to fetch
// the state again.
void NotifySelection(HWND hwnd, RichState* s) {
  if (!(s->eventMask & ENM_SELCHANGE)) return;
  SELCHANGE sc{};
  sc.chrg = CHARRANGE{s->selMin, s->selMax};
  sc.seltyp = s->selMin == s->selMax ? SEL_EMPTY : SEL_TEXT;
  NotifyParent(hwnd, &sc.nmhdr, EN_SELCHANGE);
}

// ----- links

bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == kBreak || c == u'\n' || c == 0x3000; }

// Recomputes the link flag of every cell from the text. With detection off it changes nothing, so
// links set by the program stay; with detection on they are overwritten by what is found here.
void DetectUrls(RichState* s) {
  if (!s->autoUrl) return;
  const std::size_t n = s->cells.size();
  std::vector<bool> link(n, false);
  static const char16_t* const kPrefixes[] = {u"http://", u"https://", u"ftp://", u"www.", u"mailto:", u"file:"};
  std::size_t i = 0;
  while (i < n) {
    // A link can begin only at the start of a word, so "xwww.a" is not one.
    if (IsSpace(s->cells[i].ch) || (i > 0 && !IsSpace(s->cells[i - 1].ch))) {
      ++i;
      continue;
    }
    bool found = false;
    for (const char16_t* prefix : kPrefixes) {
      const std::size_t len = std::char_traits<char16_t>::length(prefix);
      if (i + len > n) continue;
      bool match = true;
      for (std::size_t k = 0; k < len && match; ++k) {
        char16_t c = s->cells[i + k].ch;
        // The prefixes are in lower case, so only the letters A to Z of the text need folding.
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
        match = c == prefix[k];
      }
      if (match && i + len < n && !IsSpace(s->cells[i + len].ch)) {
        std::size_t end = i + len;
        while (end < n && !IsSpace(s->cells[end].ch) && s->cells[end].object < 0) ++end;
        for (std::size_t k = i; k < end; ++k) link[k] = true;
        i = end;
        found = true;
        break;
      }
    }
    if (!found) ++i;
  }
  for (std::size_t k = 0; k < n; ++k) {
    // A copy, because Intern may move the table. Cells whose flag is already right are skipped and
    // look up no format.
    Format f = s->formats[s->cells[k].fmt];
    const bool has = (f.effects & CFE_LINK) != 0;
    if (has == link[k]) continue;
    if (link[k]) f.effects |= CFE_LINK;
    else f.effects &= ~static_cast<DWORD>(CFE_LINK);
    s->cells[k].fmt = Intern(s, f);
  }
}

// ----- editing

void PushUndo(RichState* s) {
  // Has to be called before the text is changed, since it stores the state to return to.
  s->undo.push_back(Snapshot{s->cells, s->selMin, s->selMax});
  if (s->undo.size() > kUndoDepth) s->undo.erase(s->undo.begin());
  // After a new edit the undone steps no longer fit the text.
  s->redo.clear();
}

// The one place that orders anchor and caret into selMin and selMax and remembers at which end the
// caret is. Out-of-range values are clamped. The notice to the parent comes last, when the new
// selection is complete.
void SetSelection(HWND hwnd, RichState* s, LONG anchor, LONG caret) {
  const LONG n = Length(s);
  anchor = std::clamp(anchor, LONG{0}, n);
  caret = std::clamp(caret, LONG{0}, n);
  const LONG lo = std::min(anchor, caret), hi = std::max(anchor, caret);
  const bool changed = lo != s->selMin || hi != s->selMax;
  s->selMin = lo;
  s->selMax = hi;
  s->caretAtMin = caret < anchor;
  if (changed) {
    // A format chosen for an empty selection belongs to that caret position and ends when the
    // caret moves.
    s->insertFormatSet = false;
    InvalidateRect(hwnd, nullptr, TRUE);
    NotifySelection(hwnd, s);
  }
}

// The paragraph format at a position: its paragraph's, or at the very end
// (after a final break or in an empty text) the format of that last, empty paragraph.
std::uint32_t ParaAt(const RichState* s, LONG at) {
  if (at < Length(s)) return s->cells[static_cast<std::size_t>(at)].para;
  if (at > 0 && s->cells[static_cast<std::size_t>(at - 1)].ch != kBreak) return s->cells[static_cast<std::size_t>(at - 1)].para;
  return s->defaultPara;
}

// Picks the format for new text: one chosen explicitly, else that of the cell before the position,
// else that of the cell after it, else the default. A preceding break does not count, so text
// typed at the start of a paragraph matches that paragraph and not the one above.
std::uint32_t FormatForInsert(const RichState* s, LONG at) {
  if (s->insertFormatSet) return s->insertFormat;
  if (at > 0 && at <= Length(s)) {
    const Cell& before = s->cells[static_cast<std::size_t>(at - 1)];
    if (before.ch != kBreak) return before.fmt;
  }
  if (at < Length(s)) return s->cells[static_cast<std::size_t>(at)].fmt;
  return s->insertFormatSet ? s->insertFormat : s->defaultFormat;
}

// Brings line ends to the single break character and drops NUL units: "a\r\nb\nc" becomes
// "a\rb\rc". Text has to pass through here before Replace.
std::u16string Normalise(std::u16string text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'\r') {
      out.push_back(kBreak);
      if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    } else if (c == u'\n') {
      out.push_back(kBreak);
    } else if (c != 0) {
      out.push_back(c);
    }
  }
  return out;
}

// How an insertion meets the text limit: typing, pasting and EM_REPLACESEL
// stop at it; text streamed in or set as a whole does not (so a history that
// only ever grows by streaming never refuses a line).
enum class Limit { Applies, Ignored };

// Replaces [from, to) with `text` (already normalised), in the insertion
// format. Returns the number of units inserted.
LONG Replace(HWND hwnd, RichState* s, LONG from, LONG to, std::u16string text, Limit limit) {
  from = std::clamp(from, LONG{0}, Length(s));
  to = std::clamp(to, from, Length(s));
  // A single-line control keeps only what stands before the first break.
  if (!Multiline(hwnd)) {
    const std::size_t brk = text.find(kBreak);
    if (brk != std::u16string::npos) text.resize(brk);
  }
  // Replaced text frees its own room: with limit 10, 8 units present and 3 of them replaced, 5 may
  // come in. Streamed text can exceed the limit, which makes this negative; then nothing is
  // inserted, while the old range is still removed.
  const LONG room = s->limit - (Length(s) - (to - from));
  bool cut = false;
  if (limit == Limit::Applies && static_cast<LONG>(text.size()) > std::max(LONG{0}, room)) {
    std::size_t keep = static_cast<std::size_t>(std::max(LONG{0}, room));
    // Never split a surrogate pair.
    if (keep > 0 && keep < text.size() && text[keep - 1] >= 0xD800 && text[keep - 1] <= 0xDBFF) --keep;
    text.resize(keep);
    cut = true;
  }
  // Both are read before the erase, because they depend on the cells around the position,
  // including the first one about to be replaced.
  const std::uint32_t fmt = FormatForInsert(s, from);
  const std::uint32_t para = ParaAt(s, from);
  s->cells.erase(s->cells.begin() + from, s->cells.begin() + to);
  std::vector<Cell> inserted;
  inserted.reserve(text.size());
  for (char16_t ch : text) inserted.push_back(Cell{ch, fmt, para, -1});
  s->cells.insert(s->cells.begin() + from, inserted.begin(), inserted.end());
  const LONG end = from + static_cast<LONG>(text.size());
  // Set directly and not through SetSelection, so the parent hears of the new caret once, from
  // NotifyChange, after the change notices.
  s->selMin = s->selMax = end;
  s->caretAtMin = false;
  // Inserted text uses up a chosen insertion format, and further typing inherits it from the cell
  // before. A pure deletion keeps the choice.
  if (!s->insertFormatSet || !text.empty()) s->insertFormatSet = false;
  // The whole text is searched again, because an edit can complete, shorten or split a link next
  // to it.
  DetectUrls(s);
  Invalidate(hwnd, s);
  if (cut) NotifyCommand(hwnd, EN_MAXTEXT);
  NotifyChange(hwnd, s);
  return static_cast<LONG>(text.size());
}

// Sends the notices after an edit in a fixed order: update, change, requested size, selection.
// Each may run parent code that destroys the control, so the state is fetched again before the
// next use and the rest is dropped if it is gone.
void NotifyChange(HWND hwnd, RichState* s) {
  UpdateScroll(hwnd, s);
  if (s->eventMask & ENM_UPDATE) NotifyCommand(hwnd, EN_UPDATE);
  if (!(s = StateOf(hwnd))) return;
  if (s->eventMask & ENM_CHANGE) NotifyCommand(hwnd, EN_CHANGE);
  if (!(s = StateOf(hwnd))) return;
  RequestResize(hwnd, s, false);
  if ((s = StateOf(hwnd))) NotifySelection(hwnd, s);
}

// Copies a range of the text, clamped to what exists. Pictures are left out and a break can become
// two units, so the result may be shorter or longer than to - from.
std::u16string Units(const RichState* s, LONG from, LONG to, bool crlf) {
  std::u16string out;
  for (LONG i = std::max(LONG{0}, from); i < std::min(to, Length(s)); ++i) {
    const Cell& c = s->cells[static_cast<std::size_t>(i)];
    if (c.object >= 0) continue;
    if (c.ch == kBreak) {
      out += crlf ? u"\r\n" : u"\r";
    } else {
      out.push_back(c.ch);
    }
  }
  return out;
}
std::string Utf8(const RichState* s, LONG from, LONG to, bool crlf = true) { return Utf16ToUtf8(Units(s, from, to, crlf)); }

// Ending the typing run as well makes the next typed character start a fresh undo step.
void ClearUndo(RichState* s) {
  s->undo.clear();
  s->redo.clear();
  s->typing = false;
}

// The path for edits made by the user. Typing "abc" stores one snapshot, before the 'a', so one
// undo removes all three letters. Anything that resets `typing`, such as moving the caret or
// losing the focus, starts a new step.
void ReplaceSelectionByUser(HWND hwnd, RichState* s, const std::u16string& text, bool typing) {
  if (!typing || !s->typing) PushUndo(s);
  s->typing = typing;
  Replace(hwnd, s, s->selMin, s->selMax, Normalise(text), Limit::Applies);
}

// Serves undo and redo; the two calls differ only in which stack is the source. The present state
// moves to the other stack directly, since PushUndo would clear the redo steps.
void Restore(HWND hwnd, RichState* s, std::vector<Snapshot>* from, std::vector<Snapshot>* to) {
  if (from->empty()) return;
  to->push_back(Snapshot{s->cells, s->selMin, s->selMax});
  Snapshot snap = std::move(from->back());
  from->pop_back();
  // The cells come first, because Length in the next lines must measure the restored text.
  s->cells = std::move(snap.cells);
  s->selMin = std::min(snap.selMin, Length(s));
  s->selMax = std::min(snap.selMax, Length(s));
  s->typing = false;
  Invalidate(hwnd, s);
  NotifyChange(hwnd, s);
}

// An empty selection leaves the clipboard as it was. Breaks are written as CR LF and pictures are
// left out.
void Copy(RichState* s) {
  if (s->selMin == s->selMax) return;
  SetClipboardText(Utf8(s, s->selMin, s->selMax));
}

void Paste(HWND hwnd, RichState* s) {
  if (ReadOnly(hwnd)) return;
  const std::string text = GetClipboardText();
  if (text.empty()) return;
  ReplaceSelectionByUser(hwnd, s, Utf8ToUtf16(text), false);
}

void Cut(HWND hwnd, RichState* s) {
  if (ReadOnly(hwnd) || s->selMin == s->selMax) return;
  // The copy must precede the removal, which empties the selection.
  Copy(s);
  ReplaceSelectionByUser(hwnd, s, u"", false);
}

void Clear(HWND hwnd, RichState* s) {
  if (ReadOnly(hwnd) || s->selMin == s->selMax) return;
  ReplaceSelectionByUser(hwnd, s, u"", false);
}

// ----- character and paragraph formats

void ApplyMask(Format* f, const CHARFORMATA& cf, bool two) {
  const DWORD mask = cf.dwMask;
  // For these effects the mask bit and the effect bit have the same value, so one set of bits both
  // clears the old flags and picks the new ones. Colour is handled separately below.
  const DWORD effectBits = mask & (CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT | CFM_PROTECTED | CFM_LINK);
  f->effects = (f->effects & ~effectBits) | (cf.dwEffects & effectBits);
  // A weight left from earlier would win over the bold flag in FontOf, so it is dropped when the
  // flag is set or cleared.
  if (mask & CFM_BOLD) f->weight = 0;
  // At least 20 twips, one point.
  if (mask & CFM_SIZE) f->height = std::max(LONG{20}, cf.yHeight);
  if (mask & CFM_OFFSET) f->offset = cf.yOffset;
  if (mask & CFM_COLOR) {
    f->effects = (f->effects & ~static_cast<DWORD>(CFE_AUTOCOLOR)) | (cf.dwEffects & CFE_AUTOCOLOR);
    f->colour = cf.crTextColor;
  }
  // The name may fill its array without a closing NUL, so the length is bounded.
  if (mask & CFM_FACE) f->face = std::string(cf.szFaceName, strnlen(cf.szFaceName, sizeof cf.szFaceName));
  if (mask & CFM_CHARSET) f->charset = cf.bCharSet;
  if (mask & CFM_FACE) f->pitch = cf.bPitchAndFamily;
  if (two) {
    // Permitted only because `two` says that the caller's structure has the larger size.
    const auto& cf2 = static_cast<const CHARFORMAT2A&>(cf);
    if (mask & CFM_WEIGHT) {
      f->weight = cf2.wWeight;
      // Keeps the bold flag in step with the weight, so both structure versions describe the same
      // look: 700 sets it, 600 clears it.
      if (cf2.wWeight >= FW_BOLD) f->effects |= CFE_BOLD;
      else f->effects &= ~static_cast<DWORD>(CFE_BOLD);
    }
    if (mask & CFM_BACKCOLOR) {
      f->autoBack = (cf.dwEffects & CFE_AUTOBACKCOLOR) != 0;
      f->back = cf2.crBackColor;
    }
  }
}

// The reverse of ApplyMask: it fills in all values and leaves dwMask to the caller, who knows
// which of them are meaningful.
void Describe(const Format& f, CHARFORMATA* cf, bool two) {
  cf->dwEffects = f.effects;
  cf->yHeight = f.height;
  cf->yOffset = f.offset;
  cf->crTextColor = f.colour;
  cf->bCharSet = f.charset;
  cf->bPitchAndFamily = f.pitch;
  Utf8CopyTruncated(cf->szFaceName, sizeof cf->szFaceName, f.face);
  if (two) {
    auto* cf2 = static_cast<CHARFORMAT2A*>(cf);
    cf2->wWeight = f.weight ? f.weight : static_cast<WORD>((f.effects & CFE_BOLD) ? FW_BOLD : FW_NORMAL);
    cf2->crBackColor = f.back;
    // The automatic background is kept as a separate field, not in effects, so its flag is added
    // here.
    if (f.autoBack) cf->dwEffects |= CFE_AUTOBACKCOLOR;
  }
}

// The size field is the only sign of which version the caller passed; the larger structure begins
// with the smaller one.
bool IsTwo(const CHARFORMATA* cf) { return cf->cbSize >= sizeof(CHARFORMAT2A); }
bool ValidFormat(const CHARFORMATA* cf) { return cf && cf->cbSize >= sizeof(CHARFORMATA); }

constexpr DWORD kAllMask = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT | CFM_PROTECTED | CFM_LINK | CFM_SIZE |
                           CFM_COLOR | CFM_FACE | CFM_OFFSET | CFM_CHARSET;

// The scope selects the target: all text, the selection or word, or the default format. No undo
// step is stored for a format change.
BOOL SetCharFormat(HWND hwnd, RichState* s, WPARAM scope, const CHARFORMATA* cf) {
  if (!ValidFormat(cf)) return FALSE;
  const bool two = IsTwo(cf);
  // Applies the mask on top of each cell's own format, so only the named attributes change: making
  // red and blue text bold keeps both colours.
  auto remap = [&](std::uint32_t index) {
    Format f = s->formats[index];
    ApplyMask(&f, *cf, two);
    return Intern(s, f);
  };
  if (scope & SCF_ALL) {
    for (Cell& c : s->cells) c.fmt = remap(c.fmt);
    s->insertFormat = remap(FormatForInsert(s, s->selMin));
    // In an empty text no cell can carry the format, so the insertion format has to hold it.
    // Otherwise new text takes it from its neighbours.
    s->insertFormatSet = s->cells.empty();
  } else if (scope & (SCF_SELECTION | SCF_WORD)) {
    LONG from = s->selMin, to = s->selMax;
    // Without a selection, the word around the caret is meant. Between two spaces there is none,
    // the range stays empty, and the format is kept for the next insertion.
    if ((scope & SCF_WORD) && from == to) {
      while (from > 0 && !IsSpace(s->cells[static_cast<std::size_t>(from - 1)].ch)) --from;
      while (to < Length(s) && !IsSpace(s->cells[static_cast<std::size_t>(to)].ch)) ++to;
    }
    if (from == to) {
      s->insertFormat = remap(FormatForInsert(s, from));
      s->insertFormatSet = true;
    } else {
      for (LONG i = from; i < to; ++i) s->cells[static_cast<std::size_t>(i)].fmt = remap(s->cells[static_cast<std::size_t>(i)].fmt);
    }
  } else {
    // The default format: text still in the old default follows it.
    const std::uint32_t old = s->defaultFormat;
    s->defaultFormat = remap(old);
    for (Cell& c : s->cells)
      if (c.fmt == old) c.fmt = s->defaultFormat;
    // The insertion format follows the new default unless the program has explicitly chosen a
    // different one.
    if (!s->insertFormatSet || s->insertFormat == old) s->insertFormat = s->defaultFormat;
  }
  s->widths.clear();
  // The layout has to be marked dirty before UpdateScroll, which otherwise would use the old
  // content height.
  Invalidate(hwnd, s);
  UpdateScroll(hwnd, s);
  RequestResize(hwnd, s, false);
  return TRUE;
}

// Returns the mask of valid attributes, or 0 for a missing or too small structure.
DWORD GetCharFormat(RichState* s, WPARAM scope, CHARFORMATA* cf) {
  if (!ValidFormat(cf)) return 0;
  const bool two = IsTwo(cf);
  // Compared as a whole and not tested as a bit, because SCF_DEFAULT is 0.
  if (scope == SCF_DEFAULT) {
    Describe(s->formats[s->defaultFormat], cf, two);
    cf->dwMask = kAllMask | (two ? (CFM_WEIGHT | CFM_BACKCOLOR) : 0);
    return cf->dwMask;
  }
  // For a bare caret, the answer is the format that typing would get there.
  if (s->selMin == s->selMax) {
    Describe(s->formats[FormatForInsert(s, s->selMin)], cf, two);
    cf->dwMask = kAllMask | (two ? (CFM_WEIGHT | CFM_BACKCOLOR) : 0);
    return cf->dwMask;
  }
  const Format& first = s->formats[s->cells[static_cast<std::size_t>(s->selMin)].fmt];
  DWORD mask = kAllMask | (two ? (CFM_WEIGHT | CFM_BACKCOLOR) : 0);
  for (LONG i = s->selMin + 1; i < s->selMax; ++i) {
    const Format& f = s->formats[s->cells[static_cast<std::size_t>(i)].fmt];
    const DWORD differ = f.effects ^ first.effects;
    // The mask starts full and loses what is not uniform. With "ab" bold and "c" plain selected,
    // CFM_BOLD is missing from the mask, while the values still describe the first cell.
    mask &= ~(differ & (CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT | CFM_PROTECTED | CFM_LINK));
    if (f.height != first.height) mask &= ~static_cast<DWORD>(CFM_SIZE);
    if (f.colour != first.colour || (differ & CFE_AUTOCOLOR)) mask &= ~static_cast<DWORD>(CFM_COLOR);
    if (f.face != first.face) mask &= ~static_cast<DWORD>(CFM_FACE);
    if (f.offset != first.offset) mask &= ~static_cast<DWORD>(CFM_OFFSET);
    if (f.charset != first.charset) mask &= ~static_cast<DWORD>(CFM_CHARSET);
  }
  Describe(first, cf, two);
  cf->dwMask = mask;
  return mask;
}

// The cells of the paragraphs that the selection touches.
void ParagraphSpan(const RichState* s, LONG* from, LONG* to) {
  LONG a = s->selMin, b = s->selMax;
  while (a > 0 && s->cells[static_cast<std::size_t>(a - 1)].ch != kBreak) --a;
  while (b < Length(s) && s->cells[static_cast<std::size_t>(b)].ch != kBreak) ++b;
  if (b < Length(s)) ++b;  // the break belongs to its paragraph
  *from = a;
  *to = b;
}

BOOL SetParaFormat(HWND hwnd, RichState* s, const PARAFORMAT* pf) {
  // Only the fields before the tab stops are read, so a structure that ends there is accepted.
  if (!pf || pf->cbSize < offsetof(PARAFORMAT, cTabCount)) return FALSE;
  auto remap = [&](std::uint32_t index) {
    Para p = s->paras[index];
    if (pf->dwMask & PFM_STARTINDENT) p.start = pf->dxStartIndent;
    // A relative change, clamped below: a start of 720 changed by -1000 gives -280 and then 0.
    if (pf->dwMask & PFM_OFFSETINDENT) p.start += pf->dxStartIndent;
    if (pf->dwMask & PFM_RIGHTINDENT) p.right = pf->dxRightIndent;
    if (pf->dwMask & PFM_OFFSET) p.offset = pf->dxOffset;
    if (pf->dwMask & PFM_ALIGNMENT) p.align = pf->wAlignment;
    p.start = std::max(LONG{0}, p.start);
    p.right = std::max(LONG{0}, p.right);
    return InternPara(s, p);
  };
  LONG from, to;
  ParagraphSpan(s, &from, &to);
  for (LONG i = from; i < to; ++i) s->cells[static_cast<std::size_t>(i)].para = remap(s->cells[static_cast<std::size_t>(i)].para);
  // A caret in the empty last paragraph sets the paragraph new text there gets.
  if (to == Length(s)) s->defaultPara = remap(s->defaultPara);
  Invalidate(hwnd, s);
  UpdateScroll(hwnd, s);
  return TRUE;
}

// Describes the paragraph in which the selection begins; further selected paragraphs are not
// compared.
BOOL GetParaFormat(RichState* s, PARAFORMAT* pf) {
  if (!pf) return FALSE;
  const Para& p = s->paras[ParaAt(s, s->selMin)];
  pf->dwMask = PFM_STARTINDENT | PFM_RIGHTINDENT | PFM_OFFSET | PFM_ALIGNMENT;
  pf->dxStartIndent = p.start;
  pf->dxRightIndent = p.right;
  pf->dxOffset = p.offset;
  pf->wAlignment = p.align;
  return TRUE;
}

// ----- streams

LRESULT StreamIn(HWND hwnd, RichState* s, WPARAM format, EDITSTREAM* es) {
  if (!es || !es->pfnCallback) return 0;
  std::string bytes;
  BYTE buffer[4096];
  es->dwError = 0;
  // All bytes are gathered before decoding, because a character may be divided between two calls.
  // The callback ends the stream with an error code or by delivering nothing; after an error the
  // bytes received so far are still used.
  while (true) {
    LONG got = 0;
    const DWORD error = es->pfnCallback(es->dwCookie, buffer, static_cast<LONG>(sizeof buffer), &got);
    if (error) {
      es->dwError = error;
      break;
    }
    if (got <= 0) break;
    // The count comes from the callback, so it is limited to the size of the buffer.
    bytes.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(std::min<LONG>(got, sizeof buffer)));
  }
  std::u16string text;
  if (format & SF_UNICODE) {
    // Units are read low byte first. An odd byte at the end is dropped, and so is a byte order
    // mark at the start.
    text.resize(bytes.size() / 2);
    for (std::size_t i = 0; i < text.size(); ++i)
      text[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) | (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    if (!text.empty() && text[0] == 0xFEFF) text.erase(0, 1);
  } else {
    text = Utf8ToUtf16(bytes);
  }
  text = Normalise(std::move(text));
  if (format & SFF_SELECTION) return Replace(hwnd, s, s->selMin, s->selMax, std::move(text), Limit::Ignored);
  // The whole text: new text in the default format, the undo history gone.
  ClearUndo(s);
  // With the cells gone and no insertion format chosen, Replace below gives the text the default
  // format.
  s->cells.clear();
  s->insertFormatSet = false;
  s->insertFormat = s->defaultFormat;
  const LONG n = Replace(hwnd, s, 0, 0, std::move(text), Limit::Ignored);
  // Replace leaves the caret at the end of the new text; it belongs at the start. The state is
  // fetched again because the change notices may have destroyed the control.
  if ((s = StateOf(hwnd))) SetSelection(hwnd, s, 0, 0);
  return n;
}

// Sends the text or the selection to the callback, with breaks as CR LF. The result counts UTF-16
// units, not bytes, so a break counts as two.
LRESULT StreamOut(RichState* s, WPARAM format, EDITSTREAM* es) {
  if (!es || !es->pfnCallback) return 0;
  const LONG from = (format & SFF_SELECTION) ? s->selMin : 0;
  const LONG to = (format & SFF_SELECTION) ? s->selMax : Length(s);
  const std::u16string units = Units(s, from, to, true);
  std::string bytes;
  if (format & SF_UNICODE) {
    bytes.resize(units.size() * 2);
    for (std::size_t i = 0; i < units.size(); ++i) {
      // Low byte first, the order StreamIn reads, and without a byte order mark.
      bytes[2 * i] = static_cast<char>(units[i] & 0xFF);
      bytes[2 * i + 1] = static_cast<char>(units[i] >> 8);
    }
  } else {
    bytes = Utf16ToUtf8(units);
  }
  es->dwError = 0;
  std::size_t done = 0;
  while (done < bytes.size()) {
    // Chunks are cut by bytes, so a character can be divided between two calls and the receiver
    // has to join them.
    const LONG chunk = static_cast<LONG>(std::min<std::size_t>(4096, bytes.size() - done));
    LONG taken = 0;
    const DWORD error = es->pfnCallback(es->dwCookie, reinterpret_cast<LPBYTE>(bytes.data() + done), chunk, &taken);
    if (error) {
      es->dwError = error;
      break;
    }
    if (taken <= 0) break;
    // Moves on by what the callback took: if it takes 1000 of 4096 bytes, the next call starts at
    // byte 1000. The limit keeps a larger count from running past the chunk.
    done += static_cast<std::size_t>(std::min(taken, chunk));
  }
  return static_cast<LRESULT>(units.size());
}

// ----- painting

void Paint(HWND hwnd, RichState* s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  const RECT client = ClientRectOf(hwnd);
  FillSolid(dc, client, s->background);
  // The lines may be out of date after an edit, as Layout runs only on demand.
  Layout(hwnd, s);
  SetBkMode(dc, TRANSPARENT);
  const int bottom = client.bottom;
  HGDIOBJ oldFont = nullptr;
  HDC pictureDc = nullptr;
  Measurer m;
  for (const Line& line : s->lines) {
    const int top = kMargin + line.y - s->scrollY;
    // The lines are in order from top to bottom, so the first one below the window ends the work.
    if (top >= bottom) break;
    if (top + line.height < 0) continue;
    int x = kMargin + line.x - s->scrollX;
    for (int i = line.start; i < line.end; ++i) {
      const Cell& c = s->cells[static_cast<std::size_t>(i)];
      const int w = CellWidth(s, m, c);
      // Without the focus the selection is hidden unless the style asks for it to remain visible.
      const bool selected = i >= s->selMin && i < s->selMax && (s->focused || (Style(hwnd) & ES_NOHIDESEL));
      const Format& f = s->formats[c.fmt];
      if (selected) {
        RECT band{x, top, x + w, top + line.height};
        FillSolid(dc, band, kAccent);
      } else if (!f.autoBack) {
        RECT band{x, top, x + w, top + line.height};
        FillSolid(dc, band, f.back);
      }
      if (c.object >= 0 && c.object < static_cast<int>(s->pictures.size())) {
        const Picture& p = s->pictures[static_cast<std::size_t>(c.object)];
        // Created for the first visible picture and reused for the rest.
        if (!pictureDc) pictureDc = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(pictureDc, p.bitmap);
        // The picture's lower edge lies on the baseline: in a line with ascent 40 a picture 30
        // high starts 10 pixels below the top.
        BitBlt(dc, x, top + line.ascent - p.size.cy, p.size.cx, p.size.cy, pictureDc, 0, 0, SRCCOPY);
        // A bitmap can be selected into only one context at a time, so it is released at once.
        SelectObject(pictureDc, old);
      } else if (c.ch != u'\t' && c.ch != u' ') {
        HGDIOBJ previous = SelectObject(dc, FontOf(s, c.fmt));
        // Remembers the font the context came with, so it can go back before EndPaint and no
        // cached font stays selected.
        if (!oldFont) oldFont = previous;
        COLORREF colour = (f.effects & CFE_AUTOCOLOR) ? kText : f.colour;
        if (f.effects & CFE_LINK) colour = RGB(0, 0, 238);
        SetTextColor(dc, selected ? kAccentText : colour);
        int height = 0, ascent = 0;
        CellMetrics(s, m, c, &height, &ascent);
        const WCHAR ch = c.ch;
        // Aligns all fonts on one baseline: with a line ascent of 24 and a cell ascent of 12, the
        // text starts 12 pixels below the top of the line.
        TextOutW(dc, x, top + line.ascent - ascent - Px(f.offset), &ch, 1);
      } else if (f.effects & (CFE_UNDERLINE | CFE_LINK)) {
        // Spaces of underlined text keep the line.
        HGDIOBJ previous = SelectObject(dc, FontOf(s, c.fmt));
        if (!oldFont) oldFont = previous;
        SetTextColor(dc, selected ? kAccentText : ((f.effects & CFE_AUTOCOLOR) ? kText : f.colour));
        const WCHAR ch = u' ';
        TextOutW(dc, x, top + line.ascent - Px(f.height) + 2, &ch, 1);
      }
      x += w;
    }
  }
  if (oldFont) SelectObject(dc, oldFont);
  if (pictureDc) DeleteDC(pictureDc);
  // The caret is an ordinary one-pixel bar drawn with the text, so each move of it needs a
  // repaint. A selection, a missing focus or read-only mode hides it.
  if (s->focused && s->selMin == s->selMax && !ReadOnly(hwnd)) {
    const POINT p = PosOf(hwnd, s, s->selMin);
    const Line& line = s->lines[static_cast<std::size_t>(LineOf(hwnd, s, s->selMin))];
    RECT caret{p.x, p.y, p.x + 1, p.y + line.height};
    FillSolid(dc, caret, kText);
  }
  if (Style(hwnd) & WS_BORDER || (GetWindowLong(hwnd, GWL_EXSTYLE) & WS_EX_CLIENTEDGE)) FrameSolid(dc, client, kBorder);
  EndPaint(hwnd, &ps);
}

// Scrolls only as far as needed to show the whole line of the caret, then lets UpdateScroll
// correct the range.
void ScrollCaretIntoView(HWND hwnd, RichState* s) {
  Layout(hwnd, s);
  const LONG caret = s->caretAtMin ? s->selMin : s->selMax;
  const Line& line = s->lines[static_cast<std::size_t>(LineOf(hwnd, s, caret))];
  const RECT rc = ClientRectOf(hwnd);
  const int page = static_cast<int>(rc.bottom - rc.top) - 2 * kMargin;
  // A line above the page becomes its first. For one below, at y = 300 with height 16 and a page
  // of 200, scrollY becomes 116, so the line is the last on the page.
  if (line.y < s->scrollY) s->scrollY = line.y;
  else if (line.y + line.height > s->scrollY + page) s->scrollY = line.y + line.height - page;
  UpdateScroll(hwnd, s);
  InvalidateRect(hwnd, nullptr, TRUE);
}

// ----- keys and mouse

bool Filtered(HWND hwnd, RichState* s, UINT msg, WPARAM wParam, LPARAM lParam) {
  const bool key = msg >= WM_KEYFIRST && msg <= WM_KEYLAST;
  const bool mouse = msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST;
  // The parent is asked only for the kinds of input it has subscribed to in the event mask.
  if (!((key && (s->eventMask & ENM_KEYEVENTS)) || (mouse && (s->eventMask & ENM_MOUSEEVENTS)))) return false;
  MSGFILTER mf{};
  mf.msg = msg;
  mf.wParam = wParam;
  mf.lParam = lParam;
  // A non-zero answer means the parent has dealt with the message, and RichEditProc then drops it.
  return NotifyParent(hwnd, &mf.nmhdr, EN_MSGFILTER) != 0;
}

// Offers a mouse message over a link to the parent. True means the parent took it and the control
// should not act on it.
bool LinkNotice(HWND hwnd, RichState* s, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!(s->eventMask & ENM_LINK)) return false;
  const LONG pos = CharFromPoint(hwnd, s, PointOf(lParam));
  // Accepts any index, so the callers below may ask for -1 or one past the end.
  const auto isLink = [&](LONG i) {
    return i >= 0 && i < Length(s) && (s->formats[s->cells[static_cast<std::size_t>(i)].fmt].effects & CFE_LINK);
  };
  // The character under the point: the one the point lies in, left or right half.
  LONG at = pos;
  // CharFromPoint rounds to the nearest edge, so the right half of a link's last character gives
  // the position after the link. For a link in cells 5 to 9 that is 10. The left edge of that
  // position tells whether the point is still inside the link or beyond it.
  if (!isLink(at) && isLink(at - 1)) {
    const POINT left = PosOf(hwnd, s, at);
    if (PointOf(lParam).x <= left.x) at = at - 1;
  }
  if (!isLink(at)) return false;
  // Extends in both directions over all linked cells, so the parent gets the range of the whole
  // link.
  LONG from = at, to = at;
  while (from > 0 && isLink(from - 1)) --from;
  while (to < Length(s) && isLink(to)) ++to;
  ENLINK link{};
  link.msg = msg;
  link.wParam = wParam;
  link.lParam = lParam;
  link.chrg = CHARRANGE{from, to};
  return NotifyParent(hwnd, &link.nmhdr, EN_LINK) != 0;
}

// Goes back over spaces first and then over the word: from the end of "one two" to 4, from there
// to 0.
LONG WordStart(const RichState* s, LONG pos) {
  while (pos > 0 && IsSpace(s->cells[static_cast<std::size_t>(pos - 1)].ch)) --pos;
  while (pos > 0 && !IsSpace(s->cells[static_cast<std::size_t>(pos - 1)].ch)) --pos;
  return pos;
}
// Passes the rest of the word and the spaces after it, so from 0 in "one two" it arrives at 4, the
// start of the next word.
LONG WordEnd(const RichState* s, LONG pos) {
  while (pos < Length(s) && !IsSpace(s->cells[static_cast<std::size_t>(pos)].ch)) ++pos;
  while (pos < Length(s) && s->cells[static_cast<std::size_t>(pos)].ch == u' ') ++pos;
  return pos;
}
// Moves by a whole character: stepping onto the second half of a surrogate pair goes one further
// to its first half. StepRight does the same in the other direction, so the arrow keys and
// deletions do not split a pair.
LONG StepLeft(const RichState* s, LONG pos) {
  if (pos <= 0) return 0;
  --pos;
  const char16_t c = s->cells[static_cast<std::size_t>(pos)].ch;
  if (pos > 0 && c >= 0xDC00 && c <= 0xDFFF) --pos;
  return pos;
}
LONG StepRight(const RichState* s, LONG pos) {
  if (pos >= Length(s)) return Length(s);
  const char16_t c = s->cells[static_cast<std::size_t>(pos)].ch;
  ++pos;
  if (c >= 0xD800 && c <= 0xDBFF && pos < Length(s)) ++pos;
  return pos;
}

void KeyDown(HWND hwnd, RichState* s, UINT vk) {
  const bool ctrl = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0;
  if (ctrl) {
    switch (vk) {
      case 'C': case VK_INSERT: Copy(s); return;
      case 'X': Cut(hwnd, s); return;
      case 'V': Paste(hwnd, s); return;
      case 'Z': if (!ReadOnly(hwnd)) Restore(hwnd, s, &s->undo, &s->redo); return;
      case 'Y': if (!ReadOnly(hwnd)) Restore(hwnd, s, &s->redo, &s->undo); return;
      case 'A': SetSelection(hwnd, s, 0, Length(s)); return;
      // Other keys with Ctrl go on to the movement code, which handles Ctrl with the arrows, Home
      // and End.
      default: break;
    }
  }
  if (shift && vk == VK_INSERT) {
    Paste(hwnd, s);
    return;
  }
  if (shift && vk == VK_DELETE) {
    Cut(hwnd, s);
    return;
  }
  // The anchor is the end that stays when a selection is extended with Shift, the caret the end
  // that moves.
  const LONG anchor = s->caretAtMin ? s->selMax : s->selMin;
  const LONG caret = s->caretAtMin ? s->selMin : s->selMax;
  LONG target = caret;
  switch (vk) {
    case VK_LEFT:
      // With a selection and no Shift, the key only collapses it to its start; VK_RIGHT collapses
      // to the end.
      target = ctrl ? WordStart(s, caret) : (!shift && s->selMin != s->selMax ? s->selMin : StepLeft(s, caret));
      break;
    case VK_RIGHT:
      target = ctrl ? WordEnd(s, caret) : (!shift && s->selMin != s->selMax ? s->selMax : StepRight(s, caret));
      break;
    case VK_UP:
    case VK_DOWN: {
      const int li = LineOf(hwnd, s, caret);
      const int to = li + (vk == VK_UP ? -1 : 1);
      if (to < 0 || to >= static_cast<int>(s->lines.size())) return;
      POINT p = PosOf(hwnd, s, caret);
      // Keeps the x of the caret and aims one pixel inside the target line, so that CharFromPoint
      // picks exactly that line.
      p.y = kMargin + s->lines[static_cast<std::size_t>(to)].y - s->scrollY + 1;
      target = CharFromPoint(hwnd, s, p);
      break;
    }
    case VK_HOME:
      target = ctrl ? 0 : s->lines[static_cast<std::size_t>(LineOf(hwnd, s, caret))].start;
      break;
    case VK_END:
      target = ctrl ? Length(s) : s->lines[static_cast<std::size_t>(LineOf(hwnd, s, caret))].end;
      break;
    case VK_BACK:
      if (ReadOnly(hwnd)) return;
      if (s->selMin == s->selMax) {
        if (caret == 0) return;
        // Widens the selection over the character to the left and then deletes it like any
        // selection. The undo snapshot is taken after this, so undo brings the character back
        // selected.
        s->selMin = StepLeft(s, caret);
      }
      ReplaceSelectionByUser(hwnd, s, u"", false);
      ScrollCaretIntoView(hwnd, s);
      return;
    case VK_DELETE:
      if (ReadOnly(hwnd)) return;
      if (s->selMin == s->selMax) {
        if (caret >= Length(s)) return;
        s->selMax = StepRight(s, caret);
      }
      ReplaceSelectionByUser(hwnd, s, u"", false);
      ScrollCaretIntoView(hwnd, s);
      return;
    default:
      return;
  }
  // Moving the caret ends the typing run, so later typing is undone separately.
  s->typing = false;
  SetSelection(hwnd, s, shift ? anchor : target, target);
  ScrollCaretIntoView(hwnd, s);
}

// Inserts one typed character. Enter and Tab belong to the typing run like letters do, and a
// single-line control ignores both.
void Char(HWND hwnd, RichState* s, char32_t ch) {
  if (ReadOnly(hwnd)) return;
  if (ch == '\r' || ch == '\n') {
    if (!Multiline(hwnd)) return;
    ReplaceSelectionByUser(hwnd, s, u"\r", true);
  } else if (ch == '\t') {
    if (!Multiline(hwnd)) return;
    ReplaceSelectionByUser(hwnd, s, u"\t", true);
  } else if (ch < 32 || ch == 127) {
    return;  // control characters of Ctrl shortcuts
  } else {
    // Goes through UTF-8 to reach UTF-16, where one character may become a pair of units.
    ReplaceSelectionByUser(hwnd, s, Utf8ToUtf16(EncodeUtf8(ch)), true);
  }
  // The change notices may have destroyed the control, hence the fresh state.
  if ((s = StateOf(hwnd))) ScrollCaretIntoView(hwnd, s);
}

// ----- lines

LONG LineIndex(HWND hwnd, RichState* s, int line) {
  Layout(hwnd, s);
  // A negative line number asks for the line of the caret; one past the last line gives -1.
  if (line < 0) line = LineOf(hwnd, s, s->caretAtMin ? s->selMin : s->selMax);
  if (line >= static_cast<int>(s->lines.size())) return -1;
  return s->lines[static_cast<std::size_t>(line)].start;
}

// Replaces the selection or the whole text. For the selection the length limit applies, and an
// undo step is stored only on request. The whole text ignores the limit, starts in the default
// format, clears the undo history and puts the caret at the start.
LRESULT SetText(HWND hwnd, RichState* s, const std::u16string& text, bool selection, bool keepUndo) {
  if (selection) {
    if (keepUndo) PushUndo(s);
    Replace(hwnd, s, s->selMin, s->selMax, Normalise(text), Limit::Applies);
    return TRUE;
  }
  ClearUndo(s);
  s->cells.clear();
  s->insertFormatSet = false;
  s->insertFormat = s->defaultFormat;
  Replace(hwnd, s, 0, 0, Normalise(text), Limit::Ignored);
  if ((s = StateOf(hwnd))) SetSelection(hwnd, s, 0, 0);
  return TRUE;
}

// Puts the first entry into both tables, so index 0 is valid in each before any cell exists. The
// default format follows the system's dialog font.
void InitState(RichState* s) {
  Format f;
  LOGFONT lf{};
  GetObject(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
  if (lf.lfFaceName[0]) f.face = lf.lfFaceName;
  // From pixels to twips, the reverse of Px: a font height of -13 gives 195.
  if (lf.lfHeight) f.height = std::abs(lf.lfHeight) * 15;
  s->defaultFormat = Intern(s, f);
  s->insertFormat = s->defaultFormat;
  s->defaultPara = InternPara(s, Para{});
}

// Deletes the fonts and bitmaps the control owns. It must run while the state still exists, before
// DestroyState.
void FreeResources(RichState* s) {
  for (auto& [index, font] : s->fonts) DeleteObject(font);
  s->fonts.clear();
  for (Picture& p : s->pictures) DeleteObject(p.bitmap);
  s->pictures.clear();
}

}  // namespace

LRESULT CALLBACK RichEditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  RichState* s = StateOf(hwnd);
  // Creates the state and its default formats before any other case can need them.
  if (msg == WM_NCCREATE) {
    InitState(CreateState<RichState>(hwnd));
    return DefWindowProc(hwnd, msg, wParam, lParam);
  }
  if (!s) return DefWindowProc(hwnd, msg, wParam, lParam);
  if (Filtered(hwnd, s, msg, wParam, lParam)) return 0;
  switch (msg) {
    case WM_CREATE: {
      const auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
      // The window's initial text takes the same path as WM_SETTEXT, so its line ends are
      // normalised and it leaves no undo step.
      if (cs && cs->lpszName && *cs->lpszName) SetText(hwnd, s, Utf8ToUtf16(cs->lpszName), false, false);
      return 0;
    }
    case WM_NCDESTROY:
      // The handles are in the state, so they have to go before it does.
      FreeResources(s);
      DestroyState(hwnd);
      return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_ERASEBKGND:
      return 1;
    case WM_SETFONT: {
      s->font = reinterpret_cast<HFONT>(wParam);
      LOGFONT lf{};
      // Only the properties of the font are taken over. The control draws with fonts it creates
      // itself and does not delete the given one.
      if (s->font && GetObject(s->font, sizeof lf, &lf)) {
        CHARFORMATA cf{};
        cf.cbSize = sizeof cf;
        cf.dwMask = CFM_FACE | CFM_SIZE | CFM_BOLD | CFM_ITALIC;
        Utf8CopyTruncated(cf.szFaceName, sizeof cf.szFaceName, lf.lfFaceName);
        cf.yHeight = std::abs(lf.lfHeight) * 15;
        cf.dwEffects = (lf.lfWeight >= FW_BOLD ? CFE_BOLD : 0) | (lf.lfItalic ? CFE_ITALIC : 0);
        // Changes the default format, so text that was given a format of its own keeps it.
        SetCharFormat(hwnd, s, SCF_DEFAULT, &cf);
      }
      return 0;
    }
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(s->font);
    case WM_ENABLE:
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_SIZE:
      s->dirty = true;
      UpdateScroll(hwnd, s);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_PAINT:
      Paint(hwnd, s);
      return 0;
    case WM_GETDLGCODE:
      return TextDialogCode(Multiline(hwnd), StyleOf(hwnd), lParam);
    case WM_SETFOCUS:
      s->focused = true;
      InvalidateRect(hwnd, nullptr, TRUE);
      NotifyCommand(hwnd, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      s->focused = false;
      s->typing = false;
      InvalidateRect(hwnd, nullptr, TRUE);
      NotifyCommand(hwnd, EN_KILLFOCUS);
      return 0;
    case WM_KEYDOWN:
      KeyDown(hwnd, s, static_cast<UINT>(wParam));
      return 0;
    case WM_CHAR:
    case WM_IME_CHAR:
      Char(hwnd, s, static_cast<char32_t>(wParam));
      return 0;
    case WM_IME_STARTCOMPOSITION:
    case WM_IME_COMPOSITION:
    case WM_IME_ENDCOMPOSITION:
      return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_LBUTTONDOWN: {
      // The parent gets the click on a link first and can keep it from moving the caret.
      if (LinkNotice(hwnd, s, msg, wParam, lParam)) return 0;
      if (!(s = StateOf(hwnd))) return 0;
      if (GetFocus() != hwnd) SetFocus(hwnd);
      // Both the notice above and SetFocus run other window code, which may destroy this control.
      if (!(s = StateOf(hwnd))) return 0;
      const LONG pos = CharFromPoint(hwnd, s, PointOf(lParam));
      const LONG anchor = s->caretAtMin ? s->selMax : s->selMin;
      s->typing = false;
      // Shift keeps the old anchor and extends the selection to the click; otherwise both ends go
      // there.
      SetSelection(hwnd, s, (wParam & MK_SHIFT) ? anchor : pos, pos);
      s->selecting = true;
      SetCapture(hwnd);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (s->selecting) {
        // The anchor is derived again on each move. This works when the pointer crosses it,
        // because SetSelection then switches the end at which the caret is.
        const LONG anchor = s->caretAtMin ? s->selMax : s->selMin;
        SetSelection(hwnd, s, anchor, CharFromPoint(hwnd, s, PointOf(lParam)));
      } else {
        LinkNotice(hwnd, s, msg, wParam, lParam);
      }
      return 0;
    case WM_LBUTTONUP:
      if (s->selecting) {
        // Cleared before the capture is released, as that sends WM_CAPTURECHANGED to this same
        // window.
        s->selecting = false;
        if (GetCapture() == hwnd) ReleaseCapture();
      }
      LinkNotice(hwnd, s, msg, wParam, lParam);
      return 0;
    case WM_CAPTURECHANGED:
      // Another window has taken the mouse, so the drag ends without a button-up message.
      s->selecting = false;
      return 0;
    case WM_LBUTTONDBLCLK: {
      if (LinkNotice(hwnd, s, msg, wParam, lParam)) return 0;
      if (!(s = StateOf(hwnd))) return 0;
      const LONG pos = CharFromPoint(hwnd, s, PointOf(lParam));
      // Selects the word around the position, without the spaces after it. A click between two
      // spaces gives an empty selection.
      LONG from = pos, to = pos;
      while (from > 0 && !IsSpace(s->cells[static_cast<std::size_t>(from - 1)].ch)) --from;
      while (to < Length(s) && !IsSpace(s->cells[static_cast<std::size_t>(to)].ch)) ++to;
      SetSelection(hwnd, s, from, to);
      return 0;
    }
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
      if (LinkNotice(hwnd, s, msg, wParam, lParam)) return 0;
      return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_VSCROLL: {
      const RECT rc = ClientRectOf(hwnd);
      const int page = static_cast<int>(rc.bottom - rc.top) - 2 * kMargin;
      const int lineStep = 16;
      switch (LOWORD(wParam)) {
        case SB_LINEUP: s->scrollY -= lineStep; break;
        case SB_LINEDOWN: s->scrollY += lineStep; break;
        case SB_PAGEUP: s->scrollY -= page; break;
        case SB_PAGEDOWN: s->scrollY += page; break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: s->scrollY = static_cast<short>(HIWORD(wParam)); break;
        case SB_TOP: s->scrollY = 0; break;
        // The content height must be current here. The value lies beyond the last valid position,
        // and UpdateScroll brings it back to the last page.
        case SB_BOTTOM: Layout(hwnd, s); s->scrollY = s->contentHeight; break;
        default: break;
      }
      UpdateScroll(hwnd, s);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case WM_MOUSEWHEEL:
      // One notch moves 48 pixels, three of the 16-pixel line steps. Turning the wheel up gives a
      // positive delta and so a smaller position.
      s->scrollY -= GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA * 48;
      UpdateScroll(hwnd, s);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;

    case WM_SETTEXT:
      return SetText(hwnd, s, Utf8ToUtf16(lParam ? reinterpret_cast<const char*>(lParam) : ""), false, false);
    case WM_GETTEXT: {
      if (!lParam || wParam == 0) return 0;
      return static_cast<LRESULT>(Utf8CopyTruncated(reinterpret_cast<char*>(lParam), wParam, Utf8(s, 0, Length(s))));
    }
    case WM_GETTEXTLENGTH:
      // Counts the UTF-8 bytes of the text WM_GETTEXT delivers, with breaks as CR LF and without
      // the closing NUL.
      return static_cast<LRESULT>(Utf8(s, 0, Length(s)).size());
    case EM_SETTEXTEX: {
      const auto* st = reinterpret_cast<const SETTEXTEX*>(wParam);
      if (!st) return 0;
      std::u16string text;
      // Text with the Unicode code page is read as UTF-16; for any other code page it is taken as
      // UTF-8.
      if (st->codepage == CP_UNICODE) {
        if (lParam) text = reinterpret_cast<const char16_t*>(lParam);
      } else if (lParam) {
        text = Utf8ToUtf16(reinterpret_cast<const char*>(lParam));
      }
      return SetText(hwnd, s, text, (st->flags & ST_SELECTION) != 0, (st->flags & ST_KEEPUNDO) != 0);
    }
    case EM_GETTEXTEX: {
      const auto* gt = reinterpret_cast<const GETTEXTEX*>(wParam);
      if (!gt || !lParam || gt->cb == 0) return 0;
      const bool sel = (gt->flags & GT_SELECTION) != 0;
      const std::u16string units = Units(s, sel ? s->selMin : 0, sel ? s->selMax : Length(s), (gt->flags & GT_USECRLF) != 0);
      if (gt->codepage == CP_UNICODE) {
        const std::size_t room = gt->cb / sizeof(char16_t);
        if (room == 0) return 0;
        // The closing NUL needs one place: a buffer of 10 bytes holds 5 units and so at most 4 of
        // text. The next line avoids ending on half a surrogate pair.
        std::size_t n = std::min(units.size(), room - 1);
        if (n > 0 && units[n - 1] >= 0xD800 && units[n - 1] <= 0xDBFF) --n;
        auto* out = reinterpret_cast<char16_t*>(lParam);
        std::copy(units.begin(), units.begin() + static_cast<std::ptrdiff_t>(n), out);
        out[n] = 0;
        return static_cast<LRESULT>(n);
      }
      return static_cast<LRESULT>(Utf8CopyTruncated(reinterpret_cast<char*>(lParam), gt->cb, Utf16ToUtf8(units)));
    }
    case EM_GETTEXTLENGTHEX: {
      const auto* gl = reinterpret_cast<const GETTEXTLENGTHEX*>(wParam);
      const DWORD flags = gl ? gl->flags : GTL_DEFAULT;
      const UINT cp = gl ? gl->codepage : CP_UNICODE;
      const std::u16string units = Units(s, 0, Length(s), (flags & GTL_USECRLF) != 0);
      if (flags & GTL_NUMBYTES) return static_cast<LRESULT>(cp == CP_UNICODE ? units.size() * 2 : Utf16ToUtf8(units).size());
      // Units leaves pictures out, but each takes one position in the text, so they are added to
      // the count.
      LONG objects = 0;
      for (const Cell& c : s->cells) objects += c.object >= 0 ? 1 : 0;
      return static_cast<LRESULT>(units.size()) + objects;
    }
    case EM_STREAMIN:
      return StreamIn(hwnd, s, wParam, reinterpret_cast<EDITSTREAM*>(lParam));
    case EM_STREAMOUT:
      return StreamOut(s, wParam, reinterpret_cast<EDITSTREAM*>(lParam));
    case EM_GETTEXTRANGE: {
      auto* tr = reinterpret_cast<TEXTRANGEA*>(lParam);
      if (!tr || !tr->lpstrText) return 0;
      // A negative end means the end of the text, and the start is then held between 0 and that
      // end.
      const LONG to = tr->chrg.cpMax < 0 ? Length(s) : std::min(tr->chrg.cpMax, Length(s));
      const LONG from = std::clamp(tr->chrg.cpMin, LONG{0}, to);
      // The caller's buffer holds at least one byte per character and the NUL;
      // multi-byte characters are cut rather than written past it.
      const std::string text = Utf8(s, from, to, false);
      const std::size_t room = static_cast<std::size_t>(to - from) + 1;
      return static_cast<LRESULT>(Utf8CopyTruncated(tr->lpstrText, std::max<std::size_t>(room, 1), text));
    }

    case EM_GETSEL: {
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(s->selMin);
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(s->selMax);
      // The result has only 16 bits for each end; larger positions are reported as 0xFFFF instead
      // of wrapping round. The pointers deliver the full values.
      return MAKELONG(static_cast<WORD>(std::min(s->selMin, LONG{0xFFFF})), static_cast<WORD>(std::min(s->selMax, LONG{0xFFFF})));
    }
    case EM_SETSEL: {
      LONG from = static_cast<LONG>(static_cast<INT_PTR>(wParam)), to = static_cast<LONG>(lParam);
      // A start of -1 removes the selection, while an end of -1 means the end of the text, so 0
      // and -1 select everything.
      if (from == -1) {
        from = to = s->selMin;  // no selection; the caret stays
      } else if (to == -1 || (from == 0 && to == -1)) {
        to = Length(s);
      }
      s->typing = false;
      SetSelection(hwnd, s, from, to);
      return 0;
    }
    case EM_EXGETSEL: {
      auto* cr = reinterpret_cast<CHARRANGE*>(lParam);
      if (cr) *cr = CHARRANGE{s->selMin, s->selMax};
      return 0;
    }
    case EM_EXSETSEL: {
      const auto* cr = reinterpret_cast<const CHARRANGE*>(lParam);
      if (!cr) return s->selMax;
      LONG from = cr->cpMin, to = cr->cpMax;
      // Like EM_SETSEL, except that a negative start puts the caret at the end of the selection,
      // not at its beginning.
      if (from == 0 && to == -1) to = Length(s);
      else if (from < 0) from = to = s->selMax;
      else if (to < 0) to = Length(s);
      s->typing = false;
      SetSelection(hwnd, s, from, to);
      return s->selMax;
    }
    case EM_REPLACESEL: {
      const std::u16string text = Utf8ToUtf16(lParam ? reinterpret_cast<const char*>(lParam) : "");
      // The caller decides whether the replacement can be undone.
      if (wParam) PushUndo(s);
      s->typing = false;
      Replace(hwnd, s, s->selMin, s->selMax, Normalise(text), Limit::Applies);
      return 0;
    }
    case EM_GETSELTEXT: {
      if (!lParam) return 0;
      const std::string text = Utf8(s, s->selMin, s->selMax);
      std::memcpy(reinterpret_cast<char*>(lParam), text.c_str(), text.size() + 1);
      return static_cast<LRESULT>(s->selMax - s->selMin);
    }
    case EM_SELECTIONTYPE: {
      if (s->selMin == s->selMax) return SEL_EMPTY;
      LRESULT type = 0;
      // The bits add up, so a selection with both text and pictures reports both.
      for (LONG i = s->selMin; i < s->selMax; ++i) type |= s->cells[static_cast<std::size_t>(i)].object >= 0 ? SEL_OBJECT : SEL_TEXT;
      if (s->selMax - s->selMin > 1) type |= SEL_MULTICHAR;
      return type;
    }
    case EM_HIDESELECTION:
      return 0;
    case EM_EXLIMITTEXT:
      // Zero asks for the built-in size of 65536. A text already longer is not shortened; only
      // further insertions are held back.
      s->limit = lParam > 0 ? static_cast<LONG>(lParam) : 65536;
      return 0;
    case EM_LIMITTEXT:
      s->limit = wParam > 0 ? static_cast<LONG>(wParam) : 65536;
      return 0;
    case EM_GETLIMITTEXT:
      return s->limit;
    case EM_SETREADONLY: {
      const LONG style = GetWindowLong(hwnd, GWL_STYLE);
      SetWindowLong(hwnd, GWL_STYLE, wParam ? (style | ES_READONLY) : (style & ~static_cast<LONG>(ES_READONLY)));
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case EM_SETOPTIONS: {
      const DWORD style = static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
      // The ECO_ values equal the matching edit style bits, so the options live in the window
      // style itself and need no field of their own.
      const DWORD options = static_cast<DWORD>(lParam) & (ECO_READONLY | ECO_NOHIDESEL | ECO_AUTOVSCROLL | ECO_AUTOHSCROLL | ECO_WANTRETURN | ECO_SAVESEL);
      DWORD next = style;
      switch (wParam) {
        // Each operation leaves the style bits outside the option set alone. SET clears the set
        // first, and AND adds the complement to its mask so that those other bits survive.
        case ECOOP_SET: next = (style & ~(ECO_READONLY | ECO_NOHIDESEL | ECO_AUTOVSCROLL | ECO_AUTOHSCROLL | ECO_WANTRETURN | ECO_SAVESEL)) | options; break;
        case ECOOP_OR: next = style | options; break;
        case ECOOP_AND: next = style & (options | ~(ECO_READONLY | ECO_NOHIDESEL | ECO_AUTOVSCROLL | ECO_AUTOHSCROLL | ECO_WANTRETURN | ECO_SAVESEL)); break;
        case ECOOP_XOR: next = style ^ options; break;
        default: break;
      }
      SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG>(next));
      return static_cast<LRESULT>(next & (ECO_READONLY | ECO_NOHIDESEL | ECO_AUTOVSCROLL | ECO_AUTOHSCROLL | ECO_WANTRETURN | ECO_SAVESEL));
    }
    case EM_GETOPTIONS:
      return static_cast<LRESULT>(static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)) &
                                  (ECO_READONLY | ECO_NOHIDESEL | ECO_AUTOVSCROLL | ECO_AUTOHSCROLL | ECO_WANTRETURN | ECO_SAVESEL));
    case EM_SETEVENTMASK: {
      const DWORD old = s->eventMask;
      s->eventMask = static_cast<DWORD>(lParam);
      return static_cast<LRESULT>(old);
    }
    case EM_GETEVENTMASK:
      return static_cast<LRESULT>(s->eventMask);
    case EM_SETBKGNDCOLOR: {
      const COLORREF old = s->background;
      // A non-zero wParam asks for the standard window colour and ignores lParam.
      s->background = wParam ? kWindow : static_cast<COLORREF>(lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return static_cast<LRESULT>(old);
    }
    case EM_SETCHARFORMAT:
      return SetCharFormat(hwnd, s, wParam, reinterpret_cast<const CHARFORMATA*>(lParam));
    case EM_GETCHARFORMAT:
      return static_cast<LRESULT>(GetCharFormat(s, wParam, reinterpret_cast<CHARFORMATA*>(lParam)));
    case EM_SETPARAFORMAT:
      return SetParaFormat(hwnd, s, reinterpret_cast<const PARAFORMAT*>(lParam));
    case EM_GETPARAFORMAT:
      GetParaFormat(s, reinterpret_cast<PARAFORMAT*>(lParam));
      return PFM_STARTINDENT | PFM_RIGHTINDENT | PFM_OFFSET | PFM_ALIGNMENT;
    case EM_AUTOURLDETECT:
      s->autoUrl = wParam != 0;
      DetectUrls(s);
      // With detection off, DetectUrls has returned at once, so the link flags are removed here
      // from the whole text.
      if (!s->autoUrl)
        for (Cell& c : s->cells) {
          Format f = s->formats[c.fmt];
          f.effects &= ~static_cast<DWORD>(CFE_LINK);
          c.fmt = Intern(s, f);
        }
      Invalidate(hwnd, s);
      return 0;
    case EM_GETAUTOURLDETECT:
      return s->autoUrl ? TRUE : FALSE;
    case EM_REQUESTRESIZE:
      RequestResize(hwnd, s, true);
      return 0;
    // Accepted and answered with success; they have no effect on the control.
    case EM_SETOLECALLBACK:
    case EM_SETTARGETDEVICE:
    case EM_SETUNDOLIMIT:
    case EM_SHOWSCROLLBAR:
      return TRUE;
    case EM_GETOLEINTERFACE:
      // There is no OLE interface, and the caller's pointer is set to null so that it does not
      // hold a stray value.
      if (lParam) *reinterpret_cast<void**>(lParam) = nullptr;
      return FALSE;

    case EM_GETLINECOUNT:
      Layout(hwnd, s);
      return static_cast<LRESULT>(std::max<std::size_t>(1, s->lines.size()));
    case EM_LINEINDEX:
      return LineIndex(hwnd, s, static_cast<int>(static_cast<INT_PTR>(wParam)));
    case EM_LINELENGTH: {
      const LONG pos = static_cast<LONG>(static_cast<INT_PTR>(wParam));
      // A negative position stands for the line in which the selection starts.
      const int li = LineOf(hwnd, s, pos < 0 ? s->selMin : pos);
      const Line& line = s->lines[static_cast<std::size_t>(li)];
      return line.end - line.start;
    }
    case EM_LINEFROMCHAR:
    case EM_EXLINEFROMCHAR: {
      // The two messages carry the position in different parameters.
      const LONG pos = static_cast<LONG>(msg == EM_EXLINEFROMCHAR ? lParam : static_cast<LPARAM>(static_cast<INT_PTR>(wParam)));
      return LineOf(hwnd, s, pos < 0 ? s->selMin : pos);
    }
    case EM_GETLINE: {
      Layout(hwnd, s);
      const int li = static_cast<int>(wParam);
      if (!lParam || li < 0 || li >= static_cast<int>(s->lines.size())) return 0;
      const Line& line = s->lines[static_cast<std::size_t>(li)];
      // By the rules of this message the first word of the buffer holds its size, so it is read
      // before the text overwrites it.
      const WORD room = *reinterpret_cast<const WORD*>(lParam);
      // Up to line.next, so the last line of a paragraph includes its break as CR LF. No closing
      // NUL is written, and the result is the number of bytes copied.
      const std::string text = Utf8(s, line.start, line.next, true);
      const std::size_t n = Utf8CutLength(text, room);
      std::memcpy(reinterpret_cast<char*>(lParam), text.data(), n);
      return static_cast<LRESULT>(n);
    }
    case EM_GETFIRSTVISIBLELINE: {
      Layout(hwnd, s);
      // A line counts as visible when its lower edge is below the scroll position, even if its top
      // is cut off.
      for (std::size_t i = 0; i < s->lines.size(); ++i)
        if (s->lines[i].y + s->lines[i].height > s->scrollY) return static_cast<LRESULT>(i);
      return 0;
    }
    case EM_LINESCROLL: {
      Layout(hwnd, s);
      const int first = static_cast<int>(RichEditProc(hwnd, EM_GETFIRSTVISIBLELINE, 0, 0));
      // Scrolls by whole lines from the first visible one, and a target outside the text stops at
      // the first or last line. The horizontal step is 8 pixels per column.
      const int target = std::clamp(first + static_cast<int>(lParam), 0, std::max(0, static_cast<int>(s->lines.size()) - 1));
      s->scrollY = s->lines.empty() ? 0 : s->lines[static_cast<std::size_t>(target)].y;
      s->scrollX = std::max(0, s->scrollX + static_cast<int>(static_cast<INT_PTR>(wParam)) * 8);
      UpdateScroll(hwnd, s);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case EM_SCROLL: {
      const int before = s->scrollY;
      // The request codes are those of the scroll bar, so its handler does the work.
      RichEditProc(hwnd, WM_VSCROLL, wParam, 0);
      return MAKELONG(1, static_cast<WORD>(s->scrollY != before));
    }
    case EM_SCROLLCARET:
      ScrollCaretIntoView(hwnd, s);
      return 0;
    case EM_POSFROMCHAR: {
      // lParam is the position; wParam may point at the POINT to fill.
      const LONG pos = static_cast<LONG>(lParam);
      const POINT p = PosOf(hwnd, s, std::clamp(pos, LONG{0}, Length(s)));
      if (wParam) {
        *reinterpret_cast<POINT*>(wParam) = p;
        return 0;
      }
      return MAKELONG(static_cast<WORD>(p.x), static_cast<WORD>(p.y));
    }
    case EM_CHARFROMPOS: {
      const auto* p = reinterpret_cast<const POINT*>(lParam);
      return p ? CharFromPoint(hwnd, s, *p) : 0;
    }

    case WM_COPY:
      Copy(s);
      return 0;
    case WM_CUT:
      Cut(hwnd, s);
      return 0;
    case WM_PASTE:
      Paste(hwnd, s);
      return 0;
    case WM_CLEAR:
      Clear(hwnd, s);
      return 0;
    case WM_UNDO:
    case EM_UNDO:
      Restore(hwnd, s, &s->undo, &s->redo);
      return TRUE;
    case EM_REDO:
      Restore(hwnd, s, &s->redo, &s->undo);
      return TRUE;
    case EM_CANUNDO:
      return s->undo.empty() ? FALSE : TRUE;
    case EM_CANREDO:
      return s->redo.empty() ? FALSE : TRUE;
    case EM_EMPTYUNDOBUFFER:
      ClearUndo(s);
      return 0;
    case EM_CANPASTE:
      return !ReadOnly(hwnd) && !GetClipboardText().empty();
    case EM_GETMODIFY:
    case EM_SETMODIFY:
      return 0;
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

}  // namespace plat::ctl

namespace plat {

bool RichEditInsertPicture(HWND edit, HBITMAP bitmap, DWORD userValue) {
  char cls[32] = {};
  GetClassName(edit, cls, sizeof cls);
  const std::string kind = cls;
  // The class is checked before the state is used, because another control's state has a different
  // type.
  if (kind != RICHEDIT_CLASSA && kind != RICHEDIT_CLASSW && kind != MSFTEDIT_CLASS) return false;
  ctl::RichState* s = ctl::StateOf(edit);
  BITMAP info{};
  if (!s || !bitmap || !GetObject(bitmap, sizeof info, &info) || info.bmWidth <= 0 || info.bmHeight <= 0) return false;
  // The control keeps a copy of its own, and the caller's bitmap remains the caller's.
  HBITMAP copy = static_cast<HBITMAP>(CopyImage(bitmap, IMAGE_BITMAP, 0, 0, 0));
  if (!copy) return false;
  s->pictures.push_back(ctl::Picture{copy, userValue, SIZE{info.bmWidth, info.bmHeight}});
  const int object = static_cast<int>(s->pictures.size() - 1);
  // Remembered now, since Replace moves the caret behind the inserted character.
  const LONG at = s->selMin;
  // One placeholder character takes the place of the selection, whatever the text limit. It
  // becomes a picture only when the index is set below.
  ctl::Replace(edit, s, s->selMin, s->selMax, std::u16string(1, ctl::kObject), ctl::Limit::Ignored);
  if (!(s = ctl::StateOf(edit))) return false;
  // The parent was notified meanwhile and may have changed the text, so the cell is looked at
  // again before it is linked.
  if (at < ctl::Length(s) && s->cells[static_cast<std::size_t>(at)].ch == ctl::kObject)
    s->cells[static_cast<std::size_t>(at)].object = object;
  // Replace may have laid out the placeholder with the width and height of a character; with the
  // picture in place the lines must be computed again.
  ctl::Invalidate(edit, s);
  ctl::UpdateScroll(edit, s);
  return true;
}

// Lists the pictures in text order by walking the cells, not the table. A picture whose cell was
// deleted stays in the table for undo but is not reported.
std::vector<RichEditPicture> RichEditPictures(HWND edit) {
  std::vector<RichEditPicture> out;
  ctl::RichState* s = ctl::StateOf(edit);
  if (!s) return out;
  char cls[32] = {};
  GetClassName(edit, cls, sizeof cls);
  const std::string kind = cls;
  if (kind != RICHEDIT_CLASSA && kind != RICHEDIT_CLASSW && kind != MSFTEDIT_CLASS) return out;
  for (std::size_t i = 0; i < s->cells.size(); ++i) {
    const int object = s->cells[i].object;
    if (object < 0 || object >= static_cast<int>(s->pictures.size())) continue;
    const ctl::Picture& p = s->pictures[static_cast<std::size_t>(object)];
    // The cell index is the character position that the selection messages use.
    out.push_back(RichEditPicture{static_cast<LONG>(i), p.user, p.size});
  }
  return out;
}

}  // namespace plat
