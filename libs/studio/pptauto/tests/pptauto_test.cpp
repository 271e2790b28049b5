// PLMTPPTAuto against the presentation automation object, which runs the
// office suite's converter: page pictures of a three-slide presentation, the
// count, what stays running, and failures (missing file, other format, no
// converter, a converter that never ends).
#include <gtest/gtest.h>

#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>

#include "PLMTPPTAuto.h"
#include "plat/afxole.h"
#include "plat/clock.h"
#include "plat/gdi.h"
#include "plat/kernel.h"
#include "plat/slides.h"

namespace {

namespace fs = std::filesystem;

// One presentation file serves the whole suite, while each test starts with a reset automation
// object and an output path of its own. The program's state and the converter variable are cleared
// both before and after a test, so nothing set in one reaches the next.
class PresentationTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    suite_ = fs::temp_directory_path() / ("pptauto_test_" + std::to_string(::getpid()));
    fs::create_directories(suite_);
    // The test presentation is kept as a flat text document; the converter
    // makes the presentation-program file from it once.
    plat::ProcessStart start;
    start.program = "soffice";
    // A profile folder of its own keeps this run apart from an office suite already open under the
    // user's profile.
    start.args = {"--headless", "--norestore", "-env:UserInstallation=file://" + (suite_ / "profile").string(),
                  "--convert-to", "pptx", "--outdir", suite_.string(), PLMT_TEST_DATA_DIR "/three-slides.fodp"};
    ASSERT_EQ(plat::RunProcessAndWait(start), 0);
    presentation_ = (suite_ / "three-slides.pptx").string();
    ASSERT_TRUE(fs::exists(presentation_));
  }
  static void TearDownTestSuite() {
    std::error_code ignored;
    fs::remove_all(suite_, ignored);
  }
  void SetUp() override {
    CoInitialize(nullptr);
    plat::slides::ResetForTest();
    unsetenv("PLMT_SLIDES_CONVERTER");
    // The path is named here but not created, which the later check that a failed conversion
    // leaves nothing there relies on.
    output_ = suite_ / ("out_" + std::to_string(++run_));
  }
  void TearDown() override {
    plat::slides::ResetForTest();
    unsetenv("PLMT_SLIDES_CONVERTER");
    CoUninitialize();
  }
  // The colour at the middle of a page picture.
  static std::uint32_t CentreColour(const fs::path& picture) {
    plat::Image image;
    // An unreadable picture answers 0, black, which Near refuses for all three page colours
    // because each has a channel of 0xA0 or more.
    if (!plat::LoadImageFile(picture.string(), &image)) return 0;
    return image.pixels[static_cast<std::size_t>(image.height / 2) * image.width + image.width / 2] & 0xFFFFFF;
  }
  static bool Near(std::uint32_t colour, std::uint32_t expected) {
    for (int shift : {0, 8, 16}) {
      const int a = static_cast<int>((colour >> shift) & 0xFF), b = static_cast<int>((expected >> shift) & 0xFF);
      // JPEG shifts colours a little, so each channel has a tolerance: 0xD0 is 208, and 184 to 232
      // pass. The channels are signed ints so that a difference below zero does not wrap.
      if (std::abs(a - b) > 24) return false;
    }
    return true;
  }

  static inline fs::path suite_;
  static inline std::string presentation_;
  // Static because gtest builds a new fixture object for each test; a plain member would give them
  // all the same output path.
  static inline int run_ = 0;
  fs::path output_;
};

TEST_F(PresentationTest, PagesAreWrittenAsPicturesAndTheProgramKeepsRunning) {
  int count = -1;
  ASSERT_EQ(PLMTPPTAuto_ConvToImage(output_.c_str(), presentation_.c_str(), 17, &count), 1);
  // The count is of presentations open in the program, not of pages, so three slides still give 1.
  EXPECT_EQ(count, 1);
  const std::uint32_t colours[] = {0xD02020, 0x20A040, 0x2040D0};
  for (int page = 1; page <= 3; ++page) {
    const fs::path picture = output_ / ("Slide" + std::to_string(page) + ".jpg");
    ASSERT_TRUE(fs::exists(picture)) << picture;
    EXPECT_TRUE(Near(CentreColour(picture), colours[page - 1])) << std::hex << CentreColour(picture);
    plat::Image image;
    ASSERT_TRUE(plat::LoadImageFile(picture.string(), &image));
    EXPECT_EQ(image.width, 960);
    EXPECT_EQ(image.height, 720);
  }
  EXPECT_FALSE(fs::exists(output_ / "Slide4.jpg"));
  const plat::slides::SlidesStatus status = plat::slides::Status();
  EXPECT_TRUE(status.running);
  EXPECT_TRUE(status.presentations.empty());  // closed on the way out
}

