// Values of the component core: GUID texts, BSTRs, VARIANTs and their
// conversions, dates, and the texts of the result codes this layer knows.
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "plat/com.h"
#include "plat/kernel.h"
#include "plat/text.h"

// ---------------------------------------------------------------------------
// GUIDs

namespace plat {

// The result is 38 characters, upper case and in braces, which with the closing zero fits the 40
// bytes. GuidFromString reads it back.
std::string GuidToString(REFGUID guid) {
  char text[40];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", guid.Data1, guid.Data2,
                guid.Data3, guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5],
                guid.Data4[6], guid.Data4[7]);
  return text;
}

// Accepts both letter cases but no missing braces or blanks. The result is assembled apart, so
// guid keeps its old value when the text is refused.
bool GuidFromString(std::string_view text, GUID* guid) {
  // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}: 38 characters, dashes at fixed places.
  if (text.size() != 38 || text.front() != '{' || text.back() != '}') return false;
  unsigned long long digits[32];
  int count = 0;
  for (size_t i = 1; i < 37; ++i) {
    const char c = text[i];
    if (i == 9 || i == 14 || i == 19 || i == 24) {
      if (c != '-') return false;
      continue;
    }
    int value;
    if (c >= '0' && c <= '9') value = c - '0';
    else if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
    else return false;
    digits[count++] = static_cast<unsigned long long>(value);
  }
  // Joins n hexadecimal digits, starting at the given one, into a number: the digits 1 and A give
  // 1 * 16 + 10 = 26. The dashes were dropped above, so positions count digits alone, 0 to 31.
  auto number = [&](int from, int n) {
    unsigned long long v = 0;
    for (int i = 0; i < n; ++i) v = v * 16 + digits[from + i];
    return v;
  };
  GUID out;
  out.Data1 = static_cast<DWORD>(number(0, 8));
  out.Data2 = static_cast<WORD>(number(8, 4));
  out.Data3 = static_cast<WORD>(number(12, 4));
  // Byte i comes from digits 16 + 2i and 17 + 2i, so the last two dashed groups are read as one
  // run of eight bytes.
  for (int i = 0; i < 8; ++i) out.Data4[i] = static_cast<BYTE>(number(16 + 2 * i, 2));
  *guid = out;
  return true;
}

}  // namespace plat

// Returns the units written with the closing zero, 39 here, or 0 when the buffer is missing or too
// small; nothing is written then.
int StringFromGUID2(REFGUID guid, LPOLESTR text, int chars) {
  const std::u16string wide = plat::Utf8ToUtf16(plat::GuidToString(guid));
  if (!text || chars < static_cast<int>(wide.size()) + 1) return 0;
  std::memcpy(text, wide.c_str(), (wide.size() + 1) * sizeof(WCHAR));
  return static_cast<int>(wide.size()) + 1;
}

HRESULT CLSIDFromString(LPCOLESTR text, LPCLSID clsid) {
  if (!text || !clsid) return E_INVALIDARG;
  return plat::GuidFromString(plat::Utf16ToUtf8(text), clsid) ? S_OK : CO_E_CLASSSTRING;
}

HRESULT IIDFromString(LPCOLESTR text, IID* iid) { return CLSIDFromString(text, iid); }

// ---------------------------------------------------------------------------
// Result code texts

