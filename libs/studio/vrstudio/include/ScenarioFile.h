// Scenario files (".vrs"), the scenario list the main client passes, and
// where scenarios and their media are kept under the studio data folder.
//
// A scenario file is an ini file with one section "info": "width" and
// "height" of the screen it was made on, the presenter rectangle "camx",
// "camy", "camw", "camh" (right and bottom edges, not sizes), "count", and
// the items "0" .. count - 1, each a ScenarioItem written as a structure
// value (hex digits and a checksum).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "StudioRecords.h"
#include "plat/types.h"

class ScenarioFile {
 public:
  // Reads the file (see the .cpp for the steps). 1 when loaded with items;
  // 0 otherwise: missing size or count keys, a count of 0 or less (then
  // Loaded() is true all the same), or a file made on a screen of another
  // size, which says so in a box first.
  int Load(const std::string& path);
  // The item at `index`, or null outside 0 .. count - 1.
  const ScenarioItem* GetItem(int index) const;
  int ItemCount() const { return static_cast<int>(items_.size()); }
  RECT PresenterRect() const { return presenter_; }
  bool Loaded() const { return loaded_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  RECT presenter_{0, 0, 640, 480};
  bool loaded_ = false;
  int width_ = -1;
  int height_ = -1;
  std::vector<ScenarioItem> items_;
};

// The item keys "0" .. count - 1 that a scenario file's section "info"
// holds, in number order. The section is listed once, so a damaged count of
// two thousand million costs no more than the keys that are there.
std::vector<std::string> ScenarioItemKeys(const std::string& file, int count);

constexpr int kScenarioListTextChars = 259;

// One record of the scenario list.
struct ScenarioListRecord {
  std::string field0;
  int field1 = 0;
  std::string field2;
  std::string fileName;  // field 3: the file of a scenario item
  int kind = 0;          // field 4: the item's kind
  std::string field5;
};

// The list: records end with 0x02, their fields with 0x01 (the last one at
// the 0x02). Only the first 4,096 bytes are read; text after the last 0x02 is
// not a record; fields after the sixth are ignored, missing ones are empty
// or 0, texts are cut to 259 bytes on a character boundary.
class ScenarioList {
 public:
  void Parse(const char* text, int length);
  const ScenarioListRecord* GetItem(int index) const;
  int Count() const { return static_cast<int>(records_.size()); }

 private:
  std::vector<ScenarioListRecord> records_;
};

// "<studio data>\Scnarios\<title>.vrs".
std::string ScenarioPath(const std::string& title);
bool ScenarioFileExists(const std::string& title);
// "<studio data>\ScnarioFolder\<title>", created with its missing parents.
std::string ScenarioMediaFolder(const std::string& title);
bool ScenarioMediaExists(const std::string& title, const std::string& fileName);

// Whether a scenario title from the server can name local files as it
// stands: not empty, not "." or "..", no separator, drive colon or control
// character.
bool IsPlainName(const std::string& name);
