// PLMTChecker's check on fixture folders, against the manager server and the
// web server of tools/; the updater is the page host's stand-in.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "Checker.h"
#include "CheckerDlg.h"
#include "launch/MngrClient.h"
#include "mngrserver/MngrServer.h"
#include "pagehost/PageHost.h"
#include "plat/display.h"
#include "signupdate/SignUpdate.h"
#include "webserver/WebServer.h"

namespace checker {
namespace {

namespace fs = std::filesystem;

// Runs the checker against real local servers and judges it from outside: by the message boxes,
// the page addresses it opens, the servers' request logs and the lines the started updater writes
// to started.log. SetUp redirects the folders to a fresh temporary one through environment
// variables before anything is started, and TearDown stops the servers before deleting it. The
// usual path is CompanyFields, Line, ParseLaunchLine, then RunCheck. Because the updater runs as
// its own process, Started polls for its output.
class PLMTChecker : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "plmt_check_XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so the pattern holds the real folder name
    // afterwards.
    ASSERT_TRUE(mkdtemp(pattern.data()));
    folder_ = pattern;
    setenv("XDG_DATA_HOME", (folder_ + "/local").c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", (folder_ + "/docs").c_str(), 1);
    setenv("PLMT_SYSTEM_FOLDER", (folder_ + "/sys").c_str(), 1);
    setenv("PLMT_COMMON_APPDATA", (folder_ + "/common").c_str(), 1);
    setenv("PLMT_STANDIN_LOG", (folder_ + "/started.log").c_str(), 1);
    fs::create_directories(folder_ + "/sys");
    fs::create_directories(folder_ + "/common/PLMTChecker/Config");
    fs::create_directories(folder_ + "/prog/Config");
    fs::create_directories(folder_ + "/web/admintool/software");
    // The publisher's public key is looked up in Config beside the program file, so the program
    // path is moved here and the public half of the new pair is written there. The private half
    // stays outside, for signing served files.
    plat::SetProgramFileForTesting(folder_ + "/prog/PLMTChecker");
    ASSERT_TRUE(signupdate::MakeKeyPair(folder_ + "/publisher.key", folder_ + "/prog/Config/publisher.pem"));
    // The long header form matches protocol 1, which CompanyFields puts in field 19; the two sides
    // have to agree to read each other's messages.
    manager_ = std::make_unique<mngrserver::MngrServer>(
        mngrserver::Options{.address = "", .port = 7084, .form = launch::ManagerForm::Long});
    ASSERT_TRUE(manager_->Start());
    web_ = std::make_unique<webserver::WebServer>(webserver::Options{.root = folder_ + "/web"});
    ASSERT_TRUE(web_->Start());
    plat::StartDisplay();
    RegisterCheckerResources();
    checker_.SetPageOpener([this](const std::string& url) { opened_.push_back(url); });
  }
  void TearDown() override {
    plat::SetProgramFileForTesting("");
    // The protocol setting is process-wide and would otherwise carry over into the next test.
    launch::SetManagerProtocol(0);
    web_->Stop();
    manager_->Stop();
    fs::remove_all(folder_);
  }
  // The launch line: the program path and a blank, then `fields` comma-ended fields 1..n.
  std::string Line(std::vector<std::string> fields) const {
    // The program path counts as field 0 and nothing is counted after the last comma: {"a", "b",
    // "c"} gives "<path> ,a,b,c,", which is 4 fields.
    std::string line = folder_ + "/prog/PLMTChecker ";
    for (const std::string& field : fields) line += "," + field;
    return line + ",";
  }
  // Fields 1..27 (a 28-field line) of company mode.
  std::vector<std::string> CompanyFields(const std::string& servers, const std::string& folder = "admintool/software",
                                         const std::string& code = "co1") const {
    std::vector<std::string> fields = {"prod", "10.1.1.1", "run.exe", "0", "Palomet"};
    // Numbered values show in the updater's line whether a field moved, and their common word
    // gives the log test one text to search for.
    for (int i = 6; i <= 15; ++i) fields.push_back("secret" + std::to_string(i));
    fields.push_back("1");  // 16: mode
    fields.push_back("");   // 17
    fields.push_back("");   // 18
    fields.push_back("1");  // 19: protocol
    fields.push_back(std::to_string(web_->Port()));
    fields.push_back("7084");
    fields.push_back("0");
    fields.push_back(servers);
    fields.push_back(folder);
    fields.push_back(code);
    fields.push_back("o3");
    fields.push_back("o4");
    return fields;
  }
  void InstallUpdater(const std::string& where, const std::string& version = "") {
    fs::create_directories(fs::path(where).parent_path());
    fs::create_symlink(LAUNCH_STANDIN, where);
    if (!version.empty())
      std::ofstream(folder_ + "/common/PLMTChecker/Config/config.ini") << "[info]\nversion=" << version << "\n";
  }
  std::vector<std::string> Started(std::size_t count) const {
    pagehost::StandInFolder* none = nullptr;
    (void)none;
    std::vector<std::string> lines;
    // Rereads the whole file every 5 ms for up to about 20 seconds. On a time-out it returns what
    // is there, so callers check the count themselves.
    for (int wait = 0; wait < 4000; ++wait) {
      lines.clear();
      std::ifstream in(folder_ + "/started.log");
      for (std::string line; std::getline(in, line);) lines.push_back(line);
      if (lines.size() >= count) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return lines;
  }
  std::string Log() const {
    std::ifstream in(LogPath());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::string folder_;
  std::unique_ptr<mngrserver::MngrServer> manager_;
  std::unique_ptr<webserver::WebServer> web_;
  pagehost::BoxRecorder boxes_;
  std::vector<std::string> opened_;
  Checker checker_;
};

TEST_F(PLMTChecker, AShortLineIsRefusedInKorean) {
  EXPECT_FALSE(checker_.ParseLaunchLine(Line({"a", "b", "c"})));
  // No language has been read from so short a line, so the default 0 picks the Korean row.
  EXPECT_EQ(boxes_.Boxes(), (std::vector<std::string>{"Palomet|알수없는 커멘드(Command : 4)"}));
}

TEST_F(PLMTChecker, TwentySevenFieldsRunThePlainModeEvenWithAServerList) {
  std::vector<std::string> fields = CompanyFields(manager_->Address());
  // Dropping the last field is enough to leave company mode, although field 16 and the server list
  // are still filled in; the manager's empty request log shows it.
  fields.pop_back();  // 27 fields
  ASSERT_TRUE(checker_.ParseLaunchLine(Line(fields)));
  checker_.RunCheck();
  EXPECT_TRUE(manager_->RequestLog().empty());
  EXPECT_EQ(boxes_.Boxes(), (std::vector<std::string>{"Palomet|서버가 응답하지 않습니다.(IP : 10.1.1.1, Code : 10000)"}));
  // The same parsed line is checked again, now with an updater in the system folder; RunCheck
  // needs no new parse.
  InstallUpdater(folder_ + "/sys/PLMTWUdr");
  checker_.RunCheck();
  const std::vector<std::string> started = Started(1);
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].rfind("PLMTWUdr|,prod,10.1.1.1,run.exe,0,Palomet,secret6,", 0), 0u) << started[0];
}

TEST_F(PLMTChecker, TheSecondServerIsAskedOnlyWhenTheFirstFails) {
  manager_->SetCompany("co1", {"127.0.0.1", "2.0", "PLMTWUdr.exe"});
  // The installed version equals the company's, so neither check needs a download.
  InstallUpdater(folder_ + "/common/PLMTChecker/PLMTWUdr", "2.0");
  mngrserver::MngrServer second({.address = "", .port = 7084, .form = launch::ManagerForm::Long});
  ASSERT_TRUE(second.Start());
  // Servers are separated by '|' and asked from left to right; the first one answers here, so the
  // second gets no request.
  ASSERT_TRUE(checker_.ParseLaunchLine(Line(CompanyFields(manager_->Address() + "|" + second.Address()))));
  checker_.RunCheck();
  EXPECT_EQ(manager_->RequestLog().size(), 1u);
  EXPECT_TRUE(second.RequestLog().empty());
  // Nothing is expected to listen on this loopback address, so the connection fails and the next
  // server is asked, without a message box.
  ASSERT_TRUE(checker_.ParseLaunchLine(Line(CompanyFields("127.255.255.254|" + manager_->Address()))));
  checker_.RunCheck();
  EXPECT_EQ(manager_->RequestLog().size(), 2u);
  EXPECT_TRUE(boxes_.Boxes().empty());
  // Both checks start the updater; its stand-in writes into the test's folder,
  // so the test ends only once both have written.
  EXPECT_EQ(Started(2).size(), 2u);
}

TEST_F(PLMTChecker, AnEqualCompanyVersionStartsTheUpdaterAtOnceWithTheRepliedAddress) {
  manager_->SetCompany("co1", {"10.20.30.40", "2.0A", "PLMTWUdr.exe"});
  // "2.0a" against "2.0A" counts as equal: versions are compared without regard to case.
  InstallUpdater(folder_ + "/common/PLMTChecker/PLMTWUdr", "2.0a");
  ASSERT_TRUE(checker_.ParseLaunchLine(Line(CompanyFields(manager_->Address()))));
  checker_.RunCheck();
  const std::vector<std::string> started = Started(1);
  ASSERT_EQ(started.size(), 1u);
  const std::string port = std::to_string(web_->Port());
  // Field 2 now carries the replied address instead of 10.1.1.1. The server list and folder are
  // gone from places 23 and 24, the folder sits in field 18, and the company code moves up from 25
  // to 23.
  EXPECT_EQ(started[0], "PLMTWUdr|,prod,10.20.30.40,run.exe,0,Palomet,secret6,secret7,secret8,secret9,secret10,"
                        "secret11,secret12,secret13,secret14,secret15,1,,admintool/software,1," +
                            port + ",7084,0,co1,o3,o4,");
  EXPECT_TRUE(web_->RequestLog().empty());
}

TEST_F(PLMTChecker, AShortFolderFieldUsesTheDefaultSoftwareFolder) {
  manager_->SetCompany("co1", {"127.0.0.1", "2.0", "PLMTWUdr.exe"});
  const std::string served = folder_ + "/web/admintool/software/PLMTWUdr.exe";
  std::ofstream(served) << "#!/bin/sh\nmkdir -p '" << folder_ << "/common/PLMTChecker/Config'\nln -sf '"
                        << LAUNCH_STANDIN << "' '" << folder_ << "/common/PLMTChecker/PLMTWUdr'\nprintf '[info]\\nversion=2.0\\n' > '"
                        << folder_ << "/common/PLMTChecker/Config/config.ini'\n";
  // Signing comes after the stream above has closed, since a signature over an incomplete file
  // would not match the download.
  ASSERT_TRUE(signupdate::SignFile(folder_ + "/publisher.key", served));
  ASSERT_TRUE(checker_.ParseLaunchLine(Line(CompanyFields(manager_->Address(), "x"))));
  checker_.PrepareFolders();
  checker_.RunCheck();
  ASSERT_FALSE(web_->RequestLog().empty());
  EXPECT_EQ(web_->RequestLog()[0], "/admintool/software/PLMTWUdr.exe");
  EXPECT_EQ(Started(1).size(), 1u);
  EXPECT_TRUE(boxes_.Boxes().empty());
}

TEST_F(PLMTChecker, AFailedUpdaterDownloadStillStartsTheInstalledOne) {
  manager_->SetCompany("co1", {"127.0.0.1", "3.0", "PLMTWUdr.exe"});  // not on the web server
  InstallUpdater(folder_ + "/sys/PLMTWUdr");
  ASSERT_TRUE(checker_.ParseLaunchLine(Line(CompanyFields(manager_->Address()))));
  checker_.PrepareFolders();
  checker_.RunCheck();
  const std::vector<std::string> started = Started(1);
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].rfind("PLMTWUdr|,prod,10.1.1.1,", 0), 0u) << started[0];
  EXPECT_TRUE(boxes_.Boxes().empty());
}

