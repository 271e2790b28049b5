// The launch-line layouts of the editions. Each parser reads the line once,
// runs its steps in order and stops at the first refused one.
#include <cstdio>

#include "GlobalSettings.h"
#include "LaunchArgs.h"
#include "launch_text.h"
#include "plat/kernel.h"
#include "plat/text.h"

namespace {

std::string Upper(const std::string& text) { return plat::AsciiUpper(text); }

bool In(int value, std::initializer_list<int> set) {
  for (int v : set) {
    if (v == value) return true;
  }
  return false;
}

// Range tests take the number as unsigned, so negative numbers fail them.
bool InRange(int value, unsigned low, unsigned high) {
  const unsigned u = static_cast<unsigned>(value);
  return u >= low && u <= high;
}

}  // namespace

// ----- common rules and short layouts ---------------------------------------

int LaunchArgs::CommonLaunchParser() {
  Load();
  GlobalSettings& s = settings_;
  if (!Count(11)) return 0;
  Server();
  const std::string id = Token(3);
  s.id = TrimLaunchText(s.GetSiteCode() == 124 ? id : Upper(id));
  Alias();
  Mode(5);
  Letter();
  if (!IdCheck() || !Special({&s.id, &s.alias})) return 0;
  Company(6);
  return 1;
}

int LaunchArgs::LaunchParser50() {
  Load();
  GlobalSettings& s = settings_;
  passwordToken_ = 4;
  if (!Count(11)) return 0;
  Server();
  s.id = Token(3);
  s.pw = Token(4);
  Alias(5);
  Letter();
  s.EditionFlagA = 1;
  s.EditionFlagB = 1;
  return Special({&s.id, &s.alias}) ? 1 : 0;
}

int LaunchArgs::LaunchParser144() {
  if (!CommonLaunchParser()) return 0;
  settings_.AuxMode = 1;
  settings_.AuxModeValue = Number(7);
  return 1;
}

int LaunchArgs::LaunchParser97() {
  if (!LaunchParser138()) return 0;
  settings_.AuxMode = 1;
  settings_.AuxModeValue = Number(6);
  return 1;
}

int LaunchArgs::LaunchParser138() {
  Load();
  GlobalSettings& s = settings_;
  if (!Count(11)) return 0;
  Server();
  Id();
  Alias();
  Mode(5);
  Letter();
  return IdCheck() && Special({&s.id, &s.alias}) ? 1 : 0;
}

int LaunchArgs::LaunchParser72() {
  Load();
  GlobalSettings& s = settings_;
  if (!Count(11)) return 0;
  Server();
  IdUpper();
  Alias();
  Password();
  Letter();
  s.IsLecturer = Number(5);
  return IdCheck() && Special({&s.id, &s.alias}) ? 1 : 0;
}

int LaunchArgs::LaunchParser104() {
  Load();
  GlobalSettings& s = settings_;
  if (!Count(11)) return 0;
  Server();
  Id();
  Alias();
  if (!IdCheck() || !Special({&s.id, &s.alias})) return 0;
  s.UserType = Number(6);
  Letter();
  s.Site.LoginMode = 1;
  s.SetSiteCode(74);
  return 1;
}

int LaunchArgs::LaunchParser76() {
  Load();
  GlobalSettings& s = settings_;
  if (!Count(11)) return 0;
  Server();
  IdUpper();
  Alias();
  s.LaunchMode = 1;
  Letter();
  Password();
  s.CompanyLogin = 1;
  s.IsLecturer = Number(5);
  s.CompanyCode = Token(6);
  if (!Special({&s.id, &s.alias}) || !IdCheck()) return 0;
  s.id = Upper(s.CompanyCode + s.id);
  return 1;
}

int LaunchArgs::LaunchParser164() {
  Load();
  GlobalSettings& s = settings_;
  if (!Count(11)) return 0;
  Server();
  const std::string id = Token(3);
  s.id = TrimLaunchText(s.GetSiteCode() == 124 ? id : Upper(id));
  Alias();
  Letter();
  if (!IdCheck() || !Special({&s.id, &s.alias})) return 0;
  s.CompanyCode = Token(5);
  if (s.CompanyCode.empty()) return FailMissing("Company Code");
  s.CompanyCode = Upper(s.CompanyCode);
  Password();
  s.CompanyLogin = 1;
  return 1;
}

