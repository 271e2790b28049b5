/*
 * Reaches the system's devices and walks the connections between filters. The device side goes
 * from the system enumerator to a category's monikers and on to a moniker's name; the graph side
 * lists a filter's pins and steps from a pin to the filter at its other end. The two creation
 * steps pass through Fault, so a test can make them fail.
 */
#include "Devices.h"

#include "Reports.h"
#include "plat/text.h"

namespace brxcamx {

plat::ComPtr<ICreateDevEnum> CreateDeviceEnumerator(HRESULT* hr) {
  plat::ComPtr<ICreateDevEnum> devices;
  *hr = Fault("CreateDevEnum", CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER,
                                                IID_ICreateDevEnum, devices.OutVoid()));
  if (FAILED(*hr)) devices.Reset();
  return devices;
}

HRESULT EnumerateCategory(ICreateDevEnum* devices, REFCLSID category, IEnumMoniker** monikers) {
  *monikers = nullptr;
  const HRESULT hr = Fault("EnumerateCategory", devices->CreateClassEnumerator(category, monikers, 0));
  // An injected fault can arrive with a live enumerator, which is released to keep the rule that
  // only S_OK carries one.
  if (hr != S_OK && *monikers) {
    (*monikers)->Release();
    *monikers = nullptr;
  }
  return hr;
}

bool FriendlyName(IMoniker* moniker, std::string* name) {
  plat::ComPtr<IPropertyBag> bag;
  if (FAILED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.OutVoid()))) return false;
  VARIANT value;
  VariantInit(&value);
  const bool ok = SUCCEEDED(bag->Read(u"FriendlyName", &value, nullptr)) && value.vt == VT_BSTR;
  if (ok) *name = plat::Utf8FromBstr(value.bstrVal);
  VariantClear(&value);
  return ok;
}

std::vector<plat::ComPtr<IPin>> PinsOf(IBaseFilter* filter, PIN_DIRECTION direction) {
  std::vector<plat::ComPtr<IPin>> found;
  plat::ComPtr<IEnumPins> pins;
  if (!filter || FAILED(filter->EnumPins(pins.Out()))) return found;
  plat::ComPtr<IPin> pin;
  while (pins->Next(1, pin.Out(), nullptr) == S_OK) {
    PIN_DIRECTION d = direction == PINDIR_INPUT ? PINDIR_OUTPUT : PINDIR_INPUT;
    if (SUCCEEDED(pin->QueryDirection(&d)) && d == direction) found.push_back(pin);
  }
  return found;
}

plat::ComPtr<IBaseFilter> PeerFilter(IPin* pin, plat::ComPtr<IPin>* peer) {
  plat::ComPtr<IPin> other;
  plat::ComPtr<IBaseFilter> filter;
  if (!pin || pin->ConnectedTo(other.Out()) != S_OK || !other) return filter;
  PIN_INFO info{};
  // QueryPinInfo has already added a reference to pFilter; Attach takes it over without adding
  // another.
  if (SUCCEEDED(other->QueryPinInfo(&info)) && info.pFilter) filter.Attach(info.pFilter);
  if (peer) *peer = other;
  return filter;
}

}  // namespace brxcamx
