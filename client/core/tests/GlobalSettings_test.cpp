/*
 * Checks how GlobalSettings reads and writes its INI file, and the values and page addresses an
 * object holds without one. Most tests put a file in a temporary home, let one object load it and
 * look at the fields; those about saving then read the file again as text or through a second
 * object. Because an object also writes when it is destroyed, the scopes decide which write the
 * next reader sees. Passwords go through the same path but are stored in a protected form.
 */
#include "GlobalSettings.h"

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "ServerOptions.h"
#include "test_env.h"

namespace {

namespace fs = std::filesystem;

class SettingsFileTest : public TempHome {
 protected:
  fs::path IniFile() const { return localData / "PalometTest" / "Config" / "PLMT.ini"; }

  // Settings of the test edition; GlobalSettings writes its file again when
  // destroyed, so each test keeps its objects inside its own body.
  static void UseEdition(GlobalSettings& settings) { std::strcpy(settings.Site.AppFolderName, "PalometTest"); }

  void WriteIni(const std::string& body) { WriteAll(IniFile(), "[info]\n" + body); }
  // Writes `password` through the settings, as the program saves it.
  void SavePassword(const std::string& password) {
    fs::create_directories(IniFile().parent_path());
    GlobalSettings settings;
    UseEdition(settings);
    settings.LoadIni();
    settings.pw = password;
    settings.SaveIni();
  }

  // Keys of the file in the order they stand.
  std::vector<std::string> Keys() const {
    std::vector<std::string> keys;
    std::istringstream in(ReadAll(IniFile()));
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const auto eq = line.find('=');
      // Only the first '=' splits the line, so one inside a value does no harm, and the [info]
      // line has none and is skipped.
      if (eq != std::string::npos) keys.push_back(line.substr(0, eq));
    }
    return keys;
  }

  std::string Value(const char* key) const {
    std::istringstream in(ReadAll(IniFile()));
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // The key has to stand at the start of the line: looking for "pw=" anywhere would also find
      // it in "rspw=". A key that is absent gives "<missing>", which differs from the empty text
      // of a key without a value.
      if (line.rfind(std::string(key) + "=", 0) == 0) return line.substr(std::strlen(key) + 1);
    }
    return "<missing>";
  }
};

TEST_F(SettingsFileTest, MissingFileGivesTheDefaultsAndTheWriterCreatesItInOrder) {
  {
    GlobalSettings settings;
    UseEdition(settings);
    settings.LoadIni();
    EXPECT_EQ(settings.fps, 5);
    EXPECT_EQ(settings.camindex, -1);
    EXPECT_EQ(settings.capstopappshare, 1);
    EXPECT_EQ(settings.codecvideocr, "DivX ;-) MPEG-4 Fast-Motion");
    EXPECT_EQ(settings.codecaudiocr, "GSM 6.10");
    EXPECT_EQ(settings.savefolderss, documents.string() + "\\PalometTest\\Snapshoot");
    EXPECT_EQ(settings.savefoldercr, documents.string() + "\\PalometTest\\camrec");
    EXPECT_EQ(settings.RecFileFolder, documents.string() + "\\PalometTest\\Record");
    EXPECT_EQ(settings.downloadfolder, documents.string());
    EXPECT_EQ(settings.MeasurementProgramTitle, "PoliIdentify Software Desktop / Laptop Edition");
    fs::create_directories(IniFile().parent_path());
    settings.SaveIni();
  }
  const std::vector<std::string> expected = {
      "id", "pw", "alias", "savefolderss", "savefoldercr", "codecvideocr", "codecaudiocr", "downloadfolder",
      "buyerid", "autologin", "camindex", "camwidth", "camheight", "fps", "micvol", "spkvol", "popupblock",
      "camwidthcr", "camheightcr", "opendownloadfolder", "opendownloadfile", "capstopappshare", "colorappshare",
      "rdtype", "GISAutoRun", "pptauto", "hwpauto", "docautosize", "doctojpeg", "docjpegQuality", "docdownhttp",
      "videocapture", "videopreview", "VACLevel", "RTCMirrorDriver", "RTCResolution", "RTCFPS", "RTCUseSmoothView",
      "RTCNeedUpdateConfig", "UseDocPreview", "RecFileAutoSave", "RecFileFolder", "RecordFPS", "RecordCodec",
      "RecordQuality", "RecordCodecType", "RecordCodecHandle", "RecordCodecName", "RecordCursor", "AudioAGCFunc",
      "AudioDeviceIDIn", "AudioDeviceIDOut", "AutoAVCheck", "UpdatedVprinst20090827", "moveduringrecord",
      "recordmethod", "avcheckmethod", "usecamcontrol", "orvekusertype", "RecordFileServerIP", "RecordServerFolder",
      "saveuserid", "saveuserpassword", "installedrunex", "installedrunorvek", "hiderecwmessage",
      "needcliplauncher2", "vrchromakeyvalue", "rspw"};
  EXPECT_EQ(Keys(), expected);
  EXPECT_EQ(Value("RecordCodecType"), "1667524982");
  EXPECT_EQ(Value("RecordCodecHandle"), "861292868");
  EXPECT_EQ(Value("AudioDeviceIDIn"), "-1");
}

