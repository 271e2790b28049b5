// Dynamic libraries: Windows-style names map to lib<Name>.so.
#include <dirent.h>
#include <dlfcn.h>
#include <strings.h>

#include <cstdint>
#include <string>

#include "plat/files.h"
#include "plat/kernel.h"

namespace plat {
namespace {

class ModuleObject : public KernelObject {
 public:
  explicit ModuleObject(void* library) : library_(library) {}
  ~ModuleObject() override { ::dlclose(library_); }
  void* library() const { return library_; }

 private:
  void* library_;
};

bool EndsWithNoCase(const std::string& text, const char* suffix) {
  const std::size_t n = std::char_traits<char>::length(suffix);
  return text.size() >= n && strcasecmp(text.c_str() + text.size() - n, suffix) == 0;
}

// The entry of `folder` named `name` without regard to case, or empty.
std::string FindInFolder(const std::string& folder, const std::string& name) {
  std::string found;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (dirent* entry = ::readdir(dir)) {
      if (name == entry->d_name) {
        found = name;
        break;
      }
      if (found.empty() && strcasecmp(name.c_str(), entry->d_name) == 0) found = entry->d_name;
    }
    ::closedir(dir);
  }
  return found.empty() ? found : folder + "/" + found;
}

void* Open(const std::string& file) { return ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL); }

// The folder this library was loaded from, where the suite's other libraries
// lie beside it. A bare name is looked for there before the loader's own search:
// that search follows the run path of whoever calls dlopen, and under a
// sanitizer the caller is the sanitizer's runtime, which has none.
std::string OwnFolder() {
  Dl_info info{};
  if (!::dladdr(reinterpret_cast<void*>(&Open), &info) || !info.dli_fname) return {};
  const std::string path = info.dli_fname;
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// System libraries whose services live in a library of this platform: loading
// one answers that library ("RICHED20.DLL": the rich-edit classes of the
// controls library; "MSVFW32.DLL": the compressor chooser).
const char* PlatformLibraryFor(const std::string& stem) {
  if (strcasecmp(stem.c_str(), "RICHED20") == 0) return "plat_controls";
  if (strcasecmp(stem.c_str(), "MSVFW32") == 0) return "plat_vfw_chooser";
  return nullptr;
}

void* OpenByName(const std::string& fileName) {
  const auto slash = fileName.find_last_of("/\\");
  const bool hasFolder = slash != std::string::npos;
  const std::string name = hasFolder ? fileName.substr(slash + 1) : fileName;
  if (name.empty()) return nullptr;
  if (EndsWithNoCase(name, ".so") || name.find(".so.") != std::string::npos) {
    return Open(hasFolder ? ResolvePath(fileName) : name);
  }
  // "Name.dll", or "Name" to which the usual ".dll" would be added.
  const std::string stem = EndsWithNoCase(name, ".dll") ? name.substr(0, name.size() - 4) : name;
  if (stem.empty()) return nullptr;
  const char* platformLibrary = hasFolder ? nullptr : PlatformLibraryFor(stem);
  const std::string soName = "lib" + (platformLibrary ? std::string(platformLibrary) : stem) + ".so";
  const std::string folder = hasFolder ? ResolvePath(fileName.substr(0, slash)) : GetProgramFolder();
  const std::string local = FindInFolder(folder, soName);
  if (!local.empty()) {
    if (void* library = Open(local)) return library;
  }
  if (hasFolder) return nullptr;
  const std::string own = OwnFolder();
  const std::string beside = own.empty() || own == folder ? std::string() : FindInFolder(own, soName);
  if (!beside.empty()) {
    if (void* library = Open(beside)) return library;
  }
  return Open(soName);
}

}  // namespace
}  // namespace plat

HMODULE LoadLibrary(LPCSTR fileName) {
  void* library = fileName ? plat::OpenByName(fileName) : nullptr;
  if (!library) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  SetLastError(ERROR_SUCCESS);
  return reinterpret_cast<HMODULE>(plat::MakeHandle(new plat::ModuleObject(library)));
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procName) {
  plat::HandleRef<plat::ModuleObject> ref(reinterpret_cast<HANDLE>(module));
  if (!ref) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // Small values are ordinals, which libraries here do not have.
  if (!procName || reinterpret_cast<std::uintptr_t>(procName) < 0x10000) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  void* symbol = ::dlsym(ref->library(), procName);
  if (!symbol) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(symbol);
}

BOOL FreeLibrary(HMODULE module) {
  plat::HandleRef<plat::ModuleObject> ref(reinterpret_cast<HANDLE>(module));
  if (!ref) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return CloseHandle(reinterpret_cast<HANDLE>(module));
}
