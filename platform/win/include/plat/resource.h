// Resources compiled into the program as C++ data.
//
// A program or library describes its dialogs, string tables, menus and binary
// resources (bitmaps, icons, cursors, sounds) in a source file of its own and
// registers them at start-up, usually from a static initialiser:
//
//   PLAT_RESOURCES(MyDialogs) {
//     plat::DialogResource d;
//     d.id = 8091; d.style = WS_POPUP | WS_CAPTION | DS_SETFONT; d.cx = 223; d.cy = 58;
//     d.fontFace = "Arial"; d.fontPointSize = 9;
//     d.items = {{"STATIC", 1027, WS_CHILD | WS_VISIBLE, 0, 7, 7, 150, 10, ""}};
//     plat::RegisterDialog(std::move(d));
//     plat::RegisterStrings({{101, "Ready"}, {102, "Busy"}});
//   }
//
// Dialog geometry is in dialog units: a horizontal unit is a quarter of the
// dialog font's base width, a vertical unit an eighth of its base height.
// The base units come from the font's point size alone (see DialogBaseUnits),
// not from glyph measurements, so a dialog has the same pixel size on every
// machine and in headless tests.
//
// Language variants are separate resources with their own ids (the Korean,
// English and Spanish dialog of one screen are three templates). The program
// picks the id from the language setting, e.g. with PickLanguageId.
//
// Every resource belongs to a module: the program itself (module handle
// nullptr) or a library that registered a module name. A lookup searches the
// given module first and then every other module, so library code that looks
// up its own ids through the program's handle still finds them.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "plat/types.h"

namespace plat {

// ---- modules ----------------------------------------------------------------

// The program's own module handle; lookups treat it like a null handle.
HINSTANCE ProgramModule();
// A stable handle for a library's resources; the same name gives the same
// handle. A null or empty name gives ProgramModule().
HINSTANCE ResourceModule(const char* name);

// ---- language ---------------------------------------------------------------

enum class ResourceLanguage { Korean = 0, English = 1, Spanish = 2 };

// The process-wide language setting (Korean until set).
ResourceLanguage GetResourceLanguage();
void SetResourceLanguage(ResourceLanguage language);

// The id of the current language's variant. A variant id of 0 means "none":
// Spanish falls back to English, English to Korean, Korean to English.
UINT PickLanguageId(UINT koreanId, UINT englishId, UINT spanishId = 0);

// ---- dialog templates -------------------------------------------------------

struct DialogItemResource {
  std::string className;  // "BUTTON", "EDIT", "STATIC", "msctls_trackbar32", ...
  UINT id = 0;
  DWORD style = 0;        // WS_CHILD is implied
  DWORD exStyle = 0;
  short x = 0, y = 0, cx = 0, cy = 0;  // dialog units
  std::string text;
};

struct DialogResource {
  UINT id = 0;
  DWORD style = 0;
  DWORD exStyle = 0;
  short x = 0, y = 0, cx = 0, cy = 0;  // dialog units
  std::string caption;
  std::string fontFace;     // empty: the default dialog font
  WORD fontPointSize = 0;   // 0: 9 points
  std::string className;    // empty: the standard dialog class
  UINT menuId = 0;
  std::vector<DialogItemResource> items;
};

void RegisterDialog(DialogResource dialog, HINSTANCE module = nullptr);
// nullptr when no module holds a dialog of that id.
const DialogResource* FindDialogResource(UINT id, HINSTANCE module = nullptr);

// Base units of a dialog font in pixels (width, height). Dialog units map to
// pixels as x * cx / 4 and y * cy / 8.
SIZE DialogBaseUnits(WORD fontPointSize);

// ---- string tables ----------------------------------------------------------

struct StringResource {
  UINT id;
  const char* text;
};

void RegisterString(UINT id, std::string text, HINSTANCE module = nullptr);
void RegisterStrings(std::initializer_list<StringResource> strings, HINSTANCE module = nullptr);
// nullptr when absent.
const std::string* FindStringResource(UINT id, HINSTANCE module = nullptr);

// ---- menus (structure only) -------------------------------------------------

struct MenuItemResource {
  UINT id = 0;          // command id; 0 for a pop-up or a separator
  UINT flags = 0;       // MF_* flags of the item (pop-up, separator, grayed, checked, ...)
  std::string text;
  std::vector<MenuItemResource> items;  // the pop-up's own items
};

struct MenuResource {
  UINT id = 0;
  std::vector<MenuItemResource> items;
};

void RegisterMenu(MenuResource menu, HINSTANCE module = nullptr);
const MenuResource* FindMenuResource(UINT id, HINSTANCE module = nullptr);

// ---- bitmaps, icons, cursors, sounds, raw data -------------------------------

enum class ResourceKind { Bitmap, Icon, Cursor, Sound, Data };

// Either `file` (a path relative to the program folder, backslashes allowed)
// or `bytes`/`size` (data compiled into the program; not copied, must outlive
// the registry).
struct BinaryResource {
  ResourceKind kind = ResourceKind::Data;
  UINT id = 0;
  std::string file;
  const BYTE* bytes = nullptr;
  std::size_t size = 0;
};

void RegisterBinary(BinaryResource resource, HINSTANCE module = nullptr);
const BinaryResource* FindBinaryResource(ResourceKind kind, UINT id, HINSTANCE module = nullptr);
// The resource's bytes (read from its file when it is a file reference).
// False when the resource is absent or its file cannot be read.
bool LoadBinaryResource(ResourceKind kind, UINT id, std::vector<BYTE>& out, HINSTANCE module = nullptr);
// The full path of a file resource ("" for embedded bytes or an absent one).
std::string ResourceFilePath(ResourceKind kind, UINT id, HINSTANCE module = nullptr);

// Folder that relative resource files resolve against; the folder of the
// running executable unless a test sets another.
void SetResourceFolder(std::string folder);
std::string GetResourceFolder();

// Runs a registration function during static initialisation.
struct ResourceRegistration {
  explicit ResourceRegistration(void (*fn)()) { fn(); }
};

}  // namespace plat

#define PLAT_RESOURCES(name)                                            \
  static void name();                                                   \
  static const ::plat::ResourceRegistration name##_registration{&name}; \
  static void name()

// Copies the string resource into `buffer` (at most bufferMax - 1 bytes, never
// splitting a UTF-8 character) and returns the bytes copied; 0 when absent.
int LoadString(HINSTANCE instance, UINT id, LPSTR buffer, int bufferMax);
