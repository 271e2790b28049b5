// The synchronising dialog: every road of each mode as one table over a
// fake file server and bridge with a manual clock, the web road against the
// web server, and upload and download through PLMTFileEx against the file
// server on loopback.
#include "DlgDocSync.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "GlobalSettings.h"
#include "PLMTCrypt.h"
#include "PLMTFileEx.h"
#include "ServerOptions.h"
#include "FileClientTestSupport.h"
#include "fileserver/FileServer.h"
#include "plat/afxole.h"
#include "plat/clock.h"
#include "plat/files.h"
#include "plat/testdriver.h"
#include "webserver/WebServer.h"

namespace fs = std::filesystem;

namespace {

// Runs the synchronising dialog through uploads, downloads, folder creation and deletion, and
// checks its result, the requests it made, the files it left and the time it took. FakeFileServer
// works on a folder and FakeBridge writes into the same log, so one list shows which road was
// taken and in what order. Run puts the dialog on a manual clock and moves it from inside the
// modal loop, which makes waits of a minute quick and exact. DocSyncWeb adds a real web server,
// and the last test uses the real file client without the manual clock.
fs::path Native(const fs::path& root, const std::string& serverPath) {
  std::string relative = serverPath;
  std::replace(relative.begin(), relative.end(), '\\', '/');
  while (!relative.empty() && relative[0] == '/') relative.erase(0, 1);
  // The leading slashes had to go first: joining a path that starts with "/" would drop root
  // altogether. "\DocFiles\Room\" ends up as DocFiles/Room/ below root.
  return root / relative;
}

// A file server in a folder: each call is logged; downloads fail while
// `failDownloads` is above 0.
class FakeFileServer : public DocSyncFileServer {
 public:
  explicit FakeFileServer(fs::path root) : root_(std::move(root)) {}
  int Upload(const std::string&, const std::string& localFile, const std::string& serverFolder, CWnd*) override {
    const std::string name = plat::PlainFileName(localFile);
    log.push_back("upload " + name + " to " + serverFolder);
    std::error_code error;
    fs::create_directories(Native(root_, serverFolder), error);
    // The error code form does not throw, so a missing source or a failed copy comes back as 0,
    // the same as a failed upload.
    return fs::copy_file(plat::ResolvePath(localFile), Native(root_, serverFolder) / name,
                         fs::copy_options::overwrite_existing, error);
  }
  int Download(const std::string&, const std::string& serverFile, const std::string& localFolder, CWnd*) override {
    // The call is logged before the planned failure is looked at, so failed tries show in the log
    // as well. With failDownloads at 2, the third call is the first to copy anything.
    log.push_back("download " + serverFile);
    if (failDownloads > 0) {
      --failDownloads;
      return 0;
    }
    std::error_code error;
    return fs::copy_file(Native(root_, serverFile), fs::path(plat::ResolvePath(localFolder)) / plat::PlainFileName(serverFile),
                         fs::copy_options::overwrite_existing, error);
  }
  int CreateFolder(const std::string&, const std::string& serverFolder) override {
    log.push_back("create " + serverFolder);
    // This is 0 when the folder is already there, as create_directories is true only if it made
    // something.
    return fs::create_directories(Native(root_, serverFolder));
  }
  int DeleteFolder(const std::string&, const std::string& serverFolder) override {
    log.push_back("delete " + serverFolder);
    std::error_code error;
    // remove_all gives the number of things it deleted, so a folder that does not exist counts 0
    // and is reported as a failure.
    return fs::remove_all(Native(root_, serverFolder), error) > 0;
  }
  std::vector<std::string> log;
  int failDownloads = 0;

