// How brxcamx tells of failures, and the small value rules every part of the
// library shares: error boxes through the hook that RPL_Initialize installs,
// boxes shown at any time, the frame period of a rate, and writing lists into
// callers' buffers that come without a size.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "plat/dshow.h"
#include "plat/win.h"

namespace brxcamx {

// Shows an error box (text, title, icon). Null until RPL_Initialize; while
// null, ReportError and ReportHResult are silent.
using ErrorBoxHookFn = void (*)(const char* text, const char* title, UINT icon);
extern ErrorBoxHookFn ErrorBoxHook;

inline constexpr UINT kIconError = MB_ICONHAND;               // 16
inline constexpr UINT kIconWarning = MB_ICONEXCLAMATION;      // 48
inline constexpr UINT kIconInformation = MB_ICONASTERISK;     // 64

// Through the hook; icon 0 means 48.
void ReportError(const std::string& text, const char* title, UINT icon);
// text + "\n\n" + "ErrCode : 0x%04X\nErrText : %s" (low 16 bits, the layer's error text).
void ReportHResult(HRESULT code, const std::string& text, const char* title, UINT icon);
// A framework message box, shown before RPL_Initialize too.
int FrameworkBox(const std::string& text, UINT type = MB_OK);
// A message box of the manager window (or of no window when there is none).
int ManagerBox(const std::string& text, const char* caption = nullptr, UINT type = MB_OK);

// The frame period in 100-ns units of `rate` frames per second. Rates whose
// period does not fit the 32-bit step (under about 0.47, zero, negative, not a
// number) keep `previous`.
REFERENCE_TIME FrameDuration(double rate, REFERENCE_TIME previous);

// Writes whole entries into `out` (capacity bytes with the terminator); each
// entry is written as given. Returns the number written. A null `out` writes nothing.
int WriteEntries(char* out, std::size_t capacity, const std::vector<std::string>& entries);

// Buffer sizes the callers pass (their texts come without a size).
inline constexpr std::size_t kDeviceListBytes = 1024;
inline constexpr std::size_t kFormatListBytes = 4096;
inline constexpr std::size_t kDialogListBytes = 100;

// Conversions between the process's ANSI text (UTF-8 here) and wide text, one
// buffer per direction; a second conversion in a direction whose buffer is
// still held is refused with a box until clear().
class CCharCode {
 public:
  CCharCode() = default;
  ~CCharCode() { clear(); }
  CCharCode(const CCharCode&) = delete;
  CCharCode& operator=(const CCharCode&) = delete;
  const WCHAR* ToWide(const char* ansi);
  const char* ToAnsi(const WCHAR* wide);
  void clear();

 private:
  std::u16string* wide_ = nullptr;
  std::string* ansi_ = nullptr;
};

// Steps a test can make fail, to reach the failure paths that synthetic
// devices never take. Fault(step, hr) answers E_FAIL for an armed step, else hr.
HRESULT Fault(const char* step, HRESULT hr);

}  // namespace brxcamx

// The test side of Fault: arm a step by name, or clear them all.
namespace brxcamx::test {
void FailStep(const char* step);
void ClearFaults();
}  // namespace brxcamx::test
