/*
 * Keeps the open transfer dialogs in two lists, one per side, each behind its own lock, and hands
 * a relay packet to the dialog whose offer id and peer both match. The packet's code picks the
 * list. Dialogs may be added and removed while another thread routes, so Route uses an endpoint
 * only while it holds that list's lock.
 */
#include "FileOfferRouter.h"

#include <algorithm>

#include "Log.h"
#include "plat/text.h"

void FileOfferRouter::Add(Side side, FileOfferEndpoint* endpoint) {
  List& list = ListOf(side);
  std::lock_guard lock(list.mutex);
  list.endpoints.push_back(endpoint);
}

bool FileOfferRouter::Remove(Side side, FileOfferEndpoint* endpoint) {
  List& list = ListOf(side);
  std::lock_guard lock(list.mutex);
  // True tells the caller that this call took the endpoint out, so of two attempts only one goes
  // on to delete it.
  return std::erase(list.endpoints, endpoint) > 0;
}

bool FileOfferRouter::Contains(Side side, const FileOfferEndpoint* endpoint) const {
  const List& list = ListOf(side);
  std::lock_guard lock(list.mutex);
  return std::find(list.endpoints.begin(), list.endpoints.end(), endpoint) != list.endpoints.end();
}

std::vector<FileOfferEndpoint*> FileOfferRouter::Endpoints(Side side) const {
  const List& list = ListOf(side);
  std::lock_guard lock(list.mutex);
  return list.endpoints;
}

FileOfferRouter::Outcome FileOfferRouter::Route(const char* relaySender, const void* data, int length,
                                                const Reply& reply) {
  if (length < 0) return Outcome::kDropped;
  const auto packet = ReadFileOfferPacket(data, static_cast<std::size_t>(length));
  if (!packet) return Outcome::kDropped;
  const std::string sender = relaySender ? relaySender : "";
  const Side side = IsForSendDialog(packet->code) ? Side::kSend : Side::kReceive;
  bool listed = false;
  {
    List& list = ListOf(side);
    std::lock_guard lock(list.mutex);
    for (FileOfferEndpoint* endpoint : list.endpoints) {
      if (endpoint->OfferId() != packet->offerId) continue;
      listed = true;
      if (!plat::EqualsNoCase(endpoint->PeerId(), sender)) continue;
      // Delivered under the list lock, so Remove waits until it returns; an endpoint that called
      // back into this list here would deadlock.
      endpoint->DeliverOfferPacket(*packet);
      return Outcome::kHandedOver;
    }
  }
  if (listed) {
    WriteLog("File offer %u: code %d from %s dropped: not the peer of the offer", packet->offerId, packet->code,
             sender.c_str());
    return Outcome::kDropped;
  }
  if (side == Side::kReceive && reply) {
    reply(packet->offerId, kOfferRefused);
    return Outcome::kRefused;
  }
  return Outcome::kDropped;
}
