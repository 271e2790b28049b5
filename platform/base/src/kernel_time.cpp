// Calendar time: FILETIME (100 ns since 1601 UTC) and SYSTEMTIME.
#include <time.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "plat/files.h"
#include "plat/kernel.h"

namespace plat {
namespace {

// FILETIME ticks are 100 ns long, so a millisecond is 10,000 of them.
constexpr std::int64_t kTicksPerSecond = 10'000'000;
// FILETIME values from this one on are refused, as the usual calls refuse them.
constexpr ULONGLONG kFileTimeLimit = 0x8000000000000000ull;

// Rounds towards minus infinity, where plain division rounds towards zero: -1 / 86400 is 0, but
// FloorDiv(-1, 86400) is -1. Moments before 1970 need this to land on the right day.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, so January and February belong to the year before and the leap
  // day comes last. 1970-01-01 becomes year 1969, era 4, year-of-era 369 and day-of-year 306. That
  // is day 135080 of the era, and 4 * 146097 + 135080 - 719468 = 0.
  y -= m <= 2;
  const std::int64_t era = FloorDiv(y, 400);
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The inverse of DaysFromCivil, with the same March-based years and 400-year eras of 146097 days.
void CivilFromDays(std::int64_t z, std::int64_t* y, unsigned* m, unsigned* d) {
  z += 719468;
  const std::int64_t era = FloorDiv(z, 146097);
  const auto doe = static_cast<unsigned>(z - era * 146097);
  // Takes out the leap days before dividing by 365. For day 135080 that is (135080 - 92 + 3 - 0) /
  // 365 = 369.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Month number with March as 0. Day-of-year 306 gives 1532 / 153 = 10, which maps to January,
  // day 1, and the year then goes up by one.
  const unsigned mp = (5 * doy + 2) / 153;
  *d = doy - (153 * mp + 2) / 5 + 1;
  *m = mp < 10 ? mp + 3 : mp - 9;
  *y = static_cast<std::int64_t>(yoe) + era * 400 + (*m <= 2);
}

// 0 = Sunday; 1970-01-01 was a Thursday.
WORD DayOfWeek(std::int64_t daysSince1970) { return static_cast<WORD>(((daysSince1970 % 7) + 11) % 7); }

bool IsLeap(unsigned y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Needs m from 1 to 12, since it indexes the table with m - 1.
unsigned DaysInMonth(unsigned y, unsigned m) {
  static const unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

// The month is checked before DaysInMonth uses it as an index. wDayOfWeek is not looked at, and
// neither conversion back to seconds nor to ticks uses it.
bool ValidSystemTime(const SYSTEMTIME& t) {
  return t.wYear >= 1601 && t.wYear <= 30827 && t.wMonth >= 1 && t.wMonth <= 12 && t.wDay >= 1 &&
         t.wDay <= DaysInMonth(t.wYear, t.wMonth) && t.wHour < 24 && t.wMinute < 60 && t.wSecond < 60 &&
         t.wMilliseconds < 1000;
}

// Seconds since 1970 and the 100 ns ticks within that second.
void SplitFileTime(const FILETIME& fileTime, std::int64_t* seconds, std::int64_t* ticks) {
  *seconds = FileTimeToUnixSeconds(fileTime);
  *ticks = static_cast<std::int64_t>(FileTimeToValue(fileTime) % kTicksPerSecond);
}

// FileTimeFromUnix is given nanoseconds, hence the factor of 100.
FILETIME JoinFileTime(std::int64_t seconds, std::int64_t ticks) { return FileTimeFromUnix(seconds, ticks * 100); }

// Flooring keeps `rest` within 0 to 86399 for negative input too: -1 gives day -1 and rest 86399,
// which is 1969-12-31 23:59:59.
SYSTEMTIME FromUnixSeconds(std::int64_t seconds, unsigned milliseconds) {
  const std::int64_t days = FloorDiv(seconds, 86400);
  const std::int64_t rest = seconds - days * 86400;
  std::int64_t y;
  unsigned m, d;
  CivilFromDays(days, &y, &m, &d);
  SYSTEMTIME t{};
  t.wYear = static_cast<WORD>(y);
  t.wMonth = static_cast<WORD>(m);
  t.wDay = static_cast<WORD>(d);
  t.wDayOfWeek = DayOfWeek(days);
  t.wHour = static_cast<WORD>(rest / 3600);
  t.wMinute = static_cast<WORD>(rest / 60 % 60);
  t.wSecond = static_cast<WORD>(rest % 60);
  t.wMilliseconds = static_cast<WORD>(milliseconds);
  return t;
}

// Expects fields that passed ValidSystemTime. The milliseconds are left out; the caller adds them
// as ticks.
std::int64_t ToUnixSeconds(const SYSTEMTIME& t) {
  return DaysFromCivil(t.wYear, t.wMonth, t.wDay) * 86400 + t.wHour * 3600 + t.wMinute * 60 + t.wSecond;
}

// Offset of local time from UTC at the UTC moment `seconds`.
std::int64_t LocalOffsetAt(std::int64_t seconds) {
  const time_t when = static_cast<time_t>(seconds);
  struct tm local {};
  // A moment the C library can't convert is treated as UTC.
  if (!localtime_r(&when, &local)) return 0;
  return local.tm_gmtoff;
}

}  // namespace

ULONGLONG FileTimeToValue(const FILETIME& fileTime) {
  // The cast comes before the shift, because shifting a 32-bit value by 32 is undefined.
  return (static_cast<ULONGLONG>(fileTime.dwHighDateTime) << 32) | fileTime.dwLowDateTime;
}

FILETIME FileTimeFromValue(ULONGLONG value) {
  return FILETIME{static_cast<DWORD>(value & 0xFFFFFFFFu), static_cast<DWORD>(value >> 32)};
}

// A null or empty format gives an empty string. Buffers of 256, 1024, 4096, 16384 and 65536 bytes
// are tried; a result that is really empty goes through all five and comes back empty.
std::string FormatTime(const char* format, const SYSTEMTIME& time) {
  if (!format || !*format) return {};
  struct tm tm {};
  tm.tm_year = time.wYear - 1900;
  tm.tm_mon = time.wMonth - 1;
  tm.tm_mday = time.wDay;
  tm.tm_hour = time.wHour;
  tm.tm_min = time.wMinute;
  tm.tm_sec = time.wSecond;
  // strftime doesn't work out the weekday or the day of the year from the date, so both are
  // computed here. With a month out of range they stay 0.
  if (time.wMonth >= 1 && time.wMonth <= 12) {
    const std::int64_t days = DaysFromCivil(time.wYear, time.wMonth, time.wDay);
    tm.tm_wday = DayOfWeek(days);
    tm.tm_yday = static_cast<int>(days - DaysFromCivil(time.wYear, 1, 1));
  }
  // Minus one means it isn't known whether daylight saving applies.
  tm.tm_isdst = -1;
  // strftime gives 0 both for "too small" and for an empty result: grow a few times.
  for (std::size_t size = 256; size <= 65536; size *= 4) {
    std::vector<char> buffer(size);
    const std::size_t n = std::strftime(buffer.data(), buffer.size(), format, &tm);
    if (n > 0) return std::string(buffer.data(), n);
  }
  return {};
}

}  // namespace plat

void GetSystemTimeAsFileTime(FILETIME* fileTime) {
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  *fileTime = plat::JoinFileTime(now.tv_sec, now.tv_nsec / 100);
}

void GetSystemTime(SYSTEMTIME* systemTime) {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  FileTimeToSystemTime(&now, systemTime);
}

// The clock reading is shifted by the local offset first and then split as if it were UTC, so the
// fields show local time.
void GetLocalTime(SYSTEMTIME* localTime) {
  FILETIME now, local;
  GetSystemTimeAsFileTime(&now);
  FileTimeToLocalFileTime(&now, &local);
  FileTimeToSystemTime(&local, localTime);
}

BOOL FileTimeToSystemTime(const FILETIME* fileTime, SYSTEMTIME* systemTime) {
  if (!fileTime || !systemTime) return FALSE;
  const ULONGLONG value = plat::FileTimeToValue(*fileTime);
  if (value >= plat::kFileTimeLimit) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::int64_t seconds, ticks;
  // The ticks within the second are cut to whole milliseconds: 1,239,999 ticks give 123 ms.
  plat::SplitFileTime(*fileTime, &seconds, &ticks);
  *systemTime = plat::FromUnixSeconds(seconds, static_cast<unsigned>(ticks / 10'000));
  return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, FILETIME* fileTime) {
  if (!systemTime || !fileTime || !plat::ValidSystemTime(*systemTime)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *fileTime = plat::JoinFileTime(plat::ToUnixSeconds(*systemTime), systemTime->wMilliseconds * 10'000LL);
  return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, FILETIME* localFileTime) {
  if (!fileTime || !localFileTime) return FALSE;
  std::int64_t seconds, ticks;
  plat::SplitFileTime(*fileTime, &seconds, &ticks);
  *localFileTime = plat::JoinFileTime(seconds + plat::LocalOffsetAt(seconds), ticks);
  return TRUE;
}

BOOL LocalFileTimeToFileTime(const FILETIME* localFileTime, FILETIME* fileTime) {
  if (!localFileTime || !fileTime) return FALSE;
  std::int64_t localSeconds, ticks;
  plat::SplitFileTime(*localFileTime, &localSeconds, &ticks);
  // Guess with the offset at the local reading taken as UTC, then correct once
  // with the offset at the guess (enough across a daylight-saving change).
  std::int64_t utc = localSeconds - plat::LocalOffsetAt(localSeconds);
  // Say the offset goes from -5 to -4 hours at 07:00 UTC. Local 04:00 is first looked up as 04:00
  // UTC, giving -5 and a guess of 09:00; the offset there is -4, so the result is 08:00 UTC.
  utc = localSeconds - plat::LocalOffsetAt(utc);
  *fileTime = plat::JoinFileTime(utc, ticks);
  return TRUE;
}

// Compares the full 64-bit values as unsigned numbers. Both pointers must be valid.
LONG CompareFileTime(const FILETIME* first, const FILETIME* second) {
  const ULONGLONG a = plat::FileTimeToValue(*first);
  const ULONGLONG b = plat::FileTimeToValue(*second);
  return a < b ? -1 : (a > b ? 1 : 0);
}
