// One listed item of the file server (name, folder flag, size, time) through
// the row rules of the document box and of the shared folder. A listed row
// must carry a plain name (no separator, no "..", no control character)
// and an owner without separators or control characters, and name the same
// server entry again.
#include <strings.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "DocFileHelper.h"
#include "FileListRows.h"

namespace {

bool NoSeparator(const std::string& name) {
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7F || c == '\\' || c == '/' || c == ':') return false;
  return true;
}

bool Plain(const std::string& name) { return name != "." && name != ".." && NoSeparator(name); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 17) return 0;
  const bool folder = (data[0] & 1) != 0;
  std::uint64_t bytes = 0, time = 0;
  std::memcpy(&bytes, data + 1, 8);
  std::memcpy(&time, data + 9, 8);
  const std::string name(reinterpret_cast<const char*>(data + 17), size - 17);
  for (int variant = 0; variant < 16; ++variant) {
    FileListRowRules rules;
    rules.encrypted = (variant & 1) != 0;
    rules.ownerSuffix = (variant & 2) != 0;
    rules.skipMediaFolder = (variant & 4) != 0;
    rules.noSuffixFor = (variant & 8) ? &CDocFileHelper::IsMedia : nullptr;
    const auto row = ReadFileListItem(rules, name, folder);
    if (!row) continue;
    if (row->name.empty() || !Plain(row->name) || !NoSeparator(row->owner)) __builtin_trap();
    const std::string back = FileListServerName(*row, rules.encrypted);
    if (back.size() != name.size() || strncasecmp(back.c_str(), name.c_str(), back.size()) != 0) __builtin_trap();
  }
  if (SizeWithCommas(bytes).size() > 26) __builtin_trap();
  FileTimeText(time, "%Y/%m/%d %H:%M:%S");
  return 0;
}