int LaunchArgs::LaunchParser150() {
  Load();
  GlobalSettings& s = settings_;
  if (!Count(11)) return 0;
  Server();
  IdUpper();
  Alias();
  Letter();
  if (!IdCheck() || !Special({&s.id, &s.alias})) return 0;
  s.id = "-UC_" + s.id;
  return 1;
}

int LaunchArgs::LaunchParser157() {
  Load();
  if (!Count(11)) return 0;
  Server();
  return 1;
}

int LaunchArgs::LaunchParser79() {
  Load();
  GlobalSettings& s = settings_;
  if (!Count(11)) return 0;
  Server();
  Id();
  Alias();
  s.GroupNo = 1;
  s.RoomNo = 1;
  s.UserType = Number(5);
  if (!In(s.UserType, {0, 1, 2, 3, 5})) return FailMissing("User Type");
  Letter();
  Password();
  return Special({&s.id, &s.alias}) && IdCheck() ? 1 : 0;
}

int LaunchArgs::LaunchParser66() {
  Load();
  GlobalSettings& s = settings_;
  if (!Count(11)) return 0;
  Server();
  Id();
  Alias();
  Password();
  if (!IdCheck() || !Special({&s.id, &s.alias})) return 0;
  Letter();
  s.UserType = Number(5);
  if (s.UserType == 0 || s.UserType == 3) {
    s.IsLecturer = 0;
  } else if (s.UserType == 1) {
    s.IsLecturer = 1;
  } else {
    return FailMissing("User Type");
  }
  s.UserTypeText = Token(6);
  s.RemainingPoints = 0;
  return 1;
}

int LaunchArgs::LaunchParser152() {
  Load();
  GlobalSettings& s = settings_;
  if (!Count(11)) return 0;
  Server();
  IdUpper();
  Alias();
  s.LaunchMode = LaunchModeOf(Token(5));
  s.Site.LoginMode = s.LaunchMode == 0 ? 1 : 2;
  Letter();
  if (!IdCheck() || !Special({&s.id, &s.alias})) return 0;
  Company(6);
  if (s.LaunchMode != 2) return 1;
  s.RoomKey = TrimLaunchText(Token(7));
  if (s.RoomKey.empty()) return FailMissing("Onwer ID");
  Lecturer();
  s.RoomName = Token(8);
  s.GroupNo = Number(9);
  return 1;
}

int LaunchArgs::LaunchParser122() {
  Load();
  GlobalSettings& s = settings_;
  if (!Count(11)) return 0;
  Server();
  IdUpper();
  Alias();
  s.GroupNo = Number(5);
  s.RoomNo = Number(6);
  s.MaxUsers = 40;
  s.LaunchMode = 2;
  if (!InRange(s.RoomNo, 1, 999)) return FailMissing("Top Class");
  Letter();
  if (!IdCheck() || !Special({&s.id, &s.alias})) return 0;
  s.CompanyCode = Token(7);
  Password();
  s.CompanyLogin = 1;
  s.UserType = 0;
  s.RoomName = Token(8);
  return 1;
}

// ----- class-room layouts ----------------------------------------------------

int LaunchArgs::LaunchParser137() {
  Load();
  if (!ClassSteps1And2({}) || !ClassSteps3And4({2, 3, 4, 5, 6, 7, 8, 9, 10})) return 0;
  LectureTime(8, 9);
  Record(10);
  settings_.GroupNo = 1;
  Company(11);
  Monitor(12);
  return 1;
}

int LaunchArgs::LaunchParser132() {
  Load();
  GlobalSettings& s = settings_;
  if (!ClassSteps1And2({}) || !ClassSteps3And4({2, 3, 5, 6})) return 0;
  if (s.MaxUsers == 6) s.MaxUsers = 7;
  LectureTime(8, 9);
  Record(10);
  Company(11);
  s.GroupNo = 999;
  s.OwnRoomKey = 0;
  switch (Number(12)) {
    case 0:
      s.Site.LoginMode = 2;
      s.UserType = s.IsLecturer ? 1 : 0;
      break;
    case 1:
      s.Site.LoginMode = 1;
      s.UserType = 4;
      s.IsLecturer = 0;
      break;
    case 2:
      s.RoomKey = "_SS-" + s.id;
      s.IsLecturer = 0;
      s.OwnRoomKey = 1;
      s.UserType = 0;
      s.Site.LoginMode = 2;
      break;
    case 3:
      s.Site.LoginMode = 1;
      s.UserType = 3;
      s.IsLecturer = 0;
      break;
    default:
      return FailMissing("User Type");
  }
  return 1;
}

