// The shared folder panel with the real component against the file server
// on loopback: listing, upload, download and deletion with encryption off
// and on, the refresh message to the room, and the rules for each button.
#include "DlgSharedFolder.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DocFolders.h"
#include "FileClientTestSupport.h"
#include "GlobalSettings.h"
#include "PLMTCrypt.h"
#include "ServerOptions.h"
#include "fileserver/FileServer.h"
#include "plat/files.h"
#include "plat/testdriver.h"

namespace fs = std::filesystem;

namespace {

// Plays one user's session on the panel against a file server running in the test process, with a
// temporary directory as both the server's root and the user's home. FakeRoom counts refresh
// messages and says whether the user is the lecturer. SetUp seeds the server folder and settings
// before the panel is created, and the live test then works on the listing left by each earlier
// step, so its steps can't be reordered. Results are checked on both sides: the rows in the panel
// and the files on disk.
class FakeRoom : public SharedFolderRoom {
 public:
  bool IsSelfLecturer() override { return lecturer; }
  void SendRefresh() override { ++refreshes; }
  bool lecturer = false;
  int refreshes = 0;
};

TEST(SharedFolderRules, RootAndButtons) {
  GlobalSettings& settings = TheSettings();
  // The settings object is shared by the whole process, so the values changed here are saved and
  // put back at the end.
  const int site = settings.GetSiteCode(), company = settings.Site.CompanyEdition, room = settings.RoomNo,
            group = settings.GroupNo;
  settings.RoomNo = 12;
  settings.GroupNo = 7;
  // With site 45 and the company edition, C[11] picks the subfolder: 1 gives the room, 12, and 0
  // gives the group, 7. Site 59 keeps the plain root although both flags are set.
  struct Case {
    int site, c11, company;
    const char* root;
  } cases[] = {{45, 0, 0, "\\DocFiles\\SharedFolder\\"},
               {45, 1, 1, "\\DocFiles\\SharedFolder\\12\\"},
               {45, 0, 1, "\\DocFiles\\SharedFolder\\7\\"},
               {59, 1, 1, "\\DocFiles\\SharedFolder\\"}};
  for (const Case& c : cases) {
    settings.SetSiteCode(c.site);
    TheServerOptions().C[11] = c.c11;
    settings.Site.CompanyEdition = c.company;
    EXPECT_EQ(SharedFolderRoot(), c.root) << c.site << " " << c.c11 << " " << c.company;
  }
  TheServerOptions().C[11] = 0;
  settings.SetSiteCode(site);
  settings.Site.CompanyEdition = company;
  settings.RoomNo = room;
  settings.GroupNo = group;

  // A selection enables download and remove. Progress only turns off the shown flag and leaves the
  // three buttons as they were.
  struct {
    bool selected, progress;
    SharedFolderButtons state;
  } buttons[] = {{false, false, {true, false, false, true}},
                 {true, false, {true, true, true, true}},
                 {true, true, {true, true, true, false}}};
  for (const auto& b : buttons) {
    const SharedFolderButtons state = SharedFolderButtonState(b.selected, b.progress);
    EXPECT_EQ(state.upload, b.state.upload);
    EXPECT_EQ(state.download, b.state.download);
    EXPECT_EQ(state.remove, b.state.remove);
    EXPECT_EQ(state.shown, b.state.shown);
  }
}

class SharedFolderLive : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so this must be a writable array.
    char pattern[] = "/tmp/sharedfolder-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    base_ = pattern;
    // These point the user folders into the temporary directory, which keeps the test out of the
    // real home.
    environment_.Set("XDG_DATA_HOME", (base_ / "data").string());
    environment_.Set("XDG_CONFIG_HOME", (base_ / "config").string());
    environment_.Set("HOME", (base_ / "home").string());
    fs::create_directories(base_ / "home" / "Desktop" / "got");
    // Name and owner are split at the last underscore, so this folder is listed as "lessons" by
    // u2.
    fs::create_directories(base_ / "server" / "DocFiles" / "SharedFolder" / "lessons_u2");
    ASSERT_NO_FATAL_FAILURE(RegisterFileClientComponent());
    // The method and key must be set before the seed file is encrypted below.
    ASSERT_EQ(PLMTCrypt_SetMethod(0, "0123456789AB", 10), 1);
    encrypt_ = GetParam();
    savedEncryption_ = TheSettings().DocumentEncryption;
    savedId_ = TheSettings().ParticipantId;
    TheSettings().DocumentEncryption = encrypt_;
    TheSettings().ParticipantId = "u1";
    const std::string ecf = encrypt_ ? ".ecf" : "";
    WriteAll(base_ / "mine" / "notes.txt", "shared notes\n");
    const fs::path shared = base_ / "server" / "DocFiles" / "SharedFolder";
    if (encrypt_) {
      ASSERT_NE(PLMTCrypt_EncryptFile((base_ / "mine" / "notes.txt").c_str(), (shared / "notes.txt_u2.ecf").c_str()),
                0);
    } else {
      fs::copy_file(base_ / "mine" / "notes.txt", shared / "notes.txt_u2");
    }
    WriteAll(shared / ("no_owner_here" + ecf), "x");  // listed as "no_owner" of "here"
    WriteAll(shared / "nobody", "x");         // no owner: not listed
    // One more name that must stay unlisted: with encryption on, a file without .ecf, and with it
    // off, a name with nothing after the underscore. Both modes therefore start with three rows.
    WriteAll(shared / (encrypt_ ? "plain.txt_u2" : "owner_"), "x");
    fileserver::Options options;
    options.root = (base_ / "server").string();
    server_ = std::make_unique<fileserver::FileServer>(options);
    ASSERT_TRUE(server_->Start());
    TheServerOptions().Reset();
    // The address is filled in after Reset(), and the port is read from the server once it has
    // started.
    TheServerOptions().DText[16] = "127.0.0.1";
    TheServerOptions().D[17] = server_->Port();
    SetSharedFolderRoom(&room_);
    host_ = CreateWindowEx(0, "STATIC", "conference", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr,
                           nullptr, nullptr);
    panel_ = std::make_unique<CDlgSharedFolder>(CWnd::FromHandle(host_));
    ASSERT_TRUE(panel_->CreatePanel(CWnd::FromHandle(host_)));
  }
  void TearDown() override {
    // The panel goes first, while the window it was created on still exists.
    if (panel_ && panel_->m_hWnd) panel_->DestroyWindow();
    panel_.reset();
    if (host_) DestroyWindow(host_);
    SetSharedFolderRoom(nullptr);
    server_->Stop();
    OleUninitialize();
    TheServerOptions().Reset();
    TheSettings().DocumentEncryption = savedEncryption_;
    TheSettings().ParticipantId = savedId_;
    fs::remove_all(base_);
  }

  // Joins columns 0 and 3 into text such as "notes.txt by u2", in list order.
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    CListCtrl& list = panel_->List();
    for (int i = 0; i < list.GetItemCount(); ++i)
      rows.push_back(std::string(list.GetItemText(i, 0)) + " by " + std::string(list.GetItemText(i, 3)));
    return rows;
  }
  // Waits until the listing shows `count` rows and the session is quiet.
  bool WaitForRows(std::size_t count) {
    // The count alone could match while the session is still working, and the next command would
    // then start too early.
    return plat::test::PumpUntil([&] { return Rows().size() == count && !panel_->IsBusy(); }, 20000);
  }
  // A name that is not listed leaves the selection as it was, without an error.
  void Select(const std::string& name) {
    CListCtrl& list = panel_->List();
    for (int i = 0; i < list.GetItemCount(); ++i)
      if (std::string(list.GetItemText(i, 0)) == name) list.SetItemState(i, LVIS_SELECTED, LVIS_SELECTED);
  }
  // SendMessage returns only after the panel has handled the command, so scripts for the boxes it
  // opens must be set up beforehand.
  void Command(int command) { SendMessage(panel_->m_hWnd, WM_DIALOG_NOTIFY, 0, command); }
  fs::path Shared() const { return base_ / "server" / "DocFiles" / "SharedFolder"; }

  int encrypt_ = 0;
  int savedEncryption_ = 0;
  std::string savedId_;
  fs::path base_;
  std::unique_ptr<fileserver::FileServer> server_;
  FakeRoom room_;
  HWND host_ = nullptr;
  std::unique_ptr<CDlgSharedFolder> panel_;
  ScopedEnvironment environment_;
};

