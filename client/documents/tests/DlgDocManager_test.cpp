// The document box with the real component against the file server on
// loopback (encryption off and on): listing and its rules, navigation,
// upload, folder creation, deletion, opening, and a rejected session; the
// root and button rules as tables.
#include "DlgDocManager.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "DocDialogs.h"
#include "DocFolders.h"
#include "FileClientTestSupport.h"
#include "GlobalSettings.h"
#include "PLMTCrypt.h"
#include "ServerOptions.h"
#include "fileserver/FileServer.h"
#include "plat/files.h"
#include "plat/testdriver.h"
#include "webserver/WebServer.h"

namespace fs = std::filesystem;

namespace {

// Checks the document box at two levels: its root and button rules as tables, and the whole dialog
// against a file server on loopback. FakeRoom answers the box's questions about rights, all of
// them off unless a test sets one. DocBoxLive fills the server's folder, points the options at the
// server and runs each test once plain and once encrypted. A live test queues its steps in a
// ModalScript and then calls DoModal; the steps run inside the modal loop and wait for the rows to
// change before they go on.
class FakeRoom : public DocBoxRoom {
 public:
  bool IsLecturer() override { return lecturer; }
  bool IsSupporter() override { return supporter; }
  bool IsMonitor() override { return monitor; }
  bool HasPresenterRight() override { return presenter; }
  bool lecturer = false, supporter = false, monitor = false, presenter = false;
};

// The rows show which setting picks the folder. With site, C10, company and D10 at 45, 0, 1, 1 the
// company index 31 is used; with D10 off it is the group, 7; with C10 on, the room, 12, goes
// before both. Site 59 takes the participant's id even with C10 on, and media mode goes before
// site 59.
TEST(DocBoxRules, Roots) {
  GlobalSettings& settings = TheSettings();
  const int site = settings.GetSiteCode(), company = settings.Site.CompanyEdition, room = settings.RoomNo,
            group = settings.GroupNo, index = settings.CompanyIndex;
  const std::string id = settings.ParticipantId;
  settings.RoomNo = 12;
  settings.GroupNo = 7;
  settings.CompanyIndex = 31;
  settings.ParticipantId = "u1";
  struct Case {
    int site, c10, company, d10;
    bool media;
    const char* root;
  } cases[] = {
      {45, 0, 0, 0, false, "\\DocFiles\\Contents\\"},     {59, 1, 1, 1, false, "\\DocFiles\\Contents\\u1\\"},
      {45, 1, 1, 1, false, "\\DocFiles\\Contents\\12\\"}, {45, 0, 1, 1, false, "\\DocFiles\\Contents\\31\\"},
      {45, 0, 1, 0, false, "\\DocFiles\\Contents\\7\\"},  {59, 1, 1, 1, true, "\\DocFiles\\media\\vod\\media\\"},
  };
  for (const Case& c : cases) {
    settings.SetSiteCode(c.site);
    TheServerOptions().C[10] = c.c10;
    TheServerOptions().D[10] = c.d10;
    settings.Site.CompanyEdition = c.company;
    EXPECT_EQ(DocBoxRoot(c.media), c.root) << c.site << " " << c.c10 << " " << c.company << " " << c.d10;
  }
  // Settings and options are shared by the whole test program, so the table must not leave its
  // last row behind for later tests.
  TheServerOptions().C[10] = TheServerOptions().D[10] = 0;
  settings.SetSiteCode(site);
  settings.Site.CompanyEdition = company;
  settings.RoomNo = room;
  settings.GroupNo = group;
  settings.CompanyIndex = index;
  settings.ParticipantId = id;
}

// Another user's file loses share, rename and delete; a lecturer, a monitor at site 75 or a first
// site of 128 gets them back. Busy turns all seven actions off and makes the close button read
// "Cancel". Inputs a row does not name keep their defaults.
TEST(DocBoxRules, Buttons) {
  struct Case {
    const char* what;
    DocBoxButtonInputs in;
    // open download share rename delete upload create  "Cancel"
    DocBoxButtons out;
  } cases[] = {
      {"nothing selected", {}, {false, false, false, false, false, true, true, false}},
      {"own folder", {.selectedKind = kDocBoxFolder}, {false, false, false, true, true, true, true, false}},
      {"own file", {.selectedKind = kDocBoxFile}, {true, true, true, true, true, true, true, false}},
      {"parent row", {.selectedKind = kDocBoxParent}, {false, false, false, false, false, true, true, false}},
      {"other's file", {.selectedKind = kDocBoxFile, .otherOwner = true},
       {true, true, false, false, false, true, true, false}},
      {"other's file, lecturer", {.selectedKind = kDocBoxFile, .otherOwner = true, .lecturer = true},
       {true, true, true, true, true, true, true, false}},
      {"other's file, monitor of 75", {.selectedKind = kDocBoxFile, .otherOwner = true, .siteCode = 75, .monitor = true},
       {true, true, true, true, true, true, true, false}},
      {"other's file, first site 128", {.selectedKind = kDocBoxFile, .otherOwner = true, .initialSiteCode = 128},
       {true, true, true, true, true, true, true, false}},
      {"plain names, participant", {.selectedKind = kDocBoxFile, .plainNames = true},
       {true, true, false, false, false, true, true, false}},
      {"plain names, supporter", {.selectedKind = kDocBoxFile, .plainNames = true, .supporter = true},
       {true, true, true, true, true, true, true, false}},
      {"busy", {.selectedKind = kDocBoxFile, .busy = true}, {false, false, false, false, false, false, false, true}},
      {"site 66", {.selectedKind = kDocBoxFile, .siteCode = 66}, {true, false, false, false, false, false, false, false}},
      {"site 66 supporter", {.selectedKind = kDocBoxFile, .siteCode = 66, .supporter = true},
       {true, true, true, true, true, true, true, false}},
      {"site 59 participant", {.selectedKind = kDocBoxFile, .siteCode = 59},
       {false, true, true, true, true, true, true, false}},
      {"site 59 presenter", {.selectedKind = kDocBoxFile, .siteCode = 59, .presenter = true},
       {true, true, true, true, true, true, true, false}},
      {"media, participant", {.selectedKind = kDocBoxFile, .mediaMode = true},
       {true, false, true, false, false, true, true, false}},
      {"media, lecturer", {.selectedKind = kDocBoxFile, .mediaMode = true, .lecturer = true},
       {true, true, true, true, true, true, true, false}},
  };
  for (const Case& c : cases) {
    const DocBoxButtons b = DocBoxButtonState(c.in);
    // Both arrays must keep the same order of fields, because a failure names the button only by
    // its index: 3 is rename.
    const bool got[] = {b.open, b.download, b.share, b.rename, b.remove, b.upload, b.createFolder, b.closeReadsCancel};
    const bool want[] = {c.out.open,   c.out.download, c.out.share,        c.out.rename,
                         c.out.remove, c.out.upload,   c.out.createFolder, c.out.closeReadsCancel};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(got[i], want[i]) << c.what << " button " << i;
  }
}

// Ends a box still open when a test's steps stop early (a failed assertion),
// so that the test fails instead of waiting for ever.
struct EndsBoxOnExit {
  HWND box;
  // A failed ASSERT leaves only the step's lambda, and DoModal would go on waiting. IDABORT is
  // neither the IDOK nor the IDCANCEL the tests expect, so a box ended here also fails the check
  // of its result.
  ~EndsBoxOnExit() {
    if (IsWindowVisible(box)) plat::EndModalLoop(box, IDABORT);
  }
};

class DocBoxLive : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/docbox-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    base_ = pattern;
    environment_.Set("XDG_DATA_HOME", (base_ / "data").string());
    environment_.Set("XDG_CONFIG_HOME", (base_ / "config").string());
    environment_.Set("XDG_DOCUMENTS_DIR", (base_ / "documents").string());
    ASSERT_NO_FATAL_FAILURE(RegisterFileClientComponent());
    ASSERT_EQ(PLMTCrypt_SetMethod(0, "0123456789AB", 10), 1);
    encrypt_ = GetParam();
    ecf_ = encrypt_ ? ".ecf" : "";
    savedEncryption_ = TheSettings().DocumentEncryption;
    savedId_ = TheSettings().ParticipantId;
    TheSettings().DocumentEncryption = encrypt_;
    TheSettings().ParticipantId = "u1";
    // A stored name ends in an underscore and its owner: report.doc_u1 is listed as report.doc by
    // u1. As ParticipantId is u1, the first two are the user's own, while lessons belongs to
    // someone else.
    Put("report.doc_u1", "the report\n");
    Put("Zeta.txt_u1", "z");
    Put("lessons_u2/inner.doc_u2", "inner");
    WriteAll(Contents() / "plain", "no owner");
    if (encrypt_) WriteAll(Contents() / "unencrypted.doc_u1", "hidden while encrypting");
    fileserver::Options options;
    options.root = (base_ / "server").string();
    server_ = std::make_unique<fileserver::FileServer>(options);
    ASSERT_TRUE(server_->Start());
    // Reset must come before the two options below, or it would wipe them. The port is read from
    // the server after Start.
    TheServerOptions().Reset();
    TheServerOptions().DText[16] = "127.0.0.1";
    TheServerOptions().D[17] = server_->Port();
    SetDocBoxRoom(&room_);
  }
  void TearDown() override {
    // The box was given the address of room_, a member of this fixture, so it is taken back before
    // the fixture is destroyed.
    SetDocBoxRoom(nullptr);
    server_->Stop();
    OleUninitialize();
    TheServerOptions().Reset();
    TheSettings().DocumentEncryption = savedEncryption_;
    TheSettings().ParticipantId = savedId_;
    fs::remove_all(base_);
  }

  fs::path Contents() const { return base_ / "server" / "DocFiles" / "Contents"; }
  // A file on the server as the box stores it.
  void Put(const std::string& relative, const std::string& bytes) {
    // The bytes go to a scratch file outside the server's root and are encrypted or copied from
    // there, so both runs start from the same text. The plain copy does not overwrite: putting one
    // name twice would throw.
    WriteAll(base_ / "plain-source", bytes);
    fs::create_directories((Contents() / relative).parent_path());
    if (encrypt_) {
      ASSERT_NE(PLMTCrypt_EncryptFile((base_ / "plain-source").c_str(), (Contents() / (relative + ".ecf")).c_str()), 0);
    } else {
      fs::copy_file(base_ / "plain-source", Contents() / relative);
    }
  }
  // Gives the server's copy as plain text in either run. One that cannot be decrypted gives "?",
  // which no expected text equals, so the caller's comparison fails.
  std::string ServerText(const std::string& relative) {
    if (!encrypt_) return ReadAll(Contents() / relative);
    if (!PLMTCrypt_DecryptFile((Contents() / (relative + ".ecf")).c_str(), (base_ / "check").c_str())) return "?";
    return ReadAll(base_ / "check");
  }

  // Joins columns 0 and 3 into lines such as "report.doc by u1". A row without an owner, such as
  // "..", gives its name alone.
  static std::vector<std::string> Rows(CDlgDocManager& box) {
    std::vector<std::string> rows;
    CListCtrl& list = box.List();
    for (int i = 0; i < list.GetItemCount(); ++i) {
      const std::string owner(list.GetItemText(i, 3));
      rows.push_back(std::string(list.GetItemText(i, 0)) + (owner.empty() ? "" : " by " + owner));
    }
    return rows;
  }
  // The listing arrives while messages are pumped, so a single look could come too early. Number,
  // order, names and owners must all match within 20 seconds.
  static bool WaitForRows(CDlgDocManager& box, const std::vector<std::string>& rows) {
    return plat::test::PumpUntil([&] { return Rows(box) == rows; }, 20000);
  }
  // The last argument limits the change to the selected state. Rows with another name are cleared,
  // so an unknown name leaves nothing selected.
  static void Select(CDlgDocManager& box, const std::string& name) {
    CListCtrl& list = box.List();
    for (int i = 0; i < list.GetItemCount(); ++i)
      list.SetItemState(i, std::string(list.GetItemText(i, 0)) == name ? LVIS_SELECTED : 0, LVIS_SELECTED);
  }
  static void DoubleClick(CDlgDocManager& box, const std::string& name) {
    Select(box, name);
    NMHDR header{box.List().m_hWnd, kDocManagerList, static_cast<UINT>(NM_DBLCLK)};
    SendMessage(box.m_hWnd, WM_NOTIFY, kDocManagerList, reinterpret_cast<LPARAM>(&header));
  }
  // Sends a label-editing notice for the row shown as `row`.
  static LRESULT Label(CDlgDocManager& box, UINT code, const std::string& row, const char* text) {
    CListCtrl& list = box.List();
    int item = -1;
    for (int i = 0; i < list.GetItemCount(); ++i)
      if (std::string(list.GetItemText(i, 0)) == row) item = i;
    // The notice takes a writable buffer, and this one lives until SendMessage returns. Null stays
    // null, which is how Windows reports an edit that was given up. A row that is not found is
    // sent as item -1.
    std::string buffer = text ? text : "";
    NMLVDISPINFO info{};
    info.hdr = {list.m_hWnd, kDocManagerList, code};
    info.item.iItem = item;
    info.item.pszText = text ? buffer.data() : nullptr;
    return SendMessage(box.m_hWnd, WM_NOTIFY, kDocManagerList, reinterpret_cast<LPARAM>(&info));
  }
  static void Click(CDlgDocManager& box, UINT id) {
    // The command goes straight to the box and not through the button, so whether the button is
    // enabled plays no part here; the Buttons table covers that.
    SendMessage(box.m_hWnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(box.GetDlgItem(id)->m_hWnd));
  }

  int encrypt_ = 0;
  std::string ecf_;
  int savedEncryption_ = 0;
  std::string savedId_;
  fs::path base_;
  std::unique_ptr<fileserver::FileServer> server_;
  FakeRoom room_;
  ScopedEnvironment environment_;
};

