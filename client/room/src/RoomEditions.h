// The edition groups of the room window, in one place: SiteCode tests by
// list and range, and the three groups the room's rules name.
#pragma once

#include <algorithm>
#include <initializer_list>

namespace room_editions {

inline bool In(int value, std::initializer_list<int> values) {
  return std::find(values.begin(), values.end(), value) != values.end();
}
inline bool Between(int value, int low, int high) { return value >= low && value <= high; }

// The call editions.
inline bool IsCallEdition(int s) { return s == 45 || s == 46; }
// The field editions.
inline bool IsFieldEdition(int s) { return s == 113 || s == 114; }
// The conference editions.
inline bool IsConferenceEdition(int s) {
  return In(s, {50, 105, 109, 117, 120}) || Between(s, 52, 64) || Between(s, 66, 95) || Between(s, 99, 101);
}

}  // namespace room_editions