 private:
  fs::path root_;
};

// A bridge that takes or refuses jobs and answers at once or never.
class FakeBridge : public FileSharingBridgeRequests {
 public:
  int UploadNow(const std::string& file, const std::string& folder, HWND window, UINT message) override {
    return Job("bridge upload " + plat::PlainFileName(file) + " to " + folder, window, message);
  }
  int DownloadNow(const std::string& name, const std::string& localPath, HWND window, UINT message) override {
    return Job("bridge download " + name, window, message);
    (void)localPath;
  }
  // Must be set before the first request, as Job writes through it unchecked.
  std::vector<std::string>* log = nullptr;
  bool takes = true;
  bool answers = true;

 private:
  // The answer is posted and not sent, so the dialog gets it from its queue after the request has
  // returned. Taking without answering gives 1 and no message, the silent bridge; not taking gives
  // 0, the refusing one.
  int Job(const std::string& line, HWND window, UINT message) {
    log->push_back(line);
    if (takes && answers) PostMessage(window, message, 0, 1);
    return takes ? 1 : 0;
  }
};

class BridgeContext : public ServerOptionsContext {
 public:
  bool IsBridgeConnected(int) const override { return connected; }
  bool connected = false;
};

constexpr char kKey[] = "0123456789AB";

// The dialog hides itself when it ends; its modal loop ends after the
// driver returns.
bool Running(HWND window) { return IsWindowVisible(window) != FALSE; }

class DocSync : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/docsync-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    base_ = pattern;
    environment_.Set("XDG_DATA_HOME", (base_ / "data").string());
    environment_.Set("XDG_CONFIG_HOME", (base_ / "config").string());
    fs::create_directories(base_ / "local");
    ASSERT_EQ(PLMTCrypt_SetMethod(0, kKey, 10), 1);
    saved_encryption_ = TheSettings().DocumentEncryption;
    saved_http_ = TheSettings().docdownhttp;
    saved_address_ = TheSettings().ServerAddress;
    TheServerOptions().Reset();
    TheServerOptions().SetContext(&context_);
    TheSettings().ServerAddress = "127.0.0.1";
  }
  void TearDown() override {
    // The fakes are locals of the tests and are already destroyed here, so the global pointers to
    // them are cleared before anything else can use them.
    SetDocSyncFileServer(nullptr);
    SetFileSharingBridgeRequests(0, nullptr);
    SetFileSharingBridgeRequests(1, nullptr);
    TheServerOptions().SetContext(nullptr);
    TheServerOptions().Reset();
    TheSettings().DocumentEncryption = saved_encryption_;
    TheSettings().docdownhttp = saved_http_;
    TheSettings().ServerAddress = saved_address_;
    plat::SetClock(nullptr);
    fs::remove_all(base_);
  }

  struct Outcome {
    INT_PTR result = -1;
    std::uint64_t elapsedMs = 0;  // clock time from the start to the end
  };

  // Runs the dialog under the manual clock. By default the clock moves in
  // 100 ms steps whenever the dialog has nothing left to do; `drive`
  // replaces that (it runs inside the dialog's modal loop).
  Outcome Run(CDlgDocSync& dialog, std::function<void(HWND)> drive = {}) {
    // The clock is swapped before DoModal, so that whatever the dialog times from its start runs
    // on the manual clock.
    plat::SetClock(&clock_);
    Outcome outcome;
    const std::uint64_t start = clock_.NowMs();
    plat::test::ModalScript modal;
    modal.Expect("", [&](HWND window) {
      if (drive) {
        drive(window);
      } else {
        // 3000 steps of 100 ms are 300 seconds of clock time, well above the longest wait in the
        // table, and keep a dialog that does not end from looping for ever.
        for (int step = 0; step < 3000 && Running(window); ++step) {
          plat::test::Pump();
          // Waiting messages are handled before time moves. The second look at the window matters:
          // a dialog that ended in the pump above must not have another 100 ms added to its time.
          if (Running(window)) clock_.Advance(100);
          plat::test::Pump();
        }
      }
      outcome.elapsedMs = clock_.NowMs() - start;
    });
    outcome.result = dialog.DoModal();
    plat::SetClock(nullptr);
    return outcome;
  }

  std::vector<std::string> LocalFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(base_ / "local")) names.push_back(entry.path().filename().string());
    // A directory iterator promises no order, so the names are sorted to compare with a fixed
    // list.
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path base_;
  plat::ManualClock clock_;
  BridgeContext context_;
  int saved_encryption_ = 0;
  int saved_http_ = 0;
  std::string saved_address_;
  ScopedEnvironment environment_;
};

