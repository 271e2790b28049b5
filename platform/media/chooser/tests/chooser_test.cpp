// The compressor chooser driven by script: the list, presets, choices,
// refusals and cancel; and reached by name through LoadLibrary("MSVFW32.DLL").
#include "plat/compressorchoose.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "plat/controls.h"
#include "plat/kernel.h"
#include "plat/testdriver.h"

namespace {

// Drives the chooser through scripted modal dialogs and checks the record, the opened compressor
// and its state afterwards. Each script is registered before the call under test, because
// ICCompressorChoose returns only when the dialog has closed. The callbacks act on the controls by
// id, as a user would, and end with OK or Cancel so that the call can return. The expected lists
// rely on the codec manager offering four compressors in a fixed order.
void Press(HWND dlg, int id) { SendMessage(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

std::vector<std::string> ComboItems(HWND dlg) {
  HWND combo = GetDlgItem(dlg, PLAT_IDC_CHOOSE_COMPRESSOR);
  std::vector<std::string> items;
  const int count = int(SendMessage(combo, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    char text[256] = {};
    SendMessage(combo, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
    items.push_back(text);
  }
  return items;
}

int SelectedIndex(HWND dlg) { return int(SendMessage(GetDlgItem(dlg, PLAT_IDC_CHOOSE_COMPRESSOR), CB_GETCURSEL, 0, 0)); }

// A description that is not listed leaves the selection as it was, so a mistyped name shows up
// later as a wrong handler in the record.
void Select(HWND dlg, const std::string& description) {
  const auto items = ComboItems(dlg);
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i] == description) SendMessage(GetDlgItem(dlg, PLAT_IDC_CHOOSE_COMPRESSOR), CB_SETCURSEL, i, 0);
}

// Zeroing gives a null handle and state pointer, which ICCompressorFree needs when a choice
// succeeds. Without cbSize the chooser would refuse the record.
COMPVARS NewVars() {
  COMPVARS vars{};
  vars.cbSize = sizeof(COMPVARS);
  return vars;
}

// The preview flag adds no control to the dialog; it is passed to show that it does not disturb
// the others.
constexpr UINT kKeyPreviewAll = ICMF_CHOOSE_KEYFRAME | ICMF_CHOOSE_PREVIEW | ICMF_CHOOSE_ALLCOMPRESSORS;

// Covers the full round trip: a valid record presets the dialog, OK replaces every preset, and the
// values are read back from the record, the compressor and the state copy.
TEST(CompressorChooser, ChoosingX264OpensItWithTheChosenState) {
  plat::test::ModalScript script;
  script.Expect("Video Compression", [](HWND dlg) {
    EXPECT_EQ(ComboItems(dlg), (std::vector<std::string>{"X264 H.264 video codec", "MPEG-4 Video Codec V3 (MP43)",
                                                          "MPEG-4 Video Codec V3 (DIV3)", "Video 1 (MSVC)"}));
    EXPECT_EQ(SelectedIndex(dlg), 1) << "the record's MP43 preselected";
    EXPECT_EQ(GetDlgItemInt(dlg, PLAT_IDC_CHOOSE_QUALITY, nullptr, FALSE), 50u);
    EXPECT_EQ(IsDlgButtonChecked(dlg, PLAT_IDC_CHOOSE_KEYFRAME_ON), UINT(BST_CHECKED));
    EXPECT_EQ(GetDlgItemInt(dlg, PLAT_IDC_CHOOSE_KEYFRAME, nullptr, FALSE), 80u);
    EXPECT_EQ(GetDlgItem(dlg, PLAT_IDC_CHOOSE_DATARATE), nullptr) << "data rate not asked for";
    // Handler, quality and key frame interval all move away from their presets, so a value that
    // was merely carried over would fail the checks below.
    Select(dlg, "X264 H.264 video codec");
    SetDlgItemInt(dlg, PLAT_IDC_CHOOSE_QUALITY, 70, FALSE);
    SetDlgItemInt(dlg, PLAT_IDC_CHOOSE_KEYFRAME, 15, FALSE);
    Press(dlg, IDOK);
  });
  COMPVARS vars = NewVars();
  vars.dwFlags = ICMF_COMPVARS_VALID;
  vars.fccHandler = ICHANDLER_MP43;
  // Shown as 50 in the dialog; the 70 typed there comes back as 7000.
  vars.lQ = 5000;
  vars.lKey = 80;
  ASSERT_TRUE(ICCompressorChoose(nullptr, kKeyPreviewAll, nullptr, nullptr, &vars, nullptr));
  EXPECT_EQ(vars.fccType, DWORD(ICTYPE_VIDEO));
  EXPECT_EQ(vars.fccHandler, DWORD(ICHANDLER_X264));
  EXPECT_EQ(vars.lQ, 7000);
  EXPECT_EQ(vars.lKey, 15);
  EXPECT_EQ(vars.lDataRate, 0);
  EXPECT_TRUE(vars.dwFlags & ICMF_COMPVARS_VALID);
  ASSERT_NE(vars.hic, nullptr);
  // Asks the opened handle itself, so the test does not depend only on the handler code written in
  // the record.
  ICINFO info{};
  ASSERT_GT(ICGetInfo(vars.hic, &info, sizeof(info)), 0);
  EXPECT_EQ(info.fccHandler, DWORD(ICHANDLER_X264));
  ASSERT_EQ(ICGetStateSize(vars.hic), LRESULT(kCodecStateBytes));
  DWORD state[4] = {};
  ASSERT_EQ(ICGetState(vars.hic, state, sizeof(state)), ICERR_OK);
  EXPECT_EQ(state[0], kCodecStateVersion);
  EXPECT_EQ(state[1], 7000u);
  EXPECT_EQ(state[2], 15u);
  // The data rate group was not requested and the record had none, so the state carries 0.
  EXPECT_EQ(state[3], 0u);
  ASSERT_EQ(vars.cbState, LONG(kCodecStateBytes));
  // Compares the record's copy with what the compressor reports, byte for byte, version field
  // included.
  EXPECT_EQ(std::memcmp(vars.lpState, state, sizeof(state)), 0);
  // Kept aside because ICCompressorFree nulls the field; closing the saved handle again must then
  // fail, which proves the first close took place.
  HIC opened = vars.hic;
  ICCompressorFree(&vars);
  EXPECT_EQ(vars.hic, nullptr);
  EXPECT_EQ(vars.lpState, nullptr);
  EXPECT_FALSE(vars.dwFlags & ICMF_COMPVARS_VALID);
  EXPECT_EQ(ICClose(opened), ICERR_BADHANDLE) << "the compressor was closed";
}

// Requests only the data rate group, on an unmarked record with a caller's title, and goes through
// two refused OK presses before an accepted one.
TEST(CompressorChooser, DataRateAndTitleAndRefusedValues) {
  plat::test::ModalScript script;
  script.Expect("Pick a codec", [](HWND dlg) {
    EXPECT_EQ(GetDlgItem(dlg, PLAT_IDC_CHOOSE_KEYFRAME), nullptr);
    EXPECT_EQ(SelectedIndex(dlg), 0) << "a record not marked valid starts on the first";
    EXPECT_EQ(GetDlgItemInt(dlg, PLAT_IDC_CHOOSE_QUALITY, nullptr, FALSE), 75u);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, PLAT_IDC_CHOOSE_DATARATE)));
    CheckDlgButton(dlg, PLAT_IDC_CHOOSE_DATARATE_ON, BST_CHECKED);
    // CheckDlgButton changes the mark without sending a click, so the command is sent by hand to
    // make the dialog enable the edit.
    Press(dlg, PLAT_IDC_CHOOSE_DATARATE_ON);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dlg, PLAT_IDC_CHOOSE_DATARATE)));
    Select(dlg, "Video 1 (MSVC)");
    // Out of range values keep the dialog open.
    SetDlgItemInt(dlg, PLAT_IDC_CHOOSE_QUALITY, 101, FALSE);
    // SendMessage returns after the dialog has handled the press, so the window check that follows
    // sees the outcome of this OK.
    Press(dlg, IDOK);
    EXPECT_TRUE(IsWindow(dlg));
    // Repairs the quality first, so that the rate of 0 is the only reason left for the next
    // refusal. 100 is itself the highest quality accepted.
    SetDlgItemInt(dlg, PLAT_IDC_CHOOSE_QUALITY, 100, FALSE);
    SetDlgItemInt(dlg, PLAT_IDC_CHOOSE_DATARATE, 0, FALSE);
    Press(dlg, IDOK);
    EXPECT_TRUE(IsWindow(dlg));
    SetDlgItemInt(dlg, PLAT_IDC_CHOOSE_DATARATE, 250, FALSE);
    Press(dlg, IDOK);
  });
  COMPVARS vars = NewVars();
  char title[] = "Pick a codec";
  ASSERT_TRUE(ICCompressorChoose(nullptr, ICMF_CHOOSE_DATARATE, nullptr, nullptr, &vars, title));
  EXPECT_EQ(vars.fccHandler, DWORD(ICHANDLER_MSVC));
  EXPECT_EQ(vars.lQ, 10000);
  EXPECT_EQ(vars.lDataRate, 250);
  EXPECT_EQ(vars.lKey, 0);
  DWORD state[4] = {};
  ASSERT_EQ(ICGetState(vars.hic, state, sizeof(state)), ICERR_OK);
  // The record keeps kilobytes while the compressor's state takes bytes per second: 250 becomes
  // 256000.
  EXPECT_EQ(state[3], 250u * 1024);
  ICCompressorFree(&vars);
}

