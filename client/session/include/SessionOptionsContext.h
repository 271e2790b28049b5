// The conference session's answers to the server options (ServerOptions.h):
// the questions go to the global ConferenceController (false, 0 or empty
// while none exists). The options hand their list B, the session's option
// table, to LoadOptionTable, which reads it into the extra lobby groups
// (RequestServerOptions installs this context).
#pragma once

#include "ServerOptions.h"

class SessionOptionsContext : public ServerOptionsContext {
 public:
  bool HasController() const override;
  bool HasRoomWindow() const override;
  int GetFreeSeatCount() const override;
  bool IsSelfLecturer() const override;
  bool IsGuest(const std::string& userId) const override;
  bool IsSupporter(const std::string& userId) const override;
  bool IsMonitor(const std::string& userId) const override;
  std::string GetRoomName() const override;
  bool IsSharedScreenRoom() const override;
  bool IsLargeRoomMode() const override;
  bool IsControlSite() const override;
  bool IsRoomPolicySite() const override;
  bool IsBridgeConnected(int bridge) const override;
  // extraGroups.ParseWith('^', '|', text).
  void LoadOptionTable(const std::string& text) override;
};

SessionOptionsContext& TheSessionOptionsContext();