TEST_F(PresentationTest, GetInfoCountsOpenPresentationsAndEndsTheProgram) {
  int count = -1;
  ASSERT_EQ(PLMTPPTAuto_GetInfo(presentation_.c_str(), &count), 1);
  EXPECT_EQ(count, 1);
  EXPECT_FALSE(plat::slides::Status().running);

  // With another presentation open in the program, the count is 2.
  COleDispatchDriver application;
  ASSERT_TRUE(application.CreateDispatch(plat::slides::kSlidesProgId));
  LPDISPATCH collection = nullptr;
  application.GetProperty(2001, VT_DISPATCH, &collection);
  COleDispatchDriver presentations(collection);
  LPDISPATCH first = nullptr;
  presentations.InvokeHelper(2004, DISPATCH_METHOD, VT_DISPATCH, &first,
                             reinterpret_cast<const BYTE*>(VTS_BSTR VTS_I4 VTS_I4 VTS_I4), presentation_.c_str(), 1, 0, 0);
  COleDispatchDriver held(first);
  ASSERT_EQ(PLMTPPTAuto_GetInfo(presentation_.c_str(), &count), 1);
  EXPECT_EQ(count, 2);
  // GetInfo closes just the presentation it opened itself; the one held here goes because GetInfo
  // also ends the program.
  EXPECT_FALSE(plat::slides::Status().running);
  EXPECT_TRUE(plat::slides::Status().presentations.empty());
}

TEST_F(PresentationTest, FailuresAnswerZeroAndLeaveNothingOpen) {
  int count = -7;
  EXPECT_EQ(PLMTPPTAuto_GetInfo((suite_ / "missing.pptx").c_str(), &count), 0);
  EXPECT_EQ(PLMTPPTAuto_ConvToImage(output_.c_str(), (suite_ / "missing.pptx").c_str(), 17, &count), 0);
  // No real count is -7, so finding it unchanged shows that a failed call does not write to count.
  EXPECT_EQ(count, -7);
  EXPECT_TRUE(plat::slides::Status().presentations.empty());

  // Another format reaches the program unchanged and is refused there.
  EXPECT_EQ(PLMTPPTAuto_ConvToImage(output_.c_str(), presentation_.c_str(), 32, &count), 0);
  // The conversion of the missing file failed at opening, before SaveAs, so its 17 was not asked
  // for and 32 stands alone.
  EXPECT_EQ(plat::slides::Status().formatsAsked, (std::vector<int>{32}));
  EXPECT_TRUE(plat::slides::Status().presentations.empty());
  EXPECT_EQ(count, -7);

  setenv("PLMT_SLIDES_CONVERTER", (suite_ / "no-such-converter").c_str(), 1);
  EXPECT_EQ(PLMTPPTAuto_ConvToImage(output_.c_str(), presentation_.c_str(), 17, &count), 0);
  EXPECT_FALSE(fs::exists(output_));
}

TEST_F(PresentationTest, AConverterThatNeverEndsIsStoppedAtTheLimit) {
  const fs::path converter = suite_ / "stuck-converter";
  const fs::path pidFile = suite_ / "stuck.pid";
  // The shell writes its own process id, and exec then turns that same process into sleep, so the
  // id in the file is the one to look for at the end.
  std::ofstream(converter) << "#!/bin/sh\necho $$ > '" << pidFile.string() << "'\nexec sleep 600\n";
  fs::permissions(converter, fs::perms::owner_all);
  setenv("PLMT_SLIDES_CONVERTER", converter.c_str(), 1);

  plat::ManualClock clock;
  plat::SetClock(&clock);
  // The call blocks until the clock is moved, so it needs a thread of its own, and COM has to be
  // initialised on that thread too.
  auto conversion = std::async(std::launch::async, [&] {
    CoInitialize(nullptr);
    int count = -1;
    const int result = PLMTPPTAuto_ConvToImage(output_.c_str(), presentation_.c_str(), 17, &count);
    CoUninitialize();
    return result;
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // The clock may move only once the conversion is waiting on it, or the advance would come before
  // the limit starts to count. Real time bounds this loop, since the manual clock stands still.
  while ((plat::ManualTimedWaitCount() == 0 || !fs::exists(pidFile)) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // One second short of the limit the conversion must still be waiting; the next advance of 2000
  // ms takes it one second past.
  clock.Advance(plat::slides::kDefaultLimitMs - 1000);
  EXPECT_EQ(conversion.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
  clock.Advance(2000);
  ASSERT_EQ(conversion.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_EQ(conversion.get(), 0);
  plat::SetClock(nullptr);

  pid_t pid = 0;
  std::ifstream(pidFile) >> pid;
  ASSERT_GT(pid, 0);
  // An ended process keeps its /proc entry until its parent collects it, so this also shows that
  // the converter was waited for.
  EXPECT_FALSE(fs::exists("/proc/" + std::to_string(pid))) << "the converter still runs";
}

}  // namespace
