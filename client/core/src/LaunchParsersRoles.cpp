// Launch-line layouts that carry the user's role.
#include "GlobalSettings.h"
#include "LaunchArgs.h"
#include "launch_text.h"
#include "plat/text.h"

namespace {

std::string Upper(const std::string& text) { return plat::AsciiUpper(text); }

bool In(int value, const std::vector<int>& set) {
  for (int v : set) {
    if (v == value) return true;
  }
  return false;
}

}  // namespace

// Steps 1 and 2 of the room layouts 74, 98 and 110: class texts, the id and
// the teacher as given, no lecturer test.
LaunchArgs::ClassSteps LaunchArgs::RoomLayoutSteps(int count) {
  ClassSteps steps;
  steps.count = count;
  steps.idUpper = false;
  steps.teacherUpper = false;
  steps.lecturer = false;
  steps.classTexts = true;
  return steps;
}

int LaunchArgs::LaunchParser74() { return ClassLayout74Or98(false); }

int LaunchArgs::LaunchParser98() { return ClassLayout74Or98(true); }

int LaunchArgs::ClassLayout74Or98(bool wide) {
  Load();
  GlobalSettings& s = settings_;
  if (!ClassSteps1And2(RoomLayoutSteps(wide ? 13 : 11))) return 0;
  s.RoomName = Token(6);
  if (!Special({&s.id, &s.alias, &s.RoomKey})) return 0;
  s.MaxUsers = Number(7);
  s.UserType = Number(8);
  switch (s.UserType) {
    case 0: s.Site.LoginMode = 2; break;
    case 1:
      s.IsLecturer = 1;
      s.Site.LoginMode = 2;
      break;
    case 4: s.Site.LoginMode = 1; break;
    default: return FailMissing("User Type");
  }
  s.EditionFlagA = 1;
  if (s.UserType == 4) {
    s.LaunchMode = 1;
    s.GroupNo = 999;
    s.Site.LoginMode = 1;
    return 1;
  }
  // Class numbers: 0 is refused, numbers over the limit wrap around it.
  auto classNumber = [&]() {
    const unsigned number = static_cast<unsigned>(Number(10));
    if (number == 0) {
      FailMissing("Class No : 0");
      return false;
    }
    s.RoomNo = static_cast<int>(wide ? ClassNumber(number, 1000, false) : ClassNumber(number, 400, true));
    return true;
  };
  const int mode = LaunchModeOf(Token(9));
  if (mode == 2) {
    s.LaunchMode = 2;
    s.GroupNo = 851;
    if (!classNumber()) return 0;
    s.SeminarMaxUsers = Number(11);
    if (s.SeminarMaxUsers <= 0 || s.SeminarMaxUsers > 40) s.SeminarMaxUsers = 40;
  } else if (mode == 1) {
    s.LaunchMode = 1;
    s.GroupNo = 999;
    if (wide && !classNumber()) return 0;
  } else {
    s.LaunchMode = 0;
    s.EditionFlagA = 0;
    if (!wide) s.Site.LoginMode = 1;
  }
  if (wide) {
    s.ClassExtraText = Token(12);
    s.SetSiteCode(74);
  }
  return 1;
}

int LaunchArgs::LaunchParser110() {
  Load();
  GlobalSettings& s = settings_;
  if (!ClassSteps1And2(RoomLayoutSteps(11))) return 0;
  s.RoomName = Token(6);
  if (!Special({&s.id, &s.alias, &s.RoomKey})) return 0;
  s.IsLecturer = 0;
  s.MaxUsers = Number(7);
  s.UserType = Number(8);
  switch (s.UserType) {
    case 0:
    case 4: s.Site.LoginMode = 2; break;
    case 1:
      s.Site.LoginMode = 2;
      s.IsLecturer = 1;
      break;
    default: return FailMissing("User Type");
  }
  s.EditionFlagA = 1;
  s.LaunchMode = 1;
  s.GroupNo = 1;
  s.RoomNo = Number(10);
  s.OriginalSiteCode = 110;
  s.SetSiteCode(74);
  return 1;
}

int LaunchArgs::LaunchParser107() {
  Load();
  GlobalSettings& s = settings_;
  ClassSteps steps;
  steps.classTexts = true;
  steps.lecturer = false;
  if (!ClassSteps1And2(steps)) return 0;
  s.RoomName = Token(6);
  if (!Special({&s.id, &s.alias, &s.RoomKey}) || !MaxUser(7, {2, 3, 5})) return 0;
  s.UserType = Number(8);
  if (s.UserType == 1) s.IsLecturer = 1;
  else if (s.UserType != 0) return FailMissing("User Type");
  s.Site.LoginMode = 2;
  s.LaunchMode = 1;
  s.CompanyCode = Token(11);
  s.id = s.CompanyCode + s.id;
  s.RoomKey = s.CompanyCode + s.RoomKey;
  return 1;
}

