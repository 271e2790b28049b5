/*
 * Keeps a tree of keys and values in one text file and serves it through the Reg calls. A single
 * Store holds the tree in memory; its mutex orders the threads, and a lock file orders the
 * processes that share the data. Reading calls lock the mutex, reload the tree if the file's stamp
 * has changed, and look the key up. Changing calls go through Modify, which reloads under the
 * exclusive lock, applies the change and writes the whole file. Key handles hold a root number and
 * a path instead of a pointer, since each reload rebuilds the tree.
 */
#include "plat/registry.h"
#include "plat/userfiles.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "plat/handle.h"
#include "plat/text.h"

namespace plat {
namespace {

// File format, one record per line, names and data hex-encoded so that any byte survives:
//   K <root> <hex key path>
//   V <root> <hex key path> <type> <hex value name> <hex data>
constexpr char kHeader[] = "palomet-registry 1";
// Bounds both the root handles that RootIndex accepts and the root numbers that ParseLine takes
// from the file.
constexpr int kRootCount = 3;

struct Value {
  std::string name;
  DWORD type = REG_NONE;
  std::string data;
};

// The maps are indexed by lower-case name, which makes lookups ignore ASCII case, while `name`
// keeps the spelling given. Enumeration and the saved file follow the order of the maps.
struct Key {
  std::string name;
  std::map<std::string, std::unique_ptr<Key>> subkeys;  // by lower-case name
  std::map<std::string, Value> values;                  // by lower-case name
};

// Root handles are fixed numbers from 0x80000000 up, not objects: 0x80000001 gives 1. Anything
// outside the range gives -1 and is treated as a handle by the callers.
int RootIndex(HKEY key) {
  const auto v = reinterpret_cast<ULONG_PTR>(key);
  return v >= 0x80000000u && v < 0x80000000u + kRootCount ? static_cast<int>(v - 0x80000000u) : -1;
}

// Empty parts are dropped, so doubled, leading and trailing separators don't matter: "\A\\b\"
// gives "A" and "b". Null or empty text gives no parts, which means the key itself.
std::vector<std::string> SplitPath(const char* path) {
  std::vector<std::string> parts;
  std::string current;
  for (const char* p = path ? path : ""; *p; ++p) {
    if (*p == '\\') {
      if (!current.empty()) parts.push_back(current);
      current.clear();
    } else {
      current += *p;
    }
  }
  if (!current.empty()) parts.push_back(current);
  return parts;
}

std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 0xF];
  }
  // An empty field would be lost to the eye and awkward between spaces, so "-" stands for it; it
  // can't be mistaken for hex digits.
  return out.empty() ? "-" : out;
}

// The reverse of Hex. On false, *out may hold the bytes decoded so far, so callers drop it.
bool Unhex(const std::string& text, std::string* out) {
  out->clear();
  if (text == "-") return true;
  if (text.size() % 2) return false;
  for (size_t i = 0; i < text.size(); i += 2) {
    char* end = nullptr;
    const std::string pair = text.substr(i, 2);
    const long v = std::strtol(pair.c_str(), &end, 16);
    if (*end) return false;
    *out += static_cast<char>(v);
  }
  return true;
}

// Identifies one state of the file. If two stamps are equal, the tree in memory is taken to be
// current and no reload is done.
struct Stamp {
  std::string path;
  dev_t dev = 0;
  ino_t ino = 0;
  // Stays -1 when stat fails, which sets a missing file apart from an empty one.
  off_t size = -1;
  struct timespec mtime {};
  bool operator==(const Stamp& o) const {
    return path == o.path && dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
           mtime.tv_nsec == o.mtime.tv_nsec;
  }
};

Stamp StampOf(const std::string& path) {
  Stamp s;
  s.path = path;
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) {
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.size = st.st_size;
    s.mtime = st.st_mtim;
  }
  return s;
}

class Store {
 public:
  std::mutex mutex;

  // Brings the tree up to date with the file (call with `mutex` held).
  void Refresh() {
    const std::string path = GetRegistryFile();
    if (StampOf(path) == stamp_ && loaded_) return;
    FileLock lock(path + ".lock", LOCK_SH);
    Load(path);
  }

  Key* Root(int index) { return &roots_[index]; }

