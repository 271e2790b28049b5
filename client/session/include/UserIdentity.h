// The session's one comparison of user ids and its role texts.
//
// User ids compare ASCII letters without regard to case and every other byte
// as it is (ids are UTF-8; a byte of a multi-byte character never folds).
// Role texts, by contrast, always compare exactly: "lecturer" is no lecturer.
#pragma once

#include <string_view>

bool SameUserId(std::string_view a, std::string_view b);
// The id begins with `prefix`, letters compared as SameUserId does.
bool UserIdHasPrefix(std::string_view id, std::string_view prefix);

// Role texts as they travel and are stored.
inline constexpr const char* kRoleLecturer = "Lecturer";
inline constexpr const char* kRoleLecturer2 = "Lecturer2";
inline constexpr const char* kRoleLecturer3 = "Lecturer3";
inline constexpr const char* kRoleStudent = "Student";
inline constexpr const char* kRoleMonitor = "Monitor";
inline constexpr const char* kRoleGuest = "Guest";
inline constexpr const char* kRoleInterpreter = "Interpreter";
inline constexpr const char* kRoleSupportor = "Supportor";
// The supporter role of one edition's user directory.
inline constexpr const char* kRoleDirectorySupportor = "tarvSupportor";

// The user's own role number (`UserRole` of the settings) as its text:
// 0 "Student", 1 "Lecturer", 2 "Guest", 3 "Supportor", 4 "Monitor",
// 6 "Interpreter", any other number "Unknown".
const char* UserRoleText(int role);
