// The update windows on the headless screen: download and unpack dialogs run
// modally to their end, the text progress bar and the "Working" window.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "launch/UpdateWindows.h"
#include "pagehost/PageHost.h"
#include "plat/display.h"
#include "webserver/WebServer.h"

namespace launch {
namespace {

namespace fs = std::filesystem;

// Checks the progress arithmetic on bare models first, then the real windows against a scratch
// folder and a local web server that the fixture builds for each test. Dialogs are judged by what
// DoModal returns and by the files they leave, the painted bar by pixels of a captured screen, and
// the "Working" window by its flag and the message queue. SetUp starts the display and registers
// the windows before a test creates one.
TEST(TextProgress, PercentTextAndBarWidth) {
  struct Row {
    int minimum, maximum, position, width;
    const char* text;
    int bar;
  };
  // The text divides the position by the maximum, the bar by the range: for 10..20 at 15 the text
  // is 15/20 = 75.00 %, while the bar fills (15-10)/(20-10) of 100 = 50 pixels. A maximum of 0 has
  // to give zeros and not a division.
  for (const Row& row : {Row{0, 100, 50, 200, "50.00 %", 100}, Row{0, 3, 1, 90, "33.33 %", 30},
                         Row{0, 0, 0, 200, "0.00 %", 0}, Row{0, 4, 4, 201, "100.00 %", 201},
                         Row{10, 20, 15, 100, "75.00 %", 50}}) {
    const TextProgressModel model{row.minimum, row.maximum, row.position};
    EXPECT_EQ(model.PercentText(), row.text) << row.position << "/" << row.maximum;
    EXPECT_EQ(model.BarWidth(row.width), row.bar) << row.position << "/" << row.maximum;
  }
  CTextProgressCtrl detached;
  // Without a window SetPos answers -1; with one it answers the previous position, as the painting
  // test checks.
  EXPECT_EQ(detached.SetPos(5), -1);
}

class UpdateWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::StartDisplay();
    RegisterUpdateWindows(UpdateWindowIds{});
    SetUpdateTitle("Palomet V1.0");
    std::string pattern = (fs::temp_directory_path() / "plmt_windows_XXXXXX").string();
    // mkdtemp replaces the X's in place, so the folder name is read from pattern only after this
    // call.
    ASSERT_TRUE(mkdtemp(pattern.data()));
    folder_ = pattern;
    fs::create_directories(folder_ + "/web");
    fs::create_directories(folder_ + "/dest");
    web_ = std::make_unique<webserver::WebServer>(webserver::Options{.root = folder_ + "/web"});
    ASSERT_TRUE(web_->Start());
  }
  void TearDown() override {
    // The server stops before the folder it serves is removed.
    web_->Stop();
    fs::remove_all(folder_);
  }
  std::string Url(const std::string& name) const {
    return "http://127.0.0.1:" + std::to_string(web_->Port()) + "/" + name;
  }
  std::string folder_;
  std::unique_ptr<webserver::WebServer> web_;
  pagehost::BoxRecorder boxes_;
};

TEST_F(UpdateWindows, TheDownloadDialogEndsWithTheWorker) {
  std::ofstream(folder_ + "/web/empty.bin");
  std::ofstream(folder_ + "/web/data.bin") << std::string(9000, 'd');
  CDownloadDlg empty(Url("empty.bin"), folder_ + "/empty.bin", "Downloading");
  EXPECT_EQ(empty.DoModal(), IDOK);
  // An empty body counts as success, yet no file is left behind.
  EXPECT_FALSE(fs::exists(folder_ + "/empty.bin"));
  CDownloadDlg data(Url("data.bin"), folder_ + "/data.bin", "Downloading");
  EXPECT_EQ(data.DoModal(), IDOK);
  EXPECT_EQ(fs::file_size(folder_ + "/data.bin"), 9000u);
  CDownloadDlg missing(Url("missing.bin"), folder_ + "/missing.bin", "Downloading");
  // A file the server does not have ends the dialog as a cancel, again without a file at the
  // target.
  EXPECT_EQ(missing.DoModal(), IDCANCEL);
  EXPECT_FALSE(fs::exists(folder_ + "/missing.bin"));
}

TEST_F(UpdateWindows, AnEmptyArchiveUnpacksAndLeavesTheBarAlone) {
  // An archive without entries: success; the bar keeps its range and position.
  const std::string empty = folder_ + "/empty.zip";
  // Four signature bytes and 18 zeros make the 22-byte end record of a ZIP file, which here
  // announces zero entries.
  std::ofstream(empty, std::ios::binary) << std::string("PK\x05\x06", 4) << std::string(18, '\0');
  CUnpackDlg none(empty, folder_ + "/dest", "", false);
  // The dialog is the current one from its construction on, before DoModal runs.
  EXPECT_EQ(CUnpackDlg::Current(), &none);
  EXPECT_EQ(none.DoModal(), IDOK);
  EXPECT_EQ(none.Progress().Model().maximum, 100);
  EXPECT_EQ(none.Progress().Model().position, 0);
  EXPECT_TRUE(boxes_.Boxes().empty());
}

