// TrdFileTransfer on both sides of a transfer through the gateway.
#include <filesystem>
#include <fstream>

#include "DeskPortalFixture.h"
#include "remote/FileTransferForm.h"

namespace desktest {

using Form = remote::TrdFileTransfer;

TEST(FileTransferTexts, GroupedKilobytes) {
  struct Row {
    std::uint64_t done, total;
    const char* text;
  };
  // Bytes are rounded to the nearest kilobyte with halves going up: 511 gives 0 and 512 gives 1.
  // The third row shows the grouping in both numbers.
  const Row rows[] = {
      {0, 0, "0 / 0 KB"}, {1024, 2048, "1 / 2 KB"}, {1023 * 1024, 1234567 * 1024ull, "1,023 / 1,234,567 KB"},
      {511, 512, "0 / 1 KB"},
  };
  for (const Row& row : rows) EXPECT_EQ(remote::KilobytesText(row.done, row.total), row.text);
  EXPECT_EQ(remote::GroupedNumber(1000), "1,000");
  EXPECT_EQ(remote::GroupedNumber(999), "999");
}

// Runs a form on each side of one transfer. Each file module calls its onNewUI when a session
// opens, and the callback creates a form, replaces its openFolder hook, binds it and notes its
// handle. A test must therefore wait until both pointers are set before it uses either form.
class FileTransferFormTest : public DeskPortalTest {
 protected:
  void SetUp() override {
    DeskPortalTest::SetUp();
    hostFiles.onNewUI = [this](const std::string& user) {
      hostForm = Form::Create();
      // Records the folder instead of opening it, so a test can check which folder was asked for
      // and how often.
      hostForm->openFolder = [this](const std::string& folder) { opened.push_back(folder); };
      hostForm->Bind(&hostFiles, user);
      hostWindow = hostForm->Handle();
    };
    ctlFiles.onNewUI = [this](const std::string& user) {
      ctlForm = Form::Create();
      // The controlling side needs no record, so its hook does nothing.
      ctlForm->openFolder = [](const std::string&) {};
      ctlForm->Bind(&ctlFiles, user);
      ctlWindow = ctlForm->Handle();
    };
  }
  void TearDown() override {
    // The handle of a form that was never created is still null and is skipped. Both windows go
    // before the base fixture does.
    for (HWND window : {hostWindow, ctlWindow})
      if (IsWindow(window)) DestroyWindow(window);
    DeskPortalTest::TearDown();
  }
  static std::string Caption(HWND hwnd) {
    char text[256] = {};
    GetWindowText(hwnd, text, sizeof text);
    return text;
  }

