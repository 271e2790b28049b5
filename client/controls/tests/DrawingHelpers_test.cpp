// Off-screen context, gradients, icons from bitmaps, clipboard text, the
// Enter combo box, registry names and the scenario list.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include <unistd.h>

#include "DrawingHelpers.h"
#include "SkinTestSupport.h"
#include "plat/commdlg.h"
#include "plat/testdriver.h"

using skintest::kMagenta;

namespace {

TEST(OffscreenDC, DrawsInCallerCoordinatesAndLandsOnTheTargetAtTheEnd) {
  skintest::MemoryCanvas target(40, 40, RGB(0, 0, 0));
  CDC* dc = CDC::FromHandle(target.dc);
  {
    // The inner braces matter: the result is copied to the target when the off-screen object is
    // destroyed, so the target is checked once before and once after the closing brace.
    const RECT area{10, 10, 30, 30};
    COffscreenDC offscreen(dc, &area);
    offscreen.FillSolidRect(15, 15, 5, 5, RGB(0, 200, 0));
    EXPECT_EQ(target.At(16, 16), RGB(0, 0, 0)) << "nothing reaches the target before the end";
  }
  EXPECT_EQ(target.At(16, 16), RGB(0, 200, 0));
  EXPECT_EQ(target.At(14, 14), RGB(0, 0, 0));
}

TEST(GradientPainter, EndsOfEachType) {
  const COLORREF a = RGB(0, 0, 0);
  const COLORREF b = RGB(200, 100, 250);
  EXPECT_EQ(CGradientPainter::ColourAt(0, 5, 100, 50, a, b, 0), a);
  // Halfway across, each channel is half of its end value: 200, 100 and 250 become 100, 50 and
  // 125.
  EXPECT_EQ(CGradientPainter::ColourAt(50, 5, 100, 50, a, b, 0), RGB(100, 50, 125));
  EXPECT_EQ(CGradientPainter::ColourAt(5, 0, 100, 50, a, b, 1), a);
  // Type 1 runs from top to bottom, so y = 25 of 50 is the halfway point and x plays no part.
  EXPECT_EQ(CGradientPainter::ColourAt(5, 25, 100, 50, a, b, 1), RGB(100, 50, 125));
  EXPECT_EQ(CGradientPainter::ColourAt(50, 25, 100, 50, a, b, 2), a) << "radial: colour 1 at the centre";
  EXPECT_EQ(CGradientPainter::ColourAt(0, 0, 100, 50, a, b, 2), b);
  // Types 3 and 4 are sampled at the top right and bottom left corners, type 5 at the top left and
  // bottom right. In each case the first point lies nearer the first colour and the second nearer
  // the other; 100 is half of the red range.
  for (int type : {3, 4, 5}) {
    SCOPED_TRACE(type);
    // Opposite corners off the diagonal lie on opposite sides of the mix.
    const COLORREF c1 = CGradientPainter::ColourAt(type == 5 ? 0 : 99, type == 5 ? 0 : 0, 100, 50, a, b, type);
    const COLORREF c2 = CGradientPainter::ColourAt(type == 5 ? 99 : 0, 49, 100, 50, a, b, type);
    EXPECT_LT(GetRValue(c1), 100);
    EXPECT_GT(GetRValue(c2), 100);
  }
  skintest::MemoryCanvas canvas(20, 10, RGB(9, 9, 9));
  CGradientPainter painter;
  painter.Paint(canvas.dc, RECT{0, 0, 20, 10}, RGB(255, 0, 0), RGB(0, 0, 255), 0, 0);
  EXPECT_EQ(canvas.At(0, 5), RGB(255, 0, 0));
  // Column 19 of 20 is just short of the end, so blue is near 242 and not 255.
  EXPECT_GT(GetBValue(canvas.At(19, 5)), 230);
}

TEST(GradientRect, FillsFromStartToEnd) {
  skintest::MemoryCanvas canvas(50, 50, RGB(9, 9, 9));
  FillGradientRect(canvas.dc, RECT{0, 0, 50, 50}, RGB(255, 0, 0), RGB(0, 0, 255), TRUE);
  EXPECT_GT(GetRValue(canvas.At(25, 0)), 240);
  EXPECT_GT(GetBValue(canvas.At(25, 49)), 240);
  FillRectThroughBitmap(canvas.dc, RECT{5, 5, 10, 10}, RGB(1, 2, 3));
  EXPECT_EQ(canvas.At(7, 7), RGB(1, 2, 3));
  // The rectangle ends before 10 on both axes, so (11, 11) must keep its gradient colour.
  EXPECT_NE(canvas.At(11, 11), RGB(1, 2, 3));
}

TEST(IconFromBitmap, MagentaBecomesTheMaskAndTheHotSpotIsKept) {
  HBITMAP bitmap = skintest::MakeBitmap(4, 4, [](int x, int) { return x < 2 ? kMagenta : RGB(10, 20, 30); });
  HBITMAP mask = nullptr;
  HBITMAP image = nullptr;
  ASSERT_TRUE(SplitBitmapByColour(bitmap, kMagenta, &mask, &image));
  plat::Image m, i;
  ASSERT_TRUE(plat::ImageFromBitmap(mask, &m));
  ASSERT_TRUE(plat::ImageFromBitmap(image, &i));
  // A masked pixel is white in the mask and black in the image, which lets the background through
  // when the icon is drawn. Pixel 3 is the reverse: black in the mask, with its colour kept in the
  // image.
  EXPECT_EQ(m.pixels[0] & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(i.pixels[0] & 0xFFFFFF, 0u);
  EXPECT_EQ(m.pixels[3] & 0xFFFFFF, 0u);
  EXPECT_EQ(i.pixels[3] & 0xFFFFFF, 0x0A141Eu);
  DeleteObject(mask);
  DeleteObject(image);

  HICON icon = CreateIconFromBitmap(bitmap, kMagenta, 1, 2);
  ASSERT_NE(icon, nullptr);
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(icon, &info));
  // A false fIcon means a cursor, the kind that carries a hot spot of its own choosing.
  EXPECT_FALSE(info.fIcon);
  EXPECT_EQ(info.xHotspot, 1u);
  EXPECT_EQ(info.yHotspot, 2u);
  // GetIconInfo creates new bitmaps that belong to the caller, so they are deleted here apart from
  // the icon.
  if (info.hbmMask) DeleteObject(info.hbmMask);
  if (info.hbmColor) DeleteObject(info.hbmColor);
  DestroyIcon(icon);
  EXPECT_EQ(CreateIconFromBitmap(nullptr, kMagenta, 0, 0), nullptr);
  DeleteObject(bitmap);
}

TEST(ClipboardText, CutToTheBufferAndReportedWhenAbsent) {
  const std::string hundred(100, 'q');
  // The length passed leaves out the terminator, while the size read back below counts it: 100
  // characters come back as 101.
  ASSERT_TRUE(SetClipboardText(hundred.c_str(), 100, nullptr));
  char buffer[10];
  // Filled with another letter, so that a missing terminator would make the string comparison
  // fail.
  std::memset(buffer, 'z', sizeof(buffer));
  ASSERT_TRUE(GetClipboardText(buffer, sizeof(buffer), nullptr));
  EXPECT_EQ(std::string(buffer), std::string(9, 'q'));
  int size = 0;
  ASSERT_TRUE(GetClipboardTextSize(&size, nullptr));
  EXPECT_EQ(size, 101);
  // Emptied to leave no text behind. Both readers must then report failure.
  OpenClipboard(nullptr);
  EmptyClipboard();
  CloseClipboard();
  EXPECT_FALSE(GetClipboardText(buffer, sizeof(buffer), nullptr));
  EXPECT_FALSE(GetClipboardTextSize(&size, nullptr));
}

TEST(EnterComboBox, EnterOnFirstKeyDownAndSelectionChangesNotifyTheParent) {
  skintest::RecordingPane parent;
  ASSERT_TRUE(parent.CreatePane(200, 200));
  CEnterComboBox combo;
  ASSERT_TRUE(combo.Create(WS_VISIBLE | CBS_DROPDOWN, CRect(5, 5, 150, 100), &parent, 31));
  // Pumps before counting, so that notifications still waiting in the queue are included. The
  // result is the running total, not the number since the last call.
  auto count = [&] {
    plat::PumpPending();
    return parent.Of(WM_ENTER_COMBO).size();
  };
  // The low word of lParam is the repeat count and the next byte the scan code. The keypad's Enter
  // below differs only in bit 24, the extended-key flag, and the held key only in bit 30, which
  // says the key was already down.
  MSG enter{combo.m_hWnd, WM_KEYDOWN, VK_RETURN, 0x1C0001, 0, {}};
  combo.PreTranslateMessage(&enter);
  EXPECT_EQ(count(), 1u);
  MSG keypad{combo.m_hWnd, WM_KEYDOWN, VK_RETURN, 0x11C0001, 0, {}};
  combo.PreTranslateMessage(&keypad);
  EXPECT_EQ(count(), 2u);
  MSG held{combo.m_hWnd, WM_KEYDOWN, VK_RETURN, 0x401C0001, 0, {}};  // auto-repeat
  combo.PreTranslateMessage(&held);
  MSG other{combo.m_hWnd, WM_KEYDOWN, 'A', 0x1E0001, 0, {}};
  combo.PreTranslateMessage(&other);
  EXPECT_EQ(count(), 2u);
  combo.AddString("one");
  combo.AddString("two");
  // Sent to the parent, as a combo box reports its own changes. It must lead to the same kind of
  // notification as Enter, making three.
  parent.SendMessage(WM_COMMAND, MAKEWPARAM(31, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo.m_hWnd));
  EXPECT_EQ(count(), 3u);
  parent.DestroyWindow();
}

// Points the configuration folder at a scratch directory for each test, so keys are written and
// looked for there and not among the user's own settings.
class RegistryNames : public ::testing::Test {
 protected:
  void SetUp() override {
    // An unset variable and an empty one are both stored as an empty string, and TearDown unsets
    // it in either case.
    saved_ = getenv("XDG_CONFIG_HOME") ? getenv("XDG_CONFIG_HOME") : "";
    setenv("XDG_CONFIG_HOME", folder.path.c_str(), 1);
  }
  void TearDown() override {
    if (saved_.empty()) unsetenv("XDG_CONFIG_HOME");
    else setenv("XDG_CONFIG_HOME", saved_.c_str(), 1);
  }
  // A null name creates the subkey without a FriendlyName value, which stands for a device that
  // cannot be listed.
  static void AddDevice(const char* key, const char* sub, const char* name) {
    HKEY h = nullptr;
    const std::string path = std::string(key) + "\\" + sub;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
              ERROR_SUCCESS);
    if (name) {
      // The size given for a REG_SZ value includes the terminator.
      RegSetValueEx(h, "FriendlyName", 0, REG_SZ, reinterpret_cast<const BYTE*>(name),
                    static_cast<DWORD>(std::strlen(name) + 1));
    }
    RegCloseKey(h);
  }
  skintest::ScratchFolder folder;
  std::string saved_;
};