// Encryption needs both the caller's wish and the edition, as the first three rows show. The
// encrypted download asks for report.doc.ecf but leaves only report.doc behind. With a bridge
// connected, the plain name goes to the bridge and the file server is not asked, even after a
// refusal. Modes 2, 3 and 6 end in IDCANCEL without a request.
TEST_F(DocSync, EveryRoadOfEachMode) {
  enum Bridge { kNoBridge, kAnswering, kSilent, kRefusing };
  struct Case {
    const char* what;
    int mode;
    int encrypt;        // the caller's wish
    int edition;        // the edition encrypts documents
    Bridge bridge;
    int failDownloads;  // downloads the file server fails first
    INT_PTR result;
    std::vector<std::string> requests;
    std::vector<std::string> localFiles;  // after the run (downloads)
    // Work starts at 100 ms, so the quick roads end there. Failed downloads are tried again at 200
    // and 300, and the third try decides. A silent bridge gets 60000 ms more, hence 60100. A
    // refusal ends an upload at once, while a download waits the full time. With an answering
    // bridge the end may come one step later, at 200.
    std::uint64_t minMs, maxMs;           // clock time to the end
  } cases[] = {
      {"upload plain", kDocSyncUpload, 1, 0, kNoBridge, 0, IDOK, {"upload report.doc to \\DocFiles\\Room\\"}, {}, 100, 100},
      {"upload encrypted", kDocSyncUpload, 1, 1, kNoBridge, 0, IDOK,
       {"upload report.doc.ecf to \\DocFiles\\Room\\"}, {}, 100, 100},
      {"upload, caller wants plain", kDocSyncUpload, 0, 1, kNoBridge, 0, IDOK,
       {"upload report.doc to \\DocFiles\\Room\\"}, {}, 100, 100},
      {"upload by answering bridge", kDocSyncUpload, 1, 1, kAnswering, 0, IDOK,
       {"bridge upload report.doc to \\DocFiles\\Room\\"}, {}, 100, 200},
      {"upload by refusing bridge", kDocSyncUpload, 1, 1, kRefusing, 0, IDCANCEL,
       {"bridge upload report.doc to \\DocFiles\\Room\\"}, {}, 100, 100},
      {"upload by silent bridge", kDocSyncUpload, 1, 1, kSilent, 0, IDCANCEL,
       {"bridge upload report.doc to \\DocFiles\\Room\\"}, {}, 60100, 60100},
      {"download plain", kDocSyncDownload, 1, 0, kNoBridge, 0, IDOK, {"download \\DocFiles\\Room\\report.doc"},
       {"report.doc"}, 100, 100},
      {"download encrypted", kDocSyncDownload, 1, 1, kNoBridge, 0, IDOK,
       {"download \\DocFiles\\Room\\report.doc.ecf"}, {"report.doc"}, 100, 100},
      {"download after two failures", kDocSyncDownload, 1, 1, kNoBridge, 2, IDOK,
       {"download \\DocFiles\\Room\\report.doc.ecf", "download \\DocFiles\\Room\\report.doc.ecf",
        "download \\DocFiles\\Room\\report.doc.ecf"},
       {"report.doc"}, 300, 300},
      {"three failed downloads", kDocSyncDownload, 1, 1, kNoBridge, 3, IDCANCEL,
       {"download \\DocFiles\\Room\\report.doc.ecf", "download \\DocFiles\\Room\\report.doc.ecf",
        "download \\DocFiles\\Room\\report.doc.ecf"},
       {}, 300, 300},
      {"download by answering bridge", kDocSyncDownload, 1, 1, kAnswering, 0, IDOK, {"bridge download report.doc"},
       {}, 100, 200},
      {"download by silent bridge", kDocSyncDownload, 1, 1, kSilent, 0, IDCANCEL, {"bridge download report.doc"}, {},
       60100, 60100},
      {"download, refused bridge still waits", kDocSyncDownload, 1, 1, kRefusing, 0, IDCANCEL,
       {"bridge download report.doc"}, {}, 60100, 60100},
      {"create folder", kDocSyncCreateFolder, 0, 0, kNoBridge, 0, IDOK, {"create \\DocFiles\\New\\"}, {}, 100, 100},
      {"delete missing folder", kDocSyncDeleteFolder, 0, 0, kNoBridge, 0, IDCANCEL, {"delete \\DocFiles\\Gone\\"}, {},
       100, 100},
      {"mode 2", 2, 0, 0, kNoBridge, 0, IDCANCEL, {}, {}, 100, 100},
      {"mode 3", 3, 0, 0, kNoBridge, 0, IDCANCEL, {}, {}, 100, 100},
      {"mode 6", 6, 0, 0, kNoBridge, 0, IDCANCEL, {}, {}, 100, 100},
  };
  const std::string plainText = "the report, byte for byte\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(base_ / "server");
    fs::remove_all(base_ / "local");
    fs::create_directories(base_ / "local");
    WriteAll(base_ / "mine" / "report.doc", plainText);
    // The server holds the file both plain and encrypted, so either download could succeed and the
    // log shows which one was asked for.
    WriteAll(base_ / "server" / "DocFiles" / "Room" / "report.doc", plainText);
    ASSERT_NE(PLMTCrypt_EncryptFile((base_ / "mine" / "report.doc").c_str(),
                                    (base_ / "server" / "DocFiles" / "Room" / "report.doc.ecf").c_str()),
              0);
    FakeFileServer server(base_ / "server");
    server.failDownloads = c.failDownloads;
    FakeBridge bridge;
    bridge.log = &server.log;
    bridge.takes = c.bridge != kRefusing;
    bridge.answers = c.bridge == kAnswering;
    // Both fakes live for one round only; the next round sets new ones before its dialog starts,
    // and TearDown clears the last.
    SetDocSyncFileServer(&server);
    SetFileSharingBridgeRequests(0, &bridge);
    SetFileSharingBridgeRequests(1, &bridge);
    context_.connected = c.bridge != kNoBridge;
    // These options are on in every row, so only the context's connected flag decides between the
    // bridge and the file server.
    for (int i : {3, 4}) TheServerOptions().A[i] = 1;
    TheSettings().DocumentEncryption = c.edition;

    std::string source, target;
    if (c.mode == kDocSyncUpload) {
      source = (base_ / "mine" / "report.doc").string();
      target = "\\DocFiles\\Room\\";
    } else if (c.mode == kDocSyncDownload) {
      source = "\\DocFiles\\Room\\report.doc";
      target = (base_ / "local").string();
    } else {
      // "Gone" is not created in this test, which makes the deletion fail; the new folder's parent
      // may exist already.
      source = c.mode == kDocSyncCreateFolder ? "\\DocFiles\\New\\" : "\\DocFiles\\Gone\\";
    }
    CDlgDocSync dialog(nullptr, c.mode, source, target, "Leaving", "Removing the room's files", c.encrypt);
    const Outcome outcome = Run(dialog);
    EXPECT_EQ(outcome.result, c.result);
    EXPECT_EQ(server.log, c.requests);
    if (c.mode == kDocSyncDownload) {
      EXPECT_EQ(LocalFiles(), c.localFiles);
    }
    if (!c.localFiles.empty()) {
      EXPECT_EQ(ReadAll(base_ / "local" / "report.doc"), plainText);
    }
    EXPECT_GE(outcome.elapsedMs, c.minMs);
    EXPECT_LE(outcome.elapsedMs, c.maxMs);
    if (c.mode == kDocSyncUpload && c.edition && c.encrypt && c.bridge == kNoBridge) {
      // The server holds the encrypted copy, which decrypts to the file.
      ASSERT_NE(PLMTCrypt_DecryptFile((base_ / "server" / "DocFiles" / "Room" / "report.doc.ecf").c_str(),
                                      (base_ / "check").c_str()),
                0);
      EXPECT_EQ(ReadAll(base_ / "check"), plainText);
    }
  }
}

