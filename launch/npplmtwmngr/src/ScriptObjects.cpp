// The plug-in's script objects and the methods the page calls (see
// ScriptObjects.h). Argument rules: a text must be a string of at most 255
// bytes, a number an integer or a floating-point value (truncated); any other
// type or count fails the call and nothing is done.
#include "ScriptObjects.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "PluginState.h"
#include "launch/LauncherMessages.h"
#include "launch/MngrClient.h"
#include "launch/MngrCommands.h"
#include "plat/win.h"

namespace npplmt {

namespace {

// Lets page script drive the launcher: plain class functions forward each browser call to a C++
// object, whose Invoke finds the method by identifier, converts the arguments and runs the entry
// in Methods(). Setters store into the process-wide Settings(), which later launches, manager
// commands and message boxes read, so a page has to set title, language and ports before the call
// that needs them. Methods that start the program end in Launch; others talk to the manager
// directly. LookUpIdentifiers has to run first, since no method is known until then.
constexpr std::size_t kTextArea = 255;       // bytes of a text argument
// A list argument has at most 255 bytes, and each id adds two characters to what it took there, so
// a result reaches at most 255 + 2 * 255 = 765 characters. The limit starts to matter if kTextArea
// grows.
constexpr std::size_t kResultArea = 1023;    // characters of the user-list result
constexpr std::int32_t kInitialValue = 17;

// The converted arguments of one call: texts and numbers in order.
struct Arguments {
  std::vector<std::string> texts;
  std::vector<long> numbers;
};

// Reads `args` by `kinds` ('T' text, 'N' number); nothing on any mismatch.
std::optional<Arguments> ReadArguments(const char* kinds, const NPVariant* args, std::uint32_t count) {
  // Checked first, so that kinds[i] and args[i] stay in range below.
  if (std::strlen(kinds) != count) return std::nullopt;
  Arguments read;
  for (std::uint32_t i = 0; i < count; ++i) {
    const NPVariant& value = args[i];
    if (kinds[i] == 'T') {
      if (value.type != NPVariantType_String || value.value.stringValue.UTF8Length > kTextArea) return std::nullopt;
      // Built with the given length, as the browser's text need not end in a zero byte.
      read.texts.emplace_back(value.value.stringValue.UTF8Characters, value.value.stringValue.UTF8Length);
    } else if (value.type == NPVariantType_Int32) {
      read.numbers.push_back(value.value.intValue);
    } else if (value.type == NPVariantType_Double) {
      // Script numbers may arrive as doubles even when they are whole. The fraction is cut towards
      // zero: 3.9 gives 3 and -3.9 gives -3.
      read.numbers.push_back(static_cast<long>(value.value.doubleValue));
    } else {
      return std::nullopt;
    }
  }
  return read;
}

void SetInt(NPVariant* result, std::int32_t number) {
  result->type = NPVariantType_Int32;
  result->value.intValue = number;
}

// Uses the language and title stored at the time of the call. The box is modal, so the page's call
// does not return until the user closes it.
void ShowMessage(int entry, int number = 0) {
  const ProcessSettings& settings = Settings();
  const std::string text = launch::LauncherMessage(settings.web.language, entry, number);
  MessageBox(nullptr, text.c_str(), settings.web.title.c_str(), MB_OK | MB_ICONERROR);
}

// Starts the program for `line`; false (nothing started) when a text of it
// holds a comma or a control character.
bool Launch(const launch::ParameterLine& line) {
  if (!line.IsSafe()) return false;
  // Looked up once, at the first launch, and kept. The address of Settings lies in the plug-in
  // library, so the folder is that of the library and not of the browser.
  static const std::string folder = launch::FolderOfModuleContaining(reinterpret_cast<const void*>(&Settings));
  const ProcessSettings& settings = Settings();
  launch::StartLaunchCommand(launch::BuildLaunchCommand(folder, line, settings.web, settings.checker));
  // True says that the line was accepted; it does not tell whether the program came up.
  return true;
}

// The user-list check: one connection on the manager-port setting, command
// 143 for every id followed by a comma, then eventLoginStatus on the page.
bool CheckUserList(NPP npp, const std::string& server, const std::string& list) {
  ProcessSettings& settings = Settings();
  // Stored before anything can fail, so it names the last server asked for, even when no
  // connection was made.
  settings.managerAddress = server;
  // The protocol is not put back afterwards; SetProtocol or SetOption has to be called to change
  // it again.
  launch::SetManagerProtocol(1);
  std::vector<std::string> ids;
  // Only text in front of a comma becomes an id: "12,7," gives "12" and "7", while "12,7" gives
  // just "12". A list without a comma gives none, and the call fails before connecting.
  for (std::size_t at = 0, comma; (comma = list.find(',', at)) != std::string::npos; at = comma + 1)
    ids.push_back(list.substr(at, comma - at));
  if (ids.empty()) return false;
  launch::CMngrPacket packet(launch::kWebConnectWaitMs);
  if (!packet.Startup() || !packet.Open(server, settings.web.managerPort)) return false;
  std::string results;
  for (const std::string& id : ids) {
    // For the id 12 the entry is "12:1," when the command succeeds and "12:0," when it does not;
    // one failure does not stop the loop.
    const std::string entry = id + ":" + (launch::SendUserCheckCommand(packet, id) ? "1" : "0") + ",";
    // The result ends at a whole entry.
    if (results.size() + entry.size() <= kResultArea) results += entry;
  }
  packet.Close();
  const InstanceData* data = DataOf(npp);
  // The page gets the answer through this event, not through the return value, and only if the
  // instance is ready. The ids come from the page's argument, so they are escaped before they
  // enter the script literal.
  if (data && data->ready) CallPageFunction(npp, "eventLoginStatus('" + ScriptLiteralText(results) + "', 1)");
  return true;
}

// The texts are the load balancer and four options; the numbers are the protocol and the web,
// manager and file ports. All texts are checked before the first setting changes.
bool SetOption(const Arguments& a) {
  ProcessSettings& settings = Settings();
  for (const std::string& text : a.texts)
    if (!launch::LineTextIsSafe(text)) return false;
  settings.checker.loadBalancer = a.texts[0];
  const long protocol = a.numbers[0];
  if (protocol != 0 && protocol != 1) {
    ShowMessage(launch::kMsgInvalidProtocol, static_cast<int>(protocol));
    return false;
  }
  launch::SetManagerProtocol(static_cast<int>(protocol));
  // A port of 0 selects the default here and for the manager port below; the file port is stored
  // as given.
  settings.web.webPort = a.numbers[1] == 0 ? 80 : static_cast<int>(a.numbers[1]);
  settings.web.managerPort = a.numbers[2] == 0 ? launch::kManagerPort : static_cast<int>(a.numbers[2]);
  settings.web.filePort = static_cast<int>(a.numbers[3]);
  settings.checker.options = {a.texts[1], a.texts[2], a.texts[3], a.texts[4]};
  // No method sets this back to false, so it holds for the rest of the process.
  settings.checker.useChecker = true;
  return true;
}

// `kinds` has one letter per argument, and ReadArguments has matched them before `run` starts. So
// `run` may index without checks: "TTNN" ensures texts 0 and 1 and numbers 0 and 1. A change to
// `kinds` needs a matching change to the indexes.
struct Method {
  const char* name;
  const char* kinds;
  std::function<bool(NPP npp, const Arguments& a, NPVariant* result)> run;
};

// Built once and never changed afterwards. The position of an entry matters, as g_methodIds refers
// to it by index.
const std::vector<Method>& Methods() {
  static const std::vector<Method> methods = {
      {"RunEx", "TTTTTTTTTTTTT",
       [](NPP npp, const Arguments& a, NPVariant* r) {
         launch::WebSettings& web = Settings().web;
         std::array<std::string, 10> parameters;
         // The 13 texts are three fixed ones and ten parameters, so texts 3 to 12 become
         // parameters 0 to 9.
         for (int i = 0; i < 10; ++i) parameters[i] = a.texts[3 + i];
         // RunEx works with the default web and manager ports and leaves them in the shared
         // settings, replacing what SetOption, SetWSPort or SetMSPort stored. The file port is
         // kept.
         web.webPort = 80;
         web.managerPort = launch::kManagerPort;
         const launch::ParameterLine line =
             launch::RunLine(web, a.texts[0], a.texts[1], a.texts[2], parameters, launch::kModeRun);
         if (!line.IsSafe()) return false;
         // Set before the ready test, so the script gets 0 in both cases below.
         SetInt(r, 0);
         const InstanceData* data = DataOf(npp);
         // An instance without a window yet tells the user so and starts nothing, but the script
         // call itself succeeds.
         if (!data || !data->ready) {
           ShowMessage(launch::kMsgInitializing);
           return true;
         }
         return Launch(line);
       }},
      {"SetTitle", "T",
       [](NPP, const Arguments& a, NPVariant*) {
         // The title is checked before it is stored, because the line builders receive the
         // settings that hold it.
         if (!launch::LineTextIsSafe(a.texts[0])) return false;
         Settings().web.title = a.texts[0];
         return true;
       }},
      {"DeviceTest", "T",
       [](NPP, const Arguments& a, NPVariant*) { return Launch(launch::DeviceTestLine(Settings().web, a.texts[0])); }},
      {"SetLang", "N",
       [](NPP, const Arguments& a, NPVariant*) {
         Settings().web.language = static_cast<int>(a.numbers[0]);
         return true;
       }},
      {"SetRoomConfig", "TTNNN",
       [](NPP, const Arguments& a, NPVariant*) {
         // A failed command is reported to the user in a message box; the script call succeeds
         // either way. SetTalkMethod works the same way.
         if (!launch::SendRoomConfigCommand(a.texts[1], a.numbers[0], a.numbers[1], a.numbers[2]))
           ShowMessage(launch::kMsgRoomConfigFailed);
         return true;
       }},
      {"SetTalkMethod", "TTTN",
       [](NPP, const Arguments& a, NPVariant*) {
         if (!launch::SendTalkMethodCommand(a.texts[1], a.texts[2], a.numbers[0]))
           ShowMessage(launch::kMsgTalkMethodFailed);
         return true;
       }},
      {"SetUserPos", "TTNN",
       [](NPP, const Arguments& a, NPVariant*) {
         return Launch(launch::UserPosLine(Settings().web, a.texts[0], a.texts[1], a.numbers[0], a.numbers[1]));
       }},
      {"IsPossibleLogin", "TT",
       [](NPP, const Arguments& a, NPVariant* r) {
         // A refused login is the answer 0 and not a failed call, so the script can tell it from
         // wrong arguments.
         SetInt(r, launch::SendLoginCheckCommand(a.texts[0], a.texts[1]) ? 1 : 0);
         return true;
       }},
      {"SetProtocol", "N",
       [](NPP, const Arguments& a, NPVariant*) {
         // Another number fails the call without a message box, unlike in SetOption.
         if (a.numbers[0] != 0 && a.numbers[0] != 1) return false;
         launch::SetManagerProtocol(static_cast<int>(a.numbers[0]));
         return true;
       }},
      {"SendMessage", "TTTTNT",
       [](NPP, const Arguments& a, NPVariant*) {
         return Launch(launch::MessageLine(Settings().web, a.texts[0], a.texts[1], a.texts[2], a.texts[3],
                                           a.numbers[0], a.texts[4]));
       }},
      {"SetWSPort", "N",
       [](NPP, const Arguments& a, NPVariant*) {
         // Stored as given: 0 stays 0 here, whereas SetOption turns it into 80.
         Settings().web.webPort = static_cast<int>(a.numbers[0]);
         return true;
       }},
      {"SetMSPort", "N",
       [](NPP, const Arguments& a, NPVariant*) {
         Settings().web.managerPort = static_cast<int>(a.numbers[0]);
         return true;
       }},
      {"SetFSPort", "N",
       [](NPP, const Arguments& a, NPVariant*) {
         Settings().web.filePort = static_cast<int>(a.numbers[0]);
         return true;
       }},
      {"LCAddUserEx", "TT", [](NPP npp, const Arguments& a, NPVariant*) { return CheckUserList(npp, a.texts[0], a.texts[1]); }},
      {"SetOption", "TNNNNTTTT", [](NPP, const Arguments& a, NPVariant*) { return SetOption(a); }},
  };
  return methods;
}

// Identifiers of the method names (in the order of Methods()) and properties.
std::vector<NPIdentifier> g_methodIds;
NPIdentifier g_initialId = nullptr;
NPIdentifier g_pluginTypeId = nullptr;

// Compares identifiers as pointers and uses the position found as the index into Methods(). Null
// for an unknown name, and for every name while g_methodIds is empty.
const Method* FindMethod(NPIdentifier name) {
  for (std::size_t i = 0; i < g_methodIds.size(); ++i)
    if (g_methodIds[i] == name) return &Methods()[i];
  return nullptr;
}

// What the page gets from PluginType. Using it with `new` yields another object of the same class,
// and the reference from createobject passes to the caller in the result.
class ConstructablePluginObject final : public ScriptablePluginObjectBase {
 public:
  using ScriptablePluginObjectBase::ScriptablePluginObjectBase;
  bool Construct(const NPVariant*, std::uint32_t, NPVariant* result) override {
    NPObject* made = g_browser.createobject ? g_browser.createobject(npp_, ConstructableClass()) : nullptr;
    if (!made) return false;
    result->type = NPVariantType_Object;
    result->value.objectValue = made;
    return true;
  }
};

class ScriptablePluginObject final : public ScriptablePluginObjectBase {
 public:
  using ScriptablePluginObjectBase::ScriptablePluginObjectBase;
  bool HasMethod(NPIdentifier name) override { return FindMethod(name) != nullptr; }
  bool HasProperty(NPIdentifier name) override { return name == g_initialId || name == g_pluginTypeId; }
  bool GetProperty(NPIdentifier name, NPVariant* result) override {
    if (name == g_initialId) {
      SetInt(result, kInitialValue);
      return true;
    }
    if (name == g_pluginTypeId) {
      // Each read makes a new object, so two reads of PluginType do not give the same one.
      NPObject* made = g_browser.createobject ? g_browser.createobject(npp_, ConstructableClass()) : nullptr;
      if (!made) return false;
      result->type = NPVariantType_Object;
      result->value.objectValue = made;
      return true;
    }
    return false;
  }
  // Writing Initial is accepted, but the value is not kept: a later read still gives
  // kInitialValue. Writing another property fails.
  bool SetProperty(NPIdentifier name, const NPVariant*) override { return name == g_initialId; }
  bool Invoke(NPIdentifier name, const NPVariant* args, std::uint32_t count, NPVariant* result) override {
    const Method* method = FindMethod(name);
    if (!method) return false;
    const std::optional<Arguments> read = ReadArguments(method->kinds, args, count);
    if (!read) return false;
    // The default for methods that set no result; the script then sees undefined.
    result->type = NPVariantType_Void;
    return method->run(npp_, *read, result);
  }
  bool InvokeDefault(const NPVariant*, std::uint32_t, NPVariant* result) override {
    static const char kText[] = "default method return val";
    if (!g_browser.memalloc) return false;
    // The browser frees the string with its own allocator, so the literal is copied into memory
    // from there. 26 bytes are copied with the terminator, and the length given is 25.
    auto* copy = static_cast<char*>(g_browser.memalloc(sizeof kText));
    if (!copy) return false;
    std::memcpy(copy, kText, sizeof kText);
    result->type = NPVariantType_String;
    result->value.stringValue = {copy, sizeof kText - 1};
    return true;
  }
};

// The class functions: each object is a ScriptablePluginObjectBase.
ScriptablePluginObjectBase* Self(NPObject* object) { return static_cast<ScriptablePluginObjectBase*>(object); }
// Counterpart of the `new` in Allocate; the browser calls it when the last reference is gone.
void Deallocate(NPObject* object) { delete Self(object); }
void Invalidate(NPObject* object) { Self(object)->Invalidate(); }
bool HasMethod(NPObject* o, NPIdentifier n) { return Self(o)->HasMethod(n); }
bool Invoke(NPObject* o, NPIdentifier n, const NPVariant* a, std::uint32_t c, NPVariant* r) {
  return Self(o)->Invoke(n, a, c, r);
}
bool InvokeDefault(NPObject* o, const NPVariant* a, std::uint32_t c, NPVariant* r) {
  return Self(o)->InvokeDefault(a, c, r);
}
bool HasProperty(NPObject* o, NPIdentifier n) { return Self(o)->HasProperty(n); }
bool GetProperty(NPObject* o, NPIdentifier n, NPVariant* r) { return Self(o)->GetProperty(n, r); }
bool SetProperty(NPObject* o, NPIdentifier n, const NPVariant* v) { return Self(o)->SetProperty(n, v); }
bool RemoveProperty(NPObject* o, NPIdentifier n) { return Self(o)->RemoveProperty(n); }
bool Enumerate(NPObject* o, NPIdentifier** ids, std::uint32_t* count) { return Self(o)->Enumerate(ids, count); }
bool Construct(NPObject* o, const NPVariant* a, std::uint32_t c, NPVariant* r) { return Self(o)->Construct(a, c, r); }

// Gives null when memory runs out, since an exception must not travel through the browser's call.
// createobject fills in the class and the first reference afterwards.
template <typename T>
NPObject* Allocate(NPP npp, NPClass*) {
  return new (std::nothrow) T(npp);
}

// The functions are listed by position and have to follow the order in NPClass. Several share one
// signature, such as HasMethod, HasProperty and RemoveProperty, or InvokeDefault and Construct, so
// the compiler would not notice a swap.
template <typename T>
NPClass MakeClass() {
  return {NP_CLASS_STRUCT_VERSION, Allocate<T>, Deallocate, Invalidate, HasMethod, Invoke, InvokeDefault,
          HasProperty, GetProperty, SetProperty, RemoveProperty, Enumerate, Construct};
}

}  // namespace

// Static, because objects keep a pointer to their class for as long as they live.
// ConstructableClass does the same for its own type.
NPClass* ScriptableClass() {
  static NPClass scriptable = MakeClass<ScriptablePluginObject>();
  return &scriptable;
}

NPClass* ConstructableClass() {
  static NPClass constructable = MakeClass<ConstructablePluginObject>();
  return &constructable;
}

void LookUpIdentifiers() {
  // Without this browser function the lists stay as they were, and at the first instance that
  // means no method is found.
  if (!g_browser.getstringidentifier) return;
  // Runs again for every new instance. Emptying the list first keeps entry i paired with
  // Methods()[i]; otherwise it would grow beyond the table.
  g_methodIds.clear();
  for (const Method& method : Methods()) g_methodIds.push_back(g_browser.getstringidentifier(method.name));
  g_initialId = g_browser.getstringidentifier("Initial");
  g_pluginTypeId = g_browser.getstringidentifier("PluginType");
}

}  // namespace npplmt