TEST_F(RegistryNames, FriendlyNamesInSubkeyOrderAndMissingKey) {
  const char* video = "Software\\Microsoft\\ActiveMovie\\devenum\\{33D9A760-90C8-11D0-BD43-00A0C911CE86}";
  std::vector<CString> names;
  // Nothing has been written yet, so the key is missing and the answer is -1, distinct from a
  // count of zero.
  EXPECT_EQ(CCodecList::GetAudioCompressors(names), -1);
  AddDevice(video, "b", "Motion Coder");
  AddDevice(video, "a", "Still Coder");
  AddDevice(video, "c", nullptr);
  // Three subkeys exist, but "c" has no name and is left out. The names come back in the order a,
  // b although b was written first.
  EXPECT_EQ(CCodecList::GetVideoCompressors(names), 2);
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0], CString("Still Coder"));
  EXPECT_EQ(names[1], CString("Motion Coder"));
  // The comparison ignores case.
  EXPECT_TRUE(CCodecList::HasVideoCompressor("motion coder"));
  EXPECT_FALSE(CCodecList::HasVideoCompressor("Other"));
  EXPECT_FALSE(CCodecList::HasAudioCompressor("Still Coder"));
}

TEST(ScenarioList, RecordsEndAtTwoAndFieldsAtOne) {
  // The literal is split because a hex escape takes in all hex digits that follow it: "\x01B" in
  // one piece would be the single character 0x1B.
  const char data[] = "A\x01" "B\x01" "C\x01" "D\x02" "E\x02" "left over";
  CScenarioList list;
  // The literal's own terminator is left out of the length. The tail "left over" has no closing
  // 0x02 and so forms no record.
  list.Parse(data, static_cast<int>(sizeof(data) - 1));
  ASSERT_EQ(list.GetCount(), 2);
  EXPECT_STREQ(list.GetAt(0)->name, "A");
  EXPECT_STREQ(list.GetAt(0)->field2, "B");
  EXPECT_STREQ(list.GetAt(0)->key, "C");
  EXPECT_STREQ(list.GetAt(0)->field4, "D");
  // A record may end after its first field; the remaining fields are then empty strings and not
  // null.
  EXPECT_STREQ(list.GetAt(1)->name, "E");
  EXPECT_STREQ(list.GetAt(1)->field2, "");
  EXPECT_STREQ(list.GetAt(1)->key, "");
  EXPECT_EQ(list.GetAt(2), nullptr);
  EXPECT_EQ(list.GetAt(-1), nullptr);
  EXPECT_EQ(list.FindByKey("c"), list.GetAt(0));
  EXPECT_TRUE(list.RemoveByKey("C"));
  EXPECT_FALSE(list.ContainsKey("C"));
  EXPECT_EQ(list.GetCount(), 1);

  // The key of 80 letters exceeds its field and is cut to 49, and the fifth piece has no field and
  // is dropped. Parsing again also replaces the earlier list, which is why the count below is 1.
  const std::string longKey = "n\x01" "f\x01" + std::string(80, 'k') + "\x01" "x\x01" "extra\x02";
  list.Parse(longKey.data(), static_cast<int>(longKey.size()));
  ASSERT_EQ(list.GetCount(), 1);
  EXPECT_EQ(std::strlen(list.GetAt(0)->key), 49u);
  EXPECT_STREQ(list.GetAt(0)->field4, "x");
}

