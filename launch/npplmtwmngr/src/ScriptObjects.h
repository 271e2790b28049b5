// The plug-in's script objects: the base answers "no such member" to all;
// ScriptablePluginObject carries the page's methods and properties;
// ConstructablePluginObject is what `PluginType` gives (constructing it
// gives another one).
#pragma once

#include "npplmtwmngr/PluginInterface.h"

namespace npplmt {

// The browser's functions, kept by NP_Initialize.
extern NPNetscapeFuncs g_browser;

class ScriptablePluginObjectBase : public NPObject {
 public:
  explicit ScriptablePluginObjectBase(NPP npp) : npp_(npp) {}
  virtual ~ScriptablePluginObjectBase() = default;

  virtual void Invalidate() {}
  virtual bool HasMethod(NPIdentifier) { return false; }
  virtual bool Invoke(NPIdentifier, const NPVariant*, std::uint32_t, NPVariant*) { return false; }
  virtual bool InvokeDefault(const NPVariant*, std::uint32_t, NPVariant*) { return false; }
  virtual bool HasProperty(NPIdentifier) { return false; }
  virtual bool GetProperty(NPIdentifier, NPVariant*) { return false; }
  virtual bool SetProperty(NPIdentifier, const NPVariant*) { return false; }
  virtual bool RemoveProperty(NPIdentifier) { return false; }
  virtual bool Enumerate(NPIdentifier**, std::uint32_t*) { return false; }
  virtual bool Construct(const NPVariant*, std::uint32_t, NPVariant*) { return false; }

 protected:
  NPP npp_;
};

// The classes the browser's object factory is given.
NPClass* ScriptableClass();
NPClass* ConstructableClass();

// Looks up the identifiers of the method and property names (once the
// browser's functions are known).
void LookUpIdentifiers();

}  // namespace npplmt
