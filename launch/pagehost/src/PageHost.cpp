// The page host (see PageHost.h).
#include "pagehost/PageHost.h"

#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include "npplmtwmngr/PluginInterface.h"
#include "plat/comobj.h"
#include "plat/gdi.h"
#include "plat/olecontrol.h"

namespace pagehost {

namespace {

// Guards g_boxes, because a box can be shown from a thread other than the one reading the list.
std::mutex g_lock;
std::vector<std::string> g_boxes;

// Converts into a second VARIANT, so the caller's value is unchanged and still the caller's to
// clear. An integer 0 becomes "0", whereas an empty value or one that has no text form gives an
// empty string.
std::string ValueText(const VARIANT& value) {
  VARIANT text;
  VariantInit(&text);
  if (value.vt == VT_EMPTY || FAILED(VariantChangeType(&text, &value, 0, VT_BSTR))) return {};
  std::string out = plat::Utf8FromBstr(text.bstrVal);
  VariantClear(&text);
  return out;
}

// A window class name can be registered only once per process, while page windows may be created
// many times.
void RegisterPageClass() {
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "PalometPage";
    wc.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
    RegisterClass(&wc);
  });
}

}  // namespace

// The list is shared by the process, so boxes from an earlier recorder are dropped first.
// Returning IDOK from the hook lets the code that asked for the box go on without a user.
BoxRecorder::BoxRecorder() {
  Clear();
  plat::SetMessageBoxHook([](const plat::MessageBoxInfo& box) {
    std::lock_guard<std::mutex> hold(g_lock);
    g_boxes.push_back(box.caption + "|" + box.text);
    return IDOK;
  });
}

// Removes whatever hook is set, so two recorders must not overlap: the first to go would stop the
// recording of the other.
BoxRecorder::~BoxRecorder() { plat::SetMessageBoxHook({}); }

// Returns a copy made under the lock, so the caller can walk through it while further boxes
// arrive.
std::vector<std::string> BoxRecorder::Boxes() const {
  std::lock_guard<std::mutex> hold(g_lock);
  return g_boxes;
}

void BoxRecorder::Clear() {
  std::lock_guard<std::mutex> hold(g_lock);
  g_boxes.clear();
}

// The 400x300 includes the frame, so the client area is smaller. The caller owns the window and
// has to destroy it.
HWND CreatePageWindow(const std::string& title) {
  RegisterPageClass();
  const HWND page = CreateWindowEx(0, "PalometPage", title.c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 400,
                                   300, nullptr, nullptr, nullptr, nullptr);
  return page;
}

// ---------------------------------------------------------------------------
// The control

struct ControlPage::Impl {
  plat::ComPtr<IDispatch> control;
  // The sink's handler writes to events through a plain pointer to this Impl, so it must be
  // disconnected before the Impl goes.
  plat::ComPtr<plat::EventSink> sink;
  std::vector<std::string> events;
};

ControlPage::ControlPage() : impl_(std::make_unique<Impl>()) { CoInitialize(nullptr); }

// The order matters: the sink is disconnected first so that no event reaches a dying Impl, then
// the interface pointers are released, and COM is closed last because they may not be used after
// it.
ControlPage::~ControlPage() {
  if (impl_->sink) impl_->sink->Unadvise();
  impl_.reset();
  if (page_) DestroyWindow(page_);
  CoUninitialize();
}

namespace {
// Tells three outcomes apart: the library cannot be loaded, it lacks the named function, or the
// function ran and its own result is passed on.
HRESULT CallRegistration(const std::string& libraryPath, const char* name) {
  void* library = dlopen(libraryPath.c_str(), RTLD_NOW);
  if (!library) return CO_E_DLLNOTFOUND;
  using Function = HRESULT (*)();
  auto function = reinterpret_cast<Function>(dlsym(library, name));
  const HRESULT hr = function ? function() : CO_E_ERRORINDLL;
  // The library stays loaded: the component core may hold it already.
  return hr;
}
}  // namespace

HRESULT ControlPage::Register(const std::string& libraryPath) {
  return CallRegistration(libraryPath, "DllRegisterServer");
}

HRESULT ControlPage::Unregister(const std::string& libraryPath) {
  return CallRegistration(libraryPath, "DllUnregisterServer");
}

