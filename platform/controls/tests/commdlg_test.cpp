/*
 * Runs the open, save, font, colour, folder and print dialogs with scripted answers and checks
 * what they write back into the caller's structures. A dialog call returns only once its dialog
 * has closed, so each test queues a handler by title before making the call; the handler fills in
 * the controls and presses a button. The fixture supplies a temporary folder with known files for
 * the dialogs that need paths.
 */
#include "plat/commdlg.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "plat/testdriver.h"

namespace {

namespace fs = std::filesystem;

// Gives each test a fresh folder with three .txt files, one .hst file and a subfolder, so a
// filter's effect on the list can be predicted. The folder and all in it are removed afterwards.
class CommonDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/plat_commdlg_XXXXXX";
    ASSERT_TRUE(mkdtemp(pattern));
    folder_ = pattern;
    for (const char* name : {"a.txt", "b.txt", "c.hst", "notes.txt"}) std::ofstream(folder_ + "/" + name) << "x";
    fs::create_directory(folder_ + "/sub");
  }
  void TearDown() override { fs::remove_all(folder_); }

  // The result keeps pointers to the buffer and to the text of folder_, so both must stay alive
  // and unmoved until the dialog call returns.
  OPENFILENAME Ofn(char* buffer, DWORD size, DWORD flags) {
    OPENFILENAME ofn{};
    ofn.lStructSize = sizeof ofn;
    // Pairs of label and pattern, each ended by a null. The last written null plus the literal's
    // own one form the empty string that ends the list. The filter index counts pairs from 1.
    ofn.lpstrFilter = "Text(*.txt)\0*.txt\0History(*.hst)\0*.hst\0All Files(*.*)\0*.*\0";
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = buffer;
    ofn.nMaxFile = size;
    ofn.lpstrInitialDir = folder_.c_str();
    ofn.Flags = flags;
    return ofn;
  }
  static std::vector<std::string> ListItems(HWND dlg) {
    std::vector<std::string> out;
    HWND list = GetDlgItem(dlg, PLAT_IDC_FILE_LIST);
    const int count = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      char text[MAX_PATH] = {};
      // LB_GETTEXT is given no buffer size, so an entry has to fit in MAX_PATH characters.
      SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      out.push_back(text);
    }
    return out;
  }
  // Sends the command a click on the button would cause. SendMessage returns after the dialog has
  // handled it, so a handler can check the outcome on its next line.
  static void Press(HWND dlg, int id) { SendMessage(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

  std::string folder_;
};

TEST_F(CommonDialogTest, MultipleSelectionFillsTheFolderAndNamesBlock) {
  plat::test::ModalScript script;
  std::vector<std::string> listed;
  std::string typed;
  script.Expect("Open", [&](HWND dlg) {
    listed = ListItems(dlg);
    // Selecting rows in the list fills the name box the way typing would.
    HWND list = GetDlgItem(dlg, PLAT_IDC_FILE_LIST);
    // Rows count from 0 and include the folders: "[..]" is 0, "[sub]" 1, "a.txt" 2, "b.txt" 3 and
    // "notes.txt" 4.
    SendMessage(list, LB_SETSEL, TRUE, 2);
    SendMessage(list, LB_SETSEL, TRUE, 4);
    // LB_SETSEL changes the selection without notifying the parent, so the handler sends
    // LBN_SELCHANGE itself.
    SendMessage(dlg, WM_COMMAND, MAKEWPARAM(PLAT_IDC_FILE_LIST, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
    char text[MAX_PATH] = {};
    GetDlgItemText(dlg, PLAT_IDC_FILE_NAME, text, sizeof text);
    typed = text;
    Press(dlg, IDOK);
  });
  char buffer[MAX_PATH * 4] = {};
  OPENFILENAME ofn = Ofn(buffer, sizeof buffer, OFN_ALLOWMULTISELECT | OFN_EXPLORER | OFN_FILEMUSTEXIST);
  ASSERT_TRUE(GetOpenFileName(&ofn));
  // The filter shows folders and the text files only.
  EXPECT_EQ(listed, (std::vector<std::string>{"[..]", "[sub]", "a.txt", "b.txt", "notes.txt"}));
  EXPECT_EQ(typed, "\"a.txt\" \"notes.txt\"");
  std::vector<std::string> parts;
  // With several files the buffer holds the folder, then each name, every one ended by a null,
  // with an empty string last. The loop steps over one null at a time and stops at that empty
  // string.
  for (const char* p = buffer; *p; p += std::strlen(p) + 1) parts.push_back(p);
  ASSERT_EQ(parts.size(), 3u);
  // The dialog's answer is compared with the resolved path, which may differ from folder_ if the
  // temporary directory is reached through a symbolic link.
  EXPECT_EQ(parts[0], fs::canonical(folder_).string());
  EXPECT_EQ(parts[1], "a.txt");
  EXPECT_EQ(parts[2], "notes.txt");
  // The offset points at the first name, just past the folder's null: a folder of 24 characters
  // gives 25.
  EXPECT_EQ(ofn.nFileOffset, parts[0].size() + 1);
}

TEST_F(CommonDialogTest, SingleChoiceSaveDefaultsAndRefusals) {
  plat::test::ModalScript script;
  plat::test::MessageBoxScript boxes;
  // One name: the full path; the default extension added.
  script.Expect("Save History", [](HWND dlg) {
    SetDlgItemText(dlg, PLAT_IDC_FILE_NAME, "today");
    Press(dlg, IDOK);
  });
  char buffer[MAX_PATH] = {};
  OPENFILENAME ofn = Ofn(buffer, sizeof buffer, OFN_OVERWRITEPROMPT);
  ofn.lpstrTitle = "Save History";
  ofn.lpstrDefExt = "hst";
  ofn.nFilterIndex = 2;
  ASSERT_TRUE(GetSaveFileName(&ofn));
  const std::string expected = fs::canonical(folder_).string() + "/today.hst";
  EXPECT_EQ(std::string(buffer), expected);
  EXPECT_EQ(std::string(buffer + ofn.nFileOffset), "today.hst");
  EXPECT_EQ(std::string(buffer + ofn.nFileExtension), "hst");
  EXPECT_EQ(ofn.nFilterIndex, 2u);

  // An existing file asks before replacing; "No" keeps the dialog, which is then cancelled.
  boxes.Expect("already exists", IDNO);
  script.Expect("Save As", [](HWND dlg) {
    SetDlgItemText(dlg, PLAT_IDC_FILE_NAME, "c.hst");
    Press(dlg, IDOK);
    EXPECT_TRUE(IsWindow(dlg));
    Press(dlg, IDCANCEL);
  });
  // The buffer still holds the path from the first save, and the dialog takes its starting name
  // from there, so it is cleared.
  std::memset(buffer, 0, sizeof buffer);
  ofn.lpstrTitle = nullptr;
  EXPECT_FALSE(GetSaveFileName(&ofn));
  // Cancelling also returns FALSE; an extended error of 0 tells it apart from a real failure.
  EXPECT_EQ(CommDlgExtendedError(), 0u);

  // A missing file is refused when it must exist.
  boxes.Expect("File not found", IDOK);
  script.Expect("Open", [](HWND dlg) {
    SetDlgItemText(dlg, PLAT_IDC_FILE_NAME, "missing.txt");
    Press(dlg, IDOK);
    Press(dlg, IDCANCEL);
  });
  ofn.Flags = OFN_FILEMUSTEXIST;
  EXPECT_FALSE(GetOpenFileName(&ofn));
}

TEST_F(CommonDialogTest, ABufferTooSmallFailsAndTellsTheSizeNeeded) {
  plat::test::ModalScript script;
  script.Expect("Open", [](HWND dlg) {
    SetDlgItemText(dlg, PLAT_IDC_FILE_NAME, "notes.txt");
    Press(dlg, IDOK);
  });
  char buffer[8] = {};
  OPENFILENAME ofn = Ofn(buffer, sizeof buffer, 0);
  EXPECT_FALSE(GetOpenFileName(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(FNERR_BUFFERTOOSMALL));
  // The needed size comes back in the first two bytes, low byte first. The casts stop a byte above
  // 127 from turning negative. For a folder of 24 characters it is 24 + 10 + 1 = 35, counting the
  // final null.
  const std::size_t needed = static_cast<unsigned char>(buffer[0]) | (static_cast<unsigned char>(buffer[1]) << 8);
  EXPECT_EQ(needed, fs::canonical(folder_).string().size() + std::strlen("/notes.txt") + 1);
}

TEST_F(CommonDialogTest, FontColourFolderAndPrintAnswers) {
  plat::test::ModalScript script;
  script.Expect("Font", [](HWND dlg) {
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dlg, PLAT_IDC_FONT_UNDERLINE)));  // no effects asked
    SetDlgItemText(dlg, PLAT_IDC_FONT_SIZE, "12");
    CheckDlgButton(dlg, PLAT_IDC_FONT_BOLD, BST_CHECKED);
    Press(dlg, IDOK);
  });
  LOGFONT lf{};
  std::strcpy(lf.lfFaceName, "Arial");
  lf.lfHeight = -13;
  CHOOSEFONT cf{};
  cf.lStructSize = sizeof cf;
  cf.lpLogFont = &lf;
  cf.Flags = CF_SCREENFONTS | CF_PRINTERFONTS | CF_INITTOLOGFONTSTRUCT;
  ASSERT_TRUE(ChooseFont(&cf));
  // The point size is given in tenths, so 12 points read as 120.
  EXPECT_EQ(cf.iPointSize, 120);
  EXPECT_EQ(lf.lfWeight, FW_BOLD);
  EXPECT_STREQ(lf.lfFaceName, "Arial");
  // A negative height means character height in pixels: at 96 dots per inch, 12 points give 12 *
  // 96 / 72 = 16, stored as -16.
  EXPECT_EQ(lf.lfHeight, -MulDiv(12, GetDeviceCaps(GetDC(nullptr), LOGPIXELSY), 72));

  script.Expect("Color", [](HWND dlg) {
    // CC_RGBINIT makes the dialog start from rgbResult, whose blue part is 70.
    EXPECT_EQ(GetDlgItemInt(dlg, PLAT_IDC_COLOR_BLUE, nullptr, FALSE), 70u);  // initialised
    Press(dlg, PLAT_IDC_COLOR_BASIC + 9);                                     // red
    Press(dlg, IDOK);
  });
  COLORREF custom[16] = {};
  CHOOSECOLOR cc{};
  cc.lStructSize = sizeof cc;
  cc.rgbResult = RGB(229, 125, 70);
  cc.lpCustColors = custom;
  cc.Flags = CC_FULLOPEN | CC_RGBINIT;
  ASSERT_TRUE(ChooseColor(&cc));
  EXPECT_EQ(cc.rgbResult, RGB(255, 0, 0));

  script.Expect("Pick the download folder", [&](HWND dlg) {
    SetDlgItemText(dlg, PLAT_IDC_FOLDER_PATH, (folder_ + "/sub").c_str());
    Press(dlg, IDOK);
  });
  char name[MAX_PATH] = {};
  BROWSEINFO bi{};
  bi.pszDisplayName = name;
  bi.lpszTitle = "Pick the download folder";
  bi.ulFlags = BIF_RETURNONLYFSDIRS;
  PIDLIST_ABSOLUTE chosen = SHBrowseForFolder(&bi);
  ASSERT_TRUE(chosen);
  char path[MAX_PATH] = {};
  EXPECT_TRUE(SHGetPathFromIDList(chosen, path));
  EXPECT_EQ(std::string(path), fs::canonical(folder_ + "/sub").string());
  // The display name is just the last part of the path, while the full path is obtained from the
  // returned item list, which the caller must free.
  EXPECT_STREQ(name, "sub");
  ILFree(chosen);

  const std::string output = folder_ + "/page.png";
  script.Expect("Print", [&](HWND dlg) {
    SetDlgItemText(dlg, PLAT_IDC_PRINT_FILE, output.c_str());
    Press(dlg, IDOK);
  });
  PRINTDLG pd{};
  pd.lStructSize = sizeof pd;
  pd.Flags = PD_RETURNDC | PD_NOSELECTION;
  ASSERT_TRUE(PrintDlg(&pd));
  ASSERT_TRUE(pd.hDC);
  // The output path is looked up through the DC, so this has to come before DeleteDC. PD_RETURNDC
  // leaves that DC for the caller to delete.
  EXPECT_EQ(plat::PrintOutputOf(pd.hDC), output);
  DOCINFO doc{sizeof(DOCINFO), "Printing...", output.c_str(), nullptr, 0};
  EXPECT_GT(StartDoc(pd.hDC, &doc), 0);
  StartPage(pd.hDC);
  EndPage(pd.hDC);
  EndDoc(pd.hDC);
  DeleteDC(pd.hDC);
  EXPECT_TRUE(fs::exists(output));

  // Cancelling answers nothing.
  script.Expect("Color", [](HWND dlg) { Press(dlg, IDCANCEL); });
  // A colour unlike the earlier result, so that any write by the cancelled dialog would show.
  cc.rgbResult = RGB(1, 2, 3);
  EXPECT_FALSE(ChooseColor(&cc));
  EXPECT_EQ(cc.rgbResult, RGB(1, 2, 3));
}

}  // namespace
