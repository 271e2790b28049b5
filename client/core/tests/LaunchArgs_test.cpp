/*
 * Drives the parsers of the launch line, whose layout depends on the site number, and checks the
 * result, the refusal text and the settings they fill. Tests describe a line by its tokens from
 * number 2 on; the fixture puts the two fixed ones in front, sets the site and calls
 * SelectLaunchParser, which may write into the settings, change the site number or return a
 * refusal. Most checks are tables, whose rows each get new settings and a new parser object, so
 * that one row leaves nothing for the next. A fake company lookup records its calls and answers
 * from a list.
 */
#include "LaunchArgs.h"

#include <cstring>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "GlobalSettings.h"
#include "plat/win.h"
#include "test_env.h"

namespace {

namespace fs = std::filesystem;

const char kSpecial[] = "Special character('\\\") is not permitted in User Information";
const char kMissing[] = "Required file missing.";
const char kCompany[] = "Company code is not registered. Please contact system administrator.";

// Names the item that was refused, for example "Required file missing(UserID)."; kMissing is the
// form without an item, used where the line has too few tokens.
std::string Missing(const std::string& item) { return "Required file missing(" + item + ")."; }

// The startup window as the parsers see it: a fake company server lookup.
class FakeStartup : public LaunchArgs {
 public:
  explicit FakeStartup(GlobalSettings& settings) : LaunchArgs(settings) {}
  struct Lookup {
    std::string code, address;
    int port;
  };
  std::vector<Lookup> lookups;
  std::vector<BOOL> answers;

 protected:
  // The call is recorded before it is answered, so the size of lookups is the number of the call:
  // the first reads answers[0], the second answers[1]. Calls beyond the list fail, so a test
  // without answers has no company server.
  BOOL CompanyServerLookup(const std::string& code, const std::string& address, int port) override {
    lookups.push_back({code, address, port});
    return lookups.size() <= answers.size() ? answers[lookups.size() - 1] : FALSE;
  }
};

class LaunchTest : public TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    // The hook keeps a pointer to this fixture and puts box texts into its vectors, with IDOK as
    // the answer. TearDown takes the hook away before the fixture ends.
    plat::SetMessageBoxHook([this](const plat::MessageBoxInfo& box) {
      shown.push_back(box.text);
      captions.push_back(box.caption);
      types.push_back(box.type);
      return IDOK;
    });
    settings = std::make_unique<GlobalSettings>();
    settings->SetProgramTitle("Palomet Test");
    std::strcpy(settings->Site.AppFolderName, "PalometTest");
    settings->ProgramFolder = programFolder.string();
    startup = std::make_unique<FakeStartup>(*settings);
  }
  void TearDown() override {
    plat::SetMessageBoxHook(nullptr);
    // The parser works on *settings by reference, so it goes first. The settings are destroyed
    // before the temporary home is taken down because their destructor still writes the settings
    // file.
    startup.reset();
    settings.reset();
    TempHome::TearDown();
  }

  // The launcher's line "Palomet,Mirlan,<tokens from 2 on>".
  static void SetLine(const std::vector<std::string>& tokens) {
    // Tokens 0 and 1 are fixed, so tokens[0] becomes token 2. An empty list leaves just these two,
    // without a comma at the end.
    std::string arguments = "Palomet,Mirlan";
    for (const auto& token : tokens) arguments += "," + token;
    SetLaunchArguments({"/opt/palomet/PLMTMAIN", arguments});
  }

  // Reads the line; the refusal's text joins `boxes`, as the start-up would show it.
  int Select(int site, const std::vector<std::string>& tokens) {
    settings->SetSiteCode(site);
    SetLine(tokens);
    const std::size_t shownBefore = captions.size();
    const LaunchOutcome outcome = startup->SelectLaunchParser();
    EXPECT_EQ(captions.size(), shownBefore) << "a parser shows no box itself";
    refusal = outcome.refusal;
    // A result of 0 does not need a refusal: some layouts stop the start-up silently, and then
    // boxes stays as it was. The reverse does not hold, as a refusal has to come with 0.
    if (refusal) {
      EXPECT_EQ(outcome.result, 0) << "a refusal stops the start-up";
      boxes.push_back(refusal->text);
    }
    return outcome.result;
  }

  // Gives the text only when exactly one refusal came; otherwise the count, such as "<2 boxes>",
  // which no expected message equals and which tells the reader of a failed test what happened.
  std::string OnlyBox() const { return boxes.size() == 1 ? boxes[0] : "<" + std::to_string(boxes.size()) + " boxes>"; }

  std::unique_ptr<GlobalSettings> settings;
  std::unique_ptr<FakeStartup> startup;
  std::vector<std::string> boxes;               // refusals returned by the parsers
  std::vector<std::string> shown, captions;     // boxes shown
  std::vector<UINT> types;
  std::optional<LaunchRefusal> refusal;         // of the last Select
};

// Tokens 2 to 10 of an ordinary line, changed where a case needs it.
std::vector<std::string> Line(std::initializer_list<std::pair<int, std::string>> changes, int count = 11,
                              const char* fill = "x") {
  // count includes the two fixed tokens, so the default 11 makes nine entries, tokens 2 to 10.
  // Those not set below hold fill; for site 54, token 6 is then the one-letter company code x.
  std::vector<std::string> tokens(static_cast<std::size_t>(count - 2), fill);
  tokens[0] = "conf.example";
  tokens[1] = "kim";
  tokens[2] = "Kim";
  for (const auto& [index, value] : changes) {
    // Token index sits at index - 2. A change beyond the end lengthens the line, and the gap is
    // filled with empty tokens, not with fill: with the default count, token 12 gives 11 entries
    // and leaves token 11 empty.
    if (static_cast<std::size_t>(index - 2) >= tokens.size()) tokens.resize(static_cast<std::size_t>(index - 1), "");
    tokens[static_cast<std::size_t>(index - 2)] = value;
  }
  return tokens;
}

TEST_F(LaunchTest, CommandLineIsRebuiltFromTheArguments) {
  // Only the program path is put in quotes; the arguments follow as they are, with single spaces
  // between them. The comma at the end stays as well and adds an empty last token.
  EXPECT_EQ(BuildCommandLine({"/opt/p/PLMTMAIN", "Palomet,Mirlan,srv,kim,Kim Lee,"}),
            "\"/opt/p/PLMTMAIN\" Palomet,Mirlan,srv,kim,Kim Lee,");
  EXPECT_EQ(BuildCommandLine({"/p", "a,b", "c"}), "\"/p\" a,b c");
  EXPECT_EQ(BuildCommandLine({}), "");
  SetLaunchArguments({"/p", "x"});
  EXPECT_EQ(GetLaunchCommandLine(), "\"/p\" x");
}

