/*
 * Keeps the conference members in a fixed set of slots and turns their receive counters into rows
 * of text for the status window. The table locks itself on each public call; the row model has no
 * lock, so its users must provide one. Refresh links the two by looking up each row's id in the
 * table.
 */
#include "RelayMembers.h"

#include <strings.h>

#include <algorithm>

namespace relay {
namespace {

// Ids match without regard to case, so "Anna" and "anna" are one member.
bool SameId(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

}  // namespace

// Several packet types share a channel: 12, 41 and 71 all give 1. No type gives 5 or 6.
int TrafficChannelOfType(int type) {
  switch (type) {
    case 1: case 2: case 3: case 4: case 5: case 11: case 30: case 31: case 32: case 40: case 45: case 70:
      return 0;
    case 12: case 41: case 71:
      return 1;
    case 13: case 42: case 72:
      return 2;
    case 14: case 43: case 73:
      return 3;
    case 15: case 44: case 74:
      return 4;
    case 77: case 88: case 98:
      return 7;
    case 78: case 89: case 99:
      return 8;
    default:
      return -1;
  }
}

int CRelayMemberTable::IndexOf(const std::string& userId) const {
  for (int i = 0; i < kSlots; ++i)
    if (slots_[i].state == kInUse && SameId(slots_[i].userId, userId)) return i;
  return -1;
}

bool CRelayMemberTable::Add(const std::string& userId, const std::string& localAddress,
                            const std::string& natAddress, std::uint32_t natPort, std::uint32_t sameNat) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Freeing the old entry first means that replacing a member works even in a full table. The new
  // entry takes the first free slot, so a member from slot 5 moves to slot 2 if that is free, and
  // its counters restart at zero.
  if (const int present = IndexOf(userId); present >= 0) slots_[present] = RelayMember{};
  auto free = std::find_if(slots_.begin(), slots_.end(), [](const RelayMember& m) { return m.state != kInUse; });
  if (free == slots_.end()) return false;
  *free = RelayMember{};
  free->userId = userId;
  free->localAddress = localAddress;
  free->natAddress = natAddress;
  free->natPort = natPort;
  free->sameNat = sameNat;
  free->serverRelay = 1;
  free->state = kInUse;
  return true;
}

void CRelayMemberTable::Remove(const std::string& userId) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (const int i = IndexOf(userId); i >= 0) slots_[i] = RelayMember{};
}

void CRelayMemberTable::SetServerRelay(const std::string& userId) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (const int i = IndexOf(userId); i >= 0) slots_[i].serverRelay = 1;
}

void CRelayMemberTable::CountReceived(const std::string& userId, int channel) {
  if (!IsRelayChannel(channel)) return;
  std::lock_guard<std::mutex> lock(mutex_);
  if (const int i = IndexOf(userId); i >= 0) ++slots_[i].received[channel];
}

// Traffic on channels above 4 does not count, so a member heard only there still gives false.
bool CRelayMemberTable::IsReceived(const std::string& userId) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const int i = IndexOf(userId);
  if (i < 0) return false;
  for (int channel = 0; channel <= 4; ++channel)
    if (slots_[i].received[channel] > 0) return true;
  return false;
}

std::optional<RelayMember> CRelayMemberTable::Find(const std::string& userId) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const int i = IndexOf(userId);
  if (i < 0) return std::nullopt;
  // Returns a copy, which the caller can read without the lock but which does not follow later
  // changes.
  return slots_[i];
}

void CRelayMemberTable::ClearAll() {
  std::lock_guard<std::mutex> lock(mutex_);
  slots_.fill(RelayMember{});
}

void CRelayStatusModel::OnJoin(const std::string& ownId) {
  // Columns 1 to 5 hold channels 0 to 4, the layout Refresh relies on.
  sendRows.assign(1, {ownId, "0", "0", "0", "0", "0"});
  timerRunning = true;
}

void CRelayStatusModel::OnExit() {
  sendRows.clear();
  receiveRows.clear();
  timerRunning = false;
  visible = false;
}

void CRelayStatusModel::AddMember(const std::string& userId) {
  for (const auto& row : receiveRows)
    if (SameId(row[0], userId)) return;
  // Nine columns: id, five counters, address, port and kind of path. Refresh writes them by index,
  // so each row needs all nine.
  receiveRows.push_back({userId, "0", "0", "0", "0", "0", "0.0.0.0", "0", "Unknown"});
}

void CRelayStatusModel::RemoveMember(const std::string& userId) {
  auto row = std::find_if(receiveRows.begin(), receiveRows.end(),
                          [&](const std::vector<std::string>& r) { return SameId(r[0], userId); });
  if (row != receiveRows.end()) receiveRows.erase(row);
}

void CRelayStatusModel::Refresh(const std::array<std::uint32_t, kRelayChannelCount>& sent,
                                const CRelayMemberTable& table) {
  for (auto& row : sendRows)
    for (int channel = 0; channel <= 4; ++channel) row[1 + channel] = std::to_string(sent[channel]);
  for (auto& row : receiveRows) {
    // Find locks the table for one row at a time, so rows may show slightly different moments. A
    // caller holding the model's lock takes the table's lock second.
    const std::optional<RelayMember> member = table.Find(row[0]);
    // A row whose member has left the table stays, with the same values as a new row.
    if (!member) {
      for (int channel = 0; channel <= 4; ++channel) row[1 + channel] = "0";
      row[6] = "0.0.0.0";
      row[7] = "0";
      row[8] = "Unknown";
      continue;
    }
    for (int channel = 0; channel <= 4; ++channel) row[1 + channel] = std::to_string(member->received[channel]);
    if (member->serverRelay) {
      row[6] = member->natAddress;
      row[7] = std::to_string(member->natPort);
      row[8] = "Server Relay";
    } else {
      // A member behind the same NAT is shown with its local address, any other with its NAT
      // address; the port is the NAT port in both cases.
      row[6] = member->sameNat ? member->localAddress : member->natAddress;
      row[7] = std::to_string(member->natPort);
      row[8] = "P2P";
    }
  }
}

}  // namespace relay
