/*
 * Reads and edits ini files without caching: each call that gets past its argument checks opens
 * the file, locks it and parses it into lines. Readers take a shared lock and look values up in
 * their own parsed copy. Writers go through one routine that holds an exclusive lock from reading
 * to writing back, so two writers using this code cannot lose each other's changes. Binary
 * structures are stored as hex text with a checksum on top of the same string storage.
 */
#include "plat/ini.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "plat/files.h"
#include "plat/text.h"

namespace plat {
namespace {

const char kBlanks[] = " \t";

// The result is a view into the argument, so it must not outlive it; text of blanks only gives an
// empty view.
std::string_view TrimBlanks(std::string_view s) {
  const size_t first = s.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const size_t last = s.find_last_not_of(kBlanks);
  return s.substr(first, last - first + 1);
}

// The lines of one ini file, kept as written so that a rewrite changes only
// the lines it means to.
struct IniText {
  std::string bom;
  std::vector<std::string> lines;
  // Stays CRLF for a new file or one without any line feed.
  std::string eol = "\r\n";

  static IniText Parse(const std::string& content) {
    IniText ini;
    std::string_view rest(content);
    if (rest.substr(0, 3) == "\xEF\xBB\xBF") {
      ini.bom = "\xEF\xBB\xBF";
      rest.remove_prefix(3);
    }
    bool sawLf = false, sawCrLf = false;
    // A line feed ends a line rather than starting another, so "a\r\nb\r\n" gives two lines, not
    // three.
    while (!rest.empty()) {
      size_t nl = rest.find('\n');
      std::string_view line = rest.substr(0, nl);
      if (nl != std::string_view::npos) {
        sawLf = true;
        if (!line.empty() && line.back() == '\r') {
          sawCrLf = true;
          line.remove_suffix(1);
        }
        rest.remove_prefix(nl + 1);
      } else {
        rest = {};
      }
      ini.lines.emplace_back(line);
    }
    // One ending serves the whole file: LF only if no line had CRLF, so a file that mixes both is
    // written back with CRLF.
    if (sawLf && !sawCrLf) ini.eol = "\n";
    return ini;
  }

  std::string Serialise() const {
    std::string out = bom;
    // The last line also gets an ending, even if the file had none there; lines appended later
    // therefore start on their own.
    for (const std::string& line : lines) out += line + eol;
    return out;
  }

  // The section name of a "[name]" line.
  static std::optional<std::string_view> SectionOf(std::string_view line) {
    line = TrimBlanks(line);
    if (line.empty() || line[0] != '[') return std::nullopt;
    line.remove_prefix(1);
    // Without a closing bracket, close is npos and the rest of the line is the name. Text after
    // the bracket is ignored, so "[ Fonts ] x" gives "Fonts".
    const size_t close = line.find(']');
    return TrimBlanks(line.substr(0, close));
  }

  // Key and raw value of a "key=value" line (comments and other lines: none).
  static bool KeyOf(std::string_view line, std::string_view* key, std::string_view* value) {
    const std::string_view trimmed = TrimBlanks(line);
    if (trimmed.empty() || trimmed[0] == ';' || trimmed[0] == '[') return false;
    // Splits at the first equals sign, so "a=b=c" has key "a" and value "b=c".
    const size_t eq = trimmed.find('=');
    if (eq == std::string_view::npos) return false;
    *key = TrimBlanks(trimmed.substr(0, eq));
    // Callers that want only the key pass a null value pointer.
    if (value) *value = TrimBlanks(trimmed.substr(eq + 1));
    return !key->empty();
  }

  // Index of the header line of `section`, or -1.
  long FindSection(std::string_view section) const {
    // The first match wins, so with duplicate sections lookups use only the upper one.
    for (size_t i = 0; i < lines.size(); ++i) {
      auto name = SectionOf(lines[i]);
      if (name && EqualsNoCase(*name, TrimBlanks(section))) return static_cast<long>(i);
    }
    return -1;
  }

  // One past the last line of the section whose header is at `header`.
  size_t SectionEnd(size_t header) const {
    size_t i = header + 1;
    while (i < lines.size() && !SectionOf(lines[i])) ++i;
    return i;
  }

  // Accepts the -1 of FindSection, so the two calls can be chained without a check between them.
  // Lines that hold no key are skipped, and the first of several equal keys is used.
  long FindKey(long header, std::string_view key) const {
    if (header < 0) return -1;
    const size_t end = SectionEnd(static_cast<size_t>(header));
    for (size_t i = static_cast<size_t>(header) + 1; i < end; ++i) {
      std::string_view k;
      if (KeyOf(lines[i], &k, nullptr) && EqualsNoCase(k, TrimBlanks(key))) return static_cast<long>(i);
    }
    return -1;
  }

