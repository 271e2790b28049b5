// Settings and position files of the remote-support programs.
#include "remote/DeskSettings.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "plat/ini.h"
#include "plat/secret.h"

namespace remote {

namespace {

// Stores the programs' settings in a sealed file and the form's place in a plain ini file. Saving
// turns the settings into key=value lines under the settings key, seals them with ProtectSecret
// and wraps the result with its length and a mark. Loading takes the same steps backwards and
// gives nothing at the first one that fails, so the caller keeps its defaults. RecordText and
// FromRecord must agree on the key names, and Escape and Unescape on the coding of the values.
constexpr char kMark[] = "@RTC@";
// The mark without its closing null; sizeof kMark would give 6.
constexpr size_t kMarkBytes = 5;

// The record holds one value per line, so a line break inside a value would cut it in two.
// Backslashes are doubled to tell them from the codes: C:\new is stored as C:\\new and doesn't
// come back with a line break.
std::string Escape(const std::string& value) {
  std::string out;
  for (char c : value) {
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
  return out;
}

std::string Unescape(const std::string& value) {
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    // A backslash at the very end has nothing to escape and is kept as it is.
    if (value[i] != '\\' || i + 1 == value.size()) {
      out += value[i];
      continue;
    }
    const char next = value[++i];
    // After a backslash, any character other than n and r stands for itself, which also turns a
    // doubled backslash back into one.
    out += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
  }
  return out;
}

std::string RecordText(const DeskSettings& s, SettingsProgram program) {
  std::ostringstream out;
  auto line = [&](const char* key, const std::string& value) { out << key << '=' << Escape(value) << '\n'; };
  auto flag = [&](const char* key, bool value) { line(key, value ? "1" : "0"); };
  line("Address", s.address);
  line("Port", s.port);
  flag("Proxy", s.proxy);
  flag("WinHTTP", s.winHttp);
  flag("SSL", s.ssl);
  line("DLL", s.dll);
  line("SecureKey", s.secureKey);
  line("Compress", std::to_string(s.compress));
  line("ProxyAddr", s.proxyAddr);
  line("ProxyUsername", s.proxyUsername);
  line("ProxyPassword", s.proxyPassword);
  line("UserName", s.userName);
  // Without "Save" the password is left out of the record altogether, not written empty.
  if (s.savePassword) line("Password", s.password);
  flag("SavePassword", s.savePassword);
  flag("AutoConnect", s.autoConnect);
  if (program == SettingsProgram::Control) {
    flag("MapKeys", s.mapKeys);
    flag("SmoothView", s.smoothView);
    flag("ExactCursor", s.exactCursor);
    line("ControlMode", std::to_string(s.controlMode));
  }
  return out.str();
}

// Starts from the defaults and overwrites what the record holds. A missing key keeps its default
// and an unknown one is ignored, so records with fewer or more keys still load.
DeskSettings FromRecord(const std::map<std::string, std::string>& keys, SettingsProgram program) {
  DeskSettings s;
  auto text = [&](const char* key, std::string& value) {
    auto found = keys.find(key);
    if (found != keys.end()) value = found->second;
  };
  auto flag = [&](const char* key, bool& value) {
    auto found = keys.find(key);
    if (found != keys.end()) value = found->second == "1";
  };
  auto number = [&](const char* key, int& value, int low, int high) {
    auto found = keys.find(key);
    if (found == keys.end()) return;
    const int read = std::atoi(found->second.c_str());
    // A number outside the range keeps the default: Compress accepts 0 to 2, so a 3 is dropped.
    if (read >= low && read <= high) value = read;
  };
  text("Address", s.address);
  text("Port", s.port);
  flag("Proxy", s.proxy);
  flag("WinHTTP", s.winHttp);
  flag("SSL", s.ssl);
  text("DLL", s.dll);
  text("SecureKey", s.secureKey);
  number("Compress", s.compress, 0, 2);
  text("ProxyAddr", s.proxyAddr);
  text("ProxyUsername", s.proxyUsername);
  text("ProxyPassword", s.proxyPassword);
  text("UserName", s.userName);
  flag("SavePassword", s.savePassword);
  // Depends on the flag read just before; with the flag off, a password in the record is ignored.
  if (s.savePassword) text("Password", s.password);
  flag("AutoConnect", s.autoConnect);
  if (program == SettingsProgram::Control) {
    flag("MapKeys", s.mapKeys);
    flag("ExactCursor", s.exactCursor);
    number("ControlMode", s.controlMode, 0, 3);
    s.smoothView = true;  // written, never read: a read settings file turns it on
  }
  return s;
}

}  // namespace

// Appends the length as four bytes, lowest first, and then the mark. A sealed block of 300 bytes
// gets 2C 01 00 00 and makes a file of 309 bytes.
std::string WrapSettingsFile(const std::vector<unsigned char>& sealed) {
  std::string bytes(sealed.begin(), sealed.end());
  const std::uint32_t length = static_cast<std::uint32_t>(sealed.size());
  for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>((length >> shift) & 0xFF);
  return bytes + kMark;
}

std::optional<std::vector<unsigned char>> UnwrapSettingsFile(const std::string& bytes) {
  // The size is tested first, because subtracting the mark's length from a shorter size would wrap
  // around to a huge offset.
  if (bytes.size() <= kMarkBytes || bytes.compare(bytes.size() - kMarkBytes, kMarkBytes, kMark) != 0)
    return std::nullopt;
  if (bytes.size() < kMarkBytes + 4) return std::nullopt;
  const size_t at = bytes.size() - kMarkBytes - 4;
  std::uint32_t length = 0;
  // Goes through unsigned char because a plain char may be signed, and a byte of 80 hex or more
  // would then set all the higher bits of the length.
  for (int i = 0; i < 4; ++i) length |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
  // The stored length must account for the whole file: 300 plus 4 for the length and 5 for the
  // mark is 309. A file that was cut or added to fails here.
  if (static_cast<size_t>(length) + 9 != bytes.size()) return std::nullopt;
  return std::vector<unsigned char>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
}

// The settings key becomes the first line of the record, where LoadDeskSettings looks for it.
bool SaveDeskSettings(const std::string& path, const DeskSettings& settings, SettingsProgram program,
                      const std::string& settingsKey) {
  const std::string record = settingsKey + "\n" + RecordText(settings, program);
  std::optional<std::vector<BYTE>> sealed = plat::ProtectSecret(std::vector<BYTE>(record.begin(), record.end()));
  // Sealing comes before the file is opened, since opening empties it; if sealing fails, the old
  // settings are still there.
  if (!sealed) return false;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << WrapSettingsFile(std::vector<unsigned char>(sealed->begin(), sealed->end()));
  return static_cast<bool>(out);
}

std::optional<DeskSettings> LoadDeskSettings(const std::string& path, SettingsProgram program,
                                             const std::string& settingsKey) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream bytes;
  bytes << in.rdbuf();
  std::optional<std::vector<unsigned char>> sealed = UnwrapSettingsFile(bytes.str());
  if (!sealed) return std::nullopt;
  std::optional<std::vector<BYTE>> opened = plat::UnprotectSecret(std::vector<BYTE>(sealed->begin(), sealed->end()));
  if (!opened) return std::nullopt;
  // The comparison below includes the line break, so a key AB doesn't open a record written under
  // ABC.
  const std::string record(opened->begin(), opened->end());
  // The record opens only under the program's own settings key.
  if (record.compare(0, settingsKey.size() + 1, settingsKey + "\n") != 0) return std::nullopt;
  std::map<std::string, std::string> keys;
  std::istringstream lines(record.substr(settingsKey.size() + 1));
  for (std::string line; std::getline(lines, line);) {
    const size_t equals = line.find('=');
    // One line without an equals sign rejects the whole record, rather than loading a part of it.
    if (equals == std::string::npos) return std::nullopt;
    // Splits at the first equals sign, so a value may contain more of them: ProxyPassword=a=b
    // gives a=b. If a key occurs twice, the last one counts.
    keys[line.substr(0, equals)] = Unescape(line.substr(equals + 1));
  }
  return FromRecord(keys, program);
}

