// The device enumerator of the capture graph and the registration of the
// graph's classes with the component core (see plat/dshow.h).
#include <cstring>

#include "cameras.h"
#include "graph_pins.h"
#include "plat/mmsystem.h"
#include "plat/registry.h"
#include "plat/text.h"

namespace plat::media {
namespace {

// The registry key under HKEY_CURRENT_USER where the video compressors are
// listed by their friendly names, one subkey each.
constexpr char kVideoCompressorKey[] =
    "Software\\Microsoft\\ActiveMovie\\devenum\\{33D9A760-90C8-11D0-BD43-00A0C911CE86}";
// Serves as the registry subkey, as the FriendlyName value stored there and as the name of the
// enumerated device, which keeps the three in step.
constexpr char kX264Name[] = "X264";

// The index that is not negative tells the kind of device; with both at -1 it is the video
// compressor. Devices are built by position, as in {name, true, -1, 2} for audio device 2, so the
// order of the fields matters.
struct Device {
  std::string name;
  bool nameReadable = true;
  int cameraIndex = -1;   // video input devices
  int waveInDevice = -1;  // audio input devices
};

class PropertyBag final : public plat::ComObject<IPropertyBag> {
 public:
  explicit PropertyBag(Device device) : device_(std::move(device)) {}
  HRESULT Read(LPCOLESTR name, VARIANT* value, IErrorLog*) override {
    if (!name || !value) return E_POINTER;
    const std::string key = plat::Utf16ToUtf8(name);
    // A camera whose name cannot be read answers like an unknown property, and value is left
    // untouched in both cases.
    if (key != "FriendlyName" || !device_.nameReadable) return E_FAIL;
    // Whatever value held is overwritten without being freed, so the caller passes an empty one.
    // The caller then owns the string and frees it with VariantClear.
    VariantInit(value);
    value->vt = VT_BSTR;
    value->bstrVal = BstrFromUtf8(device_.name);
    return S_OK;
  }
  HRESULT Write(LPCOLESTR, VARIANT*) override { return E_FAIL; }

 private:
  Device device_;
};

class DeviceMoniker final : public plat::ComObject<IMoniker> {
 public:
  explicit DeviceMoniker(Device device) : device_(std::move(device)) {}
  HRESULT BindToObject(IBindCtx*, IMoniker*, REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    // The filter is made here and not during enumeration, and each call makes a new one. Index 0
    // is a valid device, hence the comparison with zero inclusive.
    if (device_.cameraIndex >= 0) return CreateCameraFilter(device_.cameraIndex, iid, object);
    if (device_.waveInDevice >= 0) return CreateAudioCaptureFilter(device_.waveInDevice, iid, object);
    return CreateX264Compressor(iid, object);  // the one video compressor
  }
  HRESULT BindToStorage(IBindCtx*, IMoniker*, REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (iid != IID_IPropertyBag) return E_NOINTERFACE;
    auto* bag = new PropertyBag(device_);
    // This reference keeps the bag alive during QueryInterface. After the Release below, the
    // caller's reference is the one left, or the bag is deleted if the query failed.
    bag->AddRef();
    const HRESULT hr = bag->QueryInterface(iid, object);
    bag->Release();
    return hr;
  }

 private:
  Device device_;
};

// Lists the compressors where the registry readers of the codec list look.
void EnterVideoCompressor() {
  const std::string path = std::string(kVideoCompressorKey) + "\\" + kX264Name;
  HKEY key = nullptr;
  // Opens the key if it exists, so repeated enumerations write the same value again. If this
  // fails, the compressor is still enumerated.
  if (RegCreateKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) != 0)
    return;
  // sizeof counts the terminating zero, which REG_SZ data includes: 5 bytes for "X264".
  RegSetValueEx(key, "FriendlyName", 0, REG_SZ, reinterpret_cast<const BYTE*>(kX264Name), sizeof(kX264Name));
  RegCloseKey(key);
}

class DeviceEnumerator final : public plat::ComObject<ICreateDevEnum> {
 public:
  HRESULT CreateClassEnumerator(REFCLSID category, IEnumMoniker** out, DWORD) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    std::vector<Device> devices;
    if (category == CLSID_VideoInputDeviceCategory) {
      const auto cameras = Cameras();
      for (std::size_t i = 0; i < cameras.size(); ++i)
        devices.push_back({cameras[i]->description.name, cameras[i]->description.nameReadable, int(i)});
    } else if (category == CLSID_AudioInputDeviceCategory) {
      const UINT count = waveInGetNumDevs();
      for (UINT i = 0; i < count; ++i) {
        WAVEINCAPS caps{};
        // A device that does not report its capabilities is left out, but the others keep their
        // own numbers: if device 1 of three fails, the list holds 0 and 2.
        if (waveInGetDevCaps(i, &caps, sizeof(caps)) == MMSYSERR_NOERROR) devices.push_back({caps.szPname, true, -1, int(i)});
      }
    } else if (category == CLSID_VideoCompressorCategory) {
      EnterVideoCompressor();
      devices.push_back({kX264Name, true, -1});
    }
    // S_FALSE is a success code although *out is null, so callers must compare with S_OK before
    // using the enumerator. Unknown categories end here too.
    if (devices.empty()) return S_FALSE;
    std::vector<IMoniker*> monikers;
    for (Device& device : devices) monikers.push_back(new DeviceMoniker(std::move(device)));
    // The enumerator holds the only references.
    return SnapshotEnumerator<IEnumMoniker, IMoniker>::Make(std::move(monikers), out);
  }
};

// The classes of the graph, entered with the component core when the
// library loads.
struct Registration {
  // Runs during static initialisation, through g_registration. The camera, audio capture and X264
  // filters have no entry, since they are reached through the monikers above.
  Registration() {
    plat::RegisterComClass({CLSID_SystemDeviceEnum, "", [](REFIID iid, void** o) { return CreateDeviceEnumerator(iid, o); }});
    plat::RegisterComClass({CLSID_FilterGraph, "", [](REFIID iid, void** o) { return CreateFilterGraph(iid, o); }});
    plat::RegisterComClass(
        {CLSID_CaptureGraphBuilder2, "", [](REFIID iid, void** o) { return CreateCaptureGraphBuilder(iid, o); }});
    plat::RegisterComClass({CLSID_SampleGrabber, "", [](REFIID iid, void** o) { return CreateSampleGrabber(iid, o); }});
    plat::RegisterComClass({CLSID_Colour, "", [](REFIID iid, void** o) { return CreateColourConverter(iid, o); }});
    plat::RegisterComClass({CLSID_AviDest, "", [](REFIID iid, void** o) { return CreateAviMux(iid, o); }});
    plat::RegisterComClass({CLSID_FileWriter, "", [](REFIID iid, void** o) { return CreateFileWriter(iid, o); }});
    plat::RegisterComClass({CLSID_VideoRenderer, "", [](REFIID iid, void** o) { return CreateVideoRenderer(iid, o); }});
  }
} g_registration;

}  // namespace

HRESULT CreateDeviceEnumerator(REFIID iid, void** object) {
  return plat::CreateComObject<DeviceEnumerator>(iid, object);
}

}  // namespace plat::media