HRESULT ControlPage::Create(const std::string& progId) {
  const HRESULT hr = plat::CreateInstanceByProgId(progId, IID_IDispatch, impl_->control.OutVoid());
  if (FAILED(hr)) return hr;
  // The events of the control's outgoing interface, whatever its id.
  plat::ComPtr<IConnectionPointContainer> container;
  // A control without connection points still counts as created; its event list then stays empty.
  // Events fired before Advise below are not recorded.
  if (SUCCEEDED(impl_->control->QueryInterface(IID_IConnectionPointContainer, container.OutVoid()))) {
    static constexpr IID kLoaderEvents = {0xFD35622F, 0x1ECA, 0x4077, {0x86, 0x9C, 0x50, 0x45, 0x2C, 0x27, 0x31, 0x41}};
    static const std::map<DISPID, std::string> names = {
        {1, "OnLoad"}, {2, "VISRgstInfo"}, {3, "VISRgstInfo2"}, {4, "LoginStatus"}};
    Impl* impl = impl_.get();
    impl_->sink = plat::ComPtr<plat::EventSink>(new plat::EventSink(kLoaderEvents, [impl](DISPID id, DISPPARAMS*) {
      // Only the event's name is kept, not its arguments. Id 2 is recorded as "VISRgstInfo", and
      // an id outside the table as its number, such as "9".
      const auto found = names.find(id);
      impl->events.push_back(found != names.end() ? found->second : std::to_string(id));
    }));
    impl_->sink->Advise(impl_->control.Get());
  }
  return S_OK;
}

// Needs a successful Create. The interface is asked for before the page window is made, so a
// control that lacks it leaves no window behind. Call it once per page, as the destructor destroys
// only the window page_ holds.
HRESULT ControlPage::GiveWindow() {
  if (!impl_->control) return E_UNEXPECTED;
  plat::ComPtr<IPlatOleControl> site;
  HRESULT hr = impl_->control->QueryInterface(IID_IPlatOleControl, site.OutVoid());
  if (FAILED(hr)) return hr;
  page_ = CreatePageWindow("Palomet page");
  RECT client{};
  GetClientRect(page_, &client);
  // Leaves a margin of 20 pixels on each side: a client area 380 wide puts the control from 20 to
  // 360.
  const RECT rect{20, 20, client.right - 20, client.bottom - 20};
  return site->CreateControlWindow(page_, &rect, &control_);
}

CallResult ControlPage::Call(const std::string& method, const std::vector<Argument>& arguments) {
  CallResult result;
  // Without a control, ok is false but code keeps its initial S_OK, so callers have to look at ok.
  if (!impl_->control) return result;
  DISPID id = DISPID_UNKNOWN;
  BSTR name = plat::BstrFromUtf8(method);
  result.code = impl_->control->GetIDsOfNames(GUID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id);
  // Freed before the result is tested, so that an unknown method name does not leak it.
  SysFreeString(name);
  if (FAILED(result.code)) return result;
  std::vector<VARIANT> values(arguments.size());
  // Three arguments fill the array from its end: the first goes to values[2], the last to
  // values[0].
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    // Dispatch arguments stand last first.
    VARIANT& value = values[arguments.size() - 1 - i];
    VariantInit(&value);
    if (const auto* text = std::get_if<std::string>(&arguments[i])) {
      value.vt = VT_BSTR;
      value.bstrVal = plat::BstrFromUtf8(*text);
    } else if (const auto* number = std::get_if<long>(&arguments[i])) {
      value.vt = VT_I4;
      value.lVal = *number;
    } else {
      value.vt = VT_R8;
      value.dblVal = std::get<double>(arguments[i]);
    }
  }
  DISPPARAMS params{values.data(), nullptr, static_cast<UINT>(values.size()), 0};
  VARIANT out;
  VariantInit(&out);
  result.code = impl_->control->Invoke(id, GUID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &out, nullptr,
                                       nullptr);
  result.ok = SUCCEEDED(result.code);
  result.value = ValueText(out);
  VariantClear(&out);
  // The arguments remain the caller's after Invoke, so the texts allocated above are freed here.
  for (VARIANT& value : values) VariantClear(&value);
  return result;
}

std::vector<std::string> ControlPage::Events() const { return impl_->events; }

// ---------------------------------------------------------------------------
// The plug-in, with a browser of our own