TEST_F(LaunchTest, TokenCountIsTheCommaCountPlusOne) {
  // Nine tokens from 2 on: 11 in all.
  EXPECT_EQ(Select(54, Line({})), 1);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(Select(54, Line({}, 10)), 0);
  EXPECT_EQ(OnlyBox(), kMissing);
  // The start-up shows the refusal: an error box captioned with the program title.
  ASSERT_TRUE(refusal);
  // SelectLaunchParser only returned the refusal; the box appears through this separate call, so
  // shown is empty up to here.
  startup->ShowLaunchRefusal(*refusal);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], kMissing);
  EXPECT_EQ(captions[0], "Palomet Test");
  EXPECT_EQ(types[0], static_cast<UINT>(MB_OK | MB_ICONERROR));
}

TEST_F(LaunchTest, CommonParserReadsServerUserAliasModeAndCompany) {
  const struct {
    int site;
    std::vector<std::string> tokens;
    int result;
    std::string message;
    std::function<void(const GlobalSettings&)> check;
  } cases[] = {
      {54, Line({{2, " conf.example "}, {3, "  kim lee "}, {4, " Kim \"K\" "}}), 0, kSpecial, nullptr},
      {54, Line({{2, "srv\"x"}, {3, "kim"}, {5, "SEMINAR"}}), 1, "",
       [](const GlobalSettings& s) {
         EXPECT_EQ(s.ServerAddress, "srv\"x");  // the server is not tested for quotes
         // This edition turns the user name into capitals; site 124 below trims it in the same way
         // but keeps its case.
         EXPECT_EQ(s.id, "KIM");
         EXPECT_EQ(s.LaunchMode, 2);
         EXPECT_EQ(s.LoginModeLetter, "M");
         EXPECT_EQ(s.CompanyLogin, 0);
         EXPECT_EQ(s.pw, "keep");
       }},
      {124, Line({{2, " conf.example\t"}, {3, "  kim "}, {5, "Learning"}}), 1, "",
       [](const GlobalSettings& s) {
         EXPECT_EQ(s.ServerAddress, "conf.example");
         EXPECT_EQ(s.id, "kim");
         EXPECT_EQ(s.LaunchMode, 1);
       }},
      {54, Line({{3, " kim "}, {6, "A"}}), 1, "",
       [](const GlobalSettings& s) {
         EXPECT_EQ(s.id, "KIM");
         EXPECT_EQ(s.CompanyLogin, 0);
       }},
      {54, Line({{6, "AB"}}), 1, "",
       [](const GlobalSettings& s) {
         // Two letters are enough for a company login, which replaces the stored password by the
         // company password, 7316 by default; the single A in the row above does not switch it on.
         EXPECT_EQ(s.CompanyCode, "AB");
         EXPECT_EQ(s.pw, "7316");
         EXPECT_EQ(s.CompanyLogin, 1);
       }},
      {54, Line({{3, std::string(22, 'a')}}), 1, "", nullptr},
      {54, Line({{3, std::string(23, 'a')}}), 0, Missing("UserID Size"), nullptr},
      {54, Line({{3, "   "}}), 0, Missing("UserID"), nullptr},
      {54, Line({{3, "o'neil"}}), 0, kSpecial, nullptr},
      {54, Line({{3, "a\\b"}}), 0, kSpecial, nullptr},
      // Bytes count, not characters: seven three-byte letters and one more byte fit.
      {54, Line({{3, " \xEA\xB9\x80\xEA\xB9\x80\xEA\xB9\x80\xEA\xB9\x80\xEA\xB9\x80\xEA\xB9\x80\xEA\xB9\x80k "}}), 1, "",
       [](const GlobalSettings& s) {
         // Seven letters of three bytes and the k make 22 bytes, the largest size accepted; the
         // next row has 23 and is refused. The spaces around the name would bring it to 24, so
         // trimming comes before the length test. The capitals change only the last letter.
         EXPECT_EQ(s.id, "\xEA\xB9\x80\xEA\xB9\x80\xEA\xB9\x80\xEA\xB9\x80\xEA\xB9\x80\xEA\xB9\x80\xEA\xB9\x80K");
       }},
      {54, Line({{3, "\xEA\xB9\x80\xEA\xB9\x80\xEA\xB9\x80\xEA\xB9\x80\xEA\xB9\x80\xEA\xB9\x80\xEA\xB9\x80kk"}}), 0,
       Missing("UserID Size"), nullptr},
  };
  for (const auto& c : cases) {
    settings = std::make_unique<GlobalSettings>();
    settings->pw = "keep";
    // The old parser refers to settings that were just destroyed, so it has to be replaced before
    // Select uses it.
    startup = std::make_unique<FakeStartup>(*settings);
    boxes.clear();
    EXPECT_EQ(Select(c.site, c.tokens), c.result) << c.site << " " << c.tokens[1];
    EXPECT_EQ(boxes.empty() ? "" : OnlyBox(), c.message) << c.site << " " << c.tokens[1];
    if (c.check) c.check(*settings);
  }
}

TEST_F(LaunchTest, CompanyPasswordIsAnEditionSettingAndNeverLogged) {
  // A value other than the default 7316 shows that the parser takes the password from the settings
  // and not from a constant.
  settings->CompanyLoginPassword = "9999";
  ASSERT_EQ(Select(72, Line({{5, "1"}})), 1);
  EXPECT_EQ(settings->pw, "9999");
  EXPECT_EQ(settings->IsLecturer, 1);
  EXPECT_EQ(settings->LaunchMode, 2);

  // The log folder comes from the global settings, not from the object the parser fills: the
  // second half below logs to it with a settings object that was given no folder name. The global
  // site is cleared at the end for the tests that follow.
  TheSettings().SetProgramTitle("Palomet Test");
  std::strcpy(TheSettings().Site.AppFolderName, "PalometTest");
  ASSERT_EQ(Select(50, Line({{4, "hunter2"}})), 1);
  EXPECT_EQ(settings->pw, "hunter2");
  startup->LogLaunchParameters();
  std::string log;
  for (const auto& entry : fs::directory_iterator(documents / "PalometTest" / "Log")) log += ReadAll(entry.path());
  // The password, token 4, leaves an empty place between two commas, so the tokens after it keep
  // their numbers.
  EXPECT_NE(log.find("Parameter : \"/opt/palomet/PLMTMAIN\" Palomet,Mirlan,conf.example,kim,,x,"), std::string::npos)
      << log;
  EXPECT_EQ(log.find("hunter2"), std::string::npos);
  EXPECT_EQ(log.find("9999"), std::string::npos);

  // An edition that reads no line (its sign-in dialog asks) handed the stored
  // password on the line: that token is left out too.
  settings = std::make_unique<GlobalSettings>();
  settings->pw = "s3cret";
  startup = std::make_unique<FakeStartup>(*settings);
  ASSERT_EQ(Select(53, Line({{4, "s3cret"}})), 1);
  startup->LogLaunchParameters();
  log.clear();
  for (const auto& entry : fs::directory_iterator(documents / "PalometTest" / "Log")) log += ReadAll(entry.path());
  EXPECT_EQ(log.find("s3cret"), std::string::npos) << log;
  // The first and the last match are at different places only if the line occurs more than once.
  // Both logging calls write the same text once the password is left out, so this shows that the
  // second call wrote its line too.
  EXPECT_NE(log.rfind("Palomet,Mirlan,conf.example,kim,,x,"), log.find("Palomet,Mirlan,conf.example,kim,,x,")) << log;
  TheSettings().Site.Clear();
}

