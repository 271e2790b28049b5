// The plug-in's process settings and instance data, and the calls of page
// functions.
#pragma once

#include <string>

#include "launch/WebLaunch.h"
#include "npplmtwmngr/PluginInterface.h"

namespace npplmt {

// Settings of the process: they outlive instances.
struct ProcessSettings {
  launch::WebSettings web;
  launch::CheckerSettings checker;
  std::string managerAddress;  // of the last user-list check
};
ProcessSettings& Settings();

struct InstanceData {
  NPP npp = nullptr;
  NPWindow* window = nullptr;
  bool ready = false;
  NPObject* scriptable = nullptr;
  NPObject* pageWindow = nullptr;
};
InstanceData* DataOf(NPP npp);

// Evaluates "try{<call>} catch(e) {} void(0);" in the page's window object.
void CallPageFunction(NPP npp, const std::string& call);

// Puts `text` inside a single-quoted script literal: quote, backslash and
// control characters escaped.
std::string ScriptLiteralText(const std::string& text);

}  // namespace npplmt
