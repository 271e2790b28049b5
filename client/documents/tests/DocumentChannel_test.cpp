// The document channel with a fake host: packets from both callbacks applied
// in order on the window thread, the steps of a received packet, the packets
// and senders that are dropped, the 200 ms web tick, and the stop.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "DocumentChannel.h"
#include "DocumentTestSupport.h"
#include "FakeDocumentRoom.h"
#include "plat/clock.h"
#include "plat/kernel.h"
#include "plat/testdriver.h"

namespace {

using docs_test::Packet;

// Turns each call of the channel into a short text, so a test can compare the whole course of a
// packet, its order included. It keeps the scroll position, but no page, zoom or mode.
class FakeHost : public DocumentChannelHost {
 public:
  std::vector<std::string> events;
  // Setting it to 0 makes every page fail to show.
  int showResult = 1;
  int scrollX = 0, scrollY = 0;
  // Taken when the host is built, on the thread of the test, which is also the one that pumps.
  // Note compares against it, and one call from another thread sets offThread for good.
  DWORD thread = GetCurrentThreadId();
  bool offThread = false;

  void Note(std::string event) {
    if (GetCurrentThreadId() != thread) offThread = true;
    events.push_back(std::move(event));
  }
  int ShowPageByName(const std::string& name) override {
    Note("show " + name);
    return showResult;
  }
  void ApplyReceivedZoom(int zoom) override { Note("zoom " + std::to_string(zoom)); }
  bool GetViewScroll(int& x, int& y) override {
    x = scrollX, y = scrollY;
    return true;
  }
  // The new position is stored so that GetViewScroll reports it to the channel at the next packet,
  // as a real view would.
  void ScrollView(int x, int y) override {
    scrollX = x, scrollY = y;
    Note("scroll " + std::to_string(x) + "," + std::to_string(y));
  }
  void RemoveContent(const std::string& name, int flag) override { Note("remove " + name + " " + std::to_string(flag)); }
  // As the page view: drawing commands only, the rest is ignored.
  void ApplyDocumentPacket(const DocumentPacketView& packet) override {
    if ((packet.command >= kDocMark && packet.command <= kDocEraseRect) || packet.command == kDocPicture)
      Note("apply " + std::to_string(packet.command));
  }
  void ChangeConferenceMode(int mode) override { Note("mode " + std::to_string(mode)); }
  void OpenWebAddress(const std::string& address) override { Note("web " + address); }
  void ScrollWebPage(int x, int y) override { Note("webscroll " + std::to_string(x) + "," + std::to_string(y)); }
  void SyncWebScroll() override { Note("sync"); }
};

// "ann" is participant and lecturer, "ben" only participant, so the two stand for a sender with
// rights and one without. The tests send through the channel's static callbacks, as the two
// libraries do, and read the outcome from the host.
class DocumentChannelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    room_.participants.Add("ann");
    room_.lecturers.Add("ann");
    room_.participants.Add("ben");
    ASSERT_EQ(channel_.StartDocumentChannel(), 1);
  }
  void TearDown() override { channel_.StopDocumentChannel(); }

  void Relay(const std::string& sender, const std::vector<unsigned char>& packet) {
    DocumentChannel::RelayDocCallback(sender.c_str(), packet.data(), static_cast<int>(packet.size()));
  }
  // Packs the packet as the server would deliver it: header, relay body, then the document packet.
  // The structure is freed on return, so nothing may still refer to it when Settle pumps later.
  void Server(int command, const std::string& sender, const std::vector<unsigned char>& packet, int kind = 10) {
    auto server = std::make_unique<ServerPacket>();
    std::memset(server.get(), 0, sizeof *server);
    auto* body = reinterpret_cast<DocumentRelayBody*>(server->body);
    const int size = WriteDocumentRelayBody(*body, sender, packet.data(), static_cast<int>(packet.size()));
    // Written after the body is filled in, so that the caller's value is the one that stands.
    body->kind = static_cast<std::uint32_t>(kind);
    server->header.command = static_cast<std::uint16_t>(command);
    // The header's length counts the body alone, while the callback gets the header's size added
    // to it.
    server->header.length = static_cast<std::uint16_t>(size);
    DocumentChannel::ServerDocCallback(server.get(), kServerPacketHeaderSize + size);
  }
  // Pumps until the host saw `count` events in all, then a little more: a
  // marker packet (22 from the lecturer on "Marker") shows that nothing else
  // was still coming.
  std::vector<std::string> Settle() {
    // This works because packets are applied in arrival order: once the marker's page is shown,
    // all packets sent earlier have been applied or dropped. No waiting time is needed to prove
    // that something did not happen.
    Relay("ann", Packet("Marker", kDocPageShown, nullptr, 0));
    EXPECT_TRUE(plat::test::PumpUntil([&] {
      for (const std::string& e : host_.events)
        if (e == "show Marker") return true;
      return false;
    }));
    std::vector<std::string> seen;
    for (const std::string& e : host_.events) {
      if (e == "show Marker") break;
      seen.push_back(e);
    }
    // Also throws away what the marker itself caused after its page was shown, such as its zoom,
    // so a test may call Settle again.
    host_.events.clear();
    return seen;
  }

  docs_test::FakeDocumentRoom room_;
  FakeHost host_;
  PageList pages_;
  // Declared last because it holds references to the three members above; it is built after them
  // and destroyed before them.
  DocumentChannel channel_{room_, host_, pages_};
};

