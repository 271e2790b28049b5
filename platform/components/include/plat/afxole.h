// The framework's component pieces: starting the component core for the
// application's thread, hosting controls, and the dispatch driver that calls
// a component by dispatch id.
//
// Argument lists are byte strings of variant types (VTS_ ...), the C
// arguments following in the same order: VTS_I2/VTS_I4/VTS_BOOL/VTS_UI1 take
// an int (short, LONG, BOOL, BYTE), VTS_R8 and VTS_DATE a double, VTS_BSTR a
// UTF-8 text (const char*, sent as a BSTR), VTS_DISPATCH an IDispatch*,
// VTS_UNKNOWN an IUnknown*, VTS_VARIANT a const VARIANT*. Results: VT_EMPTY
// none; VT_I2 short*, VT_I4 LONG*, VT_BOOL BOOL*, VT_UI1 BYTE*, VT_R8 and
// VT_DATE double*, VT_BSTR CString*, VT_DISPATCH IDispatch** (with a
// reference), VT_VARIANT VARIANT*.
//
// A call that fails throws plat::ComError with the component's code, source
// and description (its EXCEPINFO when it raised one); a module that calls
// through the driver catches it before its own boundary.
#pragma once

#include "plat/com.h"
#include "plat/cstring.h"

using SCODE = HRESULT;

#define VTS_NONE ""
#define VTS_I2 "\x02"
#define VTS_I4 "\x03"
#define VTS_R8 "\x05"
#define VTS_DATE "\x07"
#define VTS_BSTR "\x08"
#define VTS_DISPATCH "\x09"
#define VTS_BOOL "\x0B"
#define VTS_VARIANT "\x0C"
#define VTS_UNKNOWN "\x0D"
#define VTS_UI1 "\x11"

// Initialises the component core for the calling thread (the application's
// main thread); TRUE when it is ready.
BOOL AfxOleInit();
namespace plat {
// Tests of a program's start: AfxOleInit fails while this is set.
void FailOleInitForTest(bool fail);
}  // namespace plat
// Declares that the application hosts controls; nothing more is needed here.
void AfxEnableControlContainer();

class COleException {
 public:
  SCODE m_sc = S_OK;
};

class COleDispatchDriver {
 public:
  COleDispatchDriver() = default;
  explicit COleDispatchDriver(LPDISPATCH dispatch, BOOL autoRelease = TRUE)
      : m_lpDispatch(dispatch), m_bAutoRelease(autoRelease) {}
  COleDispatchDriver(const COleDispatchDriver&) = delete;
  COleDispatchDriver& operator=(const COleDispatchDriver&) = delete;
  ~COleDispatchDriver() { ReleaseDispatch(); }

  // Creates the component and holds its IDispatch. FALSE on failure (the
  // code in *error when given).
  BOOL CreateDispatch(LPCTSTR progId, COleException* error = nullptr);
  BOOL CreateDispatch(REFCLSID clsid, COleException* error = nullptr);
  void AttachDispatch(LPDISPATCH dispatch, BOOL autoRelease = TRUE);
  LPDISPATCH DetachDispatch();
  // Releases the held interface (when auto-release) and forgets it.
  void ReleaseDispatch();

  void InvokeHelper(DISPID id, WORD flags, VARTYPE resultType, void* result, const BYTE* parameterTypes, ...);
  void InvokeHelperV(DISPID id, WORD flags, VARTYPE resultType, void* result, const BYTE* parameterTypes,
                     va_list arguments);
  // `type` is a VARTYPE passed as unsigned int: the last named parameter of a
  // variadic function must not be a type that is promoted (va_start).
  void SetProperty(DISPID id, unsigned int type, ...);
  void GetProperty(DISPID id, VARTYPE type, void* result) const;

  LPDISPATCH m_lpDispatch = nullptr;
  BOOL m_bAutoRelease = TRUE;
};