// The limits belong to the range: fps keeps 1 and 30, while 0 and 31 give 5, not the nearest
// limit. An empty value counts as absent, so capstopappshare= gives 1 although capstopappshare=0
// gives 0.
TEST_F(SettingsFileTest, ValuesOutsideTheirRangeReadAsTheDefault) {
  const struct {
    const char* line;
    int GlobalSettings::*field;
    int expected;
  } cases[] = {
      {"fps=0", &GlobalSettings::fps, 5},
      {"fps=31", &GlobalSettings::fps, 5},
      {"fps=30", &GlobalSettings::fps, 30},
      {"fps=1", &GlobalSettings::fps, 1},
      {"camwidthcr=1281", &GlobalSettings::camwidthcr, 320},
      {"camwidthcr=159", &GlobalSettings::camwidthcr, 320},
      {"camwidthcr=1280", &GlobalSettings::camwidthcr, 1280},
      {"camheightcr=119", &GlobalSettings::camheightcr, 240},
      {"camheightcr=721", &GlobalSettings::camheightcr, 240},
      {"camheightcr=720", &GlobalSettings::camheightcr, 720},
      {"videocapture=3", &GlobalSettings::videocapture, 0},
      {"videocapture=-1", &GlobalSettings::videocapture, 0},
      {"videocapture=2", &GlobalSettings::videocapture, 2},
      {"orvekusertype=5", &GlobalSettings::orvekusertype, 0},
      {"orvekusertype=4", &GlobalSettings::orvekusertype, 4},
      {"capstopappshare=0", &GlobalSettings::capstopappshare, 0},
      {"capstopappshare=", &GlobalSettings::capstopappshare, 1},
      {"micvol=abc", &GlobalSettings::micvol, 0},
      {"camindex=-1", &GlobalSettings::camindex, -1},
  };
  for (const auto& c : cases) {
    WriteIni(std::string(c.line) + "\n");
    GlobalSettings settings;
    UseEdition(settings);
    settings.LoadIni();
    // c.field is a pointer to a member, and .* applies it to this object; c.field binds first, so
    // no parentheses are needed.
    EXPECT_EQ(settings.*c.field, c.expected) << c.line;
    // Loading also fills videocaptureAtStart, and it gets the corrected value: for videocapture=3
    // both are 0.
    if (c.field == &GlobalSettings::videocapture) {
      EXPECT_EQ(settings.videocaptureAtStart, c.expected) << c.line;
    }
  }
}

