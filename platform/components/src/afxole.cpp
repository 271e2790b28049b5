// AfxOleInit, AfxEnableControlContainer and COleDispatchDriver.
#include "plat/afxole.h"

#include <atomic>
#include <cstdarg>
#include <vector>

namespace {
std::atomic<bool> g_failOleInit{false};
}  // namespace

void plat::FailOleInitForTest(bool fail) { g_failOleInit = fail; }

BOOL AfxOleInit() { return !g_failOleInit && SUCCEEDED(OleInitialize(nullptr)); }

void AfxEnableControlContainer() {}

namespace {

constexpr char kDriverSource[] = "COleDispatchDriver";

BOOL Fail(COleException* error, HRESULT code) {
  if (error) error->m_sc = code;
  return FALSE;
}

// Takes the next C argument of `type` off the list into `value`.
void ReadArgument(VARTYPE type, va_list& arguments, VARIANT* value) {
  VariantInit(value);
  value->vt = type;
  switch (type) {
    case VT_I2: value->iVal = static_cast<SHORT>(va_arg(arguments, int)); break;
    case VT_I4: value->lVal = static_cast<LONG>(va_arg(arguments, int)); break;
    case VT_UI1: value->bVal = static_cast<BYTE>(va_arg(arguments, int)); break;
    case VT_BOOL: value->boolVal = va_arg(arguments, int) ? VARIANT_TRUE : VARIANT_FALSE; break;
    case VT_R8: value->dblVal = va_arg(arguments, double); break;
    case VT_DATE: value->date = va_arg(arguments, double); break;
    case VT_BSTR: {
      const char* text = va_arg(arguments, const char*);
      value->bstrVal = plat::BstrFromUtf8(text ? text : "");
      break;
    }
    case VT_DISPATCH:
      value->pdispVal = va_arg(arguments, IDispatch*);
      if (value->pdispVal) value->pdispVal->AddRef();
      break;
    case VT_UNKNOWN:
      value->punkVal = va_arg(arguments, IUnknown*);
      if (value->punkVal) value->punkVal->AddRef();
      break;
    case VT_VARIANT: {
      const VARIANT* given = va_arg(arguments, const VARIANT*);
      value->vt = VT_EMPTY;
      if (given) VariantCopy(value, given);
      break;
    }
    default: throw plat::ComError(DISP_E_BADVARTYPE, kDriverSource, "Bad variable type.");
  }
}

// Stores `value` (converted to `type`) where the caller's result points.
void StoreResult(VARTYPE type, VARIANT& value, void* result) {
  if (type == VT_EMPTY || !result) return;
  if (type == VT_VARIANT) {
    *static_cast<VARIANT*>(result) = value;  // ownership moves to the caller
    VariantInit(&value);
    return;
  }
  VARIANT converted;
  VariantInit(&converted);
  const HRESULT hr = VariantChangeType(&converted, &value, 0, type);
  if (FAILED(hr)) throw plat::ComError(hr, kDriverSource, plat::ComErrorText(hr));
  switch (type) {
    case VT_I2: *static_cast<SHORT*>(result) = converted.iVal; break;
    case VT_I4: *static_cast<LONG*>(result) = converted.lVal; break;
    case VT_UI1: *static_cast<BYTE*>(result) = converted.bVal; break;
    case VT_BOOL: *static_cast<BOOL*>(result) = converted.boolVal ? TRUE : FALSE; break;
    case VT_R8: *static_cast<double*>(result) = converted.dblVal; break;
    case VT_DATE: *static_cast<double*>(result) = converted.date; break;
    case VT_BSTR: *static_cast<CString*>(result) = CString(plat::Utf8FromBstr(converted.bstrVal).c_str()); break;
    case VT_DISPATCH:
      *static_cast<IDispatch**>(result) = converted.pdispVal;
      VariantInit(&converted);  // the reference moves to the caller
      break;
    default: VariantClear(&converted); throw plat::ComError(DISP_E_BADVARTYPE, kDriverSource, "Bad variable type.");
  }
  VariantClear(&converted);
}

}  // namespace

BOOL COleDispatchDriver::CreateDispatch(LPCTSTR progId, COleException* error) {
  CLSID clsid;
  const HRESULT hr = plat::ClsidFromProgId(progId ? progId : "", &clsid);
  if (FAILED(hr)) return Fail(error, hr);
  return CreateDispatch(clsid, error);
}

