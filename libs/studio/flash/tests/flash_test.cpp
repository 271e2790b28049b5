// PLMTFlash over the movie host with scripted movies: the slot table, the
// exports' answers for bad indexes, calls into the movie and the movie's calls
// to its host, and saving the current frame.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FlashPlayer.h"
#include "PLMTFlash.h"
#include "plat/afx.h"
#include "plat/gdi.h"
#include "plat/moviehost_test.h"

namespace {

namespace fs = std::filesystem;
using plat::movietest::MovieScript;

// The three parts of a message that the tests compare. The defaulted equality lets a whole vector
// of these be checked with one EXPECT_EQ, so a missing, extra or reordered message fails too.
struct Posted {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  bool operator==(const Posted&) const = default;
};

// Gives each test a real parent window, a folder of its own and an empty log of what the movie
// host received. The slot table and the registered movies outlive a test, so TearDown has to empty
// both.
class FlashTest : public testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here makes gtest skip the test body, so no test runs without its parent
    // window.
    ASSERT_TRUE(parent_.CreateEx(0, "STATIC", "host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{0, 0, 800, 600}, nullptr, 0));
    // The process id keeps test processes that run at the same time out of each other's folder.
    folder_ = fs::temp_directory_path() / ("flash_test_" + std::to_string(::getpid()));
    fs::create_directories(folder_);
    plat::movietest::ClearReceivedLog();
  }
  void TearDown() override {
    // Goes through the whole table, empty slots included, since the tests expect their first
    // player in slot 0. The players go before the parent window they are children of.
    for (int index = 0; index < flash::kFlashSlots; ++index) PLMTFlash_Delete(index);
    plat::movietest::ClearMovies();
    parent_.DestroyWindow();
    fs::remove_all(folder_);
  }
  // The four numbers are edges, not a position and a size: 330 - 10 gives a width of 320 and 260 -
  // 20 a height of 240, the sizes the tests below expect.
  int CreatePlayer() { return PLMTFlash_Create(&parent_, 10, 20, 330, 260, SW_SHOW); }
  // A player with a scripted movie loaded.
  int PlayerWith(const MovieScript& script) {
    const std::string path = (folder_ / "movie.swf").string();
    // The script must be registered under the very path that is loaded, and before the load. The
    // path is just a key here: the test writes no movie file to it.
    plat::movietest::RegisterMovie(path, script);
    const int index = CreatePlayer();
    // EXPECT rather than ASSERT, because gtest's fatal checks can't be used in a function that
    // returns a value.
    EXPECT_EQ(PLMTFlash_LoadSWF(index, path.c_str()), 1);
    return index;
  }
  HWND PlayerWindow(int index) { return flash::Players().At(index)->GetSafeHwnd(); }
  std::vector<Posted> TakePosted() {
    std::vector<Posted> posted;
    MSG msg;
    // Takes just the range the players post in and leaves other window messages queued. PM_REMOVE
    // empties that range, so the next call sees what was posted since this one.
    while (PeekMessage(&msg, parent_.GetSafeHwnd(), 3500, 3600, PM_REMOVE))
      posted.push_back({msg.message, msg.wParam, msg.lParam});
    return posted;
  }

  CWnd parent_;
  fs::path folder_;
};

TEST_F(FlashTest, SlotsAreTakenFromTheLowestAndFreedByDelete) {
  // Each create takes the lowest free slot, so filling an empty table returns 0, 1, 2 and so on up
  // to the last slot.
  for (int i = 0; i < flash::kFlashSlots; ++i) ASSERT_EQ(CreatePlayer(), i);
  EXPECT_EQ(CreatePlayer(), -1);
  // With slot 5 the single free one, the next create must return 5, and the one after it finds the
  // table full again.
  PLMTFlash_Delete(5);
  EXPECT_EQ(CreatePlayer(), 5);
  EXPECT_EQ(CreatePlayer(), -1);
  // Each player is a visible child with its id, in the rectangle asked.
  HWND window = PlayerWindow(0);
  EXPECT_EQ(GetParent(window), parent_.GetSafeHwnd());
  EXPECT_EQ(GetDlgCtrlID(window), 4101);
  EXPECT_TRUE(IsWindowVisible(window));
  RECT rect{};
  GetWindowRect(window, &rect);
  EXPECT_EQ(rect.right - rect.left, 320);
  EXPECT_EQ(rect.bottom - rect.top, 240);
}

TEST_F(FlashTest, BadIndexesAndEmptySlotsGetTheirOwnAnswers) {
  const std::string path = (folder_ / "x.bmp").string();
  // No player was created in this test, so none of these indexes has one behind it.
  for (int index : {-1, 100, 7}) {
    SCOPED_TRACE(index);
    // -1 tells a missing player from one with an empty stage, which answers 0. In the same way the
    // last error is null here, but an empty string for a player whose last call went well.
    EXPECT_EQ(PLMTFlash_GetCurrentPage(index), -1);
    EXPECT_EQ(PLMTFlash_GetTotalPage(index), 0);
    EXPECT_EQ(PLMTFlash_GotoPage(index, 1), 0);
    EXPECT_EQ(PLMTFlash_SetWindowPos(index, nullptr, 0, 0, 10, 10, SWP_NOZORDER), 0);
    EXPECT_EQ(PLMTFlash_LoadSWF(index, "a.swf"), 0);
    EXPECT_EQ(PLMTFlash_SaveCurrentFrame(index, path.c_str()), 0);
    EXPECT_EQ(PLMTFlash_CallFunc(index, "f", nullptr), 0);
    EXPECT_EQ(PLMTFlash_GetLastError(index), nullptr);
    // These four return nothing. The check is that they come back and that the host's log stays
    // empty afterwards.
    PLMTFlash_Stop(index);
    PLMTFlash_ShowWindow(index, SW_HIDE);
    PLMTFlash_MoveWindow(index, 0, 0, 5, 5);
    PLMTFlash_Delete(index);
  }
  EXPECT_FALSE(fs::exists(path));
  EXPECT_TRUE(plat::movietest::ReceivedLog().empty());
}

TEST_F(FlashTest, CreationAndLoadSendTheHostTheirMessagesInOrder) {
  const int index = CreatePlayer();
  ASSERT_EQ(index, 0);
  // The log holds one string per message, its number followed by its value, and the whole vector
  // is compared, so the order counts as well.
  EXPECT_EQ(plat::movietest::ReceivedLog(), (std::vector<std::string>{"listener", "5125 1"}));
  plat::movietest::ClearReceivedLog();
  // The load answers 1 although no movie is registered under this path. The caller learns that
  // nothing is there from the page count of 0.
  EXPECT_EQ(PLMTFlash_LoadSWF(index, "/nowhere/lesson.swf"), 1);
  EXPECT_EQ(plat::movietest::ReceivedLog(),
            (std::vector<std::string>{"5437 /nowhere/lesson.swf", "5429 8", "5125 0"}));
  // An unknown movie is an empty stage: no frames, jumps refused.
  EXPECT_EQ(PLMTFlash_GetTotalPage(index), 0);
  EXPECT_EQ(PLMTFlash_GetCurrentPage(index), 0);
  EXPECT_EQ(PLMTFlash_GotoPage(index, 1), 0);
  EXPECT_EQ(PLMTFlash_CallFunc(index, "next", nullptr), 0);
}

TEST_F(FlashTest, PagesOfAScriptedMovie) {
  MovieScript script;
  script.frameCount = 5;
  script.currentFrame = 2;
  // Page 3 lies within the five frames but is not in this list. The jump must therefore answer 0
  // because the movie refused it, not because of a range check.
  script.acceptedJumps = {1, 4};
  const int index = PlayerWith(script);
  EXPECT_EQ(PLMTFlash_GetTotalPage(index), 5);
  EXPECT_EQ(PLMTFlash_GetCurrentPage(index), 2);
  EXPECT_EQ(PLMTFlash_GotoPage(index, 3), 0);
  EXPECT_EQ(PLMTFlash_GotoPage(index, 4), 1);
  // The page is read back from the movie after the jump, so it has moved from 2 to 4.
  EXPECT_EQ(PLMTFlash_GetCurrentPage(index), 4);
}

TEST_F(FlashTest, CallsSendTheRequestAndReadTheReply) {
  MovieScript script;
  // The reply decides the result of a call: "ok", even with blanks around it, counts as success,
  // while other text such as "busy" makes the call answer 0 and becomes the last error.
  script.replies["go"] = "<string> ok </string>";
  script.replies["busy"] = "<string>busy</string>";
  const int index = PlayerWith(script);
  plat::movietest::ClearReceivedLog();

  EXPECT_EQ(PLMTFlash_CallFunc(index, "go", nullptr), 1);
  // The literal is split because a hex escape takes in the digits that follow: written in one
  // piece, \x01480 would be read as a single escape.
  EXPECT_EQ(PLMTFlash_CallFunc(index, "go", "3\x01" "480\x02"), 1);
  // Markup characters in the argument must arrive escaped, or the closing string tag in it would
  // end the element early. The separators \x01 and \x02 go through unchanged.
  EXPECT_EQ(PLMTFlash_CallFunc(index, "go", "a<b&c\"</string>"), 1);
  EXPECT_EQ(plat::movietest::ReceivedLog(),
            (std::vector<std::string>{
                "5132 <invoke name=\"go\" returntype=\"xml\"></invoke>",
                "5132 <invoke name=\"go\" returntype=\"xml\"><arguments><string>3\x01" "480\x02"
                "</string></arguments></invoke>",
                "5132 <invoke name=\"go\" returntype=\"xml\"><arguments><string>a&lt;b&amp;c&quot;&lt;/string&gt;"
                "</string></arguments></invoke>"}));
  EXPECT_STREQ(PLMTFlash_GetLastError(index), "");

  EXPECT_EQ(PLMTFlash_CallFunc(index, "busy", "x"), 0);
  EXPECT_STREQ(PLMTFlash_GetLastError(index), "busy");
  // A call the movie does not answer is not delivered: the earlier text stays.
  EXPECT_EQ(PLMTFlash_CallFunc(index, "unknown", nullptr), 0);
  EXPECT_STREQ(PLMTFlash_GetLastError(index), "busy");
}

TEST_F(FlashTest, TheMoviesCallsArePostedToTheParent) {
  const int index = PlayerWith(MovieScript{});
  HWND host = PlayerWindow(index);
  const std::string sep1 = "\x01", sep2 = "\x02";
  struct Row {
    std::string request;
    std::vector<Posted> posted;
  };
  auto invoke = [](const std::string& name, const std::string& arguments = "") {
    return "<invoke name=\"" + name + "\" returntype=\"xml\">" + arguments + "</invoke>";
  };
  // Names map to messages 3524 to 3536, and a number argument travels in lParam, or 0 when it is
  // missing. "swfloaddone" shows that case does not matter. PageChanged needs two ended fields: 3
  // and 480 become wParam and lParam, one field alone posts nothing, and a field of 9012
  // characters is dropped. A number in place of its string posts 0 and 0.
  const std::vector<Row> rows = {
      {invoke("SWFLoadDone"), {{3524, 0, 0}}},
      {invoke("PreviewStarted"), {{3525, 0, 0}}},
      {invoke("PreviewStopped"), {{3526, 0, 0}}},
      {invoke("RecordingStarted"), {{3527, 0, 0}}},
      {invoke("RecordingStopped", "<arguments><number>17</number></arguments>"), {{3528, 0, 17}}},
      {invoke("RecordingStartFailed"), {{3529, 0, 0}}},
      {invoke("PlayStopped"), {{3530, 0, 0}}},
      {invoke("PlayTotalTimeInfo", "<arguments><number>900</number></arguments>"), {{3531, 0, 900}}},
      {invoke("PlayTimeInfo", "<arguments><number>125</number></arguments>"), {{3532, 0, 125}}},
      {invoke("PlayTimeInfo"), {{3532, 0, 0}}},
      {invoke("FMSConnected"), {{3533, 0, 0}}},
      {invoke("FMSConnectFailed"), {{3534, 0, 0}}},
      {invoke("PublishStarted"), {{3535, 0, 0}}},
      {invoke("PublishFailed"), {{3536, 0, 0}}},
      {invoke("swfloaddone"), {{3524, 0, 0}}},
      {invoke("PageChanged", "<arguments><string>3" + sep1 + "480" + sep2 + "</string></arguments>"), {{3563, 3, 480}}},
      {invoke("PageChanged", "<arguments><string>3" + sep1 + "</string></arguments>"), {}},
      {invoke("PageChanged", "<arguments><number>3</number></arguments>"), {{3563, 0, 0}}},
      {invoke("PageChanged", "<arguments><string>" + std::string(9012, '7') + sep1 + "4" + sep2 +
                                 "</string></arguments>"),
       {}},
      {invoke("SomethingElse"), {}},
      {"no quotes at all", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.request.substr(0, 80));
    // The call itself must get through in each row, so an empty list means that the player chose
    // to post nothing and not that the request was lost.
    ASSERT_TRUE(plat::movietest::CallHost(host, row.request));
    EXPECT_EQ(TakePosted(), row.posted);
  }
}

TEST_F(FlashTest, APlayerWithoutParentPostsNothing) {
  // A child window cannot be made without a parent, so such a player only
  // exists as an object; it must not post to a window it does not have.
  flash::CFlashPlayerWnd orphan(nullptr);
  // The handler is called directly, as this object has no window through which a movie could reach
  // it.
  orphan.OnFlashCall("<invoke name=\"PlayStopped\"></invoke>");
  EXPECT_TRUE(TakePosted().empty());
  EXPECT_EQ(PLMTFlash_Create(nullptr, 0, 0, 100, 100, SW_SHOW), -1);
}

TEST_F(FlashTest, FieldSplitterStopsAtAnOverlongField) {
  using flash::FieldSplitter;
  // A field counts once \x01 or \x02 ends it, so the trailing "c" is left out.
  EXPECT_EQ(FieldSplitter("a\x01" "b\x02" "c"), (std::vector<std::string>{"a", "b"}));
  // 9011 characters is the longest field accepted; one more makes it overlong.
  EXPECT_EQ(FieldSplitter(std::string(9011, 'x') + "\x01"), (std::vector<std::string>{std::string(9011, 'x')}));
  // The overlong field ends the splitting: "b" is well formed but comes after it and is lost,
  // while "a" before it is kept.
  EXPECT_EQ(FieldSplitter("a\x01" + std::string(9012, 'x') + "\x01" "b\x01"), (std::vector<std::string>{"a"}));
}

TEST_F(FlashTest, TheCurrentFrameIsSavedAsABitmapFileOrNotAtAll) {
  MovieScript script;
  script.frameCount = 2;
  script.currentFrame = 1;
  plat::Image frame;
  frame.width = 4;
  frame.height = 3;
  // Each pixel gets a colour of its own, red from the column and green from the row, so flipped
  // rows or swapped channels would show. At x = 3, y = 2 both are 120, which gives 0xFF787833.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) frame.pixels.push_back(0xFF000000u | (x * 40u) << 16 | (y * 60u) << 8 | 0x33u);
  script.frames[1] = frame;
  const int index = PlayerWith(script);

  const std::string path = (folder_ / "frame.bmp").string();
  ASSERT_EQ(PLMTFlash_SaveCurrentFrame(index, path.c_str()), 1);
  plat::Image read;
  ASSERT_TRUE(plat::LoadImageFile(path, &read));
  std::ifstream file(path, std::ios::binary);
  char magic[2] = {};
  file.read(magic, 2);
  EXPECT_EQ(std::string(magic, 2), "BM");
  ASSERT_EQ(read.width, 4);
  ASSERT_EQ(read.height, 3);
  // The top byte is masked out, so the comparison covers the three colours and not the alpha.
  for (std::size_t i = 0; i < frame.pixels.size(); ++i) EXPECT_EQ(read.pixels[i] & 0xFFFFFF, frame.pixels[i] & 0xFFFFFF);

  // The save does not create folders: it answers 0 and the missing one stays missing.
  const std::string missingFolder = (folder_ / "missing" / "frame.bmp").string();
  EXPECT_EQ(PLMTFlash_SaveCurrentFrame(index, missingFolder.c_str()), 0);
  EXPECT_FALSE(fs::exists(folder_ / "missing"));
  // A folder already has the target's name, so the file can't be put there. The save must fail,
  // leave the folder in place and leave no ".part" file beside it.
  fs::create_directories(folder_ / "taken.bmp");
  EXPECT_EQ(PLMTFlash_SaveCurrentFrame(index, (folder_ / "taken.bmp").string().c_str()), 0);
  EXPECT_TRUE(fs::is_directory(folder_ / "taken.bmp"));
  EXPECT_FALSE(fs::exists(folder_ / "taken.bmp.part"));
}

TEST_F(FlashTest, AnEmptyStageSavesABlankFrameOfThePlayersSize) {
  const int index = CreatePlayer();
  const std::string path = (folder_ / "blank.bmp").string();
  // No movie was loaded, yet the save succeeds: the bitmap takes the player's 320 x 240 and its
  // first pixel is white.
  ASSERT_EQ(PLMTFlash_SaveCurrentFrame(index, path.c_str()), 1);
  plat::Image read;
  ASSERT_TRUE(plat::LoadImageFile(path, &read));
  EXPECT_EQ(read.width, 320);
  EXPECT_EQ(read.height, 240);
  EXPECT_EQ(read.pixels[0] & 0xFFFFFF, 0xFFFFFFu);
}

}  // namespace
