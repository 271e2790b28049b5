/*
 * Checks how FileOfferRouter matches an incoming packet to a transfer dialog by code, offer id and
 * relay sender. The tests register RecordingEndpoint objects as dialogs, pass built packets to
 * Route, and compare the returned outcome, the codes that reached the endpoint and the answers
 * gathered in Replies. Malformed packets and removed dialogs are covered as well.
 */
#include "FileOfferRouter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class RecordingEndpoint : public FileOfferEndpoint {
 public:
  RecordingEndpoint(std::uint32_t offerId, std::string peer) : offerId_(offerId), peer_(std::move(peer)) {}
  std::uint32_t OfferId() const override { return offerId_; }
  const std::string& PeerId() const override { return peer_; }
  void DeliverOfferPacket(const FileOfferView& packet) override { codes.push_back(packet.code); }
  std::vector<int> codes;

 private:
  std::uint32_t offerId_;
  std::string peer_;
};

struct Replies {
  std::vector<std::pair<std::uint32_t, int>> sent;
  FileOfferRouter::Reply Fn() {
    // The callback holds this object's address, so the Replies must outlive it and stay in place.
    return [this](std::uint32_t offerId, int code) { sent.emplace_back(offerId, code); };
  }
};

using Outcome = FileOfferRouter::Outcome;
using Side = FileOfferRouter::Side;

// Even codes look for a send dialog and odd ones for a receive dialog. Only an odd code without
// its dialog is answered with 108. As 108 is itself even, a refusal draws no refusal back.
TEST(FileOfferRouter, RoutesByParityOfferIdAndRelaySender) {
  enum Dialog { kNone, kSend, kReceive };
  struct Row {
    const char* name;
    int code;
    Dialog dialog;        // which dialog of offer 5 with peer "Bob" exists
    const char* sender;   // the relay's sender of the packet
    Outcome outcome;
    bool refused;         // one 108 answer
  } rows[] = {
      // name                                  code  dialog    sender   outcome               108
      {"even, send dialog, its target", 102, kSend, "Bob", Outcome::kHandedOver, false},
      {"even, target in other letter case", 108, kSend, "bOB", Outcome::kHandedOver, false},
      {"even, send dialog, a third member", 108, kSend, "Carol", Outcome::kDropped, false},
      {"even, no dialog", 108, kNone, "Bob", Outcome::kDropped, false},
      {"even, only a receive dialog", 100, kReceive, "Bob", Outcome::kDropped, false},
      {"odd, receive dialog, its sender", 105, kReceive, "Bob", Outcome::kHandedOver, false},
      {"odd, receive dialog, a third member", 109, kReceive, "Carol", Outcome::kDropped, false},
      {"odd, no dialog", 105, kNone, "Bob", Outcome::kRefused, true},
      {"odd, only a send dialog", 103, kSend, "Bob", Outcome::kRefused, true},
  };
  for (const Row& row : rows) {
    FileOfferRouter router;
    // Always built but registered only as the row says, so the rows without a dialog can still
    // check that it received nothing.
    RecordingEndpoint dialog(5, "Bob");
    if (row.dialog == kSend) router.Add(Side::kSend, &dialog);
    if (row.dialog == kReceive) router.Add(Side::kReceive, &dialog);
    Replies replies;
    // The packet names "Bob" as its sender in every row, while Route is told row.sender. The Carol
    // rows therefore show that the relay's sender decides, not the name inside the packet.
    const auto packet = BuildFileOfferPacket("Bob", row.code, 5);
    EXPECT_EQ(router.Route(row.sender, packet.data(), static_cast<int>(packet.size()), replies.Fn()), row.outcome)
        << row.name;
    EXPECT_EQ(dialog.codes.size(), row.outcome == Outcome::kHandedOver ? 1u : 0u) << row.name;
    EXPECT_EQ(replies.sent.size(), row.refused ? 1u : 0u) << row.name;
    if (row.refused) {
      EXPECT_EQ(replies.sent[0], std::make_pair(5u, 108)) << row.name;
    }
  }
}

TEST(FileOfferRouter, OtherOffersAndMalformedPacketsReachNobody) {
  FileOfferRouter router;
  RecordingEndpoint first(5, "Bob"), second(6, "Dan");
  router.Add(Side::kSend, &first);
  router.Add(Side::kSend, &second);
  Replies replies;
  // The length is passed explicitly because the payload contains zero bytes.
  const auto toSecond = BuildFileOfferPacket("Dan", 102, 6, "\x40\0\0\0", 4);
  EXPECT_EQ(router.Route("Dan", toSecond.data(), static_cast<int>(toSecond.size()), replies.Fn()),
            Outcome::kHandedOver);
  EXPECT_TRUE(first.codes.empty());
  EXPECT_EQ(second.codes, (std::vector<int>{102}));

  // Short, over-long and unknown-code packets are dropped without an answer.
  auto cut = BuildFileOfferPacket("Dan", 103, 6);
  cut.pop_back();
  auto overlong = BuildFileOfferPacket("Dan", 103, 6);
  overlong[48] = 1;
  // Both 103 and 111 are odd and no receive dialog is registered, so a valid code in a well-formed
  // packet would be refused with 108. The empty reply list below shows that malformed packets are
  // dropped before that rule applies.
  const auto unknown = BuildFileOfferPacket("Dan", 111, 6);
  for (const auto& bad : {cut, overlong, unknown})
    EXPECT_EQ(router.Route("Dan", bad.data(), static_cast<int>(bad.size()), replies.Fn()), Outcome::kDropped);
  EXPECT_EQ(router.Route("Dan", nullptr, -1, replies.Fn()), Outcome::kDropped);
  EXPECT_TRUE(replies.sent.empty());

  // A removed dialog gets nothing more.
  EXPECT_TRUE(router.Remove(Side::kSend, &second));
  // A second removal reports false, as the dialog is no longer registered.
  EXPECT_FALSE(router.Remove(Side::kSend, &second));
  EXPECT_EQ(router.Route("Dan", toSecond.data(), static_cast<int>(toSecond.size()), replies.Fn()), Outcome::kDropped);
  // The one code is from the first delivery.
  EXPECT_EQ(second.codes.size(), 1u);
}

}  // namespace