namespace {

// The browser's side: identifiers are interned names, objects counted.
std::map<std::string, std::unique_ptr<std::string>>& Identifiers() {
  static std::map<std::string, std::unique_ptr<std::string>> identifiers;
  return identifiers;
}

// Equal names give the same pointer, so the plug-in can compare identifiers as pointers, and a
// name used by Call matches the one the plug-in looked up. Each string has its own allocation and
// lives until the program ends, which keeps the identifiers valid.
NPIdentifier GetStringIdentifier(const char* name) {
  auto& slot = Identifiers()[name];
  if (!slot) slot = std::make_unique<std::string>(name);
  return slot.get();
}

// The plug-in owns the copy and returns it through memfree, hence malloc. The extra byte takes the
// terminating zero.
char* Utf8FromIdentifier(NPIdentifier identifier) {
  const auto* name = static_cast<std::string*>(identifier);
  char* copy = static_cast<char*>(std::malloc(name->size() + 1));
  std::memcpy(copy, name->c_str(), name->size() + 1);
  return copy;
}

// Sets class and count itself, so a class's allocate function need not. The caller gets the one
// reference and must release it; a class without allocate gets a zeroed plain object.
NPObject* CreateObject(NPP npp, NPClass* aClass) {
  if (!aClass) return nullptr;
  NPObject* object = aClass->allocate ? aClass->allocate(npp, aClass) : static_cast<NPObject*>(std::calloc(1, sizeof(NPObject)));
  if (!object) return nullptr;
  object->_class = aClass;
  object->referenceCount = 1;
  return object;
}

NPObject* RetainObject(NPObject* object) {
  if (object) ++object->referenceCount;
  return object;
}

void ReleaseObject(NPObject* object) {
  if (!object || --object->referenceCount > 0) return;
  // Must mirror CreateObject: an object from a class's own allocate needs that class's deallocate,
  // and only the calloc'ed ones may go to free.
  if (object->_class && object->_class->deallocate) object->_class->deallocate(object);
  else std::free(object);
}

// Strings in results must come from memalloc, since they are freed here. Setting the type to void
// makes a second release harmless. Do not use it on the arguments of PluginPage::Call, whose texts
// are borrowed.
void ReleaseVariantValue(NPVariant* value) {
  if (value->type == NPVariantType_String) std::free(const_cast<char*>(value->value.stringValue.UTF8Characters));
  if (value->type == NPVariantType_Object) ReleaseObject(value->value.objectValue);
  value->type = NPVariantType_Void;
}

// The page's window object: a plain object; scripts evaluated in it are recorded.
NPClass g_windowClass = {NP_CLASS_STRUCT_VERSION, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
// Points into the latest PluginPage, since Evaluate gets no page of its own to record to. Only one
// page can therefore be in use at a time.
std::vector<std::string>* g_pageCalls = nullptr;

NPError GetBrowserValue(NPP, NPNVariable variable, void* value) {
  if (variable != NPNVWindowNPObject || !value) return NPERR_GENERIC_ERROR;
  // Made on the first request and shared by all later ones. Its first reference is never given up,
  // so the object outlives every plug-in instance; callers release only the reference added for
  // them.
  static NPObject* window = CreateObject(nullptr, &g_windowClass);
  *static_cast<NPObject**>(value) = RetainObject(window);
  return NPERR_NO_ERROR;
}

// Recognises the window object by its class and records the script without running it. The text is
// taken by length, as an NPString need not end in a zero. The result is set to void so the plug-in
// can release it like any other.
bool Evaluate(NPP, NPObject* object, NPString* script, NPVariant* result) {
  if (!object || object->_class != &g_windowClass || !script) return false;
  if (g_pageCalls) g_pageCalls->emplace_back(script->UTF8Characters, script->UTF8Length);
  result->type = NPVariantType_Void;
  return true;
}

void* MemAlloc(std::uint32_t size) { return std::malloc(size); }
void MemFree(void* memory) { std::free(memory); }

// A double is written with six decimals, so 1.5 reads "1.500000". Void and null both give an empty
// text.
std::string VariantText(const NPVariant& value) {
  switch (value.type) {
    case NPVariantType_Int32: return std::to_string(value.value.intValue);
    case NPVariantType_Double: return std::to_string(value.value.doubleValue);
    case NPVariantType_Bool: return value.value.boolValue ? "true" : "false";
    case NPVariantType_String: return {value.value.stringValue.UTF8Characters, value.value.stringValue.UTF8Length};
    case NPVariantType_Object: return "[object]";
    default: return {};
  }
}

}  // namespace

// Allocated on the heap and kept until the page goes, because the plug-in is handed addresses of
// the tables, the instance and the window.
struct PluginPage::Impl {
  void* library = nullptr;
  NPPluginFuncs plugin{};
  NPNetscapeFuncs browser{};
  NPP_t instance{};
  bool created = false;
  NPWindow window{};
  NPObject* scriptable = nullptr;
  std::vector<std::string> pageCalls;
};

PluginPage::PluginPage() : impl_(std::make_unique<Impl>()) { g_pageCalls = &impl_->pageCalls; }

// The script object is released while its instance still exists, and the instance is destroyed
// before the library's shutdown. The page window goes after the plug-in is done with it, and
// g_pageCalls is cleared last so that scripts evaluated during the teardown still have a list to
// go to.
PluginPage::~PluginPage() {
  if (impl_->scriptable) ReleaseObject(impl_->scriptable);
  if (impl_->created && impl_->plugin.destroy) impl_->plugin.destroy(&impl_->instance, nullptr);
  if (impl_->library) {
    auto shutdown = reinterpret_cast<NP_ShutdownFunction>(dlsym(impl_->library, "NP_Shutdown"));
    if (shutdown) shutdown();
  }
  if (page_) DestroyWindow(page_);
  g_pageCalls = nullptr;
}

int PluginPage::Load(const std::string& libraryPath, int browserTableSize, int browserMajor) {
  impl_->library = dlopen(libraryPath.c_str(), RTLD_NOW);
  if (!impl_->library) return NPERR_MODULE_LOAD_FAILED_ERROR;
  auto entryPoints = reinterpret_cast<NP_GetEntryPointsFunction>(dlsym(impl_->library, "NP_GetEntryPoints"));
  auto initialize = reinterpret_cast<NP_InitializeFunction>(dlsym(impl_->library, "NP_Initialize"));
  if (!entryPoints || !initialize) return NPERR_INVALID_PLUGIN_ERROR;
  // Has to be set before the call, because the plug-in refuses a table whose stated size is too
  // small.
  impl_->plugin.size = sizeof(NPPluginFuncs);
  if (const NPError error = entryPoints(&impl_->plugin)) return error;
  NPNetscapeFuncs& browser = impl_->browser;
  // Only the stated size changes; the table itself is always whole. The major version goes into
  // the high byte, so browserMajor 1 adds 256 to the minor version. Browser functions not assigned
  // below stay null.
  browser.size = static_cast<std::uint16_t>(browserTableSize < 0 ? sizeof(NPNetscapeFuncs) : browserTableSize);
  browser.version = static_cast<std::uint16_t>((browserMajor << 8) | NP_VERSION_MINOR);
  browser.memalloc = MemAlloc;
  browser.memfree = MemFree;
  browser.getvalue = GetBrowserValue;
  browser.getstringidentifier = GetStringIdentifier;
  browser.utf8fromidentifier = Utf8FromIdentifier;
  browser.createobject = CreateObject;
  browser.retainobject = RetainObject;
  browser.releaseobject = ReleaseObject;
  browser.evaluate = Evaluate;
  browser.releasevariantvalue = ReleaseVariantValue;
  return initialize(&browser);
}

int PluginPage::NewInstance() {
  if (!impl_->plugin.newp) return NPERR_INVALID_FUNCTABLE_ERROR;
  char mime[] = "application/NPPLMTWMngr-plugin";
  const NPError error = impl_->plugin.newp(mime, &impl_->instance, 1, 0, nullptr, nullptr, nullptr);
  // Decides whether the destructor calls destroy, which is due only for an instance that was
  // really made. If no script object comes back, later calls report ok as false.
  impl_->created = error == NPERR_NO_ERROR;
  if (impl_->created && impl_->plugin.getvalue)
    impl_->plugin.getvalue(&impl_->instance, NPPVpluginScriptableNPObject, &impl_->scriptable);
  return error;
}

// The window description stays in the Impl, so its address remains valid after the call.
int PluginPage::GiveWindow() {
  page_ = CreatePageWindow("Palomet page");
  impl_->window.window = page_;
  impl_->window.width = 400;
  impl_->window.height = 300;
  if (!impl_->plugin.setwindow) return NPERR_GENERIC_ERROR;
  return impl_->plugin.setwindow(&impl_->instance, &impl_->window);
}

CallResult PluginPage::Call(const std::string& method, const std::vector<Argument>& arguments) {
  CallResult result;
  NPObject* object = impl_->scriptable;
  if (!object) return result;
  std::vector<NPVariant> values(arguments.size());
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (const auto* text = std::get_if<std::string>(&arguments[i])) {
      values[i].type = NPVariantType_String;
      // Borrows the text from the arguments, which outlive the call, so these values are not
      // released afterwards.
      values[i].value.stringValue = {text->c_str(), static_cast<std::uint32_t>(text->size())};
    } else if (const auto* number = std::get_if<long>(&arguments[i])) {
      values[i].type = NPVariantType_Int32;
      // Keeps the low 32 bits: 5000000000 arrives as 705032704.
      values[i].value.intValue = static_cast<std::int32_t>(*number);
    } else {
      values[i].type = NPVariantType_Double;
      values[i].value.doubleValue = std::get<double>(arguments[i]);
    }
  }
  NPVariant out{};
  out.type = NPVariantType_Void;
  const NPIdentifier name = GetStringIdentifier(method.c_str());
  // Asks first, as a browser does, so an unknown name is never invoked and its value stays empty.
  result.ok = object->_class->hasMethod(object, name) &&
              object->_class->invoke(object, name, values.data(), static_cast<std::uint32_t>(values.size()), &out);
  result.value = VariantText(out);
  ReleaseVariantValue(&out);
  return result;
}