TEST_F(DocSync, DecryptionFailuresCancelWithoutAPlainFile) {
  TheSettings().DocumentEncryption = 1;
  WriteAll(base_ / "server" / "DocFiles" / "Room" / "report.doc.ecf", "not an encrypted file at all");
  FakeFileServer server(base_ / "server");
  SetDocSyncFileServer(&server);
  {
    CDlgDocSync dialog(nullptr, kDocSyncDownload, "\\DocFiles\\Room\\report.doc", (base_ / "local").string(), "", "",
                       1);
    const Outcome outcome = Run(dialog);
    EXPECT_EQ(outcome.result, IDCANCEL);
    // Ten tries a second apart after the download at 100 ms.
    EXPECT_EQ(outcome.elapsedMs, 100u + 9 * 1000u);
    // The broken download stays where it is, and no report.doc may appear beside it.
    EXPECT_EQ(LocalFiles(), std::vector<std::string>{"report.doc.ecf"});
  }
  // A remote name that has no file name gives no ".ecf" file to decrypt.
  server.log.clear();
  // The ending is added to "\DocFiles\" and gives "\DocFiles\.ecf". The file exists, so the
  // download itself works and the cancel comes from the step after it. The local folder is not
  // emptied between the two runs, which is why the first file is listed again below.
  WriteAll(base_ / "server" / "DocFiles" / ".ecf", "x");
  CDlgDocSync dialog(nullptr, kDocSyncDownload, "\\DocFiles\\", (base_ / "local").string(), "", "", 1);
  EXPECT_EQ(Run(dialog).result, IDCANCEL);
  EXPECT_EQ(server.log, std::vector<std::string>{"download \\DocFiles\\.ecf"});
  EXPECT_EQ(LocalFiles(), (std::vector<std::string>{".ecf", "report.doc.ecf"}));
}

