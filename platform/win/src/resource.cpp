/*
 * Holds a process-wide table of dialogs, strings, menus and binary resources, keyed by module
 * handle and id, and answers lookups from it. The Register functions move a resource into the
 * table while holding the registry's mutex; the Find functions hand back a pointer to the stored
 * object after the mutex is released. A lookup prefers the requested module and falls back to
 * another one holding the same id. Binary resources come from memory or from a file, whose
 * relative path is joined to the resource folder, by default the executable's directory.
 */
#include "plat/resource.h"

#include "plat/text.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>

namespace plat {
namespace {

// Resources are registered once at start-up and looked up for the life of the
// process, so entries are never removed and pointers to them stay valid.
struct Registry {
  std::mutex mutex;
  // The address of the byte is the handle and its value is never read.
  std::map<std::string, std::unique_ptr<BYTE>> modules;  // name -> handle storage
  std::map<std::pair<HINSTANCE, UINT>, std::unique_ptr<DialogResource>> dialogs;
  std::map<std::pair<HINSTANCE, UINT>, std::unique_ptr<std::string>> strings;
  std::map<std::pair<HINSTANCE, UINT>, std::unique_ptr<MenuResource>> menus;
  // The kind is part of the key, so a single id can name resources of different kinds in one
  // module.
  std::map<std::tuple<HINSTANCE, ResourceKind, UINT>, std::unique_ptr<BinaryResource>> binaries;
  ResourceLanguage language = ResourceLanguage::Korean;
  // Empty means the executable's directory is used.
  std::string folder;
};

Registry& registry() {
  static Registry* r = new Registry;  // outlives static destruction of resource users
  return *r;
}

// The program's own handle stands for the same resources as a null handle.
HINSTANCE normalise(HINSTANCE module) { return module == ProgramModule() ? nullptr : module; }

// Exact module first, then any module holding the key (lowest handle first).
template <class Map, class Key, class MakeKey>
auto* lookup(Map& map, HINSTANCE module, const Key& key, MakeKey makeKey) {
  module = normalise(module);
  auto it = map.find(makeKey(module, key));
  if (it != map.end()) return it->second.get();
  // Each stored key is rebuilt with its own module and the wanted id, so equality means that
  // everything but the module matches. If module B lacks id 5, an entry (A, 5) matches here and
  // (A, 6) does not.
  for (auto& [k, value] : map) {
    if (makeKey(std::get<0>(k), key) == k) return value.get();
  }
  // The cast gives this return the same pointer type as the others, which the deduced return type
  // requires.
  return static_cast<decltype(it->second.get())>(nullptr);
}

auto pairKey = [](HINSTANCE m, UINT id) { return std::make_pair(m, id); };

// readlink adds no terminating zero, so the string is built from the returned length.
// "/opt/app/bin/tool" gives "/opt/app/bin"; a failed read gives the current directory.
std::string executableFolder() {
  char path[4096];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
  if (n <= 0) return ".";
  std::string p(path, static_cast<std::size_t>(n));
  const auto slash = p.rfind('/');
  return slash == std::string::npos ? std::string(".") : p.substr(0, slash);
}

}  // namespace

// The address of a static byte is a non-null handle, the same on each call. normalise turns it
// into null before it becomes part of a key.
HINSTANCE ProgramModule() {
  static BYTE program = 0;
  return reinterpret_cast<HINSTANCE>(&program);
}

HINSTANCE ResourceModule(const char* name) {
  if (!name || !*name) return ProgramModule();
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  auto& slot = r.modules[name];
  // The slot is null only on the first request for a name; later requests return the same handle.
  if (!slot) slot.reset(new BYTE(0));
  return reinterpret_cast<HINSTANCE>(slot.get());
}

ResourceLanguage GetResourceLanguage() {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  return r.language;
}

void SetResourceLanguage(ResourceLanguage language) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  r.language = language;
}

// An id of zero means there is none for that language. Spanish falls back to English and then
// Korean, so (10, 20, 0) gives 20 and (10, 0, 0) gives 10. Korean falls back to English but not to
// Spanish.
UINT PickLanguageId(UINT koreanId, UINT englishId, UINT spanishId) {
  switch (GetResourceLanguage()) {
    case ResourceLanguage::Spanish:
      if (spanishId) return spanishId;
      [[fallthrough]];
    case ResourceLanguage::English:
      return englishId ? englishId : koreanId;
    case ResourceLanguage::Korean:
      break;
  }
  return koreanId ? koreanId : englishId;
}

