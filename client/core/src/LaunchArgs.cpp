#include "LaunchArgs.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>

#include "GlobalSettings.h"
#include "Log.h"
#include "FieldSplitter.h"
#include "PathUtils.h"
#include "launch_text.h"
#include "plat/files.h"
#include "plat/ini.h"
#include "plat/text.h"
#include "plat/win.h"

namespace {

std::mutex g_argumentsLock;
std::vector<std::string> g_arguments;
bool g_argumentsSet = false;

std::vector<std::string> ReadOwnArguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> argv;
  std::size_t start = 0;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '\0') continue;
    argv.push_back(raw.substr(start, i - start));
    start = i + 1;
  }
  return argv;
}

}  // namespace

void SetLaunchArguments(std::vector<std::string> argv) {
  std::lock_guard<std::mutex> lock(g_argumentsLock);
  g_arguments = std::move(argv);
  g_argumentsSet = true;
}

std::string BuildCommandLine(const std::vector<std::string>& argv) {
  if (argv.empty()) return {};
  // Arguments go in as given: the parsers split at commas only, and a quote
  // added here would end up inside a token.
  std::string line = "\"" + argv[0] + "\"";
  for (std::size_t i = 1; i < argv.size(); ++i) line += " " + argv[i];
  return line;
}

std::string GetLaunchCommandLine() {
  std::lock_guard<std::mutex> lock(g_argumentsLock);
  return BuildCommandLine(g_argumentsSet ? g_arguments : ReadOwnArguments());
}

LaunchArgs::LaunchArgs(GlobalSettings& settings) : settings_(settings) {}

void LaunchArgs::Load() {
  line_ = GetLaunchCommandLine();
  const std::string text = line_ + ",";
  CFieldSplitter splitter = CFieldSplitter::CFieldSplitterWith(',', ',');
  splitter.Split(text.data(), static_cast<int>(text.size()));
  tokens_.clear();
  for (int i = 0; i < splitter.GetFieldCount(); ++i) tokens_.emplace_back(splitter.GetField(i));
  passwordToken_ = -1;
}

std::string LaunchArgs::Token(int index) const {
  return index >= 0 && index < TokenCount() ? tokens_[static_cast<std::size_t>(index)] : std::string();
}

int LaunchArgs::Number(int index) const { return std::atoi(Token(index).c_str()); }

void LaunchArgs::LogLaunchParameters() {
  if (line_.empty()) line_ = GetLaunchCommandLine();
  std::string shown = line_;
  if (passwordToken_ >= 0 && passwordToken_ < TokenCount()) {
    shown.clear();
    for (int i = 0; i < TokenCount(); ++i) {
      if (i > 0) shown += ',';
      if (i != passwordToken_) shown += tokens_[static_cast<std::size_t>(i)];
    }
  }
  WriteLog("Parameter : %s", shown.c_str());
}

bool LaunchArgs::Fail(const std::string& text) {
  ::MessageBox(GetLaunchOwner(), text.c_str(), settings_.GetProgramTitle().c_str(), MB_OK | MB_ICONERROR);
  return false;
}

bool LaunchArgs::FailMissing(const std::string& item) { return Fail("Required file missing(" + item + ")."); }

// ----- the shared steps --------------------------------------------------

bool LaunchArgs::Count(int minimum) {
  if (TokenCount() >= minimum) return true;
  return Fail("Required file missing.");
}

void LaunchArgs::Server() { settings_.ServerAddress = TrimLaunchText(Token(2)); }

void LaunchArgs::Id() { settings_.id = TrimLaunchText(Token(3)); }

void LaunchArgs::IdUpper() { settings_.id = plat::AsciiUpper(TrimLaunchText(Token(3))); }

void LaunchArgs::Alias(int token) { settings_.alias = TrimLaunchText(Token(token)); }

void LaunchArgs::Mode(int token) { settings_.LaunchMode = LaunchModeOf(Token(token)); }

void LaunchArgs::Letter() { settings_.LoginModeLetter = "M"; }

void LaunchArgs::Password() { settings_.pw = settings_.CompanyLoginPassword; }