TEST_F(DocSync, DeleteFolderShowsTheCallersTexts) {
  FakeFileServer server(base_ / "server");
  SetDocSyncFileServer(&server);
  fs::create_directories(base_ / "server" / "DocFiles" / "Gone");
  // Creating comes first and finds the folder already there; its result is not looked at, only its
  // texts. Deleting then removes the folder, as the last check confirms.
  for (int mode : {kDocSyncCreateFolder, kDocSyncDeleteFolder}) {
    CDlgDocSync dialog(nullptr, mode, "\\DocFiles\\Gone\\", "", "Leaving", "Removing the room's files", 0);
    std::string caption, text;
    Run(dialog, [&](HWND window) {
      clock_.Advance(100);
      plat::test::PumpUntil([&] { return !Running(window); }, 10000);
      // The texts can still be read after the end, because the dialog is only hidden until this
      // driver returns.
      caption = plat::test::Text(window);
      text = plat::test::Text(plat::test::FindControl(window, kDocSyncText));
    });
    EXPECT_EQ(caption, mode == kDocSyncDeleteFolder ? "Leaving" : "Synchronizing");
    EXPECT_EQ(text, mode == kDocSyncDeleteFolder ? "Removing the room's files" : "Synchronizing. Please wait...");
  }
  EXPECT_FALSE(fs::exists(base_ / "server" / "DocFiles" / "Gone"));
}