void RegisterDialog(DialogResource dialog, HINSTANCE module) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  // The right side of the assignment below is evaluated first, so the id is copied before the
  // dialog is moved from. RegisterMenu does the same.
  const UINT id = dialog.id;
  r.dialogs[{normalise(module), id}] = std::make_unique<DialogResource>(std::move(dialog));
}

const DialogResource* FindDialogResource(UINT id, HINSTANCE module) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  return lookup(r.dialogs, module, id, pairKey);
}

// A size of zero counts as 9 points. That gives an em of 12 pixels, a width of 6.24 rounded to 6
// and a height of 13.8 rounded to 14. Neither result drops below 1.
SIZE DialogBaseUnits(WORD fontPointSize) {
  // Pixel height of the em at 96 dots per inch; the base height adds the
  // usual line spacing and the base width is an average character.
  const double em = std::round((fontPointSize ? fontPointSize : 9) * 96.0 / 72.0);
  SIZE s;
  s.cx = std::max<LONG>(1, static_cast<LONG>(std::lround(em * 0.52)));
  s.cy = std::max<LONG>(1, static_cast<LONG>(std::lround(em * 1.15)));
  return s;
}

void RegisterString(UINT id, std::string text, HINSTANCE module) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  r.strings[{normalise(module), id}] = std::make_unique<std::string>(std::move(text));
}

void RegisterStrings(std::initializer_list<StringResource> strings, HINSTANCE module) {
  // RegisterString takes the mutex for each entry, so it must not be held around this loop. A null
  // text is stored as an empty string, which lookups still find.
  for (const StringResource& s : strings) RegisterString(s.id, s.text ? s.text : "", module);
}

const std::string* FindStringResource(UINT id, HINSTANCE module) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  return lookup(r.strings, module, id, pairKey);
}

void RegisterMenu(MenuResource menu, HINSTANCE module) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  const UINT id = menu.id;
  r.menus[{normalise(module), id}] = std::make_unique<MenuResource>(std::move(menu));
}

const MenuResource* FindMenuResource(UINT id, HINSTANCE module) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  return lookup(r.menus, module, id, pairKey);
}

void RegisterBinary(BinaryResource resource, HINSTANCE module) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  auto key = std::make_tuple(normalise(module), resource.kind, resource.id);
  r.binaries[key] = std::make_unique<BinaryResource>(std::move(resource));
}

const BinaryResource* FindBinaryResource(ResourceKind kind, UINT id, HINSTANCE module) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  return lookup(r.binaries, module, std::make_pair(kind, id),
                [](HINSTANCE m, const std::pair<ResourceKind, UINT>& k) { return std::make_tuple(m, k.first, k.second); });
}

// Empty if the resource is unknown or lives in memory. With the folder "/opt/app", "data\a.bin"
// becomes "/opt/app/data/a.bin"; a path that starts with a slash is returned without the folder.
std::string ResourceFilePath(ResourceKind kind, UINT id, HINSTANCE module) {
  const BinaryResource* res = FindBinaryResource(kind, id, module);
  if (!res || res->file.empty()) return {};
  std::string rel = res->file;
  std::replace(rel.begin(), rel.end(), '\\', '/');
  if (!rel.empty() && rel.front() == '/') return rel;
  return GetResourceFolder() + "/" + rel;
}

// When the resource is unknown or its file can't be opened, `out` keeps its old contents. A file
// that opens replaces them, even if reading then fails.
bool LoadBinaryResource(ResourceKind kind, UINT id, std::vector<BYTE>& out, HINSTANCE module) {
  const BinaryResource* res = FindBinaryResource(kind, id, module);
  if (!res) return false;
  if (res->file.empty()) {
    out.assign(res->bytes, res->bytes + res->size);
    return true;
  }
  std::ifstream in(ResourceFilePath(kind, id, module), std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

void SetResourceFolder(std::string folder) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  r.folder = std::move(folder);
}

std::string GetResourceFolder() {
  Registry& r = registry();
  {
    std::lock_guard lock(r.mutex);
    if (!r.folder.empty()) return r.folder;
  }
  return executableFolder();
}

}  // namespace plat

int LoadString(HINSTANCE instance, UINT id, LPSTR buffer, int bufferMax) {
  if (!buffer || bufferMax <= 0) return 0;
  // Terminated before the lookup, so an unknown id leaves the caller an empty string along with
  // the zero result.
  buffer[0] = '\0';
  const std::string* text = plat::FindStringResource(id, instance);
  if (!text) return 0;
  return static_cast<int>(plat::Utf8CopyTruncated(buffer, static_cast<std::size_t>(bufferMax), *text));
}
