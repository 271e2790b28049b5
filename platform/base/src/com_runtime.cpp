// The component core at run time: per-thread initialisation, the table of
// classes offered in this process, creation through the registry's
// in-process servers, the registration records, handing objects between
// threads, and the component categories registrar.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "plat/com.h"
#include "plat/comobj.h"
#include "plat/kernel.h"
#include "plat/registry.h"
#include "plat/text.h"

namespace {

// ---------------------------------------------------------------------------
// Per-thread initialisation

thread_local int t_initCount = 0;

// CoGetClassObject asks this before it looks for a class, so a thread that has not initialised
// itself can't create objects through it.
bool ThreadInitialised() { return t_initCount > 0; }

// ---------------------------------------------------------------------------
// Registry access

std::string ReadDefaultValue(const std::string& path) {
  // An empty result stands for a missing key, a value of another type and one that does not fit
  // the buffer alike. Callers take it as "not registered".
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return "";
  char data[1024];
  // One byte is held back so that the zero written at data[bytes] stays inside the buffer even
  // when the value fills the rest.
  DWORD bytes = sizeof data - 1;
  DWORD type = 0;
  std::string value;
  if (RegQueryValueEx(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(data), &bytes) == ERROR_SUCCESS &&
      type == REG_SZ) {
    data[bytes] = 0;
    value = data;  // stops at the stored zero
  }
  RegCloseKey(key);
  return value;
}

// Creates the key when needed. A null name writes the key's default value, which is what
// ReadDefaultValue reads; the stored size includes the closing zero.
bool WriteValue(const std::string& path, const char* name, std::string_view text) {
  HKEY key = nullptr;
  if (RegCreateKeyEx(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key,
                     nullptr) != ERROR_SUCCESS)
    return false;
  const std::string data(text);
  const LONG result = RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                                    static_cast<DWORD>(data.size() + 1));
  RegCloseKey(key);
  return result == ERROR_SUCCESS;
}

