// The options the conference server returns for the edition right after the
// client connects (request 315), with the client's defaults and clamps.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "ServerOptionLayout.h"

class GlobalSettings;

// What the server options ask of the conference session and of the media
// subsystem. The session installs its own; without one there is no
// conference controller and every test answers false.
class ServerOptionsContext {
 public:
  virtual ~ServerOptionsContext() = default;
  // The ConferenceController exists.
  virtual bool HasController() const { return false; }
  // ConferenceController::HasRoomWindow.
  virtual bool HasRoomWindow() const { return false; }
  // ConferenceController::GetFreeSeatCount: the user count of the rules.
  virtual int GetFreeSeatCount() const { return 0; }
  // ConferenceController::IsSelfLecturer.
  virtual bool IsSelfLecturer() const { return false; }
  // ConferenceController::IsGuest, IsSupporter, IsMonitor.
  virtual bool IsGuest(const std::string& /*userId*/) const { return false; }
  virtual bool IsSupporter(const std::string& /*userId*/) const { return false; }
  virtual bool IsMonitor(const std::string& /*userId*/) const { return false; }
  // ConferenceController::GetRoomName.
  virtual std::string GetRoomName() const { return {}; }
  virtual bool IsSharedScreenRoom() const { return false; }
  virtual bool IsLargeRoomMode() const { return false; }
  virtual bool IsControlSite() const { return false; }
  virtual bool IsRoomPolicySite() const { return false; }
  // CFileSharingBridge::IsConnected of the first (0) or second (1) bridge.
  virtual bool IsBridgeConnected(int /*bridge*/) const { return false; }
  // COptionTable::Load (text, '^', '|') of the conference session.
  virtual void LoadOptionTable(const std::string& /*text*/) {}
};

class ServerOptions {
 public:
  static constexpr int kCountA = server_options::kCountA;
  static constexpr int kCountC = server_options::kCountC;
  static constexpr int kCountD = server_options::kCountD;
  static constexpr int kCountE = server_options::kCountE;
  static constexpr int kCountF = server_options::kCountF;
  // Top fields 0 to 6 are numbers; 7 is the remote-support gateway text.
  static constexpr int kNumericTopCount = 7;

  // `settings` is read by the getters that combine an option with the edition
  // and receives the recording server address and folder that its settings file keeps;
  // `context` (may be null) answers for the conference session.
  explicit ServerOptions(GlobalSettings& settings, ServerOptionsContext* context = nullptr);

  void SetContext(ServerOptionsContext* context);
  // Back to every default (as constructed).
  void Reset();

  // 1 when the reply had at least 10 fields and was taken in; 0 otherwise
  // (the defaults stay).
  int Parse(const char* body, std::size_t length);
  bool IsParsed() const { return Parsed; }

  bool IsLoginKind6668() const;
  bool IsLoginKind6669() const;
  bool IsRemoteSupportEnabled() const;
  std::string GetRemoteSupportGateway() const;
  std::string GetFileServerAddress() const;
  int GetFileServerPort();
  std::string GetRecordFileServerIP() const;
  std::string GetRecordServerFolder() const;
  std::string GetVirtualCameraName() const;
  bool IsInAllowedRange(int value) const;
  int GetOptionA3IfBridgeConnected() const;
  int GetOptionA4IfBridgeConnected() const;
  int GetOptionA5() const;
  int GetOptionA11() const;
  int GetOptionA15UnlessA16() const;
  int GetOptionC19InConference() const;
  int GetOptionC18ForOwner() const;
  int GetOptionE5ForOwner() const;
  int GetOptionE8ForOwner() const;
  int GetStartTimeOption() const;
  int GetLectureVideoOption() const;
  int GetOptionC30InSeminar() const;
  int GetCameraControlOption() const;
  int CanGrantWebSharing() const;
  int GetSupporterOption() const;
  bool IsListedNumber(int number) const;
  int GetMaxTalkers() const;
  bool NeedsAvCheck() const;
  int GetIntervalMs();
  int GetSnapshotOption();
  int GetVideoSlotCount() const;
  int GetOptionOutsideConference() const;
  int GetOptionE19ForSite131() const;
  int GetDrawingPermissionMode() const;
  int GetLimitedValue();
  int GetOptionC2() const;
  int GetOptionC37() const;
  int GetOptionE2() const;
  int GetOptionE3() const;
  int GetProgramShareOption() const;
  bool HasChangedUserValue(const std::string& name) const;
  int CountOtherRoomNames() const;
  int FindName(const std::string& name) const;
  bool IsNameListed(const std::string& name) const;
  void CopyListedNumbers(std::vector<int>& out) const;
  int CanPushToTalk() const;
  int CanPushToTalkAlt() const;

  // --- the sign-in's options (positions of the decisions list) ------------
  // C 5: check whether the user is signed in elsewhere.
  int IsDoubleLoginCheckOn() const { return C[5]; }
  // C 6: a user signed in elsewhere may sign in here after a question.
  int AllowsLoginTakeOver() const { return C[6]; }
  // C 27: ask the server for the current company code at sign-in.
  int RefreshesCompanyCode() const { return C[27]; }
  // C 36: the connect wait time of the server link.
  int GetConnectWaitTime() const { return C[36]; }
  // E 6: the relay client's send-queue value.
  int GetRelaySendQueue() const { return E[6]; }
  // E 12: start the server link's alive check.
  int StartsAliveCheck() const { return E[12]; }
  // E 26: an incoming chat line switches the side panel to its chat tab
  // (1: unless I am a lecturer; 2: always).
  int GetChatTabOption() const { return E[26]; }

