// The page host program runs a page's script against the plug-in and the
// control and reports results, page calls, events, boxes and started programs.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace {

class PageHostProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable string
    // and not a literal.
    std::string pattern = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/plmt_page_XXXXXX";
    ASSERT_TRUE(mkdtemp(pattern.data()));
    folder_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // Runs the program on `script` with settings under the test's folder.
  std::string Run(const std::string& script) {
    const std::string path = folder_ + "/page.txt";
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before the program opens it.
    std::ofstream(path) << script;
    const std::string command = "XDG_CONFIG_HOME=" + folder_ + "/config XDG_DATA_HOME=" + folder_ + "/data " +
                                PAGEHOST_PROGRAM + " " + path;
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return output;
    char chunk[4096];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) output.append(chunk, n);
    pclose(pipe);
    return output;
  }
  std::string folder_;
};

TEST_F(PageHostProgram, RunsAPageAgainstThePlugIn) {
  const std::string output = Run(std::string("standins ") + LAUNCH_STANDIN + "\nplugin " + NPPLMTWMNGR_LIBRARY +
                                 "\nwindow\ncall SetLang 1\ncall RunEx \"A\" \"S\" \"R\" \"P\" \"\" \"\" \"\" \"\" \"\" "
                                 "\"\" \"\" \"\" \"\"\ncall SetProtocol 5\nget Initial\nwait-started 1\n");
  EXPECT_EQ(output,
            "plugin load=0 new=0\n"
            "result SetLang ok=1 value=\n"
            "result RunEx ok=1 value=0\n"
            "result SetProtocol ok=0 value=\n"
            "result Initial ok=1 value=17\n"
            "page try{eventLoad()} catch(e) {} void(0);\n"
            "started PLMTWUdr|,A,S,R,1,Palomet,P,,,,,,,,,,1,,,0,80,7084,0,\n");
}

TEST_F(PageHostProgram, RunsAPageAgainstTheControl) {
  // Names under .invalid never resolve, so the login result of 0 does not depend on the network.
  const std::string output =
      Run(std::string("standins ") + LAUNCH_STANDIN + "\ncontrol PLMTWLOADER.PLMTWLoaderCtrl.1 " + PLMTWLOADER_LIBRARY +
          "\ncall DeviceTest \"A\"\nwindow\ncall IsPossibleLogin \"no-such-host.invalid\" \"u\"\n"
          "screenshot " + folder_ + "/page.png\nwait-started 1\n");
  EXPECT_EQ(output,
            "control register=0x00000000 create=0x00000000\n"
            "result DeviceTest ok=1 value=\n"
            "result IsPossibleLogin ok=1 value=0\n"
            "screenshot " + folder_ + "/page.png saved\n"
            "event OnLoad\n"
            "started PLMTWUdr|,A,,,0,Palomet,,,,,,,,,,,7,,,0,80,7084,0,\n");
  EXPECT_TRUE(std::filesystem::exists(folder_ + "/page.png"));
}

}  // namespace