using Events = std::vector<std::string>;

TEST_F(DocumentChannelTest, BothRoadsAreAppliedInArrivalOrderOnTheWindowThread) {
  const auto eraser = docs_test::Bytes(DocEraserRecord{1, 2, 9});
  Relay("ben", Packet("Whiteboard", kDocEraser, eraser.data(), 12));
  // The zoom stands in the packet's own page data as well as in its record, and it shows up as
  // "zoom 150" in the page step.
  Server(208, "ann", Packet("Whiteboard", kDocZoom, docs_test::Bytes(std::int32_t{150}).data(), 4, 150));
  Server(158, "ann", Packet("Whiteboard", kDocContentRemoved, docs_test::Removal(1, "Report").data(), 10));
  // "BEN" is accepted as the participant "ben", so ids are compared without regard to case.
  Relay("BEN", Packet("Whiteboard", kDocLine, docs_test::Bytes(DocShapeRecord{}).data(), 24));
  // Each of the four packets first shows its page and sets its zoom, then does its own work. The
  // zoom packet has no third event, since this host notes drawing commands only.
  EXPECT_EQ(Settle(), (Events{"show Whiteboard", "zoom 100", "apply 17", "show Whiteboard", "zoom 150",
                              "show Whiteboard", "zoom 100", "remove Report 1", "show Whiteboard", "zoom 100",
                              "apply 12"}));
  EXPECT_FALSE(host_.offThread);
}

TEST_F(DocumentChannelTest, APageShownChangesPageZoomAndScrollOnly) {
  // The last three numbers are the zoom and the two scroll positions that the packet carries for
  // its page.
  Relay("ann", Packet("page-2.jpg", kDocPageShown, nullptr, 0, 200, 30, 40));
  EXPECT_EQ(Settle(), (Events{"show page-2.jpg", "zoom 200", "scroll 30,40"}));  // nothing drawn
}

TEST_F(DocumentChannelTest, AZoomOutOfRangeIsLeftButTheScrollTaken) {
  for (int zoom : {0, 500}) {
    // The position is 500 in the first round and 1000 in the second, so each round has to scroll
    // to a place of its own.
    Relay("ann", Packet("Whiteboard", kDocPageShown, nullptr, 0, zoom, 0, 500 + zoom));
    EXPECT_EQ(Settle(), (Events{"show Whiteboard", "scroll 0," + std::to_string(500 + zoom)})) << zoom;
  }
}

TEST_F(DocumentChannelTest, APageThatCannotBeShownDropsThePacket) {
  host_.showResult = 0;
  // Both packets would act on a page that could be shown; here each ends after the attempt, with
  // neither a removal nor a drawing.
  Server(208, "ann", Packet("gone.jpg", kDocContentRemoved, docs_test::Removal(0, "gone.jpg").data(), 12));
  Relay("ann", Packet("Whiteboard", kDocLine, docs_test::Bytes(DocShapeRecord{}).data(), 24));
  EXPECT_TRUE(plat::test::PumpUntil([&] { return host_.events.size() >= 2; }));
  EXPECT_EQ(host_.events, (Events{"show gone.jpg", "show Whiteboard"}));
}

