// The file-sharing bridge against the real PLMTFSharing program and the file
// server on loopback: the gates, page uploads with their announcement, the
// downloads and the ".ecf" rule, the stop, and what the bridge will not hear.
#include "FileSharingBridge.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <csignal>

#include "DeskProgramLink.h"
#include "FileClientTestSupport.h"
#include "SessionEngines.h"
#include "fileserver/FileServer.h"
#include "plat/kernel.h"
#include "plat/testdriver.h"

namespace fs = std::filesystem;

namespace {

// The client around the bridge: a room, pages, and a stand-in encryption
// that marks the bytes (the file encryption library has tests of its own).
class FakeEnvironment : public BridgeEnvironment {
 public:
  bool InRoom() override { return inRoom; }
  int RoomNumber() override { return 5; }
  bool EncryptionOn() override { return encryption; }
  bool EncryptFile(const std::string& plain, const std::string& encrypted) override {
    std::ofstream(plat::ResolvePath(encrypted), std::ios::binary) << "ECF:" << ReadAll(plat::ResolvePath(plain));
    return true;
  }
  bool DecryptFile(const std::string& encrypted, const std::string& plain) override {
    const std::string bytes = ReadAll(plat::ResolvePath(encrypted));
    // Only a mark at the very start counts. A file without it fails to decrypt, and no output is
    // written.
    if (bytes.rfind("ECF:", 0) != 0) return false;
    // Skips the four bytes of "ECF:", so "ECF:secret bytes" becomes "secret bytes".
    std::ofstream(plat::ResolvePath(plain), std::ios::binary) << bytes.substr(4);
    return true;
  }
  std::string ProgramPath() override { return program; }
  std::string FileServerAddress() override { return "127.0.0.1"; }
  int FileServerPort() override { return port; }
  std::string RemoteFolder() override { return "\\sharedata\\"; }
  // Kind 3 gives "temp3" under base. The folder itself is not created here.
  std::string TempFolder(int kind) override { return (base / ("temp" + std::to_string(kind))).string(); }
  // Copies the record out under the lock, so the caller holds nothing that points into the map.
  bool FindPage(unsigned pageId, PageRecord& out) override {
    std::lock_guard lock(mutex);
    const auto it = pages.find(pageId);
    if (it == pages.end()) return false;
    out = it->second;
    return true;
  }
  void SetPageAnnounced(unsigned pageId) override {
    std::lock_guard lock(mutex);
    // An unknown id would gain an empty record here, because operator[] inserts one.
    pages[pageId].announced = 1;
  }
  bool AnnouncePage(const PageRecord& page) override {
    std::lock_guard lock(mutex);
    // Announcements and commands share one list, so a test can check their order as well as their
    // content.
    calls.push_back("218 " + page.name);
    return true;
  }
  void SendCommand460(const std::string& fileName) override {
    std::lock_guard lock(mutex);
    calls.push_back("460 " + fileName);
  }
  std::vector<std::string> Calls() {
    std::lock_guard lock(mutex);
    return calls;
  }

