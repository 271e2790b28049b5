// What the studio tests share: a private documents folder and screen size,
// and a writer of scenario files (keys in order, items as structure values
// with their checksums), with ways to damage an item by hand.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "StudioRecords.h"
#include "StudioSettings.h"
#include "plat/gdi.h"
#include "plat/ini.h"

namespace studio_test {

namespace fs = std::filesystem;

// A temporary home for one test: documents and settings point into it; the
// screen is 1920 x 1080.
class StudioFolders {
 public:
  StudioFolders() {
    char pattern[] = "/tmp/vrstudio-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    root_ = pattern;
    fs::create_directories(root_ / "docs");
    setenv("XDG_DOCUMENTS_DIR", (root_ / "docs").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    plat::SetScreenSize(1920, 1080);
    TheStudioSettings() = StudioSettings{};
  }
  ~StudioFolders() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  const fs::path& Root() const { return root_; }
  fs::path StudioData() const { return root_ / "docs" / "StudioSystem"; }

 private:
  fs::path root_;
};

inline ScenarioItem Item(int kind, const std::string& path, int left = 0, int top = 0, int right = 0, int bottom = 0) {
  ScenarioItem item;
  item.kind = kind;
  item.reserved = 0x11111111;
  item.value = 0x22222222;
  item.tag = 7;
  item.option = 0x33333333;
  item.colour = 0x00445566;
  std::snprintf(item.path, sizeof item.path, "%s", path.c_str());
  item.left = left;
  item.top = top;
  item.right = right;
  item.bottom = bottom;
  return item;
}

// The structure-value text of `size` bytes as the ini layer writes it: hex
// digits, then the checksum (the byte sum).
inline std::string StructText(const void* data, size_t size, int checksumChange = 0) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string text;
  unsigned sum = 0;
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i <= size; ++i) {
    const unsigned char b = i < size ? bytes[i] : static_cast<unsigned char>(sum + checksumChange);
    if (i < size) sum += b;
    text += kHex[b >> 4];
    text += kHex[b & 0xF];
  }
  return text;
}

struct ScenarioWriter {
  std::string path;
  void Value(const char* key, const std::string& value) const {
    WritePrivateProfileStringA("info", key, value.c_str(), path.c_str());
  }
  void Number(const char* key, long long value) const { Value(key, std::to_string(value)); }
  void Size(int width, int height) const {
    Number("width", width);
    Number("height", height);
  }
  void Items(const std::vector<ScenarioItem>& items) const {
    Number("count", static_cast<long long>(items.size()));
    for (size_t i = 0; i < items.size(); ++i)
      WritePrivateProfileStructA("info", std::to_string(i).c_str(), &items[i], sizeof items[i], path.c_str());
  }
  ScenarioItem Read(int key) const {
    ScenarioItem item{};
    EXPECT_TRUE(GetPrivateProfileStructA("info", std::to_string(key).c_str(), &item, sizeof item, path.c_str()));
    return item;
  }
};

}  // namespace studio_test
