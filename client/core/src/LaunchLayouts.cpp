// The launch-line layouts of every edition: one row per layout with the
// editions it serves, the edition switches it sets and its token steps in
// order (LaunchSteps.h). Tokens count from 0: the program with "Palomet" is
// token 0, "Mirlan" token 1, the server token 2, the user id token 3.
// The few rules no step expresses are coded below, each named for what it does.
#include <cstdio>

#include "GlobalSettings.h"
#include "LaunchSteps.h"
#include "PathUtils.h"
#include "launch_text.h"
#include "plat/files.h"
#include "plat/ini.h"
#include "plat/kernel.h"
#include "plat/text.h"

namespace {

using Steps = std::vector<LaunchStep>;
using Settings = GlobalSettings;

// ----- step builders -----------------------------------------------------

void Append(Steps& out, LaunchStep step) { out.push_back(std::move(step)); }
// The overload for a run of steps. Together with the one above it lets Join take single steps and
// whole runs in the same argument list, since the argument's type picks push_back or insert.
void Append(Steps& out, Steps steps) { out.insert(out.end(), steps.begin(), steps.end()); }

// Steps and runs of steps, in order.
template <class... Parts>
Steps Join(Parts... parts) {
  // The fold over the comma operator appends from left to right, so the argument order is the
  // running order. That order matters: many steps read a field an earlier step filled.
  Steps out;
  (Append(out, std::move(parts)), ...);
  return out;
}

// The builders only fill in a LaunchStep; nothing is read from the line until RunLaunchSteps gets
// the finished list. Tokens count from 0, so a count of 11 covers tokens 0 to 10, and a layout
// that also uses token 11 or 12 gets no promise about them from it.
LaunchStep CountAtLeast(int tokens) {
  return {.kind = StepKind::kCountAtLeast, .value = tokens, .word = "Required file missing."};
}
LaunchStep CountAtLeastSilently(int tokens) { return {.kind = StepKind::kCountAtLeast, .value = tokens}; }
// The target is a pointer to member, such as &Settings::id, so a step holds no settings object and
// one table serves whatever LaunchLine it is run on.
LaunchStep Text(TextField field, int token) { return {.kind = StepKind::kText, .token = token, .text = field}; }
LaunchStep Trimmed(TextField field, int token) { return {.kind = StepKind::kTrimmed, .token = token, .text = field}; }
LaunchStep Upper(TextField field, int token) { return {.kind = StepKind::kUpper, .token = token, .text = field}; }
// Takes no token: it works on the field as earlier steps left it. Layout 75 needs that, where the
// id is capitalised only after the company code has been put in front, so the code ends up in
// capitals too.
LaunchStep UpperInPlace(TextField field) { return {.kind = StepKind::kUpperInPlace, .text = field}; }
LaunchStep Prefix(TextField field, const char* word) {
  return {.kind = StepKind::kPrefix, .text = field, .word = word};
}
// The source field must be filled by an earlier step. Layout 76 reads CompanyCode from token 6
// before it, so company AB and id S07 give ABS07. Running such a step twice would add the code
// twice.
LaunchStep PrefixWith(TextField field, TextField source) {
  return {.kind = StepKind::kPrefix, .text = field, .source = source};
}
// Copies the value at the time the step runs, so a later change of the source does not reach the
// copy. In layout 87, ClassIdText and ClassNoText take the ids before RoomOrParticipant adds the
// company code.
LaunchStep CopyText(TextField field, TextField source) {
  return {.kind = StepKind::kCopyText, .text = field, .source = source};
}
LaunchStep SetText(TextField field, const char* word) {
  return {.kind = StepKind::kSetText, .text = field, .word = word};
}
LaunchStep Number(NumberField field, int token) { return {.kind = StepKind::kNumber, .token = token, .number = field}; }
LaunchStep SetNumber(NumberField field, int value) {
  return {.kind = StepKind::kSetNumber, .number = field, .value = value};
}
LaunchStep ModeFrom(int token) { return {.kind = StepKind::kLaunchMode, .token = token}; }
LaunchStep LoginMode(int mode) { return {.kind = StepKind::kLoginMode, .value = mode}; }
// Changes the edition number while the line is being read. The switches are not looked up again:
// SelectLaunchParser picks the row once, before the steps, so layout 65 goes on as edition 63 with
// the switches of its own row.
LaunchStep BecomeEdition(int site) { return {.kind = StepKind::kSiteCode, .value = site}; }
// Marks the token that holds the password so that LogLaunchParameters can leave it out of the log
// line. In layouts 50, 59 and 75 it comes before the token count check, so a line refused by that
// check or a later one is covered too.
LaunchStep PasswordIn(int token) { return {.kind = StepKind::kPasswordToken, .token = token}; }
LaunchStep IdCheck() { return {.kind = StepKind::kIdCheck}; }
LaunchStep NoQuotesIn(std::vector<TextField> fields) {
  return {.kind = StepKind::kNoQuotes, .fields = std::move(fields)};
}

enum class CompanyPassword { kSet, kKeep };
// Callers pass a named value instead of a bare true or false. kSet turns withPassword on; layouts
// 118 and 149 and the room branches of 146 and 166 pass kKeep.
LaunchStep CompanyFrom(int token, CompanyPassword password) {
  return {.kind = StepKind::kCompany, .token = token, .withPassword = password == CompanyPassword::kSet};
}
// A company code of two characters or more; `refusal` empty: refused silently.
LaunchStep CompanyRequired(int token, const char* refusal) {
  // The step holds a token and a text but no target field. Layouts that want the code stored, such
  // as 90, 96 and 142, follow it with a Text step on the same token.
  return {.kind = StepKind::kCompanyRequired, .token = token, .word = refusal};
}
LaunchStep Required(TextField field, const char* item) {
  return {.kind = StepKind::kRequired, .text = field, .word = item};
}
LaunchStep ShortEnough(TextField field, const char* item) {
  return {.kind = StepKind::kShortEnough, .text = field, .word = item};
}
LaunchStep Lecturer() { return {.kind = StepKind::kLecturer}; }
// Checks a number against a list. The number must be in the field already, and a later Replace can
// still change it: layout 132 lets 6 pass here and then turns it into 7.
LaunchStep OneOf(NumberField field, std::vector<int> values, const char* item) {
  return {.kind = StepKind::kOneOf, .number = field, .word = item, .values = std::move(values)};
}
// The bounds travel in value and high; Replace below uses the same two members for its from and
// to. What they mean depends on the kind, so a builder and its kind have to be changed together.
LaunchStep InRange(NumberField field, int low, int high, const char* item) {
  return {.kind = StepKind::kInRange, .number = field, .value = low, .high = high, .word = item};
}
LaunchStep Replace(NumberField field, int from, int to) {
  return {.kind = StepKind::kReplace, .number = field, .value = from, .high = to};
}
LaunchStep AtLeast(NumberField field, int value) {
  return {.kind = StepKind::kAtLeast, .number = field, .value = value};
}
LaunchStep MonitorFrom(int token) { return {.kind = StepKind::kMonitor, .token = token}; }
LaunchStep RecordFrom(int token) { return {.kind = StepKind::kRecord, .token = token}; }
// The branch whose values hold the token's number; none: refused as missing `item`.
LaunchStep BranchOn(int token, std::vector<LaunchBranch> branches, const char* item) {
  return {.kind = StepKind::kBranch, .token = token, .word = item, .branches = std::move(branches)};
}
// Here an unlisted number is not refused: it takes the otherwise steps. Layout 86 uses this for
// token 7, where 0 reads the room key from token 8 and another number copies the id. Callers spell
// out Steps{...} for the last argument, which tells the two overloads apart.
LaunchStep BranchOn(int token, std::vector<LaunchBranch> branches, Steps otherwise) {
  return {
      .kind = StepKind::kBranch, .token = token, .branches = std::move(branches), .otherwise = std::move(otherwise)};
}
// Stands first in layouts 56 and 146, so it gets to decide before the token count and the usual
// tokens are looked at.
LaunchStep AcceptWithUserIdPrefix() { return {.kind = StepKind::kAcceptWithUserIdPrefix}; }
// Wraps a plain function for a rule no other builder covers. The function gets the LaunchLine and
// returns kNext to go on, kAccepted to end the line early, or a refusal.
LaunchStep Coded(CodedStep coded) { return {.kind = StepKind::kCoded, .coded = coded}; }

// ----- steps many layouts share ------------------------------------------

const std::vector<TextField> kIdAlias = {&Settings::id, &Settings::alias};
// The table copies this list and kIdAlias when it is first built. Both are globals of this source
// file, so LaunchLayouts must not be called while other globals are still being set up, or it
// could copy empty lists.
const std::vector<TextField> kIdAliasRoomKey = {&Settings::id, &Settings::alias, &Settings::RoomKey};

LaunchStep Letter() { return SetText(&Settings::LoginModeLetter, "M"); }
LaunchStep Server() { return Trimmed(&Settings::ServerAddress, 2); }
LaunchStep CompanyLoginPassword() { return CopyText(&Settings::pw, &Settings::CompanyLoginPassword); }
LaunchStep MaxUserIn(std::vector<int> allowed) {
  return OneOf(&Settings::MaxUsers, std::move(allowed), "Max User : %d");
}
// Reads first, then checks, as the check looks at the field. With {2, 3, 5} allowed, a token of 5
// passes and 4 is refused.
Steps MaxUser(int token, std::vector<int> allowed) {
  return Join(Number(&Settings::MaxUsers, token), MaxUserIn(std::move(allowed)));
}
Steps LectureTime(int startToken, int durationToken) {
  return Join(Text(&Settings::LectureStartText, startToken), Number(&Settings::LectureDuration, durationToken));
}

enum class Case { kAsGiven, kCapitals };
LaunchStep TrimmedIn(Case letters, TextField field, int token) {
  return letters == Case::kCapitals ? Upper(field, token) : Trimmed(field, token);
}
// The room key from the token: the teacher (or top class); refused when empty.
Steps Teacher(int token, Case letters) {
  return Join(TrimmedIn(letters, &Settings::RoomKey, token), Required(&Settings::RoomKey, "Top Class"));
}
// Eleven tokens, the server, the user id (token 3) and the alias (token 4).
Steps Opening(Case idLetters) {
  // The count comes first so that the tokens read after it are there. The server is token 2 in
  // each layout that reads it, which leaves 3 and 4 for the user.
  return Join(CountAtLeast(11), Server(), TrimmedIn(idLetters, &Settings::id, 3), Trimmed(&Settings::alias, 4));
}

// ----- coded rules ---------------------------------------------------------

StepResult Next() { return StepResult::kNext; }

// Only a completely empty alias is replaced here; AliasFromIdWhenShort below also replaces a
// single byte. With id S07, alias A stays A here and becomes S07 there. Both need the id and the
// alias read first.
StepResult AliasFromIdWhenEmpty(LaunchLine& line) {
  if (line.settings.alias.empty()) line.settings.alias = line.settings.id;
  return Next();
}

StepResult AliasFromIdWhenShort(LaunchLine& line) {
  if (line.settings.alias.size() < 2) line.settings.alias = line.settings.id;
  return Next();
}

// Reads IsLecturer as it stands, so it belongs after the step that sets it: the Lecturer test in
// layout 112, token 6 in 108 or token 10 in 118. A value other than 0 gives user type 1.
StepResult UserTypeFromLecturer(LaunchLine& line) {
  line.settings.UserType = line.settings.IsLecturer ? 1 : 0;
  return Next();
}

StepResult AuxModeFromLecturer(LaunchLine& line) {
  line.settings.AuxMode = line.settings.IsLecturer ? 1 : 0;
  return Next();
}

// Has to run before BecomeEdition, which changes the number read here. Layout 119 ends with
// OriginalSiteCode 119 and edition 81; in the other order both would be 81.
StepResult RememberEdition(LaunchLine& line) {
  line.settings.OriginalSiteCode = line.settings.GetSiteCode();
  return Next();
}

// Looks the company's conference server up on the servers of
// "config\comserverinfo.ini" when it is in use, else on the edition's own.
StepResult FindCompanyServer(LaunchLine& line) {
  Settings& s = line.settings;
  const std::string path = s.ProgramFolder + "\\config\\comserverinfo.ini";
  auto read = [&](const std::string& key, std::string& value) {
    char buffer[260];
    // A length of 0 means the key is absent or has no value, and both count as not given. The out
    // parameter is left alone then.
    if (GetPrivateProfileString("Server Info", key.c_str(), "", buffer, sizeof(buffer), path.c_str()) == 0)
      return false;
    value = buffer;
    return true;
  };
  struct Entry {
    std::string address;
    int port;
  };
  std::vector<Entry> entries;
  std::string inUse;
  if (read("usecomserverinfo", inUse) && std::atoi(inUse.c_str()) != 0) {
    for (int i = 0; i < 3; ++i) {
      std::string address, mainPort, proxyPort;
      const std::string n = std::to_string(i);
      // An entry counts only with all three of its keys. With serverip1 and mainserverport1 but no
      // proxyserverport1, server 1 is left out; the proxy port is tested for being there and its
      // value is not passed on.
      if (read("serverip" + n, address) && read("mainserverport" + n, mainPort) &&
          read("proxyserverport" + n, proxyPort))
        entries.push_back({address, std::atoi(mainPort.c_str())});
    }
  }
  // Also reached when the list is switched on but holds no full entry, so the loop below has at
  // least one server to ask.
  if (entries.empty()) entries.push_back({s.ServerAddress, s.GetServerPort()});
  for (const Entry& entry : entries) {
    // Servers are asked in the order of their numbers and the first that answers true ends the
    // line. If none does, the line is refused after the last one.
    if (line.companyServerLookup(s.CompanyCode, entry.address, entry.port)) return StepResult::kAccepted;
  }
  return RefuseMissing(line, "Company Server Info");
}

// Layout 152: a line that is no seminar ends here and runs as edition 56.
StepResult LearningLineBecomes56(LaunchLine& line) {
  Settings& s = line.settings;
  // Needs LaunchMode and the company, which earlier steps of the layout have read by now. Mode 2
  // goes on to the seminar owner in tokens 7 to 9; the other modes stop here with edition 56 and a
  // record of 152.
  if (s.LaunchMode == 2) return Next();
  s.OriginalSiteCode = 152;
  s.SetSiteCode(56);
  return StepResult::kAccepted;
}

// Launch mode 0 gives login mode 1, modes 1 and 2 give 2. It runs before LearningLineBecomes56 in
// layout 152, so the value also holds for the lines that go on as edition 56.
StepResult LoginModeOfLaunchMode(LaunchLine& line) {
  line.settings.Site.LoginMode = line.settings.LaunchMode == 0 ? 1 : 2;
  return Next();
}

// Layout 63: a company code signs in to the company, else the room is open.
StepResult CompanyOrOpenGroup(LaunchLine& line) {
  Settings& s = line.settings;
  // Two bytes are the least for a company code: AB signs in to company AB, while A or an empty
  // token puts the room in group 999.
  if (line.Token(11).size() >= 2) {
    s.CompanyCode = line.Token(11);
    s.CompanyLogin = 1;
  } else {
    s.GroupNo = 999;
  }
  return Next();
}

// Layout 65: a lecturer's own id becomes the room key, the teacher's the second.
StepResult LecturerOwnsTheRoom(LaunchLine& line) {
  Settings& s = line.settings;
  // The teacher's key has to be saved before it is overwritten. A lecturer with id L01 and teacher
  // token T09 gets RoomKey L01 and RoomKey2 T09; for others the teacher stays in RoomKey.
  if (s.IsLecturer != 0) {
    s.RoomKey2 = s.RoomKey;
    s.RoomKey = s.id;
  }
  s.OneToOneRoom = s.MaxUsers <= 2 ? 1 : 0;
  return Next();
}

StepResult SeatsOfLaunchMode(LaunchLine& line) {
  Settings& s = line.settings;
  // Mode 2 gets 40 seats and mode 1 gets 5. Another mode keeps the MaxUsers the settings had, as
  // layout 69 reads no limit from the line.
  if (s.LaunchMode == 2) s.MaxUsers = 40;
  if (s.LaunchMode == 1) s.MaxUsers = 5;
  return Next();
}

// Layout 111: a company code prefixes the company room key.
StepResult CompanyRoomKey(LaunchLine& line) {
  Settings& s = line.settings;
  // One character is enough here, unlike in CompanyOrOpenGroup. With code AB and room key ROOM1
  // the key becomes ABROOM1. The step stands last in its layout, so the quote check and the empty
  // test saw the bare key.
  if (!line.Token(11).empty()) {
    s.CompanyCode = line.Token(11);
    s.CompanyLogin = 1;
    s.CompanyRoomKey = s.CompanyCode + s.CompanyRoomKey;
  }
  return Next();
}

// Layout 118: the room key is the teacher with the prefix "QPZ", in capitals.
StepResult TeacherWithPrefix(LaunchLine& line) {
  // Tested before the prefix goes on, because QPZ followed by nothing would no longer be empty. A
  // token of t09 gives QPZT09, which is why this layout does not use the Teacher steps.
  const std::string teacher = TrimLaunchText(line.Token(5));
  if (teacher.empty()) return RefuseMissing(line, "Top Class");
  line.settings.RoomKey = plat::AsciiUpper("QPZ" + teacher);
  return Next();
}

// The lecturer's id is replaced by the finished room key, QPZ included, so this has to run after
// TeacherWithPrefix and after IsLecturer is read from token 10.
StepResult LecturerTakesTheRoomKey(LaunchLine& line) {
  if (line.settings.IsLecturer != 0) line.settings.id = line.settings.RoomKey;
  return Next();
}

StepResult RoomNameFromRoomKeyWhenEmpty(LaunchLine& line) {
  if (line.settings.RoomName.empty()) line.settings.RoomName = line.settings.RoomKey;
  return Next();
}

// Layout 143: the account kind (token 10) and the monitor flag (token 12).
StepResult AccountAndRole(LaunchLine& line) {
  Settings& s = line.settings;
  const int kind = line.Number(10);
  s.AuxMode = 1;
  s.PrefixedAccount = 0;
  const std::string company = line.Token(11);
  if (company.size() < 2) return RefuseMissing(line, "Company Code");
  if (kind > 0) {
    s.PrefixedAccount = 1;
    // Id and company are marked at opposite ends: id S07 and company AB become CFS07 and ABCF. The
    // lecturer test ran earlier in the layout, on the id without the mark.
    s.id = "CF" + s.id;
    s.CompanyCode = company + "CF";
  } else {
    s.CompanyCode = company;
  }
  s.CompanyLogin = 1;
  s.AuxMode = 0;
  // The monitor is settled here whatever the account kind and returns early, so LaunchMode and
  // AuxModeValue keep their values. The prefixes for a kind above 0 have been added by then.
  if (line.Number(12) != 0) {
    s.Site.LoginMode = 1;
    s.UserType = 4;
    s.IsLecturer = 0;
    return Next();
  }
  s.AuxModeValue = 0;
  s.UserType = s.IsLecturer ? 1 : 0;
  if (kind <= 0) {
    s.Site.LoginMode = 2;
    return Next();
  }
  // Kind 1 gives user type 4 and sets AuxModeValue, kind 2 gives user type 1, and higher kinds
  // give 0. They then share launch mode 1 and login mode 1.
  if (kind == 1) {
    s.AuxModeValue = 1;
    s.UserType = 4;
  } else {
    s.UserType = kind == 2 ? 1 : 0;
  }
  s.LaunchMode = 1;
  s.Site.LoginMode = 1;
  return Next();
}

// Coded as a function so the clock is read when the line is handled; the table is built only once,
// and a time put in there would go stale. The time is local, with leading zeros, so month 3 is
// written 03.
StepResult LectureStartsNow(LaunchLine& line) {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  char text[64];
  std::snprintf(text, sizeof(text), "%04d/%02d/%02d %02d:%02d:%02d", now.wYear, now.wMonth, now.wDay, now.wHour,
                now.wMinute, now.wSecond);
  line.settings.LectureStartText = text;
  return Next();
}

// SetProgramTitle ignores texts under 3 or over 60 bytes, so such a token leaves the title alone
// and is no reason to refuse the line.
StepResult TitleFromToken9(LaunchLine& line) {
  line.settings.SetProgramTitle(line.Token(9));
  return Next();
}

// Layout 52: a seminar line runs as edition 93.
StepResult SeminarBecomes93(LaunchLine& line) {
  Settings& s = line.settings;
  // Other modes keep their edition and the limit from token 10. For a seminar the 40 set below
  // replaces that limit, so this step has to follow the one that reads it.
  if (LaunchModeOf(line.Token(11)) != 2) return Next();
  s.MaxUsers = 40;
  s.LaunchMode = 2;
  s.SetSiteCode(93);
  s.Site.LoginMode = 2;
  s.EditionFlagA = 0;
  return Next();
}

StepResult GroupFromToken9WhenSet(LaunchLine& line) {
  if (line.Number(9) != 0) line.settings.GroupNo = line.Number(9);
  return Next();
}

// Layouts 74 and 98: the monitor ends here; class numbers of 0 are refused and
// numbers over the limit wrap around it (400 from above it, 1000 from it on).
StepResult ClassAndMode(LaunchLine& line, bool wide) {
  Settings& s = line.settings;
  // Accepted, not next, so the steps after this one are skipped. For layout 98 these are the text
  // from token 12 and the change to edition 74.
  if (s.UserType == 4) {
    s.LaunchMode = 1;
    s.GroupNo = 999;
    s.Site.LoginMode = 1;
    return StepResult::kAccepted;
  }
  auto classNumber = [&] {
    // Zero is refused before ClassNumber brings the number within the limit. The lambda returns a
    // StepResult, so the callers below can pass a refusal on.
    const unsigned number = static_cast<unsigned>(line.Number(10));
    if (number == 0) return RefuseMissing(line, "Class No : 0");
    s.RoomNo = static_cast<int>(wide ? ClassNumber(number, 1000, false) : ClassNumber(number, 400, true));
    return Next();
  };
  const int mode = LaunchModeOf(line.Token(9));
  if (mode == 2) {
    s.LaunchMode = 2;
    s.GroupNo = 851;
    if (classNumber() == StepResult::kRefused) return StepResult::kRefused;
    s.SeminarMaxUsers = line.Number(11);
    // Zero, negative and too large limits become 40 instead of a refusal: 25 stays 25, 60 becomes
    // 40.
    if (s.SeminarMaxUsers <= 0 || s.SeminarMaxUsers > 40) s.SeminarMaxUsers = 40;
  } else if (mode == 1) {
    s.LaunchMode = 1;
    s.GroupNo = 999;
    // In mode 1 only the wide layout reads a class number; the narrow one leaves RoomNo alone and
    // cannot be refused here.
    if (wide && classNumber() == StepResult::kRefused) return StepResult::kRefused;
  } else {
    s.LaunchMode = 0;
    // Takes back the 1 that RoomLayout sets in the step just before this one.
    s.EditionFlagA = 0;
    if (!wide) s.Site.LoginMode = 1;
  }
  return Next();
}
StepResult ClassAndModeOf74(LaunchLine& line) { return ClassAndMode(line, false); }
StepResult ClassAndModeOf98(LaunchLine& line) { return ClassAndMode(line, true); }

StepResult TestModeOf92(LaunchLine& line) {
  Settings& s = line.settings;
  // The id is in capitals by now in layout 92, so the comparison has to ignore letter case.
  // TestMode becomes 1 for a token 10 of Test, or for a lecturer with the id TEACHER.
  const bool test = plat::EqualsNoCase(line.Token(10), "test") || (s.IsLecturer && plat::EqualsNoCase(s.id, "teacher"));
  s.TestMode = test ? 1 : 0;
  return Next();
}

// Layout 75: the role letter M, T, S or G (letter case ignored).
StepResult RoleLetter(LaunchLine& line) {
  struct Role {
    const char* letter;
    int userType, isLecturer, loginMode;
  };
  // The columns are letter, user type, lecturer flag and login mode. T thus sets 1, 1 and 1, while
  // S sets 0, 0 and 2. The three fields are written for each role, so nothing from an earlier
  // value is left.
  static const Role kRoles[] = {{"M", 4, 0, 1}, {"T", 1, 1, 1}, {"S", 0, 0, 2}, {"G", 2, 0, 1}};
  for (const Role& role : kRoles) {
    if (!plat::EqualsNoCase(line.Token(5), role.letter)) continue;
    line.settings.UserType = role.userType;
    line.settings.IsLecturer = role.isLecturer;
    line.settings.Site.LoginMode = role.loginMode;
    return Next();
  }
  return RefuseMissing(line, "User Type");
}

// Layout 109: the role's first letter, A or G a guest, O the owner.
StepResult RoleInitial(LaunchLine& line) {
  Settings& s = line.settings;
  // Only the first letter counts, so guest and G mean the same. An empty token gives a zero
  // character, which matches no letter and ends in the refusal.
  const char first = line.Token(7).empty() ? '\0' : line.Token(7)[0];
  if (first == 'A' || first == 'a' || first == 'G' || first == 'g') {
    s.UserType = 0;
  } else if (first == 'O' || first == 'o') {
    s.IsLecturer = 1;
    s.UserType = 1;
  } else {
    return RefuseMissing(line, "User Type");
  }
  return Next();
}

StepResult MonitorModeOfLongText(LaunchLine& line) {
  if (line.settings.MonitorModeText.size() >= 5) line.settings.MonitorMode = 1;
  return Next();
}

StepResult CompanyCodeGiven(LaunchLine& line) {
  return line.settings.CompanyCode.empty() ? Refuse(line, kCompanyNotRegisteredText) : Next();
}

// Layout 87: "room" (token 12) runs the room as edition 94; otherwise the
// participant (tokens 6 and 7) signs in under the company.
StepResult RoomOrParticipant(LaunchLine& line) {
  Settings& s = line.settings;
  // Both ways return to the layout, which then picks the room key by the role in token 5. On this
  // one the ids stay without the company code.
  if (plat::EqualsNoCase(line.Token(12), "room")) {
    s.LectureDuration = 30;
    s.Site.LoginMode = 1;
    s.SetSiteCode(94);
    s.LaunchMode = 1;
    return Next();
  }
  s.id = s.CompanyCode + s.id;
  if (s.ParticipantId.empty()) return RefuseMissing(line, "Participant ID");
  // Length and quotes are tested on the bare id, before the company code is added. An id of
  // exactly kMaxLaunchIdBytes bytes still passes.
  if (s.ParticipantId.size() > kMaxLaunchIdBytes) return RefuseMissing(line, "Participant ID Size");
  if (HasQuoteCharacter(s.ParticipantId) || HasQuoteCharacter(s.ParticipantAlias))
    return Refuse(line, "Special character('\\\") is not permitted in User Information");
  // Has to come before the id is changed, so the alias shows the participant's id as typed. With
  // company AB and participant s7 the alias becomes s7 and the id ABS7.
  if (s.ParticipantAlias.empty()) s.ParticipantAlias = s.ParticipantId;
  s.id = plat::AsciiUpper(s.id);
  s.ParticipantId = s.CompanyCode + plat::AsciiUpper(s.ParticipantId);
  s.pw = s.CompanyLoginPassword;
  s.LaunchMode = 1;
  return Next();
}

// ----- layouts -------------------------------------------------------------

// Server, id, alias, mode (token 5), company (token 6).
Steps CommonLayout(Case idLetters) {
  // Shared by rows such as 54, 57 and 68, while 144 adds two steps after it. Token 5 gives the
  // mode and token 6 the company, which comes last so that the id and alias have been checked
  // before.
  return Join(Opening(idLetters), ModeFrom(5), Letter(), IdCheck(), NoQuotesIn(kIdAlias),
              CompanyFrom(6, CompanyPassword::kSet));
}

Steps Layout138() { return Join(Opening(Case::kAsGiven), ModeFrom(5), Letter(), IdCheck(), NoQuotesIn(kIdAlias)); }

// Items 1 and 2 of the class layouts: server, id, alias, teacher (token 5).
struct ClassSteps {
  // The defaults describe the usual class layout, so callers name only what differs. C++ wants
  // designated members in the order they are declared here, so moving one can break the callers'
  // lists.
  int count = 11;
  Case id = Case::kCapitals;
  bool password = true;
  Case teacher = Case::kCapitals;
  bool lecturer = true;      // IsLecturer from the id and the teacher
  bool aliasFromId = false;  // an empty alias becomes the id
  bool classTexts = false;   // ClassIdText and ClassNoText from tokens 3 and 5
};

// Step 1 and step 2 are separate because some layouts use only the first: 111, 118 and 149 treat
// token 5 in their own way. ConferenceLayout puts its class texts between the two.
Steps ClassStep1(const ClassSteps& o) {
  Steps steps = Join(CountAtLeast(o.count), Server());
  // Takes token 3 as given, while the id from the same token may be put in capitals. In layout 71
  // the token s07 gives ClassIdText s07 and id S07.
  if (o.classTexts) Append(steps, Text(&Settings::ClassIdText, 3));
  Append(steps, Join(TrimmedIn(o.id, &Settings::id, 3), Trimmed(&Settings::alias, 4)));
  if (o.aliasFromId) Append(steps, Coded(AliasFromIdWhenEmpty));
  if (o.password) Append(steps, CompanyLoginPassword());
  Append(steps, Letter());
  return steps;
}

Steps ClassStep2(const ClassSteps& o) {
  Steps steps;
  if (o.classTexts) Append(steps, Text(&Settings::ClassNoText, 5));
  Append(steps, Join(Teacher(5, o.teacher), IdCheck()));
  // Last, because it needs the id from step 1 and the room key read just above. With the switch
  // off, the layout sets the role itself, as 65 does from token 11.
  if (o.lecturer) Append(steps, Lecturer());
  return steps;
}

Steps ClassSteps1And2(const ClassSteps& o) { return Join(ClassStep1(o), ClassStep2(o)); }

// Items 3 and 4: room name (token 6) and participant limit (token 7).
Steps ClassSteps3And4(std::vector<int> allowed) {
  // The quote check covers the room key too, so a layout has to read the teacher before these
  // steps. Branch 1 of layout 146 does that with Teacher, the others through ClassStep2.
  return Join(Text(&Settings::RoomName, 6), MaxUser(7, std::move(allowed)), NoQuotesIn(kIdAliasRoomKey));
}

// Class texts, the id and the teacher as given, no lecturer test.
ClassSteps RoomLayoutSteps(int count) {
  return {.count = count, .id = Case::kAsGiven, .teacher = Case::kAsGiven, .lecturer = false, .classTexts = true};
}

// The role (user type) in `token`: 0 a student, 1 the lecturer, others sign in by themselves.
LaunchStep RoleOf(int token, const std::vector<int>& roles) {
  std::vector<LaunchBranch> branches;
  for (int role : roles) {
    // Roles in the list get a branch each, and a number outside it is refused as User Type. Layout
    // 85 lists 0 and 1, so 2 is refused there but accepted in 78, where it means login mode 1.
    if (role == 0)
      branches.push_back({{0}, {LoginMode(2)}});
    else if (role == 1)
      branches.push_back({{1}, {SetNumber(&Settings::IsLecturer, 1), LoginMode(2)}});
    else
      branches.push_back({{role}, {LoginMode(1)}});
  }
  return BranchOn(token, std::move(branches), "User Type");
}

// Layouts 78, 85 and 92: teacher, room, role; 92 reads its limit (token 9).
Steps RoleLayout(const std::vector<int>& roles, int fixedMaxUsers) {
  // A fixed limit of 0 means there is none and token 9 gives it. Layout 78 passes 2 and 85 passes
  // 5; 92 passes 0 and then allows 2, 3 or 5.
  const bool limitFromLine = fixedMaxUsers == 0;
  // IsLecturer is cleared before RoleOf, since only role 1 sets it; without that a student could
  // keep the flag from earlier settings.
  Steps steps = Join(Opening(Case::kCapitals), Teacher(5, Case::kCapitals), Trimmed(&Settings::RoomName, 6),
                     SetNumber(&Settings::IsLecturer, 0), RoleOf(7, roles));
  if (limitFromLine) Append(steps, Join(MaxUser(9, {2, 3, 5}), SetNumber(&Settings::GroupNo, 999)));
  Append(steps, Join(Letter(), CompanyLoginPassword(), Number(&Settings::UserType, 7),
                     SetNumber(&Settings::EditionFlagA, 1), SetNumber(&Settings::LaunchMode, 1),
                     NoQuotesIn({&Settings::id, &Settings::alias, &Settings::RoomName}), IdCheck()));
  if (limitFromLine)
    Append(steps, Coded(TestModeOf92));
  else
    Append(steps, Join(SetNumber(&Settings::MaxUsers, fixedMaxUsers), SetNumber(&Settings::GroupNo, 999)));
  return steps;
}

// Layouts 74 and 98 (wide: 13 tokens, class numbers up to 1000, edition 74 after).
Steps RoomLayout(bool wide) {
  Steps steps = Join(
      ClassSteps1And2(RoomLayoutSteps(wide ? 13 : 11)), Text(&Settings::RoomName, 6), NoQuotesIn(kIdAliasRoomKey),
      Number(&Settings::MaxUsers, 7), Number(&Settings::UserType, 8),
      BranchOn(
          8, {{{0}, {LoginMode(2)}}, {{1}, {SetNumber(&Settings::IsLecturer, 1), LoginMode(2)}}, {{4}, {LoginMode(1)}}},
          "User Type"),
      SetNumber(&Settings::EditionFlagA, 1), Coded(wide ? ClassAndModeOf98 : ClassAndModeOf74));
  // Token 12 is the reason for the count of 13 in the wide layout. The edition changes last, so
  // the steps before it run under 98.
  if (wide) Append(steps, Join(Text(&Settings::ClassExtraText, 12), BecomeEdition(74)));
  return steps;
}

// Layouts 160 and 163: the conference type decides the limits.
Steps ConferenceLayout(bool layout163) {
  // The class texts are trimmed here, where the classTexts option would take the tokens as given,
  // so they are added by hand between the two class steps.
  Steps steps = Join(ClassStep1({}), Trimmed(&Settings::ClassIdText, 3), Trimmed(&Settings::ClassNoText, 5),
                     ClassStep2({}), Text(&Settings::RoomName, 6), Number(&Settings::MaxUsers, 7));
  if (!layout163)
    Append(steps, Join(Text(&Settings::RoomExtraText, 8), Number(&Settings::ClassInterval, 9),
                       AtLeast(&Settings::ClassInterval, 30)));
  const int typeToken = layout163 ? 11 : 12;
  const std::vector<int> meetingSizes = layout163 ? std::vector<int>{2, 4, 7, 8, 13, 17} : std::vector<int>{10, 41, 42};
  // The type in token 11 or 12 is stored as GroupNo and also picks the branch. Type 1 sets launch
  // mode 1, type 2 sets 0 and type 3 sets 2. In layout 160 a meeting for 42 is first changed to 41
  // and then passes the list; type 3 takes 40 and nothing else.
  Append(
      steps,
      Join(MonitorFrom(10), CompanyFrom(layout163 ? 12 : 11, CompanyPassword::kSet),
           Number(&Settings::GroupNo, typeToken),
           BranchOn(
               typeToken,
               {{{1}, {MaxUserIn({2, 3, 5}), NoQuotesIn(kIdAliasRoomKey), SetNumber(&Settings::LaunchMode, 1)}},
                {{2},
                 {Replace(&Settings::MaxUsers, 42, 41), MaxUserIn(meetingSizes), SetNumber(&Settings::LaunchMode, 0)}},
                {{3}, {MaxUserIn({40}), SetNumber(&Settings::LaunchMode, 2)}}},
               "Conference Type")));
  return steps;
}

// Layout 132 (also 148 and 161): the role in token 12.
Steps Layout132() {
  // The limit 6 passes the check and then becomes 7, so the order of the two steps matters;
  // OwnRoomKey is cleared before the branch as only role 2 sets it. For role 2 the id S07 makes
  // the room key _SS-S07, which replaces the teacher's. Layout 148 runs these steps and then
  // overrides the login mode with 1.
  return Join(ClassSteps1And2({}), ClassSteps3And4({2, 3, 5, 6}), Replace(&Settings::MaxUsers, 6, 7), LectureTime(8, 9),
              RecordFrom(10), CompanyFrom(11, CompanyPassword::kSet), SetNumber(&Settings::GroupNo, 999),
              SetNumber(&Settings::OwnRoomKey, 0),
              BranchOn(12,
                       {{{0}, {LoginMode(2), Coded(UserTypeFromLecturer)}},
                        {{1}, {LoginMode(1), SetNumber(&Settings::UserType, 4), SetNumber(&Settings::IsLecturer, 0)}},
                        {{2},
                         {CopyText(&Settings::RoomKey, &Settings::id), Prefix(&Settings::RoomKey, "_SS-"),
                          SetNumber(&Settings::IsLecturer, 0), SetNumber(&Settings::OwnRoomKey, 1),
                          SetNumber(&Settings::UserType, 0), LoginMode(2)}},
                        {{3}, {LoginMode(1), SetNumber(&Settings::UserType, 3), SetNumber(&Settings::IsLecturer, 0)}}},
                       "User Type"));
}

Steps Layout63() {
  // Token 11 goes through CompanyOrOpenGroup, not CompanyFrom, as a missing code means group 999
  // here.
  return Join(ClassSteps1And2({.id = Case::kAsGiven, .teacher = Case::kAsGiven}), ClassSteps3And4({2, 3, 5}),
              LectureTime(8, 9), RecordFrom(10), Coded(CompanyOrOpenGroup), MonitorFrom(12));
}

// A seminar owner in token 7 (layout 152).
Steps SeminarOwner() {
  // Only seminar lines get past the first step, so the owner is not asked for on others. The test
  // for the lecturer follows the room key it needs.
  return Join(Coded(LearningLineBecomes56), Trimmed(&Settings::RoomKey, 7), Required(&Settings::RoomKey, "Onwer ID"),
              Lecturer(), Text(&Settings::RoomName, 8), Number(&Settings::GroupNo, 9));
}

// Layout 166 with a short conference type: 1 learning, 2 seminar.
Steps ShortConference(int launchMode) {
  // Replaces the raw conference type that layout 166 has put into LaunchMode: type 1 becomes mode
  // 0 and type 2 stays 2. The id is capitalised here because the opening of 166 takes it as given,
  // which its room branch keeps.
  return Join(UpperInPlace(&Settings::id), SetNumber(&Settings::LaunchMode, launchMode), LoginMode(1),
              BecomeEdition(56), CompanyFrom(6, CompanyPassword::kSet));
}

// Switch sets that many editions share.
const EditionFlags kFlagsABDWithoutDocument = {.flagA = 1, .flagB = 1, .flagD = 1, .documentOption = 0};
// Setting a switch to 0 is not the same as leaving it out: 0 is written to the settings, while
// SetEditionFlags skips a switch without a value. Here E and the document option are forced to 0,
// and C and D are left as they were.
EditionFlags FlagsWithoutDocumentOrE(int flagB) {
  return {.flagA = 1, .flagB = flagB, .flagE = 0, .documentOption = 0};
}
EditionFlags FlagsAB(int flagA, int flagB) { return {.flagA = flagA, .flagB = flagB}; }
EditionFlags FlagsABWithoutDocument(int flagA, int flagB) {
  return {.flagA = flagA, .flagB = flagB, .documentOption = 0};
}

// LayoutOf takes the first row that lists an edition, so a number belongs in one row only. A row
// without steps still sets its switches, and its line is kept for the log. Steps run in the order
// written, so check what a step reads before moving it. In 86 the alias test needs the id, and a
// token 11 other than 0 sets MaxUsers to 3 after the limit from token 10 was checked.
std::vector<LaunchLayout> BuildLayouts() {
  const ClassSteps plainClass{};
  return {
      {.sites = {45, 46},
       .flags = FlagsAB(0, 1),
       .steps = {SetNumber(&Settings::GroupNo, 1), SetNumber(&Settings::RTCMirrorDriver, 1),
                 SetNumber(&Settings::MaxUsers, 2)}},
      {.sites = {50, 84},
       .flags = FlagsAB(1, 1),
       .steps = {PasswordIn(4), CountAtLeast(11), Server(), Text(&Settings::id, 3), Text(&Settings::pw, 4),
                 Trimmed(&Settings::alias, 5), Letter(), SetNumber(&Settings::EditionFlagA, 1),
                 SetNumber(&Settings::EditionFlagB, 1), NoQuotesIn(kIdAlias)}},
      {.sites = {52, 93},
       .flags = FlagsABWithoutDocument(0, 0),
       .steps = Join(CountAtLeast(11), Server(), Upper(&Settings::id, 3), Trimmed(&Settings::alias, 4), IdCheck(),
                     Letter(), Number(&Settings::GroupNo, 5), InRange(&Settings::GroupNo, 0, 999, "Top Class"),
                     Number(&Settings::RoomNo, 6), InRange(&Settings::RoomNo, 0, 999, "Top Class"),
                     Teacher(7, Case::kCapitals), Lecturer(), Text(&Settings::RoomName, 9),
                     Number(&Settings::MaxUsers, 10), NoQuotesIn(kIdAliasRoomKey), Coded(SeminarBecomes93))},
      {.sites = {53}, .flags = FlagsAB(0, 1)},
      {.sites = {54}, .flags = FlagsAB(0, 0), .steps = CommonLayout(Case::kCapitals)},
      {.sites = {55, 58, 60, 61, 62, 81, 83, 101}, .flags = FlagsAB(1, 1)},
      {.sites = {56, 145, 162},
       .flags = FlagsWithoutDocumentOrE(1),
       .steps = Join(AcceptWithUserIdPrefix(), CommonLayout(Case::kCapitals))},
      {.sites = {57, 100}, .flags = FlagsABWithoutDocument(1, 1), .steps = CommonLayout(Case::kCapitals)},
      {.sites = {59},
       .flags = FlagsABWithoutDocument(0, 0),
       .steps =
           Join(PasswordIn(5), Opening(Case::kAsGiven), Text(&Settings::pw, 5), Letter(), IdCheck(),
                NoQuotesIn(kIdAlias), Number(&Settings::GroupNo, 6), InRange(&Settings::GroupNo, 1, 999, "Top Class"),
                Number(&Settings::RoomNo, 7), InRange(&Settings::RoomNo, 1, 999, "Top Class"),
                Number(&Settings::ExtendedOption, 8), Coded(GroupFromToken9WhenSet))},
      {.sites = {63, 115}, .flags = FlagsWithoutDocumentOrE(0), .steps = Layout63()},
      {.sites = {64, 67, 77, 80, 82, 89, 95, 120}, .flags = FlagsABWithoutDocument(1, 1)},
      {.sites = {65},
       .flags = FlagsAB(1, 0),
       .steps = Join(SetNumber(&Settings::RecordEnabled, 1),
                     ClassSteps1And2({.count = 12, .id = Case::kAsGiven, .teacher = Case::kAsGiven, .lecturer = false}),
                     ClassSteps3And4({2, 3, 5}), LectureTime(8, 9), RecordFrom(10), Number(&Settings::IsLecturer, 11),
                     Coded(LecturerOwnsTheRoom), SetNumber(&Settings::GroupNo, 999), BecomeEdition(63))},
      {.sites = {66},
       .flags = FlagsAB(0, 0),
       .steps = Join(
           Opening(Case::kAsGiven), CompanyLoginPassword(), IdCheck(), NoQuotesIn(kIdAlias), Letter(),
           Number(&Settings::UserType, 5),
           BranchOn(5, {{{0, 3}, {SetNumber(&Settings::IsLecturer, 0)}}, {{1}, {SetNumber(&Settings::IsLecturer, 1)}}},
                    "User Type"),
           Text(&Settings::UserTypeText, 6), SetNumber(&Settings::RemainingPoints, 0))},
      {.sites = {68}, .flags = FlagsAB(1, 1), .steps = CommonLayout(Case::kCapitals)},
      {.sites = {69},
       .flags = FlagsAB(1, 1),
       .steps = Join(ClassSteps1And2({.aliasFromId = true}), Text(&Settings::RoomName, 6), NoQuotesIn(kIdAliasRoomKey),
                     ModeFrom(7), Coded(SeatsOfLaunchMode), LectureTime(8, 9), SetNumber(&Settings::GroupNo, 1))},
      {.sites = {70}, .flags = FlagsAB(0, 0)},
      {.sites = {71},
       .flags = FlagsAB(1, 0),
       .steps = Join(ClassSteps1And2({.classTexts = true}), Text(&Settings::RoomName, 6), NoQuotesIn(kIdAliasRoomKey),
                     SetNumber(&Settings::GroupNo, 1), Number(&Settings::MaxUsers, 8), LectureTime(9, 10))},
      {.sites = {72},
       .flags = FlagsAB(1, 1),
       .steps = Join(SetNumber(&Settings::LaunchMode, 2), Opening(Case::kCapitals), CompanyLoginPassword(), Letter(),
                     Number(&Settings::IsLecturer, 5), IdCheck(), NoQuotesIn(kIdAlias))},
      {.sites = {73}, .flags = FlagsABWithoutDocument(1, 0)},
      {.sites = {74}, .flags = FlagsABWithoutDocument(1, 1), .steps = RoomLayout(false)},
      {.sites = {75},
       .flags = {.flagA = 1, .flagB = 1, .flagC = 1},
       .steps = Join(PasswordIn(8), Opening(Case::kAsGiven), Trimmed(&Settings::RoomKey, 6), IdCheck(),
                     Required(&Settings::RoomKey, "TeacherID"), ShortEnough(&Settings::RoomKey, "TeacherID Size"),
                     NoQuotesIn({&Settings::id, &Settings::RoomKey, &Settings::alias}),
                     SetNumber(&Settings::LaunchMode, 0), Coded(RoleLetter), Text(&Settings::CompanyCode, 7),
                     PrefixWith(&Settings::id, &Settings::CompanyCode), UpperInPlace(&Settings::id),
                     PrefixWith(&Settings::RoomKey, &Settings::CompanyCode), UpperInPlace(&Settings::RoomKey), Letter(),
                     Text(&Settings::pw, 8), SetNumber(&Settings::CompanyLogin, 1))},
      {.sites = {76, 159},
       .flags = FlagsAB(1, 0),
       .steps = Join(Opening(Case::kCapitals), SetNumber(&Settings::LaunchMode, 1), Letter(), CompanyLoginPassword(),
                     SetNumber(&Settings::CompanyLogin, 1), Number(&Settings::IsLecturer, 5),
                     Text(&Settings::CompanyCode, 6), NoQuotesIn(kIdAlias), IdCheck(),
                     PrefixWith(&Settings::id, &Settings::CompanyCode), UpperInPlace(&Settings::id))},
      {.sites = {78}, .flags = kFlagsABDWithoutDocument, .steps = RoleLayout({0, 1, 2, 3}, 2)},
      {.sites = {79},
       .flags = FlagsABWithoutDocument(1, 1),
       .steps = Join(Opening(Case::kAsGiven), SetNumber(&Settings::GroupNo, 1), SetNumber(&Settings::RoomNo, 1),
                     Number(&Settings::UserType, 5), OneOf(&Settings::UserType, {0, 1, 2, 3, 5}, "User Type"), Letter(),
                     CompanyLoginPassword(), NoQuotesIn(kIdAlias), IdCheck())},
      {.sites = {85}, .flags = kFlagsABDWithoutDocument, .steps = RoleLayout({0, 1}, 5)},
      {.sites = {86},
       .flags = kFlagsABDWithoutDocument,
       .steps = Join(
           CountAtLeast(11), Server(), Upper(&Settings::id, 3), Trimmed(&Settings::alias, 5),
           Coded(AliasFromIdWhenShort), Number(&Settings::IsLecturer, 7),
           BranchOn(7, {{{0}, {Upper(&Settings::RoomKey, 8)}}}, Steps{CopyText(&Settings::RoomKey, &Settings::id)}),
           Text(&Settings::RoomName, 9), MaxUser(10, {2, 3, 5}),
           BranchOn(11, {{{0}, {}}}, Steps{SetNumber(&Settings::MaxUsers, 3)}), Letter(), CompanyLoginPassword(),
           SetNumber(&Settings::LaunchMode, 1), SetNumber(&Settings::GroupNo, 1),
           NoQuotesIn({&Settings::id, &Settings::RoomKey, &Settings::alias}), IdCheck())},
      {.sites = {87, 94},
       .flags = kFlagsABDWithoutDocument,
       .steps = Join(
           CountAtLeast(12), Server(), Trimmed(&Settings::id, 3), Trimmed(&Settings::alias, 4),
           Number(&Settings::UserType, 5), Trimmed(&Settings::ParticipantId, 6),
           Trimmed(&Settings::ParticipantAlias, 7), Number(&Settings::MaxUsers, 8), Text(&Settings::CompanyContents, 9),
           Text(&Settings::RoomName, 10), Text(&Settings::CompanyCode, 11),
           CopyText(&Settings::ClassIdText, &Settings::id), CopyText(&Settings::ClassNoText, &Settings::ParticipantId),
           IdCheck(), Coded(AliasFromIdWhenEmpty), NoQuotesIn(kIdAlias), Coded(CompanyCodeGiven), MaxUserIn({2, 3, 5}),
           Letter(), Coded(RoomOrParticipant), SetNumber(&Settings::IsLecturer, 0),
           BranchOn(5,
                    {{{0}, {CopyText(&Settings::RoomKey, &Settings::ParticipantId)}},
                     {{1}, {SetNumber(&Settings::IsLecturer, 1), CopyText(&Settings::RoomKey, &Settings::id)}},
                     {{3, 4}, {LoginMode(1)}}},
                    "User Type"))},
      {.sites = {88},
       .flags = kFlagsABDWithoutDocument,
       .steps = Join(ClassSteps1And2(plainClass), Number(&Settings::AltUserType, 6),
                     InRange(&Settings::AltUserType, 1, 4, "User Type"), Text(&Settings::RoomName, 7),
                     SetNumber(&Settings::MaxUsers, 7), SetNumber(&Settings::GroupNo, 999), NoQuotesIn(kIdAliasRoomKey),
                     SetNumber(&Settings::LaunchMode, 1))},
      {.sites = {90},
       .flags = kFlagsABDWithoutDocument,
       .steps =
           Join(Opening(Case::kAsGiven), Letter(), CompanyLoginPassword(), Number(&Settings::IsLecturer, 6),
                Teacher(7, Case::kAsGiven), IdCheck(), Text(&Settings::RoomName, 8), MaxUser(9, {2, 3, 5, 8}),
                NoQuotesIn(kIdAliasRoomKey), SetNumber(&Settings::MonitorMode, 0), Text(&Settings::MonitorModeText, 10),
                Coded(MonitorModeOfLongText), CompanyRequired(11, kCompanyNotRegisteredText),
                Text(&Settings::CompanyCode, 11), PrefixWith(&Settings::id, &Settings::CompanyCode),
                UpperInPlace(&Settings::id), PrefixWith(&Settings::RoomKey, &Settings::CompanyCode),
                UpperInPlace(&Settings::RoomKey),
                BranchOn(9, {{{8}, {SetNumber(&Settings::LaunchMode, 0)}}}, Steps{SetNumber(&Settings::LaunchMode, 1)}),
                SetNumber(&Settings::CompanyLogin, 1), CompanyLoginPassword())},
      {.sites = {91}, .flags = FlagsABWithoutDocument(1, 1), .steps = {SetNumber(&Settings::GroupNo, 2)}},
      {.sites = {92},
       .flags = {.flagA = 1, .flagB = 1, .flagD = 1, .documentOption = 1},
       .steps = RoleLayout({0, 1, 4}, 0)},
      {.sites = {96},
       .flags = FlagsAB(1, 0),
       .steps = Join(
           ClassSteps1And2(plainClass), ClassSteps3And4({2, 3, 5}), LectureTime(8, 9), CompanyRequired(11, ""),
           Text(&Settings::CompanyCode, 11), SetNumber(&Settings::CompanyLogin, 1),
           BranchOn(12,
                    {{{3}, {LoginMode(1), SetNumber(&Settings::UserType, 3), SetNumber(&Settings::IsLecturer, 0)}},
                     {{4}, {LoginMode(1), SetNumber(&Settings::UserType, 4), SetNumber(&Settings::IsLecturer, 0)}}},
                    Steps{LoginMode(2), Coded(UserTypeFromLecturer)}),
           BecomeEdition(63))},
      {.sites = {97},
       .flags = kFlagsABDWithoutDocument,
       .steps = Join(Layout138(), SetNumber(&Settings::AuxMode, 1), Number(&Settings::AuxModeValue, 6))},
      {.sites = {98}, .flags = FlagsABWithoutDocument(1, 1), .steps = RoomLayout(true)},
      {.sites = {99, 117}, .flags = kFlagsABDWithoutDocument},
      {.sites = {104},
       .flags = FlagsABWithoutDocument(1, 1),
       .steps = Join(Opening(Case::kAsGiven), IdCheck(), NoQuotesIn(kIdAlias), Number(&Settings::UserType, 6), Letter(),
                     LoginMode(1), BecomeEdition(74))},
      {.sites = {105},
       .flags = kFlagsABDWithoutDocument,
       .steps =
           Join(ClassSteps1And2(plainClass), ClassSteps3And4({2, 5, 8, 10, 13, 17}), SetNumber(&Settings::GroupNo, 1))},
      {.sites = {106},
       .flags = kFlagsABDWithoutDocument,
       .steps = Join(ClassSteps1And2({.id = Case::kAsGiven, .password = false, .teacher = Case::kAsGiven}),
                     ClassSteps3And4({2, 3, 5}), SetText(&Settings::CompanyCode, ""),
                     SetNumber(&Settings::CompanyLogin, 0), MonitorFrom(8))},
      {.sites = {107},
       .flags = kFlagsABDWithoutDocument,
       .steps = Join(ClassSteps1And2({.lecturer = false, .classTexts = true}), Text(&Settings::RoomName, 6),
                     NoQuotesIn(kIdAliasRoomKey), MaxUser(7, {2, 3, 5}), Number(&Settings::UserType, 8),
                     BranchOn(8, {{{1}, {SetNumber(&Settings::IsLecturer, 1)}}, {{0}, {}}}, "User Type"), LoginMode(2),
                     SetNumber(&Settings::LaunchMode, 1), Text(&Settings::CompanyCode, 11),
                     PrefixWith(&Settings::id, &Settings::CompanyCode),
                     PrefixWith(&Settings::RoomKey, &Settings::CompanyCode), SetNumber(&Settings::CompanyLogin, 1))},
      {.sites = {108},
       .flags = kFlagsABDWithoutDocument,
       .steps = Join(
           CountAtLeast(11), Server(), Number(&Settings::CourseNo, 3), Upper(&Settings::id, 4),
           CopyText(&Settings::ClassIdText, &Settings::id), Trimmed(&Settings::alias, 5), Letter(),
           Number(&Settings::IsLecturer, 6), Coded(UserTypeFromLecturer), Upper(&Settings::RoomKey, 7),
           CopyText(&Settings::ClassNoText, &Settings::RoomKey), Trimmed(&Settings::RoomName, 8), MaxUser(9, {2, 3, 5}),
           BranchOn(10, {{{0}, {SetNumber(&Settings::CourseFlag, 1)}}}, Steps{SetNumber(&Settings::CourseFlag, 0)}),
           LoginMode(2), SetNumber(&Settings::CompanyLogin, 1), SetText(&Settings::CompanyCode, "VORN"),
           CompanyLoginPassword(), SetNumber(&Settings::GroupNo, 1), SetNumber(&Settings::CompanyLogin, 1))},
      {.sites = {109},
       .flags = FlagsABWithoutDocument(1, 1),
       .steps = Join(CountAtLeast(11), Server(), Trimmed(&Settings::id, 3), CopyText(&Settings::RoomKey, &Settings::id),
                     CopyText(&Settings::ClassNoText, &Settings::id), Trimmed(&Settings::alias, 4),
                     Text(&Settings::ClassKeyText, 5), Text(&Settings::RoomName, 6), SetNumber(&Settings::GroupNo, 1),
                     SetNumber(&Settings::IsLecturer, 0), Coded(RoleInitial), Letter(), CompanyLoginPassword(),
                     MaxUser(8, {7, 40}), NoQuotesIn(kIdAlias), IdCheck())},
      {.sites = {110},
       .flags = kFlagsABDWithoutDocument,
       .steps =
           Join(ClassSteps1And2(RoomLayoutSteps(11)), Text(&Settings::RoomName, 6), NoQuotesIn(kIdAliasRoomKey),
                SetNumber(&Settings::IsLecturer, 0), Number(&Settings::MaxUsers, 7), Number(&Settings::UserType, 8),
                BranchOn(8, {{{0, 4}, {LoginMode(2)}}, {{1}, {LoginMode(2), SetNumber(&Settings::IsLecturer, 1)}}},
                         "User Type"),
                SetNumber(&Settings::EditionFlagA, 1), SetNumber(&Settings::LaunchMode, 1),
                SetNumber(&Settings::GroupNo, 1), Number(&Settings::RoomNo, 10),
                SetNumber(&Settings::OriginalSiteCode, 110), BecomeEdition(74), SetNumber(&Settings::CompanyLogin, 1))},
      {.sites = {111, 154, 165},
       .flags = kFlagsABDWithoutDocument,
       .steps = Join(SetNumber(&Settings::CompanyLogin, 1), ClassStep1(plainClass), Upper(&Settings::CompanyRoomKey, 5),
                     Required(&Settings::CompanyRoomKey, "Top Class"), IdCheck(), Number(&Settings::IsLecturer, 6),
                     Text(&Settings::RoomName, 7), MaxUser(8, {2, 3, 5}),
                     NoQuotesIn({&Settings::id, &Settings::alias, &Settings::CompanyRoomKey}),
                     SetNumber(&Settings::GroupNo, 1), SetText(&Settings::LectureStartText, ""),
                     SetNumber(&Settings::LectureDuration, 30), Number(&Settings::ClassExtraNo, 9), MonitorFrom(10),
                     Coded(CompanyRoomKey))},
      {.sites = {112},
       .flags = kFlagsABDWithoutDocument,
       .steps = Join(ClassSteps1And2({.aliasFromId = true}), Text(&Settings::RoomName, 6), LectureTime(8, 9),
                     Text(&Settings::CompanyCode, 11), NoQuotesIn(kIdAliasRoomKey), SetNumber(&Settings::MaxUsers, 40),
                     Coded(UserTypeFromLecturer), SetNumber(&Settings::CompanyLogin, 1),
                     SetNumber(&Settings::LaunchMode, 2))},
      {.sites = {113, 114},
       .flags = kFlagsABDWithoutDocument,
       .steps = {SetNumber(&Settings::MaxUsers, 40), SetNumber(&Settings::GroupNo, 1)}},
      {.sites = {116}, .flags = kFlagsABDWithoutDocument, .steps = Layout63()},
      {.sites = {118},
       .flags = FlagsWithoutDocumentOrE(0),
       .steps = Join(ClassStep1(plainClass), Coded(TeacherWithPrefix), IdCheck(), Text(&Settings::RoomName, 6),
                     MaxUser(7, {2, 3, 5}), NoQuotesIn(kIdAliasRoomKey), LectureTime(8, 9),
                     Number(&Settings::IsLecturer, 10), Coded(LecturerTakesTheRoomKey),
                     CompanyFrom(11, CompanyPassword::kKeep), SetNumber(&Settings::GroupNo, 999),
                     Coded(UserTypeFromLecturer), LoginMode(2))},
      {.sites = {119, 121}, .flags = FlagsAB(1, 1), .steps = {Coded(RememberEdition), BecomeEdition(81)}},
      {.sites = {122},
       .flags = FlagsWithoutDocumentOrE(0),
       .steps = Join(Opening(Case::kCapitals), Number(&Settings::GroupNo, 5), Number(&Settings::RoomNo, 6),
                     SetNumber(&Settings::MaxUsers, 40), SetNumber(&Settings::LaunchMode, 2),
                     InRange(&Settings::RoomNo, 1, 999, "Top Class"), Letter(), IdCheck(), NoQuotesIn(kIdAlias),
                     Text(&Settings::CompanyCode, 7), CompanyLoginPassword(), SetNumber(&Settings::CompanyLogin, 1),
                     SetNumber(&Settings::UserType, 0), Text(&Settings::RoomName, 8))},
      {.sites = {123}, .flags = FlagsWithoutDocumentOrE(0), .steps = {SetNumber(&Settings::CompanyLogin, 0)}},
      {.sites = {124}, .flags = FlagsWithoutDocumentOrE(1), .steps = CommonLayout(Case::kAsGiven)},
      {.sites = {127, 135, 155}, .flags = FlagsWithoutDocumentOrE(1), .steps = CommonLayout(Case::kCapitals)},
      {.sites = {125},
       .flags = FlagsWithoutDocumentOrE(1),
       .steps = {SetNumber(&Settings::LaunchMode, 1), LoginMode(1)}},
      {.sites = {126, 156}, .flags = FlagsWithoutDocumentOrE(1)},
      {.sites = {128, 129},
       .flags = FlagsWithoutDocumentOrE(1),
       .steps = {Letter(), SetText(&Settings::CompanyCode, "ORVEK"), SetNumber(&Settings::CompanyLogin, 1),
                 Coded(FindCompanyServer)}},
      {.sites = {130, 131, 134}, .flags = FlagsWithoutDocumentOrE(1), .steps = {Letter()}},
      {.sites = {132}, .flags = FlagsWithoutDocumentOrE(0), .steps = Layout132()},
      {.sites = {133}, .flags = FlagsWithoutDocumentOrE(1), .steps = {Letter(), SetNumber(&Settings::CompanyLogin, 0)}},
      {.sites = {136},
       .flags = FlagsWithoutDocumentOrE(0),
       .steps = Join(CountAtLeastSilently(11), Server(), Trimmed(&Settings::id, 3), Trimmed(&Settings::alias, 4),
                     Number(&Settings::GroupNo, 5), InRange(&Settings::GroupNo, 1, 999, "Group(Top) No : %d"),
                     Number(&Settings::RoomNo, 6), InRange(&Settings::RoomNo, 1, 999, "Class(Sub) No : %d"),
                     Trimmed(&Settings::RoomKey, 7), Number(&Settings::ConferenceType, 8),
                     InRange(&Settings::ConferenceType, 1, 3, "Conference Type"), Letter(), IdCheck(),
                     Required(&Settings::RoomKey, "OwnerID"), ShortEnough(&Settings::RoomKey, "OwnerID Size"),
                     NoQuotesIn({&Settings::id, &Settings::RoomKey, &Settings::alias}), CompanyLoginPassword(),
                     SetNumber(&Settings::CompanyLogin, 1))},
      {.sites = {137},
       .flags = FlagsWithoutDocumentOrE(0),
       .steps = Join(ClassSteps1And2(plainClass), ClassSteps3And4({2, 3, 4, 5, 6, 7, 8, 9, 10}), LectureTime(8, 9),
                     RecordFrom(10), SetNumber(&Settings::GroupNo, 1), CompanyFrom(11, CompanyPassword::kSet),
                     MonitorFrom(12))},
      {.sites = {138}, .flags = FlagsWithoutDocumentOrE(0), .steps = Layout138()},
      {.sites = {139}, .flags = FlagsWithoutDocumentOrE(0), .steps = CommonLayout(Case::kCapitals)},
      {.sites = {140, 141, 147}, .flags = FlagsWithoutDocumentOrE(0), .steps = {Letter()}},
      {.sites = {142},
       .flags = FlagsWithoutDocumentOrE(0),
       .steps = Join(SetNumber(&Settings::CompanyLogin, 1), ClassSteps1And2({.lecturer = false}),
                     Trimmed(&Settings::RoomName, 6), Coded(RoomNameFromRoomKeyWhenEmpty),
                     Text(&Settings::LectureStartText, 7), Number(&Settings::ClassOption, 8), Lecturer(),
                     Coded(UserTypeFromLecturer), CompanyRequired(11, "Required file missing(Company Code)."),
                     SetNumber(&Settings::CompanyLogin, 1), Text(&Settings::CompanyCode, 11))},
      {.sites = {143, 151},
       .flags = FlagsWithoutDocumentOrE(0),
       .steps =
           Join(ClassSteps1And2(plainClass), ClassSteps3And4({2, 3, 5, 7}), LectureTime(8, 9), Coded(AccountAndRole))},
      {.sites = {144},
       .flags = FlagsWithoutDocumentOrE(1),
       .steps =
           Join(CommonLayout(Case::kCapitals), SetNumber(&Settings::AuxMode, 1), Number(&Settings::AuxModeValue, 7))},
      {.sites = {146},
       .flags = FlagsWithoutDocumentOrE(1),
       .steps = Join(
           AcceptWithUserIdPrefix(), Opening(Case::kCapitals), CompanyLoginPassword(), Letter(),
           BranchOn(
               10,
               {{{1},
                 Join(Teacher(5, Case::kAsGiven), IdCheck(), Lecturer(), ClassSteps3And4({2, 3, 5}), LectureTime(8, 9),
                      CompanyFrom(11, CompanyPassword::kKeep), SetNumber(&Settings::GroupNo, 999), MonitorFrom(12),
                      Coded(RememberEdition), BecomeEdition(63))},
                {{2, 3},
                 Join(ModeFrom(5), Letter(), IdCheck(), NoQuotesIn(kIdAlias), CompanyFrom(6, CompanyPassword::kSet),
                      Coded(RememberEdition), BecomeEdition(56))}},
               "Conference Type"))},
      {.sites = {148},
       .flags = FlagsWithoutDocumentOrE(0),
       .steps = Join(Layout132(), SetNumber(&Settings::PrefixedAccount, 1), Coded(AuxModeFromLecturer), LoginMode(1),
                     BecomeEdition(143))},
      {.sites = {149},
       .flags = FlagsWithoutDocumentOrE(0),
       .steps = Join(ClassStep1(plainClass), Text(&Settings::ClassKeyText, 5), Text(&Settings::RoomName, 6),
                     MaxUser(7, {2, 3, 5}), LectureTime(8, 9), Number(&Settings::IsLecturer, 10), IdCheck(),
                     CompanyFrom(11, CompanyPassword::kKeep), SetNumber(&Settings::GroupNo, 999), MonitorFrom(12))},
      {.sites = {150},
       .flags = FlagsWithoutDocumentOrE(0),
       .steps =
           Join(Opening(Case::kCapitals), Letter(), IdCheck(), NoQuotesIn(kIdAlias), Prefix(&Settings::id, "-UC_"))},
      {.sites = {152},
       .flags = FlagsWithoutDocumentOrE(1),
       .steps = Join(Opening(Case::kCapitals), ModeFrom(5), Coded(LoginModeOfLaunchMode), Letter(), IdCheck(),
                     NoQuotesIn(kIdAlias), CompanyFrom(6, CompanyPassword::kSet), SeminarOwner())},
      {.sites = {153},
       .flags = FlagsWithoutDocumentOrE(1),
       .steps = {Letter(), SetText(&Settings::CompanyCode, "RUVTA"), SetNumber(&Settings::CompanyLogin, 1)}},
      {.sites = {157},
       .flags = FlagsWithoutDocumentOrE(1),
       .steps = {Letter(), SetText(&Settings::CompanyCode, "ORVEK"), SetNumber(&Settings::CompanyLogin, 1),
                 CountAtLeast(11), Server(), BecomeEdition(128)}},
      {.sites = {158},
       .flags = FlagsWithoutDocumentOrE(1),
       .steps = {Letter(), SetText(&Settings::CompanyCode, "ORVEK"), SetNumber(&Settings::CompanyLogin, 1),
                 CountAtLeast(11), Server(), BecomeEdition(129)}},
      {.sites = {160}, .flags = FlagsWithoutDocumentOrE(1), .steps = ConferenceLayout(false)},
      {.sites = {161}, .flags = kFlagsABDWithoutDocument, .steps = Layout132()},
      {.sites = {163}, .flags = FlagsWithoutDocumentOrE(1), .steps = ConferenceLayout(true)},
      {.sites = {164},
       .flags = FlagsWithoutDocumentOrE(1),
       .steps =
           Join(Opening(Case::kCapitals), Letter(), IdCheck(), NoQuotesIn(kIdAlias), Text(&Settings::CompanyCode, 5),
                Required(&Settings::CompanyCode, "Company Code"), UpperInPlace(&Settings::CompanyCode),
                CompanyLoginPassword(), SetNumber(&Settings::CompanyLogin, 1))},
      {.sites = {166},
       .flags = FlagsWithoutDocumentOrE(1),
       .steps =
           Join(Opening(Case::kAsGiven), Letter(), IdCheck(), NoQuotesIn(kIdAlias), Coded(TitleFromToken9),
                Number(&Settings::LaunchMode, 5),
                BranchOn(5,
                         {{{0},
                           Join(Teacher(6, Case::kAsGiven), Lecturer(), Text(&Settings::RoomName, 7),
                                MaxUser(8, {2, 3, 5}), SetNumber(&Settings::LaunchMode, 1), Coded(LectureStartsNow),
                                SetNumber(&Settings::LectureDuration, 30), CompanyFrom(10, CompanyPassword::kKeep),
                                SetNumber(&Settings::GroupNo, 999), MonitorFrom(11), BecomeEdition(63))},
                          {{1}, ShortConference(0)},
                          {{2}, ShortConference(2)}},
                         "Conference Type"))},
  };
}

}  // namespace

// Built once, at the first call. LayoutOf hands out pointers into this list, which hold because
// the list is const and lives until the program ends.
const std::vector<LaunchLayout>& LaunchLayouts() {
  static const std::vector<LaunchLayout> layouts = BuildLayouts();
  return layouts;
}
