// Desktop sharing on two main clients, A (demo1) and B (demo2), headless in
// folders of their own against this process's conference and relay servers
// and the remote-desktop gateway, with DeskHost, DeskViewer and DeskControl in
// their program folder's "RTC": both enter the seeded room, A's command 32801
// shares A's desktop, B's room finds the sharer and shows A's desktop in its
// viewer; B closes the viewer, A stops. The remote-support password is in
// no log of the clients, the programs or the gateway.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "FieldList.h"
#include "HeadlessClients.h"
#include "SiteBlock.h"
#include "confserver/ConfServer.h"
#include "confserver/Model.h"
#include "deskgateway/DeskGateway.h"
#include "plat/kernel.h"
#include "plat/testdriver.h"
#include "relayserver/RelayServer.h"

namespace fs = std::filesystem;

namespace {

constexpr int kSeededRoom = 301;
constexpr char kPassword[] = "rs-Pass-7731";
constexpr char kInstallKey[] = "PalometRemote";  // the programs' default key
constexpr int kHistory = 4368;                   // the room's chat history: marks the room window

using headless_clients::Client;
using headless_clients::Eventually;

class DeskSharingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = headless_clients::FreshTestRoot("plmt_desk2");
    fs::create_directories(root_ / "program" / "Config");
    fs::create_directories(root_ / "program" / "RTC");
    fs::copy_file(PLMTMAIN_PROGRAM, root_ / "program" / "PLMTMAIN");
    for (const char* program : {DESKHOST_PROGRAM, DESKVIEWER_PROGRAM, DESKCONTROL_PROGRAM})
      fs::copy_file(program, root_ / "program" / "RTC" / fs::path(program).filename());
    const fs::path skins = fs::read_symlink("/proc/self/exe").parent_path() / "Skins";
    if (fs::exists(skins)) fs::copy(skins, root_ / "program" / "Skins", fs::copy_options::recursive);

    deskgateway::Options options;
    options.secureKey = kInstallKey;
    options.password = kPassword;
    gateway_ = std::make_unique<deskgateway::DeskGateway>(options);
    ASSERT_TRUE(gateway_->Start());

    model_.Attach(server_);
    model_.With([&](confserver::Model& m) {
      m.directory.users.push_back({"demo1", "palomet", "Demo One", "", 0});
      m.directory.users.push_back({"demo2", "palomet", "Demo Two", "", 0});
      m.directory.rooms.push_back({kSeededRoom, 1, "Seeded", "demo1", 8, 0, "", 0});
      // Remote support on (C22), the gateway at top 7 with its port at top 5.
      m.options.Set('C', 22, "1");
      m.options.Set('T', 7, "127.0.0.1");
      m.options.Set('T', 5, std::to_string(gateway_->Port()));
      m.options.Set('A', 13, remoteControl_ ? "1" : "0");
      return 0;
    });
    ASSERT_NE(server_.Start(), 0);
    ASSERT_NE(relay_.Start(), 0);
    WriteEdition();
  }
  void TearDown() override {
    for (Client* c : {&a_, &b_}) headless_clients::StopClient(*c);
    server_.Stop();
    relay_.Stop();
    if (gateway_) gateway_->Stop();
    fs::remove_all(root_);
  }

  void WriteEdition() {
    ASSERT_TRUE(headless_clients::WriteEdition(root_ / "program", 50, server_.Port(), relay_.Port()));
  }

  void Start(Client& c, const std::string& id, const std::string& alias) {
    // The remote-support password as an older settings file keeps it: in the
    // clear, protected by the client at its next write.
    const fs::path settings = root_ / id / ".local" / "share" / "Palomet" / "Config";
    fs::create_directories(settings);
    std::ofstream(settings / "PLMT.ini") << "[info]\nrspw=" << kPassword << "\n";
    // The programs in "RTC" find the platform's libraries of the build.
    ASSERT_TRUE(headless_clients::SpawnClient(
        c, root_ / "program" / "PLMTMAIN", root_, id, alias,
        {"XDG_DOCUMENTS_DIR=" + (root_ / id / "Documents").string(),
         "LD_LIBRARY_PATH=" + fs::path(PLMTMAIN_PROGRAM).parent_path().string()}));
    ASSERT_TRUE(Eventually([&] { return (c.lobby = c.driver.FindWindow("", "Palomet")) != nullptr && SeededButton(c); },
                           30000));
  }
  // The enter button of the seeded room's tile in the lobby.
  static HWND SeededButton(Client& c) {
    for (const headless_clients::Tile& t : headless_clients::Tiles(c))
      if (t.name == "Seeded") return t.button;
    return nullptr;
  }
  static HWND RoomWindow(Client& c) {
    for (HWND w : c.driver.TopLevelWindows())
      if (w != c.lobby && c.driver.FindControl(w, kHistory)) return w;
    return nullptr;
  }
  HWND Enter(Client& c) {
    HWND room = nullptr;
    EXPECT_TRUE(c.driver.Click(SeededButton(c)));
    EXPECT_TRUE(Eventually([&] { return (room = RoomWindow(c)) != nullptr; }));
    return room;
  }
  std::string SharingOf(int room) {
    return model_.With([&](confserver::Model& m) {
      const auto found = m.sharing.find(room);
      return found == m.sharing.end() ? std::string() : found->second.userId + " " + found->second.state;
    });
  }
  // A program of that name started by the client (other tests may run programs of the same name).
  static bool Running(const Client& c, const std::string& name) {
    for (DWORD pid : plat::FindProcessesByName(name))
      if (plat::GetParentProcessId(pid) == static_cast<DWORD>(c.pid)) return true;
    return false;
  }
  // The viewer's embedded window as B sees it: handle, text, "child" or
  // "framed", "top" or "inside"; empty while there is none.
  static std::vector<std::string> Embedded(Client& c, HWND viewer) {
    std::vector<std::string> values;
    c.driver.Call({"deskembedded", plat::WindowHandleToString(viewer)}, &values);
    return values;
  }
  // Whether any file under the folder, or the gateway's log, holds the text.
  bool AnyLogHas(const std::string& text) const {
    for (const auto& entry : fs::recursive_directory_iterator(root_)) {
      // The programs, and the settings file the test wrote the password into.
      if (!entry.is_regular_file() || entry.path().filename() == "PLMTMAIN" || entry.path().filename() == "PLMT.ini" ||
          entry.path().parent_path().filename() == "RTC")
        continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::stringstream all;
      all << in.rdbuf();
      if (all.str().find(text) != std::string::npos) {
        ADD_FAILURE() << "found in " << entry.path();
        return true;
      }
    }
    for (const std::string& line : gateway_->RequestLog())
      if (line.find(text) != std::string::npos) return true;
    return false;
  }

  // The whole road; `program` is the one B's viewer runs.
  void ShareAndView(const std::string& program, const std::string& login, const std::string& title);

  bool remoteControl_ = false;
  fs::path root_;
  std::unique_ptr<deskgateway::DeskGateway> gateway_;
  confserver::ConfServer server_;
  confserver::Model model_;
  relayserver::RelayServer relay_;
  Client a_, b_;
};