bool SaveFormPosition(const std::string& path, const FormPosition& position) {
  const std::pair<const char*, int> values[] = {
      {"Top", position.top}, {"Left", position.left}, {"Width", position.width}, {"Height", position.height}};
  // All four values are tried even after one fails; the result is true only if each was written.
  bool ok = true;
  for (const auto& [key, value] : values)
    ok &= WritePrivateProfileString("MainForm", key, std::to_string(value).c_str(), path.c_str()) != 0;
  return ok;
}

// Top and Left are required, and without both there is no position. Width and Height are optional
// and keep the defaults of FormPosition when they can't be read.
std::optional<FormPosition> LoadFormPosition(const std::string& path) {
  std::ifstream exists(path);
  if (!exists) return std::nullopt;
  char buffer[32];
  auto read = [&](const char* key, int* value) {
    if (GetPrivateProfileString("MainForm", key, "", buffer, sizeof buffer, path.c_str()) == 0) return false;
    char* end = nullptr;
    const long number = std::strtol(buffer, &end, 10);
    // The whole text must be a number: 12px stops at the p and is refused, and so is text without
    // any digits.
    if (end == buffer || *end) return false;
    *value = static_cast<int>(number);
    return true;
  };
  FormPosition position;
  if (!read("Top", &position.top) || !read("Left", &position.left)) return std::nullopt;
  read("Width", &position.width);
  read("Height", &position.height);
  return position;
}

}  // namespace remote
