// The file-sharing program's window in-process: a "main client" window on the
// test thread, the program's dialog on a thread of its own, the file server
// on loopback and a manual clock.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "FileShareCopyData.h"
#include "FileSharingApp.h"
#include "FileSharingDlg.h"
#include "SecureKeys.h"
#include "fileserver/FileServer.h"
#include "plat/base64.h"
#include "plat/clock.h"
#include "plat/files.h"
#include "plat/kernel.h"
#include "plat/testdriver.h"
#include "plat/win.h"

namespace fs = std::filesystem;

namespace {

struct Received {
  int code;
  std::string text;
};
// Kept in order of arrival, so after a clear the first entry is the ready record of the program
// started next.
std::vector<Received> g_received;  // touched on the test thread only

// A send from the dialog's thread is delivered here only while the test thread pumps messages,
// which is why the list needs no lock. A record the reader refuses is left out of the list but
// still answered with TRUE.
LRESULT CALLBACK MainClientProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COPYDATA) {
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    if (auto record = ReadFileShareCopyData(data->dwData, data->cbData, data->lpData))
      g_received.push_back({record->code, record->text});
    return TRUE;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

// Each test gets its own folder tree, file server, stopped clock and main window. The dialog runs
// on a second thread and sends to a window of this one, so every wait in the fixture pumps
// messages; a plain blocking wait would leave both threads waiting for each other.
class FileSharing : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/fsharing-XXXXXX";
    // mkdtemp replaces the X letters inside the array, so the path is taken from it afterwards.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    base_ = pattern;
    for (const char* folder : {"server", "local", "down", "data"}) fs::create_directories(base_ / folder);
    // Set before any program starts, because the key file and the transfer folder are looked up
    // below these two folders; the user's own settings stay untouched.
    setenv("XDG_CONFIG_HOME", (base_ / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (base_ / "data").c_str(), 1);
    HMODULE library = LoadLibrary("bsFileClientSDK.dll");
    ASSERT_NE(library, nullptr);
    auto registerServer = reinterpret_cast<HRESULT (*)()>(GetProcAddress(library, "DllRegisterServer"));
    ASSERT_EQ(registerServer(), S_OK);
    fileserver::Options options;
    options.root = (base_ / "server").string();
    server_ = std::make_unique<fileserver::FileServer>(options);
    ASSERT_TRUE(server_->Start());
    // Installed before the dialog exists, so its job timer moves only when a test calls Advance.
    plat::SetClock(&clock_);
    WNDCLASS wc{};
    wc.lpfnWndProc = MainClientProc;
    wc.lpszClassName = "FileSharingTestMain";
    RegisterClass(&wc);
    mainWindow_ = CreateWindowEx(0, "FileSharingTestMain", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    g_received.clear();
  }
  void TearDown() override {
    // The future stays valid after a wait because its result is never taken, so waiting again on a
    // finished program returns at once. A test that has already ended its program sets dialog_ to
    // null, and no quit is sent to a dead window. The main window goes only after the program has
    // ended, since the dialog may still send to it.
    if (program_.valid()) {
      if (dialog_) SendRecord(FileShareCode::Quit, "");
      Wait(program_);
    }
    DestroyWindow(mainWindow_);
    server_->Stop();
    plat::SetClock(nullptr);
    fs::remove_all(base_);
  }

  // Starts the program's window; waits for its record 1 and returns its text.
  std::string StartProgram(int mode = 1, int secure = 0) {
    FileSharingOptions options{mainWindow_, "127.0.0.1", server_->Port(), mode, secure};
    // COM is initialised on the thread that creates the component and runs the dialog. The options
    // are captured by value, as this function returns while the dialog is still running.
    program_ = std::async(std::launch::async, [options] {
      CoInitialize(nullptr);
      COleDispatchDriver component;
      if (!component.CreateDispatch("bsFileClientSDK.FileClient")) return -1;
      CFileSharingDlg dialog(options, component.m_lpDispatch);
      const int result = static_cast<int>(dialog.DoModal());
      component.ReleaseDispatch();
      CoUninitialize();
      return result;
    });
    // Counts from an empty list: a test that starts a second program must clear g_received first,
    // or the old ready record would be taken for the new one. An empty return means that no record
    // came in time.
    if (!WaitForRecords(1)) return "";
    const std::string text = g_received[0].text;
    // stoull stops at the first comma, so a text such as "1234,1," gives window 1234.
    dialog_ = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(std::stoull(text)));
    return text;
  }

  bool WaitForRecords(size_t count) {
    return plat::PumpUntil([&] { return g_received.size() >= count; }, 20000);
  }
  bool Wait(std::future<int>& program) {
    // A wait of zero only polls, which leaves the test thread free to pump between two looks.
    return plat::PumpUntil([&] { return program.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 20000);
  }
  // The size and the data word can be set apart from the record, so a test can send a sound record
  // in a wrong envelope. The record may live on the stack because SendMessage returns only after
  // the dialog has handled it.
  LRESULT SendRecord(FileShareCode code, const std::string& text, DWORD bytes = sizeof(FileShareCopyData),
                     ULONG_PTR word = kFileShareCopyDataWord) {
    FileShareCopyData record = MakeFileShareCopyData(code, text);
    COPYDATASTRUCT data{word, bytes, &record};
    return SendMessage(dialog_, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
  }
  void WaitForRequests(const std::string& start, size_t count) {
    ASSERT_TRUE(plat::PumpUntil(
        [&] {
          size_t seen = 0;
          // rfind from position 0 is a prefix test, and each match adds one. The whole log is
          // counted again at every look, so lines from an earlier round of the same test count
          // too.
          for (const std::string& line : server_->RequestLog()) seen += line.rfind(start, 0) == 0;
          return seen >= count;
        },
        20000))
        << start;
  }
  std::string LocalFile(const std::string& name, size_t size) {
    const fs::path path = base_ / "local" / name;
    // The file is filled with the first letter of its name: "a.bin" with size 10 holds ten times
    // 'a'.
    std::ofstream(path, std::ios::binary) << std::string(size, name[0]);
    return path.string();
  }
  std::vector<std::string> Records(int code) const {
    std::vector<std::string> texts;
    for (const Received& r : g_received)
      if (r.code == code) texts.push_back(r.text);
    return texts;
  }
  fs::path TransferFolder() const { return base_ / "data" / "Palomet" / "~PLMTDTUFolder"; }

  fs::path base_;
  std::unique_ptr<fileserver::FileServer> server_;
  plat::ManualClock clock_;
  HWND mainWindow_ = nullptr;
  HWND dialog_ = nullptr;
  std::future<int> program_;
};

TEST_F(FileSharing, ReportsReadyThenUploadsAndDownloads) {
  const std::string ready = StartProgram();
  ASSERT_FALSE(ready.empty());
  EXPECT_EQ(ready, std::to_string(reinterpret_cast<std::uintptr_t>(dialog_)) + ",1,");
  EXPECT_TRUE(fs::is_directory(TransferFolder()));

  fs::create_directories(base_ / "server" / "DocFiles");
  SendRecord(FileShareCode::UploadJob, "7," + LocalFile("up.bin", 100000) + ",\\DocFiles\\,1,");
  // Three records in all: the ready record, 33 when the upload is accepted and 32 when it is done.
  // The download then adds only one, its 50, which makes four.
  ASSERT_TRUE(WaitForRecords(3));
  std::ofstream(base_ / "server" / "srv.bin", std::ios::binary) << std::string(70000, 's');
  const std::string down = (base_ / "down").string();
  SendRecord(FileShareCode::DownloadJob, "8,\\srv.bin," + down + ",0,");
  ASSERT_TRUE(WaitForRecords(4));

  ASSERT_EQ(g_received.size(), 4u);
  EXPECT_EQ(g_received[1].code, 33);
  EXPECT_EQ(g_received[1].text, "7");
  EXPECT_EQ(g_received[2].code, 32);
  EXPECT_EQ(g_received[2].text, "7");
  EXPECT_EQ(g_received[3].code, 50);
  EXPECT_EQ(g_received[3].text, "\\srv.bin," + down + ",");
  EXPECT_EQ(fs::file_size(base_ / "server" / "DocFiles" / "up.bin"), 100000u);
  EXPECT_EQ(fs::file_size(base_ / "down" / "srv.bin"), 70000u);

  SendRecord(FileShareCode::Quit, "");
  ASSERT_TRUE(Wait(program_));
  EXPECT_FALSE(fs::exists(TransferFolder()));
  // The program has ended, so TearDown must not send it another quit.
  dialog_ = nullptr;
}

TEST_F(FileSharing, PriorityJobsRunFirstAndBadJobsAreDropped) {
  ASSERT_FALSE(StartProgram().empty());
  server_->HoldRepliesFrom("UPLOAD");  // the first job stays running
  SendRecord(FileShareCode::UploadJob, "1," + LocalFile("a.bin", 10) + ",\\,1,");
  // Job 1 must be running before the others are sent; otherwise the priority job 4 could be picked
  // ahead of it and the expected order would not hold.
  WaitForRequests("UPLOAD", 1);
  SendRecord(FileShareCode::UploadJob, "2," + LocalFile("b.bin", 10) + ",\\,1,");
  SendRecord(FileShareCode::UploadJob, "3," + LocalFile("c.bin", 10) + ",\\,1");  // no last comma: dropped
  SendRecord(FileShareCode::PriorityUpload, "4," + LocalFile("d.bin", 10) + ",\\,1,");
  // Records that change nothing.
  EXPECT_EQ(SendRecord(static_cast<FileShareCode>(99), "5,x,y,1,"), TRUE);
  EXPECT_EQ(SendRecord(FileShareCode::UploadJob, "6,x,y,1,", sizeof(FileShareCopyData) - 1), FALSE);
  EXPECT_EQ(SendRecord(FileShareCode::UploadJob, "6,x,y,1,", sizeof(FileShareCopyData), 420000002), FALSE);
  server_->HoldReplies(false);
  ASSERT_TRUE(plat::PumpUntil([&] { return Records(32).size() >= 3; }, 20000));
  // Takes in anything still waiting, so that a surplus record would show in the lists below. Job 1
  // was already running, 4 overtakes the queued 2, and 3 was dropped: 1, 4, 2.
  plat::PumpPending();
  EXPECT_EQ(Records(33), (std::vector<std::string>{"1", "4", "2"}));
  EXPECT_EQ(Records(32), (std::vector<std::string>{"1", "4", "2"}));
  EXPECT_FALSE(fs::exists(base_ / "server" / "c.bin"));
}

TEST_F(FileSharing, JobWithoutCompletionEndsTheProgramAfterSixtySeconds) {
  for (const auto& [mode, code] : {std::pair{1, 65}, std::pair{0, 66}}) {
    g_received.clear();
    ASSERT_FALSE(StartProgram(mode).empty());
    server_->HoldRepliesFrom("UPLOAD");
    SendRecord(FileShareCode::UploadJob, "1," + LocalFile("a.bin", 10) + ",\\,1,");
    // The server's log runs on through both rounds: mode 1 comes first and waits for 2 - 1 = 1
    // upload line, mode 0 comes second and waits for 2 - 0 = 2.
    WaitForRequests("UPLOAD", static_cast<size_t>(2 - mode));
    SendMessage(dialog_, WM_NULL, 0, 0);  // the dialog has set its timer
    clock_.Advance(59999);
    // Returns once the dialog's thread has answered, so it has had a turn at 59999 before the list
    // is checked. The next step of 1 makes the full 60000.
    SendMessage(dialog_, WM_NULL, 0, 0);
    EXPECT_TRUE(Records(code).empty());
    clock_.Advance(1);
    ASSERT_TRUE(Wait(program_));
    EXPECT_EQ(Records(code).size(), 1u) << mode;
    EXPECT_TRUE(Records(32).empty());
    // Replies are let through again before the next round, whose program has to open a session
    // with the same server.
    server_->HoldReplies(false);
    dialog_ = nullptr;
  }
}

TEST_F(FileSharing, QuitDuringAJobEndsWithoutAReportAndRemovesTheFolder) {
  ASSERT_FALSE(StartProgram().empty());
  server_->HoldRepliesFrom("UPLOAD");
  SendRecord(FileShareCode::UploadJob, "1," + LocalFile("a.bin", 10) + ",\\,1,");
  WaitForRequests("UPLOAD", 1);
  // The upload works from a copy in the transfer folder, so this file proves that there is
  // something to remove when the quit arrives in mid-job.
  EXPECT_TRUE(fs::exists(TransferFolder() / "a.bin"));
  SendRecord(FileShareCode::Quit, "");
  ASSERT_TRUE(Wait(program_));
  server_->HoldReplies(false);
  EXPECT_TRUE(Records(32).empty());
  EXPECT_FALSE(fs::exists(TransferFolder()));
  dialog_ = nullptr;
}

TEST_F(FileSharing, RejectedOrClosedSessionsAreReportedWithFlagZero) {
  server_->RejectSessions(302);
  const std::string ready = StartProgram();
  // Record 1 is sent for a refused session too; only the flag after the window number differs, so
  // the last three characters are compared.
  EXPECT_EQ(ready.substr(ready.size() - 3), ",0,");
}

// The secure switch seals the link with the key pair of the user's
// configuration; keys found there in the clear are protected in place.
TEST_F(FileSharing, TheSecureSwitchSealsTheLinkWithTheConfiguredKeys) {
  const std::string publicKey = plat::EncodeBase64(std::vector<BYTE>(128, 0x11));
  const std::string privateKey = plat::EncodeBase64(std::vector<BYTE>(128, 0x22));
  // The fixture's server was made without keys. It is replaced before the program starts, because
  // StartProgram reads the port from the current server.
  server_->Stop();
  fileserver::Options options;
  options.root = (base_ / "server").string();
  options.publicKey = publicKey;
  options.privateKey = privateKey;
  server_ = std::make_unique<fileserver::FileServer>(options);
  ASSERT_TRUE(server_->Start());

  // No keys configured: the session is refused, never opened unsealed.
  std::string ready = StartProgram(1, 1);
  EXPECT_EQ(ready.substr(ready.size() - 3), ",0,");
  SendRecord(FileShareCode::Quit, "");
  ASSERT_TRUE(Wait(program_));
  // Without this the second start would find the first program's record and return its flag 0.
  g_received.clear();

  const std::string ini = SecureKeysFile();
  EXPECT_EQ(ini, (base_ / "config" / "palomet" / "PLMTFSharing.ini").string());
  std::ofstream(ini) << "[Secure]\nPublicKey=" << publicKey << "\nPrivateKey=" << privateKey << "\n";
  ready = StartProgram(1, 1);
  EXPECT_EQ(ready.substr(ready.size() - 3), ",1,");
  EXPECT_EQ(server_->RequestLog().back(), "HELLO sealed");
  // Read only after the second ready record: the keys were loaded for that session, so the rewrite
  // in place has already happened.
  std::ifstream stored(ini);
  const std::string content((std::istreambuf_iterator<char>(stored)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content.find(privateKey), std::string::npos) << content;
  EXPECT_EQ(content.find(publicKey), std::string::npos);
  // and the protected values serve the next start as well
  const SecureKeys keys = LoadSecureKeys(ini);
  EXPECT_EQ(keys.publicKey, publicKey);
  EXPECT_EQ(keys.privateKey, privateKey);
}

TEST(FileSharingCommandLine, FieldsAndRanges) {
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = "FileSharingTestAlive";
  RegisterClass(&wc);
  HWND alive = CreateWindowEx(0, "FileSharingTestAlive", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  const std::string window = std::to_string(reinterpret_cast<std::uintptr_t>(alive));
  // The secure field may be left out and then counts as 0, while a fourth field is required. Ports
  // 0 and 65536 lie just outside the range 1 to 65535, and "70x" shows that digits followed by
  // other text are refused.
  const struct {
    std::string line;
    bool accepted;
    int secure;
  } rows[] = {
      {window + ",10.0.0.5,7085,1,1", true, 1},
      {window + ",10.0.0.5,7085,0", true, 0},
      {window + ",10.0.0.5,7085", false, 0},
      {window + ",10.0.0.5,0,1", false, 0},
      {window + ",10.0.0.5,65536,1", false, 0},
      {window + ",10.0.0.5,70x,1", false, 0},
      {"12345678,10.0.0.5,7085,1", false, 0},  // no such window
      {"abc,10.0.0.5,7085,1", false, 0},
      {window + ",,7085,1", false, 0},
  };
  for (const auto& row : rows) {
    const auto options = ParseFileSharingCommandLine(row.line);
    ASSERT_EQ(options.has_value(), row.accepted) << row.line;
    // A refused line yields no options, so the values are compared only for the accepted rows.
    if (options) {
      EXPECT_EQ(options->mainWindow, alive);
      EXPECT_EQ(options->server, "10.0.0.5");
      EXPECT_EQ(options->port, 7085);
      EXPECT_EQ(options->secure, row.secure);
    }
  }
  DestroyWindow(alive);
}

}  // namespace

namespace {

// The program itself, started as the main client starts it, then told to quit.
TEST_F(FileSharing, RealProgramAnnouncesItselfIgnoresOtherSendersAndQuitsOnRecordTwo) {
  plat::SetClock(nullptr);  // another process does not share this clock
  const std::string line =
      std::to_string(reinterpret_cast<std::uintptr_t>(mainWindow_)) + ",127.0.0.1," + std::to_string(server_->Port()) + ",1,0";
  DWORD pid = 0;
  HANDLE process = plat::StartProcess({PLMTFSHARING_PROGRAM, {line}, ""}, &pid);
  ASSERT_NE(process, nullptr);
  ASSERT_TRUE(WaitForRecords(1));
  EXPECT_EQ(g_received[0].code, 1);
  const std::string text = g_received[0].text;
  ASSERT_GE(text.size(), 3u);
  EXPECT_EQ(text.substr(text.size() - 3), ",1,");
  dialog_ = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(std::stoull(text)));

  // A third program's records are ignored: its quit does not end the
  // program, its job never runs; the main client's job then runs.
  auto sendForeign = [&](FileShareCode code, const std::string& job) {
    // The sender is a separate process because the program judges a record by the process it comes
    // from; a send from this test would count as the main client's.
    HANDLE sender = plat::StartProcess(
        {FOREIGN_SENDER_PROGRAM, {std::to_string(reinterpret_cast<std::uintptr_t>(dialog_)),
                                  std::to_string(static_cast<int>(code)), job}, ""});
    ASSERT_NE(sender, nullptr);
    ASSERT_TRUE(plat::PumpUntil([&] { return WaitForSingleObject(sender, 0) == WAIT_OBJECT_0; }, 20000));
    DWORD exitCode = 99;
    GetExitCodeProcess(sender, &exitCode);
    // Exit code 0 means the window still existed after the send, so a missing effect is a refusal
    // and not a lost message.
    EXPECT_EQ(exitCode, 0u) << "the record did not reach the program";
    CloseHandle(sender);
  };
  sendForeign(FileShareCode::Quit, "");
  sendForeign(FileShareCode::UploadJob, "5," + LocalFile("foreign.bin", 10) + ",\\,1,");
  // A wait of zero that times out shows the process is still running after the foreign quit.
  EXPECT_EQ(WaitForSingleObject(process, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  SendRecord(FileShareCode::UploadJob, "6," + LocalFile("own.bin", 10) + ",\\,1,");
  // The foreign job was sent first, so had it been taken, its 5 would appear in the lists ahead of
  // 6.
  ASSERT_TRUE(WaitForRecords(3));
  EXPECT_EQ(Records(33), std::vector<std::string>{"6"});
  EXPECT_EQ(Records(32), std::vector<std::string>{"6"});
  EXPECT_FALSE(fs::exists(base_ / "server" / "foreign.bin"));
  EXPECT_TRUE(fs::exists(base_ / "server" / "own.bin"));

  SendRecord(FileShareCode::Quit, "");
  dialog_ = nullptr;
  EXPECT_TRUE(plat::PumpUntil([&] { return WaitForSingleObject(process, 0) == WAIT_OBJECT_0; }, 20000));
  CloseHandle(process);
  plat::SetClock(&clock_);
}

// A command line of three fields says so in a box and ends without sending
// a record.
TEST_F(FileSharing, AShortCommandLineSaysSoInABoxAndSendsNothing) {
  // Not const, because the application takes a writable pointer to this text; the string has to
  // outlive the call to InitInstance.
  std::string line = std::to_string(reinterpret_cast<std::uintptr_t>(mainWindow_)) + ",127.0.0.1,7085";
  plat::test::MessageBoxScript boxes;
  // The answer is set up before InitInstance runs, so the box is closed by the script and does not
  // wait for a user.
  boxes.Expect("GetCommandLineInfo", IDOK);
  CFileSharingApp app;
  app.m_lpCmdLine = line.data();
  EXPECT_FALSE(app.InitInstance());
  EXPECT_EQ(boxes.Boxes().size(), 1u);
  // Gives a record sent by mistake the chance to arrive before the list is found empty.
  plat::PumpPending();
  EXPECT_TRUE(g_received.empty());
  OleUninitialize();
}

}  // namespace