TEST_P(DocBoxLive, ListNavigateUploadCreateDeleteAndOpen) {
  const std::vector<std::string> root = {"lessons by u2", "report.doc by u1", "Zeta.txt by u1"};
  CDlgDocManager box(nullptr, 0);
  plat::test::ModalScript modal;
  plat::test::MessageBoxScript boxes;
  modal.Expect("Document Management", [&](HWND window) {
    EndsBoxOnExit guard{window};
    // Sorted without regard to case; no owner, or a plain file while
    // encrypting, is not listed.
    ASSERT_TRUE(WaitForRows(box, root)) << testing::PrintToString(Rows(box));
    DoubleClick(box, "lessons");
    ASSERT_TRUE(WaitForRows(box, {"..", "inner.doc by u2"})) << testing::PrintToString(Rows(box));
    EXPECT_EQ(box.CurrentFolder(), "\\DocFiles\\Contents\\lessons_u2\\");
    DoubleClick(box, "..");
    ASSERT_TRUE(WaitForRows(box, root));

    // An older copy waits in the working folder: the new bytes go up.
    WriteAll(base_ / "documents" / "new.doc", "new bytes\n");
    WriteAll(plat::ResolvePath(GetDocTempFolder(3, TheSettings().RoomNo) + "\\new.doc_u1"), "old bytes\n");
    WriteAll(base_ / "documents" / "tool.exe", "x");
    // Both files go up in one call: the refused tool.exe brings this message and must not hold
    // back new.doc behind it.
    boxes.Expect(CDlgDocManager::kNotSupported, IDOK);
    box.UploadFiles({(base_ / "documents" / "tool.exe").string(), (base_ / "documents" / "new.doc").string()});
    ASSERT_TRUE(WaitForRows(box, {"lessons by u2", "new.doc by u1", "report.doc by u1", "Zeta.txt by u1"}));
    EXPECT_EQ(ServerText("new.doc_u1"), "new bytes\n");
    boxes.Expect("Same file name already exists.", IDOK);
    box.UploadFiles({(base_ / "documents" / "new.doc").string()});

    // A folder of my own, then the new file deleted.
    modal.Expect("Please enter a folder name", [](HWND dialog) {
      SetDlgItemText(dialog, kFolderNameEdit, "docs");
      SendMessage(dialog, WM_COMMAND, IDOK, 0);
    });
    // The answer to the name dialog has to be queued before this click, because Click returns only
    // when the box has handled the command.
    Click(box, kDocManagerCreateFolder);
    ASSERT_TRUE(WaitForRows(box, {"docs by u1", "lessons by u2", "new.doc by u1", "report.doc by u1", "Zeta.txt by u1"}));
    // The folder typed as "docs" gets the owner's ending on the server like a file does, but no
    // ".ecf" in the encrypted run.
    EXPECT_TRUE(fs::is_directory(Contents() / "docs_u1"));
    boxes.Expect("Do you want to delete file (new.doc) ?", IDYES);
    Select(box, "new.doc");
    Click(box, kDocManagerDelete);
    ASSERT_TRUE(WaitForRows(box, {"docs by u1", "lessons by u2", "report.doc by u1", "Zeta.txt by u1"}));
    EXPECT_FALSE(fs::exists(Contents() / ("new.doc_u1" + ecf_)));

    // Renaming: another user's row cannot be edited; special characters are
    // refused; my file is renamed on the server.
    Select(box, "lessons");
    // A nonzero answer to LVN_BEGINLABELEDIT forbids the edit. Label finds its row by name, so the
    // next call asks about Zeta.txt although lessons is the selected row.
    EXPECT_NE(Label(box, LVN_BEGINLABELEDIT, "lessons", nullptr), 0);
    EXPECT_EQ(Label(box, LVN_BEGINLABELEDIT, "Zeta.txt", nullptr), 0);
    // A refused name must leave the row as it was: each round looks for Zeta.txt again, and would
    // send item -1 if the text had changed.
    for (const char* refused : {"Ze?ta.txt", "Ze'ta.txt", "a\\b.txt"}) {
      boxes.Expect(CDlgDocManager::kSpecialCharacters, IDOK);
      Label(box, LVN_ENDLABELEDIT, "Zeta.txt", refused);
    }
    boxes.Expect("Same file name already exists.", IDOK);
    Label(box, LVN_ENDLABELEDIT, "Zeta.txt", "report.doc");
    Label(box, LVN_ENDLABELEDIT, "Zeta.txt", "Alpha.txt");
    // The row takes the new name where it stands.
    ASSERT_TRUE(WaitForRows(box, {"docs by u1", "lessons by u2", "report.doc by u1", "Alpha.txt by u1"}));
    // Only the shown part changes: Zeta.txt_u1 becomes Alpha.txt_u1, with ".ecf" behind it when
    // encrypting.
    EXPECT_TRUE(fs::exists(Contents() / ("Alpha.txt_u1" + ecf_)));
    EXPECT_FALSE(fs::exists(Contents() / ("Zeta.txt_u1" + ecf_)));

    // Opening downloads the plain document into the working folder.
    WriteAll(plat::ResolvePath(TheSettings().GetAppDataFolder() + "\\DocTemp\\report.doc"), "an older opening\n");
    Select(box, "report.doc");
    Click(box, kDocManagerOpen);
    // The answer is not checked here: if the box stays open, the guard ends it with IDABORT and
    // the IDOK below fails.
    plat::test::PumpUntil([&] { return !IsWindowVisible(window); }, 20000);
  });
  EXPECT_EQ(box.DoModal(), IDOK);
  const std::string opened = plat::ResolvePath(box.ResultPath());
  EXPECT_EQ(fs::path(opened).filename(), "report.doc");
  EXPECT_EQ(ReadAll(opened), "the report\n");
  // The copies under stored names must be gone: report.doc_u1.ecf and report.doc_u1 in the
  // encrypted run. In the plain run both lines look at the same path.
  EXPECT_FALSE(fs::exists(opened + "_u1" + ecf_));
  EXPECT_FALSE(fs::exists(opened + "_u1"));
}