// Deletes a key with everything below it; true also when it did not exist.
bool DeleteTree(const std::string& path) {
  HKEY key = nullptr;
  const LONG opened = RegOpenKeyEx(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_ALL_ACCESS, &key);
  if (opened == ERROR_FILE_NOT_FOUND) return true;
  if (opened != ERROR_SUCCESS) return false;
  // The names are gathered before anything is deleted, because removing a subkey while enumerating
  // would shift the indexes and skip some. Children go first, since RegDeleteKey does not remove a
  // key that still has subkeys.
  std::vector<std::string> children;
  for (DWORD i = 0;; ++i) {
    char name[512];
    DWORD chars = sizeof name;
    if (RegEnumKeyEx(key, i, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    children.emplace_back(name);
  }
  RegCloseKey(key);
  for (const std::string& child : children)
    if (!DeleteTree(path + "\\" + child)) return false;
  const size_t slash = path.rfind('\\');
  // A path without a backslash sits directly under the root and has no parent key to open.
  if (slash == std::string::npos) return RegDeleteKey(HKEY_CLASSES_ROOT, path.c_str()) == ERROR_SUCCESS;
  HKEY parent = nullptr;
  if (RegOpenKeyEx(HKEY_CLASSES_ROOT, path.substr(0, slash).c_str(), 0, KEY_ALL_ACCESS, &parent) != ERROR_SUCCESS)
    return false;
  const LONG deleted = RegDeleteKey(parent, path.substr(slash + 1).c_str());
  RegCloseKey(parent);
  // The key may have been removed by someone else since it was opened; the goal is reached then,
  // so that counts as success.
  return deleted == ERROR_SUCCESS || deleted == ERROR_FILE_NOT_FOUND;
}

// The braced text form of the class id is the key name, so the code that writes, reads and deletes
// a class must build the path here to meet at the same place.
std::string ClassKey(REFCLSID clsid) { return "CLSID\\" + plat::GuidToString(clsid); }

// ---------------------------------------------------------------------------
// Classes offered in this process, and the in-process servers loaded

struct ProcessClass {
  // Both ways of registering draw from the same counter, so CoRevokeClassObject can end either
  // kind by this number alone.
  DWORD cookie;
  CLSID clsid;
  // Empty for classes from CoRegisterClassObject; ClsidFromProgId skips such entries.
  std::string progId;
  std::function<HRESULT(REFIID, void**)> create;  // set for RegisterComClass
  IUnknown* factory = nullptr;                    // set for CoRegisterClassObject (one reference)
};

struct LoadedServer {
  HMODULE module;
  // Null when the library does not export DllCanUnloadNow; CoFreeUnusedLibraries then leaves it
  // loaded.
  DllCanUnloadNowFunction canUnload;
};

// The lock guards the other members. It is not recursive, so code that may call back into this
// table, such as loading a library or releasing a factory, has to run after it is let go.
struct ClassTable {
  std::mutex lock;
  // Starts at 1 because RegisterComClass returns 0 for a refused registration.
  DWORD nextCookie = 1;
  std::vector<ProcessClass> classes;
  std::map<std::string, LoadedServer> servers;  // by library path
};

// Built on first use, because registrations run from static initialisers, as the category
// registrar's does below, possibly before other globals of this file are ready.
ClassTable& Table() {
  static ClassTable* table = new ClassTable;  // lives to the end of the process (libraries may still hold objects)
  return *table;
}

// The factory of a class registered in this process, with a reference, or null.
IUnknown* FindProcessFactory(REFCLSID clsid) {
  // A registered factory object is returned as it is; a registered function is copied out and
  // wrapped in a new factory on each call, after the lock is released.
  ClassTable& table = Table();
  std::function<HRESULT(REFIID, void**)> create;
  {
    std::lock_guard<std::mutex> hold(table.lock);
    for (const ProcessClass& cls : table.classes) {
      if (!(cls.clsid == clsid)) continue;
      if (cls.factory) {
        // Taken while the lock is held: a revoke on another thread could otherwise drop the
        // table's reference between the lookup and this call.
        cls.factory->AddRef();
        return cls.factory;
      }
      create = cls.create;
      break;
    }
  }
  if (!create) return nullptr;
  IUnknown* factory = nullptr;
  plat::CreateClassFactory(std::move(create), IID_IUnknown, reinterpret_cast<void**>(&factory));
  return factory;
}

// Finds the library path under the class's InprocServer32 key, loads the library once per path,
// and lets its DllGetClassObject produce the factory.
HRESULT GetServerClassObject(REFCLSID clsid, REFIID iid, void** object) {
  const std::string library = ReadDefaultValue(ClassKey(clsid) + "\\InprocServer32");
  if (library.empty()) return REGDB_E_CLASSNOTREG;
  ClassTable& table = Table();
  HMODULE module = nullptr;
  {
    std::lock_guard<std::mutex> hold(table.lock);
    auto found = table.servers.find(library);
    if (found != table.servers.end()) module = found->second.module;
  }
  if (!module) {
    // Loaded outside the lock: a library registers its classes as it loads.
    HMODULE loaded = LoadLibrary(library.c_str());
    if (!loaded) return CO_E_DLLNOTFOUND;
    std::lock_guard<std::mutex> hold(table.lock);
    // If the path is already present, emplace keeps the old entry and reports added as false. The
    // module is then read from the entry, so racing threads end up using the one recorded there.
    auto [entry, added] = table.servers.emplace(
        library, LoadedServer{loaded, reinterpret_cast<DllCanUnloadNowFunction>(GetProcAddress(loaded, "DllCanUnloadNow"))});
    if (!added) FreeLibrary(loaded);  // another thread loaded it meanwhile (the count drops back)
    module = entry->second.module;
  }
  // Looked up on each call instead of being stored. A library without this export stays in the
  // table although it can't serve the class.
  auto getClassObject = reinterpret_cast<DllGetClassObjectFunction>(GetProcAddress(module, "DllGetClassObject"));
  if (!getClassObject) return CO_E_ERRORINDLL;
  return getClassObject(clsid, iid, object);
}

// ---------------------------------------------------------------------------
// Handing an object to another thread: the stream is only a holder.

class InterfaceHolder final : public plat::ComObject<IStream> {
 public:
  // Takes over the reference the caller already holds and adds none. It goes back out through
  // Take, or is released by the destructor if nobody collects the object.
  explicit InterfaceHolder(IUnknown* object) : object_(object) {}
  ~InterfaceHolder() override {
    if (object_) object_->Release();
  }
  // Clears the member so that the destructor does not release a reference which now belongs to the
  // caller.
  IUnknown* Take() {
    IUnknown* object = object_;
    object_ = nullptr;
    return object;
  }
  HRESULT Read(void*, ULONG, ULONG*) override { return E_NOTIMPL; }
  HRESULT Write(const void*, ULONG, ULONG*) override { return E_NOTIMPL; }
  HRESULT Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) override { return E_NOTIMPL; }
  HRESULT Stat(STATSTG*, DWORD) override { return E_NOTIMPL; }

 private:
  IUnknown* object_;
};

// ---------------------------------------------------------------------------
// Component categories

class CategoryRegistrar final : public plat::ComObject<ICatRegister> {
 public:
  // Stores the description under a value named by the locale id in hexadecimal: 1033 becomes
  // "409". Stops at the first failure and leaves the categories before it registered.
  HRESULT RegisterCategories(ULONG count, CATEGORYINFO* categories) override {
    if (count && !categories) return E_INVALIDARG;
    for (ULONG i = 0; i < count; ++i) {
      const CATEGORYINFO& info = categories[i];
      char locale[16];
      std::snprintf(locale, sizeof locale, "%x", info.lcid);
      const std::string description =
          plat::Utf16ToUtf8(std::u16string_view(info.szDescription, lstrlenW(info.szDescription)));
      if (!WriteValue("Component Categories\\" + plat::GuidToString(info.catid), locale, description))
        return E_FAIL;
    }
    return S_OK;
  }
  HRESULT UnRegisterCategories(ULONG count, CATID* categories) override {
    if (count && !categories) return E_INVALIDARG;
    for (ULONG i = 0; i < count; ++i)
      if (!DeleteTree("Component Categories\\" + plat::GuidToString(categories[i]))) return E_FAIL;
    return S_OK;
  }
  // The key's existence is the whole record that the class implements the category; no value is
  // written. UnRegisterClassImplCategories removes the same key.
  HRESULT RegisterClassImplCategories(REFCLSID clsid, ULONG count, CATID* categories) override {
    if (count && !categories) return E_INVALIDARG;
    for (ULONG i = 0; i < count; ++i) {
      HKEY key = nullptr;
      const std::string path = ClassKey(clsid) + "\\Implemented Categories\\" + plat::GuidToString(categories[i]);
      if (RegCreateKeyEx(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr,
                         &key, nullptr) != ERROR_SUCCESS)
        return E_FAIL;
      RegCloseKey(key);
    }
    return S_OK;
  }
  HRESULT UnRegisterClassImplCategories(REFCLSID clsid, ULONG count, CATID* categories) override {
    if (count && !categories) return E_INVALIDARG;
    for (ULONG i = 0; i < count; ++i)
      if (!DeleteTree(ClassKey(clsid) + "\\Implemented Categories\\" + plat::GuidToString(categories[i])))
        return E_FAIL;
    return S_OK;
  }
};

// The registrar is offered in every process.
[[maybe_unused]] const DWORD kCategoryRegistrarCookie = plat::RegisterComClass(
    {CLSID_StdComponentCategoriesMgr, "", plat::CreateComObject<CategoryRegistrar>});

}  // namespace

