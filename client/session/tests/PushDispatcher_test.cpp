/*
 * Feeds hand-built server packets to the user message channel's dispatcher and compares the
 * results, as short texts, with what is expected. The recorders install themselves as the
 * process-wide instances the dispatcher talks to: targets, controller and channel keep call lists,
 * and the scripted link keeps the requests and supplies their replies. A test first sets the room
 * state and the reply script, then calls Dispatch, which also pumps the message queue so that
 * posted messages arrive, and only then reads the recorders. The user directory is shared by the
 * process, so the fixture puts the single user kim into it before each test and empties it
 * afterwards.
 */
#include <gtest/gtest.h>

#include <thread>

#include "ConferenceController.h"
#include "PushRoadSupport.h"
#include "PushTargets.h"
#include "RoomRecords.h"
#include "SessionTestSupport.h"
#include "UserMessageChannel.h"
#include "UserRecords.h"
#include "plat/testdriver.h"

using namespace push_test;

namespace {

// Records every target call as one text.
class RecordingTargets : public PushTargets {
 public:
  // The object is the global target table for exactly its own lifetime; the destructor puts null
  // back so that no later call reaches a dead object. Two of these must not overlap, because the
  // first to go would clear the other's registration.
  RecordingTargets() { SetPushTargets(this); }
  ~RecordingTargets() override { SetPushTargets(nullptr); }

  HWND RoomWindow() override { return nullptr; }
  void RoomAddMobileUser(const char* id) override { Note("RoomAddMobileUser", id); }
  void RoomRemoveMobileUser(const char* id) override { Note("RoomRemoveMobileUser", id); }
  void RoomUpdateAlias(const char* id, const char* alias) override { Note("RoomUpdateAlias", id, alias); }
  void RoomApplySharedScreen(const char* a, const char* b) override { Note("RoomApplySharedScreen", a, b); }
  void RoomShowEntryRequest(const char* id) override { Note("RoomShowEntryRequest", id); }
  void RoomRefreshSharedFolder() override { Note("RoomRefreshSharedFolder"); }
  void RoomOpenSharedRecording(const char* a, const char* b) override { Note("RoomOpenSharedRecording", a, b); }
  // The call is noted before the hook runs, and the hook runs while the dispatcher is still inside
  // its handler. That is what lets a test look at the lock from within a dispatch. Tests that set
  // no hook leave the function empty, hence the check.
  void RoomStartScenario(const char* title) override {
    Note("RoomStartScenario", title);
    if (onScenario) onScenario();
  }
  bool HasPresenterRight() override { return presenter; }
  void LobbyInvalidateStatusLine() override { Note("LobbyInvalidateStatusLine"); }
  void LobbyAddUser(const char* id) override { Note("LobbyAddUser", id); }
  void LobbyRemoveUser(const char* id) override { Note("LobbyRemoveUser", id); }
  void LobbyUpdateUserAlias(const char* id) override { Note("LobbyUpdateUserAlias", id); }
  void LobbyRefreshUser(const char* id) override { Note("LobbyRefreshUser", id); }
  void LobbyRoomUpdated(int room) override { Note("LobbyRoomUpdated", std::to_string(room)); }
  void LobbyRoomListChanged(int group) override { Note("LobbyRoomListChanged", std::to_string(group)); }
  void OnlineUsersUpdateUser(const char* id) override { Note("OnlineUsersUpdateUser", id); }
  void OnlineUsersRemoveUser(const char* id) override { Note("OnlineUsersRemoveUser", id); }
  // The fourth argument is not recorded. A notice from kim with text hello, kind 2 and 60000 ms
  // becomes "ShowNotify kim hello 2 60000".
  void ShowNotify(const char* sender, const char* text, int kind, int, int ms) override {
    Note("ShowNotify", sender, text + std::string(" ") + std::to_string(kind) + " " + std::to_string(ms));
  }
  void ShowProgress(const char* text) override { Note("ShowProgress", text); }
  void CloseProgress() override { Note("CloseProgress"); }
  // The reported size is fixed at 320x240, so it differs from the 160x120 that the table's 73 case
  // expects to see restarted.
  void GetCaptureSize(int& width, int& height) override { width = 320, height = 240; }
  bool IsSupportedSize(int, int) override { return true; }
  int RestartCapture(int width, int height) override {
    Note("RestartCapture", std::to_string(width) + "x" + std::to_string(height));
    return 1;
  }
  void SetFrameRate(int fps) override { Note("SetFrameRate", std::to_string(fps)); }
  void BridgeQueueContent(const char* name) override { Note("BridgeQueueContent", name); }
  void DocumentFetchContent(const char* name) override { Note("DocumentFetchContent", name); }

