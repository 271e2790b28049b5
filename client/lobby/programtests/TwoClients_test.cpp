// Two main clients, A (demo1) and B (demo2), headless in folders of their
// own against this process's servers, driven through the remote test driver:
// both show the seeded room, A presses its tile's enter button, B's tile
// follows a third user's entry without a refresh, and B answers invitations.
//
// The conference room window is not built yet, so A's entry ends after the
// controller's first requests and never reaches the server's room entry; a
// third user (carl, a raw test client) enters and invites in A's place.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FieldList.h"
#include "SiteBlock.h"
#include "UserMessageBody.h"
#include "confserver/ConfServer.h"
#include "confserver/Model.h"
#include "confserver/TestClient.h"
#include "plat/testdriver.h"
#include "relayserver/RelayServer.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int kSeededRoom = 301;
constexpr const char* kInvitation =
    "User (Demo One) has invited you to join in the (Seeded) conference room. \nDo you want to join now?";

// One client: its folders, its process and its driver.
struct Client {
  std::string id;
  fs::path home;
  pid_t pid = 0;
  plat::test::RemoteDriver driver;
  HWND lobby = nullptr;
};

// The tiles as the lobby's "tiles" command gives them.
struct Tile {
  HWND window, button;
  std::string ordinal, name, owner, count;
};

class TwoClientsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("plmt_lobby2_" + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "program" / "Config");
    fs::copy_file(PLMTMAIN_PROGRAM, root_ / "program" / "PLMTMAIN");
    // The lobby's skin pictures, drawn beside this test program by the build.
    const fs::path skins = fs::read_symlink("/proc/self/exe").parent_path() / "Skins";
    if (fs::exists(skins)) fs::copy(skins, root_ / "program" / "Skins", fs::copy_options::recursive);
    model_.Attach(server_);
    model_.With([](confserver::Model& m) {
      m.directory.users.push_back({"demo1", "palomet", "Demo One", "", 0});
      m.directory.users.push_back({"demo2", "palomet", "Demo Two", "", 0});
      m.directory.users.push_back({"carl", "pw", "Carl", "", 0});
      m.directory.rooms.push_back({kSeededRoom, 1, "Seeded", "demo1", 8, 0, "", 0});
      return 0;
    });
    ASSERT_NE(server_.Start(), 0);
    ASSERT_NE(relay_.Start(), 0);
    WriteEdition();
  }
  void TearDown() override {
    for (Client* c : {&a_, &b_}) Stop(*c);
    carl_.Close();
    server_.Stop();
    relay_.Stop();
    fs::remove_all(root_);
  }

  void WriteEdition() {
    const fs::path path = root_ / "program" / "Config" / "PLMT.dat";
    { std::ofstream(path, std::ios::binary) << std::string(SiteBlock::kMinFileSize, '\0'); }
    SiteBlock block;
    std::strcpy(block.ProgramTitle, "Palomet");
    std::strcpy(block.AppFolderName, "Palomet");
    block.SiteCode = 50;
    block.LoginMode = 1;
    std::strcpy(block.ServerAddress, "127.0.0.1");
    block.ServerPort = server_.Port();
    block.RelayServerPort = relay_.Port();
    ASSERT_TRUE(block.Write(path.string()));
  }

  void Start(Client& c, const std::string& id, const std::string& alias) {
    c.id = id;
    c.home = root_ / id;
    fs::create_directories(c.home / "runtime");
    fs::permissions(c.home / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    const std::string socket = (c.home / "driver.sock").string();
    std::vector<std::string> env = {"HOME=" + c.home.string(),
                                    "XDG_CONFIG_HOME=" + (c.home / ".config").string(),
                                    "XDG_DATA_HOME=" + (c.home / ".local" / "share").string(),
                                    "XDG_RUNTIME_DIR=" + (c.home / "runtime").string(),
                                    "PLMT_DISPLAY=headless",
                                    "PLMT_TEST_DRIVER=" + socket,
                                    "PATH=/usr/bin:/bin"};
    for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"})
      if (const char* value = getenv(name)) env.push_back(std::string(name) + "=" + value);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = (root_ / "program" / "PLMTMAIN").string();
    std::string line = "Palomet,Mirlan,127.0.0.1," + id + ",palomet," + alias + ",,,,,";
    char* argv[] = {program.data(), line.data(), nullptr};
    ASSERT_EQ(posix_spawn(&c.pid, program.c_str(), nullptr, nullptr, argv, envp.data()), 0);
    ASSERT_TRUE(c.driver.Connect(socket, 30000)) << c.driver.LastError();
    ASSERT_TRUE(Eventually([&] { return (c.lobby = c.driver.FindWindow("", "Palomet")) != nullptr && !Tiles(c).empty(); }));
  }
  static void Stop(Client& c) {
    if (c.pid <= 0) return;
    ::kill(c.pid, SIGTERM);
    int status = 0;
    ::waitpid(c.pid, &status, 0);
    c.pid = 0;
  }

  // Polls (real time: the other programs run on their own) until `done` holds.
  static bool Eventually(const std::function<bool()>& done, int timeoutMs = 20000) {
    for (int waited = 0; waited < timeoutMs; waited += 20) {
      if (done()) return true;
      ::usleep(20000);
    }
    return done();
  }
  static std::vector<Tile> Tiles(Client& c) {
    std::vector<std::string> values;
    std::vector<Tile> tiles;
    if (!c.lobby || !c.driver.Call({"tiles", plat::WindowHandleToString(c.lobby)}, &values)) return tiles;
    for (size_t i = 0; i + 6 <= values.size(); i += 6)
      tiles.push_back({plat::WindowHandleFromString(values[i]), plat::WindowHandleFromString(values[i + 1]),
                       values[i + 2], values[i + 3], values[i + 4], values[i + 5]});
    return tiles;
  }
  static std::string SeededCount(Client& c) {
    for (const Tile& t : Tiles(c))
      if (t.name == "Seeded") return t.count;
    return "";
  }
  bool Logged(const std::string& line) const {
    const std::vector<std::string> log = model_.LogLines();
    return std::find(log.begin(), log.end(), line) != log.end();
  }
  size_t RequestsFrom(const std::string& id, uint16_t command) {
    int link = -1;
    model_.With([&](confserver::Model& m) {
      for (int candidate : m.SignedInLinks(0))
        if (m.ConnectionOf(candidate).userId == id) link = candidate;
      return 0;
    });
    size_t count = 0;
    for (const auto& r : server_.RequestsFor(command)) count += r.client == link;
    return count;
  }
  // carl invites demo2 into the seeded room (user message 1).
  void Invite() {
    std::vector<char> body(kServerPacketMaxBody);
    const int length = BuildUserMessageBody(1, "carl", {"demo2"}, (std::to_string(kSeededRoom) + ",").c_str(), body.data());
    ASSERT_GT(length, 0);
    ASSERT_EQ(carl_.Request(60, std::string_view(body.data(), static_cast<size_t>(length)))->status,
              kServerStatusSuccess);
  }
  // The "Call In" box once its message is in place.
  HWND CallInBox(Client& c) {
    HWND box = nullptr;
    Eventually([&] {
      box = c.driver.FindWindow("", "Call In");
      return box && !c.driver.Text(c.driver.FindControl(box, 1027)).empty() &&
             c.driver.FindControlByText(box, "Reject") != nullptr;
    });
    return box;
  }

  fs::path root_;
  confserver::ConfServer server_;
  confserver::Model model_;
  relayserver::RelayServer relay_;
  confserver::TestClient carl_;
  Client a_, b_;
};

}  // namespace