  // The raw value of a key (quotes kept); nullopt when the key is missing.
  std::optional<std::string> Value(std::string_view section, std::string_view key) const {
    const long line = FindKey(FindSection(section), key);
    if (line < 0) return std::nullopt;
    std::string_view k, v;
    KeyOf(lines[static_cast<size_t>(line)], &k, &v);
    // Copied because v points into the lines, which may be gone by the time the caller uses the
    // value.
    return std::string(v);
  }
};

// Holds an open ini file with a shared or exclusive lock for one call.
class LockedFile {
 public:
  // On failure fd_ stays -1 and error_ holds the reason, so check ok() before reading or writing.
  LockedFile(const char* fileName, bool forWriting, bool create) {
    path_ = ResolvePath(fileName ? fileName : "");
    if (path_.empty()) {
      error_ = ERROR_INVALID_PARAMETER;
      return;
    }
    // A settings file made here is the user's alone (0600 whatever the umask).
    fd_ = ::open(path_.c_str(), (forWriting ? O_RDWR : O_RDONLY) | O_CLOEXEC | (create ? O_CREAT : 0), 0600);
    if (fd_ < 0) {
      error_ = errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED;
      // With O_CREAT a missing file would have been made, so ENOENT here means that part of the
      // path leading to it is missing.
      if (errno == ENOENT && create) error_ = ERROR_PATH_NOT_FOUND;
      return;
    }
    // flock waits for other holders; a signal can interrupt that wait, in which case it is tried
    // again.
    while (::flock(fd_, forWriting ? LOCK_EX : LOCK_SH) != 0 && errno == EINTR) {
    }
  }
  ~LockedFile() {
    if (fd_ >= 0) ::close(fd_);  // also drops the lock
  }
  // A copy would close the same descriptor a second time.
  LockedFile(const LockedFile&) = delete;
  LockedFile& operator=(const LockedFile&) = delete;

  bool ok() const { return fd_ >= 0; }
  DWORD error() const { return error_; }

  std::string ReadAll() const {
    std::string content;
    char buffer[8192];
    off_t offset = 0;
    for (;;) {
      // The explicit offset leaves the file position alone, so WriteAll can start at 0 without
      // seeking back.
      const ssize_t n = ::pread(fd_, buffer, sizeof buffer, offset);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      content.append(buffer, static_cast<size_t>(n));
      offset += n;
    }
    return content;
  }