  // Empty arguments add neither text nor a space, so a call with an empty string is recorded
  // exactly like one without that argument.
  void Note(const std::string& what, const std::string& a = "", const std::string& b = "") {
    std::string call = what;
    if (!a.empty()) call += " " + a;
    if (!b.empty()) call += " " + b;
    calls.push_back(call);
  }
  std::vector<std::string> calls;
  bool presenter = false;
  std::function<void()> onScenario;
};

class RecordingController : public ConferenceController {
 public:
  // Registers first and then creates the hidden window with the startup window as its argument, so
  // the startup window must already exist. The destructor goes the same way: it unregisters first,
  // so nobody can look up the controller while its window is being destroyed.
  explicit RecordingController(CWnd* startup) {
    SetConferenceController(this);
    CreateHidden(startup);
  }
  ~RecordingController() override {
    SetConferenceController(nullptr);
    DestroyWindow();
  }
  bool HasRoomWindow() const override { return inRoom; }
  int GetRoomKey() override { return room; }
  void OnParticipantEntered(int r, const char* id) override { Note("Entered " + std::to_string(r) + " " + id); }
  void OnParticipantLeft(int r, const char* id) override { Note("Left " + std::to_string(r) + " " + id); }
  // The list is taken by its length, not up to a terminator, and its 0x01 and 0x02 separators stay
  // in the recorded text, so the table can check where each sub-list ends.
  void ApplyRoomState(const char* list, int length) override { Note("RoomState " + std::string(list, length)); }
  void AddSpeaker(int n, const char* id) override { Note("AddSpeaker " + std::to_string(n) + " " + id); }
  void RemoveSpeaker(int n, const char* id) override { Note("RemoveSpeaker " + std::to_string(n) + " " + id); }
  void ClearSpeakers(int n) override { Note("ClearSpeakers " + std::to_string(n)); }
  void StoreRoomUser(const char* id, const char* list) override { Note("RoomUser " + std::string(id) + " " + list); }
  // Whether another thread could take the conference lock right now.
  bool LockFreeForOthers() {
    // A try on the calling thread would say nothing when that thread is itself the holder, so a
    // second thread makes it. It gives the lock back at once, on the thread that took it, and the
    // join comes before the result is read.
    bool free = false;
    std::thread other([&] {
      free = m_conferenceLock.TryLock();
      if (free) m_conferenceLock.Unlock();
    });
    other.join();
    return free;
  }
  void Note(const std::string& call) { calls.push_back(call); }
  std::vector<std::string> calls;
  bool inRoom = false;
  int room = 0;
};

class PushDispatcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TheUserDirectory().RemoveAll();
    const std::string kim = session_test::Record({"kim", "Kim", "x"});
    TheUserDirectory().AddRecord(kim.data(), static_cast<int>(kim.size()));
  }
  void TearDown() override { TheUserDirectory().RemoveAll(); }

  // Calls the dispatcher directly on this thread, without the server's reader thread or the queue.
  // The pump afterwards delivers what the handler posted, so the recorders are complete when this
  // returns.
  void Dispatch(const std::string& packet) {
    TheUserMessageChannel().DispatchPacket(packet.data(), static_cast<int>(packet.size()));
    plat::test::Pump();
  }
  // Everything the packet caused: controller calls, target calls, requests.
  std::vector<std::string> Effects() {
    std::vector<std::string> all = controller.calls;
    all.insert(all.end(), targets.calls.begin(), targets.calls.end());
    for (int command : link.Commands()) all.push_back("request " + std::to_string(command));
    for (const auto& message : channel.userMessages) all.push_back("user message " + message);
    return all;
  }
  // The link's list of requests is left alone here; a test that needs only the new ones has to
  // remember how many there were before.
  void Clear() {
    controller.calls.clear();
    targets.calls.clear();
    channel.userMessages.clear();
  }

  session_test::SettingsScope settings{"me", 50};
  OptionsScope options;
  StartupStandIn startup;
  // Declared after the startup window because its constructor uses that window, and therefore
  // destroyed before it.
  RecordingController controller{&startup};
  RecordingTargets targets;
  RecordingChannel channel;
  ScriptedLink link;
};