TEST(DocSyncAddress, SeparatorsAndEncoding) {
  // Backslashes become slashes and a port in the address is kept. A space turns into %20, and "?",
  // "#" and "%" into %3F, %23 and %25; left as they are, they would start a query, a fragment or
  // an escape.
  EXPECT_EQ(DocSyncWebAddress("10.0.0.1", "\\DocFiles\\Room 7\\report.doc_u1.ecf"),
            "http://10.0.0.1/Admintool/PalometDoc/DocFiles/Room%207/report.doc_u1.ecf");
  EXPECT_EQ(DocSyncWebAddress("h:81", "\\a?b#c\\%"), "http://h:81/Admintool/PalometDoc/a%3Fb%23c/%25");
}

// The web road: a served file, then a mute web server whose 60 s of silence
// hands the download to the file server.
class DocSyncWeb : public DocSync {
 protected:
  void SetUp() override {
    // The base comes first: it makes base_, and it sets the plain address that is replaced below
    // by one with the web server's port.
    DocSync::SetUp();
    webserver::Options options;
    options.root = (base_ / "web").string();
    fs::create_directories(options.root);
    web_ = std::make_unique<webserver::WebServer>(options);
    ASSERT_TRUE(web_->Start());
    TheSettings().ServerAddress = "127.0.0.1:" + std::to_string(web_->Port());
    TheServerOptions().A[5] = 1;
    TheSettings().docdownhttp = 1;
    TheSettings().DocumentEncryption = 1;
    WriteAll(base_ / "mine" / "report.doc", "from the web\n");
    fs::create_directories(base_ / "web" / "Admintool" / "PalometDoc" / "DocFiles" / "Room");
    // The two servers hold different texts under the same name, so the downloaded text tells which
    // of them delivered it.
    WriteAll(base_ / "server" / "DocFiles" / "Room" / "report.doc", "from the file server\n");
    ASSERT_NE(PLMTCrypt_EncryptFile((base_ / "mine" / "report.doc").c_str(),
                                    (base_ / "web" / "Admintool" / "PalometDoc" / "DocFiles" / "Room" / "report.doc.ecf")
                                        .c_str()),
              0);
    ASSERT_NE(PLMTCrypt_EncryptFile((base_ / "server" / "DocFiles" / "Room" / "report.doc").c_str(),
                                    (base_ / "server" / "DocFiles" / "Room" / "report.doc.ecf").c_str()),
              0);
  }
  void TearDown() override {
    // A request held back by StallAfter is let go before the server is stopped, and the base
    // removes the folders only after that.
    web_->ReleaseStall();
    web_->Stop();
    DocSync::TearDown();
  }
  std::unique_ptr<webserver::WebServer> web_;
};

TEST_F(DocSyncWeb, ServedFileIsDecrypted) {
  FakeFileServer server(base_ / "server");
  SetDocSyncFileServer(&server);
  CDlgDocSync dialog(nullptr, kDocSyncDownload, "\\DocFiles\\Room\\report.doc", (base_ / "local").string(), "", "", 1);
  // The web server answers in real time, so the clock moves once to start the work and then stands
  // still. Stepping it as Run does by default could use up the 60 seconds before the answer
  // arrives.
  const Outcome outcome = Run(dialog, [&](HWND window) {
    clock_.Advance(100);
    plat::test::PumpUntil([&] { return !Running(window); }, 20000);
  });
  EXPECT_EQ(outcome.result, IDOK);
  EXPECT_TRUE(server.log.empty());
  EXPECT_EQ(web_->RequestLog(), std::vector<std::string>{"/Admintool/PalometDoc/DocFiles/Room/report.doc.ecf"});
  EXPECT_EQ(LocalFiles(), std::vector<std::string>{"report.doc"});
  EXPECT_EQ(ReadAll(base_ / "local" / "report.doc"), "from the web\n");
}