// capstopappshare is given as 0 because its default is 1: a value lost on the way would show up as
// 1 in the second object.
TEST_F(SettingsFileTest, EmptyValueKeepsTheDefaultAndKeptValuesSurviveARun) {
  WriteIni("alias=\ncodecaudiocr=\ncapstopappshare=0\nrdtype=1\nid=kim\n");
  {
    GlobalSettings settings;
    UseEdition(settings);
    settings.LoadIni();
    EXPECT_EQ(settings.alias, "");
    EXPECT_EQ(settings.codecaudiocr, "GSM 6.10");
    EXPECT_EQ(settings.capstopappshare, 0);
    // These two texts follow from rdtype=1 in the file; without a file the title is the other one,
    // checked in the first test.
    EXPECT_EQ(settings.MeasurementProgramPath, "C:\\Program Files\\ICx Radiation\\Interceptor\\interceptorTMSync.exe");
    EXPECT_EQ(settings.MeasurementProgramTitle, "interceptorTM sync, ICx Radiation");
  }  // written back when destroyed
  GlobalSettings next;
  UseEdition(next);
  next.LoadIni();
  EXPECT_EQ(next.capstopappshare, 0);
  EXPECT_EQ(next.id, "kim");
  EXPECT_EQ(next.codecaudiocr, "GSM 6.10");
}

TEST_F(SettingsFileTest, LongTextValuesArriveCutAt259Characters) {
  WriteIni("buyerid=" + std::string(300, 'b') + "\n");
  GlobalSettings settings;
  UseEdition(settings);
  settings.LoadIni();
  // The first 259 of the 300 characters stay and the other 41 are dropped without refusing the
  // value.
  EXPECT_EQ(settings.buyerid, std::string(259, 'b'));
}

TEST_F(SettingsFileTest, PasswordIsStoredProtectedAndReadBack) {
  SavePassword("s3cret pass");
  {
    // The remote-support password is kept the same way.
    GlobalSettings settings;
    UseEdition(settings);
    // The load fills pw in this object, so the save below writes both passwords and does not lose
    // the one saved before.
    settings.LoadIni();
    settings.remoteSupportPassword = "rem0te pass";
    settings.SaveIni();
  }
  for (const char* key : {"pw", "rspw"}) {
    const std::string stored = Value(key);
    EXPECT_NE(stored, "<missing>") << key;
    EXPECT_FALSE(stored.empty()) << key;
  }
  EXPECT_EQ(ReadAll(IniFile()).find("s3cret"), std::string::npos);
  EXPECT_EQ(ReadAll(IniFile()).find("rem0te"), std::string::npos);

  GlobalSettings next;
  UseEdition(next);
  next.LoadIni();
  EXPECT_EQ(next.pw, "s3cret pass");
  EXPECT_EQ(next.remoteSupportPassword, "rem0te pass");
}

TEST_F(SettingsFileTest, ATamperedProtectedPasswordIsMissingNotTheStoredText) {
  SavePassword("s3cret pass");
  std::string stored = Value("pw");
  // Guards the index 20 used below: the assertion ends the test if the stored text is shorter than
  // 25 characters. The replacement is B for an A and A for anything else, so the text really
  // changes.
  ASSERT_GT(stored.size(), 24u);
  stored[20] = stored[20] == 'A' ? 'B' : 'A';  // one changed character inside the sealed bytes
  WriteIni("pw=" + stored + "\n");
  GlobalSettings next;
  UseEdition(next);
  next.LoadIni();
  EXPECT_EQ(next.pw, "");
  next.SaveIni();
  EXPECT_EQ(ReadAll(IniFile()).find(stored), std::string::npos) << "the changed text is not protected as a password";
}

TEST_F(SettingsFileTest, PlainPasswordOfAnOlderFileIsUsedAndProtectedAtTheNextWrite) {
  WriteIni("pw=oldpass\n");
  {
    GlobalSettings settings;
    UseEdition(settings);
    settings.LoadIni();
    // A value that is not in the protected form is taken as it stands, unlike the changed one in
    // the test before, which yields nothing.
    EXPECT_EQ(settings.pw, "oldpass");
    settings.SaveIni();
    EXPECT_NE(Value("pw"), "oldpass");
    EXPECT_EQ(ReadAll(IniFile()).find("oldpass"), std::string::npos);
  }
  GlobalSettings next;
  UseEdition(next);
  next.LoadIni();
  EXPECT_EQ(next.pw, "oldpass");
}