  // Finds (or with `create`, makes) the key at root/path; nullptr when missing.
  Key* Find(int root, const std::vector<std::string>& path, bool create, bool* created = nullptr) {
    Key* key = &roots_[root];
    for (const std::string& part : path) {
      const std::string lower = AsciiLower(part);
      auto it = key->subkeys.find(lower);
      if (it == key->subkeys.end()) {
        if (!create) return nullptr;
        auto sub = std::make_unique<Key>();
        sub->name = part;
        it = key->subkeys.emplace(lower, std::move(sub)).first;
        if (created) *created = true;
      }
      key = it->second.get();
    }
    return key;
  }

  // Runs `change` on a fresh copy of the file's tree under the write lock and
  // writes the result through. `change` returns an error code; the file is
  // written only on ERROR_SUCCESS.
  template <class Change>
  LONG Modify(Change change) {
    const std::string path = GetRegistryFile();
    FileLock lock(path + ".lock", LOCK_EX);
    if (!(StampOf(path) == stamp_) || !loaded_) Load(path);
    const LONG result = change();
    if (result != ERROR_SUCCESS) return result;
    return Save(path) ? ERROR_SUCCESS : static_cast<LONG>(ERROR_ACCESS_DENIED);
  }

 private:
  class FileLock {
   public:
    FileLock(const std::string& path, int mode) {
      fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
      // flock works on a read-only descriptor too, so a lock file that can't be opened for writing
      // can still be used.
      if (fd_ < 0) fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd_ >= 0) {
        // A signal can interrupt the wait for the lock; it is then simply asked for again.
        while (::flock(fd_, mode) != 0 && errno == EINTR) {
        }
      }
    }
    ~FileLock() {
      // Closing the descriptor gives up the lock.
      if (fd_ >= 0) ::close(fd_);
    }
    // A copy would close the same descriptor a second time.
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

   private:
    int fd_ = -1;
  };


  void Load(const std::string& path) {
    for (Key& root : roots_) {
      root.subkeys.clear();
      root.values.clear();
    }
    // The stamp is taken before reading, so a change made during the read shows up as a difference
    // at the next check.
    stamp_ = StampOf(path);
    loaded_ = true;
    FILE* f = std::fopen(path.c_str(), "rb");
    // A missing file is an empty registry, and loaded_ is already set.
    if (!f) return;
    std::string content;
    char buffer[8192];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) content.append(buffer, n);
    std::fclose(f);
    size_t pos = 0;
    while (pos < content.size()) {
      size_t end = content.find('\n', pos);
      // The last line counts even without a line break.
      if (end == std::string::npos) end = content.size();
      ParseLine(content.substr(pos, end - pos));
      pos = end + 1;
    }
  }

  // A damaged line is skipped; the rest of the file still loads.
  void ParseLine(const std::string& line) {
    std::vector<std::string> fields;
    // Running up to and including line.size() turns a trailing space into a last, empty field.
    for (size_t pos = 0; pos <= line.size();) {
      size_t end = line.find(' ', pos);
      if (end == std::string::npos) end = line.size();
      fields.push_back(line.substr(pos, end - pos));
      pos = end + 1;
    }
    // This also passes over the header line, which has just two fields.
    if (fields.size() < 3 || (fields[0] != "K" && fields[0] != "V")) return;
    const int root = std::atoi(fields[1].c_str());
    std::string keyPath;
    if (root < 0 || root >= kRootCount || !Unhex(fields[2], &keyPath)) return;
    // A value line creates its key too, so it doesn't depend on a key line before it.
    Key* key = Find(root, SplitPath(keyPath.c_str()), true);
    if (fields[0] == "K" || fields.size() != 6) return;
    Value value;
    value.type = static_cast<DWORD>(std::strtoul(fields[3].c_str(), nullptr, 10));
    if (!Unhex(fields[4], &value.name) || !Unhex(fields[5], &value.data)) return;
    key->values[AsciiLower(value.name)] = value;
  }

  // Writes a key before its subkeys. A root has an empty path and gets no key line, but its values
  // are still written, with "-" as the path. Key "A\b" under root 1 becomes "K 1 415c62".
  static void Write(const Key& key, int root, const std::string& path, std::string* out) {
    if (!path.empty()) *out += "K " + std::to_string(root) + " " + Hex(path) + "\n";
    for (const auto& [lower, value] : key.values) {
      *out += "V " + std::to_string(root) + " " + Hex(path) + " " + std::to_string(value.type) + " " +
              Hex(value.name) + " " + Hex(value.data) + "\n";
    }
    // Key names come from SplitPath and so contain no separator, which is why the joined path
    // splits back into the same parts.
    for (const auto& [lower, sub] : key.subkeys) Write(*sub, root, path.empty() ? sub->name : path + "\\" + sub->name, out);
  }

  // The whole tree is put together in memory and handed over in one piece, so even a small change
  // rewrites the full file.
  bool Save(const std::string& path) {
    std::string out = std::string(kHeader) + "\n";
    for (int r = 0; r < kRootCount; ++r) Write(roots_[r], r, "", &out);
    const bool ok = WritePrivateFile(path, out);
    stamp_ = StampOf(path);
    return ok;
  }

  Key roots_[kRootCount];
  Stamp stamp_;
  bool loaded_ = false;
};

