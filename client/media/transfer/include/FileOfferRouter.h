// The routing of relay channel 6: every member of the room receives every
// FileOfferPacket, and only the dialog of the offer may act on it.
//
// Rules:
// - Even codes go to the send dialog of the offer id, odd codes to the
//   receive dialog of the offer id; either is handed the packet only when
//   the relay's sender (checked by the relay server) is the dialog's peer,
//   letters compared without case. Anything else is dropped, except an odd
//   code for an offer with no receive dialog here, which is answered 108.
// - Each list has its own lock. A packet is handed over under its list's
//   lock, so a dialog removed from its list gets no packet after Remove.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "FileOfferPacket.h"

// A dialog that takes the packets of one offer.
class FileOfferEndpoint {
 public:
  virtual ~FileOfferEndpoint() = default;
  virtual std::uint32_t OfferId() const = 0;
  // The other side of the transfer: the target (send) or the sender (receive).
  virtual const std::string& PeerId() const = 0;
  // On the relay receive thread, under the list's lock: copy and post.
  virtual void DeliverOfferPacket(const FileOfferView& packet) = 0;
};

class FileOfferRouter {
 public:
  enum class Side { kSend, kReceive };
  enum class Outcome { kDropped, kHandedOver, kRefused };
  // Answers an offer: code 108 for an odd code that no dialog here expects.
  using Reply = std::function<void(std::uint32_t offerId, int code)>;

  void Add(Side side, FileOfferEndpoint* endpoint);
  // True when it was listed.
  bool Remove(Side side, FileOfferEndpoint* endpoint);
  bool Contains(Side side, const FileOfferEndpoint* endpoint) const;
  std::vector<FileOfferEndpoint*> Endpoints(Side side) const;

  Outcome Route(const char* relaySender, const void* data, int length, const Reply& reply);

 private:
  struct List {
    mutable std::mutex mutex;
    std::vector<FileOfferEndpoint*> endpoints;
  };
  List& ListOf(Side side) { return side == Side::kSend ? send_ : receive_; }
  const List& ListOf(Side side) const { return side == Side::kSend ? send_ : receive_; }

  List send_;
  List receive_;
};