int LaunchArgs::LaunchParser78() { return RoleLayout78({0, 1, 2, 3}, 2); }

int LaunchArgs::LaunchParser85() { return RoleLayout78({0, 1}, 5); }

int LaunchArgs::LaunchParser92() { return RoleLayout78({0, 1, 4}, 0); }

int LaunchArgs::RoleLayout78(const std::vector<int>& roles, int fixedMaxUsers) {
  // Layout 92 reads the participant limit from the line instead of fixing it.
  const bool layout92 = fixedMaxUsers == 0;
  Load();
  GlobalSettings& s = settings_;
  if (!Count(11)) return 0;
  Server();
  IdUpper();
  Alias();
  if (!Teacher(5, true)) return 0;
  s.RoomName = TrimLaunchText(Token(6));
  s.IsLecturer = 0;
  const int role = Number(7);
  if (!In(role, roles)) return FailMissing("User Type");
  if (role == 1) s.IsLecturer = 1;
  s.Site.LoginMode = (role == 0 || role == 1) ? 2 : 1;
  if (layout92) {
    if (!MaxUser(9, {2, 3, 5})) return 0;
    s.GroupNo = 999;
  }
  Letter();
  Password();
  s.UserType = role;
  s.EditionFlagA = 1;
  s.LaunchMode = 1;
  if (!Special({&s.id, &s.alias, &s.RoomName}) || !IdCheck()) return 0;
  if (layout92) {
    s.TestMode = plat::EqualsNoCase(Token(10), "test") || (s.IsLecturer && plat::EqualsNoCase(s.id, "teacher")) ? 1 : 0;
    return 1;
  }
  s.MaxUsers = fixedMaxUsers;
  s.GroupNo = 999;
  return 1;
}

int LaunchArgs::LaunchParser88() {
  Load();
  GlobalSettings& s = settings_;
  if (!ClassSteps1And2({})) return 0;
  s.AltUserType = Number(6);
  if (s.AltUserType < 1 || s.AltUserType > 4) return FailMissing("User Type");
  s.RoomName = Token(7);
  s.MaxUsers = 7;
  s.GroupNo = 999;
  if (!Special({&s.id, &s.alias, &s.RoomKey})) return 0;
  s.LaunchMode = 1;
  return 1;
}

int LaunchArgs::LaunchParser86() {
  Load();
  GlobalSettings& s = settings_;
  if (!Count(11)) return 0;
  Server();
  IdUpper();
  Alias(5);
  if (s.alias.size() < 2) s.alias = s.id;
  s.IsLecturer = Number(7);
  s.RoomKey = Upper(TrimLaunchText(s.IsLecturer != 0 ? s.id : Token(8)));
  s.RoomName = Token(9);
  if (!MaxUser(10, {2, 3, 5})) return 0;
  if (Number(11) != 0) s.MaxUsers = 3;
  Letter();
  Password();
  s.LaunchMode = 1;
  s.GroupNo = 1;
  return Special({&s.id, &s.RoomKey, &s.alias}) && IdCheck() ? 1 : 0;
}

int LaunchArgs::LaunchParser75() {
  Load();
  GlobalSettings& s = settings_;
  passwordToken_ = 8;
  if (!Count(11)) return 0;
  Server();
  Id();
  Alias();
  s.RoomKey = TrimLaunchText(Token(6));
  if (!IdCheck()) return 0;
  if (s.RoomKey.empty()) return FailMissing("TeacherID");
  if (s.RoomKey.size() > kMaxLaunchIdBytes) return FailMissing("TeacherID Size");
  if (!Special({&s.id, &s.RoomKey, &s.alias})) return 0;
  s.LaunchMode = 0;
  const std::string role = Token(5);
  if (plat::EqualsNoCase(role, "M")) {
    s.UserType = 4;
    s.IsLecturer = 0;
    s.Site.LoginMode = 1;
  } else if (plat::EqualsNoCase(role, "T")) {
    s.UserType = 1;
    s.IsLecturer = 1;
    s.Site.LoginMode = 1;
  } else if (plat::EqualsNoCase(role, "S")) {
    s.UserType = 0;
    s.IsLecturer = 0;
    s.Site.LoginMode = 2;
  } else if (plat::EqualsNoCase(role, "G")) {
    s.UserType = 2;
    s.IsLecturer = 0;
    s.Site.LoginMode = 1;
  } else {
    return FailMissing("User Type");
  }
  s.CompanyCode = Token(7);
  s.id = Upper(s.CompanyCode + s.id);
  s.RoomKey = Upper(s.CompanyCode + s.RoomKey);
  Letter();
  s.pw = Token(8);
  s.CompanyLogin = 1;
  return 1;
}