// Gives "f0", "f1" and so on, so that a field's position can be read from the expected text.
std::vector<std::string> Fields(int count) {
  std::vector<std::string> fields;
  for (int i = 0; i < count; ++i) fields.push_back("f" + std::to_string(i));
  return fields;
}

// Does for a vector what Packet does for a braced list, which cannot be built with a count known
// only at run time. The first 8 bytes of an empty packet serve as the header, so its length still
// says 0 and WithLength has to be applied before dispatching.
std::string PacketOf(int command, const std::vector<std::string>& fields) {
  std::string body;
  for (const std::string& field : fields) body += field + '\x01';
  if (!body.empty()) body.back() = '\x02';
  return Packet(command, {}).substr(0, 8) + body;
}

// Sets the header's length to the bytes after the 8-byte header. Ten fields "f0" to "f9" with one
// separator each give 30. The header is copied out and back with memcpy because the string's bytes
// are not a header object.
std::string WithLength(std::string packet) {
  ServerPacketHeader header;
  std::memcpy(&header, packet.data(), sizeof(header));
  header.length = static_cast<std::uint16_t>(packet.size() - 8);
  std::memcpy(packet.data(), &header, sizeof(header));
  return packet;
}

TEST_F(PushDispatcherTest, CommandsAndFieldCounts) {
  // The 128 cases show how the room state is cut out: the first two fields are left off and the
  // rest is passed on unchanged. With 11 fields the text ends in f10 and 0x02. With 10 there is no
  // f10, so f9 is closed with 0x01 and a lone 0x02 stands for the empty last sub-list. With 9
  // nothing is passed on.
  struct Case {
    const char* name;
    bool inRoom;
    std::string packet;
    std::vector<std::string> effects;
  } cases[] = {
      {"55 with one field changes nothing", false, Packet(55, {"kim"}), {}},
      {"55 entered", false, Packet(55, {"kim", "12"}),
       {"Entered 12 kim", "LobbyRefreshUser kim", "LobbyRoomUpdated 12", "OnlineUsersUpdateUser kim"}},
      {"56 left", false, Packet(56, {"kim", "12"}),
       {"Left 12 kim", "LobbyRefreshUser kim", "LobbyRoomUpdated 12", "OnlineUsersUpdateUser kim"}},
      {"128 with 9 fields: nothing", true, WithLength(PacketOf(128, Fields(9))), {}},
      {"128 with 10 fields: the last sub-list empty", true, WithLength(PacketOf(128, Fields(10))),
       {"RoomState f2\x01" "f3\x01" "f4\x01" "f5\x01" "f6\x01" "f7\x01" "f8\x01" "f9\x01\x02"}},
      {"128 with 11 fields", true, WithLength(PacketOf(128, Fields(11))),
       {"RoomState f2\x01" "f3\x01" "f4\x01" "f5\x01" "f6\x01" "f7\x01" "f8\x01" "f9\x01" "f10\x02"}},
      {"73 size code 9, rate 0", true, Packet(73, {"x", "12", "0", "9"}),
       {"ShowProgress Applying changes. Please wait...", "RestartCapture 160x120", "SetFrameRate 5", "CloseProgress"}},
      {"73 for another room", true, Packet(73, {"x", "13", "5", "2"}), {}},
      {"671 kind 10 outside the room", false, Packet(671, {"kim", "10", "12"}), {}},
      {"671 kind 10 in the room, presenter", true, Packet(671, {"kim", "10", "12"}), {"RoomShowEntryRequest kim"}},
      {"671 other kind: notice", false, Packet(671, {"kim", "3", "hello"}), {"ShowNotify kim hello 2 60000"}},
      {"31 with an empty id", true, Packet(31, {""}), {}},
      {"31 signed out in the room", true, Packet(31, {"kim"}),
       {"Left 12 kim", "RoomRemoveMobileUser kim", "LobbyRemoveUser kim", "OnlineUsersRemoveUser kim"}},
      {"33 alias", true, Packet(33, {"kim", "Kimmy"}),
       {"RoomUpdateAlias kim Kimmy", "OnlineUsersUpdateUser kim", "LobbyUpdateUserAlias kim"}},
      {"323 grant", false, Packet(323, {"x", "5012", "kim"}), {"AddSpeaker 5012 kim"}},
      {"325 outside the room: nothing", false, Packet(325, {"x", "12"}), {}},
      {"411 with 16 fields: nothing", true, WithLength(PacketOf(411, Fields(16))), {}},
      {"61 user message", false, Packet(61, {"a", "b"}), {"user message a\x01" "b\x02"}},
      {"65 group changed", false, Packet(65, {"x", "3", "1"}), {"LobbyRoomListChanged 3"}},
      {"798 without a reload", false, Packet(798, {"x", "y", "4"}), {"LobbyRoomListChanged 4"}},
      {"999 is ignored", true, Packet(999, {"a", "b", "c"}), {}},
  };
  // The right is held for the whole table, so the 671 case outside the room shows that the right
  // alone is not enough for an entry request.
  targets.presenter = true;
  for (const Case& c : cases) {
    Clear();
    // Each request gets the default reply, status 2 with an empty body, so a handler that asks the
    // server goes on without data.
    link.answer = [](int, const std::string&) { return ScriptedLink::Reply{}; };
    // Clear keeps the link's requests from earlier cases, so only those sent after this point
    // belong to the current case.
    const std::size_t requestsBefore = link.Sent().size();
    controller.inRoom = c.inRoom;
    // Room 12 is the room most packets of the table name; the 73 packet for room 13 must therefore
    // change nothing.
    controller.room = 12;
    Dispatch(c.packet);
    // The lists are joined by recorder: controller, targets, user messages, requests. Order is
    // checked within one recorder but not between two, so an expected list has to follow this
    // grouping and not the time of the calls.
    std::vector<std::string> effects = controller.calls;
    effects.insert(effects.end(), targets.calls.begin(), targets.calls.end());
    for (const auto& message : channel.userMessages) effects.push_back("user message " + message);
    const auto sent = link.Sent();
    for (std::size_t i = requestsBefore; i < sent.size(); ++i) effects.push_back("request " + std::to_string(sent[i].first));
    EXPECT_EQ(effects, c.effects) << c.name;
  }
  // The cases share one directory, so their order matters: the 31 case removes kim, and the cases
  // after it, the alias change 33 included, run without that record and must not bring it back.
  EXPECT_FALSE(TheUserDirectory().Contains("kim")) << "31 removed the user from the directory";
}