int LaunchArgs::LaunchParser63() {
  Load();
  GlobalSettings& s = settings_;
  ClassSteps steps;
  steps.idUpper = false;
  steps.teacherUpper = false;
  if (!ClassSteps1And2(steps) || !ClassSteps3And4({2, 3, 5})) return 0;
  LectureTime(8, 9);
  Record(10);
  if (Token(11).size() >= 2) {
    s.CompanyCode = Token(11);
    s.CompanyLogin = 1;
  } else {
    s.GroupNo = 999;
  }
  Monitor(12);
  return 1;
}

int LaunchArgs::LaunchParser65() {
  Load();
  GlobalSettings& s = settings_;
  ClassSteps steps;
  steps.count = 12;
  steps.idUpper = false;
  steps.teacherUpper = false;
  steps.lecturer = false;
  if (!ClassSteps1And2(steps) || !ClassSteps3And4({2, 3, 5})) return 0;
  LectureTime(8, 9);
  Record(10);
  s.IsLecturer = Number(11);
  if (s.IsLecturer != 0) {
    s.RoomKey2 = s.RoomKey;
    s.RoomKey = s.id;
  }
  s.OneToOneRoom = s.MaxUsers <= 2 ? 1 : 0;
  s.GroupNo = 999;
  return 1;
}

int LaunchArgs::LaunchParser96() {
  Load();
  GlobalSettings& s = settings_;
  if (!ClassSteps1And2({}) || !ClassSteps3And4({2, 3, 5})) return 0;
  LectureTime(8, 9);
  // Without a company code the start-up ends silently.
  if (Token(11).size() < 2) return 0;
  s.CompanyCode = Token(11);
  s.CompanyLogin = 1;
  switch (Number(12)) {
    case 3:
      s.Site.LoginMode = 1;
      s.UserType = 3;
      s.IsLecturer = 0;
      break;
    case 4:
      s.Site.LoginMode = 1;
      s.UserType = 4;
      s.IsLecturer = 0;
      break;
    default:
      s.Site.LoginMode = 2;
      s.UserType = s.IsLecturer ? 1 : 0;
      break;
  }
  return 1;
}

int LaunchArgs::LaunchParser105() {
  Load();
  if (!ClassSteps1And2({}) || !ClassSteps3And4({2, 5, 8, 10, 13, 17})) return 0;
  settings_.GroupNo = 1;
  return 1;
}

int LaunchArgs::LaunchParser106() {
  Load();
  GlobalSettings& s = settings_;
  ClassSteps steps;
  steps.idUpper = false;
  steps.teacherUpper = false;
  steps.password = false;
  if (!ClassSteps1And2(steps) || !ClassSteps3And4({2, 3, 5})) return 0;
  s.CompanyCode.clear();
  s.CompanyLogin = 0;
  Monitor(8);
  return 1;
}

int LaunchArgs::LaunchParser69() {
  Load();
  GlobalSettings& s = settings_;
  ClassSteps steps;
  steps.aliasFromId = true;
  if (!ClassSteps1And2(steps)) return 0;
  s.RoomName = Token(6);
  if (!Special({&s.id, &s.alias, &s.RoomKey})) return 0;
  s.LaunchMode = LaunchModeOf(Token(7));
  if (s.LaunchMode == 2) s.MaxUsers = 40;
  if (s.LaunchMode == 1) s.MaxUsers = 5;
  LectureTime(8, 9);
  s.GroupNo = 1;
  return 1;
}