// The selection is changed before Cancel, so the checks show that edits in the dialog do not leak
// into the record.
TEST(CompressorChooser, CancelAndRefusedRecordsChangeNothing) {
  plat::test::ModalScript script;
  script.Expect("Video Compression", [](HWND dlg) {
    Select(dlg, "X264 H.264 video codec");
    Press(dlg, IDCANCEL);
  });
  COMPVARS vars = NewVars();
  vars.dwFlags = ICMF_COMPVARS_VALID;
  vars.fccHandler = ICHANDLER_DIV3;
  vars.lQ = 4000;
  EXPECT_FALSE(ICCompressorChoose(nullptr, kKeyPreviewAll, nullptr, nullptr, &vars, nullptr));
  EXPECT_EQ(vars.fccHandler, DWORD(ICHANDLER_DIV3));
  EXPECT_EQ(vars.lQ, 4000);
  // Still null although the record was marked valid on entry: a cancelled call opens no
  // compressor.
  EXPECT_EQ(vars.hic, nullptr);
  // A record of another size (the 64 bytes of 32-bit systems) shows nothing.
  COMPVARS small = NewVars();
  small.cbSize = 64;
  EXPECT_FALSE(ICCompressorChoose(nullptr, kKeyPreviewAll, nullptr, nullptr, &small, nullptr));
  EXPECT_FALSE(ICCompressorChoose(nullptr, kKeyPreviewAll, nullptr, nullptr, nullptr, nullptr));
  // Three calls but one caption: the wrong size and the null record were refused before any dialog
  // appeared.
  EXPECT_EQ(script.Captions().size(), 1u);
}