TEST_F(PushDispatcherTest, APacketAnnouncingMoreThanArrivedIsDropped) {
  std::string packet = Packet(55, {"kim", "12"});
  ServerPacketHeader header;
  std::memcpy(&header, packet.data(), sizeof(header));
  // The body "kim", 0x01, "12", 0x02 is 7 bytes long, so the header now announces 107 while only 7
  // follow.
  header.length = static_cast<std::uint16_t>(header.length + 100);
  std::memcpy(packet.data(), &header, sizeof(header));
  Dispatch(packet);
  EXPECT_TRUE(controller.calls.empty());
  EXPECT_TRUE(link.Sent().empty());
  // Bytes beyond the header's length are not read either.
  Dispatch(Packet(55, {"kim", "12"}) + "garbage");
  // A single entry shows both halves: the first packet left nothing behind, and the 7 extra bytes
  // of the second did not become part of the room number or a further field.
  EXPECT_EQ(controller.calls, std::vector<std::string>{"Entered 12 kim"});
}

TEST_F(PushDispatcherTest, SignInReplacesTheDirectoryRecordFromRequest228) {
  // Only request 228 gets a record in its reply; other commands get status 2 with an empty body.
  link.answer = [](int command, const std::string&) {
    ScriptedLink::Reply reply;
    if (command == 228) reply.body = session_test::Record({"lee", "Lee", "x"});
    return reply;
  };
  Dispatch(Packet(30, {"lee"}));
  EXPECT_TRUE(TheUserDirectory().Contains("lee"));
  EXPECT_EQ(targets.calls, (std::vector<std::string>{"OnlineUsersUpdateUser lee", "LobbyAddUser lee"}));
  // A failed 228 leaves the directory but the lobby still adds the user.
  targets.calls.clear();
  link.answer = [](int, const std::string&) { return ScriptedLink::Reply{.status = 3, .body = {}}; };
  Dispatch(Packet(30, {"park"}));
  EXPECT_FALSE(TheUserDirectory().Contains("park"));
  // Compared with the successful case, the online users call is missing: it comes only when the
  // record arrived.
  EXPECT_EQ(targets.calls, std::vector<std::string>{"LobbyAddUser park"});
}