TEST_F(UpdateWindows, AMissingCentralDirectoryAsksWhetherToRetry) {
  const std::string noise = folder_ + "/noise.zip";
  std::ofstream(noise) << "no archive here";
  int asked = 0;
  plat::SetMessageBoxHook([&](const plat::MessageBoxInfo& box) {
    // rfind with position 0 tests for a prefix, so whatever follows the first sentence is free to
    // change.
    EXPECT_EQ(box.text.rfind("The central directory was not found.", 0), 0u);
    // Yes to the first box makes the dialog look again, No to the second ends it with IDCANCEL;
    // hence exactly two boxes.
    return ++asked == 1 ? IDYES : IDNO;
  });
  CUnpackDlg unpack(noise, folder_ + "/dest", "", true);
  EXPECT_EQ(unpack.DoModal(), IDCANCEL);
  EXPECT_EQ(asked, 2);
  // The hook refers to the local counter and has to go before the counter does.
  plat::SetMessageBoxHook({});
}

TEST_F(UpdateWindows, TheTextBarPaintsItsTwoPartsAndTheText) {
  const HWND page = pagehost::CreatePageWindow("bar");
  const HWND child = CreateWindowEx(0, "PLMTTextProgress", "", WS_CHILD | WS_VISIBLE, 10, 10, 200, 20, page,
                                    reinterpret_cast<HMENU>(1003), nullptr, nullptr);
  ASSERT_TRUE(child);
  CTextProgressCtrl bar;
  ASSERT_TRUE(bar.SubclassWindow(child));
  bar.SetRange(0, 100);
  EXPECT_EQ(bar.SetPos(50), 0);
  EXPECT_EQ(bar.Text(), "50.00 %");
  // The bar is painted while messages are pumped, so the capture has to come after this.
  plat::PumpPending();
  plat::Image screen;
  ASSERT_TRUE(plat::CaptureScreen(&screen));
  POINT origin{0, 0};
  ClientToScreen(child, &origin);
  const auto pixel = [&](int x, int y) {
    // Pixels are stored row by row with red in the high colour byte, whereas a COLORREF keeps red
    // in the lowest; RGB reorders them for the comparison.
    const std::uint32_t argb = screen.pixels[(origin.y + y) * screen.width + origin.x + x];
    return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
  };
  // At 50 of 100 the 200-pixel bar ends at x = 100, so x = 2 lies in the filled part and x = 197
  // in the rest.
  EXPECT_EQ(pixel(2, 2), bar.barColour);
  EXPECT_EQ(pixel(197, 2), bar.backgroundColour);
  // The text sits in the middle, in the other part's colour on each side
  // (its smoothed edges blend, so a glyph's core is looked for).
  const auto near = [](COLORREF a, COLORREF b) {
    // Compares the three colour bytes one by one; a difference of more than 48 in one of them
    // makes the colours different.
    for (int shift : {0, 8, 16})
      if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 48) return false;
    return true;
  };
  bool textOverBar = false, textOverRest = false;
  for (int x = 60; x < 140; ++x)
    for (int y = 4; y < 16; ++y) {
      textOverBar |= x < 100 && near(pixel(x, y), bar.backgroundColour);
      textOverRest |= x >= 100 && near(pixel(x, y), bar.barColour);
    }
  EXPECT_TRUE(textOverBar);
  EXPECT_TRUE(textOverRest);
  if (const char* shot = std::getenv("PLMT_TEST_SCREENSHOT")) plat::SaveScreenshotPng(shot, page);
  bar.UnsubclassWindow();
  DestroyWindow(page);
}

TEST_F(UpdateWindows, TheWorkingWindowPassesQuitOnAndEscapeStopsTheCaller) {
  std::atomic<bool> keepGoing{true};
  CDlgWorkProgress progress(&keepGoing);
  ASSERT_TRUE(progress.m_hWnd);
  char caption[64] = {};
  progress.GetWindowText(caption, sizeof caption);
  EXPECT_STREQ(caption, "Working");
  EXPECT_TRUE(progress.PumpMessages());
  ::PostQuitMessage(3);
  // PumpMessages reports the quit message by returning false and leaves one in the queue, so that
  // an outer loop ends too. The PeekMessage below finds it and removes it.
  EXPECT_FALSE(progress.PumpMessages());
  MSG quit;
  EXPECT_TRUE(::PeekMessage(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  // Cancelling clears the caller's flag and destroys the window.
  progress.OnCancel();
  EXPECT_FALSE(keepGoing);
  EXPECT_FALSE(progress.m_hWnd);
}

}  // namespace
}  // namespace launch