TEST_F(LaunchTest, ShortLayouts) {
  const struct {
    const char* name;
    int site;
    std::vector<std::string> tokens;
    int result;
    std::string message;
    std::function<void(const GlobalSettings&)> check;
  } cases[] = {
      {"50 keeps the id as given", 50, Line({{3, " kim"}, {4, "pw"}, {5, "Al"}}), 1, "",
       [](const GlobalSettings& s) {
         // Site 50 takes the name untouched: the leading space stays, the letters keep their case,
         // and the next row passes 30 characters.
         EXPECT_EQ(s.id, " kim");
         EXPECT_EQ(s.pw, "pw");
         EXPECT_EQ(s.alias, "Al");
       }},
      {"50 without length test", 50, Line({{3, std::string(30, 'k')}}), 1, "", nullptr},
      {"144 aux value", 144, Line({{7, "6"}}), 1, "",
       [](const GlobalSettings& s) {
         // The aux number comes from token 7 for this site and from token 6 for site 97; site 138
         // gets the same token 6 and leaves AuxMode at 0.
         EXPECT_EQ(s.AuxMode, 1);
         EXPECT_EQ(s.AuxModeValue, 6);
       }},
      {"97 aux value", 97, Line({{6, "3"}}), 1, "", [](const GlobalSettings& s) { EXPECT_EQ(s.AuxModeValue, 3); }},
      {"138 no aux", 138, Line({{6, "3"}}), 1, "", [](const GlobalSettings& s) { EXPECT_EQ(s.AuxMode, 0); }},
      {"104 becomes 74", 104, Line({{6, "4"}}), 1, "",
       [](const GlobalSettings& s) {
         EXPECT_EQ(s.UserType, 4);
         EXPECT_EQ(s.Site.LoginMode, 1);
         EXPECT_EQ(s.GetSiteCode(), 74);
       }},
      {"76 prefixes the company", 76, Line({{3, "kim"}, {5, "1"}, {6, "co"}}), 1, "",
       [](const GlobalSettings& s) {
         // The company is put in front of the name and the result is in capitals, while
         // CompanyCode keeps the case given. The next row shows the order: 22 letters pass the
         // length test although the prefix makes the name 24 long.
         EXPECT_EQ(s.id, "COKIM");
         EXPECT_EQ(s.CompanyCode, "co");
         EXPECT_EQ(s.IsLecturer, 1);
         EXPECT_EQ(s.LaunchMode, 1);
       }},
      {"76 measures before the prefix", 76, Line({{3, std::string(22, 'k')}, {6, "co"}}), 1, "", nullptr},
      {"164 needs a company", 164, Line({{5, ""}}), 0, Missing("Company Code"), nullptr},
      {"164 upper-cases it", 164, Line({{5, "ab"}}), 1, "",
       [](const GlobalSettings& s) {
         EXPECT_EQ(s.CompanyCode, "AB");
         EXPECT_EQ(s.CompanyLogin, 1);
       }},
      {"150 prefix", 150, Line({{3, "kim"}}), 1, "", [](const GlobalSettings& s) { EXPECT_EQ(s.id, "-UC_KIM"); }},
      {"79 user types", 79, Line({{5, "4"}}), 0, Missing("User Type"), nullptr},
      {"79 user type 5", 79, Line({{5, "5"}}), 1, "", [](const GlobalSettings& s) { EXPECT_EQ(s.UserType, 5); }},
      {"66 lecturer", 66, Line({{5, "1"}, {6, "Teacher"}}), 1, "",
       [](const GlobalSettings& s) {
         EXPECT_EQ(s.IsLecturer, 1);
         EXPECT_EQ(s.UserTypeText, "Teacher");
       }},
      {"66 bad type", 66, Line({{5, "2"}}), 0, Missing("User Type"), nullptr},
      {"152 learning skips the room", 152, Line({{5, "learning"}, {7, "a'b"}}), 1, "",
       [](const GlobalSettings& s) {
         // The quote in token 7 would be refused if it were read; in learning mode the room is
         // skipped, so the line passes and the room key stays empty.
         EXPECT_EQ(s.LaunchMode, 1);
         EXPECT_EQ(s.Site.LoginMode, 2);
         EXPECT_EQ(s.RoomKey, "");
       }},
      {"152 seminar owner", 152, Line({{5, "Seminar"}, {7, " KIM "}, {8, "Room"}, {9, "12"}}), 1, "",
       [](const GlobalSettings& s) {
         // The owner is trimmed and compared with the user: " KIM " matches kim, so the user
         // becomes the lecturer.
         EXPECT_EQ(s.RoomKey, "KIM");
         EXPECT_EQ(s.IsLecturer, 1);
         EXPECT_EQ(s.GroupNo, 12);
       }},
      {"152 seminar without owner", 152, Line({{5, "seminar"}, {7, " "}}), 0, Missing("Onwer ID"), nullptr},
      {"122 room range", 122, Line({{6, "1000"}}), 0, Missing("Top Class"), nullptr},
      {"122 negative room", 122, Line({{6, "-1"}}), 0, Missing("Top Class"), nullptr},
      {"122 class", 122, Line({{5, "3"}, {6, "999"}, {7, "CO"}, {8, "R"}}), 1, "",
       [](const GlobalSettings& s) {
         // 999 is the highest room accepted; the two rows above show 1000 and -1 refused with the
         // same text.
         EXPECT_EQ(s.RoomNo, 999);
         EXPECT_EQ(s.MaxUsers, 40);
         EXPECT_EQ(s.CompanyCode, "CO");
         EXPECT_EQ(s.RoomName, "R");
       }},
  };
  for (const auto& c : cases) {
    settings = std::make_unique<GlobalSettings>();
    startup = std::make_unique<FakeStartup>(*settings);
    boxes.clear();
    EXPECT_EQ(Select(c.site, c.tokens), c.result) << c.name;
    EXPECT_EQ(boxes.empty() ? "" : OnlyBox(), c.message) << c.name;
    if (c.check) c.check(*settings);
  }
}