int LaunchArgs::LaunchParser109() {
  Load();
  GlobalSettings& s = settings_;
  if (!Count(11)) return 0;
  Server();
  Id();
  s.RoomKey = s.id;
  s.ClassNoText = s.id;
  Alias();
  s.ClassKeyText = Token(5);
  s.RoomName = Token(6);
  s.GroupNo = 1;
  s.IsLecturer = 0;
  const char first = Token(7).empty() ? '\0' : Token(7)[0];
  if (first == 'A' || first == 'a' || first == 'G' || first == 'g') {
    s.UserType = 0;
  } else if (first == 'O' || first == 'o') {
    s.IsLecturer = 1;
    s.UserType = 1;
  } else {
    return FailMissing("User Type");
  }
  Letter();
  Password();
  if (!MaxUser(8, {7, 40})) return 0;
  return Special({&s.id, &s.alias}) && IdCheck() ? 1 : 0;
}

int LaunchArgs::LaunchParser90() {
  Load();
  GlobalSettings& s = settings_;
  if (!Count(11)) return 0;
  Server();
  Id();
  Alias();
  Letter();
  Password();
  s.IsLecturer = Number(6);
  if (!Teacher(7, false) || !IdCheck()) return 0;
  s.RoomName = Token(8);
  if (!MaxUser(9, {2, 3, 5, 8}) || !Special({&s.id, &s.alias, &s.RoomKey})) return 0;
  s.MonitorMode = 0;
  s.MonitorModeText = Token(10);
  if (s.MonitorModeText.size() >= 5) s.MonitorMode = 1;
  if (Token(11).size() < 2) return Fail(kCompanyNotRegisteredText);
  s.CompanyCode = Token(11);
  s.id = Upper(s.CompanyCode + s.id);
  s.RoomKey = Upper(s.CompanyCode + s.RoomKey);
  s.LaunchMode = s.MaxUsers == 8 ? 0 : 1;
  s.CompanyLogin = 1;
  Password();
  return 1;
}

int LaunchArgs::LaunchParser108() {
  Load();
  GlobalSettings& s = settings_;
  if (!Count(11)) return 0;
  Server();
  s.CourseNo = Number(3);
  s.id = Upper(TrimLaunchText(Token(4)));
  s.ClassIdText = s.id;
  Alias(5);
  Letter();
  s.IsLecturer = Number(6);
  s.UserType = s.IsLecturer != 0 ? 1 : 0;
  s.RoomKey = Upper(TrimLaunchText(Token(7)));
  s.ClassNoText = s.RoomKey;
  s.RoomName = TrimLaunchText(Token(8));
  if (!MaxUser(9, {2, 3, 5})) return 0;
  s.CourseFlag = Number(10) == 0 ? 1 : 0;
  s.Site.LoginMode = 2;
  s.CompanyLogin = 1;
  s.CompanyCode = "VORN";
  Password();
  s.GroupNo = 1;
  return 1;
}

int LaunchArgs::LaunchParser87() {
  Load();
  GlobalSettings& s = settings_;
  if (!Count(12)) return 0;
  Server();
  Id();
  Alias();
  s.UserType = Number(5);
  s.ParticipantId = TrimLaunchText(Token(6));
  s.ParticipantAlias = TrimLaunchText(Token(7));
  s.MaxUsers = Number(8);
  s.CompanyContents = Token(9);
  s.RoomName = Token(10);
  s.CompanyCode = Token(11);
  s.ClassIdText = s.id;
  s.ClassNoText = s.ParticipantId;
  if (!IdCheck()) return 0;
  if (s.alias.empty()) s.alias = s.id;
  if (!Special({&s.id, &s.alias})) return 0;
  if (s.CompanyCode.empty()) return Fail(kCompanyNotRegisteredText);
  if (!MaxUserIn({2, 3, 5})) return 0;
  Letter();
  if (plat::EqualsNoCase(Token(12), "room")) {
    s.LectureDuration = 30;
    s.Site.LoginMode = 1;
    s.SetSiteCode(94);
    s.LaunchMode = 1;
  } else {
    s.id = s.CompanyCode + s.id;
    if (s.ParticipantId.empty()) return FailMissing("Participant ID");
    if (s.ParticipantId.size() > kMaxLaunchIdBytes) return FailMissing("Participant ID Size");
    if (!Special({&s.ParticipantId, &s.ParticipantAlias})) return 0;
    if (s.ParticipantAlias.empty()) s.ParticipantAlias = s.ParticipantId;
    s.id = Upper(s.id);
    s.ParticipantId = s.CompanyCode + Upper(s.ParticipantId);
    Password();
    s.LaunchMode = 1;
  }
  s.IsLecturer = 0;
  switch (s.UserType) {
    case 0: s.RoomKey = s.ParticipantId; break;
    case 1:
      s.IsLecturer = 1;
      s.RoomKey = s.id;
      break;
    case 3:
    case 4: s.Site.LoginMode = 1; break;
    default: return FailMissing("User Type");
  }
  return 1;
}