Store& TheStore() {
  static auto* store = new Store;  // outlives static destructors of other objects
  return *store;
}

// What a key handle refers to. The path is looked up on each use, so the handle outlives reloads;
// if the key is deleted it gives ERROR_KEY_DELETED, and if the same path is made again it works
// again.
class RegKeyObject : public KernelObject {
 public:
  RegKeyObject(int root, std::vector<std::string> path) : root(root), path(std::move(path)) {}
  int root;
  std::vector<std::string> path;
};

// The open key or root behind `hkey`, resolved against the current tree.
struct KeyRef {
  int root = -1;
  std::vector<std::string> path;
  LONG error = ERROR_SUCCESS;
};

// Copies root and path out of the object, so the result stays usable after the handle is closed.
// The tree isn't touched, and no store lock is needed.
KeyRef Resolve(HKEY hkey) {
  KeyRef ref;
  const int root = RootIndex(hkey);
  if (root >= 0) {
    ref.root = root;
    return ref;
  }
  HandleRef<RegKeyObject> object(reinterpret_cast<HANDLE>(hkey));
  if (!object) {
    ref.error = ERROR_INVALID_HANDLE;
    return ref;
  }
  ref.root = object->root;
  ref.path = object->path;
  return ref;
}

std::vector<std::string> Join(std::vector<std::string> base, const char* subKey) {
  for (std::string& part : SplitPath(subKey)) base.push_back(std::move(part));
  return base;
}

HKEY NewKeyHandle(int root, std::vector<std::string> path) {
  return reinterpret_cast<HKEY>(MakeHandle(new RegKeyObject(root, std::move(path))));
}

// Looks up an open key in the current tree (call with the store locked).
Key* Lookup(Store& store, HKEY hkey, LONG* error) {
  const KeyRef ref = Resolve(hkey);
  if (ref.error != ERROR_SUCCESS) {
    *error = ref.error;
    return nullptr;
  }
  store.Refresh();
  Key* key = store.Find(ref.root, ref.path, false);
  *error = key ? ERROR_SUCCESS : static_cast<LONG>(ERROR_KEY_DELETED);
  return key;
}

// Copies `text` and its zero into a caller buffer of *chars characters.
LONG CopyName(const std::string& text, LPTSTR buffer, LPDWORD chars) {
  if (!buffer || !chars) return ERROR_INVALID_PARAMETER;
  if (text.size() + 1 > *chars) return ERROR_MORE_DATA;
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  *chars = static_cast<DWORD>(text.size());
  return ERROR_SUCCESS;
}

// Null data with a count asks for the size alone. A short buffer gets ERROR_MORE_DATA and the size
// needed, with no data copied. The type is filled in even then.
LONG CopyData(const Value& value, LPDWORD type, LPBYTE data, LPDWORD dataBytes) {
  if (type) *type = value.type;
  if (!dataBytes) return data ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
  const auto size = static_cast<DWORD>(value.data.size());
  if (data && *dataBytes < size) {
    *dataBytes = size;
    return ERROR_MORE_DATA;
  }
  if (data) std::memcpy(data, value.data.data(), size);
  *dataBytes = size;
  return ERROR_SUCCESS;
}

}  // namespace

std::string GetRegistryFile() { return UserConfigFolder() + "/registry"; }

}  // namespace plat

using plat::Store;