bool LaunchArgs::IdCheck() {
  if (settings_.id.empty()) return FailMissing("UserID");
  if (settings_.id.size() > kMaxLaunchIdBytes) return FailMissing("UserID Size");
  return true;
}

bool LaunchArgs::Special(std::initializer_list<const std::string*> texts) {
  for (const std::string* text : texts) {
    if (HasQuoteCharacter(*text)) return Fail("Special character('\\\") is not permitted in User Information");
  }
  return true;
}

void LaunchArgs::Company(int token, bool setPassword) {
  const std::string code = Token(token);
  if (code.size() < 2) return;
  settings_.CompanyCode = code;
  if (setPassword) Password();
  settings_.CompanyLogin = 1;
}

bool LaunchArgs::Teacher(int token, bool upper) {
  const std::string key = TrimLaunchText(Token(token));
  settings_.RoomKey = upper ? plat::AsciiUpper(key) : key;
  if (settings_.RoomKey.empty()) return FailMissing("Top Class");
  return true;
}

void LaunchArgs::Lecturer() { settings_.IsLecturer = plat::EqualsNoCase(settings_.id, settings_.RoomKey) ? 1 : 0; }

bool LaunchArgs::MaxUser(int token, std::initializer_list<int> allowed) {
  settings_.MaxUsers = Number(token);
  return MaxUserIn(allowed);
}

bool LaunchArgs::MaxUserIn(std::initializer_list<int> allowed) {
  for (int value : allowed) {
    if (settings_.MaxUsers == value) return true;
  }
  char item[48];
  std::snprintf(item, sizeof(item), "Max User : %d", settings_.MaxUsers);
  return FailMissing(item);
}

void LaunchArgs::Monitor(int token) {
  if (Number(token) != 0) {
    settings_.Site.LoginMode = 1;
    settings_.UserType = 4;
    settings_.IsLecturer = 0;
  } else {
    settings_.Site.LoginMode = 2;
    settings_.UserType = settings_.IsLecturer ? 1 : 0;
  }
}

void LaunchArgs::Record(int token) {
  if (!settings_.RecordEnabled) return;
  settings_.RecFileFolder = Token(token);
  if (settings_.RecFileFolder.size() < 2) {
    settings_.RecFileFolder =
        plat::GetKnownFolder(CSIDL_PERSONAL) + "\\" + settings_.GetAppFolderName() + "\\Record";
  }
}

bool LaunchArgs::ClassStep1(const ClassSteps& steps) {
  if (!Count(steps.count)) return false;
  Server();
  if (steps.classTexts) settings_.ClassIdText = Token(3);
  if (steps.idUpper) IdUpper();
  else Id();
  Alias();
  if (steps.aliasFromId && settings_.alias.empty()) settings_.alias = settings_.id;
  if (steps.password) Password();
  Letter();
  return true;
}

bool LaunchArgs::ClassStep2(const ClassSteps& steps) {
  if (steps.classTexts) settings_.ClassNoText = Token(5);
  if (!Teacher(5, steps.teacherUpper) || !IdCheck()) return false;
  if (steps.lecturer) Lecturer();
  return true;
}

bool LaunchArgs::ClassSteps1And2(const ClassSteps& steps) { return ClassStep1(steps) && ClassStep2(steps); }

bool LaunchArgs::ClassSteps3And4(std::initializer_list<int> allowed) {
  settings_.RoomName = Token(6);
  if (!MaxUser(7, allowed)) return false;
  return Special({&settings_.id, &settings_.alias, &settings_.RoomKey});
}

void LaunchArgs::LectureTime(int startToken, int durationToken) {
  settings_.LectureStartText = Token(startToken);
  settings_.LectureDuration = Number(durationToken);
}

// ----- selection -------------------------------------------------------------

