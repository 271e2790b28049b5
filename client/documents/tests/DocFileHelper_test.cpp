// Document files: the extension tests, the programs found through App Paths
// and the Hangul keys, the print plan of each kind, the image printer's
// settings and installer, against a registry and program files of a
// temporary folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "DocFileHelper.h"
#include "plat/printers.h"
#include "plat/registry.h"
#include "plat/testdriver.h"

namespace {

namespace fs = std::filesystem;

// Each test gets its own folder under /tmp, with its own registry and program files. helper_ is
// built before SetUp runs and is kept through the whole test, yet the tests expect its answers to
// change as soon as a key or file is added. The helper therefore has to look things up on each
// call.
class DocFileHelperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X letters in place, so the pattern must be a writable array and not
    // a pointer to a literal.
    char pattern[] = "/tmp/docfiles-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    // The value is copied because setenv below may invalidate the pointer that getenv returned. An
    // empty saved_ tells TearDown that there was nothing to restore.
    saved_ = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
    // Moves the configuration folder, and with it the registry the tests write, under root_.
    // Without this the keys of one test would reach the next, and the user's own settings too.
    setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
  }
  void TearDown() override {
    if (saved_.empty()) unsetenv("XDG_CONFIG_HOME");
    else setenv("XDG_CONFIG_HOME", saved_.c_str(), 1);
    fs::remove_all(root_);
  }
  // A program file that exists.
  std::string Program(const std::string& name, const std::string& script = "#!/bin/sh\nexit 0\n") {
    const fs::path path = root_ / name;
    fs::create_directories(path.parent_path());
    // The stream is a temporary, closed at the end of the statement, so the script is complete
    // before its mode is changed and before anything starts it.
    std::ofstream(path) << script;
    // The execute bits matter for the installer test, which really runs its script.
    chmod(path.c_str(), 0755);
    return path.string();
  }
  // A failed ASSERT inside this helper leaves only the helper, not the calling test; such a
  // failure then shows up again in the expectations that follow.
  static void SetValue(HKEY root, const std::string& path, const char* name, const std::string& text) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), ERROR_SUCCESS);
    // The size of a REG_SZ value counts the terminating zero, hence size() + 1.
    RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), static_cast<DWORD>(text.size() + 1));
    RegCloseKey(key);
  }
  static void SetDword(HKEY root, const std::string& path, const char* name, DWORD value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), ERROR_SUCCESS);
    RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
  }
  // Quoted values count for the print program, not for the existence test.
  static void AppPath(const char* exe, const std::string& program, bool quoted = false) {
    SetValue(HKEY_LOCAL_MACHINE, std::string("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\") + exe, "",
             quoted ? "\"" + program + "\"" : program);
  }

  fs::path root_;
  std::string saved_;
  CDocFileHelper helper_;
};

