// The settings file of the remote-support programs (the program's path with
// ".inf") and their window position file (".ini").
//
// Settings file: a sealed record, its length as 4 bytes little-endian, and
// the 5 bytes "@RTC@". The file is taken only when it is longer than 5 bytes,
// ends with the mark and is exactly the length + 9 bytes long. The record is
// sealed with the per-user protection of platform/base (plat/secret.h), so a
// file changed in any byte, or written by another user, is unreadable; the
// program's settings key (a setting of each program) opens the record text,
// which keeps DeskHost's and DeskControl's files apart. An unreadable file
// leaves the defaults, without a message.
//
// Record text: one "Key=Value" line per key; values with a line break or a
// backslash are escaped ("\n", "\r", "\\").
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace remote {

struct DeskSettings {
  std::string address;
  std::string port;
  bool proxy = false;
  bool winHttp = false;
  bool ssl = false;
  std::string dll;  // ISAPI path
  std::string secureKey;
  int compress = 0;  // 0 normal, 1 maximum, 2 minimum
  std::string proxyAddr, proxyUsername, proxyPassword;
  std::string userName;
  std::string password;  // written only with savePassword
  bool savePassword = false;
  bool autoConnect = false;
  // DeskControl and DeskViewer.
  bool mapKeys = true;
  bool smoothView = false;  // written, never read: on after every read
  bool exactCursor = false;
  int controlMode = 2;  // Supporter
};

enum class SettingsProgram { Host, Control };

// The settings keys of the two programs (settings of their own, these by default).
constexpr char kHostSettingsKey[] = "DeskHost.inf";         // 12 characters
constexpr char kControlSettingsKey[] = "DeskControl.inf";  // 15 characters

// The file's bytes around a sealed record, and back (nothing when refused).
std::string WrapSettingsFile(const std::vector<unsigned char>& sealed);
std::optional<std::vector<unsigned char>> UnwrapSettingsFile(const std::string& bytes);

bool SaveDeskSettings(const std::string& path, const DeskSettings& settings, SettingsProgram program,
                      const std::string& settingsKey);
// Nothing when the file is absent or unreadable (the caller keeps its defaults).
std::optional<DeskSettings> LoadDeskSettings(const std::string& path, SettingsProgram program,
                                             const std::string& settingsKey);

// The position file: "MainForm" with "Top", "Left", "Width" and "Height".
struct FormPosition {
  int top = 0, left = 0, width = 0, height = 0;
};
bool SaveFormPosition(const std::string& path, const FormPosition& position);
std::optional<FormPosition> LoadFormPosition(const std::string& path);

}  // namespace remote