void DeskSharingTest::ShareAndView(const std::string& program, const std::string& login, const std::string& title) {
  Start(a_, "demo1", "Demo One");
  Start(b_, "demo2", "Demo Two");
  HWND aRoom = Enter(a_);
  ASSERT_NE(aRoom, nullptr);
  HWND bRoom = Enter(b_);
  ASSERT_NE(bRoom, nullptr);

  // A shares: DeskHost logs in to the gateway, the prepare dialog ends with
  // OK and the server learns "Sharing".
  ASSERT_TRUE(a_.driver.PostCommand(aRoom, 32801));
  ASSERT_TRUE(Eventually([&] { return SharingOf(kSeededRoom) == "demo1 Sharing"; }, 60000))
      << "the gateway saw: " << ::testing::PrintToString(gateway_->RequestLog());
  EXPECT_TRUE(Running(a_, "DeskHost"));

  // B's room finds the sharer and opens the viewer, which logs in and shows
  // A's desktop window inside itself.
  ASSERT_TRUE(Eventually([&] {
    const auto sessions = gateway_->Sessions();
    return std::find(sessions.begin(), sessions.end(), login) != sessions.end();
  }, 60000));
  EXPECT_TRUE(Running(b_, program));
  HWND viewer = nullptr;
  ASSERT_TRUE(Eventually([&] {
    viewer = b_.driver.FindWindow("", "Demo One");
    if (!viewer) viewer = b_.driver.FindWindow("", "demo1");
    return viewer != nullptr;
  }));
  std::vector<std::string> embedded;
  EXPECT_TRUE(Eventually([&] {
    embedded = Embedded(b_, viewer);
    return embedded.size() == 4 && embedded[3] == "inside";
  }, 20000)) << "the desktop window taken into the viewer";
  if (embedded.size() == 4) {
    EXPECT_EQ(embedded[1], title);
    EXPECT_EQ(embedded[2], "child");
  }

  // B closes the viewer: the question, Yes, the program ends.
  ASSERT_TRUE(b_.driver.PostCommand(viewer, IDCANCEL));
  HWND question = nullptr, yes = nullptr;
  ASSERT_TRUE(Eventually([&] {
    for (HWND w : b_.driver.TopLevelWindows())
      if ((yes = b_.driver.FindControlByText(w, "&Yes"))) return (question = w) != nullptr;
    return false;
  }));
  // A click that reaches the box before it takes input is given again.
  bool answered = false;
  for (int attempt = 0; attempt < 3 && !answered; ++attempt) {
    b_.driver.Click(yes);
    answered = Eventually([&] { return b_.driver.FindControlByText(question, "&Yes") == nullptr; }, 5000);
  }
  EXPECT_TRUE(answered) << "the question stayed open";
  EXPECT_TRUE(Eventually([&] { return !Running(b_, program); }, 60000));

  // A stops: "None", DeskHost ends.
  ASSERT_TRUE(a_.driver.PostCommand(aRoom, 32801));
  EXPECT_TRUE(Eventually([&] { return SharingOf(kSeededRoom) == "demo1 None"; }));
  EXPECT_TRUE(Eventually([&] { return !Running(a_, "DeskHost"); }, 30000));

  EXPECT_FALSE(AnyLogHas(kPassword));
}

}  // namespace

TEST_F(DeskSharingTest, ASharesAndBViewsThroughDeskViewer) {
  ShareAndView("DeskViewer", "Viewdemo2_0", "demo1 - Desktop View");
}

class DeskSharingControlTest : public DeskSharingTest {
 protected:
  void SetUp() override {
    remoteControl_ = true;
    DeskSharingTest::SetUp();
  }
};

TEST_F(DeskSharingControlTest, WithViewersInControlBUsesDeskControl) {
  ShareAndView("DeskControl", "Ctrldemo2_0", "demo1 - Desktop Control");
}