TEST_F(DocFileHelperTest, Extensions) {
  // supported and media are separate groups, and withMedia is true where either of them is.
  // talk.mp4 is media only, movie.swf is supported but not media, and scan.Tiff is a supported
  // picture.
  struct Row {
    const char* name;
    const char* extension;
    bool supported, withMedia, media, picture, pdf;
  } rows[] = {
      {"Report.PDF", "PDF", true, true, false, false, true},
      {"backup.tar.gz", "gz", false, false, false, false, false},
      {"README", "", false, false, false, false, false},
      {"slides.pptx", "pptx", true, true, false, false, false},
      {"scan.Tiff", "Tiff", true, true, false, true, false},
      {"talk.mp4", "mp4", false, true, true, false, false},
      {"movie.swf", "swf", true, true, false, false, false},
      {"name.", "", false, false, false, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The extension comes back in the letters of the file name, while the tests below ignore case:
    // "Report.PDF" yields "PDF" and still counts as a PDF. Only the part after the last dot
    // counts, so "backup.tar.gz" yields "gz"; no dot, or a dot at the end, yields an empty
    // extension.
    EXPECT_EQ(CDocFileHelper::ExtensionOf(row.name), row.extension);
    EXPECT_EQ(CDocFileHelper::IsSupportedDocument(row.name), row.supported);
    EXPECT_EQ(CDocFileHelper::IsSupportedDocumentOrMedia(row.name), row.withMedia);
    EXPECT_EQ(CDocFileHelper::IsMedia(row.name), row.media);
    EXPECT_EQ(CDocFileHelper::IsPicture(row.name), row.picture);
    EXPECT_EQ(CDocFileHelper::IsPdf(row.name), row.pdf);
  }
  // The gul extension belongs to the wider group only, which the next line shows from the other
  // side.
  EXPECT_TRUE(CDocFileHelper::IsWordProcessorOrOlder("a.GUL"));
  EXPECT_FALSE(CDocFileHelper::IsWordProcessorFile("a.gul"));
  EXPECT_TRUE(CDocFileHelper::IsScenario("s.vrs"));
  EXPECT_EQ(CDocFileHelper::NameWithoutExtension("report.doc"), "report");
  // A dot in first place does not start an extension here; cutting at it would leave an empty
  // name.
  EXPECT_EQ(CDocFileHelper::NameWithoutExtension(".profile"), ".profile");
  EXPECT_EQ(CDocFileHelper::NameWithoutExtension("plain"), "plain");
}

// The steps build on each other: every program registered stays registered, so each later plan
// also shows which program wins over those found before. Moving a step changes what the following
// ones expect.
TEST_F(DocFileHelperTest, PrintPlans) {
  // Nothing installed: the shell's print verb; a PDF is printed by no program.
  EXPECT_EQ(helper_.PlanPrint("a.doc").kind, CDocFileHelper::PrintPlan::kShellPrint);
  EXPECT_FALSE(helper_.IsProgramInstalled("a.doc"));
  // A picture counts as printable with no App Paths entry at all, unlike a.doc just above.
  EXPECT_TRUE(helper_.IsProgramInstalled("a.png"));
  EXPECT_EQ(helper_.PlanPrint("a.pdf").kind, CDocFileHelper::PrintPlan::kPdfDetached);

  // Only the office suite: "-pt Printer <file>", one argument per item.
  const std::string office = Program("office/soffice.exe");
  AppPath("soffice.exe", office);
  EXPECT_TRUE(helper_.IsProgramInstalled("a.xlsx"));
  // The name holds blanks and quotes to show that it travels as one argument, unchanged and
  // without escaping.
  CDocFileHelper::PrintPlan plan = helper_.PlanPrint("my \"q\" file.doc");
  EXPECT_EQ(plan.kind, CDocFileHelper::PrintPlan::kRun);
  EXPECT_EQ(plan.program, office);
  EXPECT_EQ(plan.args, (std::vector<std::string>{"-pt", "Printer", "my \"q\" file.doc"}));

  // The word processor found: the shell's print verb again.
  AppPath("Winword.exe", Program("word/Winword.exe"), true);
  // The suite is still registered, so for a.docx the word processor takes precedence, while a.ppt
  // below stays with the suite.
  EXPECT_EQ(helper_.PlanPrint("a.docx").kind, CDocFileHelper::PrintPlan::kShellPrint);
  EXPECT_EQ(helper_.PlanPrint("a.ppt").kind, CDocFileHelper::PrintPlan::kRun) << "powerpnt absent: the suite";

  // The Hangul program: /p for hwp; gul has no row and goes to the shell.
  SetValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\HNC\\Shared", "HNC Path", (root_ / "hnc").string());
  Program("hnc/Hwp/hwp.exe");
  // The file was created with forward slashes, but the expected path joins the registry value with
  // backslashes, as the helper does. The lookup on disk has to cope with that mixture.
  const std::string hwp = (root_ / "hnc").string() + "\\Hwp\\hwp.exe";
  plan = helper_.PlanPrint("a.hwp");
  EXPECT_EQ(plan.kind, CDocFileHelper::PrintPlan::kRun);
  EXPECT_EQ(plan.program, hwp);
  EXPECT_EQ(plan.args, (std::vector<std::string>{"/p", "a.hwp"}));
  std::string program;
  // A program is found for a.gul and still the plan is the shell's: finding a program is not
  // enough, the kind also needs its own row of arguments.
  EXPECT_TRUE(helper_.GetPrintProgram("a.gul", program));
  EXPECT_EQ(helper_.PlanPrint("a.gul").kind, CDocFileHelper::PrintPlan::kShellPrint);
  EXPECT_EQ(helper_.FindHwpInstallIndex(), 0) << "only the first key";
}

// The index tells which key of the helper's fixed list was the first to name an existing file, and
// -1 means that none did.
TEST_F(DocFileHelperTest, HangulKeysInOrderAndProgramFilesReplaced) {
  EXPECT_EQ(helper_.FindHwpInstallIndex(), -1);
  SetValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\HNC\\Shared\\HncUpdate\\Hwp2005_pdf", "FilePath", (root_ / "missing.exe").string());
  EXPECT_EQ(helper_.FindHwpInstallIndex(), -1) << "a key naming no file does not count";
  SetValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\HNC\\Shared\\HncUpdate\\Hwp2007", "FilePath", Program("h7/hwp.exe"));
  EXPECT_EQ(helper_.FindHwpInstallIndex(), 7);
  // Hwp80 is written last and its file exists too, yet the program of Hwp2007 is returned. The
  // order of the list decides, not the order in which keys appeared.
  SetValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\HNC\\Shared\\HncUpdate\\Hwp80", "FilePath", Program("h80/hwp.exe"));
  std::string program;
  ASSERT_TRUE(helper_.FindHwpProgram(program));
  EXPECT_EQ(program, (root_ / "h7/hwp.exe").string());

  setenv("PLMT_PROGRAM_FILES", root_.c_str(), 1);
  // The placeholder is followed directly by the folder name, and the replacement brings its own
  // backslash: root_ + "\\" + "wordpad/wordpad.exe".
  AppPath("wordpad.exe", "%ProgramFiles%wordpad/wordpad.exe");
  Program("wordpad/wordpad.exe");
  EXPECT_EQ(CDocFileHelper::AppPathProgram("wordpad.exe"), root_.string() + "\\wordpad/wordpad.exe");
  // The environment belongs to the whole process, so the variable has to go before other tests
  // run.
  unsetenv("PLMT_PROGRAM_FILES");
}

TEST_F(DocFileHelperTest, ImagePrinterSettingsAndInstaller) {
  const std::string key = "SOFTWARE\\ActMask Image Virtual Printer SDK";
  std::string title, folder;
  EXPECT_FALSE(helper_.IsImagePrinterInstalled());
  EXPECT_FALSE(helper_.WriteResizingMode(1)) << "the key is not created";
  // The settings are spread over two roots: title and TransMode are written for the machine,
  // OutputFolder for the user. Reading succeeds only once all are there.
  SetValue(HKEY_LOCAL_MACHINE, key, "TagWndTitle", "Palomet Printer Result");
  SetDword(HKEY_LOCAL_MACHINE, key, "TransMode", 1);
  EXPECT_FALSE(helper_.ReadImagePrinterSettings(title, folder)) << "no OutputFolder";
  SetValue(HKEY_CURRENT_USER, key, "OutputFolder", "/tmp/out");
  ASSERT_TRUE(helper_.ReadImagePrinterSettings(title, folder));
  EXPECT_EQ(title, "Palomet Printer Result");
  EXPECT_EQ(folder, "/tmp/out");
  // Title and folder are still in place, so TransMode alone makes this reading fail: 1 is
  // accepted, 2 is not.
  SetDword(HKEY_LOCAL_MACHINE, key, "TransMode", 2);
  EXPECT_FALSE(helper_.ReadImagePrinterSettings(title, folder));
  // The same call failed at the start of the test; now the key exists and the value can be written
  // into it.
  EXPECT_TRUE(helper_.WriteResizingMode(7));

  // The settings alone did not make the printer count as installed; that answer comes from the
  // list of printers.
  ASSERT_TRUE(plat::AddPrinter(CDocFileHelper::kImagePrinter, "/bin/true"));
  EXPECT_TRUE(helper_.IsImagePrinterInstalled());

  // The installer gets its switches and the password as separate arguments.
  const std::string seen = (root_ / "args").string();
  // The script writes each argument on a line of its own, so an argument split at the blank would
  // show as an extra line. Exit code 3 is a value that can be told from both success and "still
  // running".
  const std::string installer = Program("VPDriver/vprinst.exe",
                                        "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" + seen + "'\nexit 3\n");
  ASSERT_TRUE(helper_.RunImagePrinterInstaller(installer, "pa ss\"word"));
  // The start returns before the installer has ended, and the exit code stays -1 until then, so
  // the test pumps for up to ten seconds.
  plat::test::PumpUntil([&] { return helper_.InstallerExitCode() != -1; }, 10000);
  const int code = helper_.InstallerExitCode();
  EXPECT_EQ(code, 3);
  EXPECT_FALSE(helper_.InstallerSucceeded());
  std::ifstream in(seen);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(all, "/VERYSILENT\n/DISABLEPOPS\n/PASSWORD=pa ss\"word\n");
}

}  // namespace
