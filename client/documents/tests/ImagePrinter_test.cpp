// The image printer stand-in end to end: its installer run as the conversion
// runs it registers the printer and the settings; its driver prints a PDF
// job as one JPEG per page and reports the result file to the window titled
// with the tag title, which the conversion's reader takes page by page. A job
// that cannot be read reports no pages.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "DocFileHelper.h"
#include "PrinterResult.h"
#include "plat/pdf_test.h"
#include "plat/printers.h"
#include "plat/testdriver.h"

namespace {

namespace fs = std::filesystem;

// Records the copy-data records it receives.
class ResultWindow : public CWnd {
 public:
  std::optional<std::string> path;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_COPYDATA) {
      const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
      path = PrinterResultPath(data->lpData, data->cbData);
      return TRUE;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

class ImagePrinterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/image-printer-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
      saved_.emplace_back(name, std::getenv(name) ? std::getenv(name) : "");
      setenv(name, (root_ / name).c_str(), 1);
    }
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) value.empty() ? unsetenv(name.c_str()) : setenv(name.c_str(), value.c_str(), 1);
    fs::remove_all(root_);
  }
  // Prints `job` with the printer's driver and waits for its report.
  std::optional<std::string> Print(const std::string& job, ResultWindow& window) {
    window.path.reset();
    HANDLE driver = plat::StartProcess({plat::PrinterDriver(CDocFileHelper::kImagePrinter), {job}, ""});
    if (!driver) return std::nullopt;
    plat::test::PumpUntil([&] { return window.path.has_value(); }, 30000);
    CloseHandle(driver);
    return window.path;
  }
  fs::path root_;
  std::vector<std::pair<std::string, std::string>> saved_;
};

TEST_F(ImagePrinterTest, InstalledThenPrintsOneJpegPerPageAndReportsThem) {
  CDocFileHelper helper;
  EXPECT_FALSE(helper.IsImagePrinterInstalled());
  ASSERT_TRUE(helper.RunImagePrinterInstaller(VPRINST_PROGRAM, "secret"));
  plat::test::PumpUntil([&] { return helper.InstallerExitCode() != -1; }, 10000);
  const int code = helper.InstallerExitCode();
  ASSERT_EQ(code, 0);
  EXPECT_TRUE(helper.IsImagePrinterInstalled());
  std::string title, folder;
  ASSERT_TRUE(helper.ReadImagePrinterSettings(title, folder));

  ResultWindow window;
  ASSERT_TRUE(window.CreateEx(0, AfxRegisterWndClass(0), title.c_str(), WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
  const fs::path job = root_ / "job.pdf";
  std::ofstream(job, std::ios::binary) << plat::test::MakePdf({{72, 72, "1 0 0"}, {144, 72, "0 1 0"}, {72, 72, "0 0 1"}});
  const std::optional<std::string> path = Print(job.string(), window);
  ASSERT_TRUE(path.has_value());
  const PrinterResult result = ReadPrinterResult(*path, folder);
  ASSERT_TRUE(result.ok);
  ASSERT_EQ(result.pages.size(), 3u);
  plat::Image second;
  ASSERT_TRUE(plat::LoadImageFile(result.pages[1].path, &second));
  EXPECT_EQ(second.width, 200);  // 2 inches at 100 dpi

  ASSERT_TRUE(helper.WriteResizingMode(1));
  const std::optional<std::string> doubled = Print(job.string(), window);
  ASSERT_TRUE(doubled.has_value());
  const PrinterResult big = ReadPrinterResult(*doubled, folder);
  ASSERT_EQ(big.pages.size(), 3u);
  ASSERT_TRUE(plat::LoadImageFile(big.pages[1].path, &second));
  EXPECT_EQ(second.width, 400) << "resizing mode 1: twice the pixels";

  std::ofstream(root_ / "bad.pdf") << "not a document";
  const std::optional<std::string> failed = Print((root_ / "bad.pdf").string(), window);
  ASSERT_TRUE(failed.has_value()) << "a failed job still reports";
  EXPECT_FALSE(ReadPrinterResult(*failed, folder).ok);
  window.DestroyWindow();
}

}  // namespace