int LaunchArgs::SelectCompanyServer() {
  const std::string path = settings_.ProgramFolder + "\\config\\comserverinfo.ini";
  const char section[] = "Server Info";
  auto read = [&](const std::string& key, std::string& value) {
    char buffer[260];
    if (GetPrivateProfileString(section, key.c_str(), "", buffer, sizeof(buffer), path.c_str()) == 0) return false;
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
      if (read("serverip" + n, address) && read("mainserverport" + n, mainPort) &&
          read("proxyserverport" + n, proxyPort)) {
        entries.push_back({address, std::atoi(mainPort.c_str())});
      }
    }
  }
  if (entries.empty()) entries.push_back({settings_.ServerAddress, settings_.GetServerPort()});
  for (const Entry& entry : entries) {
    if (CompanyServerLookup(settings_.CompanyCode, entry.address, entry.port)) return 1;
  }
  FailMissing("Company Server Info");
  return 0;
}

namespace {

struct Flags {
  GlobalSettings& s;
  void F(int a, int b) {
    s.EditionFlagA = a;
    s.EditionFlagB = b;
  }
  void FD0(int a, int b) {
    F(a, b);
    s.DocumentOption = 0;
  }
  void P(int x) {
    s.EditionFlagA = 1;
    s.EditionFlagB = x;
    s.DocumentOption = 0;
    s.EditionFlagE = 0;
  }
  void Q() {
    s.EditionFlagA = 1;
    s.EditionFlagB = 1;
    s.EditionFlagD = 1;
    s.DocumentOption = 0;
  }
  void CompanyLetter(const char* code) {
    s.LoginModeLetter = "M";
    if (code) {
      s.CompanyCode = code;
      s.CompanyLogin = 1;
    }
  }
};

}  // namespace

