/*
 * Lets tests run the layout catalogue on a state they fill in by hand, with no live settings or
 * session. A test sets the state, asks the catalogue, and compares the answer with paths built
 * under a fixed program folder. Button tables are read row by row into plain records without that
 * folder, and the stream operators make a failed comparison readable.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "SkinLayout.h"

// RECT is a global type, so its operators stand in the global namespace, where argument-dependent
// lookup finds them from inside gtest.
inline bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

inline std::ostream& operator<<(std::ostream& out, const RECT& r) {
  return out << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

inline constexpr RECT kNoRect = {0, 0, 0, 0};

inline const char* kFolder = "C:\\Palomet";

// A catalogue that answers from a state the test sets.
class FixedSkinLayout : public CSkinLayout {
 public:
  FixedSkinLayout() { state.programFolder = kFolder; }
  explicit FixedSkinLayout(int siteCode, int loginMode = 0, int layoutType = 0) : FixedSkinLayout() {
    state.siteCode = siteCode;
    state.loginMode = loginMode;
    state.layoutType = layoutType;
  }

  SkinLayoutState state;

 protected:
  // Returns the state as it is at the time of the call, so a test may change it between two
  // questions to the same object.
  SkinLayoutState CurrentState() const override { return state; }
};

// The full path of a picture under the test's program folder.
inline std::string Pic(const std::string& relative) { return std::string(kFolder) + "\\" + relative; }

// A button row as the tests compare it.
struct ButtonRow {
  std::string picture;  // relative to the program folder
  int x;
  int y;
  bool shown;
  std::string tip = "";
  int frames = 4;
};

inline std::ostream& operator<<(std::ostream& out, const ButtonRow& b) {
  return out << b.picture << " (" << b.x << ", " << b.y << ") " << (b.shown ? "shown" : "hidden") << " tip \"" << b.tip
             << "\" frames " << b.frames;
}

inline bool operator==(const ButtonRow& a, const ButtonRow& b) {
  return a.picture == b.picture && a.x == b.x && a.y == b.y && a.shown == b.shown && a.tip == b.tip &&
         a.frames == b.frames;
}

template <typename Table>
std::vector<ButtonRow> CollectRows(Table table, int variant = 0) {
  std::vector<ButtonRow> rows;
  const std::string prefix = std::string(kFolder) + "\\";
  // The first refused row ends the table, so rows after a gap are not seen. The limit of 64 stops
  // a table that never refuses.
  for (int row = 0; row < 64; ++row) {
    SkinButtonInfo info{};
    if (!table(row, info, variant)) break;
    EXPECT_EQ(info.cursor, 132) << "row " << row;
    std::string path = info.picturePath;
    EXPECT_EQ(path.rfind(prefix, 0), 0u) << path;
    rows.push_back({path.substr(prefix.size()), info.x, info.y, info.show == 5, info.tip, info.frames});
    EXPECT_TRUE(info.show == 5 || info.show == 0) << "row " << row;
  }
  return rows;
}

// Collects every row of one table of a catalogue.
#define SKIN_ROWS(layout, method, ...) \
  CollectRows([&](int row, SkinButtonInfo& info, int variant) { return (layout).method(row, info, variant); } __VA_OPT__(, ) __VA_ARGS__)