int LaunchArgs::LaunchParser71() {
  Load();
  GlobalSettings& s = settings_;
  ClassSteps steps;
  steps.classTexts = true;
  if (!ClassSteps1And2(steps)) return 0;
  s.RoomName = Token(6);
  if (!Special({&s.id, &s.alias, &s.RoomKey})) return 0;
  s.GroupNo = 1;
  s.MaxUsers = Number(8);
  LectureTime(9, 10);
  return 1;
}

int LaunchArgs::LaunchParser111() {
  Load();
  GlobalSettings& s = settings_;
  if (!ClassStep1({})) return 0;
  s.CompanyRoomKey = Upper(TrimLaunchText(Token(5)));
  if (s.CompanyRoomKey.empty()) return FailMissing("Top Class");
  if (!IdCheck()) return 0;
  s.IsLecturer = Number(6);
  s.RoomName = Token(7);
  if (!MaxUser(8, {2, 3, 5}) || !Special({&s.id, &s.alias, &s.CompanyRoomKey})) return 0;
  s.GroupNo = 1;
  s.LectureStartText.clear();
  s.LectureDuration = 30;
  s.ClassExtraNo = Number(9);
  Monitor(10);
  if (!Token(11).empty()) {
    s.CompanyCode = Token(11);
    s.CompanyLogin = 1;
    s.CompanyRoomKey = s.CompanyCode + s.CompanyRoomKey;
  }
  return 1;
}

int LaunchArgs::LaunchParser112() {
  Load();
  GlobalSettings& s = settings_;
  ClassSteps steps;
  steps.aliasFromId = true;
  if (!ClassSteps1And2(steps)) return 0;
  s.RoomName = Token(6);
  LectureTime(8, 9);
  s.CompanyCode = Token(11);
  if (!Special({&s.id, &s.alias, &s.RoomKey})) return 0;
  s.MaxUsers = 40;
  s.UserType = s.IsLecturer ? 1 : 0;
  s.CompanyLogin = 1;
  s.LaunchMode = 2;
  return 1;
}

int LaunchArgs::LaunchParser118() {
  Load();
  GlobalSettings& s = settings_;
  if (!ClassStep1({})) return 0;
  const std::string teacher = TrimLaunchText(Token(5));
  if (teacher.empty()) return FailMissing("Top Class");
  s.RoomKey = Upper("QPZ" + teacher);
  if (!IdCheck()) return 0;
  s.RoomName = Token(6);
  if (!MaxUser(7, {2, 3, 5}) || !Special({&s.id, &s.alias, &s.RoomKey})) return 0;
  LectureTime(8, 9);
  s.IsLecturer = Number(10);
  if (s.IsLecturer != 0) s.id = s.RoomKey;
  if (Token(11).size() >= 2) {
    s.CompanyCode = Token(11);
    s.CompanyLogin = 1;
  }
  s.GroupNo = 999;
  s.UserType = s.IsLecturer ? 1 : 0;
  s.Site.LoginMode = 2;
  return 1;
}

int LaunchArgs::LaunchParser143() {
  Load();
  GlobalSettings& s = settings_;
  if (!ClassSteps1And2({}) || !ClassSteps3And4({2, 3, 5, 7})) return 0;
  LectureTime(8, 9);
  const int n = Number(10);
  s.AuxMode = 1;
  s.PrefixedAccount = 0;
  const std::string company = Token(11);
  if (company.size() < 2) return FailMissing("Company Code");
  if (n > 0) {
    s.PrefixedAccount = 1;
    s.id = "CF" + s.id;
    s.CompanyCode = company + "CF";
  } else {
    s.CompanyCode = company;
  }
  s.CompanyLogin = 1;
  s.AuxMode = 0;
  if (Number(12) != 0) {
    s.Site.LoginMode = 1;
    s.UserType = 4;
    s.IsLecturer = 0;
    return 1;
  }
  s.AuxModeValue = 0;
  s.UserType = s.IsLecturer ? 1 : 0;
  if (n <= 0) {
    s.Site.LoginMode = 2;
    return 1;
  }
  if (n == 1) {
    s.AuxModeValue = 1;
    s.UserType = 4;
  } else {
    s.UserType = n == 2 ? 1 : 0;
  }
  s.LaunchMode = 1;
  s.Site.LoginMode = 1;
  return 1;
}