  bool WriteAll(const std::string& content) const {
    // Emptied first, so that shorter content leaves no tail of the old text behind.
    if (::ftruncate(fd_, 0) != 0) return false;
    size_t done = 0;
    while (done < content.size()) {
      const ssize_t n = ::pwrite(fd_, content.data() + done, content.size() - done, static_cast<off_t>(done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      // pwrite may take only part of the data; the loop goes on from what has been written.
      done += static_cast<size_t>(n);
    }
    return true;
  }

 private:
  std::string path_;
  int fd_ = -1;
  DWORD error_ = ERROR_SUCCESS;
};

// The lock ends on return, so the result is a snapshot and must not be used as the basis for a
// write; Rewrite does that under one lock.
std::optional<IniText> ReadIni(const char* fileName) {
  LockedFile file(fileName, false, false);
  if (!file.ok()) return std::nullopt;
  return IniText::Parse(file.ReadAll());
}

// A value as the reader sees it: blanks trimmed, one pair of matching quotes removed.
std::string Unquote(std::string value) {
  // The length check keeps a lone quote as it is. Quotes let a value keep outer blanks: TrimBlanks
  // has already run, and blanks inside the quotes survive.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return value;
}

// The value of a key that is present and not empty.
std::optional<std::string> ReadValue(const char* section, const char* key, const char* fileName) {
  if (!section || !key) return std::nullopt;
  auto ini = ReadIni(fileName);
  if (!ini) return std::nullopt;
  auto value = ini->Value(section, key);
  if (!value) return std::nullopt;
  std::string text = Unquote(*value);
  // Both "key=" and "key=\"\"" count as missing, so callers fall back to their default.
  if (text.empty()) return std::nullopt;
  return text;
}

DWORD CopyOut(const std::string& text, char* buffer, DWORD size) {
  return static_cast<DWORD>(Utf8CopyTruncated(buffer, size, text));
}

// A list of zero-terminated names ended by a second zero, cut to fit.
DWORD CopyNameList(const std::vector<std::string>& names, char* buffer, DWORD size) {
  std::string list;
  for (const std::string& name : names) {
    list += name;
    list += '\0';
  }
  // Two zeros are the least a list needs; with room for one byte the buffer becomes an empty
  // string.
  if (size < 2) {
    if (size == 1) buffer[0] = '\0';
    return 0;
  }
  // The names "a" and "bc" make 5 bytes with their zeros, so they need a size of 6, and 5 is
  // returned.
  if (list.size() + 1 <= size) {
    std::memcpy(buffer, list.data(), list.size());
    buffer[list.size()] = '\0';
    // An empty list has no name to supply the first of the two zeros.
    if (list.empty()) buffer[1] = '\0';
    return static_cast<DWORD>(list.size());
  }
  // With size 5 the same names are cut to 3 bytes, "a", zero, "b", followed by two zeros, and 3 is
  // returned.
  std::memcpy(buffer, list.data(), size - 2);
  buffer[size - 2] = '\0';
  buffer[size - 1] = '\0';
  return size - 2;
}

// Applies one change to the file under an exclusive lock.
template <class Change>
BOOL Rewrite(const char* fileName, bool create, Change change) {
  LockedFile file(fileName, true, create);
  if (!file.ok()) {
    if (!create && file.error() == static_cast<DWORD>(ERROR_FILE_NOT_FOUND)) return TRUE;  // nothing to delete
    SetLastError(file.error());
    return FALSE;
  }
  IniText ini = IniText::Parse(file.ReadAll());
  // The callback returns false if it changed nothing; the file is then left unwritten and the call
  // still succeeds.
  if (!change(ini)) return TRUE;
  if (!file.WriteAll(ini.Serialise())) {
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
  }
  return TRUE;
}

}  // namespace
}  // namespace plat

DWORD GetPrivateProfileString(LPCTSTR section, LPCTSTR key, LPCTSTR defaultValue, LPTSTR buffer, DWORD size,
                              LPCTSTR fileName) {
  using plat::IniText;
  if (!buffer || size == 0) return 0;
  // A null section asks for all section names, a null key for the key names of one section. A file
  // that can't be opened or an unknown section gives an empty list.
  if (!section || !key) {
    std::vector<std::string> names;
    if (auto ini = plat::ReadIni(fileName)) {
      if (!section) {
        for (const std::string& line : ini->lines) {
          if (auto name = IniText::SectionOf(line)) names.emplace_back(*name);
        }
      } else if (const long header = ini->FindSection(section); header >= 0) {
        const size_t end = ini->SectionEnd(static_cast<size_t>(header));
        for (size_t i = static_cast<size_t>(header) + 1; i < end; ++i) {
          std::string_view k;
          if (IniText::KeyOf(ini->lines[i], &k, nullptr)) names.emplace_back(k);
        }
      }
    }
    return plat::CopyNameList(names, buffer, size);
  }
  if (auto value = plat::ReadValue(section, key, fileName)) return plat::CopyOut(*value, buffer, size);
  std::string fallback(defaultValue ? defaultValue : "");
  // Drops trailing spaces but not tabs. For spaces only, npos + 1 wraps to 0 and the whole text is
  // erased.
  fallback.erase(fallback.find_last_not_of(' ') + 1);
  return plat::CopyOut(fallback, buffer, size);
}

// The default is used only if the value is missing or empty. Parsing stops at the first non-digit,
// so "12px" gives 12 and "px" gives 0.
UINT GetPrivateProfileInt(LPCTSTR section, LPCTSTR key, INT defaultValue, LPCTSTR fileName) {
  auto value = plat::ReadValue(section, key, fileName);
  if (!value) return static_cast<UINT>(defaultValue);
  const char* p = value->c_str();
  bool negative = false;
  if (*p == '-' || *p == '+') negative = *p++ == '-';
  long long number = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    number = number * 10 + (*p - '0');
    // Capped on each round, so a long run of digits cannot overflow number.
    if (number > 0xFFFFFFFFLL) number = 0xFFFFFFFFLL;
  }
  // "-5" comes back as 4294967291, which is -5 again once converted to INT.
  return static_cast<UINT>(negative ? -number : number);
}

BOOL WritePrivateProfileString(LPCTSTR section, LPCTSTR key, LPCTSTR value, LPCTSTR fileName) {
  using plat::IniText;
  if (!section || !fileName || !*fileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Removing never creates the file, and a file that doesn't exist counts as success.
  const bool removing = !key || !value;
  return plat::Rewrite(fileName, !removing, [&](IniText& ini) {
    const long header = ini.FindSection(section);
    if (!key) {  // delete the section with all its lines
      if (header < 0) return false;
      const size_t end = ini.SectionEnd(static_cast<size_t>(header));
      // Takes everything from the header up to the next header, including comments and blank
      // lines.
      ini.lines.erase(ini.lines.begin() + header, ini.lines.begin() + static_cast<long>(end));
      return true;
    }
    const long line = ini.FindKey(header, key);
    if (!value) {  // delete the key
      if (line < 0) return false;
      ini.lines.erase(ini.lines.begin() + line);
      return true;
    }
    if (line >= 0) {
      std::string_view existingKey;
      IniText::KeyOf(ini.lines[static_cast<size_t>(line)], &existingKey, nullptr);
      // Keeps the key's spelling from the file but not the blanks around it. The key is copied
      // into a new string before the line it points into is replaced.
      ini.lines[static_cast<size_t>(line)] = std::string(existingKey) + "=" + value;
      return true;
    }
    const std::string entry = std::string(plat::TrimBlanks(key)) + "=" + value;
    // A new section goes at the end of the file.
    if (header < 0) {
      ini.lines.push_back("[" + std::string(plat::TrimBlanks(section)) + "]");
      ini.lines.push_back(entry);
      return true;
    }
    // After the section's last non-blank line, so blank separators stay before the next section.
    size_t at = ini.SectionEnd(static_cast<size_t>(header));
    while (at > static_cast<size_t>(header) + 1 && plat::TrimBlanks(ini.lines[at - 1]).empty()) --at;
    // With "[A]", "a=1", a blank line and "[B]", at moves from 3 back to 2 and the entry lands
    // right below "a=1".
    ini.lines.insert(ini.lines.begin() + static_cast<long>(at), entry);
    return true;
  });
}

// Reads the raw value, so quoted hex text is rejected. The caller's buffer is written only after
// length, digits and checksum have all passed.
BOOL GetPrivateProfileStruct(LPCTSTR section, LPCTSTR key, LPVOID data, UINT size, LPCTSTR fileName) {
  if (!section || !key || (!data && size)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto ini = plat::ReadIni(fileName);
  auto value = ini ? ini->Value(section, key) : std::nullopt;
  if (!value) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  // Two hex digits per byte plus two for the checksum: a size of 3 needs exactly 8 characters.
  if (value->size() != 2 * static_cast<size_t>(size) + 2) {
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  std::vector<BYTE> bytes(static_cast<size_t>(size) + 1);
  for (size_t i = 0; i < bytes.size(); ++i) {
    const int hi = nibble((*value)[2 * i]);
    const int lo = nibble((*value)[2 * i + 1]);
    if (hi < 0 || lo < 0) {
      SetLastError(ERROR_INVALID_DATA);
      return FALSE;
    }
    bytes[i] = static_cast<BYTE>(hi << 4 | lo);
  }
  // The checksum is the byte sum modulo 256: 01 FF 10 adds up to 0x110, so 10 is stored and the
  // text reads 01FF1010.
  BYTE sum = 0;
  for (UINT i = 0; i < size; ++i) sum = static_cast<BYTE>(sum + bytes[i]);
  if (sum != bytes[size]) {
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  if (size) std::memcpy(data, bytes.data(), size);
  return TRUE;
}

BOOL WritePrivateProfileStruct(LPCTSTR section, LPCTSTR key, LPCVOID data, UINT size, LPCTSTR fileName) {
  // Null data removes the key, as a null value does for strings.
  if (!data) return WritePrivateProfileString(section, key, nullptr, fileName);
  static const char kHex[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(2 * static_cast<size_t>(size) + 2);
  BYTE sum = 0;
  const auto* bytes = static_cast<const BYTE*>(data);
  // The extra round at i == size writes the checksum, which by then covers all data bytes.
  for (UINT i = 0; i <= size; ++i) {
    const BYTE b = i < size ? bytes[i] : sum;
    if (i < size) sum = static_cast<BYTE>(sum + b);
    text += kHex[b >> 4];
    text += kHex[b & 0xF];
  }
  return WritePrivateProfileString(section, key, text.c_str(), fileName);
}