BOOL COleDispatchDriver::CreateDispatch(REFCLSID clsid, COleException* error) {
  IDispatch* dispatch = nullptr;
  const HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IDispatch, reinterpret_cast<void**>(&dispatch));
  if (FAILED(hr)) return Fail(error, hr);
  AttachDispatch(dispatch, TRUE);
  return TRUE;
}

void COleDispatchDriver::AttachDispatch(LPDISPATCH dispatch, BOOL autoRelease) {
  ReleaseDispatch();
  m_lpDispatch = dispatch;
  m_bAutoRelease = autoRelease;
}

LPDISPATCH COleDispatchDriver::DetachDispatch() {
  LPDISPATCH dispatch = m_lpDispatch;
  m_lpDispatch = nullptr;
  return dispatch;
}

void COleDispatchDriver::ReleaseDispatch() {
  if (m_lpDispatch && m_bAutoRelease) m_lpDispatch->Release();
  m_lpDispatch = nullptr;
}

void COleDispatchDriver::InvokeHelper(DISPID id, WORD flags, VARTYPE resultType, void* result,
                                      const BYTE* parameterTypes, ...) {
  va_list arguments;
  va_start(arguments, parameterTypes);
  try {
    InvokeHelperV(id, flags, resultType, result, parameterTypes, arguments);
  } catch (...) {
    va_end(arguments);
    throw;
  }
  va_end(arguments);
}

void COleDispatchDriver::InvokeHelperV(DISPID id, WORD flags, VARTYPE resultType, void* result,
                                       const BYTE* parameterTypes, va_list arguments) {
  if (!m_lpDispatch) throw plat::ComError(E_POINTER, kDriverSource, "No component is attached.");
  // Arguments in declaration order; the component receives them last first.
  std::vector<VARIANT> values;
  struct Cleanup {
    std::vector<VARIANT>& values;
    ~Cleanup() {
      for (VARIANT& v : values) VariantClear(&v);
    }
  } cleanup{values};
  va_list list;
  va_copy(list, arguments);
  try {
    for (const BYTE* type = parameterTypes; type && *type; ++type) {
      values.emplace_back();
      ReadArgument(*type, list, &values.back());
    }
  } catch (...) {
    va_end(list);
    throw;
  }
  va_end(list);
  std::vector<VARIANT> reversed(values.rbegin(), values.rend());
  DISPID putId = DISPID_PROPERTYPUT;
  DISPPARAMS params{reversed.empty() ? nullptr : reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
  if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
    params.rgdispidNamedArgs = &putId;
    params.cNamedArgs = 1;
  }
  VARIANT value;
  VariantInit(&value);
  EXCEPINFO exception{};
  UINT badArgument = 0;
  const HRESULT hr = m_lpDispatch->Invoke(id, GUID_NULL, LOCALE_USER_DEFAULT, flags, &params,
                                          resultType == VT_EMPTY ? nullptr : &value, &exception, &badArgument);
  if (FAILED(hr)) {
    VariantClear(&value);
    if (hr == DISP_E_EXCEPTION) {
      if (exception.pfnDeferredFillIn) exception.pfnDeferredFillIn(&exception);
      plat::ComError error(exception.scode ? exception.scode : hr, plat::Utf8FromBstr(exception.bstrSource),
                           plat::Utf8FromBstr(exception.bstrDescription));
      SysFreeString(exception.bstrSource);
      SysFreeString(exception.bstrDescription);
      SysFreeString(exception.bstrHelpFile);
      throw error;
    }
    throw plat::ComError(hr, kDriverSource, plat::ComErrorText(hr));
  }
  try {
    StoreResult(resultType, value, result);
  } catch (...) {
    VariantClear(&value);
    throw;
  }
  VariantClear(&value);
}

void COleDispatchDriver::SetProperty(DISPID id, unsigned int type, ...) {
  const BYTE types[2] = {static_cast<BYTE>(type), 0};
  va_list arguments;
  va_start(arguments, type);
  try {
    InvokeHelperV(id, static_cast<VARTYPE>(type) == VT_DISPATCH ? DISPATCH_PROPERTYPUTREF : DISPATCH_PROPERTYPUT, VT_EMPTY, nullptr, types,
                  arguments);
  } catch (...) {
    va_end(arguments);
    throw;
  }
  va_end(arguments);
}

void COleDispatchDriver::GetProperty(DISPID id, VARTYPE type, void* result) const {
  const_cast<COleDispatchDriver*>(this)->InvokeHelper(id, DISPATCH_PROPERTYGET, type, result, nullptr);
}