  Form* hostForm = nullptr;
  Form* ctlForm = nullptr;
  HWND hostWindow = nullptr, ctlWindow = nullptr;
  std::vector<std::string> opened;
};

TEST_F(FileTransferFormTest, OpensReadyWithEmptyTexts) {
  StartBoth();
  ctlFiles.Open("host");
  // One Open on the controlling side brings up a form on both sides, but not at the same moment,
  // so the wait covers both.
  ASSERT_TRUE(PumpFor([&] { return ctlForm && hostForm; }));
  EXPECT_EQ(Caption(ctlWindow), "host - Files");
  EXPECT_EQ(ctlForm->TitleText(), "Files");
  EXPECT_EQ(ctlForm->Text(Form::Page::Sending, Form::kFileName), "----");
  EXPECT_EQ(ctlForm->Text(Form::Page::Sending, Form::kCurrent), "-- / --");
  EXPECT_EQ(ctlForm->Text(Form::Page::Sending, Form::kSpeed), "-");
  EXPECT_EQ(ctlForm->Text(Form::Page::Sending, Form::kTime), "---");
  EXPECT_EQ(ctlForm->GaugeColour(Form::Page::Sending, Form::kCurrentGauge), RGB(0, 0, 128));
  // The total gauge has its own colour on each page, teal for sending and green for receiving, so
  // the page must be named along with the gauge.
  EXPECT_EQ(ctlForm->GaugeColour(Form::Page::Sending, Form::kTotalGauge), RGB(0, 128, 128));
  EXPECT_EQ(ctlForm->GaugeColour(Form::Page::Receiving, Form::kTotalGauge), RGB(0, 128, 0));
  RECT r;
  GetWindowRect(ctlWindow, &r);
  EXPECT_EQ(r.right, 320);  // the top-right corner
  EXPECT_EQ(r.top, 0);
}

TEST_F(FileTransferFormTest, ADroppedFileEndsDoneWithSilverGaugesOnBothSides) {
  StartBoth();
  ctlFiles.Open("host");
  ASSERT_TRUE(PumpFor([&] { return ctlForm && hostForm; }));
  const auto path = folder / "..\\report.bin";
  // 300 * 1024 bytes make exactly 300 KB, so the texts "300 / 300 KB" below do not depend on
  // rounding.
  std::ofstream(path, std::ios::binary) << std::string(300 * 1024, 'r');
  ASSERT_TRUE(plat::DeliverFileDrop(ctlWindow, POINT{10, 10}, {path.string()}));
  // DONE marks the end of the transfer on the receiving side; the checks that follow read final
  // values and need no further waiting.
  ASSERT_TRUE(PumpFor([&] { return hostForm->Text(Form::Page::Receiving, Form::kTime) == "DONE"; }));
  EXPECT_EQ(hostForm->CurrentPage(), Form::Page::Receiving);
  // The file was dropped as "..\report.bin", and the form shows only the part after the backslash.
  EXPECT_EQ(hostForm->Text(Form::Page::Receiving, Form::kFileName), "report.bin");
  EXPECT_EQ(hostForm->Text(Form::Page::Receiving, Form::kTotal), "300 / 300 KB");
  // The gauge counts to 10000, so this is a full bar. Its colour has changed from green to silver
  // to show that the transfer is over.
  EXPECT_EQ(hostForm->GaugePos(Form::Page::Receiving, Form::kTotalGauge), 10000);
  EXPECT_EQ(hostForm->GaugeColour(Form::Page::Receiving, Form::kTotalGauge), RGB(192, 192, 192));
  // The measured speed differs from run to run, so only the start of the text is compared; rfind
  // with position 0 looks for a match at the very beginning.
  EXPECT_EQ(hostForm->Text(Form::Page::Receiving, Form::kSpeed).rfind("Speed: ", 0), 0u);
  // Comparing the whole list also proves that the inbox was opened exactly once.
  EXPECT_EQ(opened, std::vector<std::string>{hostFiles.inbox});
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(hostFiles.inbox) / "report.bin"));
  // The sender reaches DONE on its own, possibly after the host, so it gets its own wait.
  ASSERT_TRUE(PumpFor([&] { return ctlForm->Text(Form::Page::Sending, Form::kTime) == "DONE"; }));
  EXPECT_EQ(ctlForm->GaugeColour(Form::Page::Sending, Form::kCompletedGauge), RGB(192, 192, 192));
  EXPECT_EQ(ctlForm->Text(Form::Page::Sending, Form::kCompleted), "300 / 300 KB");
}

TEST_F(FileTransferFormTest, PeerGoneMarksTheWindowAndDropsBeep) {
  StartBoth();
  ctlFiles.Open("host");
  ASSERT_TRUE(PumpFor([&] { return ctlForm && hostForm; }));
  // Ends the host's session at the gateway, so the controlling side learns of it without a close
  // from its peer.
  gateway->DropSession("host");
  ASSERT_TRUE(PumpFor([&] { return ctlForm->TitleText() == "(DISCONNECTED)"; }));
  EXPECT_EQ(ctlForm->GaugeColour(Form::Page::Sending, Form::kCurrentGauge), RGB(128, 0, 0));
  EXPECT_EQ(ctlForm->Text(Form::Page::Sending, Form::kSpeed), "DISCONNECTED");
  // The form lets go of its module when the peer is gone, which is why the later drop has nowhere
  // to go.
  EXPECT_EQ(ctlForm->BoundModule(), nullptr);
  // A drop without a link sends nothing.
  const auto path = folder / "late.txt";
  std::ofstream(path) << "late";
  ASSERT_TRUE(plat::DeliverFileDrop(ctlWindow, POINT{10, 10}, {path.string()}));
  // Pumps until the limit of 30 runs out, so that a transfer started by mistake would show up in
  // the file name before it is checked.
  PumpFor([] { return false; }, 30);
  EXPECT_EQ(ctlForm->Text(Form::Page::Sending, Form::kFileName), "----");
}

}  // namespace desktest
