/*
 * Runs DownloadSkinFile and the dialog around it against a local HTTP server and checks what is
 * left on disk. The fixture gives each test a new folder and a target path in it; the tests
 * register answers on the server, start a download and read the target back. The partial file of a
 * download stands beside the target, with ".part" added to its name, so the checks look at both
 * paths. The dialog test replaces the clock, so that the start delay passes without waiting.
 */
#include "DlgSkinDownload.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "GlobalSettings.h"
#include "plat/clock.h"
#include "plat/controls.h"
#include "plat/testdriver.h"
#include "plat/testhttp.h"

namespace {

namespace fs = std::filesystem;

class SkinDownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/plmt_skin_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
    target = (folder / "title.bmp").string();
  }
  void TearDown() override { fs::remove_all(folder); }

  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  void WriteTarget(const std::string& bytes) { std::ofstream(target, std::ios::binary) << bytes; }

  plat::TestHttpServer server;
  fs::path folder;
  std::string target;
};

TEST_F(SkinDownloadTest, DownloadsWholeBodiesAndKeepsTheOldFileOnEveryFailure) {
  std::string picture(10000, '\x7f');
  std::string small = "BM small picture";
  std::string tainted = picture;
  tainted.replace(5000, 9, "Not Found");
  server.Set("/big.bmp", {200, "image/bmp", picture});
  server.Set("/small.bmp", {200, "image/bmp", small});
  server.Set("/tainted.bmp", {200, "image/bmp", tainted});
  server.Set("/missing.bmp", {404, "text/html", "<html><body>404 Not Found</body></html>"});
  server.Set("/error.bmp", {500, "text/html", "<html><body>Internal error</body></html>"});
  server.Set("/forbidden.bmp", {403, "image/bmp", picture});

  struct Row {
    const char* path;
    bool done;
    int range;                   // -1: never set
    std::vector<int> positions;  // blocks written, as reported
  };
  // The expected range is one below the last position reported: 2 against 3 for the 10000 bytes, 0
  // against 1 for the 16 bytes of the small picture. A refused status leaves both callbacks
  // uncalled, even for /forbidden.bmp, whose body is a whole picture.
  const Row rows[] = {
      // path             done   range positions
      {"/big.bmp", true, 2, {1, 2, 3}},
      {"/small.bmp", true, 0, {1}},
      {"/tainted.bmp", false, 2, {1}},  // the text sits in the second block
      {"/missing.bmp", false, -1, {}},
      {"/error.bmp", false, -1, {}},
      {"/forbidden.bmp", false, -1, {}},
  };
  const std::string old = "the good old picture";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    WriteTarget(old);
    int range = -1;
    std::vector<int> positions;
    SkinDownloadProgress progress{[&](int blocks) { range = blocks; }, [&](int blocks) { positions.push_back(blocks); }};
    std::atomic<bool> stop{false};
    EXPECT_EQ(DownloadSkinFile(server.Url(row.path), target, progress, stop), row.done);
    EXPECT_EQ(range, row.range);
    EXPECT_EQ(positions, row.positions);
    const std::string expected = !row.done ? old : std::string(row.path) == "/big.bmp" ? picture : small;
    EXPECT_EQ(Read(target), expected);
    EXPECT_FALSE(fs::exists(target + ".part"));
  }
}

TEST_F(SkinDownloadTest, ALinkPlantedAtThePartialFileIsNeverWrittenThrough) {
  const fs::path victim = folder / "victim.txt";
  std::ofstream(victim) << "keep me";
  server.Set("/a.bmp", {200, "image/bmp", "picture"});
  server.Set("/tainted.bmp", {200, "image/bmp", "Not Found"});
  for (const char* path : {"/tainted.bmp", "/a.bmp"}) {
    SCOPED_TRACE(path);
    fs::create_symlink(victim, target + ".part");
    std::atomic<bool> stop{false};
    DownloadSkinFile(server.Url(path), target, {}, stop);
    EXPECT_EQ(Read(victim.string()), "keep me");
    // create_symlink throws if the name exists, so the link has to be gone before the next round.
    fs::remove(target + ".part");  // a refused body may never have touched it
  }
  // This would read "keep me" if the link itself had been moved onto the target.
  EXPECT_EQ(Read(target), "picture");
}

TEST_F(SkinDownloadTest, NoServerAndNoFolderFailWithoutAFile) {
  std::atomic<bool> stop{false};
  // The port comes from a server that is destroyed at the end of the block, so nothing answers
  // there when the download connects.
  int port = 0;
  {
    plat::TestHttpServer gone;
    port = gone.Port();
  }
  EXPECT_FALSE(DownloadSkinFile("http://127.0.0.1:" + std::to_string(port) + "/a.bmp", target, {}, stop));
  server.Set("/a.bmp", {200, "image/bmp", "picture"});
  EXPECT_FALSE(DownloadSkinFile(server.Url("/a.bmp"), (folder / "absent" / "a.bmp").string(), {}, stop));
  EXPECT_FALSE(DownloadSkinFile("file:///etc/hostname", target, {}, stop));
  EXPECT_TRUE(fs::is_empty(folder));
}

// The dialog starts its worker 500 ms after it opens and ends with the worker's answer.
TEST_F(SkinDownloadTest, DialogEndsWithTheWorkersAnswerAndIgnoresEnterAndEscape) {
  TheSettings().SetProgramTitle("Palomet");
  server.Set("/logo.bmp", {200, "image/bmp", std::string(5000, 'x')});
  server.Set("/missing.bmp", {404, "text/html", "Not Found"});
  plat::ManualClock clock;
  plat::SetClock(&clock);
  for (const auto& [path, result] : {std::pair{"/logo.bmp", IDOK}, std::pair{"/missing.bmp", IDCANCEL}}) {
    SCOPED_TRACE(path);
    // Without this the picture of the first round would still be there, and the check after
    // /missing.bmp would fail.
    fs::remove(target);
    CDlgSkinDownload dialog(server.Url(path), target);
    plat::test::ModalScript script;
    std::string text;
    script.Expect("Palomet", [&](HWND hwnd) {
      text = plat::test::Text(plat::test::FindControl(hwnd, IDC_SKIN_DOWNLOAD_TEXT));
      SendMessage(hwnd, WM_COMMAND, IDOK, 0);
      SendMessage(hwnd, WM_COMMAND, IDCANCEL, 0);
      clock.Advance(499);
      plat::test::Pump();
      // The request list still holds the first round's path in the second round, so only its last
      // entry is compared.
      EXPECT_TRUE(server.Requests().empty() || server.Requests().back() != path);
      clock.Advance(1);
    });
    EXPECT_EQ(dialog.DoModal(), result);
    EXPECT_EQ(text, "Checking skins, please wait....");
    EXPECT_EQ(fs::exists(target), result == IDOK);
  }
  // The clock is a local object, so the pointer to it is taken back before it goes out of scope.
  plat::SetClock(nullptr);
}

}  // namespace
