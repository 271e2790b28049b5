// PLMTRun's start sequence on fixture folders, against the manager server
// and the web server of tools/ (reached through the system proxy setting, as
// the update URLs carry no port), with update files signed by a test key.
#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include <gtest/gtest.h>
#include <zip.h>

#include "Launcher.h"
#include "LauncherDlg.h"
#include "SiteBlock.h"
#include "mngrserver/MngrServer.h"
#include "pagehost/PageHost.h"
#include "plat/clock.h"
#include "plat/display.h"
#include "plat/files.h"
#include "plat/sysinfo.h"
#include "signupdate/SignUpdate.h"
#include "webserver/WebServer.h"

namespace plmtrun {
namespace {

namespace fs = std::filesystem;

// Runs the start sequence against a temporary folder tree with a live manager server and web
// server, and tests the launch-signal listener and the update-name rule separately. A typical test
// describes the edition data in an Edition, sets the manager's reply with SetVersion, places
// update files with Serve, then calls ReadEditionData before CheckVersion. Outcomes are read from
// the recorded message boxes, the servers' request logs and the files that appear. Clock, version
// record and program path are shared by the whole process, so they are put back after use.
struct Edition {
  std::string version = "1.0.2A";
  std::string server;
  std::string alternative;
  std::string mainProgram;
  int installKind = 0;
};

// Creates the parent folder and replaces an existing file at the path. A failed ASSERT leaves just
// this function, so the calling test goes on after it.
void WriteEdition(const std::string& path, const Edition& edition) {
  fs::create_directories(fs::path(path).parent_path());
  // The temporary stream closes at the end of the statement, so the zero-filled file is complete
  // on disk before block.Write opens it.
  std::ofstream(path, std::ios::binary) << std::string(SiteBlock::kMinFileSize, '\0');
  SiteBlock block;
  // Clears the whole field, then copies at most width - 1 bytes, so a terminating zero remains. In
  // a field of 8 bytes a text of 10 characters keeps its first 7.
  const auto put = [](char* field, std::size_t width, const std::string& text) {
    std::memset(field, 0, width);
    std::memcpy(field, text.data(), std::min(text.size(), width - 1));
  };
  put(block.ProgramTitle, sizeof block.ProgramTitle, "Palomet");
  put(block.VersionLabel, sizeof block.VersionLabel, "1.0");
  put(block.AppFolderName, sizeof block.AppFolderName, "PLMT");
  put(block.VersionText, sizeof block.VersionText, edition.version);
  put(block.ServerAddress, sizeof block.ServerAddress, edition.server);
  put(block.AltServerAddress, sizeof block.AltServerAddress, edition.alternative);
  put(block.MainProgramFile, sizeof block.MainProgramFile, edition.mainProgram);
  block.InstallKind = edition.installKind;
  ASSERT_TRUE(block.Write(path));
}

class PLMTRun : public ::testing::Test {
 protected:
  // Folders, environment and program path come first, then the servers, and the edition files last
  // because they contain the manager's address. The launcher_ member is constructed before this
  // runs, so paths fixed in its constructor would miss these settings.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "plmt_run_XXXXXX").string();
    ASSERT_TRUE(mkdtemp(pattern.data()));
    folder_ = pattern;
    program_ = folder_ + "/prog";
    fs::create_directories(program_ + "/Config");
    fs::create_directories(folder_ + "/web/Admintool/software");
    setenv("XDG_DATA_HOME", (folder_ + "/local").c_str(), 1);
    setenv("PLMT_PROGRAM_FILES", (folder_ + "/pf").c_str(), 1);
    setenv("PLMT_SYSTEM_FOLDER", (folder_ + "/sys").c_str(), 1);
    plat::SetProgramFileForTesting(program_ + "/PLMTRun");
    // The private key stays outside the program folder for Serve to sign with; the public key goes
    // into the program's Config folder.
    ASSERT_TRUE(signupdate::MakeKeyPair(folder_ + "/publisher.key", program_ + "/Config/publisher.pem"));
    manager_ = std::make_unique<mngrserver::MngrServer>(
        mngrserver::Options{.address = "", .port = 7084, .form = launch::ManagerForm::Long});
    ASSERT_TRUE(manager_->Start());
    web_ = std::make_unique<webserver::WebServer>(webserver::Options{.root = folder_ + "/web"});
    ASSERT_TRUE(web_->Start());
    // The update URLs name no port: the web server answers as the proxy.
    setenv("http_proxy", ("http://127.0.0.1:" + std::to_string(web_->Port())).c_str(), 1);
    // An inherited exclusion list could cover the manager's address, and the downloads would then
    // bypass the web server.
    unsetenv("no_proxy");
    unsetenv("NO_PROXY");
    edition_.server = manager_->Address();
    // A main program name of this test alone: main clients of other tests may run.
    edition_.mainProgram = "PLMTMAIN" + std::to_string(getpid()) + ".exe";
    WriteEdition(program_ + "/config/PLMT.dat", edition_);
    // The second copy lies below the folder named by PLMT_PROGRAM_FILES; its PLMT part equals the
    // AppFolderName that WriteEdition stores.
    WriteEdition(folder_ + "/pf/PLMT/config/PLMT.dat", edition_);
    plat::StartDisplay();
    RegisterLauncherResources();
    // The version record is read once per process, so a value cached by an earlier test would
    // otherwise decide the update name here.
    ForgetVersionRecord();
  }
  // Undoes the process-wide overrides that the next test would inherit, and stops the servers
  // before their folder is removed. The environment variables stay set; the next SetUp overwrites
  // them.
  void TearDown() override {
    plat::SetClock(nullptr);
    plat::SetVersionRecordForTesting(0, 0);
    plat::SetProgramFileForTesting("");
    web_->Stop();
    manager_->Stop();
    fs::remove_all(folder_);
  }
  // A file on the web server, signed by the publisher unless `sign` is false.
  void Serve(const std::string& name, const std::string& bytes, bool sign = true) {
    const std::string path = folder_ + "/web/Admintool/software/" + name;
    // The stream must be closed before SignFile reads the file, which the end of this statement
    // ensures. The launcher later requests the signature under the same name with .sig added.
    std::ofstream(path, std::ios::binary) << bytes;
    if (sign) {
      ASSERT_TRUE(signupdate::SignFile(folder_ + "/publisher.key", path));
    }
  }
  // The script's one effect is an empty marker file, so Exists(marker) tells whether it was run.
  // The quotes keep a folder path with spaces in one piece.
  std::string Script(const std::string& marker) const {
    return "#!/bin/sh\ntouch '" + folder_ + "/" + marker + "'\n";
  }
  // Builds an archive with one entry and returns its bytes, ready for Serve. ZIP_TRUNCATE discards
  // the archive of an earlier call, so entries do not pile up.
  std::string Zip(const std::string& entry, const std::string& bytes) {
    const std::string path = folder_ + "/update.zip";
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    // The final 0 of zip_source_buffer leaves ownership with the caller: libzip reads the bytes
    // when zip_close writes the archive, so they must live until then.
    zip_file_add(archive, entry.c_str(), zip_source_buffer(archive, bytes.data(), bytes.size(), 0), 0);
    zip_close(archive);
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool Exists(const std::string& relative) const { return fs::exists(folder_ + "/" + relative); }
  // Drops log lines containing PLMTAscry, so the expected lists need not account for them.
  std::vector<std::string> WebRequests() const {
    std::vector<std::string> requests;
    for (const std::string& line : web_->RequestLog())
      if (line.find("PLMTAscry") == std::string::npos) requests.push_back(line);
    return requests;
  }
  // A client sends the full URL to a proxy, so the web server's log shows the manager's address as
  // host although the manager did not serve the file.
  std::string Url(const std::string& name) const {
    return "http://" + manager_->Address() + "/Admintool/software/" + name;
  }

  std::string folder_, program_;
  Edition edition_;
  std::unique_ptr<mngrserver::MngrServer> manager_;
  std::unique_ptr<webserver::WebServer> web_;
  // Collects the message boxes as caption|text, so the tests can compare them as plain strings.
  pagehost::BoxRecorder boxes_;
  Launcher launcher_;
};

// The stored 1.0.2A and the offered 1.0.2a differ just in case, so one request reaches the manager
// and none the web server. The title joins ProgramTitle and VersionLabel: Palomet and 1.0 give
// Palomet V1.0.
TEST_F(PLMTRun, EqualVersionsIgnoringCaseFetchNothing) {
  manager_->SetVersion("PLMT", {"1.0.2a", "setup.zip", "x"});
  ASSERT_TRUE(launcher_.ReadEditionData());
  EXPECT_EQ(launcher_.State().title, "Palomet V1.0");
  EXPECT_TRUE(launcher_.CheckVersion());
  EXPECT_FALSE(launcher_.State().upgraded);
  EXPECT_TRUE(WebRequests().empty());
  EXPECT_EQ(manager_->RequestLog(), (std::vector<std::string>{"2 PLMT"}));
  EXPECT_TRUE(boxes_.Boxes().empty());
}

// Version 6.1 turns the offered setup.zip into setup.exe, which is fetched with its signature and
// run. Both names are served, so the request log shows which one was chosen.
TEST_F(PLMTRun, TheUpdateNameFollowsTheVersionRecord) {
  manager_->SetVersion("PLMT", {"1.1", "setup.zip", "x"});
  Serve("setup.exe", Script("setup-ran"));
  Serve("setup.zip", Zip("bin/new.txt", "new"));
  plat::SetVersionRecordForTesting(6, 1);
  ASSERT_TRUE(launcher_.ReadEditionData());
  EXPECT_TRUE(launcher_.CheckVersion());
  EXPECT_TRUE(launcher_.State().upgraded);
  EXPECT_TRUE(Exists("setup-ran"));
  EXPECT_EQ(WebRequests(), (std::vector<std::string>{Url("setup.exe"), Url("setup.exe.sig")}));
  EXPECT_FALSE(fs::exists(launcher_.UpgradeFolder()));

  // Without this call the cached 6.1 would still apply. With 5.1, below the 5.2 limit, the name
  // stays setup.zip and its entry is unpacked into the program folder.
  ForgetVersionRecord();
  plat::SetVersionRecordForTesting(5, 1);
  EXPECT_TRUE(launcher_.CheckVersion());
  EXPECT_TRUE(fs::exists(program_ + "/bin/new.txt"));
  EXPECT_EQ(WebRequests().back(), Url("setup.zip.sig"));
  EXPECT_TRUE(boxes_.Boxes().empty());
}

// The manager does answer here, but a reply cut to two fields is treated like no answer:
// CheckVersion returns false after the box, although the version differs.
TEST_F(PLMTRun, ATwoFieldReplyEndsTheRun) {
  manager_->SetVersion("PLMT", {"1.1", "setup.zip", "", 2});
  ASSERT_TRUE(launcher_.ReadEditionData());
  EXPECT_FALSE(launcher_.CheckVersion());
  EXPECT_EQ(boxes_.Boxes(), (std::vector<std::string>{"Palomet V1.0|No response from server."}));
}

// Silence after the connection is tolerated: CheckVersion returns true without an upgrade, unlike
// the short reply above, which ends the run.
TEST_F(PLMTRun, ASilentVersionRequestStartsTheClientWithoutAnUpdate) {
  manager_->SetVersion("PLMT", {"1.1", "setup.zip", "x"});
  manager_->SetMisbehaviour(launch::kMngrVersionCheck, mngrserver::Misbehaviour::Silent);
  ASSERT_TRUE(launcher_.ReadEditionData());
  plat::ManualClock clock;
  plat::SetClock(&clock);
  // CheckVersion blocks until the manual clock moves, so it needs a thread of its own. The loop
  // below lets the clock advance once a timed wait has begun; moving it earlier would not count
  // towards that wait.
  auto result = std::async(std::launch::async, [&] { return launcher_.CheckVersion(); });
  while (plat::ManualTimedWaitCount() == 0) std::this_thread::yield();
  clock.Advance(5000);
  EXPECT_TRUE(result.get());
  EXPECT_FALSE(launcher_.State().upgraded);
  EXPECT_TRUE(WebRequests().empty());
}

TEST_F(PLMTRun, NewerLocalEditionDataIsKeptAndMissingOneCopied) {
  ASSERT_TRUE(launcher_.ReadEditionData());
  const std::string local = launcher_.LocalEditionPath();
  ASSERT_TRUE(fs::exists(local));
  Edition changed = edition_;
  changed.server = "10.9.8.7";
  WriteEdition(local, changed);
  fs::last_write_time(local, fs::last_write_time(program_ + "/config/PLMT.dat") + std::chrono::hours(1));
  ASSERT_TRUE(launcher_.ReadEditionData());
  EXPECT_EQ(launcher_.State().serverAddress, "10.9.8.7");
  // With the local file gone, the program's copy is taken again and the manager's address returns.
  fs::remove(local);
  ASSERT_TRUE(launcher_.ReadEditionData());
  EXPECT_EQ(launcher_.State().serverAddress, manager_->Address());
}

// The first address fails and the alternative answers. That address is then stored as
// ServerAddress in the local edition file, and the update is fetched from it as well.
TEST_F(PLMTRun, AnUnreachableServerFallsBackToTheAlternativeAddress) {
  Edition edition = edition_;
  edition.server = "127.255.255.254";  // nothing listens there
  edition.alternative = manager_->Address();
  WriteEdition(program_ + "/config/PLMT.dat", edition);
  manager_->SetVersion("PLMT", {"1.1", "setup.zip", "x"});
  Serve("setup.zip", Zip("alt.txt", "alt"));
  plat::SetVersionRecordForTesting(5, 1);
  ASSERT_TRUE(launcher_.ReadEditionData());
  EXPECT_TRUE(launcher_.CheckVersion());
  SiteBlock local;
  ASSERT_TRUE(local.Read(launcher_.LocalEditionPath()));
  EXPECT_EQ(SiteBlock::FieldText(local.ServerAddress, sizeof local.ServerAddress), manager_->Address());
  EXPECT_EQ(WebRequests().front(), Url("setup.zip"));
}

// The edition has no alternative address, so the prompt is the last resort. It is offered the
// address that failed, and Cancel ends the run with the no-response box.
TEST_F(PLMTRun, NoAddressAnswersAndThePromptIsCancelled) {
  Edition edition = edition_;
  edition.server = "127.255.255.254";
  WriteEdition(program_ + "/config/PLMT.dat", edition);
  std::string shown;
  launcher_.SetAddressPrompt([&](std::string* address) {
    shown = *address;
    return false;
  });
  ASSERT_TRUE(launcher_.ReadEditionData());
  EXPECT_FALSE(launcher_.CheckVersion());
  EXPECT_EQ(shown, "127.255.255.254");
  EXPECT_EQ(boxes_.Boxes(), (std::vector<std::string>{"Palomet V1.0|No response from server."}));
}

TEST_F(PLMTRun, UnsignedOrAlteredUpdatesAreNeverRun) {
  manager_->SetVersion("PLMT", {"1.1", "setup.exe", "x"});
  ASSERT_TRUE(launcher_.ReadEditionData());
  // The loop value doubles as the sign argument of Serve. The unsigned round goes first, while no
  // setup.exe.sig exists; the second round signs the file and then appends a line, so the
  // signature no longer matches.
  for (bool altered : {false, true}) {
    Serve("setup.exe", Script("setup-ran"), altered);
    if (altered) std::ofstream(folder_ + "/web/Admintool/software/setup.exe", std::ios::app) << "rm -rf /\n";
    boxes_.Clear();
    EXPECT_FALSE(launcher_.CheckVersion());
    EXPECT_EQ(boxes_.Boxes(), (std::vector<std::string>{"Palomet V1.0|Failed to upgrade."}));
    EXPECT_FALSE(Exists("setup-ran"));
    EXPECT_FALSE(fs::exists(launcher_.UpgradeFolder()));
  }
}

// The backslash in the name is enough for refusal. The empty request log shows that this happens
// before a download is tried.
TEST_F(PLMTRun, UpdateNamesWithFoldersAreRefused) {
  manager_->SetVersion("PLMT", {"1.1", "..\\x.exe", "x"});
  ASSERT_TRUE(launcher_.ReadEditionData());
  EXPECT_FALSE(launcher_.CheckVersion());
  EXPECT_EQ(boxes_.Boxes(), (std::vector<std::string>{"Palomet V1.0|Failed to upgrade."}));
  EXPECT_TRUE(WebRequests().empty());
}

TEST_F(PLMTRun, ARunningMainProgramStopsTheUpgrade) {
  Edition edition = edition_;
  // The C library's name for the running process stands in as main program, so the launcher is
  // sure to find it running. Two boxes follow: the specific reason, then the general failure.
  edition.mainProgram = program_invocation_short_name;  // this test program runs
  WriteEdition(program_ + "/config/PLMT.dat", edition);
  manager_->SetVersion("PLMT", {"1.1", "setup.zip", "x"});
  ASSERT_TRUE(launcher_.ReadEditionData());
  EXPECT_FALSE(launcher_.CheckVersion());
  EXPECT_EQ(boxes_.Boxes(),
            (std::vector<std::string>{"Palomet V1.0|Palomet V1.0 is already running, software upgrade cannot "
                                      "proceed.\nPlease close Palomet V1.0 first and then try again.",
                                      "Palomet V1.0|Failed to upgrade."}));
}

TEST_F(PLMTRun, TheStartSequenceStartsTheMainProgramAndEndsWithItsSignal) {
  manager_->SetVersion("PLMT", {"1.0.2A", "setup.zip", "x"});
  // The main program reports its launch line and sends the launch signal.
  const std::string main = program_ + "/" + edition_.mainProgram.substr(0, edition_.mainProgram.size() - 4);
  // The script needs bash, since /dev/udp is a redirection bash itself provides. It writes its
  // argument first and then sends a single byte of value 1, which the listener accepts as the
  // launch signal.
  std::ofstream(main) << "#!/bin/bash\necho \"$1\" > '" << folder_ << "/main.args'\nprintf '\\001' > /dev/udp/127.0.0.1/8152\n";
  fs::permissions(main, fs::perms::owner_all);
  std::promise<void> signalled;
  launcher_.SetOnSignal([&] { signalled.set_value(); });
  ASSERT_TRUE(launcher_.RunStartSequence());
  ASSERT_EQ(signalled.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_EQ(launcher_.Listener().EndReason(), 1);
  launcher_.Listener().Stop();
  // Polls for up to 2000 times 5 ms, ten seconds, and ends early once the file exists.
  for (int wait = 0; wait < 2000 && !Exists("main.args"); ++wait)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::ifstream args(folder_ + "/main.args");
  std::string line;
  std::getline(args, line);
  EXPECT_EQ(line, "Palomet,Mirlan," + program_ + ",");
}

// Sends eight bytes over loopback with `first` at the front; the initializer sets the other seven
// to zero. Being UDP, it reports nothing when no listener is there.
void SendDatagram(int port, unsigned char first) {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(static_cast<std::uint16_t>(port));
  target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const unsigned char datagram[8] = {first};
  sendto(fd, datagram, sizeof datagram, 0, reinterpret_cast<sockaddr*>(&target), sizeof target);
  close(fd);
}

TEST(LaunchSignal, OnlyAOneFromThisMachineOrTheTimeLimitEndsTheWait) {
  CLaunchSignalSocket listener;
  // A promise accepts one value and throws on a second, so the callback has to run exactly once.
  std::promise<void> ended;
  // Port 8152 belongs to the launchers of the whole machine: these run on a free port.
  ASSERT_TRUE(listener.Start([&] { ended.set_value(); }, 0));
  // Start was given port 0, so the system chose the port and Port() is needed to find it. First
  // bytes of 0 and 2 must be ignored; the 300 ms wait below shows that neither ended it.
  SendDatagram(listener.Port(), 0);
  SendDatagram(listener.Port(), 2);
  auto future = ended.get_future();
  EXPECT_EQ(future.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
  SendDatagram(listener.Port(), 1);
  ASSERT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(listener.EndReason(), 1);
}

TEST(LaunchSignal, WithoutASignalTheWaitEndsAfterTenSeconds) {
  plat::ManualClock clock;
  plat::SetClock(&clock);
  CLaunchSignalSocket listener;
  std::promise<void> ended;
  ASSERT_TRUE(listener.Start([&] { ended.set_value(); }, 0));
  auto future = ended.get_future();
  // One millisecond short of the limit. The real wait of 1200 ms gives the listener time to react
  // wrongly before the last millisecond brings the total to 10000.
  clock.Advance(9999);
  EXPECT_EQ(future.wait_for(std::chrono::milliseconds(1200)), std::future_status::timeout);
  clock.Advance(1);
  ASSERT_EQ(future.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_EQ(listener.EndReason(), 2);
  // The listener stops before the clock is taken away, so it no longer waits on an object about to
  // be destroyed.
  listener.Stop();
  plat::SetClock(nullptr);
}

// The rows cover both sides of the 5.2 limit and the extension rule: a name without an extension
// gains .exe, a.b.zip loses just its last part, and SETUP.EXE keeps its spelling.
TEST(UpdateName, FollowsTheVersionRecord) {
  struct Row {
    DWORD major, minor;
    const char* name;
    const char* expected;
  };
  for (const Row& row : {Row{5, 1, "setup.zip", "setup.zip"}, Row{5, 2, "setup.zip", "setup.exe"},
                         Row{6, 1, "setup.zip", "setup.exe"}, Row{6, 1, "setup", "setup.exe"},
                         Row{6, 1, "a.b.zip", "a.b.exe"}, Row{6, 1, "SETUP.EXE", "SETUP.EXE"}}) {
    // Needed for every row, as the record read for the previous one would otherwise be reused.
    ForgetVersionRecord();
    plat::SetVersionRecordForTesting(row.major, row.minor);
    EXPECT_EQ(AdjustUpdateFileName(row.name), row.expected) << row.major << "." << row.minor << " " << row.name;
  }
  // This test has no fixture to tidy up after it, so it removes the override itself.
  plat::SetVersionRecordForTesting(0, 0);
}

}  // namespace
}  // namespace plmtrun
