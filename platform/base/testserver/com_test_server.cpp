// An in-process server for the component core's tests: class "PalometTest.Counter"
// with a dispatch interface (1 Add(amount) -> new total, 2 Total property get/put,
// 3 Name property get -> the text last put) and an event interface on which
// Add raises 1 Changed(total, name) to every sink.
#include <atomic>

#include "plat/com.h"
#include "plat/comobj.h"

namespace {

constexpr CLSID kCounterClass = {0x4F0C1A10, 0x6B2E, 0x4C55, {0x9A, 0x10, 0x31, 0x6E, 0x52, 0x7D, 0x40, 0x01}};
constexpr IID kCounterEvents = {0x4F0C1A11, 0x6B2E, 0x4C55, {0x9A, 0x10, 0x31, 0x6E, 0x52, 0x7D, 0x40, 0x01}};

std::atomic<int> g_objects{0};

class Counter final : public plat::DispatchObject<IDispatch, IConnectionPointContainer> {
 public:
  Counter() { ++g_objects; }
  ~Counter() override {
    events_.UnadviseAll();
    SysFreeString(name_);
    --g_objects;
  }

  HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                 UINT*) override {
    VARIANT number;
    VariantInit(&number);
    switch (id) {
      case 1: {
        VARIANT* amount = plat::DispatchArgument(params, 0);
        if (!amount || params->cArgs != 1) return DISP_E_BADPARAMCOUNT;
        if (FAILED(VariantChangeType(&number, amount, 0, VT_I4))) return DISP_E_TYPEMISMATCH;
        total_ += number.lVal;
        Raise();
        if (result) {
          result->vt = VT_I4;
          result->lVal = total_;
        }
        return S_OK;
      }
      case 2:
        if (flags & DISPATCH_PROPERTYPUT) {
          if (!params || params->cArgs != 1 || params->cNamedArgs != 1 ||
              params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)
            return DISP_E_PARAMNOTFOUND;
          if (FAILED(VariantChangeType(&number, &params->rgvarg[0], 0, VT_I4))) return DISP_E_TYPEMISMATCH;
          total_ = number.lVal;
          return S_OK;
        }
        if (result) {
          result->vt = VT_I4;
          result->lVal = total_;
        }
        return S_OK;
      case 3:
        if (flags & DISPATCH_PROPERTYPUT) {
          if (!params || params->cArgs != 1 || params->rgvarg[0].vt != VT_BSTR) return DISP_E_TYPEMISMATCH;
          SysFreeString(name_);
          name_ = SysAllocStringLen(params->rgvarg[0].bstrVal, SysStringLen(params->rgvarg[0].bstrVal));
          return S_OK;
        }
        if (result) {
          result->vt = VT_BSTR;
          result->bstrVal = SysAllocStringLen(name_, SysStringLen(name_));
        }
        return S_OK;
      default: return DISP_E_MEMBERNOTFOUND;
    }
  }

  HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) override {
    if (points) *points = nullptr;
    return E_NOTIMPL;
  }
  HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) override { return events_.Find(iid, point); }

 private:
  void Raise() {
    VARIANT total, name;
    VariantInit(&total);
    VariantInit(&name);
    total.vt = VT_I4;
    total.lVal = total_;
    name.vt = VT_BSTR;
    name.bstrVal = name_;  // lent for the call
    events_.FireDispatch(1, {total, name});
  }

  plat::ConnectionPoint events_{this, kCounterEvents};
  LONG total_ = 0;
  BSTR name_ = nullptr;
};

// A class the library also offers in the process as soon as it is loaded (as
// platform libraries do): loading it from CoCreateInstance must not deadlock.
constexpr CLSID kLoadedClass = {0x4F0C1A12, 0x6B2E, 0x4C55, {0x9A, 0x10, 0x31, 0x6E, 0x52, 0x7D, 0x40, 0x01}};
const plat::ComClassRegistration g_registration({kLoadedClass, "PalometTest.Loaded", plat::CreateComObject<Counter>});

}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid,
                                                                            LPVOID* object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!(clsid == kCounterClass)) return CLASS_E_CLASSNOTAVAILABLE;
  return plat::CreateClassFactory(plat::CreateComObject<Counter>, iid, object);
}

extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {
  return g_objects.load() == 0 ? S_OK : S_FALSE;
}

// How many counters are alive (the tests check that references balance).
extern "C" __attribute__((visibility("default"))) int CounterObjects() { return g_objects.load(); }