// Runs the same format record through three cases: filtered to nothing, unfiltered by the flag,
// and filtered with every compressor passing.
TEST(CompressorChooser, InputFormatFiltersUnlessAllCompressors) {
  // No compressor takes 8-bit frames: only "all compressors" lists them.
  // Every compressor takes 24-bit frames.
  BITMAPINFO in{};
  in.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  in.bmiHeader.biWidth = 64;
  in.bmiHeader.biHeight = 48;
  in.bmiHeader.biPlanes = 1;
  in.bmiHeader.biBitCount = 8;
  in.bmiHeader.biCompression = BI_RGB;
  COMPVARS vars = NewVars();
  // Called before a script exists, since an empty list must return FALSE without opening a dialog.
  EXPECT_FALSE(ICCompressorChoose(nullptr, ICMF_CHOOSE_KEYFRAME, &in, nullptr, &vars, nullptr))
      << "nothing to list, no dialog";
  plat::test::ModalScript script;
  script.Expect("Video Compression", [](HWND dlg) {
    EXPECT_EQ(ComboItems(dlg).size(), 4u);
    Press(dlg, IDCANCEL);
  });
  // The 8-bit input is still passed, but the flag makes the chooser skip the query, so all four
  // are listed. FALSE here comes from Cancel.
  EXPECT_FALSE(ICCompressorChoose(nullptr, ICMF_CHOOSE_ALLCOMPRESSORS, &in, nullptr, &vars, nullptr));
  in.bmiHeader.biBitCount = 24;
  script.Expect("Video Compression", [](HWND dlg) {
    EXPECT_EQ(ComboItems(dlg).size(), 4u);
    Press(dlg, IDCANCEL);
  });
  // With no flags the filter is active again, and the four entries now mean that each compressor
  // accepted the 24-bit format.
  EXPECT_FALSE(ICCompressorChoose(nullptr, 0, &in, nullptr, &vars, nullptr));
}

// Equal addresses show that a lookup by name reaches the same functions the program links
// directly, not a second copy.
TEST(CompressorChooser, TheSystemLibraryNameGivesTheTwoEntries) {
  HMODULE library = LoadLibrary("MSVFW32.DLL");
  ASSERT_NE(library, nullptr);
  EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(library, "ICCompressorChoose")),
            reinterpret_cast<void*>(&ICCompressorChoose));
  EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(library, "ICCompressorFree")),
            reinterpret_cast<void*>(&ICCompressorFree));
  // The codec manager's own functions are not offered under this library name, so looking one up
  // must fail.
  EXPECT_EQ(GetProcAddress(library, "ICOpen"), nullptr);
  EXPECT_TRUE(FreeLibrary(library));
}

}  // namespace
