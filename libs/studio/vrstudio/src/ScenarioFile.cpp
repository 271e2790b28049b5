/*
 * Reads ".vrs" scenarios from their ini form, takes apart the list the main client sends, and
 * builds the names and folders under which scenarios are kept. ScenarioFile::Load checks size and
 * count, gets the item keys from ScenarioItemKeys and keeps the items that ReadScenarioItem
 * accepts. ScenarioList::Parse is independent of that and fills its records from text. The path
 * functions do not check the title they are given, so a caller must pass it through IsPlainName
 * first.
 */
#include "ScenarioFile.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>

#include "StudioSettings.h"
#include "StudioSupport.h"
#include "plat/ini.h"
#include "plat/text.h"
#include "plat/win.h"

namespace {

constexpr char kSection[] = "info";
constexpr int kListBytes = 4096;
constexpr char kRecordEnd = 0x02;
constexpr char kFieldEnd = 0x01;

// Every key name of the section, as the ini layer lists them.
std::vector<std::string> SectionKeys(const std::string& file) {
  std::vector<char> names(64 * 1024);
  for (;;) {
    const DWORD got = GetPrivateProfileStringA(kSection, nullptr, "", names.data(), static_cast<DWORD>(names.size()),
                                               file.c_str());
    // A cut key list is reported as the buffer size less 2, so anything shorter is complete. The
    // buffer grows fourfold from 64 KB, and at 64 MB the list is taken as it is.
    if (got + 2 < names.size() || names.size() >= (64u << 20)) break;
    names.resize(names.size() * 4);  // the list was cut
  }
  std::vector<std::string> keys;
  // The names lie one after another, each with its zero byte, and an empty name ends them:
  // "0\0count\0\0" gives "0" and "count". The buffer starts zeroed, so an empty section gives no
  // keys.
  for (const char* at = names.data(); *at; at += std::strlen(at) + 1) keys.emplace_back(at);
  return keys;
}

// The item number a key names: its decimal digits exactly as a number is
// written ("7", not "07" or "+7"); nothing for other keys.
std::optional<long long> ItemNumber(const std::string& key) {
  // A lone "0" is a valid number; only longer keys may not begin with it.
  if (key.empty() || (key.size() > 1 && key[0] == '0')) return std::nullopt;
  long long number = 0;
  const auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), number);
  // Refuses a number too large for long long, trailing characters as in "12a", and negative ones
  // such as "-3", which from_chars itself accepts.
  if (error != std::errc() || end != key.data() + key.size() || number < 0) return std::nullopt;
  return number;
}

}  // namespace

// 1. Keep the path, drop the items of an earlier load.
// 2. "width" and "height" must be there, else 0 quietly.
// 3. Made on a screen of another size: say so in a box, 0.
// 4. The presenter rectangle, each edge with its default.
// 5. "count": missing 0; zero or less: loaded, 0.
// 6. Items "0" .. count - 1 in number order; a missing or damaged one is
//    skipped and the next moves up.
// 7. Loaded, 1.
int ScenarioFile::Load(const std::string& path) {
  path_ = path;
  items_.clear();
  loaded_ = false;
  int width = 0, height = 0;
  if (!ReadProfileInt(path, kSection, "width", &width) || !ReadProfileInt(path, kSection, "height", &height))
    return 0;
  // Kept even when the screen check below fails, so the size stays known while loaded_ is false.
  width_ = width;
  height_ = height;
  if (width != GetSystemMetrics(SM_CXSCREEN) || height != GetSystemMetrics(SM_CYSCREEN)) {
    char text[1024];
    std::snprintf(text, sizeof text, "%s은 화면 해상도 %d x %d에서 제작 되어 열 수 없습니다.", GetPathTitle(path).c_str(),
                  width, height);
    MessageBox(nullptr, text, TheStudioSettings().title.c_str(), MB_OK | MB_ICONINFORMATION | MB_TOPMOST);
    return 0;
  }
  // ReadProfileInt leaves a variable untouched when its key is missing, so these defaults stand
  // edge by edge. The values of camw and camh go into right and bottom as they are; nothing is
  // added to them.
  int left = 0, top = 0, right = 640, bottom = 480;
  ReadProfileInt(path, kSection, "camx", &left);
  ReadProfileInt(path, kSection, "camy", &top);
  ReadProfileInt(path, kSection, "camw", &right);
  ReadProfileInt(path, kSection, "camh", &bottom);
  presenter_ = RECT{left, top, right, bottom};
  int count = 0;
  if (!ReadProfileInt(path, kSection, "count", &count)) return 0;
  if (count <= 0) {
    // Both an empty scenario and a failure return 0; loaded_ tells them apart.
    loaded_ = true;
    return 0;
  }
  for (const std::string& key : ScenarioItemKeys(path, count)) {
    ScenarioItem bytes{};
    // Fails when the key's value is not a structure of exactly this size with a matching checksum.
    if (!GetPrivateProfileStructA(kSection, key.c_str(), &bytes, sizeof bytes, path.c_str())) continue;
    if (auto item = ReadScenarioItem(&bytes, sizeof bytes)) items_.push_back(*item);
  }
  loaded_ = true;
  return 1;
}