int LaunchArgs::SelectLaunchParser() {
  GlobalSettings& s = settings_;
  Flags f{s};
  const int site = s.GetSiteCode();
  int result = 0;
  switch (site) {
    case 45: case 46:
      f.F(0, 1);
      s.GroupNo = 1;
      s.RTCMirrorDriver = 1;
      s.MaxUsers = 2;
      return 1;
    case 50: case 84: f.F(1, 1); return LaunchParser50();
    case 52: case 93: f.FD0(0, 0); return LaunchParser52();
    case 53: f.F(0, 1); return 1;
    case 54: f.F(0, 0); return CommonLaunchParser();
    case 55: case 58: case 60: case 61: case 62: case 81: case 83: case 101: f.F(1, 1); return 1;
    case 56: case 145: case 162:
      f.P(1);
      return s.Site.UseUserIdPrefix ? 1 : CommonLaunchParser();
    case 57: case 100: f.FD0(1, 1); return CommonLaunchParser();
    case 59: f.FD0(0, 0); return LaunchParser59();
    case 63: case 115: f.P(0); return LaunchParser63();
    case 64: case 67: case 77: case 80: case 82: case 89: case 95: case 120: f.FD0(1, 1); return 1;
    case 65:
      f.F(1, 0);
      s.RecordEnabled = 1;
      result = LaunchParser65();
      if (result) s.SetSiteCode(63);
      return result;
    case 66: f.F(0, 0); return LaunchParser66();
    case 68: f.F(1, 1); return CommonLaunchParser();
    case 69: f.F(1, 1); return LaunchParser69();
    case 70: f.F(0, 0); return 1;
    case 71: f.F(1, 0); return LaunchParser71();
    case 72:
      f.F(1, 1);
      s.LaunchMode = 2;
      return LaunchParser72();
    case 73: f.FD0(1, 0); return 1;
    case 74: f.FD0(1, 1); return LaunchParser74();
    case 75:
      f.F(1, 1);
      s.EditionFlagC = 1;
      return LaunchParser75();
    case 76: case 159: f.F(1, 0); return LaunchParser76();
    case 78: f.Q(); return LaunchParser78();
    case 79: f.FD0(1, 1); return LaunchParser79();
    case 85: f.Q(); return LaunchParser85();
    case 86: f.Q(); return LaunchParser86();
    case 87: case 94: f.Q(); return LaunchParser87();
    case 88: f.Q(); return LaunchParser88();
    case 90: f.Q(); return LaunchParser90();
    case 91:
      f.FD0(1, 1);
      s.GroupNo = 2;
      return 1;
    case 92:
      f.F(1, 1);
      s.EditionFlagD = 1;
      s.DocumentOption = 1;
      return LaunchParser92();
    case 96:
      f.F(1, 0);
      result = LaunchParser96();
      if (result) s.SetSiteCode(63);
      return result;
    case 97: f.Q(); return LaunchParser97();
    case 98: f.FD0(1, 1); return LaunchParser98();
    case 99: case 117: f.Q(); return 1;
    case 104: f.FD0(1, 1); return LaunchParser104();
    case 105: f.Q(); return LaunchParser105();
    case 106: f.Q(); return LaunchParser106();
    case 107: case 108: case 110:
      f.Q();
      result = site == 107 ? LaunchParser107() : site == 108 ? LaunchParser108() : LaunchParser110();
      if (result) s.CompanyLogin = 1;
      return result;
    case 109: f.FD0(1, 1); return LaunchParser109();
    case 111: case 154: case 165:
      f.Q();
      s.CompanyLogin = 1;
      return LaunchParser111();
    case 112: f.Q(); return LaunchParser112();
    case 113: case 114:
      f.Q();
      s.MaxUsers = 40;
      s.GroupNo = 1;
      return 1;
    case 116: f.Q(); return LaunchParser63();
    case 118: f.P(0); return LaunchParser118();
    case 119: case 121:
      f.F(1, 1);
      s.OriginalSiteCode = site;
      s.SetSiteCode(81);
      return 1;
    case 122: f.P(0); return LaunchParser122();
    case 123:
      f.P(0);
      s.CompanyLogin = 0;
      return 1;
    case 124: case 127: case 135: case 155: f.P(1); return CommonLaunchParser();
    case 125:
      f.P(1);
      s.LaunchMode = 1;
      s.Site.LoginMode = 1;
      return 1;
    case 126: case 156: f.P(1); return 1;
    case 128: case 129:
      f.P(1);
      f.CompanyLetter("ORVEK");
      return SelectCompanyServer();
    case 130: case 131: case 134:
      f.P(1);
      f.CompanyLetter(nullptr);
      return 1;
    case 132: f.P(0); return LaunchParser132();
    case 133:
      f.P(1);
      f.CompanyLetter(nullptr);
      s.CompanyLogin = 0;
      return 1;
    case 136: f.P(0); return LaunchParser136();
    case 137: f.P(0); return LaunchParser137();
    case 138: f.P(0); return LaunchParser138();
    case 139: f.P(0); return CommonLaunchParser();
    case 140: case 141: case 147:
      f.P(0);
      f.CompanyLetter(nullptr);
      return 1;
    case 142:
      f.P(0);
      s.CompanyLogin = 1;
      return LaunchParser142();
    case 143: case 151: f.P(0); return LaunchParser143();
    case 144: f.P(1); return LaunchParser144();
    case 146:
      f.P(1);
      return s.Site.UseUserIdPrefix ? 1 : LaunchParser146();
    case 148:
      f.P(0);
      result = LaunchParser132();
      if (result) {
        s.PrefixedAccount = 1;
        s.AuxMode = s.IsLecturer ? 1 : 0;
        s.Site.LoginMode = 1;
        s.SetSiteCode(143);
      }
      return result;
    case 149: f.P(0); return LaunchParser149();
    case 150: f.P(0); return LaunchParser150();
    case 152:
      f.P(1);
      result = LaunchParser152();
      if (result && s.LaunchMode != 2) {
        s.OriginalSiteCode = 152;
        s.SetSiteCode(56);
      }
      return result;
    case 153:
      f.P(1);
      f.CompanyLetter("RUVTA");
      return 1;
    case 157: case 158:
      f.P(1);
      f.CompanyLetter("ORVEK");
      result = LaunchParser157();
      if (result) s.SetSiteCode(site == 157 ? 128 : 129);
      return result;
    case 160: f.P(1); return LaunchParser160();
    case 161: f.Q(); return LaunchParser132();
    case 163: f.P(1); return LaunchParser163();
    case 164: f.P(1); return LaunchParser164();
    case 166: f.P(1); return LaunchParser166();
    default:
      // Editions without launch arguments (47 to 49, 51, 102, 103 and every
      // number outside 45 to 166).
      return 1;
  }
}