// With the web road on, an opened document comes from the web server; a
// scenario row is handed over by name only when the edition lists them.
TEST_P(DocBoxLive, OpenFromTheWebServerAndScenarios) {
  const fs::path web = base_ / "web" / "Admintool" / "PalometDoc" / "DocFiles" / "Contents";
  fs::create_directories(web);
  // The web copy keeps its stored name, since the box asks for exactly that; the request log at
  // the end shows it.
  fs::copy_file(Contents() / ("report.doc_u1" + ecf_), web / ("report.doc_u1" + ecf_));
  Put("lesson.vrs_u1", "scenario");
  webserver::Options options;
  options.root = (base_ / "web").string();
  webserver::WebServer webServer(options);
  ASSERT_TRUE(webServer.Start());
  const std::string savedAddress = TheSettings().ServerAddress;
  const int savedHttp = TheSettings().docdownhttp;
  TheSettings().ServerAddress = "127.0.0.1:" + std::to_string(webServer.Port());
  TheSettings().docdownhttp = 1;
  // Together with docdownhttp this turns the web road on. TearDown resets the options, but the
  // address and docdownhttp are restored by the test itself.
  TheServerOptions().A[5] = 1;
  {
    CDlgDocManager box(nullptr, 0);
    plat::test::ModalScript modal;
    plat::test::MessageBoxScript boxes;
    modal.Expect("Document Management", [&](HWND window) {
    EndsBoxOnExit guard{window};
      ASSERT_TRUE(WaitForRows(box, {"lesson.vrs by u1", "lessons by u2", "report.doc by u1", "Zeta.txt by u1"}));
      boxes.Expect(CDlgDocManager::kNotSupported, IDOK);
      Select(box, "lesson.vrs");
      Click(box, kDocManagerOpen);
      // The same click on the same row now ends differently: with D22 at 0 it brought the message
      // and the box stayed open, with 1 the box closes and its result is the bare name.
      TheServerOptions().D[22] = 1;
      Select(box, "lesson.vrs");
      Click(box, kDocManagerOpen);
    });
    EXPECT_EQ(box.DoModal(), IDOK);
    EXPECT_EQ(box.ResultPath(), "lesson.vrs");
  }
  {
    CDlgDocManager box(nullptr, 0);
    plat::test::ModalScript modal;
    modal.Expect("Document Management", [&](HWND window) {
    EndsBoxOnExit guard{window};
      ASSERT_TRUE(WaitForRows(box, {"lesson.vrs by u1", "lessons by u2", "report.doc by u1", "Zeta.txt by u1"}));
      Select(box, "report.doc");
      Click(box, kDocManagerOpen);
      plat::test::PumpUntil([&] { return !IsWindowVisible(window); }, 20000);
    });
    EXPECT_EQ(box.DoModal(), IDOK);
    EXPECT_EQ(ReadAll(plat::ResolvePath(box.ResultPath())), "the report\n");
  }
  // There is one request for two openings, so the scenario was handed over without a download from
  // the web server.
  EXPECT_EQ(webServer.RequestLog(),
            std::vector<std::string>{"/Admintool/PalometDoc/DocFiles/Contents/report.doc_u1" + ecf_});
  webServer.Stop();
  TheSettings().ServerAddress = savedAddress;
  TheSettings().docdownhttp = savedHttp;
}