TEST_F(DocumentChannelTest, Edition114WithoutThePresenterRightDropsEverything) {
  room_.siteCode = 114;
  Relay("ann", Packet("Whiteboard", kDocPageShown, nullptr, 0));
  // The right must not be given before the first packet was judged, or that packet would be let
  // through. The room counts the reads of siteCode, which tells when this has happened.
  ASSERT_TRUE(plat::test::PumpUntil([&] { return room_.siteCodeReads > 0; }));  // that packet was judged
  // The right that matters is that of the own user "me", not of the sender. It also lets the
  // marker of Settle pass.
  room_.presenters.Add("me");
  EXPECT_EQ(Settle(), Events{});
}

TEST_F(DocumentChannelTest, WebAddressesSwitchTheModeAndOnlyLongOnesNavigate) {
  const std::string shortOne = "ab", longOne = "http://127.0.0.1/page";
  Server(208, "ann", Packet("Whiteboard", kDocWebAddress, shortOne.data(), 2));
  // The two letters switch the mode but open no address, and no page is shown for a web packet.
  EXPECT_EQ(Settle(), (Events{"mode 102"}));
  // The fake host only notes the change of mode, so the test sets it by hand. The next address
  // then causes no second "mode 102".
  room_.conferenceMode = 102;
  Server(208, "ann", Packet("Whiteboard", kDocWebAddress, longOne.data(), static_cast<int>(longOne.size())));
  // Scrolling the web page needs more than being a participant, so "ben" is made lecturer first.
  room_.lecturers.Add("ben");
  Relay("ben", Packet("Whiteboard", kDocWebScroll, docs_test::Bytes(DocPoint{0, 70}).data(), 8));
  EXPECT_EQ(Settle(), (Events{"web " + longOne, "webscroll 0,70"}));
}

TEST_F(DocumentChannelTest, SendersThatMayNotSendAreRefused) {
  const auto line = docs_test::Bytes(DocShapeRecord{});
  Relay("eve", Packet("Whiteboard", kDocLine, line.data(), 24));      // a stranger
  Relay("me", Packet("Whiteboard", kDocLine, line.data(), 24));       // my own id
  Relay("ME", Packet("Whiteboard", kDocPageShown, nullptr, 0));       // in other letters
  Server(208, "ben", Packet("Whiteboard", kDocZoom, docs_test::Bytes(std::int32_t{50}).data(), 4));  // no right
  Server(208, "ben", Packet("Whiteboard", kDocWebAddress, "http://x/", 9));
  Relay("ben", Packet("Whiteboard", kDocLine, line.data(), 24));      // a participant draws
  // Of six packets one is left: "ben" may draw as a participant, but his zoom and web address are
  // refused. The own id is refused in either spelling.
  EXPECT_EQ(Settle(), (Events{"show Whiteboard", "zoom 100", "apply 12"}));
}

