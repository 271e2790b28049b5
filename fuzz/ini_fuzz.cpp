// A settings (ini) file: every section and key it lists is read back as text
// and number, into buffers of several sizes, and one key is rewritten.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "plat/ini.h"

namespace {

// The zero-separated name list a null section or key returns.
std::vector<std::string> Names(const std::vector<char>& list, DWORD length) {
  std::vector<std::string> names;
  for (DWORD at = 0; at < length;) {
    const std::string name(list.data() + at);
    if (name.empty()) break;
    names.push_back(name);
    at += static_cast<DWORD>(name.size()) + 1;
  }
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::uint8_t choice = fuzz::TakeByte(data, size);
  const std::string path = fuzz::WriteScratchFile("settings.ini", data, size);
  const DWORD small = 1 + choice % 16;
  std::vector<char> list(4096);
  const auto sections = Names(list, GetPrivateProfileString(nullptr, nullptr, "", list.data(), 4096, path.c_str()));
  GetPrivateProfileString(nullptr, nullptr, "", list.data(), small, path.c_str());
  for (const std::string& section : sections) {
    std::vector<char> keyList(4096);
    const auto keys = Names(keyList, GetPrivateProfileString(section.c_str(), nullptr, "", keyList.data(), 4096,
                                                             path.c_str()));
    for (const std::string& key : keys) {
      char value[64];
      GetPrivateProfileString(section.c_str(), key.c_str(), "default", value, sizeof value, path.c_str());
      GetPrivateProfileString(section.c_str(), key.c_str(), "", value, small, path.c_str());
      GetPrivateProfileInt(section.c_str(), key.c_str(), -1, path.c_str());
    }
  }
  if (!sections.empty()) WritePrivateProfileString(sections[0].c_str(), "Fuzz", "value", path.c_str());
  return 0;
}
