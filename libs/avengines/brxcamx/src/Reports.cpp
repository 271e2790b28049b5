/*
 * Hands messages to ErrorBoxHook, dropping them while it is null, and holds helpers for frame
 * times, packed string lists and text conversion. Fault lets a test turn the result of a named
 * step into E_FAIL. The armed names form one set shared by the whole process and guarded by a
 * lock; they stay armed until ClearFaults.
 */
#include "Reports.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>
#include <set>

#include "plat/afx.h"
#include "plat/text.h"

namespace brxcamx {

ErrorBoxHookFn ErrorBoxHook = nullptr;

void ReportError(const std::string& text, const char* title, UINT icon) {
  if (!ErrorBoxHook) return;
  ErrorBoxHook(text.c_str(), title ? title : "", icon ? icon : kIconWarning);
}

void ReportHResult(HRESULT code, const std::string& text, const char* title, UINT icon) {
  char errorText[160] = {};
  AMGetErrorText(code, errorText, sizeof errorText);
  char tail[256];
  // Only the low 16 bits are shown: E_FAIL, 0x80004005, appears as 0x4005.
  std::snprintf(tail, sizeof tail, "ErrCode : 0x%04X\nErrText : %s", unsigned(code) & 0xFFFFu, errorText);
  ReportError(text + "\n\n" + tail, title, icon);
}

int FrameworkBox(const std::string& text, UINT type) { return AfxMessageBox(text.c_str(), type); }

// Works in hundredths of a 100 ns unit and truncates twice: a rate of 30 gives 33333333, then
// 333333. Rates that are zero, negative or NaN keep the previous duration, and so do those too low
// for 32 bits, such as 0.4, which would need 2500000000.
REFERENCE_TIME FrameDuration(double rate, REFERENCE_TIME previous) {
  if (!(rate > 0)) return previous;
  const double scaled = 10000000.0 / rate * 100;
  if (!(scaled < double(std::numeric_limits<std::int32_t>::max()))) return previous;
  const auto n = static_cast<std::int32_t>(scaled);
  return static_cast<REFERENCE_TIME>(static_cast<std::int32_t>(n * 0.01));
}

int WriteEntries(char* out, std::size_t capacity, const std::vector<std::string>& entries) {
  if (!out || capacity == 0) return 0;
  std::size_t used = 0;
  int written = 0;
  for (const std::string& entry : entries) {
    // Entries are packed without separators, with one byte kept for the terminator. For "abc",
    // "def" and "gh" a capacity of 8 stops before the third, as 6 + 2 + 1 is 9, and 2 is returned.
    if (used + entry.size() + 1 > capacity) break;
    std::memcpy(out + used, entry.data(), entry.size());
    used += entry.size();
    ++written;
  }
  out[used] = '\0';
  return written;
}

// ---------------------------------------------------------------- CCharCode

const WCHAR* CCharCode::ToWide(const char* ansi) {
  // The returned text belongs to this object and lasts until clear(), so a second conversion in
  // the same direction is refused, not allowed to replace it.
  if (wide_) {
    FrameworkBox("CCharCode: you should call clear() before subsequent same conversion");
    return nullptr;
  }
  const std::string_view text = ansi ? ansi : "";
  // Room for twice the bytes plus two characters, zero-filled.
  wide_ = new std::u16string(text.size() * 2 + 2, u'\0');
  const std::u16string converted = plat::Utf8ToUtf16(text);
  std::memcpy(wide_->data(), converted.data(), converted.size() * sizeof(char16_t));
  return reinterpret_cast<const WCHAR*>(wide_->c_str());
}

const char* CCharCode::ToAnsi(const WCHAR* wide) {
  if (ansi_) {
    FrameworkBox("CCharCode: you should call clear() before subsequent same conversion");
    return nullptr;
  }
  if (!wide) {
    FrameworkBox("CCharCode: Invalid parameter");
    return nullptr;
  }
  ansi_ = new std::string(plat::Utf16ToUtf8(reinterpret_cast<const char16_t*>(wide)));
  return ansi_->c_str();
}

void CCharCode::clear() {
  delete wide_;
  wide_ = nullptr;
  delete ansi_;
  ansi_ = nullptr;
}

// ---------------------------------------------------------------- faults

namespace {
std::mutex g_faultLock;
std::set<std::string>& Armed() {
  static std::set<std::string> steps;
  return steps;
}
}  // namespace

// The real call has already run when its result arrives here, so an armed step keeps its side
// effects and the caller must release what it produced.
HRESULT Fault(const char* step, HRESULT hr) {
  std::lock_guard lock(g_faultLock);
  return Armed().count(step) ? E_FAIL : hr;
}

}  // namespace brxcamx

namespace brxcamx::test {
void FailStep(const char* step) {
  std::lock_guard lock(g_faultLock);
  Armed().insert(step);
}
void ClearFaults() {
  std::lock_guard lock(g_faultLock);
  Armed().clear();
}
}  // namespace brxcamx::test