// One parser case: the edition, the tokens from 2 on, the result, the box
// shown (empty: none) and what the settings hold afterwards.
struct ParserCase {
  const char* name;
  int site;
  std::vector<std::string> tokens;
  int result;
  std::string message;
  std::function<void(const GlobalSettings&)> check;
};

class LaunchTableTest : public LaunchTest {
 protected:
  void RunCases(const std::vector<ParserCase>& cases, const std::function<void(GlobalSettings&)>& prepare = nullptr) {
    for (const auto& c : cases) {
      settings = std::make_unique<GlobalSettings>();
      std::strcpy(settings->Site.AppFolderName, "PalometTest");
      // prepare runs before the parser exists and before Select sets the site number, so it can
      // give starting values, but a site number set there would be overwritten.
      if (prepare) prepare(*settings);
      startup = std::make_unique<FakeStartup>(*settings);
      boxes.clear();
      EXPECT_EQ(Select(c.site, c.tokens), c.result) << c.name;
      EXPECT_EQ(boxes.empty() ? "" : OnlyBox(), c.message) << c.name;
      if (c.check) c.check(*settings);
    }
  }
};

// A class-layout line: teacher, room, limit, start, length, record folder,
// company and monitor flag in tokens 5 to 12.
std::vector<std::string> ClassLine(std::initializer_list<std::pair<int, std::string>> changes) {
  // These are tokens 2 to 12, 13 with the fixed ones. The user kim is not the teacher lee, so a
  // row without changes describes somebody who is not the lecturer, with a limit of 3, no record
  // folder, no company and the monitor flag off.
  std::vector<std::string> tokens = {"conf.example", "kim", "Kim", "lee", "Room", "3", "2027-01-01 10:00:00",
                                     "50", "", "", "0"};
  for (const auto& [index, value] : changes) {
    if (static_cast<std::size_t>(index - 2) >= tokens.size()) tokens.resize(static_cast<std::size_t>(index - 1), "");
    tokens[static_cast<std::size_t>(index - 2)] = value;
  }
  return tokens;
}