namespace plat {

// Texts exist for the codes listed here; another code gives an empty string, which the caller has
// to handle.
std::string ComErrorText(HRESULT code) {
  struct Known {
    HRESULT code;
    const char* text;
  };
  static const Known kTexts[] = {
      {S_OK, "The operation completed successfully."},
      {E_NOTIMPL, "Not implemented"},
      {E_NOINTERFACE, "No such interface supported"},
      {E_POINTER, "Invalid pointer"},
      {E_ABORT, "Operation aborted"},
      {E_FAIL, "Unspecified error"},
      {E_UNEXPECTED, "Catastrophic failure"},
      {E_HANDLE, "The handle is invalid."},
      {E_OUTOFMEMORY, "Not enough memory resources are available to complete this operation."},
      {E_INVALIDARG, "The parameter is incorrect."},
      {DISP_E_UNKNOWNINTERFACE, "Unknown interface."},
      {DISP_E_MEMBERNOTFOUND, "Member not found."},
      {DISP_E_PARAMNOTFOUND, "Parameter not found."},
      {DISP_E_TYPEMISMATCH, "Type mismatch."},
      {DISP_E_UNKNOWNNAME, "Unknown name."},
      {DISP_E_NONAMEDARGS, "No named arguments."},
      {DISP_E_BADVARTYPE, "Bad variable type."},
      {DISP_E_EXCEPTION, "Exception occurred."},
      {DISP_E_OVERFLOW, "Out of present range."},
      {DISP_E_BADINDEX, "Invalid index."},
      {DISP_E_BADPARAMCOUNT, "Invalid number of parameters."},
      {DISP_E_PARAMNOTOPTIONAL, "Parameter not optional."},
      {CLASS_E_NOAGGREGATION, "Class does not support aggregation (or class object is remote)"},
      {CLASS_E_CLASSNOTAVAILABLE, "ClassFactory cannot supply requested class"},
      {REGDB_E_CLASSNOTREG, "Class not registered"},
      {CO_E_NOTINITIALIZED, "CoInitialize has not been called."},
      {CO_E_CLASSSTRING, "Invalid class string"},
      {CO_E_DLLNOTFOUND, "DLL for class not found"},
      {CO_E_ERRORINDLL, "Error in the DLL"},
  };
  for (const Known& known : kTexts)
    if (known.code == code) return known.text;
  return "";
}

}  // namespace plat

// ---------------------------------------------------------------------------
// BSTR

namespace {

// The block: 4 bytes of length, the units, two zero bytes.
BSTR AllocateBstr(const void* bytes, UINT byteCount) {
  // Keeps the block size, with the length field and terminator added, within 31 bits.
  if (byteCount > 0x7FFFFFF0u) return nullptr;
  auto* block = static_cast<BYTE*>(std::malloc(sizeof(DWORD) + byteCount + 2 * sizeof(WCHAR)));
  if (!block) return nullptr;
  const DWORD length = byteCount;
  std::memcpy(block, &length, sizeof length);
  BYTE* text = block + sizeof(DWORD);
  if (bytes) std::memcpy(text, bytes, byteCount);
  else std::memset(text, 0, byteCount);
  // Zero terminator (and one more byte for an odd byte count).
  std::memset(text + byteCount, 0, 2 * sizeof(WCHAR));
  // The pointer handed out lies just past the length field. It reads as an ordinary
  // zero-terminated string, but must go back through SysFreeString and not straight to free.
  return reinterpret_cast<BSTR>(text);
}

}  // namespace

BSTR SysAllocString(const OLECHAR* text) {
  if (!text) return nullptr;
  return SysAllocStringLen(text, static_cast<UINT>(lstrlenW(text)));
}

// Null text with a count gives a zero-filled string of that length for the caller to fill. The
// limit keeps the doubling to bytes from overflowing 32 bits.
BSTR SysAllocStringLen(const OLECHAR* text, UINT units) {
  if (units > 0x3FFFFFF0u) return nullptr;
  return AllocateBstr(text, units * static_cast<UINT>(sizeof(WCHAR)));
}

BSTR SysAllocStringByteLen(LPCSTR bytes, UINT byteCount) { return AllocateBstr(bytes, byteCount); }

void SysFreeString(BSTR text) {
  // Steps back over the length field to the address malloc returned.
  if (text) std::free(reinterpret_cast<BYTE*>(text) - sizeof(DWORD));
}

UINT SysStringByteLen(BSTR text) {
  if (!text) return 0;
  DWORD length;
  std::memcpy(&length, reinterpret_cast<BYTE*>(text) - sizeof(DWORD), sizeof length);
  return length;
}

// An odd byte count, possible through SysAllocStringByteLen, rounds down: 5 bytes are 2 units.
UINT SysStringLen(BSTR text) { return SysStringByteLen(text) / static_cast<UINT>(sizeof(WCHAR)); }

