// Reaching the system's devices: the device enumerator and the monikers of a
// category, by position.
#pragma once

#include <string>
#include <vector>

#include "plat/com.h"
#include "plat/dshow.h"

namespace brxcamx {

plat::ComPtr<ICreateDevEnum> CreateDeviceEnumerator(HRESULT* hr);
// The monikers of a category: S_OK with an enumerator, S_FALSE for an empty
// category, or a failure.
HRESULT EnumerateCategory(ICreateDevEnum* devices, REFCLSID category, IEnumMoniker** monikers);
// The friendly name of a device; false when it cannot be read.
bool FriendlyName(IMoniker* moniker, std::string* name);

// The pins of a filter in one direction, in the filter's order.
std::vector<plat::ComPtr<IPin>> PinsOf(IBaseFilter* filter, PIN_DIRECTION direction);
// The filter owning the pin connected to `pin` (null when unconnected).
plat::ComPtr<IBaseFilter> PeerFilter(IPin* pin, plat::ComPtr<IPin>* peer = nullptr);

}  // namespace brxcamx