TEST_F(SettingsFileTest, RecordingServerOfTheServerOptionsIsWrittenNeverRead) {
  WriteIni("RecordFileServerIP=10.1.1.1\nRecordServerFolder=old\n");
  GlobalSettings settings;
  UseEdition(settings);
  settings.LoadIni();
  EXPECT_EQ(settings.RecordFileServerIP, "");

  ServerOptions options(settings);
  std::string f;
  // Builds 29 fields, each closed by "|": field 12 is the server, field 13 the folder and the rest
  // are 0.
  for (int i = 0; i < 29; ++i) f += (i == 12 ? "rec.example" : i == 13 ? "recfolder" : "0") + std::string("|");
  std::string body;
  // The body has 14 sections: 0 to 7 hold "0", 8 to 12 are empty and 13 holds the fields built
  // above. A byte 1 closes the first 13 and a byte 2 the last.
  for (int i = 0; i < 14; ++i) body += (i == 13 ? f : std::string(i < 8 ? "0" : "")) + (i == 13 ? '\x02' : '\x01');
  ASSERT_EQ(options.Parse(body.data(), body.size()), 1);
  EXPECT_EQ(options.GetRecordFileServerIP(), "rec.example");
  // Nothing is copied by hand: the save finds the parsed values because the options object was
  // built on these settings.
  settings.SaveIni();
  EXPECT_EQ(Value("RecordFileServerIP"), "rec.example");
  EXPECT_EQ(Value("RecordServerFolder"), "recfolder");
}

// These hold before any load. The launch tests build new settings for their rows and depend on
// some of them, such as OriginalSiteCode -1 where no earlier site number is kept and the company
// password 7316.
TEST(GlobalSettings, FieldsStartAtTheirInitialValues) {
  GlobalSettings settings;
  EXPECT_EQ(settings.UserType, -1);
  EXPECT_EQ(settings.OriginalSiteCode, -1);
  EXPECT_EQ(settings.CourseNo, -1);
  EXPECT_EQ(settings.SeminarMaxUsers, 40);
  EXPECT_EQ(settings.ClassOption, 5);
  EXPECT_EQ(settings.AuxModeValue, 1);
  EXPECT_EQ(settings.RecordExtraOption, 5);
  EXPECT_EQ(settings.DocumentOption, 1);
  EXPECT_EQ(settings.RemoteSupportEnabled, 1);
  EXPECT_EQ(settings.CompanyLoginPassword, "7316");
  EXPECT_EQ(settings.GetSiteCode(), 0);
  EXPECT_EQ(settings.GetProgramTitle(), "");
}

// Without the encoding the id kim&x=1 would end at kim and add a parameter x; encoded, its & and =
// become %26 and %3D, and the space in the company code becomes %20.
TEST(GlobalSettings, AdministrationPagesEncodeTheirValues) {
  GlobalSettings settings;
  settings.ServerAddress = "conf.example";
  settings.id = "kim&x=1";
  settings.CompanyCode = "A B";
  EXPECT_EQ(settings.GetRegisterPageAddress(), "http://conf.example/admintool/html/register.htm?Lng=eng");
  EXPECT_EQ(settings.GetCompanyRegisterPageAddress(),
            "http://conf.example/admintool/html/aspregister.htm?Lng=eng&ccode=A%20B");
  EXPECT_EQ(settings.GetEditProfilePageAddress(),
            "http://conf.example/admintool/html/register.htm?mode=edit&Lng=eng&id=kim%26x%3D1");
  EXPECT_EQ(settings.GetCompanyEditProfilePageAddress(),
            "http://conf.example/admintool/html/aspregister.htm?mode=edit&Lng=eng&id=kim%26x%3D1");
}

}  // namespace