namespace plat {

// Empty text gives an empty BSTR and not null, so null from here means that allocation failed.
BSTR BstrFromUtf8(std::string_view text) {
  const std::u16string wide = Utf8ToUtf16(text);
  return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

// Goes by the stored length, so zeros inside the string don't cut it short. Null reads as empty
// text.
std::string Utf8FromBstr(BSTR text) {
  if (!text) return "";
  return Utf16ToUtf8(std::u16string_view(text, SysStringLen(text)));
}

}  // namespace plat

// ---------------------------------------------------------------------------
// Arrays

SAFEARRAY* SafeArrayCreateVector(VARTYPE type, LONG lowerBound, ULONG elements) {
  // Byte arrays starting at index 0 are the one kind supported; the copying and clearing of
  // variants rely on that.
  if (type != VT_UI1 || lowerBound != 0) return nullptr;
  auto* array = new (std::nothrow) SAFEARRAY{1, elements, nullptr};
  if (!array) return nullptr;
  // At least one byte is requested so that an empty array also has a data pointer and null can
  // mean failure. The contents start as zeros.
  array->pvData = std::calloc(elements ? elements : 1, 1);
  if (!array->pvData) {
    delete array;
    return nullptr;
  }
  return array;
}

HRESULT SafeArrayDestroy(SAFEARRAY* array) {
  if (!array) return S_OK;
  std::free(array->pvData);
  delete array;
  return S_OK;
}

// ---------------------------------------------------------------------------
// Dates: DATE 0 is 1899-12-30 00:00.

namespace {

constexpr double kSecondsPerDay = 86400.0;

// Days from 1970-01-01 to the civil date (proleptic Gregorian).
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
  // Years are counted from March here, so January and February belong to the year before. That
  // puts the leap day at the end of the year, where it doesn't shift the other months.
  y -= m <= 2;
  // Rounds down for negative years as well: -1 gives (-1 - 399) / 400 = -1, so yoe stays within 0
  // to 399.
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Days since 1 March. The fraction 153 / 5 reproduces the pattern of 31 and 30 day months: 1
  // April has month index 1, and (153 + 2) / 5 = 31.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 400 years have 146097 days, and 719468 is the distance from 0000-03-01 to 1970-01-01. For
  // 1970-01-01 era is 4 and doe is 135080, so 584388 + 135080 - 719468 = 0.
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

// The inverse of DaysFromCivil, in the same eras and March-based years; the year is moved on again
// at the end for January and February.
void CivilFromDays(long long z, int* year, int* month, int* day) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes the leap days out of the day number before dividing by 365. Otherwise the last days of
  // later years in the era would land in the next year.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long y = static_cast<long long>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  *day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  *month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *year = static_cast<int>(y + (*month <= 2));
}

// Comes to -25569. Adding it turns a DATE day number into days since 1970, and subtracting it does
// the reverse.
const long long kDaysTo1899_12_30 = DaysFromCivil(1899, 12, 30);

bool IsLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month indexes the table, so it must be 1 to 12; SystemTimeToVariantTime tests it earlier in
// the same condition.
int DaysInMonth(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

}  // namespace

INT VariantTimeToSystemTime(DATE time, SYSTEMTIME* systemTime) {
  // The range runs from 0100-01-01 to 9999-12-31. The upper fraction .99999 is 86399.136 seconds,
  // which rounds to 23:59:59, so the rounding below can't spill into the year 10000.
  if (!systemTime || !std::isfinite(time) || time < -657434.0 || time > 2958465.99999) return FALSE;
  // Whole seconds since 1899-12-30, rounded to the nearest second.
  const long long seconds = std::llround(time * kSecondsPerDay);
  long long days = seconds / 86400;
  long long rest = seconds % 86400;
  // Division truncates toward zero, so times before day 0 need a borrowed day. For -0.25 the
  // remainder -21600 becomes 64800 and the day -1: 1899-12-29 18:00.
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  int year, month, day;
  CivilFromDays(days + kDaysTo1899_12_30, &year, &month, &day);
  systemTime->wYear = static_cast<WORD>(year);
  systemTime->wMonth = static_cast<WORD>(month);
  systemTime->wDay = static_cast<WORD>(day);
  // Adding 11, which is 4 for Thursday plus 7, keeps the sum positive for days before 1970: day -1
  // gives 10 % 7 = 3, Wednesday.
  systemTime->wDayOfWeek = static_cast<WORD>(((days + kDaysTo1899_12_30) % 7 + 11) % 7);  // 1970-01-01 was a Thursday
  systemTime->wHour = static_cast<WORD>(rest / 3600);
  systemTime->wMinute = static_cast<WORD>(rest / 60 % 60);
  systemTime->wSecond = static_cast<WORD>(rest % 60);
  systemTime->wMilliseconds = 0;
  return TRUE;
}

// Milliseconds and the day of the week are ignored. The time of day is added as a fraction of a
// day, so 1900-01-01 06:00 becomes 2.25.
INT SystemTimeToVariantTime(const SYSTEMTIME* t, DATE* time) {
  if (!t || !time || t->wYear < 100 || t->wYear > 9999 || t->wMonth < 1 || t->wMonth > 12 || t->wDay < 1 ||
      t->wDay > DaysInMonth(t->wYear, t->wMonth) || t->wHour > 23 || t->wMinute > 59 || t->wSecond > 59)
    return FALSE;
  const long long days = DaysFromCivil(t->wYear, t->wMonth, t->wDay) - kDaysTo1899_12_30;
  const double seconds = t->wHour * 3600.0 + t->wMinute * 60.0 + t->wSecond;
  *time = static_cast<double>(days) + seconds / kSecondsPerDay;
  return TRUE;
}

// ---------------------------------------------------------------------------
// VARIANT

void VariantInit(VARIANT* value) {
  if (!value) return;
  // Overwrites the old contents without releasing them, so it is meant for fresh memory. A value
  // that may own something goes through VariantClear.
  std::memset(value, 0, sizeof *value);
  value->vt = VT_EMPTY;
}

// Releases what the type tag says the value owns and leaves it VT_EMPTY, so clearing it a second
// time does nothing more.
HRESULT VariantClear(VARIANT* value) {
  if (!value) return E_INVALIDARG;
  switch (value->vt) {
    case VT_BSTR: SysFreeString(value->bstrVal); break;
    case VT_DISPATCH:
      if (value->pdispVal) value->pdispVal->Release();
      break;
    case VT_UNKNOWN:
      if (value->punkVal) value->punkVal->Release();
      break;
    case VT_ARRAY | VT_UI1: SafeArrayDestroy(value->parray); break;
    default: break;
  }
  VariantInit(value);
  return S_OK;
}

// Makes an independent copy: strings and byte arrays are duplicated, and objects gain a reference.
HRESULT VariantCopy(VARIANT* destination, const VARIANT* source) {
  if (!destination || !source) return E_INVALIDARG;
  if (destination == source) return S_OK;
  VARIANT copy = *source;
  switch (source->vt) {
    case VT_BSTR:
      if (source->bstrVal) {
        // Copied by bytes and not by units, so an odd length and zeros inside the string survive.
        copy.bstrVal = SysAllocStringByteLen(reinterpret_cast<LPCSTR>(source->bstrVal), SysStringByteLen(source->bstrVal));
        if (!copy.bstrVal) return E_OUTOFMEMORY;
      }
      break;
    case VT_DISPATCH:
      if (copy.pdispVal) copy.pdispVal->AddRef();
      break;
    case VT_UNKNOWN:
      if (copy.punkVal) copy.punkVal->AddRef();
      break;
    case VT_ARRAY | VT_UI1:
      if (source->parray) {
        copy.parray = SafeArrayCreateVector(VT_UI1, 0, source->parray->cElements);
        if (!copy.parray) return E_OUTOFMEMORY;
        std::memcpy(copy.parray->pvData, source->parray->pvData, source->parray->cElements);
      }
      break;
    default: break;
  }
  // Comes after everything that can fail, so destination keeps its value on an error. The new
  // reference is also taken by now, so an object held by destination alone survives being copied
  // over itself.
  VariantClear(destination);
  *destination = copy;
  return S_OK;
}

namespace {

// A number as the conversions see it.
bool ToDouble(const VARIANT& v, double* out) {
  switch (v.vt) {
    case VT_EMPTY: *out = 0; return true;
    case VT_I2: *out = v.iVal; return true;
    case VT_I4: *out = v.lVal; return true;
    case VT_I8: *out = static_cast<double>(v.llVal); return true;
    case VT_UI1: *out = v.bVal; return true;
    case VT_R4: *out = v.fltVal; return true;
    case VT_R8: *out = v.dblVal; return true;
    case VT_DATE: *out = v.date; return true;
    // True counts as -1, the value of VARIANT_TRUE, and not as 1.
    case VT_BOOL: *out = v.boolVal ? -1 : 0; return true;
    default: return false;
  }
}

// Fifteen significant digits, never in the program's locale ("2.5", "1E+20").
std::string NumberText(double value) {
  // Fifteen digits hide the noise of binary fractions: 0.1 + 0.2 is written as "0.3".
  char text[64];
  const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 15).ptr;
  std::string out(text, end);
  for (char& c : out)
    if (c == 'e') c = 'E';
  return out;
}

// Leaves the time out at midnight: 2.0 gives "1900-01-01" and 2.25 gives "1900-01-01 06:00:00". An
// empty result means the date is out of range, which ToText reports as an overflow.
std::string DateText(DATE date) {
  SYSTEMTIME t;
  if (!VariantTimeToSystemTime(date, &t)) return "";
  char text[64];
  if (t.wHour == 0 && t.wMinute == 0 && t.wSecond == 0)
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", t.wYear, t.wMonth, t.wDay);
  else
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                  t.wSecond);
  return text;
}

