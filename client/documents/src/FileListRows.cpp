/*
 * Turns server file names into list rows and back, and formats the size and time shown with them.
 * Reading peels a name from the right, first the .ecf ending and then the owner after an
 * underscore, and a name that breaks a rule gives no row. Building a server name adds the same
 * parts back in reverse order.
 */
#include "FileListRows.h"

#include <strings.h>

#include "plat/kernel.h"

namespace {

// A name that joined to a folder names an entry of that folder only.
bool IsPlainName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7F || c == '\\' || c == '/' || c == ':') return false;
  return true;
}

}  // namespace

std::optional<FileListRow> ReadFileListItem(const FileListRowRules& rules, const std::string& serverName,
                                            bool folder) {
  if (!IsPlainName(serverName)) return std::nullopt;
  std::string name = serverName;
  if (rules.encrypted && !folder) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || strcasecmp(name.c_str() + dot + 1, "ecf") != 0) return std::nullopt;
    name.erase(dot);
  }
  if (folder && rules.skipMediaFolder && name == "media^^-^^") return std::nullopt;
  FileListRow row;
  row.folder = folder;
  const bool suffix = rules.ownerSuffix && !(!folder && rules.noSuffixFor && rules.noSuffixFor(name));
  if (suffix) {
    // Only the last underscore parts name from owner: "report_v2_ann" gives "report_v2" and "ann".
    const std::size_t underscore = name.rfind('_');
    if (underscore == std::string::npos || underscore == 0 || underscore + 1 == name.size()) return std::nullopt;
    row.owner = name.substr(underscore + 1);
    name.erase(underscore);
  }
  // Checked again because the cuts can leave a name that is not plain: ".._ann" is now "..".
  if (!IsPlainName(name)) return std::nullopt;
  row.name = std::move(name);
  return row;
}

std::string FileListServerName(const FileListRow& row, bool encrypted) {
  std::string name = row.name;
  if (!row.owner.empty()) name += "_" + row.owner;
  if (encrypted && !row.folder) name += ".ecf";
  return name;
}

std::string SizeWithCommas(std::uint64_t bytes) {
  const std::string digits = std::to_string(bytes);
  std::string text;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where a multiple of three digits remains: 1234567 gets them at i = 1 and 4.
    if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return text;
}

std::string FileTimeText(std::uint64_t fileTime, const char* format) {
  const FILETIME utc = plat::FileTimeFromValue(fileTime);
  FILETIME local{};
  SYSTEMTIME time{};
  // A time that cannot be converted gives empty text.
  if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToSystemTime(&local, &time)) return {};
  return plat::FormatTime(format, time);
}
