// The exports of the control's library: class objects, unloading, and
// registration of the type library, both classes and the two safety
// categories.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include <dlfcn.h>

#include "PLMTWLoaderCtrl.h"
#include "plat/comobj.h"
#include "plat/registry.h"
#include "plat/win.h"

// Hands out class factories for the control and its property page, and writes or removes their
// registry entries. Controls report their creation and destruction through ObjectCreated and
// ObjectDestroyed, and DllCanUnloadNow agrees to unloading when that count is zero. Registration
// runs in a fixed order: type library, classes, control keys, safety categories. The categories
// come last because they find the control by its program id, which the class step has entered.
#define PLMT_EXPORT extern "C" __attribute__((visibility("default")))

namespace wloader {

namespace {

// Atomic because controls may be created and destroyed on different threads.
std::atomic<int> g_objects{0};

// dladdr looks up the module that contains this function, which gives the library's path and not
// that of the host program. The result is empty when the lookup fails.
std::string LibraryPath() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<const void*>(&LibraryPath), &info) || !info.dli_fname) return {};
  return info.dli_fname;
}

// HKEY_CLASSES_ROOT\CLSID\{control}\MiscStatus\1 = the status bits, and the
// toolbox bitmap (resource 1 of the library).
bool WriteControlKeys(const std::string& library) {
  const std::string classKey = "CLSID\\" + plat::GuidToString(kControlClass);
  // An empty name sets the key's default value. The size passed includes the terminating zero, as
  // REG_SZ data requires, so an empty text is stored as one byte.
  const auto write = [](const std::string& key, const char* name, const std::string& value) {
    HKEY handle = nullptr;
    if (RegCreateKeyEx(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle, nullptr) !=
        ERROR_SUCCESS)
      return false;
    const LONG result = RegSetValueEx(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                      static_cast<DWORD>(value.size() + 1));
    RegCloseKey(handle);
    return result == ERROR_SUCCESS;
  };
  // The chain stops at the first failed write, and keys written before it stay.
  return write(classKey + "\\Control", "", "") && write(classKey + "\\MiscStatus", "", "0") &&
         write(classKey + "\\MiscStatus\\1", "", std::to_string(kMiscStatus)) &&
         write(classKey + "\\ToolboxBitmap32", "", library + ", 1") &&
         write(classKey + "\\TypeLib", "", plat::GuidToString(kTypeLibrary));
}

// Returns the code it was given, so a caller can report and leave in one statement. The box holds
// up registration until it is closed.
HRESULT Fail(const char* text, HRESULT result) {
  MessageBox(nullptr, text, "PLMTWLoader", MB_OK | MB_ICONERROR);
  return result;
}

// Enters `catid` with its description and the control as implementing it.
HRESULT RegisterSafetyCategory(const CATID& catid, const char* description) {
  plat::ComPtr<ICatRegister> registrar;
  HRESULT hr = CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr, CLSCTX_INPROC_SERVER, IID_ICatRegister,
                                registrar.OutVoid());
  if (FAILED(hr)) return Fail("Fail to CreateComponentCategory::CoCreateInstance", hr);
  CATEGORYINFO info{};
  info.catid = catid;
  info.lcid = 0x0409;
  const BSTR text = plat::BstrFromUtf8(description);
  // szDescription has room for 128 units; stopping at 127 leaves the last for the terminator.
  const UINT units = std::min<UINT>(SysStringLen(text), 127);
  std::copy(text, text + units, info.szDescription);
  info.szDescription[units] = 0;
  // The text has been copied into info by now, so it is freed before the first return that could
  // skip it.
  SysFreeString(text);
  hr = registrar->RegisterCategories(1, &info);
  if (FAILED(hr)) return Fail("Fail to CreateComponentCategory::RegisterCategories", hr);
  CLSID control{};
  // Looks up the class id in the registry, so this fails unless the control's class was registered
  // before.
  if (FAILED(plat::ClsidFromProgId(kControlProgId, &control)))
    return Fail("Fail to RegisterCLSIDInCategory:: pcr is NULL", E_FAIL);
  CATID implemented = catid;
  hr = registrar->RegisterClassImplCategories(control, 1, &implemented);
  if (FAILED(hr)) return Fail("Fail to RegisterCLSIDInCategory::CoCreateInstance", hr);
  return S_OK;
}

}  // namespace

void ObjectCreated() { ++g_objects; }
void ObjectDestroyed() { --g_objects; }

}  // namespace wloader

using namespace wloader;

// The output is cleared before the class is compared, so an unknown class id leaves the caller
// with a null pointer beside the error.
PLMT_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (clsid == kControlClass) return plat::CreateClassFactory(plat::CreateComObject<CPLMTWLoaderCtrl>, iid, object);
  if (clsid == kPropertyPageClass)
    return plat::CreateClassFactory(plat::CreateComObject<CPLMTWLoaderPropPage>, iid, object);
  return CLASS_E_CLASSNOTAVAILABLE;
}

PLMT_EXPORT HRESULT DllCanUnloadNow() { return g_objects == 0 ? S_OK : S_FALSE; }

// There is no rollback: after a failure, the entries of the earlier steps remain in the registry.
PLMT_EXPORT HRESULT DllRegisterServer() {
  const std::string library = LibraryPath();
  if (FAILED(plat::RegisterTypeLibrary(kTypeLibrary, 1, 0, kTypeLibraryName, library))) return SELFREG_E_TYPELIB;
  if (FAILED(plat::RegisterServerClass(kControlClass, kControlProgId, kControlTypeName, library, "Apartment")) ||
      FAILED(plat::RegisterServerClass(kPropertyPageClass, kPropertyPageProgId, kPropertyPageTypeName, library,
                                       "Apartment")) ||
      !WriteControlKeys(library))
    return SELFREG_E_CLASS;
  HRESULT hr = RegisterSafetyCategory(CATID_SafeForInitializing, "Controls safely initializable from persistent data!");
  if (FAILED(hr)) return hr;
  return RegisterSafetyCategory(CATID_SafeForScripting, "Controls safely scriptable!");
}

// Stops at the first failure, so the classes are left alone when the type library cannot be
// removed.
PLMT_EXPORT HRESULT DllUnregisterServer() {
  if (FAILED(plat::UnregisterTypeLibrary(kTypeLibrary, 1, 0))) return SELFREG_E_TYPELIB;
  if (FAILED(plat::UnregisterServerClass(kControlClass, kControlProgId)) ||
      FAILED(plat::UnregisterServerClass(kPropertyPageClass, kPropertyPageProgId)))
    return SELFREG_E_CLASS;
  return S_OK;
}
