// The events the controller passes on to the room window, with the room's
// own checks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConferenceController.h"
#include "ConferenceRoomState.h"
#include "SessionTestSupport.h"
#include "UserMessageServices.h"

namespace {

using session_test::Record;

// Calls the controller's forwarding methods and checks which of them reach the room window's
// services. Window registers itself as those services for as long as it lives and writes down what
// arrives, while WindowController decides whether a room window is reported. The test runs the
// calls with the window present, then clears inRoom and expects the same calls to be dropped.
class Window : public UserMessageServices {
 public:
  Window() { SetUserMessageServices(this); }
  ~Window() override { SetUserMessageServices(nullptr); }
  void RoomMainVideoUserChanged(const char* from, const char* to) override {
    calls.push_back(std::string("main video ") + from + " -> " + to);
  }
  void RoomAssignScreenUser(int screen, const char* from, const char* to) override {
    calls.push_back("screen " + std::to_string(screen) + " " + from + " -> " + to);
  }
  int RoomCountUnconnectedPanes() override { return unconnected; }
  bool RoomGetFirstRemoteParticipant(std::string& id) override {
    id = "ann";
    return true;
  }
  std::vector<std::string> calls;
  int unconnected = 1;
};

class WindowController : public session_test::FakeController {
 public:
  bool HasRoomWindow() const override { return inRoom; }
  bool inRoom = true;
};

TEST(RoomForwarders, PassedOnOnlyWhileTheWindowExistsAndTheRoomAllows) {
  session_test::SettingsScope settings("me", 52);
  TheRoomState().Reset();
  TheRoomState().InitNewRoom(7, "pat", 0, 1);
  WindowController controller;
  Window window;
  // Puts ann in the participant list. That is why the change to ann is passed on below and the one
  // to zed is not.
  const std::string record = Record({"ann", "N", "ann", "N", "Y", "N", "N", "N", "", "", "Student", "", "0", "", "", "0", "t"});
  controller.Participants().AddRecord(record.data(), static_cast<int>(record.size()));

  controller.OnMainVideoUserChanged("pat", "zed");
  controller.OnMainVideoUserChanged("pat", "ann");
  controller.AssignScreenUser(3, "a", "b");
  controller.AssignScreenUser(2, "a", "b");
  EXPECT_EQ(window.calls, (std::vector<std::string>{"main video pat -> ann", "screen 2 a -> b"}))
      << "a user not listed and a third screen are not passed on";

  struct Case {
    int site;
    const char* user;
    bool expected;
  };
  for (const Case& c : {Case{52, "me", true}, Case{113, "pat", false}, Case{113, "me", true}, Case{114, "me", false},
                        Case{114, "pat", true}}) {
    TheSettings().SetSiteCode(c.site);
    EXPECT_EQ(controller.HasUnconnectedPanes(c.user), c.expected) << c.site << " " << c.user;
  }
  std::string first;
  EXPECT_TRUE(controller.GetFirstRemoteParticipant(first));
  EXPECT_EQ(first, "ann");

  // first still holds "ann" from the call above, so the empty string expected below shows that the
  // refused call clears its output.
  controller.inRoom = false;
  window.calls.clear();
  controller.OnMainVideoUserChanged("pat", "ann");
  EXPECT_FALSE(controller.HasUnconnectedPanes("me"));
  EXPECT_FALSE(controller.GetFirstRemoteParticipant(first));
  EXPECT_EQ(first, "");
  EXPECT_EQ(controller.ShowRoomWindow(SW_SHOW), 1);
  EXPECT_TRUE(window.calls.empty());
  // The room state outlives the test, so pat's room is cleared from it.
  TheRoomState().Reset();
}

}  // namespace
