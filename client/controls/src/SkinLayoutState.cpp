/*
 * Reduces raw codes from the state snapshot to the families, modes and columns that the picture
 * getters switch on, and joins picture names to the program folder.
 */
#include "SkinLayout.h"

SkinFamily SkinFamilyOf(int siteCode) {
  if (siteCode == 45 || siteCode == 46) return SkinFamily::Classic;
  // The ranges have gaps: 51, 65 and 96 to 98, for example, get no family.
  if (siteCode == 50 || (siteCode >= 52 && siteCode <= 64) || (siteCode >= 66 && siteCode <= 95) ||
      (siteCode >= 99 && siteCode <= 101) || siteCode == 105 || siteCode == 109 || siteCode == 113 ||
      siteCode == 114 || siteCode == 117 || siteCode == 120)
    return SkinFamily::Skin;
  return SkinFamily::None;
}

ClassLayoutColumn ClassLayoutColumnOf(int classLayoutType) {
  switch (classLayoutType) {
    case 2:
    case 30:
    case 40:
    case 200:
      return ClassLayoutColumn::L11;
    case 3:
      return ClassLayoutColumn::L12;
    case 5:
      return ClassLayoutColumn::L14;
    case 7:
      return ClassLayoutColumn::L16;
    default:
      return ClassLayoutColumn::None;
  }
}

bool SkinLayoutState::IsLectureMode() const {
  return Family() != SkinFamily::None && loginMode == 2 && !IsSite59Extended();
}

bool SkinLayoutState::ClassTypeFromOption() const {
  return loginMode == 2 && lectureVideoOption && canPushToTalk;
}

// When the option applies, optionD4 replaces the room's type: with optionD4 at 3 and layoutType at
// 5 the column is L12, not L14.
int SkinLayoutState::ClassLayoutType() const { return ClassTypeFromOption() ? optionD4 : layoutType; }

ClassLayoutColumn SkinLayoutState::ClassColumn() const { return ClassLayoutColumnOf(ClassLayoutType()); }

std::string SkinLayoutState::Picture(const char* relativeName) const {
  return programFolder + "\\" + relativeName;
}

CSkinLayout& TheSkinLayout() {
  // Created on the first call and shared by all callers.
  static CSkinLayout layout;
  return layout;
}