// Both commands end the session by posting WM_SESSION_END to the startup window. The information
// box comes with it unless the login kind is 6669, where the 85 case expects the message without a
// box.
TEST_F(PushDispatcherTest, TakeOverAndAdministratorEndTheSession) {
  struct Case {
    int command;
    int loginKind;
    const char* box;  // nullptr: no box
  } cases[] = {
      {85, 0, "It was logged in from other computer with your User ID."},
      {242, 0, "You have been this connected from server by administrator."},
      {85, 6669, nullptr},
  };
  // Installed before the manager is created and, being declared first, destroyed after it, so the
  // manager finds an engine table from its creation to its end.
  RecordingEngines engines;
  InterfaceManager manager;
  ASSERT_TRUE(manager.Create(&startup));
  for (const Case& c : cases) {
    TheServerOptions().Top[1] = c.loginKind;
    // The startup window is shared by the cases, so its list is emptied to let the count of one
    // below speak for this case alone.
    startup.posted.clear();
    plat::test::MessageBoxScript boxes;
    if (c.box) boxes.Expect(c.box, IDOK);
    Dispatch(Packet(c.command, {}));
    // This has to be an assertion that stops the test, since the next lines read the first
    // element.
    ASSERT_EQ(startup.posted.size(), 1u) << c.command;
    EXPECT_EQ(startup.posted[0].first, WM_SESSION_END);
    EXPECT_EQ(startup.posted[0].second, 0);
    if (c.box) {
      ASSERT_EQ(boxes.Boxes().size(), 1u);
      EXPECT_EQ(boxes.Boxes()[0].icon, static_cast<UINT>(MB_ICONINFORMATION));
    }
  }
}

TEST_F(PushDispatcherTest, StudioCommandsHoldTheConferenceLock) {
  controller.inRoom = true;
  controller.room = 12;
  bool heldDuringScenario = false;
  // Runs on the dispatching thread from inside RoomStartScenario. If another thread cannot get the
  // lock at that moment, the dispatcher is holding it around the handler.
  targets.onScenario = [&] { heldDuringScenario = !controller.LockFreeForOthers(); };
  // The room number is the second field and the title the fourth; the room must be the
  // controller's room 12.
  Dispatch(Packet(772, {"x", "12", "y", "Title", "a", "b", "c", "d"}));
  EXPECT_EQ(targets.calls, std::vector<std::string>{"RoomStartScenario Title"});
  EXPECT_TRUE(heldDuringScenario);
  EXPECT_TRUE(controller.LockFreeForOthers()) << "released after the handler";
  Dispatch(Packet(780, {"x", "y", "12", "7"}));
  // The list covers the whole test so far, so it also shows that the 772 packet sent no request
  // and that 780 sent exactly one.
  EXPECT_EQ(link.Commands(), std::vector<int>{778});
  // For 782 only the lock is checked: it must be free again after the dispatch.
  Dispatch(Packet(782, {"a", "b", "c", "d", "e"}));
  EXPECT_TRUE(controller.LockFreeForOthers());
}

}  // namespace