HRESULT ToText(const VARIANT& v, std::string* out) {
  switch (v.vt) {
    case VT_EMPTY: *out = ""; return S_OK;
    case VT_BSTR: *out = plat::Utf8FromBstr(v.bstrVal); return S_OK;
    case VT_BOOL: *out = v.boolVal ? "True" : "False"; return S_OK;
    case VT_DATE:
      *out = DateText(v.date);
      return out->empty() ? DISP_E_OVERFLOW : S_OK;
    // Written straight from the integer, since a trip through double and fifteen digits would
    // change large values.
    case VT_I8: *out = std::to_string(v.llVal); return S_OK;
    default: {
      double number;
      if (!ToDouble(v, &number)) return DISP_E_TYPEMISMATCH;
      *out = NumberText(number);
      return S_OK;
    }
  }
}

// "2010-08-03 07:23:09", "2010-08-03" or "2010/08/03 07:23:09".
bool ParseDate(const std::string& text, DATE* out) {
  SYSTEMTIME t{};
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  char sep1 = 0, sep2 = 0;
  int used = 0;
  // %n stores the characters read but does not add to the count, so a full match gives 5. It marks
  // where an optional time begins.
  const int n = std::sscanf(text.c_str(), "%d%c%d%c%d%n", &year, &sep1, &month, &sep2, &day, &used);
  if (n != 5 || sep1 != sep2 || (sep1 != '-' && sep1 != '/')) return false;
  const char* rest = text.c_str() + used;
  if (*rest) {
    int more = 0;
    // The leading blank in the format matches zero or more blanks. The test of rest[more] refuses
    // text after the seconds.
    if (std::sscanf(rest, " %d:%d:%d%n", &hour, &minute, &second, &more) != 3 || rest[more]) return false;
  }
  t.wYear = static_cast<WORD>(year);
  t.wMonth = static_cast<WORD>(month);
  t.wDay = static_cast<WORD>(day);
  t.wHour = static_cast<WORD>(hour);
  t.wMinute = static_cast<WORD>(minute);
  t.wSecond = static_cast<WORD>(second);
  if (year < 100 || year > 9999 || month < 1 || hour < 0 || minute < 0 || second < 0) return false;
  return SystemTimeToVariantTime(&t, out) != FALSE;
}

