// The date-time picker ("SysDateTimePick32"): a date (year-month-day) or a
// time (hours:minutes:seconds) edited field by field with the arrow keys.
#include <algorithm>
#include <cstdio>

#include "ctl_common.h"
#include "ctl_procs.h"

namespace plat::ctl {
namespace {

// The value is kept while `none` is set, so an arrow key in an empty picker starts from the last
// date or time. Step and DTM_SETSYSTEMTIME pass it through Normalise, which keeps every part in
// range for Text and DayOfWeek.
struct DateTimeState : ControlBase {
  SYSTEMTIME value{};
  bool none = false;  // DTS_SHOWNONE and no value
  int field = 0;      // 0..2 from the left
  bool focused = false;
};

// DTS_TIMEFORMAT has more than one bit and shares one with DTS_UPDOWN, so all its bits are
// compared. A plain nonzero test would take a date picker with up-down arrows for a time.
bool IsTime(HWND hwnd) { return (StyleOf(hwnd) & DTS_TIMEFORMAT) == DTS_TIMEFORMAT; }

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
// The month is clamped before the table is read, so no month can index outside it. February 2024
// gives 29, February 1900 gives 28.
int DaysIn(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : days[std::clamp(m, 1, 12) - 1];
}
// January and February count as part of the year before, so a leap day takes effect from March on.
// 2024-03-01 gives 2024 + 506 - 20 + 5 + 2 + 1 = 2518, and 2518 % 7 is 5, a Friday with Sunday as
// 0. The month must be 1 to 12.
WORD DayOfWeek(int y, int m, int d) {
  static const int t[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  if (m < 3) y -= 1;
  return static_cast<WORD>((y + y / 4 - y / 100 + y / 400 + t[m - 1] + d) % 7);
}

// Month and year are clamped before the day, because the day's upper bound depends on both: day 31
// in February 2023 becomes 28. The time parts are unsigned and need only an upper bound. The
// weekday comes last, from the corrected date.
void Normalise(SYSTEMTIME& t) {
  t.wMonth = static_cast<WORD>(std::clamp<int>(t.wMonth, 1, 12));
  t.wYear = static_cast<WORD>(std::clamp<int>(t.wYear, 1601, 9999));
  t.wDay = static_cast<WORD>(std::clamp<int>(t.wDay, 1, DaysIn(t.wYear, t.wMonth)));
  t.wHour = static_cast<WORD>(std::min<int>(t.wHour, 23));
  t.wMinute = static_cast<WORD>(std::min<int>(t.wMinute, 59));
  t.wSecond = static_cast<WORD>(std::min<int>(t.wSecond, 59));
  t.wDayOfWeek = DayOfWeek(t.wYear, t.wMonth, t.wDay);
}

// The zero-padded fixed widths matter to Paint, which finds each field by its byte offset in this
// string.
std::string Text(HWND hwnd, const DateTimeState* s) {
  if (s->none) return "";
  char buffer[32];
  const SYSTEMTIME& t = s->value;
  if (IsTime(hwnd)) {
    std::snprintf(buffer, sizeof buffer, "%02u:%02u:%02u", t.wHour, t.wMinute, t.wSecond);
  } else {
    std::snprintf(buffer, sizeof buffer, "%04u-%02u-%02u", t.wYear, t.wMonth, t.wDay);
  }
  return buffer;
}

void Paint(HWND hwnd, DateTimeState* s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  const RECT rc = ClientRectOf(hwnd);
  const bool enabled = IsWindowEnabled(hwnd);
  FillSolid(dc, rc, enabled ? kWindow : kFace);
  FrameSolid(dc, rc, s->focused ? kAccent : kBorder);
  RECT text = rc;
  text.left += 4;
  const std::string shown = Text(hwnd, s);
  if (s->focused && !s->none) {
    // The field being edited is highlighted.
    HDC measure = dc;
    HGDIOBJ old = SelectObject(measure, ControlFont(s));
    // Byte offsets of the three fields: 0, 3 and 6 in "12:34:56", or 0, 5 and 8 in "2024-03-01".
    // The lengths below match them, so another text format needs both tables changed.
    const std::size_t starts[] = {0, IsTime(hwnd) ? 3u : 5u, IsTime(hwnd) ? 6u : 8u};
    const std::size_t lengths[] = {IsTime(hwnd) ? 2u : 4u, 2u, 2u};
    SIZE before{0, 0}, part{0, 0};
    const std::size_t f = static_cast<std::size_t>(s->field);
    GetTextExtentPoint32(measure, shown.c_str(), static_cast<int>(starts[f]), &before);
    GetTextExtentPoint32(measure, shown.c_str() + starts[f], static_cast<int>(lengths[f]), &part);
    SelectObject(measure, old);
    // Centres the highlight on the same line as the DT_VCENTER label. It is filled before
    // DrawLabel, whose transparent background leaves it visible behind the digits.
    const int top = (rc.top + rc.bottom - part.cy) / 2;
    FillSolid(dc, RECT{text.left + before.cx, top, text.left + before.cx + part.cx, top + part.cy}, kPressed);
  }
  DrawLabel(dc, s, shown, text, DT_LEFT | DT_VCENTER | DT_SINGLELINE, enabled ? kText : kGrayText);
  EndPaint(hwnd, &ps);
}

// Reports a change made with the keys. DTM_SETSYSTEMTIME repaints by itself without this call, so
// a program setting the value gets no notification back.
void Changed(HWND hwnd, DateTimeState* s) {
  InvalidateRect(hwnd, nullptr, TRUE);
  NMDATETIMECHANGE change{};
  change.dwFlags = s->none ? GDT_NONE : GDT_VALID;
  change.st = s->value;
  NotifyParent(hwnd, &change.nmhdr, DTN_DATETIMECHANGE);
}

void Step(HWND hwnd, DateTimeState* s, int delta) {
  SYSTEMTIME& t = s->value;
  // Wraps v into lo..hi. Month 1 stepped down is v = 0: (-1 % 12 + 12) % 12 = 11, plus 1 gives 12.
  // The added range is needed because % keeps the minus sign.
  auto wrap = [](int v, int lo, int hi) { return lo + ((v - lo) % (hi - lo + 1) + (hi - lo + 1)) % (hi - lo + 1); };
  if (IsTime(hwnd)) {
    WORD* fields[] = {&t.wHour, &t.wMinute, &t.wSecond};
    const int limits[] = {23, 59, 59};
    *fields[s->field] = static_cast<WORD>(wrap(*fields[s->field] + delta, 0, limits[s->field]));
  } else if (s->field == 0) {
    // The year stops at its limits and does not wrap.
    t.wYear = static_cast<WORD>(std::clamp(t.wYear + delta, 1601, 9999));
  } else if (s->field == 1) {
    t.wMonth = static_cast<WORD>(wrap(t.wMonth + delta, 1, 12));
  } else {
    t.wDay = static_cast<WORD>(wrap(t.wDay + delta, 1, DaysIn(t.wYear, t.wMonth)));
  }
  // Fields do not carry into each other, but a new month or year can make the day too large: 31
  // March stepped down one month becomes 28 or 29 February, and stepping up again keeps that day.
  Normalise(t);
  s->none = false;
  Changed(hwnd, s);
}

}  // namespace

LRESULT CALLBACK DateTimeProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* s = GetState<DateTimeState>(hwnd);
  LRESULT result = 0;
  if (HandleCommon(hwnd, s, msg, wParam, lParam, &result)) return result;
  // Before WM_NCCREATE there is no state, so early messages get the default handling and the cases
  // below can use `s` unchecked.
  if (!s && msg != WM_NCCREATE) return DefWindowProc(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_NCCREATE: {
      auto* state = CreateState<DateTimeState>(hwnd);
      GetLocalTime(&state->value);
      state->value.wMilliseconds = 0;
      return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    case WM_PAINT:
      Paint(hwnd, s);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      s->focused = msg == WM_SETFOCUS;
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_LBUTTONDOWN: {
      if (GetFocus() != hwnd) SetFocus(hwnd);
      const RECT rc = ClientRectOf(hwnd);
      const int x = GET_X_LPARAM(lParam);
      // A click picks a field by thirds of the control, not by measuring the text: at width 90, x
      // = 50 gives 50 / 30 = 1, the middle field. The minimum of 1 avoids dividing by zero in a
      // very narrow control.
      const int third = std::max(1, static_cast<int>(rc.right - rc.left) / 3);
      s->field = std::clamp(x / third, 0, 2);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case WM_KEYDOWN:
      switch (wParam) {
        case VK_LEFT: s->field = std::max(0, s->field - 1); break;
        case VK_RIGHT: s->field = std::min(2, s->field + 1); break;
        // Step repaints through Changed, so up and down return at once, while left and right only
        // move the field and go on to the repaint below.
        case VK_UP: Step(hwnd, s, 1); return 0;
        case VK_DOWN: Step(hwnd, s, -1); return 0;
        default: return 0;
      }
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case DTM_GETSYSTEMTIME:
      // With no value the caller's structure is left untouched, so the return code must be checked
      // before it is read.
      if (s->none) return GDT_NONE;
      if (!lParam) return GDT_ERROR;
      *reinterpret_cast<SYSTEMTIME*>(lParam) = s->value;
      return GDT_VALID;
    case DTM_SETSYSTEMTIME:
      if (wParam == GDT_NONE) {
        // The empty state is allowed only with DTS_SHOWNONE; otherwise the old value stays.
        if (!(StyleOf(hwnd) & DTS_SHOWNONE)) return FALSE;
        s->none = true;
      } else {
        if (!lParam) return FALSE;
        s->value = *reinterpret_cast<const SYSTEMTIME*>(lParam);
        // Parts out of range are clamped, not refused, and the caller's weekday is replaced by the
        // computed one.
        Normalise(s->value);
        s->none = false;
      }
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case DTM_SETFORMAT:
    case DTM_SETRANGE:
      return TRUE;
    case DTM_GETRANGE:
      return 0;
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

}  // namespace plat::ctl
