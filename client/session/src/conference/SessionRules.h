// Small helpers of the edition rules shared by the sign-in and the
// ConferenceController: SiteCode sets and the settings' facts they read.
#pragma once

#include <algorithm>
#include <initializer_list>

namespace session_rules {

// The own `UserRole` numbers of the settings (-1 until known).
inline constexpr int kUserRoleStudent = 0;
inline constexpr int kUserRoleLecturer = 1;
inline constexpr int kUserRoleGuest = 2;
inline constexpr int kUserRoleSupportor = 3;
inline constexpr int kUserRoleMonitor = 4;
inline constexpr int kUserRoleLecturer2 = 5;

inline bool SiteIn(int site, std::initializer_list<int> sites) {
  return std::find(sites.begin(), sites.end(), site) != sites.end();
}

// The E editions: SiteCodes 50, 52-64, 66-95, 99-101, 105, 109, 113, 114, 117, 120.
bool IsEEdition(int site);
bool IsReservedEdition(int site);
// Outside SiteCodes 45-120, or a reserved edition.
bool IsOutsideRules(int site);

int Site();          // the settings' SiteCode
int EditionCode();   // `editionCode`, -1 when the edition kept its SiteCode
int LaunchMode();    // 0 conference, 1 learning, 2 seminar
// The id is the signed-in user's own.
bool IsMine(const char* userId);
bool MyRoleIs(int role);

}  // namespace session_rules