CallResult PluginPage::Get(const std::string& property) {
  CallResult result;
  NPObject* object = impl_->scriptable;
  if (!object) return result;
  NPVariant out{};
  out.type = NPVariantType_Void;
  // There is no hasProperty question before this, so getProperty itself has to refuse an unknown
  // name.
  result.ok = object->_class->getProperty(object, GetStringIdentifier(property.c_str()), &out);
  result.value = VariantText(out);
  ReleaseVariantValue(&out);
  return result;
}

CallResult PluginPage::CallDefault() {
  CallResult result;
  NPObject* object = impl_->scriptable;
  if (!object) return result;
  NPVariant out{};
  out.type = NPVariantType_Void;
  result.ok = object->_class->invokeDefault(object, nullptr, 0, &out);
  result.value = VariantText(out);
  ReleaseVariantValue(&out);
  return result;
}

CallResult PluginPage::Construct(const std::string& property) {
  CallResult result;
  NPObject* object = impl_->scriptable;
  if (!object) return result;
  NPVariant type{};
  if (!object->_class->getProperty(object, GetStringIdentifier(property.c_str()), &type) ||
      type.type != NPVariantType_Object)
    return result;
  NPObject* constructable = type.value.objectValue;
  NPVariant out{};
  out.type = NPVariantType_Void;
  result.ok = constructable->_class->construct(constructable, nullptr, 0, &out);
  result.value = VariantText(out);
  // The new object is dropped once its text is taken. The constructable is only borrowed from
  // type, so type is released after the last use of it.
  ReleaseVariantValue(&out);
  ReleaseVariantValue(&type);
  return result;
}