TEST_F(LaunchTableTest, ClassRoomLayouts) {
  RunCases({
      {"137 limits 2 to 10", 137, ClassLine({{7, "10"}}), 1, "",
       [](const GlobalSettings& s) {
         EXPECT_EQ(s.MaxUsers, 10);
         EXPECT_EQ(s.RoomKey, "LEE");
         EXPECT_EQ(s.IsLecturer, 0);
         EXPECT_EQ(s.GroupNo, 1);
         EXPECT_EQ(s.LectureStartText, "2027-01-01 10:00:00");
         EXPECT_EQ(s.LectureDuration, 50);
         EXPECT_EQ(s.Site.LoginMode, 2);
         EXPECT_EQ(s.UserType, 0);
       }},
      {"137 limit 11", 137, ClassLine({{7, "11"}}), 0, Missing("Max User : 11"), nullptr},
      {"137 empty teacher", 137, ClassLine({{5, "  "}}), 0, Missing("Top Class"), nullptr},
      {"137 quote in the teacher", 137, ClassLine({{5, "le'e"}}), 0, kSpecial, nullptr},
      {"137 lecturer by id", 137, ClassLine({{5, "KIM"}}), 1, "",
       [](const GlobalSettings& s) {
         EXPECT_EQ(s.IsLecturer, 1);
         EXPECT_EQ(s.UserType, 1);
       }},
      {"137 monitor flag", 137, ClassLine({{12, "1"}}), 1, "",
       [](const GlobalSettings& s) {
         EXPECT_EQ(s.UserType, 4);
         EXPECT_EQ(s.Site.LoginMode, 1);
       }},
      {"132 six stored as seven", 132, ClassLine({{7, "6"}}), 1, "",
       [](const GlobalSettings& s) { EXPECT_EQ(s.MaxUsers, 7); }},
      {"132 four refused", 132, ClassLine({{7, "4"}}), 0, Missing("Max User : 4"), nullptr},
      {"132 own room", 132, ClassLine({{12, "2"}}), 1, "",
       [](const GlobalSettings& s) {
         // With role 2 the room is built from the user's own name behind _SS-, so the teacher lee
         // in token 5 plays no part.
         EXPECT_EQ(s.RoomKey, "_SS-KIM");
         EXPECT_EQ(s.OwnRoomKey, 1);
         EXPECT_EQ(s.UserType, 0);
         EXPECT_EQ(s.GroupNo, 999);
       }},
      {"132 supporter", 132, ClassLine({{12, "3"}}), 1, "",
       [](const GlobalSettings& s) {
         EXPECT_EQ(s.UserType, 3);
         EXPECT_EQ(s.Site.LoginMode, 1);
       }},
      {"132 bad role", 132, ClassLine({{12, "5"}}), 0, Missing("User Type"), nullptr},
      {"63 keeps the case", 63, ClassLine({{3, "kim"}, {5, "lee"}, {11, "C"}}), 1, "",
       [](const GlobalSettings& s) {
         EXPECT_EQ(s.id, "kim");
         EXPECT_EQ(s.RoomKey, "lee");
         // A one-letter company counts as none here: no company login and group 999. The row below
         // has CO and gets the login and group 0.
         EXPECT_EQ(s.GroupNo, 999);
         EXPECT_EQ(s.CompanyLogin, 0);
       }},
      {"63 company", 63, ClassLine({{11, "CO"}}), 1, "",
       [](const GlobalSettings& s) {
         EXPECT_EQ(s.CompanyCode, "CO");
         EXPECT_EQ(s.CompanyLogin, 1);
         EXPECT_EQ(s.GroupNo, 0);
       }},
      {"96 silent without company", 96, ClassLine({{11, ""}}), 0, "", nullptr},
      {"96 monitor", 96, ClassLine({{11, "CO"}, {12, "4"}}), 1, "",
       [](const GlobalSettings& s) { EXPECT_EQ(s.UserType, 4); }},
      {"105 limits", 105, ClassLine({{7, "17"}}), 1, "", [](const GlobalSettings& s) { EXPECT_EQ(s.GroupNo, 1); }},
      {"106 no password", 106, ClassLine({{8, "1"}}), 1, "",
       [](const GlobalSettings& s) {
         EXPECT_EQ(s.pw, "");
         EXPECT_EQ(s.UserType, 4);
         EXPECT_EQ(s.CompanyLogin, 0);
       }},
      {"69 learning", 69, ClassLine({{4, ""}, {7, "LEARNING"}}), 1, "",
       [](const GlobalSettings& s) {
         EXPECT_EQ(s.alias, "KIM");
         EXPECT_EQ(s.LaunchMode, 1);
         EXPECT_EQ(s.MaxUsers, 5);
       }},
      {"71 texts", 71, ClassLine({{3, "kim"}, {5, "lee"}, {8, "5"}, {9, "start"}, {10, "40"}}), 1, "",
       [](const GlobalSettings& s) {
         EXPECT_EQ(s.ClassIdText, "kim");
         EXPECT_EQ(s.ClassNoText, "lee");
         // This layout has the limit, start and length one token later than site 137, in 8, 9 and
         // 10, which is why the row overrides all three.
         EXPECT_EQ(s.MaxUsers, 5);
         EXPECT_EQ(s.LectureStartText, "start");
         EXPECT_EQ(s.LectureDuration, 40);
       }},
      {"111 quote in the room key", 111, ClassLine({{5, "a'b"}, {8, "3"}}), 0, kSpecial, nullptr},
      {"111 company room key", 111, ClassLine({{5, " r1 "}, {8, "5"}, {11, "C"}}), 1, "",
       [](const GlobalSettings& s) {
         // The key joins the company C and the trimmed room r1 in capitals. A single letter is
         // enough for a company login here, unlike at site 63, and the length is 30 although token
         // 9 says 50.
         EXPECT_EQ(s.CompanyRoomKey, "CR1");
         EXPECT_EQ(s.LectureDuration, 30);
         EXPECT_EQ(s.CompanyLogin, 1);
       }},
      {"112 seminar", 112, ClassLine({{11, "CO"}}), 1, "",
       [](const GlobalSettings& s) {
         EXPECT_EQ(s.MaxUsers, 40);
         EXPECT_EQ(s.LaunchMode, 2);
       }},
      {"118 lecturer takes the room key", 118, ClassLine({{5, "abc"}, {10, "1"}}), 1, "",
       [](const GlobalSettings& s) {
         EXPECT_EQ(s.RoomKey, "QPZABC");
         EXPECT_EQ(s.id, "QPZABC");
         EXPECT_EQ(s.UserType, 1);
       }},
      {"143 prefixed account", 143, ClassLine({{7, "7"}, {10, "2"}, {11, "CO"}, {12, "0"}}), 1, "",
       [](const GlobalSettings& s) {
         // CF goes in front of the name but behind the company code: kim becomes CFKIM and CO
         // becomes COCF.
         EXPECT_EQ(s.id, "CFKIM");
         EXPECT_EQ(s.CompanyCode, "COCF");
         EXPECT_EQ(s.UserType, 1);
         EXPECT_EQ(s.LaunchMode, 1);
         EXPECT_EQ(s.Site.LoginMode, 1);
         EXPECT_EQ(s.PrefixedAccount, 1);
       }},
      {"143 without company", 143, ClassLine({{11, "C"}}), 0, Missing("Company Code"), nullptr},
      {"149 no quote test", 149, ClassLine({{4, "a'b"}, {11, "CO"}}), 1, "", nullptr},
      {"142 room name from the teacher", 142, ClassLine({{5, "kim"}, {6, " "}, {11, "CO"}}), 1, "",
       [](const GlobalSettings& s) {
         // Token 6 holds only a space, so the teacher's key serves as the room name.
         EXPECT_EQ(s.RoomName, "KIM");
         EXPECT_EQ(s.IsLecturer, 1);
         EXPECT_EQ(s.UserType, 1);
       }},
      {"160 type 2 turns 42 into 41", 160, ClassLine({{4, "a'b"}, {7, "42"}, {9, "10"}, {12, "2"}}), 1, "",
       [](const GlobalSettings& s) {
         // Type 2 lets the quoted alias pass, which the next row refuses for type 1, and stores 41
         // for a limit of 42.
         EXPECT_EQ(s.MaxUsers, 41);
         EXPECT_EQ(s.LaunchMode, 0);
         EXPECT_EQ(s.ClassInterval, 30);
       }},
      {"160 type 1 tests quotes", 160, ClassLine({{4, "a'b"}, {7, "3"}, {12, "1"}}), 0, kSpecial, nullptr},
      {"160 type 3", 160, ClassLine({{7, "39"}, {12, "3"}}), 0, Missing("Max User : 39"), nullptr},
      {"160 bad type", 160, ClassLine({{7, "3"}, {12, "4"}}), 0, Missing("Conference Type"), nullptr},
      {"163 type 2 sizes", 163, ClassLine({{7, "13"}, {11, "2"}}), 1, "",
       [](const GlobalSettings& s) { EXPECT_EQ(s.GroupNo, 2); }},
      {"52 group 0 accepted", 52, ClassLine({{5, "0"}, {6, "5"}, {7, "lee"}, {11, "seminar"}}), 1, "",
       [](const GlobalSettings& s) {
         EXPECT_EQ(s.GetSiteCode(), 93);
         EXPECT_EQ(s.MaxUsers, 40);
         EXPECT_EQ(s.LaunchMode, 2);
       }},
      {"52 group 1000", 52, ClassLine({{5, "1000"}, {7, "lee"}}), 0, Missing("Top Class"), nullptr},
      {"59 group 0", 59, ClassLine({{6, "0"}, {7, "1"}}), 0, Missing("Top Class"), nullptr},
      {"59 group replaced", 59, ClassLine({{5, "pw"}, {6, "3"}, {7, "4"}, {9, "8"}}), 1, "",
       [](const GlobalSettings& s) {
         // Token 9 wins over token 6: the group is 8 and not 3.
         EXPECT_EQ(s.GroupNo, 8);
         EXPECT_EQ(s.RoomNo, 4);
         EXPECT_EQ(s.pw, "pw");
       }},
      {"136 group number shown", 136, ClassLine({{5, "1000"}}), 0, Missing("Group(Top) No : 1000"), nullptr},
      {"136 class number shown", 136, ClassLine({{5, "1"}, {6, "-2"}}), 0, Missing("Class(Sub) No : -2"), nullptr},
      {"136 owner size", 136, ClassLine({{5, "1"}, {6, "1"}, {7, std::string(23, 'o')}, {8, "2"}}), 0,
       Missing("OwnerID Size"), nullptr},
      {"136 short line silent", 136, {"conf.example"}, 0, "", nullptr},
  });
}

