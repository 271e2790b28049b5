// The room's pictures fetched at entry: the local names taken from the
// server's texts, and the fetch into the owner's logo folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "ConferenceController.h"
#include "GlobalSettings.h"
#include "PushRoadSupport.h"
#include "ServerOptions.h"
#include "SessionTestSupport.h"
#include "UserMessageServices.h"
#include "plat/files.h"

namespace {

using session_test::Record;

TEST(RoomMediaTarget, OnlyPlainNamesInsideTheFolder) {
  struct Case {
    int kind;
    const char* source;
    const char* target;  // "" when the record is skipped
  };
  // Only the extension of the last path part survives, with its case, and the kind supplies the
  // name. Both slashes separate parts: "x.png\\..\\..\\evil.sh" ends in "evil.sh" and gives
  // "video.sh". The dot in "a.b/noextension" belongs to a folder, so that record is skipped.
  const Case cases[] = {
      {1, "http://host/logos/logo.png", "F\\title.png"},
      {2, "clip.JPG", "F\\video.JPG"},
      {3, "other.png", ""},
      {1, "http://host/noextension", ""},
      {1, "http://host/a.b/noextension", ""},
      {1, "logo.", ""},
      {1, "http://host/logo.png/", ""},
      {1, "..", ""},
      {2, "x.png\\..\\..\\evil.sh", "F\\video.sh"},
      {1, "x/../../y.gif", "F\\title.gif"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ConferenceController::RoomMediaTarget("F", c.kind, c.source), c.target) << c.kind << " " << c.source;
}

class Fetcher : public UserMessageServices {
 public:
  Fetcher() { SetUserMessageServices(this); }
  ~Fetcher() override { SetUserMessageServices(nullptr); }
  // Notes just whether any bytes came, so the expected text does not depend on the length of the
  // reply.
  void RoomMediaLoad(const char*, int length) override { calls.push_back("load " + std::to_string(length > 0)); }
  void RoomMediaLoadImage(int kind, const std::string& path) override {
    calls.push_back("image " + std::to_string(kind) + " " + path);
  }
  bool DownloadFile(const std::string& source, const std::string& target) override {
    calls.push_back("fetch " + source + " " + target);
    // A source with "broken" in it plays the failed download.
    return source.find("broken") == std::string::npos;
  }
  std::vector<std::string> calls;
};

class RoomMediaTest : public ::testing::Test {
 protected:
  RoomMediaTest()
      : home_(std::filesystem::temp_directory_path() / ("plmt_media_" + std::to_string(::getpid()))),
        saved_(std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "") {
    std::filesystem::create_directories(home_);
    ::setenv("XDG_DATA_HOME", home_.c_str(), 1);
    // Two is the lowest count at which the controller asks for media at all.
    TheServerOptions().SetNamedOption(server_options::Named::RoomMediaCount, 2);
    link_.answer = [this](int command, const std::string&) {
      if (command != 851) return push_test::ScriptedLink::Reply{};
      return push_test::ScriptedLink::Reply{.status = 2, .body = reply_};
    };
  }
  ~RoomMediaTest() override {
    // An empty saved_ covers both an unset and an empty variable, and either way the variable ends
    // up unset.
    if (saved_.empty()) ::unsetenv("XDG_DATA_HOME");
    else ::setenv("XDG_DATA_HOME", saved_.c_str(), 1);
    std::filesystem::remove_all(home_);
  }
  // The path in the program's own backslash form, as the calls carry it. Tests pass it through
  // plat::ResolvePath before touching the disk.
  std::string Folder(const std::string& owner) {
    return TheSettings().GetAppDataFolder() + "\\Logos\\" + owner;
  }

  std::filesystem::path home_;
  std::string saved_;
  session_test::SettingsScope settings_{"me", 57};
  push_test::OptionsScope options_;
  push_test::ScriptedLink link_;
  session_test::FakeController controller_;
  Fetcher fetcher_;
  // Four records, one for each outcome: a picture that arrives, one whose download fails, one
  // without a usable name and one of an unknown kind. Only the first two reach the media list.
  std::string reply_ = Record({"1", "http://host/logo.png"}) + Record({"2", "http://host/broken.jpg"}) +
                       Record({"1", "http://host/../"}) + Record({"3", "http://host/extra.png"});
};

TEST_F(RoomMediaTest, TitleAndVideoPicturesGoToTheOwnersFolder) {
  TheSettings().RoomKey = "own";
  const std::string folder = Folder("own");
  // The parent must exist before a plain file can be put at the folder's path. The fetch then has
  // to replace that file with a directory.
  std::filesystem::create_directories(std::filesystem::path(plat::ResolvePath(folder)).parent_path());
  std::ofstream(plat::ResolvePath(folder)) << "a file where the folder belongs";

  controller_.FetchRoomMedia();
  EXPECT_EQ(link_.Commands(), std::vector<int>{851});
  EXPECT_TRUE(std::filesystem::is_directory(plat::ResolvePath(folder)));
  // The raw reply is handed over first, then each download is followed by its image call. The
  // broken one has no image call after it.
  EXPECT_EQ(fetcher_.calls, (std::vector<std::string>{
                                "load 1",
                                "fetch http://host/logo.png " + folder + "\\title.png",
                                "image 1 " + folder + "\\title.png",
                                "fetch http://host/broken.jpg " + folder + "\\video.jpg",
                            }));
  const auto& media = controller_.GetRoomMedia();
  ASSERT_EQ(media.size(), 2u) << "records without a usable name are skipped";
  EXPECT_EQ(media[0].localPath, folder + "\\title.png");
  EXPECT_EQ(media[1].localPath, "") << "a failed fetch keeps no path";
}

TEST_F(RoomMediaTest, TheOwnerIdBecomesAPlainFolderName) {
  TheSettings().RoomKey = "../../own";
  controller_.FetchRoomMedia();
  ASSERT_GE(fetcher_.calls.size(), 2u);
  // Index 1, because the "load" call comes first. The climbing parts of "../../own" are dropped
  // and "own" remains.
  EXPECT_EQ(fetcher_.calls[1], "fetch http://host/logo.png " + Folder("own") + "\\title.png");

  fetcher_.calls.clear();
  TheSettings().RoomKey = "..";
  controller_.FetchRoomMedia();
  EXPECT_EQ(fetcher_.calls, std::vector<std::string>{"load 1"}) << "no usable folder name: nothing fetched";
  // The list still held the pictures of the first fetch, so an unusable owner must also clear it.
  EXPECT_TRUE(controller_.GetRoomMedia().empty());

  TheServerOptions().SetNamedOption(server_options::Named::RoomMediaCount, 1);
  controller_.FetchRoomMedia();
  // The two requests are those of the fetches above; the third call added none.
  EXPECT_EQ(link_.Commands().size(), 2u) << "a media count below 2 asks nothing";
}

// The room's frame rate, read when the room window is made.
TEST(RoomFrameRate, AReplyOfMoreThanTwoFieldsSetsItWithinOneToThirty) {
  session_test::SettingsScope settings("me", 57);
  push_test::OptionsScope options;
  TheServerOptions().SetNamedOption(server_options::Named::FrameRateSwitch, 1);
  session_test::FakeController controller;
  push_test::ScriptedLink link;
  std::string reply;
  // Captures reply by reference, so each case below can change the answer without a new link.
  link.answer = [&](int command, const std::string&) {
    return command == 71 ? push_test::ScriptedLink::Reply{.status = 2, .body = reply} : push_test::ScriptedLink::Reply{};
  };
  struct Case {
    std::string reply;
    int fps;
  };
  const int saved = TheSettings().fps;
  // 12 is taken as it is; 0 and 31 lie outside the range and become 5. A reply of two fields or
  // none leaves the value alone.
  for (const Case& c : {Case{Record({"12", "0", "0"}), 12}, Case{Record({"0", "0", "0"}), 5},
                        Case{Record({"31", "0", "0"}), 5}, Case{Record({"12", "0"}), 9}, Case{"", 9}}) {
    // Starts from 9, which differs from both 12 and 5, so an untouched value can be told from a
    // set one.
    TheSettings().fps = 9;
    reply = c.reply;
    // The window is not made, yet fps is already set afterwards, so reading the rate does not
    // depend on the window.
    EXPECT_EQ(controller.CreateRoomWindow(SW_SHOW), 0) << "no room window factory";
    EXPECT_EQ(TheSettings().fps, c.fps) << c.reply;
  }
  TheSettings().fps = saved;
  // With parentheses this is five elements of value 71, one request per case; braces would give
  // the two elements 5 and 71.
  EXPECT_EQ(link.Commands(), std::vector<int>(5, 71));
}

}  // namespace