// A number in the C locale, blanks around it allowed.
HRESULT ParseNumber(const std::string& text, double* out) {
  const char* begin = text.c_str();
  const char* end = begin + text.size();
  while (begin < end && *begin == ' ') ++begin;
  while (end > begin && end[-1] == ' ') --end;
  // from_chars does not take a plus sign, so it is skipped by hand.
  if (begin < end && *begin == '+') ++begin;
  if (begin == end) return DISP_E_TYPEMISMATCH;
  double value = 0;
  const auto [stop, error] = std::from_chars(begin, end, value);
  if (error == std::errc::result_out_of_range) return DISP_E_OVERFLOW;
  // The whole text must be used up, so "12abc" is a type mismatch and not 12.
  if (error != std::errc() || stop != end) return DISP_E_TYPEMISMATCH;
  // from_chars also reads "inf" and "nan"; neither may come out of here as a number.
  if (!std::isfinite(value)) return DISP_E_OVERFLOW;
  *out = value;
  return S_OK;
}

// The words that ToText writes for a boolean are read back as -1 and 0, so a boolean survives the
// way through text. Other text must be a number.
HRESULT ToNumber(const VARIANT& v, double* out) {
  if (v.vt == VT_BSTR) {
    const std::string text = plat::Utf8FromBstr(v.bstrVal);
    if (plat::EqualsNoCase(text, "True")) {
      *out = -1;
      return S_OK;
    }
    if (plat::EqualsNoCase(text, "False")) {
      *out = 0;
      return S_OK;
    }
    return ParseNumber(text, out);
  }
  return ToDouble(v, out) ? S_OK : DISP_E_TYPEMISMATCH;
}