TEST_F(LaunchTableTest, ClassLayoutsWithRecordingAndTwoWays) {
  RunCases({
      {"65 lecturer swaps keys", 65, ClassLine({{10, ""}, {11, "1"}, {12, ""}}), 1, "",
       [](const GlobalSettings& s) {
         EXPECT_EQ(s.RoomKey2, "lee");
         EXPECT_EQ(s.RoomKey, "kim");
         EXPECT_EQ(s.IsLecturer, 1);
         // Only the last 18 characters are compared, the length of PalometTest\Record, since the
         // part before them depends on the temporary home.
         EXPECT_EQ(s.RecFileFolder.substr(s.RecFileFolder.size() - 18), "PalometTest\\Record");
         EXPECT_EQ(s.GetSiteCode(), 63);
         EXPECT_EQ(s.OriginalSiteCode, -1);
       }},
      {"65 fails", 65, ClassLine({{7, "4"}, {12, ""}}), 0, Missing("Max User : 4"),
       [](const GlobalSettings& s) {
         // A refusal does not undo what was set before it: edition flag A and recording are
         // already on, although recording starts at 0 in this table. The site number still is 65,
         // because it becomes 63 only when the line is accepted.
         EXPECT_EQ(s.EditionFlagA, 1);
         EXPECT_EQ(s.EditionFlagB, 0);
         EXPECT_EQ(s.RecordEnabled, 1);
         EXPECT_EQ(s.GetSiteCode(), 65);
       }},
      {"146 class type", 146, ClassLine({{10, "1"}, {11, "CO"}}), 1, "",
       [](const GlobalSettings& s) {
         EXPECT_EQ(s.GetSiteCode(), 63);
         EXPECT_EQ(s.OriginalSiteCode, 146);
         EXPECT_EQ(s.RoomKey, "lee");
         EXPECT_EQ(s.CompanyCode, "CO");
       }},
      {"146 short type", 146, ClassLine({{5, "learning"}, {6, "AB"}, {10, "3"}}), 1, "",
       [](const GlobalSettings& s) {
         // Token 10 decides how the rest is read: with 1 the line is a class and the site becomes
         // 63; with 3, tokens 5 and 6 are mode and company and the site becomes 56.
         EXPECT_EQ(s.GetSiteCode(), 56);
         EXPECT_EQ(s.LaunchMode, 1);
         EXPECT_EQ(s.CompanyCode, "AB");
       }},
      {"146 bad type", 146, ClassLine({{10, "0"}}), 0, Missing("Conference Type"), nullptr},
      {"166 type 1", 166, ClassLine({{3, "kim"}, {5, "1"}, {9, "My Title"}}), 1, "",
       [](const GlobalSettings& s) {
         EXPECT_EQ(s.GetSiteCode(), 56);
         EXPECT_EQ(s.LaunchMode, 0);
         EXPECT_EQ(s.id, "KIM");
         EXPECT_EQ(s.GetProgramTitle(), "My Title");
         EXPECT_EQ(s.OriginalSiteCode, -1);
       }},
      {"166 class", 166, ClassLine({{5, "0"}, {6, "kim"}, {8, "3"}, {9, "ab"}}), 1, "",
       [](const GlobalSettings& s) {
         EXPECT_EQ(s.GetSiteCode(), 63);
         EXPECT_EQ(s.LaunchMode, 1);
         EXPECT_EQ(s.IsLecturer, 1);
         // The line brings no start time in this form, so the text is made while parsing; the test
         // can compare only its shape, digits with slashes and colons in fixed places.
         EXPECT_TRUE(std::regex_match(s.LectureStartText, std::regex(R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d)")));
         EXPECT_EQ(s.GetProgramTitle(), "");  // two characters: not taken
       }},
  },
           [](GlobalSettings& s) { s.RecordEnabled = 0; });
}

TEST_F(LaunchTableTest, RoleCodedLayouts) {
  // Tokens: 5 class/teacher, 6 room, 7 limit, 8 role, 9 mode, 10 class number, 11 seminar size, 12 extra.
  auto line74 = [](const char* role, const char* mode, const char* number, const char* size) {
    // Eleven tokens after the two fixed ones give the 13 that site 98 asks for. The limit stays 5
    // in these rows; what varies is role, mode, class number and size.
    return std::vector<std::string>{"conf.example", "kim", "Kim", "lee", "Room", "5", role, mode, number, size, "ex"};
  };
  RunCases({
      {"74 monitor", 74, line74("4", "seminar", "0", "0"), 1, "",
       [](const GlobalSettings& s) {
         // Role 4 puts the mode word and the class number aside: seminar still gives launch mode
         // 1, and class 0 passes, while role 0 is refused for it further down.
         EXPECT_EQ(s.LaunchMode, 1);
         EXPECT_EQ(s.GroupNo, 999);
         EXPECT_EQ(s.Site.LoginMode, 1);
       }},
      {"74 class 401", 74, line74("0", "Seminar", "401", "41"), 1, "",
       [](const GlobalSettings& s) {
         // Class numbers above 400 start again at 1: 401 gives room 1, 400 stays 400, and 800
         // gives 1 rather than 0. A seminar size of 41 ends as 40.
         EXPECT_EQ(s.RoomNo, 1);
         EXPECT_EQ(s.GroupNo, 851);
         EXPECT_EQ(s.SeminarMaxUsers, 40);
       }},
      {"74 class 400", 74, line74("0", "seminar", "400", "12"), 1, "",
       [](const GlobalSettings& s) {
         EXPECT_EQ(s.RoomNo, 400);
         EXPECT_EQ(s.SeminarMaxUsers, 12);
       }},
      {"74 class 800", 74, line74("0", "seminar", "800", "0"), 1, "",
       [](const GlobalSettings& s) { EXPECT_EQ(s.RoomNo, 1); }},
      {"74 class 0", 74, line74("0", "seminar", "0", "5"), 0, Missing("Class No : 0"), nullptr},
      {"74 other mode", 74, line74("1", "other", "0", "5"), 1, "",
       [](const GlobalSettings& s) {
         EXPECT_EQ(s.EditionFlagA, 0);
         EXPECT_EQ(s.Site.LoginMode, 1);
         EXPECT_EQ(s.IsLecturer, 1);
       }},
      {"74 bad role", 74, line74("2", "seminar", "1", "5"), 0, Missing("User Type"), nullptr},
      {"98 class 1234", 98, line74("1", "seminar", "1234", "5"), 1, "",
       [](const GlobalSettings& s) {
         // Here the numbers start again after each thousand: 1234 gives 234, and 1000 gives 1
         // rather than 0. The site becomes 74 for this role, but stays 98 for role 4.
         EXPECT_EQ(s.RoomNo, 234);
         EXPECT_EQ(s.GetSiteCode(), 74);
         EXPECT_EQ(s.ClassExtraText, "ex");
       }},
      {"98 learning reads the class", 98, line74("0", "learning", "1000", "5"), 1, "",
       [](const GlobalSettings& s) { EXPECT_EQ(s.RoomNo, 1); }},
      {"98 monitor stays", 98, line74("4", "seminar", "1", "5"), 1, "",
       [](const GlobalSettings& s) { EXPECT_EQ(s.GetSiteCode(), 98); }},
      {"98 needs 13 tokens", 98, Line({}, 12), 0, kMissing, nullptr},
      {"110 becomes 74", 110, line74("1", "x", "12", "5"), 1, "",
       [](const GlobalSettings& s) {
         EXPECT_EQ(s.GetSiteCode(), 74);
         EXPECT_EQ(s.OriginalSiteCode, 110);
         EXPECT_EQ(s.RoomNo, 12);
         EXPECT_EQ(s.CompanyLogin, 1);
       }},
      {"107 company prefixes", 107, line74("1", "", "", "CO"), 1, "",
       [](const GlobalSettings& s) {
         EXPECT_EQ(s.id, "COKIM");
         EXPECT_EQ(s.RoomKey, "COLEE");
         EXPECT_EQ(s.IsLecturer, 1);
         EXPECT_EQ(s.CompanyLogin, 1);
       }},
      {"78 guest role", 78, Line({{5, "lee"}, {6, " Room "}, {7, "2"}}), 1, "",
       [](const GlobalSettings& s) {
         EXPECT_EQ(s.UserType, 2);
         EXPECT_EQ(s.Site.LoginMode, 1);
         EXPECT_EQ(s.MaxUsers, 2);
         EXPECT_EQ(s.RoomName, "Room");
       }},
      {"78 negative role", 78, Line({{5, "lee"}, {7, "-1"}}), 0, Missing("User Type"), nullptr},
      {"78 quote in the room", 78, Line({{5, "lee"}, {6, "R\"1"}, {7, "0"}}), 0, kSpecial, nullptr},
      {"85 role 2 refused", 85, Line({{5, "lee"}, {7, "2"}}), 0, Missing("User Type"), nullptr},
      {"85 five seats", 85, Line({{5, "lee"}, {7, "1"}}), 1, "",
       [](const GlobalSettings& s) { EXPECT_EQ(s.MaxUsers, 5); }},
      {"92 teacher test mode", 92, Line({{3, "Teacher"}, {5, "lee"}, {7, "1"}, {9, "3"}}), 1, "",
       [](const GlobalSettings& s) {
         // Test mode is on for the user name Teacher here and for the word TEST in token 10 in the
         // next row.
         EXPECT_EQ(s.TestMode, 1);
         EXPECT_EQ(s.MaxUsers, 3);
         EXPECT_EQ(s.DocumentOption, 1);
       }},
      {"92 test word", 92, Line({{5, "lee"}, {7, "0"}, {9, "5"}, {10, "TEST"}}), 1, "",
       [](const GlobalSettings& s) { EXPECT_EQ(s.TestMode, 1); }},
      {"88 alternative type", 88, Line({{5, "lee"}, {6, "5"}}), 0, Missing("User Type"), nullptr},
      {"86 short alias", 86, Line({{5, "K"}, {7, "1"}, {10, "3"}, {11, "1"}}), 1, "",
       [](const GlobalSettings& s) {
         EXPECT_EQ(s.alias, "KIM");
         EXPECT_EQ(s.RoomKey, "KIM");
         EXPECT_EQ(s.MaxUsers, 3);
       }},
      {"75 lecturer", 75, Line({{5, "t"}, {6, "lee"}, {7, "co"}, {8, "secret"}}), 1, "",
       [](const GlobalSettings& s) {
         EXPECT_EQ(s.UserType, 1);
         EXPECT_EQ(s.id, "COKIM");
         EXPECT_EQ(s.RoomKey, "COLEE");
         EXPECT_EQ(s.pw, "secret");
       }},
      {"75 bad role", 75, Line({{5, "X"}, {6, "lee"}}), 0, Missing("User Type"), nullptr},
      {"75 no teacher", 75, Line({{5, "T"}, {6, ""}}), 0, Missing("TeacherID"), nullptr},
      {"109 owner", 109, Line({{7, "oh"}, {8, "7"}}), 1, "",
       [](const GlobalSettings& s) {
         EXPECT_EQ(s.UserType, 1);
         EXPECT_EQ(s.RoomKey, "kim");
       }},
      {"109 guest", 109, Line({{7, "Guest"}, {8, "40"}}), 1, "",
       [](const GlobalSettings& s) { EXPECT_EQ(s.UserType, 0); }},
      {"109 empty role", 109, Line({{7, ""}, {8, "7"}}), 0, Missing("User Type"), nullptr},
      {"90 one-letter company", 90, Line({{7, "lee"}, {9, "8"}, {11, "C"}}), 0, kCompany, nullptr},
      {"90 company", 90, Line({{7, "lee"}, {9, "8"}, {10, "watch"}, {11, "co"}}), 1, "",
       [](const GlobalSettings& s) {
         // This site requires a company of two letters; the single C above is refused with its own
         // text instead of the general one.
         EXPECT_EQ(s.id, "COKIM");
         EXPECT_EQ(s.LaunchMode, 0);
         EXPECT_EQ(s.MonitorMode, 1);
       }},
      {"108 empty id accepted", 108, Line({{3, "7"}, {4, ""}, {9, "2"}, {10, "0"}}), 1, "",
       [](const GlobalSettings& s) {
         EXPECT_EQ(s.CourseNo, 7);
         EXPECT_EQ(s.CourseFlag, 1);
         EXPECT_EQ(s.CompanyCode, "VORN");
       }},
  });
}

std::vector<std::string> Line87(const char* role, const char* mode) {
  // The tokens are 2 to 12 again, with token 7 empty, so 13 in all. 12 would be enough, since the
  // short row without a company is refused for the company and not for the count, while 11 are too
  // few.
  return {"conf.example", "kim", "Kim", role, "p1", "", "3", "contents", "Room", "CO", mode};
}

TEST_F(LaunchTableTest, ParticipantLayout) {
  RunCases({
      {"87 room mode", 87, Line87("1", "ROOM"), 1, "",
       [](const GlobalSettings& s) {
         // The word ROOM leaves the user alone: no company prefix, no capitals and the old
         // password. The participant form below prefixes both names and uses the company password.
         EXPECT_EQ(s.GetSiteCode(), 94);
         EXPECT_EQ(s.id, "kim");
         EXPECT_EQ(s.pw, "keep");
         EXPECT_EQ(s.RoomKey, "kim");
         EXPECT_EQ(s.LectureDuration, 30);
       }},
      {"87 participant mode", 87, Line87("0", ""), 1, "",
       [](const GlobalSettings& s) {
         EXPECT_EQ(s.id, "COKIM");
         EXPECT_EQ(s.ParticipantId, "COP1");
         EXPECT_EQ(s.ParticipantAlias, "p1");
         EXPECT_EQ(s.RoomKey, "COP1");
         EXPECT_EQ(s.pw, "7316");
       }},
      {"87 role 2", 87, Line87("2", "room"), 0, Missing("User Type"), nullptr},
      {"87 no company", 87, {"conf.example", "kim", "Kim", "0", "p1", "", "3", "c", "Room", ""}, 0, kCompany, nullptr},
      {"87 eleven tokens", 87, Line({}), 0, kMissing, nullptr},
  },
           [](GlobalSettings& s) { s.pw = "keep"; });
}

TEST_F(LaunchTableTest, SelectionSetsTheEditionFlags) {
  RunCases({
      {"47 reads nothing", 47, {}, 1, "", [](const GlobalSettings& s) { EXPECT_EQ(s.EditionFlagA, 0); }},
      {"200 reads nothing", 200, {}, 1, "", nullptr},
      {"45 fixed room", 45, {}, 1, "",
       [](const GlobalSettings& s) {
         EXPECT_EQ(s.MaxUsers, 2);
         EXPECT_EQ(s.GroupNo, 1);
         EXPECT_EQ(s.EditionFlagB, 1);
       }},
      {"56 with prefix reads nothing", 56, {}, 1, "", nullptr},
      {"146 with prefix reads nothing", 146, {}, 1, "", nullptr},
      {"119 replaced", 119, {}, 1, "",
       [](const GlobalSettings& s) {
         EXPECT_EQ(s.GetSiteCode(), 81);
         EXPECT_EQ(s.OriginalSiteCode, 119);
       }},
      {"125", 125, {}, 1, "",
       [](const GlobalSettings& s) {
         EXPECT_EQ(s.LaunchMode, 1);
         EXPECT_EQ(s.Site.LoginMode, 1);
         EXPECT_EQ(s.EditionFlagA, 1);
         EXPECT_EQ(s.DocumentOption, 0);
       }},
      {"153", 153, {}, 1, "",
       [](const GlobalSettings& s) {
         EXPECT_EQ(s.CompanyCode, "RUVTA");
         EXPECT_EQ(s.LoginModeLetter, "M");
       }},
      {"117 Q", 117, {}, 1, "",
       [](const GlobalSettings& s) {
         EXPECT_EQ(s.EditionFlagD, 1);
         EXPECT_EQ(s.DocumentOption, 0);
       }},
      {"152 seminar keeps the number", 152, Line({{5, "seminar"}, {7, "lee"}}), 1, "",
       [](const GlobalSettings& s) {
         // The site number changes to 56 only in learning mode, so the original number is kept
         // just there; in the seminar row it stays -1.
         EXPECT_EQ(s.GetSiteCode(), 152);
         EXPECT_EQ(s.OriginalSiteCode, -1);
       }},
      {"152 learning becomes 56", 152, Line({{5, "learning"}}), 1, "",
       [](const GlobalSettings& s) {
         EXPECT_EQ(s.GetSiteCode(), 56);
         EXPECT_EQ(s.OriginalSiteCode, 152);
       }},
      {"148 after 132", 148, ClassLine({{5, "KIM"}}), 1, "",
       [](const GlobalSettings& s) {
         EXPECT_EQ(s.GetSiteCode(), 143);
         EXPECT_EQ(s.AuxMode, 1);
         EXPECT_EQ(s.PrefixedAccount, 1);
         EXPECT_EQ(s.Site.LoginMode, 1);
       }},
      {"157 becomes 128", 157, Line({}), 1, "",
       [](const GlobalSettings& s) {
         EXPECT_EQ(s.GetSiteCode(), 128);
         EXPECT_EQ(s.CompanyCode, "ORVEK");
       }},
  },
           [](GlobalSettings& s) {
             // Switched on for the whole table because 56 and 146 depend on it: with it, they
             // accept a line without tokens; without it, 146 reads its class type in the table
             // further up.
             s.Site.UseUserIdPrefix = 1;
           });
}

TEST_F(LaunchTest, CompanyServerConfiguration) {
  fs::create_directories(programFolder / "config");
  // Server 0 has no proxy port and is passed over, so the first lookup goes to server 1. It fails,
  // the second answer is TRUE, and the search ends with c.example.
  WriteAll(programFolder / "config" / "comserverinfo.ini",
           "[Server Info]\nusecomserverinfo=1\nserverip0=a.example\nmainserverport0=7001\n"
           "serverip1=b.example\nmainserverport1=7002\nproxyserverport1=7102\n"
           "serverip2=c.example\nmainserverport2=7003\nproxyserverport2=7103\n");
  startup->answers = {FALSE, TRUE};
  EXPECT_EQ(Select(128, {}), 1);
  ASSERT_EQ(startup->lookups.size(), 2u);
  EXPECT_EQ(startup->lookups[0].address, "b.example");
  EXPECT_EQ(startup->lookups[0].port, 7002);
  EXPECT_EQ(startup->lookups[1].address, "c.example");
  EXPECT_EQ(startup->lookups[1].code, "ORVEK");

  // Not in use: one lookup on the edition's own server.
  WriteAll(programFolder / "config" / "comserverinfo.ini", "[Server Info]\nusecomserverinfo=0\n");
  settings->ServerAddress = "own.example";
  settings->Site.ServerPort = 0;
  // The fake picks its answer by the size of lookups; without clearing it, the next call would be
  // the third and run past the list.
  startup->lookups.clear();
  startup->answers = {FALSE};
  EXPECT_EQ(Select(129, {}), 0);
  ASSERT_EQ(startup->lookups.size(), 1u);
  EXPECT_EQ(startup->lookups[0].address, "own.example");
  EXPECT_EQ(startup->lookups[0].port, 7084);
  EXPECT_EQ(OnlyBox(), Missing("Company Server Info"));
}

}  // namespace