// ---------------------------------------------------------------------------
// Initialisation

HRESULT CoInitializeEx(LPVOID, DWORD) { return t_initCount++ == 0 ? S_OK : S_FALSE; }
HRESULT CoInitialize(LPVOID reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }
void CoUninitialize() {
  // An unmatched call stops at zero. A negative count would make the next CoInitializeEx return
  // S_FALSE and leave the thread uninitialised.
  if (t_initCount > 0) --t_initCount;
}
HRESULT OleInitialize(LPVOID reserved) { return CoInitialize(reserved); }
void OleUninitialize() { CoUninitialize(); }

// ---------------------------------------------------------------------------
// Classes

namespace plat {

// Offers a class to this process and returns its cookie, or 0 when the class id is already taken.
// The first registration stays in force; it must be revoked before another can replace it.
DWORD RegisterComClass(ComClass cls) {
  ClassTable& table = Table();
  std::lock_guard<std::mutex> hold(table.lock);
  for (const ProcessClass& existing : table.classes)
    if (existing.clsid == cls.clsid) return 0;
  const DWORD cookie = table.nextCookie++;
  table.classes.push_back({cookie, cls.clsid, std::move(cls.progId), std::move(cls.create), nullptr});
  return cookie;
}

void RevokeComClass(DWORD cookie) { CoRevokeClassObject(cookie); }

// Classes of this process are tried before the registry, ignoring case, so a local registration
// wins over an installed one of the same name. Registry text that is no valid GUID counts as not
// registered.
HRESULT ClsidFromProgId(std::string_view progId, CLSID* clsid) {
  if (!clsid || progId.empty()) return E_INVALIDARG;
  {
    ClassTable& table = Table();
    std::lock_guard<std::mutex> hold(table.lock);
    for (const ProcessClass& cls : table.classes) {
      if (!cls.progId.empty() && EqualsNoCase(cls.progId, progId)) {
        *clsid = cls.clsid;
        return S_OK;
      }
    }
  }
  const std::string text = ReadDefaultValue(std::string(progId) + "\\CLSID");
  if (text.empty()) return REGDB_E_CLASSNOTREG;
  return GuidFromString(text, clsid) ? S_OK : REGDB_E_CLASSNOTREG;
}

HRESULT CreateInstanceByProgId(std::string_view progId, REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  CLSID clsid;
  const HRESULT hr = ClsidFromProgId(progId, &clsid);
  if (FAILED(hr)) return hr;
  return CoCreateInstance(clsid, nullptr, CLSCTX_ALL, iid, object);
}

// Writes the class key with its library and threading model, then the links between class id and
// ProgID in both directions. The first failed write ends the chain; what was written before it
// remains, and UnregisterServerClass can remove it.
HRESULT RegisterServerClass(REFCLSID clsid, std::string_view progId, std::string_view typeName,
                            std::string_view libraryPath, std::string_view threadingModel) {
  const std::string key = ClassKey(clsid);
  bool ok = WriteValue(key, nullptr, typeName) && WriteValue(key + "\\InprocServer32", nullptr, libraryPath) &&
            WriteValue(key + "\\InprocServer32", "ThreadingModel", threadingModel);
  if (ok && !progId.empty()) {
    const std::string progKey(progId);
    ok = WriteValue(key + "\\ProgID", nullptr, progId) && WriteValue(progKey, nullptr, typeName) &&
         WriteValue(progKey + "\\CLSID", nullptr, GuidToString(clsid));
  }
  return ok ? S_OK : SELFREG_E_CLASS;
}

HRESULT UnregisterServerClass(REFCLSID clsid, std::string_view progId) {
  bool ok = DeleteTree(ClassKey(clsid));
  // DeleteTree stands before "&& ok" so that the ProgID is deleted even when removing the class
  // key failed.
  if (!progId.empty()) ok = DeleteTree(std::string(progId)) && ok;
  return ok ? S_OK : SELFREG_E_CLASS;
}

namespace {
// Both version parts are written in hexadecimal, so version 1.10 is stored under "1.a".
// Registering and unregistering share this function and so agree on the key.
std::string TypeLibKey(REFGUID libid, WORD major, WORD minor) {
  char version[16];
  std::snprintf(version, sizeof version, "%x.%x", major, minor);
  return "TypeLib\\" + GuidToString(libid) + "\\" + version;
}
}  // namespace

HRESULT RegisterTypeLibrary(REFGUID libid, WORD major, WORD minor, std::string_view name, std::string_view path) {
  const std::string key = TypeLibKey(libid, major, minor);
  return WriteValue(key, nullptr, name) && WriteValue(key + "\\0\\linux64", nullptr, path) ? S_OK : SELFREG_E_TYPELIB;
}

HRESULT UnregisterTypeLibrary(REFGUID libid, WORD major, WORD minor) {
  return DeleteTree(TypeLibKey(libid, major, minor)) ? S_OK : SELFREG_E_TYPELIB;
}

}  // namespace plat

