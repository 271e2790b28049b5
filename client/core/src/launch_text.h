#pragma once

#include <string>

// Longest user id a launch line may carry, in bytes.
inline constexpr std::size_t kMaxLaunchIdBytes = 22;

inline constexpr const char* kCompanyNotRegisteredText =
    "Company code is not registered. Please contact system administrator.";

// Leading and trailing white space (bytes 9 to 13 and 32) removed; bytes of
// multi-byte characters are never white space.
std::string TrimLaunchText(const std::string& text);
// "seminar" 2, "learning" 1 (case ignored), anything else 0.
int LaunchModeOf(const std::string& word);
// A class number read as unsigned: numbers at or above `limit` (or above it,
// when `aboveOnly`) become their remainder, and a remainder of 0 becomes 1.
unsigned ClassNumber(unsigned number, unsigned limit, bool aboveOnly);
