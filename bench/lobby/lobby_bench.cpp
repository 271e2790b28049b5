// The lobby under pushes, beside the request each push costs, in one run:
//  - 1,000 pairs of pushed room entries and leaves (commands 55 and 56) of
//    another user, from the test server through BRXServer's reader, the
//    queue, the pump and the dispatcher (which asks request 113 for the
//    room's user count) to a lobby showing 80 tiles (its user list, the
//    tile's repaint and the kept selection);
//  - 1,000 bare request-113 round trips on the same link.
// Each push costs one request 113 of its own, so the figure compared is the
// time per push against the time per bare request (target: at most 1.5).
// Usage: lobby_bench [pairs]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "BRXServer.h"
#include "DlgLobby.h"
#include "FieldList.h"
#include "GlobalSettings.h"
#include "InterfaceManager.h"
#include "LobbyHooks.h"
#include "RoomRecords.h"
#include "ServerLink.h"
#include "SessionEngines.h"
#include "StartupWindow.h"
#include "UserRecords.h"
#include "confserver/ConfServer.h"
#include "confserver/Model.h"
#include "plat/afx.h"
#include "plat/win.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kTiles = 80;
constexpr int kFirstRoom = 1001;

// Counts the room updates the lobby handled, passing each on to the lobby.
class CountingHooks : public LobbyHooks {
 public:
  explicit CountingHooks(LobbyHooks& lobby) : lobby_(lobby) {}
  void RefreshUser(const char* userId) override { lobby_.RefreshUser(userId); }
  void RoomUpdated(int room) override {
    if (forward) lobby_.RoomUpdated(room);
    ++updates;
  }
  HWND Window() override { return lobby_.Window(); }
  long updates = 0;
  bool forward = true;  // false: the road alone, the lobby left out

 private:
  LobbyHooks& lobby_;
};

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

}  // namespace

int main(int argc, char** argv) {
  const int pairs = argc > 1 ? std::atoi(argv[1]) : 1000;
  const std::filesystem::path home = std::filesystem::temp_directory_path() / ("lobby_bench_" + std::to_string(getpid()));
  std::filesystem::create_directories(home);
  setenv("XDG_DOCUMENTS_DIR", home.c_str(), 1);
  setenv("XDG_DATA_HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", home.c_str(), 1);

  // Only the server link of the session's libraries is started.
  class BenchEngines : public SessionEngines {
   public:
    void PLMTVideo_Init(HWND, int) override {}
    int PLMTGAudio_Init(HWND) override { return 0; }
    int PLMTRUDProxy_Init(HWND, const char*, int) override { return 0; }
    void PLMTRUDProxy_Release() override {}
  } engines;
  SetSessionEngines(&engines);

  GlobalSettings& s = TheSettings();
  s.id = "bench";
  s.SetSiteCode(56);
  s.GroupNo = 1;
  char exe[4096] = {};
  if (readlink("/proc/self/exe", exe, sizeof exe - 1) > 0) s.ProgramFolder = std::filesystem::path(exe).parent_path();

  confserver::ConfServer server;
  confserver::Model model;
  model.directory.openSignIn = true;
  model.directory.rooms.clear();
  for (int i = 0; i < kTiles; ++i)
    model.directory.rooms.push_back({kFirstRoom + i, 1, "Room " + std::to_string(i + 1), "owner", 8, 0, "", 0});
  model.Attach(server);
  const int port = server.Start();

  CWnd startup;
  startup.CreateEx(0, AfxRegisterWndClass(0), "startup", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr);
  SetStartupWindowHandle(startup.GetSafeHwnd());
  auto manager = std::make_unique<InterfaceManager>();
  if (!manager->Create(&startup)) return 1;
  BRXServer_Init(manager->GetSafeHwnd(), home.c_str());
  BRXServer_SetCallbackFunc(&InterfaceManager::ServerPacketCallback);
  if (port <= 0 || BRXServer_ConnectToServer("127.0.0.1", port) != 1) return 1;
  TheServerLink().SetConnected(true);
  if (!TheServerLink().SendPasswordLoginRequest("bench", "pw", DigestAsked::No)) return 1;
  const std::vector<int> links = model.SignedInLinks(0);
  if (links.empty() || !TheRoomList().Load()) return 1;
  const std::string bob = BuildFieldList({"bob", "Bob", "N", "N", "N", "N", "0", "Student", "", ""});
  TheUserDirectory().AddRecord(bob.data(), static_cast<int>(bob.size()));
  if (!ShowLobbyWindow()) return 1;
  plat::PumpUntil([] { return false; }, 200);
  CDlgLobby* lobby = GetLobbyWindow();
  std::printf("lobby shows %d tiles\n", lobby->GetRoomView()->GetTileCount());
  lobby->GetRoomView()->SelectRoom(kFirstRoom);
  CountingHooks counting(TheLobbyHooks());
  SetLobbyHooks(&counting);

  // Bare request-113 round trips.
  auto start = Clock::now();
  for (int i = 0; i < pairs; ++i) TheServerLink().SendRoomUserCountRequest(kFirstRoom + i % kTiles);
  const double bare = Seconds(start);

  // Pushed pairs: all sent, then handled as the window thread takes them;
  // once through the whole lobby, once with the lobby's room update left out.
  auto pushPairs = [&](bool toLobby) {
    counting.forward = toLobby;
    counting.updates = 0;
    const auto from = Clock::now();
    for (int i = 0; i < pairs; ++i) {
      const std::string room = std::to_string(kFirstRoom + i % kTiles);
      model.Push(links[0], 55, BuildFieldList({"bob", room}));
      model.Push(links[0], 56, BuildFieldList({"bob", room}));
    }
    plat::PumpUntil([&] { return counting.updates >= 2L * pairs; }, INFINITE);
    return Seconds(from);
  };
  const double road = pushPairs(false);
  const double withLobby = pushPairs(true);

  const double perRequest = bare / pairs;
  const double perPush = withLobby / (2.0 * pairs);
  const double perRoadPush = road / (2.0 * pairs);
  std::printf("%d bare request-113 round trips: %.3f s (%.1f us each)\n", pairs, bare, perRequest * 1e6);
  std::printf("%d pushed 55/56 pairs to a lobby of %d tiles: %.3f s (%.1f us per push, each with its request 113)\n",
              pairs, kTiles, withLobby, perPush * 1e6);
  std::printf("the same pairs with the lobby's room update left out: %.3f s (%.1f us per push)\n", road,
              perRoadPush * 1e6);
  std::printf("per push against per bare request: ratio %.2f (target <= 1.5); the road alone %.2f; "
              "the lobby's share of a push %.1f us\n",
              perPush / perRequest, perRoadPush / perRequest, (perPush - perRoadPush) * 1e6);

  SetLobbyHooks(nullptr);
  DestroyLobbyWindow();
  BRXServer_DisconnectFromServer();
  server.Stop();
  manager.reset();
  SetSessionEngines(nullptr);
  std::filesystem::remove_all(home);
  return 0;
}