TEST(FolderPicker, RefusesSmallBuffers) {
  // Shorter than MAX_PATH, so the call must refuse before showing a dialog; no script is waiting
  // here to close one.
  char small[100];
  EXPECT_FALSE(BrowseForFolder(nullptr, nullptr, small, sizeof(small)));
  EXPECT_FALSE(BrowseForFolder(nullptr, nullptr, nullptr, MAX_PATH));
}

TEST(FolderPicker, OpensAtTheStartFolderAndReturnsTheChoice) {
  // The process id keeps test runs at the same time from sharing a folder.
  const std::filesystem::path start = std::filesystem::temp_directory_path() / ("picker-" + std::to_string(getpid()));
  std::filesystem::create_directories(start / "inner");
  // The canonical form resolves symbolic links and needs an existing path, so the folders are
  // created first.
  const std::string chosen = std::filesystem::canonical(start / "inner").string();

  plat::test::ModalScript script;
  // Registered before the call, because BrowseForFolder does not return until its dialog is
  // closed; the callback acts as the user meanwhile.
  script.Expect("Browse For Folder", [&](HWND picker) {
    char shown[MAX_PATH] = {};
    GetDlgItemText(picker, PLAT_IDC_FOLDER_PATH, shown, MAX_PATH);
    EXPECT_EQ(std::filesystem::canonical(shown), std::filesystem::canonical(start));
    SetDlgItemText(picker, PLAT_IDC_FOLDER_PATH, chosen.c_str());
    SendMessage(picker, WM_COMMAND, IDOK, 0);
  });
  char out[MAX_PATH];
  // Filled with a letter so that the check of the last byte shows the buffer was really zeroed.
  std::memset(out, 'x', sizeof(out));
  ASSERT_TRUE(BrowseForFolder(nullptr, start.c_str(), out, sizeof(out)));
  EXPECT_EQ(std::string(out), chosen);
  EXPECT_EQ(out[MAX_PATH - 1], 0);  // the rest of the buffer is zero-filled

  // Cancelling must be reported as FALSE even though the buffer and start folder are valid.
  script.Expect("Browse For Folder", [](HWND picker) { SendMessage(picker, WM_COMMAND, IDCANCEL, 0); });
  EXPECT_FALSE(BrowseForFolder(nullptr, start.c_str(), out, sizeof(out)));
  std::filesystem::remove_all(start);
}

}  // namespace