int LaunchArgs::LaunchParser149() {
  Load();
  GlobalSettings& s = settings_;
  if (!ClassStep1({})) return 0;
  s.ClassKeyText = Token(5);
  s.RoomName = Token(6);
  if (!MaxUser(7, {2, 3, 5})) return 0;
  LectureTime(8, 9);
  s.IsLecturer = Number(10);
  if (!IdCheck()) return 0;
  if (Token(11).size() >= 2) {
    s.CompanyCode = Token(11);
    s.CompanyLogin = 1;
  }
  s.GroupNo = 999;
  Monitor(12);
  return 1;
}

int LaunchArgs::LaunchParser142() {
  Load();
  GlobalSettings& s = settings_;
  ClassSteps steps;
  steps.lecturer = false;  // the role below compares the ids itself
  if (!ClassSteps1And2(steps)) return 0;
  s.RoomName = TrimLaunchText(Token(6));
  if (s.RoomName.empty()) s.RoomName = s.RoomKey;
  s.LectureStartText = Token(7);
  s.ClassOption = Number(8);
  const bool lecturer = plat::EqualsNoCase(s.id, s.RoomKey);
  s.UserType = lecturer ? 1 : 0;
  s.IsLecturer = lecturer ? 1 : 0;
  if (Token(11).size() < 2) return FailMissing("Company Code");
  s.CompanyLogin = 1;
  s.CompanyCode = Token(11);
  return 1;
}

int LaunchArgs::LaunchParser160() { return ClassLayout160Or163(false); }

int LaunchArgs::LaunchParser163() { return ClassLayout160Or163(true); }

int LaunchArgs::ClassLayout160Or163(bool layout163) {
  Load();
  GlobalSettings& s = settings_;
  if (!ClassStep1({})) return 0;
  s.ClassIdText = TrimLaunchText(Token(3));
  s.ClassNoText = TrimLaunchText(Token(5));
  if (!ClassStep2({})) return 0;
  s.RoomName = Token(6);
  s.MaxUsers = Number(7);
  if (!layout163) {
    s.RoomExtraText = Token(8);
    s.ClassInterval = Number(9);
    if (s.ClassInterval < 30) s.ClassInterval = 30;
  }
  Monitor(10);
  Company(layout163 ? 12 : 11);
  s.GroupNo = Number(layout163 ? 11 : 12);
  switch (s.GroupNo) {
    case 1:
      if (!MaxUserIn({2, 3, 5}) || !Special({&s.id, &s.alias, &s.RoomKey})) return 0;
      s.LaunchMode = 1;
      return 1;
    case 2:
      if (s.MaxUsers == 42) s.MaxUsers = 41;
      if (layout163 ? !MaxUserIn({2, 4, 7, 8, 13, 17}) : !MaxUserIn({10, 41, 42})) return 0;
      s.LaunchMode = 0;
      return 1;
    case 3:
      if (!MaxUserIn({40})) return 0;
      s.LaunchMode = 2;
      return 1;
    default:
      return FailMissing("Conference Type");
  }
}

int LaunchArgs::LaunchParser146() {
  Load();
  GlobalSettings& s = settings_;
  if (!Count(11)) return 0;
  Server();
  IdUpper();
  Alias();
  Password();
  Letter();
  const int type = Number(10);
  if (type == 1) {
    if (!Teacher(5, false) || !IdCheck()) return 0;
    Lecturer();
    if (!ClassSteps3And4({2, 3, 5})) return 0;
    LectureTime(8, 9);
    Company(11, false);
    s.GroupNo = 999;
    Monitor(12);
    s.OriginalSiteCode = s.GetSiteCode();
    s.SetSiteCode(63);
    return 1;
  }
  if (type == 2 || type == 3) {
    Mode(5);
    Letter();
    if (!IdCheck() || !Special({&s.id, &s.alias})) return 0;
    Company(6);
    s.OriginalSiteCode = s.GetSiteCode();
    s.SetSiteCode(56);
    return 1;
  }
  return FailMissing("Conference Type");
}