// Goes through the keys present and not through 0 .. count - 1, so a huge count in the file costs
// nothing. With count 3 and the keys "0", "2" and "5", the result is "0" and "2".
std::vector<std::string> ScenarioItemKeys(const std::string& file, int count) {
  // Ordered by value, so "10" comes after "9"; as texts it would come before "2".
  std::map<long long, std::string> numbered;  // in number order
  for (const std::string& key : SectionKeys(file)) {
    const auto number = ItemNumber(key);
    if (number && *number < count) numbered.emplace(*number, key);
  }
  std::vector<std::string> keys;
  for (auto& [number, key] : numbered) keys.push_back(std::move(key));
  return keys;
}

// Null for an index outside the list. The pointer holds until the next Load, which clears the
// items.
const ScenarioItem* ScenarioFile::GetItem(int index) const {
  if (index < 0 || index >= ItemCount()) return nullptr;
  return &items_[static_cast<size_t>(index)];
}

void ScenarioList::Parse(const char* text, int length) {
  records_.clear();
  if (!text || length <= 0) return;
  const std::string_view list(text, static_cast<size_t>(std::min(length, kListBytes)));
  size_t start = 0;
  // A record counts only once its end byte is found, so text after the last one is dropped. A lone
  // end byte still gives one record, with empty texts and zeros.
  for (size_t end; (end = list.find(kRecordEnd, start)) != std::string_view::npos; start = end + 1) {
    std::vector<std::string_view> fields;
    size_t from = start;
    for (size_t at = start; at < end; ++at) {
      if (list[at] != kFieldEnd) continue;
      fields.push_back(list.substr(from, at - from));
      from = at + 1;
    }
    // The last field has no end byte of its own; the record's end closes it. Two field ends in a
    // row give an empty field, which keeps later fields at their index.
    fields.push_back(list.substr(from, end - from));
    // Fields missing from a short record read as an empty text or 0, and those past the sixth are
    // ignored. The views point into the caller's text; the record gets its own strings.
    auto text = [&](size_t index) {
      return index < fields.size() ? plat::Utf8Cut(fields[index], kScenarioListTextChars) : std::string();
    };
    auto number = [&](size_t index) { return index < fields.size() ? DecimalValue(text(index).c_str()) : 0; };
    ScenarioListRecord record;
    record.field0 = text(0);
    record.field1 = number(1);
    record.field2 = text(2);
    record.fileName = text(3);
    record.kind = number(4);
    record.field5 = text(5);
    records_.push_back(std::move(record));
  }
}

// Null outside the list; the pointer holds until the next Parse.
const ScenarioListRecord* ScenarioList::GetItem(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return &records_[static_cast<size_t>(index)];
}

std::string ScenarioPath(const std::string& title) {
  return GetStudioDataFolder() + "\\Scnarios\\" + title + ".vrs";
}

bool ScenarioFileExists(const std::string& title) { return FileExists(ScenarioPath(title)); }

// Creates the folder as a side effect, so merely asking ScenarioMediaExists leaves one behind,
// even for a scenario without files.
std::string ScenarioMediaFolder(const std::string& title) {
  const std::string folder = GetStudioDataFolder() + "\\ScnarioFolder\\" + title;
  CreateFolderPath(folder);
  return folder;
}

bool ScenarioMediaExists(const std::string& title, const std::string& fileName) {
  return FileExists(ScenarioMediaFolder(title) + "\\" + fileName);
}

bool IsPlainName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    // The cast matters where char is signed: bytes of Korean names in UTF-8 would be negative and
    // fall below 0x20.
    return c == '\\' || c == '/' || c == ':' || static_cast<unsigned char>(c) < 0x20;
  });
}
