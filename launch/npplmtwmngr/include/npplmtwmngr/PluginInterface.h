// The browser plug-in interface as this suite uses it, declared here from
// what the plug-in relies on: the browser's function table (object factory,
// identifiers, the window object, script evaluation, releases), the plug-in's
// function table (instance and stream functions), script objects and values.
// The page host stands in for the browser with the same declarations.
#pragma once

#include <cstdint>

extern "C" {

using NPError = std::int16_t;
using NPBool = unsigned char;
using NPIdentifier = void*;

// Fixes the binary contract between browser and plug-in: each side fills a table of function
// pointers for the other, and values cross as tagged NPVariants or as reference-counted NPObjects
// whose NPClass holds their behaviour. The tables and NPClass are read by member position, so
// reordering, inserting or retyping a member breaks a partner built with the old layout, even
// where it still compiles. The `size` member at the front of both tables tells the receiver how
// much of the table is there.
enum : NPError {
  NPERR_NO_ERROR = 0,
  NPERR_GENERIC_ERROR = 1,
  NPERR_INVALID_INSTANCE_ERROR = 2,
  NPERR_INVALID_FUNCTABLE_ERROR = 3,
  NPERR_MODULE_LOAD_FAILED_ERROR = 4,
  NPERR_OUT_OF_MEMORY_ERROR = 5,
  NPERR_INVALID_PLUGIN_ERROR = 6,
  NPERR_INVALID_PLUGIN_DIR_ERROR = 7,
  NPERR_INCOMPATIBLE_VERSION_ERROR = 8,
};

// The major number goes into the high byte of a version and the minor into the low one: 0 and 22
// give 22. NP_Initialize refuses a browser with a higher major number and does not compare the
// minor.
constexpr int NP_VERSION_MAJOR = 0;
constexpr int NP_VERSION_MINOR = 22;

// Values the plug-in answers (NPP_GetValue) or asks the browser for (NPN_GetValue).
enum NPPVariable { NPPVpluginNameString = 1, NPPVpluginDescriptionString = 2, NPPVpluginScriptableNPObject = 15 };
// The value equals NPPVpluginScriptableNPObject, but the two belong to different enums: this one
// is asked of the browser, that one of the plug-in.
enum NPNVariable { NPNVWindowNPObject = 15 };

// One per plug-in instance and passed to nearly every call. Each side keeps its own state in its
// own pointer.
struct NPP_t {
  void* pdata;  // the plug-in's
  void* ndata;  // the browser's
};
using NPP = NPP_t*;

struct NPWindow {
  void* window;  // the window handle the plug-in draws in
  std::int32_t x, y;
  std::uint32_t width, height;
};

// These three stay incomplete types, since only pointers to them are passed on.
struct NPStream;
struct NPSavedData;
struct NPPrint;
using NPMIMEType = char*;

// The length counts bytes and no terminator. Readers have to go by it, because the text need not
// end in a zero byte.
struct NPString {
  const char* UTF8Characters;
  std::uint32_t UTF8Length;
};

struct NPObject;

// Void is 0, so a zero-initialised NPVariant is already a valid void value.
enum NPVariantType {
  NPVariantType_Void,
  NPVariantType_Null,
  NPVariantType_Bool,
  NPVariantType_Int32,
  NPVariantType_Double,
  NPVariantType_String,
  NPVariantType_Object,
};

// `type` says which member of the union is valid; reading another one is meaningless. A string or
// object in a result belongs to the receiver, who gives it back through releasevariantvalue.
struct NPVariant {
  NPVariantType type;
  union {
    bool boolValue;
    std::int32_t intValue;
    double doubleValue;
    NPString stringValue;
    NPObject* objectValue;
  } value;
};

// One class table serves many objects, which point to it through _class, so it has to outlive them
// all.
struct NPClass {
  std::uint32_t structVersion;
  // Called by createobject to obtain the memory; `deallocate` is its counterpart when the last
  // reference is released.
  NPObject* (*allocate)(NPP npp, NPClass* aClass);
  void (*deallocate)(NPObject* object);
  void (*invalidate)(NPObject* object);
  bool (*hasMethod)(NPObject* object, NPIdentifier name);
  // A false return means that the call failed; `result` counts only after true.
  bool (*invoke)(NPObject* object, NPIdentifier name, const NPVariant* args, std::uint32_t argCount, NPVariant* result);
  bool (*invokeDefault)(NPObject* object, const NPVariant* args, std::uint32_t argCount, NPVariant* result);
  bool (*hasProperty)(NPObject* object, NPIdentifier name);
  bool (*getProperty)(NPObject* object, NPIdentifier name, NPVariant* result);
  bool (*setProperty)(NPObject* object, NPIdentifier name, const NPVariant* value);
  bool (*removeProperty)(NPObject* object, NPIdentifier name);
  bool (*enumerate)(NPObject* object, NPIdentifier** identifiers, std::uint32_t* count);
  bool (*construct)(NPObject* object, const NPVariant* args, std::uint32_t argCount, NPVariant* result);
};
constexpr std::uint32_t NP_CLASS_STRUCT_VERSION = 3;

// The common head of every script object. An implementation derives from it and casts the pointer
// back, as the class functions in ScriptObjects.cpp do.
struct NPObject {
  NPClass* _class;
  std::uint32_t referenceCount;
};

// The browser's functions. `size` is the table's size in bytes; a plug-in
// refuses a table of 195 bytes or less.
struct NPNetscapeFuncs {
  std::uint16_t size;
  std::uint16_t version;  // major << 8 | minor
  NPError (*geturl)(NPP, const char*, const char*);
  NPError (*posturl)(NPP, const char*, const char*, std::uint32_t, const char*, NPBool);
  NPError (*requestread)(NPStream*, void*);
  NPError (*newstream)(NPP, NPMIMEType, const char*, NPStream**);
  std::int32_t (*write)(NPP, NPStream*, std::int32_t, void*);
  NPError (*destroystream)(NPP, NPStream*, std::int16_t);
  void (*status)(NPP, const char*);
  const char* (*uagent)(NPP);
  // Strings handed to the browser in a result have to come from here, as the browser frees them
  // with its own allocator.
  void* (*memalloc)(std::uint32_t);
  void (*memfree)(void*);
  std::uint32_t (*memflush)(std::uint32_t);
  void (*reloadplugins)(NPBool);
  void* (*getJavaEnv)();
  void* (*getJavaPeer)(NPP);
  NPError (*geturlnotify)(NPP, const char*, const char*, void*);
  NPError (*posturlnotify)(NPP, const char*, const char*, std::uint32_t, const char*, NPBool, void*);
  NPError (*getvalue)(NPP, NPNVariable, void*);
  NPError (*setvalue)(NPP, NPPVariable, void*);
  void (*invalidaterect)(NPP, void*);
  void (*invalidateregion)(NPP, void*);
  void (*forceredraw)(NPP);
  // The same name gives the same identifier, so identifiers can be compared as pointers.
  NPIdentifier (*getstringidentifier)(const char* name);
  void (*getstringidentifiers)(const char** names, std::int32_t count, NPIdentifier* identifiers);
  NPIdentifier (*getintidentifier)(std::int32_t);
  bool (*identifierisstring)(NPIdentifier);
  char* (*utf8fromidentifier)(NPIdentifier);
  std::int32_t (*intfromidentifier)(NPIdentifier);
  // The new object starts with one reference, which belongs to the caller.
  NPObject* (*createobject)(NPP npp, NPClass* aClass);
  NPObject* (*retainobject)(NPObject* object);
  void (*releaseobject)(NPObject* object);
  bool (*invoke)(NPP, NPObject*, NPIdentifier, const NPVariant*, std::uint32_t, NPVariant*);
  bool (*invokeDefault)(NPP, NPObject*, const NPVariant*, std::uint32_t, NPVariant*);
  // Runs the script in the scope of `object`; a result has to be released by the caller.
  bool (*evaluate)(NPP npp, NPObject* object, NPString* script, NPVariant* result);
  bool (*getproperty)(NPP, NPObject*, NPIdentifier, NPVariant*);
  bool (*setproperty)(NPP, NPObject*, NPIdentifier, const NPVariant*);
  bool (*removeproperty)(NPP, NPObject*, NPIdentifier);
  bool (*hasproperty)(NPP, NPObject*, NPIdentifier);
  bool (*hasmethod)(NPP, NPObject*, NPIdentifier);
  void (*releasevariantvalue)(NPVariant* value);
  void (*setexception)(NPObject*, const char*);
};

// The plug-in's functions. A table under 60 bytes is refused.
struct NPPluginFuncs {
  // Filled in by the caller before NP_GetEntryPoints, which checks it.
  std::uint16_t size;
  std::uint16_t version;
  NPError (*newp)(NPMIMEType type, NPP instance, std::uint16_t mode, std::int16_t argc, char* argn[], char* argv[],
                  NPSavedData* saved);
  NPError (*destroy)(NPP instance, NPSavedData** save);
  NPError (*setwindow)(NPP instance, NPWindow* window);
  NPError (*newstream)(NPP instance, NPMIMEType type, NPStream* stream, NPBool seekable, std::uint16_t* stype);
  NPError (*destroystream)(NPP instance, NPStream* stream, std::int16_t reason);
  void (*asfile)(NPP instance, NPStream* stream, const char* fname);
  // Asked before `write`: the number of bytes the plug-in is ready to take.
  std::int32_t (*writeready)(NPP instance, NPStream* stream);
  std::int32_t (*write)(NPP instance, NPStream* stream, std::int32_t offset, std::int32_t len, void* buffer);
  void (*print)(NPP instance, NPPrint* platformPrint);
  std::int16_t (*event)(NPP instance, void* event);
  void (*urlnotify)(NPP instance, const char* url, std::int16_t reason, void* notifyData);
  void* javaClass;
  NPError (*getvalue)(NPP instance, NPPVariable variable, void* value);
  NPError (*setvalue)(NPP instance, NPNVariable variable, void* value);
};

// The plug-in library's exports.
using NP_GetEntryPointsFunction = NPError (*)(NPPluginFuncs* functions);
using NP_InitializeFunction = NPError (*)(NPNetscapeFuncs* browser);
using NP_ShutdownFunction = NPError (*)();

}  // extern "C"

// With 8-byte pointers the table takes 8 + 40 * 8 = 328 bytes. With 4-byte pointers it would be 4
// + 40 * 4 = 164, and this line would stop the build.
static_assert(sizeof(NPNetscapeFuncs) > 195, "a whole browser table is larger than the plug-in's minimum");
// The 14 pointers after the two 16-bit members make exactly 4 + 14 * 4 = 60 bytes with 4-byte
// pointers and 120 with 8-byte ones.
static_assert(sizeof(NPPluginFuncs) >= 60);