namespace plat {
namespace {

LONG OpenKey(HKEY root, LPCTSTR subKey, bool create, PHKEY result, LPDWORD disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  const KeyRef ref = Resolve(root);
  if (ref.error != ERROR_SUCCESS) return ref.error;
  const std::vector<std::string> path = Join(ref.path, subKey);
  Store& store = TheStore();
  std::lock_guard<std::mutex> lock(store.mutex);
  store.Refresh();
  bool created = false;
  // An existing key needs no write; the file is saved just when something has to be made.
  if (!store.Find(ref.root, path, false)) {
    if (!create) return ERROR_FILE_NOT_FOUND;
    // A handle whose own key was deleted must not bring that key back by creating something below
    // it.
    if (!store.Find(ref.root, ref.path, false)) return ERROR_KEY_DELETED;
    const LONG error = store.Modify([&] {
      // If another process made the key in the meantime, Find makes nothing, `created` stays false
      // and the key is reported as existing.
      store.Find(ref.root, path, true, &created);
      return static_cast<LONG>(ERROR_SUCCESS);
    });
    if (error != ERROR_SUCCESS) return error;
  }
  if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  *result = NewKeyHandle(ref.root, path);
  return ERROR_SUCCESS;
}

}  // namespace
}  // namespace plat

LONG RegCreateKeyEx(HKEY root, LPCTSTR subKey, DWORD, LPTSTR, DWORD, REGSAM, LPSECURITY_ATTRIBUTES, PHKEY result,
                    LPDWORD disposition) {
  return plat::OpenKey(root, subKey, true, result, disposition);
}

LONG RegOpenKeyEx(HKEY root, LPCTSTR subKey, DWORD, REGSAM, PHKEY result) {
  return plat::OpenKey(root, subKey, false, result, nullptr);
}

LONG RegCloseKey(HKEY key) {
  // Roots aren't handle objects, so there is nothing to free and closing them succeeds.
  if (plat::RootIndex(key) >= 0) return ERROR_SUCCESS;
  {
    // Checks that the handle is a registry key before closing it. The block ends first so that
    // this reference is gone by the time CloseHandle runs.
    plat::HandleRef<plat::RegKeyObject> object(reinterpret_cast<HANDLE>(key));
    if (!object) return ERROR_INVALID_HANDLE;
  }
  return CloseHandle(reinterpret_cast<HANDLE>(key)) ? ERROR_SUCCESS : static_cast<LONG>(ERROR_INVALID_HANDLE);
}

LONG RegSetValueEx(HKEY key, LPCTSTR valueName, DWORD, DWORD type, const BYTE* data, DWORD dataBytes) {
  if (!data && dataBytes) return ERROR_INVALID_PARAMETER;
  Store& store = plat::TheStore();
  std::lock_guard<std::mutex> lock(store.mutex);
  LONG error;
  // Reports a bad handle or deleted key before the exclusive lock is taken. The pointer isn't
  // kept, because Modify may rebuild the tree.
  if (!plat::Lookup(store, key, &error)) return error;
  const plat::KeyRef ref = plat::Resolve(key);
  return store.Modify([&] {
    plat::Key* k = store.Find(ref.root, ref.path, false);
    if (!k) return static_cast<LONG>(ERROR_KEY_DELETED);
    // A null name means the unnamed value, stored under "". The entry is made if missing, and its
    // spelling follows the latest call.
    plat::Value& value = k->values[plat::AsciiLower(valueName ? valueName : "")];
    value.name = valueName ? valueName : "";
    value.type = type;
    // Bytes are stored exactly as counted; no closing zero is added for text.
    value.data.assign(reinterpret_cast<const char*>(data), data ? dataBytes : 0);
    return static_cast<LONG>(ERROR_SUCCESS);
  });
}

LONG RegQueryValueEx(HKEY key, LPCTSTR valueName, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD dataBytes) {
  Store& store = plat::TheStore();
  std::lock_guard<std::mutex> lock(store.mutex);
  LONG error;
  plat::Key* k = plat::Lookup(store, key, &error);
  if (!k) return error;
  auto it = k->values.find(plat::AsciiLower(valueName ? valueName : ""));
  if (it == k->values.end()) return ERROR_FILE_NOT_FOUND;
  return plat::CopyData(it->second, type, data, dataBytes);
}