TEST_F(TwoClientsTest, TheSeededTileFollowsEntriesAndBAnswersInvitations) {
  // B first: B learns of A, the owner of the seeded room, from A's sign-in
  // (the directory is loaded whole only for the online users window).
  Start(b_, "demo2", "Demo Two");
  Start(a_, "demo1", "Demo One");
  ASSERT_TRUE(Eventually([&] { return RequestsFrom("demo1", 92) > 0; }));
  EXPECT_EQ(SeededCount(a_), "0/8");
  EXPECT_EQ(SeededCount(b_), "0/8");

  // A enters by the tile's button: the controller starts the entry.
  HWND enter = nullptr;
  for (const Tile& t : Tiles(a_))
    if (t.name == "Seeded") enter = t.button;
  ASSERT_NE(enter, nullptr);
  const size_t before = server_.Requests().size();
  ASSERT_TRUE(a_.driver.Click(enter));
  EXPECT_TRUE(Eventually([&] { return server_.Requests().size() > before; })) << "A's entry asked the server";

  // A third user enters: B's tile follows without a refresh.
  ASSERT_TRUE(carl_.Connect(server_.Port()));
  ASSERT_EQ(carl_.Request(14, BuildFieldList({"carl", "pw"}))->status, kServerStatusSuccess);
  ASSERT_EQ(carl_.Request(50, BuildFieldList({std::to_string(kSeededRoom), "carl", "", "", "0"}))->status,
            kServerStatusSuccess);
  EXPECT_TRUE(Eventually([&] { return SeededCount(b_) == "1/8"; })) << SeededCount(b_);

  // An invitation from the room: B's "Call In" shows the text; Reject sends
  // user message 2 with "4," from B to the owner, A.
  Invite();
  HWND box = CallInBox(b_);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(b_.driver.Text(b_.driver.FindControl(box, 1027)), kInvitation);
  HWND reject = b_.driver.FindControlByText(box, "Reject");
  ASSERT_NE(reject, nullptr);
  // The driver may lose its answer to the dialog's end; the log tells what happened.
  b_.driver.Click(reject);
  EXPECT_TRUE(Eventually([&] { return Logged("user message 2 from demo2 to demo1: 4,\x02"); }));
  EXPECT_TRUE(Eventually([&] { return b_.driver.FindWindow("", "Call In") == nullptr; }));

  // A second invitation: OK enters (B is in the room afterwards, where
  // invitations are no longer shown, so this one comes last).
  Invite();
  box = CallInBox(b_);
  ASSERT_NE(box, nullptr);
  const size_t bRequests = server_.Requests().size();
  HWND ok = b_.driver.FindControlByText(box, "OK");
  ASSERT_NE(ok, nullptr);
  b_.driver.Click(ok);
  EXPECT_TRUE(Eventually([&] { return b_.driver.FindWindow("", "Call In") == nullptr; }));
  EXPECT_TRUE(Eventually([&] { return server_.Requests().size() > bRequests; })) << "B's entry asked the server";
}
