// The plug-in's exports and instance functions, and the page-function calls.
#include <cstdio>
#include <cstring>
#include <new>

#include "PluginState.h"
#include "ScriptObjects.h"

// Connects the browser to the plug-in: NP_Initialize copies the browser's table into g_browser,
// NP_GetEntryPoints hands out the instance functions, and NewInstance hangs an InstanceData on
// pdata, where DataOf finds it until DestroyInstance clears it. Calls to the page go the other
// way, as script text evaluated in the window object that NewInstance asked for. Streams and print
// requests are answered without any work. The settings are shared by all instances, while the
// ready flag, the window and the objects belong to one.
#define PLMT_EXPORT extern "C" __attribute__((visibility("default")))

namespace npplmt {

// All pointers are null until NP_Initialize, and those beyond the end of a shorter browser table
// stay null, so callers test a pointer before they use it.
NPNetscapeFuncs g_browser{};

// Built on the first call and kept for the life of the process. Launch also uses the address of
// this function to find the plug-in's folder, so it has to stay inside the plug-in library.
ProcessSettings& Settings() {
  static ProcessSettings settings;
  return settings;
}

// Null for a null instance, before NewInstance has run and after DestroyInstance.
InstanceData* DataOf(NPP npp) { return npp ? static_cast<InstanceData*>(npp->pdata) : nullptr; }

std::string ScriptLiteralText(const std::string& text) {
  std::string out;
  // The byte is taken as unsigned, or bytes from 0x80 up could be negative, fall under 0x20 and be
  // escaped, which would break UTF-8 text apart.
  for (unsigned char c : text) {
    if (c == '\'' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
      char escaped[8];
      // A line feed becomes the four characters \x0A; with the terminator that fits the 8 bytes.
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

void CallPageFunction(NPP npp, const std::string& call) {
  InstanceData* data = DataOf(npp);
  if (!data || !data->pageWindow || !g_browser.evaluate) return;
  const std::string script = "try{" + call + "} catch(e) {} void(0);";
  // `text` only points into `script`, which therefore has to live until evaluate returns.
  NPString text{script.c_str(), static_cast<std::uint32_t>(script.size())};
  NPVariant result{};
  result.type = NPVariantType_Void;
  if (g_browser.evaluate(npp, data->pageWindow, &text, &result) && g_browser.releasevariantvalue)
    g_browser.releasevariantvalue(&result);
}

namespace {

constexpr char kPluginName[] = "NPPLMTWMngr";
constexpr char kPluginDescription[] = "NPPLMTWMngr web infterface plugin";

NPError NewInstance(NPMIMEType, NPP instance, std::uint16_t, std::int16_t, char*[], char*[], NPSavedData*) {
  if (!instance) return NPERR_INVALID_INSTANCE_ERROR;
  auto* data = new (std::nothrow) InstanceData;
  if (!data) return NPERR_OUT_OF_MEMORY_ERROR;
  data->npp = instance;
  // pdata has to be set before CallPageFunction, which finds the page window through it.
  instance->pdata = data;
  if (g_browser.getvalue) g_browser.getvalue(instance, NPNVWindowNPObject, &data->pageWindow);
  // Done before eventLoad, so that a page handler calling the plug-in from there finds its
  // methods. The instance is not ready yet at that point.
  LookUpIdentifiers();
  CallPageFunction(instance, "eventLoad()");
  return NPERR_NO_ERROR;
}

NPError DestroyInstance(NPP instance, NPSavedData**) {
  InstanceData* data = DataOf(instance);
  if (!data) return NPERR_INVALID_INSTANCE_ERROR;
  data->ready = false;
  // Both references are given back while the data that holds them still exists; pdata is cleared
  // last, so a second destroy gets the invalid-instance error.
  if (data->pageWindow && g_browser.releaseobject) g_browser.releaseobject(data->pageWindow);
  if (data->scriptable && g_browser.releaseobject) g_browser.releaseobject(data->scriptable);
  delete data;
  instance->pdata = nullptr;
  return NPERR_NO_ERROR;
}

NPError SetWindow(NPP instance, NPWindow* window) {
  if (!instance) return NPERR_INVALID_INSTANCE_ERROR;
  InstanceData* data = DataOf(instance);
  if (!window || !data) return NPERR_GENERIC_ERROR;
  // Only the first call with a real window handle counts: it makes the instance ready, and later
  // calls change nothing. The NPWindow is kept by pointer, not copied.
  if (!data->ready && window->window) {
    data->ready = true;
    data->window = window;
  }
  return NPERR_NO_ERROR;
}

NPError GetValue(NPP instance, NPPVariable variable, void* value) {
  if (!value) return NPERR_GENERIC_ERROR;
  switch (variable) {
    case NPPVpluginNameString: *static_cast<const char**>(value) = kPluginName; return NPERR_NO_ERROR;
    case NPPVpluginDescriptionString: *static_cast<const char**>(value) = kPluginDescription; return NPERR_NO_ERROR;
    case NPPVpluginScriptableNPObject: {
      InstanceData* data = DataOf(instance);
      if (!data || !g_browser.createobject || !g_browser.retainobject) return NPERR_GENERIC_ERROR;
      // The object is created at the first request and then reused. The instance keeps the
      // reference from createobject, and retainobject adds another for the browser, so each side
      // releases its own.
      if (!data->scriptable) data->scriptable = g_browser.createobject(instance, ScriptableClass());
      if (!data->scriptable) return NPERR_OUT_OF_MEMORY_ERROR;
      *static_cast<NPObject**>(value) = g_browser.retainobject(data->scriptable);
      return NPERR_NO_ERROR;
    }
  }
  return NPERR_GENERIC_ERROR;
}

NPError NewStream(NPP, NPMIMEType, NPStream*, NPBool, std::uint16_t*) { return NPERR_NO_ERROR; }
NPError DestroyStream(NPP, NPStream*, std::int16_t) { return NPERR_NO_ERROR; }
void StreamAsFile(NPP, NPStream*, const char*) {}
// A large constant, so that the browser need not hold data back.
std::int32_t WriteReady(NPP, NPStream*) { return 0x0FFFFFFF; }
// Reports the whole block as consumed though the data is dropped; a smaller number would make the
// browser offer the rest again.
std::int32_t Write(NPP, NPStream*, std::int32_t, std::int32_t length, void*) { return length; }
void Print(NPP, NPPrint*) {}
std::int16_t HandleEvent(NPP, void*) { return 0; }
void UrlNotify(NPP, const char*, std::int16_t, void*) {}
NPError SetValue(NPP, NPNVariable, void*) { return NPERR_NO_ERROR; }

}  // namespace
}  // namespace npplmt

using namespace npplmt;

PLMT_EXPORT NPError NP_GetEntryPoints(NPPluginFuncs* functions) {
  // The caller has to set `size` beforehand; it is only read here.
  if (!functions || functions->size < 60) return NPERR_INVALID_FUNCTABLE_ERROR;
  functions->version = (NP_VERSION_MAJOR << 8) | NP_VERSION_MINOR;
  functions->newp = NewInstance;
  functions->destroy = DestroyInstance;
  functions->setwindow = SetWindow;
  functions->newstream = NewStream;
  functions->destroystream = DestroyStream;
  functions->asfile = StreamAsFile;
  functions->writeready = WriteReady;
  functions->write = Write;
  functions->print = Print;
  functions->event = HandleEvent;
  functions->urlnotify = UrlNotify;
  functions->javaClass = nullptr;
  functions->getvalue = GetValue;
  functions->setvalue = SetValue;
  return NPERR_NO_ERROR;
}

PLMT_EXPORT NPError NP_Initialize(NPNetscapeFuncs* browser) {
  if (!browser || browser->size <= 195) return NPERR_INVALID_FUNCTABLE_ERROR;
  if ((browser->version >> 8) > NP_VERSION_MAJOR) return NPERR_INCOMPATIBLE_VERSION_ERROR;
  std::memset(&g_browser, 0, sizeof g_browser);
  // Copies no more than both sides know: a longer table is cut at our last member, and a shorter
  // one leaves the zeros from memset behind its end.
  std::memcpy(&g_browser, browser, std::min<std::size_t>(browser->size, sizeof g_browser));
  return NPERR_NO_ERROR;
}

// Instances free their own data in DestroyInstance, so nothing is left to do here; g_browser and
// the settings keep their contents.
PLMT_EXPORT NPError NP_Shutdown() { return NPERR_NO_ERROR; }