HRESULT CLSIDFromProgID(LPCOLESTR progId, LPCLSID clsid) {
  if (!progId) return E_INVALIDARG;
  return plat::ClsidFromProgId(plat::Utf16ToUtf8(std::u16string_view(progId, lstrlenW(progId))), clsid);
}

// The reverse of CLSIDFromProgID. The text comes from CoTaskMemAlloc, and the caller frees it with
// CoTaskMemFree.
HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* progId) {
  if (!progId) return E_INVALIDARG;
  *progId = nullptr;
  std::string name;
  {
    ClassTable& table = Table();
    std::lock_guard<std::mutex> hold(table.lock);
    for (const ProcessClass& cls : table.classes)
      if (cls.clsid == clsid) name = cls.progId;
  }
  // Also reached when the class is registered in this process without a ProgID, so the registry
  // can still supply one.
  if (name.empty()) name = ReadDefaultValue(ClassKey(clsid) + "\\ProgID");
  if (name.empty()) return REGDB_E_CLASSNOTREG;
  const std::u16string wide = plat::Utf8ToUtf16(name);
  auto* text = static_cast<LPOLESTR>(CoTaskMemAlloc((wide.size() + 1) * sizeof(WCHAR)));
  if (!text) return E_OUTOFMEMORY;
  std::memcpy(text, wide.c_str(), (wide.size() + 1) * sizeof(WCHAR));
  *progId = text;
  return S_OK;
}