int LaunchArgs::LaunchParser166() {
  Load();
  GlobalSettings& s = settings_;
  if (!Count(11)) return 0;
  Server();
  Id();
  Alias();
  Letter();
  if (!IdCheck() || !Special({&s.id, &s.alias})) return 0;
  s.SetProgramTitle(Token(9));
  s.LaunchMode = Number(5);
  switch (s.LaunchMode) {
    case 0: {
      if (!Teacher(6, false)) return 0;
      Lecturer();
      s.RoomName = Token(7);
      if (!MaxUser(8, {2, 3, 5})) return 0;
      s.LaunchMode = 1;
      SYSTEMTIME now{};
      GetLocalTime(&now);
      char text[64];
      std::snprintf(text, sizeof(text), "%04d/%02d/%02d %02d:%02d:%02d", now.wYear, now.wMonth, now.wDay, now.wHour,
                    now.wMinute, now.wSecond);
      s.LectureStartText = text;
      s.LectureDuration = 30;
      Company(10, false);
      s.GroupNo = 999;
      Monitor(11);
      s.SetSiteCode(63);
      return 1;
    }
    case 1:
    case 2:
      s.id = Upper(s.id);
      s.LaunchMode = s.LaunchMode == 1 ? 0 : 2;
      s.Site.LoginMode = 1;
      s.SetSiteCode(56);
      Company(6);
      return 1;
    default:
      return FailMissing("Conference Type");
  }
}

int LaunchArgs::LaunchParser52() {
  Load();
  GlobalSettings& s = settings_;
  if (!Count(11)) return 0;
  Server();
  IdUpper();
  Alias();
  if (!IdCheck()) return 0;
  Letter();
  s.GroupNo = Number(5);
  if (!InRange(s.GroupNo, 0, 999)) return FailMissing("Top Class");
  s.RoomNo = Number(6);
  if (!InRange(s.RoomNo, 0, 999)) return FailMissing("Top Class");
  if (!Teacher(7, true)) return 0;
  Lecturer();
  s.RoomName = Token(9);
  s.MaxUsers = Number(10);
  if (!Special({&s.id, &s.alias, &s.RoomKey})) return 0;
  if (LaunchModeOf(Token(11)) == 2) {
    s.MaxUsers = 40;
    s.LaunchMode = 2;
    s.SetSiteCode(93);
    s.Site.LoginMode = 2;
    s.EditionFlagA = 0;
  }
  return 1;
}

int LaunchArgs::LaunchParser59() {
  Load();
  GlobalSettings& s = settings_;
  passwordToken_ = 5;
  if (!Count(11)) return 0;
  Server();
  Id();
  Alias();
  s.pw = Token(5);
  Letter();
  if (!IdCheck() || !Special({&s.id, &s.alias})) return 0;
  s.GroupNo = Number(6);
  if (!InRange(s.GroupNo, 1, 999)) return FailMissing("Top Class");
  s.RoomNo = Number(7);
  if (!InRange(s.RoomNo, 1, 999)) return FailMissing("Top Class");
  s.ExtendedOption = Number(8);
  if (Number(9) != 0) s.GroupNo = Number(9);
  return 1;
}

int LaunchArgs::LaunchParser136() {
  Load();
  GlobalSettings& s = settings_;
  if (TokenCount() < 11) return 0;  // refused without a message
  Server();
  Id();
  Alias();
  char item[64];
  s.GroupNo = Number(5);
  if (!InRange(s.GroupNo, 1, 999)) {
    std::snprintf(item, sizeof(item), "Group(Top) No : %d", s.GroupNo);
    return FailMissing(item);
  }
  s.RoomNo = Number(6);
  if (!InRange(s.RoomNo, 1, 999)) {
    std::snprintf(item, sizeof(item), "Class(Sub) No : %d", s.RoomNo);
    return FailMissing(item);
  }
  s.RoomKey = TrimLaunchText(Token(7));
  s.ConferenceType = Number(8);
  if (!InRange(s.ConferenceType, 1, 3)) return FailMissing("Conference Type");
  Letter();
  if (!IdCheck()) return 0;
  if (s.RoomKey.empty()) return FailMissing("OwnerID");
  if (s.RoomKey.size() > kMaxLaunchIdBytes) return FailMissing("OwnerID Size");
  if (!Special({&s.id, &s.RoomKey, &s.alias})) return 0;
  Password();
  s.CompanyLogin = 1;
  return 1;
}