std::vector<std::string> PluginPage::PageCalls() const { return impl_->pageCalls; }

// Any query other than "name" asks for the description. The text belongs to the plug-in and is
// copied on return.
std::string PluginPage::Value(const std::string& query) {
  const char* text = nullptr;
  NPPVariable variable = NPPVpluginDescriptionString;
  if (query == "name") variable = NPPVpluginNameString;
  if (!impl_->plugin.getvalue || impl_->plugin.getvalue(&impl_->instance, variable, &text) != NPERR_NO_ERROR || !text)
    return {};
  return text;
}

// ---------------------------------------------------------------------------
// Stand-ins

StandInFolder::StandInFolder(const std::string& parent, const std::string& standIn) {
  // mkdtemp writes the chosen name over the six X's, so it needs a writable string.
  std::string pattern = parent + "/install-XXXXXX";
  if (!mkdtemp(pattern.data())) std::abort();
  folder_ = pattern;
  for (const char* name : {"PLMTChecker", "PLMTWUdr"})
    std::filesystem::create_symlink(standIn, folder_ + "/" + name);
  // Started programs inherit this variable and learn from it where to report. It is process-wide,
  // so the newest folder receives the lines.
  setenv("PLMT_STANDIN_LOG", StartedLog().c_str(), 1);
}

StandInFolder::~StandInFolder() {
  std::error_code ignored;
  // The error code keeps the destructor from throwing. Links are removed, not the files they point
  // to.
  std::filesystem::remove_all(folder_, ignored);
}

// A relative target would be resolved from inside the folder, so pass an absolute path. A second
// call with the same file name keeps the existing link and returns the same path.
std::string StandInFolder::AddLibrary(const std::string& library) {
  const std::string link = folder_ + "/" + std::filesystem::path(library).filename().string();
  std::error_code ignored;
  std::filesystem::create_symlink(library, link, ignored);
  return link;
}

// Before the first program has reported there is no log, which gives an empty list.
std::vector<std::string> StandInFolder::Started() const {
  std::vector<std::string> lines;
  std::ifstream in(StartedLog());
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> StandInFolder::WaitStarted(std::size_t count) const {
  // Programs start on their own; this waits for their report, not for a time-out.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  std::vector<std::string> lines = Started();
  // Reads the whole log again every 5 ms. The result can hold more than count lines, or fewer once
  // the time is up, so callers have to compare it themselves.
  while (lines.size() < count && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    lines = Started();
  }
  return lines;
}

}  // namespace pagehost