// Integers round half to even, as the variant conversions do.
HRESULT ToInteger(double value, double low, double high, long long* out) {
  // In the default rounding mode 2.5 becomes 2 and 3.5 becomes 4. Limits apply after rounding: for
  // a byte, 255.4 passes as 255, while 255.5 becomes 256 and overflows.
  const double rounded = std::nearbyint(value);
  // Written as a negation so that NaN, for which both comparisons are false, is refused as well.
  // The test must precede the cast, which is undefined for values that don't fit.
  if (!(rounded >= low && rounded <= high)) return DISP_E_OVERFLOW;
  *out = static_cast<long long>(rounded);
  return S_OK;
}

}  // namespace

// Builds the converted value apart and replaces destination at the end. So source and destination
// may be the same variant, and a failed conversion leaves destination as it was.
HRESULT VariantChangeType(VARIANT* destination, const VARIANT* source, USHORT, VARTYPE type) {
  if (!destination || !source) return E_INVALIDARG;
  if (source->vt == type) return VariantCopy(destination, source);
  if (source->vt == VT_NULL || (source->vt & VT_ARRAY) || source->vt == VT_DISPATCH || source->vt == VT_UNKNOWN)
    return DISP_E_TYPEMISMATCH;
  VARIANT result;
  VariantInit(&result);
  result.vt = type;
  switch (type) {
    case VT_EMPTY: break;
    case VT_NULL: break;
    case VT_BSTR: {
      std::string text;
      const HRESULT hr = ToText(*source, &text);
      if (FAILED(hr)) return hr;
      result.bstrVal = plat::BstrFromUtf8(text);
      if (!result.bstrVal) return E_OUTOFMEMORY;
      break;
    }
    case VT_DATE: {
      // Text is tried as a date first and then as a plain day number, so "1900-01-01" and "2" give
      // the same DATE.
      if (source->vt == VT_BSTR) {
        if (!ParseDate(plat::Utf8FromBstr(source->bstrVal), &result.date)) {
          double number;
          if (FAILED(ParseNumber(plat::Utf8FromBstr(source->bstrVal), &number))) return DISP_E_TYPEMISMATCH;
          result.date = number;
        }
        break;
      }
      double number;
      if (!ToDouble(*source, &number)) return DISP_E_TYPEMISMATCH;
      result.date = number;
      break;
    }
    case VT_BOOL: {
      double number;
      const HRESULT hr = ToNumber(*source, &number);
      if (FAILED(hr)) return hr;
      // Whatever is not zero becomes VARIANT_TRUE, so 5 turned into a boolean and back into a
      // number is -1.
      result.boolVal = number != 0 ? VARIANT_TRUE : VARIANT_FALSE;
      break;
    }
    case VT_R8:
    case VT_R4: {
      double number;
      const HRESULT hr = ToNumber(*source, &number);
      if (FAILED(hr)) return hr;
      if (type == VT_R8) result.dblVal = number;
      else result.fltVal = static_cast<FLOAT>(number);
      break;
    }
    case VT_I2:
    case VT_I4:
    case VT_I8:
    case VT_UI1: {
      double number;
      HRESULT hr = ToNumber(*source, &number);
      if (FAILED(hr)) return hr;
      // Each target type brings its own limits to ToInteger. Those for VT_I8 lie a little inside
      // the true range, because the largest 64-bit integer has no exact double and would round up
      // past the end.
      long long integer = 0;
      if (type == VT_I2) hr = ToInteger(number, SHRT_MIN, SHRT_MAX, &integer);
      else if (type == VT_I4) hr = ToInteger(number, INT32_MIN, INT32_MAX, &integer);
      else if (type == VT_UI1) hr = ToInteger(number, 0, 255, &integer);
      else hr = ToInteger(number, -9.2e18, 9.2e18, &integer);
      if (FAILED(hr)) return hr;
      if (type == VT_I2) result.iVal = static_cast<SHORT>(integer);
      else if (type == VT_I4) result.lVal = static_cast<LONG>(integer);
      else if (type == VT_UI1) result.bVal = static_cast<BYTE>(integer);
      else result.llVal = integer;
      break;
    }
    default: return DISP_E_BADVARTYPE;
  }
  // Until here source may still have been in use through the same variant. The plain copy that
  // follows hands over ownership of a new string, so result must not be cleared.
  VariantClear(destination);
  *destination = result;
  return S_OK;
}
