// The member table of the relay client, the traffic channel of each packet type
// and the model of the "Network Status" window.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "RelayChannel.h"

namespace relay {

// The channel a packet type is reported on to the traffic callback, or -1 for
// a type that is not reported.
int TrafficChannelOfType(int type);

struct RelayMember {
  std::array<std::uint32_t, kRelayChannelCount> received{};
  std::uint32_t state = 0;  // 0 free, 2 in use
  std::string userId;
  std::string localAddress;
  std::string natAddress;
  std::uint32_t natPort = 0;
  std::uint32_t sameNat = 0;
  std::uint32_t serverRelay = 0;
};

class CRelayMemberTable {
 public:
  static constexpr int kSlots = 42;
  static constexpr std::uint32_t kInUse = 2;

  // Adds or replaces a member (a present id is cleared first); false when every slot is taken.
  bool Add(const std::string& userId, const std::string& localAddress, const std::string& natAddress,
           std::uint32_t natPort, std::uint32_t sameNat);
  void Remove(const std::string& userId);
  void SetServerRelay(const std::string& userId);
  // Raises the receive counter of `channel` of the sender when it is in the table.
  void CountReceived(const std::string& userId, int channel);
  // True when anything arrived from the member on channels 0 to 4.
  bool IsReceived(const std::string& userId) const;
  std::optional<RelayMember> Find(const std::string& userId) const;
  void ClearAll();

 private:
  int IndexOf(const std::string& userId) const;  // caller holds the lock

  mutable std::mutex mutex_;
  std::array<RelayMember, kSlots> slots_{};
};

// The rows of the "Network Status" window: the Send list (one row: own id and
// the send counters of channels 0 to 4) and the Receive list (one row per member).
class CRelayStatusModel {
 public:
  static constexpr int kSendColumns = 6;
  static constexpr int kReceiveColumns = 9;

  void OnJoin(const std::string& ownId);
  void OnExit();
  // Appends a Receive row for the id unless it has one.
  void AddMember(const std::string& userId);
  void RemoveMember(const std::string& userId);
  // The 500 ms refresh: send counters and each Receive row from the table.
  void Refresh(const std::array<std::uint32_t, kRelayChannelCount>& sent, const CRelayMemberTable& table);

  bool visible = false;
  bool timerRunning = false;
  std::vector<std::vector<std::string>> sendRows;
  std::vector<std::vector<std::string>> receiveRows;
};

}  // namespace relay