TEST_P(SharedFolderLive, UploadDownloadAndDelete) {
  const std::string ecf = encrypt_ ? ".ecf" : "";
  panel_->StartPollTimer();
  ASSERT_TRUE(WaitForRows(3));
  // Rows come in the server's order; no owner, or a plain file while
  // encrypting, is not listed.
  std::vector<std::string> rows = Rows();
  std::sort(rows.begin(), rows.end());
  EXPECT_EQ(rows, (std::vector<std::string>{"lessons by u2", "no_owner by here", "notes.txt by u2"}));

  // An older copy of the same name waits in the temporary folder: the new
  // bytes go up, not the old ones.
  WriteAll(base_ / "mine" / "report.doc", "new report\n");
  WriteAll(plat::ResolvePath(GetDocTempFolder(3, 10001) + "\\report.doc_u1"), "stale report\n");
  panel_->UploadFiles({(base_ / "mine" / "report.doc").string()});
  ASSERT_TRUE(WaitForRows(4));
  EXPECT_EQ(room_.refreshes, 1);
  // The stored name adds the uploader's id and then the encryption suffix: report.doc becomes
  // report.doc_u1, or report.doc_u1.ecf with encryption.
  ASSERT_TRUE(fs::exists(Shared() / ("report.doc_u1" + ecf)));
  if (encrypt_) {
    ASSERT_NE(PLMTCrypt_DecryptFile((Shared() / "report.doc_u1.ecf").c_str(), (base_ / "check").c_str()), 0);
    EXPECT_EQ(ReadAll(base_ / "check"), "new report\n");
  } else {
    EXPECT_EQ(ReadAll(Shared() / "report.doc_u1"), "new report\n");
  }
  {
    // A listed name is refused before anything is copied.
    plat::test::MessageBoxScript boxes;
    boxes.Expect("Same file name already exists.", IDOK);
    boxes.Expect("Same folder name already exists.", IDOK);
    // This local file has the name of a folder on the server, which brings up the second message
    // instead of the first.
    WriteAll(base_ / "mine" / "lessons", "x");
    // The earlier upload used this folder. Removing it first means that its absence afterwards
    // proves nothing was copied.
    fs::remove_all(plat::ResolvePath(GetDocTempFolder(3, 10001)));
    panel_->UploadFiles({(base_ / "mine" / "report.doc").string(), (base_ / "mine" / "lessons").string()});
    EXPECT_FALSE(fs::exists(plat::ResolvePath(GetDocTempFolder(3, 10001))));
  }

  // Download into a folder chosen from the desktop: the plain file under its name.
  Select("notes.txt");
  {
    plat::test::ModalScript picker;
    picker.Expect("Browse For Folder", [&](HWND window) {
      SetDlgItemText(window, PLAT_IDC_FOLDER_PATH, (base_ / "home" / "Desktop" / "got").c_str());
      SendMessage(window, WM_COMMAND, IDOK, 0);
    });
    Command(kSharedFolderDownload);
  }
  ASSERT_TRUE(plat::test::PumpUntil([&] { return fs::exists(base_ / "home" / "Desktop" / "got" / "notes.txt"); },
                                    20000));
  EXPECT_EQ(ReadAll(base_ / "home" / "Desktop" / "got" / "notes.txt"), "shared notes\n");
  std::vector<std::string> got;
  for (const auto& entry : fs::directory_iterator(base_ / "home" / "Desktop" / "got"))
    got.push_back(entry.path().filename().string());
  // The exact list also shows that no copy with an owner or .ecf suffix is left beside the file.
  EXPECT_EQ(got, std::vector<std::string>{"notes.txt"});

  // Another user's file: refused, then deleted by the lecturer.
  {
    plat::test::MessageBoxScript boxes;
    boxes.Expect("You cannot delete a file that was not uploaded by you. ", IDOK);
    // The file belongs to u2 and the participant is u1.
    Select("notes.txt");
    Command(kSharedFolderDelete);
  }
  EXPECT_TRUE(fs::exists(Shared() / ("notes.txt_u2" + ecf)));
  // FakeRoom returns this field on each call, so the change applies to the next delete.
  room_.lecturer = true;
  {
    plat::test::MessageBoxScript boxes;
    boxes.Expect("Do you want to delete file (notes.txt) ?", IDYES);
    Select("notes.txt");
    Command(kSharedFolderDelete);
    // The second refresh follows the one from the upload, and the four rows drop to three.
    ASSERT_TRUE(plat::test::PumpUntil([&] { return room_.refreshes == 2 && Rows().size() == 3; }, 20000));
  }
  EXPECT_FALSE(fs::exists(Shared() / ("notes.txt_u2" + ecf)));

  // Another participant's refresh lists again.
  WriteAll(Shared() / ("late.txt_u3" + ecf), "x");
  panel_->OnRefreshMessage();
  ASSERT_TRUE(WaitForRows(4));
}

// Runs the whole scenario twice, with encryption off (0) and on (1).
INSTANTIATE_TEST_SUITE_P(Encryption, SharedFolderLive, ::testing::Values(0, 1));

}  // namespace