// The common way to a factory. A class registered in this process hides an installed server with
// the same id, and if it lacks the wanted interface, the call fails without trying the registry.
HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, LPVOID, REFIID iid, LPVOID* object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!ThreadInitialised()) return CO_E_NOTINITIALIZED;
  if (!(context & CLSCTX_INPROC)) return REGDB_E_CLASSNOTREG;  // no out-of-process servers here
  if (IUnknown* factory = FindProcessFactory(clsid)) {
    const HRESULT hr = factory->QueryInterface(iid, object);
    factory->Release();
    return hr;
  }
  return GetServerClassObject(clsid, iid, object);
}

// Gets the factory, creates one object and lets the factory go again. The aggregation check is
// left to the factory, which receives outer unchanged.
HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID iid, LPVOID* object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  plat::ComPtr<IClassFactory> factory;
  HRESULT hr = CoGetClassObject(clsid, context, nullptr, IID_IClassFactory, factory.OutVoid());
  if (FAILED(hr)) return hr;
  return factory->CreateInstance(outer, iid, object);
}

// The table keeps its own reference to the factory until CoRevokeClassObject, so the caller may
// release its own at once. A class id already present is refused, as in RegisterComClass.
HRESULT CoRegisterClassObject(REFCLSID clsid, LPUNKNOWN factory, DWORD, DWORD, LPDWORD cookie) {
  if (!factory || !cookie) return E_INVALIDARG;
  ClassTable& table = Table();
  std::lock_guard<std::mutex> hold(table.lock);
  for (const ProcessClass& existing : table.classes)
    if (existing.clsid == clsid) return CO_E_ERRORINDLL;
  factory->AddRef();
  *cookie = table.nextCookie++;
  table.classes.push_back({*cookie, clsid, "", nullptr, factory});
  return S_OK;
}

HRESULT CoRevokeClassObject(DWORD cookie) {
  IUnknown* factory = nullptr;
  {
    ClassTable& table = Table();
    std::lock_guard<std::mutex> hold(table.lock);
    auto it = table.classes.begin();
    while (it != table.classes.end() && it->cookie != cookie) ++it;
    if (it == table.classes.end()) return E_INVALIDARG;
    factory = it->factory;
    table.classes.erase(it);
  }
  if (factory) factory->Release();  // outside the lock: a factory may call back in
  return S_OK;
}

// Unloads the servers whose DllCanUnloadNow answers S_OK. Their entries go too, so the next
// request for such a class loads the library anew.
void CoFreeUnusedLibraries() {
  ClassTable& table = Table();
  std::lock_guard<std::mutex> hold(table.lock);
  for (auto it = table.servers.begin(); it != table.servers.end();) {
    if (it->second.canUnload && it->second.canUnload() == S_OK) {
      FreeLibrary(it->second.module);
      it = table.servers.erase(it);
    } else {
      ++it;
    }
  }
}

// A request for 0 bytes still gets a block, because malloc(0) may return null and callers read
// null as out of memory.
LPVOID CoTaskMemAlloc(SIZE_T bytes) { return std::malloc(bytes ? bytes : 1); }
void CoTaskMemFree(LPVOID memory) { std::free(memory); }

// The query's reference moves into the holder, which keeps the object alive until the other thread
// collects it. The stream leaves with one reference, which CoGetInterfaceAndReleaseStream gives
// back.
HRESULT CoMarshalInterThreadInterfaceInStream(REFIID iid, LPUNKNOWN object, LPSTREAM* stream) {
  if (!stream) return E_POINTER;
  *stream = nullptr;
  if (!object) return E_INVALIDARG;
  IUnknown* asked = nullptr;
  const HRESULT hr = object->QueryInterface(iid, reinterpret_cast<void**>(&asked));
  if (FAILED(hr)) return hr;
  auto* holder = new (std::nothrow) InterfaceHolder(asked);
  if (!holder) {
    asked->Release();
    return E_OUTOFMEMORY;
  }
  holder->AddRef();
  *stream = holder;
  return S_OK;
}

// Accepts just the streams made by CoMarshalInterThreadInterfaceInStream, since the cast below is
// not checked. Once the arguments pass, the stream is used up, even if the final query fails.
HRESULT CoGetInterfaceAndReleaseStream(LPSTREAM stream, REFIID iid, LPVOID* object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!stream) return E_INVALIDARG;
  auto* holder = static_cast<InterfaceHolder*>(stream);
  IUnknown* held = holder->Take();
  holder->Release();
  // The holder was already emptied, so there is nothing left to hand over.
  if (!held) return E_UNEXPECTED;
  const HRESULT hr = held->QueryInterface(iid, object);
  held->Release();
  return hr;
}