  // Atomic because tests switch it while the bridge is already running.
  std::atomic<bool> inRoom{true};
  std::atomic<bool> encryption{false};
  std::string program;
  int port = 0;
  fs::path base;
  std::mutex mutex;
  std::map<unsigned, PageRecord> pages;
  std::vector<std::string> calls;
};

// Runs a file server, a private copy of the program and a parent window for each test. A test
// calls Open for a bridge without a running program, or Connect for one that is ready to take
// jobs.
class FileSharingBridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/fsbridge-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    base_ = pattern;
    for (const char* folder : {"server/sharedata", "program", "pages", "config", "data"})
      fs::create_directories(base_ / folder);
    // Set before the component is registered, so configuration and data stay under base_.
    setenv("XDG_CONFIG_HOME", (base_ / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (base_ / "data").c_str(), 1);
    ASSERT_NO_FATAL_FAILURE(RegisterFileClientComponent());
    fileserver::Options options;
    options.root = (base_ / "server").string();
    server_ = std::make_unique<fileserver::FileServer>(options);
    ASSERT_TRUE(server_->Start());
    // A copy of its own, so that ending "this installation's" programs ends
    // no other test's.
    fs::copy_file(PLMTFSHARING_PROGRAM, base_ / "program" / "PLMTFSharing");
    env_.program = (base_ / "program" / "PLMTFSharing").string();
    // The port is read only after Start has succeeded, when the server has one.
    env_.port = server_->Port();
    env_.base = base_;
    ASSERT_TRUE(parent_.CreateEx(0, AfxRegisterWndClass(0), "main", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
  }
  void TearDown() override {
    // The bridge goes first, while its parent window, the server and the folders it works in still
    // exist. It is null if the test failed before Open.
    if (bridge_) {
      bridge_->DestroyWindow();
      bridge_.reset();
    }
    parent_.DestroyWindow();
    server_->Stop();
    fs::remove_all(base_);
  }
  void Open(int mode) {
    // The bridge keeps using env_, so the environment's fields must be filled in beforehand, as
    // SetUp does.
    bridge_ = std::make_unique<CFileSharingBridge>(&env_);
    ASSERT_TRUE(bridge_->Create(&parent_, mode));
  }
  void Connect(int mode) {
    Open(mode);
    ASSERT_TRUE(bridge_->Start());
    // The program reports itself by a message, so the queue has to be pumped for up to 20 seconds.
    // A failed assertion here leaves only this helper, not the calling test.
    ASSERT_TRUE(plat::test::PumpUntil([&] { return bridge_->IsConnected(); }, 20000));
  }
  void AddPage(unsigned id, const std::string& file, int announced, int uploadFlag) {
    const fs::path path = base_ / "pages" / file;
    // The file holds "page 1" for id 1, which the upload test looks for on the server.
    std::ofstream(path) << "page " << id;
    PageRecord page;
    page.pageId = static_cast<int>(id);
    page.name = "Page" + std::to_string(id);
    page.imagePath = path.string();
    page.announced = announced;
    page.uploadFlag = uploadFlag;
    // Taken only for the insertion; the record is complete by then, so the bridge cannot find a
    // half-filled page.
    std::lock_guard lock(env_.mutex);
    env_.pages[id] = page;
  }

  fs::path base_;
  std::unique_ptr<fileserver::FileServer> server_;
  // Declared before bridge_, so it is destroyed after the bridge that holds its address.
  FakeEnvironment env_;
  CWnd parent_;
  std::unique_ptr<CFileSharingBridge> bridge_;
};

TEST_F(FileSharingBridgeTest, GatesAnswerZeroBeforeTheAnnouncementAndOutsideARoom) {
  Open(CFileSharingBridge::kUpload);
  EXPECT_EQ(bridge_->Stop(), 0) << "nothing connected: nothing to stop";
  ASSERT_TRUE(bridge_->Start());
  // The program's announcement waits in this thread's queue until pumped.
  EXPECT_FALSE(bridge_->IsConnected());
  // Started is not enough: until the announcement has been handled, jobs are turned away with 0.
  EXPECT_EQ(bridge_->QueuePage(1), 0);
  EXPECT_EQ(bridge_->QueueFile("a.txt", "/tmp"), 0);
  ASSERT_TRUE(plat::test::PumpUntil([&] { return bridge_->IsConnected(); }, 20000));
  // The program stays connected, so the zeros that follow come from the room check alone, for
  // queued and immediate jobs alike.
  env_.inRoom = false;
  EXPECT_EQ(bridge_->QueuePages({1, 2}), 0);
  EXPECT_EQ(bridge_->UploadNow("/etc/hostname", "\\x\\", nullptr, 0), 0);
  env_.inRoom = true;
  // Accepted although this test adds no page 1, so a 1 means only that the job was taken, not that
  // the page exists.
  EXPECT_EQ(bridge_->QueuePage(1), 1);

  // A record from anyone but the started program changes nothing.
  const FileShareCopyData timeout = MakeFileShareCopyData(FileShareCode::TimedOut);
  COPYDATASTRUCT data{kFileShareCopyDataWord, sizeof timeout, const_cast<FileShareCopyData*>(&timeout)};
  // SendMessage returns after the record has been handled, so the connection can be checked at
  // once. The zero wParam names no sending window.
  EXPECT_EQ(::SendMessage(bridge_->GetSafeHwnd(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)), 0);
  EXPECT_TRUE(bridge_->IsConnected());

  // Stopping a connected program ends it.
  const DWORD pid = bridge_->ProgramProcessId();
  EXPECT_EQ(bridge_->Stop(), 1);
  EXPECT_FALSE(bridge_->IsConnected());
  // The bridge counts as disconnected as soon as Stop returns, but the process may need longer to
  // end, so that is waited for.
  EXPECT_TRUE(plat::test::PumpUntil([&] { return ProcessHasEnded(pid); }, 20000));
  EXPECT_EQ(bridge_->QueuePage(1), 0);
}

TEST_F(FileSharingBridgeTest, PagesGoUpOnceAnnouncedAndFlaggedPagesAreDropped) {
  AddPage(1, "one.jpg", 0, 0);
  AddPage(2, "two.jpg", 1, 0);  // already announced
  AddPage(3, "three.jpg", 0, 1);
  Connect(CFileSharingBridge::kUpload);
  // Page 1 comes last in the list. If jobs run in order, pages 2 and 3 have had their turn when
  // its calls appear, so their missing files mean dropped, not late.
  ASSERT_EQ(bridge_->QueuePages({2, 3, 1}), 1);
  // One uploaded page makes two calls, the announcement with the page's name and then command 460
  // with the file's name.
  ASSERT_TRUE(plat::test::PumpUntil([&] { return env_.Calls().size() == 2; }, 20000));
  EXPECT_EQ(env_.Calls(), (std::vector<std::string>{"218 Page1", "460 one.jpg"}));
  EXPECT_EQ(ReadAll(base_ / "server" / "sharedata" / "one.jpg"), "page 1");
  EXPECT_FALSE(fs::exists(base_ / "server" / "sharedata" / "two.jpg"));
  EXPECT_FALSE(fs::exists(base_ / "server" / "sharedata" / "three.jpg"));
  PageRecord page;
  // Read through FindPage to take the lock, as the bridge may be using the map from another
  // thread.
  ASSERT_TRUE(env_.FindPage(1, page));
  EXPECT_EQ(page.announced, 1);
  EXPECT_FALSE(bridge_->IsUploadInProgress(1));
}

TEST_F(FileSharingBridgeTest, DownloadsAreDecryptedOnlyWithEncryptionOn) {
  // The files are written straight into the server's folder, so the test needs no upload first.
  std::ofstream(base_ / "server" / "sharedata" / "plain.txt") << "plain bytes";
  std::ofstream(base_ / "server" / "sharedata" / "secret.txt.ecf") << "ECF:secret bytes";
  std::ofstream(base_ / "server" / "sharedata" / "other.ecf") << "ECF:kept";
  Connect(CFileSharingBridge::kDownload);
  // Not created by the test; the download has to make it.
  const fs::path folder = base_ / "temp3";

  // Off: what comes down stays as it is, ".ecf" or not.
  ASSERT_EQ(bridge_->QueueFile("plain.txt", folder.string()), 1);
  ASSERT_EQ(bridge_->QueueFile("other.ecf", folder.string()), 1);
  // Waits for both files, as either may arrive first.
  ASSERT_TRUE(plat::test::PumpUntil([&] { return fs::exists(folder / "plain.txt") && fs::exists(folder / "other.ecf"); },
                                    20000));
  EXPECT_EQ(ReadAll(folder / "other.ecf"), "ECF:kept");

  // On: "<name>.ecf" is fetched, decrypted beside itself and removed.
  env_.encryption = true;
  // The plain name is requested although the server has only "secret.txt.ecf"; with encryption on,
  // the bridge adds the ending itself.
  ASSERT_EQ(bridge_->QueueFile("secret.txt", folder.string()), 1);
  ASSERT_TRUE(plat::test::PumpUntil([&] { return fs::exists(folder / "secret.txt"); }, 20000));
  EXPECT_EQ(ReadAll(folder / "secret.txt"), "secret bytes");
  // Waited for separately, because the decrypted file can appear before the encrypted one is
  // deleted.
  EXPECT_TRUE(plat::test::PumpUntil([&] { return !fs::exists(folder / "secret.txt.ecf"); }, 20000));

  // A priority download tells its window.
  CWnd waiter;
  ASSERT_TRUE(waiter.CreateEx(0, AfxRegisterWndClass(0), "w", WS_POPUP, CRect(0, 0, 1, 1), nullptr, 0));
  const fs::path target = base_ / "priority" / "secret.txt";
  // Unlike QueueFile, this takes the full target path, plus the window and message that are to
  // report the result.
  ASSERT_EQ(bridge_->DownloadNow("secret.txt", target.string(), waiter.GetSafeHwnd(), WM_APP + 5), 1);
  MSG message{};
  // Takes just this message for this window from the queue, so other traffic cannot end the wait.
  ASSERT_TRUE(plat::test::PumpUntil([&] { return ::PeekMessage(&message, waiter.GetSafeHwnd(), WM_APP + 5, WM_APP + 5, PM_REMOVE) != 0; },
                                    20000));
  // An lParam of 1 reports success.
  EXPECT_EQ(message.lParam, 1);
  EXPECT_EQ(ReadAll(target), "secret bytes");
  // No wait is needed here: the encrypted copy is removed before the window is told.
  EXPECT_FALSE(fs::exists(base_ / "priority" / "secret.txt.ecf"));
  waiter.DestroyWindow();
}

TEST_F(FileSharingBridgeTest, JobTextsOverTheFieldAreRefusedAndAnEndedProgramIsForgotten) {
  Connect(CFileSharingBridge::kUpload);
  // The name has 204 bytes, short enough for one file name on common file systems. With the 302
  // bytes of the remote folder below that makes 506, before any folder of the local path is
  // counted.
  const fs::path longName = base_ / (std::string(200, 'n') + ".txt");
  std::ofstream(longName) << "x";
  // The copy's path and the remote folder together pass 511 bytes.
  EXPECT_EQ(bridge_->UploadNow(longName.string(), "\\" + std::string(300, 'r') + "\\", nullptr, 0), 0);

  ::kill(static_cast<pid_t>(bridge_->ProgramProcessId()), SIGKILL);
  ASSERT_TRUE(plat::test::PumpUntil([&] { return !bridge_->IsConnected(); }, 20000));
  EXPECT_EQ(bridge_->QueuePage(1), 0);
  // The result is 0 because the connection is already forgotten and nothing is left to stop.
  EXPECT_EQ(bridge_->Stop(), 0);
}

}  // namespace

namespace {

// The session's linked table makes, asks and destroys the program's two
// bridges through the hooks the transfer part installs.
TEST(TransferHooks, TheLinkedTableMakesAndDestroysTheBridges) {
  // Fills the global hook table that the calls on engines below go through.
  InstallTransferHooks();
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), "interface", WS_POPUP, CRect(0, 0, 1, 1), nullptr, 0));
  SessionEngines engines;  // the linked table
  for (int mode : {1, 0}) engines.CreateFileSharingBridge(&parent, mode);
  ASSERT_NE(TheFileSharingBridge(1), nullptr);
  ASSERT_NE(TheFileSharingBridge(0), nullptr);
  EXPECT_EQ(TheFileSharingBridge(1)->mode(), 1);
  EXPECT_EQ(::GetDlgCtrlID(TheFileSharingBridge(0)->GetSafeHwnd()), 4101);
  // Creating a bridge does not start its program; that waits for the room window to open.
  EXPECT_FALSE(engines.IsFileSharingBridgeConnected(1));
  // Destroyed while the parent window still exists, as the bridges' windows are its children.
  for (int mode : {1, 0}) engines.DestroyFileSharingBridge(mode);
  EXPECT_EQ(TheFileSharingBridge(1), nullptr);
  EXPECT_EQ(TheFileSharingBridge(0), nullptr);
  // The table is global to the test program, so it is emptied to keep these hooks from reaching
  // later tests.
  GetTransferHooks() = TransferHooks{};
  parent.DestroyWindow();
}

}  // namespace