TEST_F(DocSyncWeb, MuteServerFallsBackToTheFileServerAfter60Seconds) {
  web_->StallAfter(0);
  FakeFileServer server(base_ / "server");
  SetDocSyncFileServer(&server);
  CDlgDocSync dialog(nullptr, kDocSyncDownload, "\\DocFiles\\Room\\report.doc", (base_ / "local").string(), "", "", 1);
  bool waitingBefore = false;
  const Outcome outcome = Run(dialog, [&](HWND window) {
    clock_.Advance(100);
    // The request must have reached the web server before time moves on, so that the wait measured
    // below is for its answer.
    ASSERT_TRUE(plat::test::PumpUntil([&] { return !web_->RequestLog().empty(); }, 20000));
    // This stops one second short of the limit. The 50 ms of pumping gives a timer that fires too
    // early the chance to show itself; the later 1001 ms pass the limit by one.
    clock_.Advance(CDlgDocSync::kSilenceMs - 1000);
    plat::test::PumpUntil([] { return false; }, 50);
    waitingBefore = Running(window) && server.log.empty();
    clock_.Advance(1001);
    plat::test::PumpUntil([&] { return !Running(window); }, 20000);
  });
  EXPECT_TRUE(waitingBefore);
  EXPECT_EQ(outcome.result, IDOK);
  EXPECT_EQ(server.log, std::vector<std::string>{"download \\DocFiles\\Room\\report.doc.ecf"});
  EXPECT_EQ(LocalFiles(), std::vector<std::string>{"report.doc"});
  EXPECT_EQ(ReadAll(base_ / "local" / "report.doc"), "from the file server\n");
}

// PLMTFileEx and the real component against the file server, in real time.
TEST_F(DocSync, UploadThenDownloadThroughTheFileServer) {
  ASSERT_NO_FATAL_FAILURE(RegisterFileClientComponent());
  fileserver::Options options;
  options.root = (base_ / "server").string();
  fs::create_directories(base_ / "server" / "DocFiles" / "Room");
  fileserver::FileServer fileServer(options);
  ASSERT_TRUE(fileServer.Start());
  // The port is passed on after Start. No fake is set in this test, so the requests go to this
  // server.
  PLMTFileEx_SetPort(fileServer.Port());
  TheSettings().DocumentEncryption = 1;
  // 204803 bytes are no multiple of 16 or 1024, so a short last piece has to survive encryption
  // and transfer. The one different byte near the start makes a shifted copy show.
  std::string content(200 * 1024 + 3, 'd');
  content[7] = 'x';
  WriteAll(base_ / "mine" / "big.doc", content);
  {
    CDlgDocSync upload(nullptr, kDocSyncUpload, (base_ / "mine" / "big.doc").string(), "\\DocFiles\\Room\\", "", "", 1);
    EXPECT_EQ(upload.DoModal(), IDOK);
  }
  EXPECT_TRUE(fs::exists(base_ / "server" / "DocFiles" / "Room" / "big.doc.ecf"));
  // The name without ".ecf" must not exist on the server: only the encrypted copy was sent.
  EXPECT_FALSE(fs::exists(base_ / "server" / "DocFiles" / "Room" / "big.doc"));
  {
    CDlgDocSync download(nullptr, kDocSyncDownload, "\\DocFiles\\Room\\big.doc", (base_ / "local").string(), "", "",
                         1);
    EXPECT_EQ(download.DoModal(), IDOK);
  }
  EXPECT_EQ(LocalFiles(), std::vector<std::string>{"big.doc"});
  EXPECT_EQ(ReadAll(base_ / "local" / "big.doc"), content);
  {
    // The folder still holds big.doc.ecf, so the deletion has to take the contents along.
    CDlgDocSync remove(nullptr, kDocSyncDeleteFolder, "\\DocFiles\\Room\\", "", "", "", 0);
    EXPECT_EQ(remove.DoModal(), IDOK);
  }
  EXPECT_FALSE(fs::exists(base_ / "server" / "DocFiles" / "Room"));
  fileServer.Stop();
  OleUninitialize();
}

}  // namespace