  // --- options known by name or role, at their places of
  // server_options::kPlacements (0 / empty unless the server sends them) ----
  int GetNamedOption(server_options::Named option) const;
  std::string GetNamedText(server_options::Named option) const;
  // For tests and the test server's scripts: sets the item as number and text.
  void SetNamedOption(server_options::Named option, int value);
  using Named = server_options::Named;
  int Md5RoomPassword() const { return GetNamedOption(Named::Md5RoomPassword); }
  int OnlineUsersMenu() const { return GetNamedOption(Named::OnlineUsersMenu); }
  int InviteMailPage() const { return GetNamedOption(Named::InviteMailPage); }
  int GroupFilterOn() const { return GetNamedOption(Named::GroupFilterOn); }
  // The group numbers of the filter ('^'-separated text).
  std::vector<int> GetGroupFilter() const;
  int SpecialRoomSize() const { return GetNamedOption(Named::SpecialRoomSize); }
  int ReservationRooms() const { return GetNamedOption(Named::ReservationRooms); }
  int FortyUserRooms() const { return GetNamedOption(Named::FortyUserRooms); }
  int TwentyUserRooms() const { return GetNamedOption(Named::TwentyUserRooms); }
  int GetVideoClass() const { return GetNamedOption(Named::VideoClass); }
  int GetExchangeUserValue() const { return GetNamedOption(Named::ExchangeUserValue); }
  int GetMonitorLimit() const { return GetNamedOption(Named::MonitorLimit); }
  int GetSharedScreenCount() const { return GetNamedOption(Named::SharedScreenCount); }
  int GetScreenSizeSwitch() const { return GetNamedOption(Named::ScreenSizeSwitch); }
  int GetLeaveWithLecturer() const { return GetNamedOption(Named::LeaveWithLecturer); }
  int GetRoomMediaCount() const { return GetNamedOption(Named::RoomMediaCount); }
  int GetRateOverride() const { return GetNamedOption(Named::RateOverride); }
  int GetCommand571Switch() const { return GetNamedOption(Named::Command571Switch); }
  int GetFrameRateSwitch() const { return GetNamedOption(Named::FrameRateSwitch); }
  int GetDocumentPagesSwitch() const { return GetNamedOption(Named::DocumentPagesSwitch); }
  int GetLargeRoomSwitch() const { return GetNamedOption(Named::LargeRoomSwitch); }
  int GetPresenterRule() const { return GetNamedOption(Named::PresenterRule); }
  int GetFreePresenting() const { return GetNamedOption(Named::FreePresenting); }
  int GetMaxFrameRate() const { return GetNamedOption(Named::MaxFrameRate); }
  int GetRoomContents() const { return GetNamedOption(Named::RoomContents); }
  int GetRoomCreationLog() const { return GetNamedOption(Named::RoomCreationLog); }
  int GetTeacherOnlineShortcut() const { return GetNamedOption(Named::TeacherOnlineShortcut); }
  int GetCompanyContents() const { return GetNamedOption(Named::CompanyContents); }
  int GetClassRoomOption() const { return GetNamedOption(Named::ClassRoomOption); }
  int GetRoomPermissions() const { return GetNamedOption(Named::RoomPermissions); }
  int GetDeviceCheckAtRoomEntry() const { return GetNamedOption(Named::DeviceCheckAtRoomEntry); }
  // The administrator ids consulted by one edition ('^'-separated text).
  std::vector<std::string> GetAdministratorIds() const;
  int GetDocumentOption() const { return GetNamedOption(Named::DocumentOption); }
  int GetRoomUseRecords() const { return GetNamedOption(Named::RoomUseRecords); }
  // The video-off flag: item A 21 (no local capture).
  int IsVideoOff() const { return A[21]; }

  // --- the options, read directly by the parts that use them ---------------
  // Top fields 0 to 6 (top 1 is the login kind, top 3 the interval in ms).
  int Top[kNumericTopCount];
  // The three switches set by the level in top 6 (the second enables the data
  // transfer status window).
  bool Top6Switch[3];
  // Top 7: remote-support gateway address.
  std::string RemoteSupportGatewayText;
  // Raw texts of the sub-lists A to F (top 8 to top 13).
  std::string ListText[6];

  // Items of the sub-lists as numbers, and as the text they arrived as (the
  // text items: A 7 to A 10, A 18, A 20, A 26, D 16, D 29, F 12 to F 15).
  int A[kCountA];
  std::string AText[kCountA];
  int C[kCountC];
  int D[kCountD];
  std::string DText[kCountD];
  int E[kCountE];
  int F[kCountF];
  std::string FText[kCountF];

  // List B for the room-name edition (133): the room names.
  std::vector<std::string> RoomNames;
  // D 13: "^"-separated numbers.
  std::vector<int> ListedNumbers;
  // D 28: "^"-separated names.
  std::vector<std::string> ListedNames;

  bool Parsed = false;

 private:
  GlobalSettings& settings_;
  ServerOptionsContext* context_;
  ServerOptionsContext noContext_;

  int* NumberItem(char list, int item);
  std::string* TextItem(char list, int item);  // A, D and F keep their texts
  const ServerOptionsContext& Ctx() const { return context_ ? *context_ : noContext_; }
};

// The client's one server options object (over TheSettings()).
ServerOptions& TheServerOptions();