TEST_F(DocumentChannelTest, MalformedPacketsAreDropped) {
  const auto line = docs_test::Bytes(DocShapeRecord{});
  // A line record takes 24 bytes; this packet declares and carries only 23.
  std::vector<unsigned char> shortLine = Packet("Whiteboard", kDocLine, line.data(), 23);
  Relay("ann", shortLine);
  std::vector<unsigned char> beyond = Packet("Whiteboard", kDocLine, line.data(), 24);
  // Here the declared size of 24 is right, but the last three bytes are cut off, so the record
  // runs past the end of the packet.
  beyond.resize(beyond.size() - 3);
  Relay("ann", beyond);
  std::vector<unsigned char> big(38401, 0);
  std::memcpy(big.data(), "Whiteboard", 10);
  Relay("ann", big);
  Relay(std::string(32, 'a'), Packet("Whiteboard", kDocLine, line.data(), 24));
  // The sender is entitled and the packet well formed, so the page name with its step to a parent
  // folder is what has to be refused.
  Relay("ann", Packet("..\\x", kDocPageShown, nullptr, 0));
  Server(208, "ann", Packet("Whiteboard", kDocLine, line.data(), 24), 11);  // kind byte not 10
  // A body whose length field runs past the body.
  std::vector<unsigned char> packet = Packet("Whiteboard", kDocLine, line.data(), 24);
  auto server = std::make_unique<ServerPacket>();
  std::memset(server.get(), 0, sizeof *server);
  auto* body = reinterpret_cast<DocumentRelayBody*>(server->body);
  const int size = WriteDocumentRelayBody(*body, "ann", packet.data(), static_cast<int>(packet.size()));
  // Only the inner length is raised; the header's length still gives the true size. The channel
  // has to compare the two before it reads the packet.
  body->length += 10;
  server->header.command = 208;
  server->header.length = static_cast<std::uint16_t>(size);
  DocumentChannel::ServerDocCallback(server.get(), kServerPacketHeaderSize + size);
  EXPECT_EQ(Settle(), Events{});
}

TEST(DocumentChannelClock, TheWebTickComesEvery200MsInMode102ForAnEntitledUser) {
  plat::ManualClock clock;
  // Set before the channel exists, so its worker waits on this clock from the start, and taken
  // away only after the inner block has destroyed the channel.
  plat::SetClock(&clock);
  {
    docs_test::FakeDocumentRoom room;
    FakeHost host;
    PageList pages;
    DocumentChannel channel(room, host, pages);
    ASSERT_EQ(channel.StartDocumentChannel(), 1);
    // The worker must already be waiting when the clock moves, otherwise the step of 200 ms could
    // come before its wait began. The second loop shows that it has dealt with the tick and waits
    // again.
    auto tick = [&] {
      while (plat::ManualTimedWaitCount() == 0) std::this_thread::yield();
      clock.Advance(200);
      // The worker posts the tick, then waits again.
      while (plat::ManualTimedWaitCount() == 0) std::this_thread::yield();
      // The condition is never true, so this pumps for the full 50 ms of real time and gives a
      // posted tick the chance to reach the host.
      plat::test::PumpUntil([] { return false; }, 50);
    };
    room.selfLecturer = true;
    room.conferenceMode = 101;
    tick();
    EXPECT_TRUE(host.events.empty());
    room.conferenceMode = 102;
    tick();
    EXPECT_EQ(host.events, Events{"sync"});
    // The mode is still 102, so the missing second "sync" is due to the lost right alone.
    room.selfLecturer = false;
    tick();
    EXPECT_EQ(host.events, Events{"sync"});
    channel.StopDocumentChannel();
  }
  plat::SetClock(nullptr);
}

// Twenty rounds, as the outcome depends on how far the worker has got when the stop comes.
TEST(DocumentChannelStop, StopReturnsAtOnceWithPacketsQueuedOrAHandOffPending) {
  for (int round = 0; round < 20; ++round) {
    docs_test::FakeDocumentRoom room;
    room.participants.Add("ann");
    FakeHost host;
    PageList pages;
    DocumentChannel channel(room, host, pages);
    ASSERT_EQ(channel.StartDocumentChannel(), 1);
    const auto packet = Packet("Whiteboard", kDocPageShown, nullptr, 0);
    // Nothing pumps in this test, so whatever the worker hands to the window thread stays pending.
    // A stop that waited for it on this same thread would never return.
    for (int i = 0; i < 3; ++i) DocumentChannel::RelayDocCallback("ann", packet.data(), static_cast<int>(packet.size()));
    // In odd rounds the worker is offered time to take a packet first; in even rounds the stop
    // follows at once, with the packets probably still queued.
    if (round % 2) std::this_thread::yield();
    const auto start = std::chrono::steady_clock::now();
    channel.StopDocumentChannel();
    // Two seconds is no measure of speed, just a bound that tells a prompt stop from one that
    // hangs.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(DocumentChannel::RelayDocCallback("ann", packet.data(), static_cast<int>(packet.size())), 0)
        << "no channel, nothing taken";
  }
}

}  // namespace