TEST_F(PLMTChecker, WithoutAnyUpdaterTheInstallPageOpens) {
  manager_->SetCompany("co1", {"127.0.0.1", "3.0", "PLMTWUdr.exe"});
  ASSERT_TRUE(checker_.ParseLaunchLine(Line(CompanyFields(manager_->Address()))));
  checker_.PrepareFolders();
  checker_.RunCheck();
  ASSERT_EQ(boxes_.Boxes().size(), 1u);
  EXPECT_EQ(boxes_.Boxes()[0].rfind("Palomet|Palomet 인스톨러 설치가 안되어 있습니다.", 0), 0u);
  // The page address is built from the replied company address and the web port of the launch
  // line, not from field 2.
  EXPECT_EQ(opened_, (std::vector<std::string>{"http://127.0.0.1:" + std::to_string(web_->Port()) + "/plmtinstall.html"}));
}

TEST_F(PLMTChecker, TheCompanyCodeIsQuoted) {
  ASSERT_TRUE(checker_.ParseLaunchLine(Line(CompanyFields(manager_->Address(), "f", "a'b\\c"))));
  CompanyServer server;
  // The company is not registered yet, so the query fails, but the request is logged and its text
  // can be compared.
  EXPECT_FALSE(checker_.QueryCompanyServer(manager_->Address(), "a'b\\c", &server));
  ASSERT_EQ(manager_->RequestLog().size(), 1u);
  // Inside the SQL text a quote and a backslash are each doubled: a'b\c is sent as 'a''b\\c'.
  EXPECT_EQ(manager_->RequestLog()[0],
            "620 SELECT serverip, checkerversion, checkername FROM companyserverinfo WHERE companycode = "
            "'a''b\\\\c',3");
  manager_->SetCompany("a'b\\c", {"10.0.0.9", "1", "u.exe"});
  // With the company registered under its plain code, the quoted form finds it, so the quoting
  // keeps the code's meaning.
  EXPECT_TRUE(checker_.QueryCompanyServer(manager_->Address(), "a'b\\c", &server));
  EXPECT_EQ(server.address, "10.0.0.9");
}

TEST_F(PLMTChecker, LogsNeverShowTheLaunchParameters) {
  manager_->SetCompany("co1", {"10.20.30.40", "2.0", "PLMTWUdr.exe"});
  InstallUpdater(folder_ + "/common/PLMTChecker/PLMTWUdr", "2.0");
  ASSERT_TRUE(checker_.ParseLaunchLine(Line(CompanyFields(manager_->Address()))));
  checker_.RunCheck();
  // Waits for the updater to write, so that TearDown does not delete the folder under it.
  Started(1);
  const std::string log = Log();
  EXPECT_NE(log.find("CommandLine Param : "), std::string::npos);
  // Eleven commas between "Palomet" and "1" are the ten blanked fields, 6 to 15; the other fields
  // stay readable and in place.
  EXPECT_NE(log.find("Run(2) : ,prod,10.20.30.40,run.exe,0,Palomet,,,,,,,,,,,1,"), std::string::npos) << log;
  EXPECT_EQ(log.find("secret"), std::string::npos) << log;
}

}  // namespace
}  // namespace checker