LONG RegEnumKeyEx(HKEY key, DWORD index, LPTSTR name, LPDWORD nameChars, LPDWORD, LPTSTR keyClass,
                  LPDWORD classChars, FILETIME* lastWriteTime) {
  Store& store = plat::TheStore();
  std::lock_guard<std::mutex> lock(store.mutex);
  LONG error;
  plat::Key* k = plat::Lookup(store, key, &error);
  if (!k) return error;
  if (index >= k->subkeys.size()) return ERROR_NO_MORE_ITEMS;
  auto it = k->subkeys.begin();
  // The index counts in order of lower-case names, starting at 0. Adding or deleting keys between
  // calls shifts the positions.
  std::advance(it, index);
  // Classes and write times aren't stored, so they are reported as empty and zero. The text is
  // ended before classChars, which gives its room, is overwritten.
  if (keyClass && classChars && *classChars) keyClass[0] = '\0';
  if (classChars) *classChars = 0;
  if (lastWriteTime) *lastWriteTime = FILETIME{0, 0};
  return plat::CopyName(it->second->name, name, nameChars);
}

LONG RegEnumValue(HKEY key, DWORD index, LPTSTR name, LPDWORD nameChars, LPDWORD, LPDWORD type, LPBYTE data,
                  LPDWORD dataBytes) {
  Store& store = plat::TheStore();
  std::lock_guard<std::mutex> lock(store.mutex);
  LONG error;
  plat::Key* k = plat::Lookup(store, key, &error);
  if (!k) return error;
  if (index >= k->values.size()) return ERROR_NO_MORE_ITEMS;
  auto it = k->values.begin();
  std::advance(it, index);
  // The name goes first: if it doesn't fit, type and data are left untouched. If just the data is
  // too big, the name has already been copied.
  const LONG nameResult = plat::CopyName(it->second.name, name, nameChars);
  if (nameResult != ERROR_SUCCESS) return nameResult;
  return plat::CopyData(it->second, type, data, dataBytes);
}

LONG RegDeleteValue(HKEY key, LPCTSTR valueName) {
  Store& store = plat::TheStore();
  std::lock_guard<std::mutex> lock(store.mutex);
  LONG error;
  if (!plat::Lookup(store, key, &error)) return error;
  const plat::KeyRef ref = plat::Resolve(key);
  return store.Modify([&] {
    plat::Key* k = store.Find(ref.root, ref.path, false);
    if (!k) return static_cast<LONG>(ERROR_KEY_DELETED);
    // erase returns how many entries went, 0 or 1. With 0 the error keeps Modify from writing the
    // file.
    return k->values.erase(plat::AsciiLower(valueName ? valueName : "")) ? static_cast<LONG>(ERROR_SUCCESS)
                                                                        : static_cast<LONG>(ERROR_FILE_NOT_FOUND);
  });
}

LONG RegDeleteKey(HKEY key, LPCTSTR subKey) {
  const std::vector<std::string> relative = plat::SplitPath(subKey);
  // Without a name below the handle this would mean the handle's own key, which can't be deleted
  // this way. It also ensures that parentPath.back() exists.
  if (relative.empty()) return ERROR_INVALID_PARAMETER;
  Store& store = plat::TheStore();
  std::lock_guard<std::mutex> lock(store.mutex);
  LONG error;
  if (!plat::Lookup(store, key, &error)) return error;
  const plat::KeyRef ref = plat::Resolve(key);
  std::vector<std::string> parentPath = plat::Join(ref.path, subKey);
  const std::string last = plat::AsciiLower(parentPath.back());
  // What remains is the path of the key that holds the one to delete. For a handle on "A" and
  // subKey "b\C" it is "A\b", and `last` is "c".
  parentPath.pop_back();
  return store.Modify([&] {
    plat::Key* parent = store.Find(ref.root, parentPath, false);
    if (!parent) return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
    auto it = parent->subkeys.find(last);
    if (it == parent->subkeys.end()) return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
    // A key with subkeys is refused, so a branch has to be deleted from the bottom up. Values
    // don't prevent it and go with the key.
    if (!it->second->subkeys.empty()) return static_cast<LONG>(ERROR_ACCESS_DENIED);
    parent->subkeys.erase(it);
    return static_cast<LONG>(ERROR_SUCCESS);
  });
}

LONG RegFlushKey(HKEY key) {
  // Every change is already on disk; only the key is checked.
  Store& store = plat::TheStore();
  std::lock_guard<std::mutex> lock(store.mutex);
  LONG error;
  // Lookup sets the error on every path, so its pointer isn't needed here.
  plat::Lookup(store, key, &error);
  return error;
}