// With plain names (C25) the selected files go one after another; the last
// one done lists the folder again.
TEST_P(DocBoxLive, PlainNamesDeleteEverySelectedFile) {
  // This is set before the box lists the folder. Names then keep their endings, as in
  // report.doc_u1, and the owner column stays empty.
  TheServerOptions().C[25] = 1;
  Put("a.doc", "a");
  Put("b.doc", "b");
  CDlgDocManager box(nullptr, 0);
  plat::test::ModalScript modal;
  plat::test::MessageBoxScript boxes;
  modal.Expect("Document Management", [&](HWND window) {
    EndsBoxOnExit guard{window};
    // Plain names list every name (a plain file only while not encrypting).
    std::vector<std::string> rest = {"lessons_u2", "report.doc_u1", "Zeta.txt_u1"};
    // Files and folders are sorted together, so "plain" belongs between lessons_u2 and
    // report.doc_u1.
    if (!encrypt_) rest.insert(rest.begin() + 1, "plain");
    std::vector<std::string> all = rest;
    all.insert(all.begin(), {"a.doc", "b.doc"});
    ASSERT_TRUE(WaitForRows(box, all)) << testing::PrintToString(Rows(box));
    Select(box, "a.doc");
    // Row 1 is b.doc. It is marked directly because a second Select would clear a.doc; one
    // question then covers both files.
    box.List().SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    boxes.Expect("Do you want to delete file(folder) ?", IDYES);
    Click(box, kDocManagerDelete);
    ASSERT_TRUE(WaitForRows(box, rest)) << testing::PrintToString(Rows(box));
    Click(box, kDocManagerClose);
  });
  EXPECT_EQ(box.DoModal(), IDCANCEL);
  EXPECT_FALSE(fs::exists(Contents() / ("a.doc" + ecf_)));
  EXPECT_FALSE(fs::exists(Contents() / ("b.doc" + ecf_)));
}

TEST_P(DocBoxLive, RejectedSessionSaysSoAndCloses) {
  server_->RejectSessions(5);
  CDlgDocManager box(nullptr, 0);
  plat::test::MessageBoxScript boxes;
  boxes.Expect("Failed to load document", IDOK);
  plat::test::ModalScript modal;
  // The step does nothing on purpose of the test: after the message the box has to close by
  // itself, with IDCANCEL.
  modal.Expect("Document Management", [](HWND) {});
  EXPECT_EQ(box.DoModal(), IDCANCEL);
}

INSTANTIATE_TEST_SUITE_P(Encryption, DocBoxLive, ::testing::Values(0, 1));

}  // namespace
