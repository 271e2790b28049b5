/*
 * Compares user ids without regard to case and turns role numbers into role texts.
 */
#include "UserIdentity.h"

#include "plat/text.h"

bool SameUserId(std::string_view a, std::string_view b) { return plat::EqualsNoCase(a, b); }

bool UserIdHasPrefix(std::string_view id, std::string_view prefix) {
  // The size test comes first, so an id shorter than the prefix never matches.
  return id.size() >= prefix.size() && SameUserId(id.substr(0, prefix.size()), prefix);
}

const char* UserRoleText(int role) {
  switch (role) {
    case 0: return kRoleStudent;
    case 1: return kRoleLecturer;
    case 2: return kRoleGuest;
    case 3: return kRoleSupportor;
    case 4: return kRoleMonitor;
    case 6: return kRoleInterpreter;
    default: return "Unknown";
  }
}
