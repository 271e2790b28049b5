// What the in-conference window reads of the rest of the client: the
// edition, the launch, the server options, the room's participants and roles
// and the shared room state. One object answers from the conference
// controller, the settings, the server options and the room state; tests
// install one that answers from a table.
#pragma once

#include <string>
#include <vector>

class CWnd;
struct MediaFacts;

class RoomEnvironment {
 public:
  virtual ~RoomEnvironment() = default;

  // ----- edition and launch
  virtual int Site() const;
  virtual int BaseSite() const;  // GlobalSettings::OriginalSiteCode
  virtual int LaunchMode() const;
  virtual bool SkinConferenceFlag() const;  // edition flag 1
  virtual std::string LogoPath() const { return {}; }
  virtual std::string SelfId() const;
  virtual std::string ProgramTitle() const;
  virtual int CaptureWidth() const;
  virtual int CaptureHeight() const;

  // ----- server options
  virtual bool FixedSeatOption() const;
  virtual bool InAllowedRange(int seats) const;
  virtual bool CameraControlOption() const;
  virtual bool SeminarNetworkOption() const { return false; }
  virtual bool ExitBarOption() const;  // C37
  virtual bool TwoSeatOption() const { return false; }
  virtual bool TwoVideoOption() const;  // C19 in a conference
  virtual bool MoveWhileRecordingOption() const { return false; }
  virtual bool MoveDuringRecordSetting() const;

  // ----- the room
  virtual int RoomNumber() const;
  virtual int MaxUsers() const;
  virtual int SeatCount() const;  // ConferenceController::GetFreeSeatCount
  virtual bool IsRoomPrivate() const;
  virtual bool IsSharedScreenRoom() const;
  virtual bool IsControlSite() const;
  virtual bool IsRoomPolicySite() const;
  virtual bool IsLargeRoomMode() const;
  virtual bool IsSite59Extended() const;
  virtual std::string RoomOwner() const;
  // The participants in the controller's order, the local user included:
  // id and the record's field 16.
  struct Participant {
    std::string id;
    std::string field16;
  };
  virtual std::vector<Participant> Participants() const;
  virtual bool IsParticipant(const std::string& id) const;

  // ----- roles
  virtual bool IsSelfLecturer() const;
  virtual bool IsLecturer(const std::string& id) const;
  virtual bool IsInterpreter(const std::string& id) const;
  virtual bool IsGuest(const std::string& id) const;
  virtual bool IsSupporter(const std::string& id) const;
  virtual bool IsMonitor(const std::string& id) const;
  virtual bool HasPresenterRight(const std::string& id) const;
  virtual bool IsAppSharingHolder(const std::string& id) const;
  virtual bool IsAppControlHolder(const std::string& id) const;
  virtual bool InTalkRightList(const std::string& id) const;
  virtual bool OtherPresenterPresent() const;  // a non-lecturer holds the presenter right

  // ----- the shared room state
  virtual int LayoutType() const;
  virtual void SetLayoutType(int type);
  virtual bool IsMultiVideo() const;
  virtual int ConferenceMode() const;
  virtual void SetConferenceModeValue(int mode);
  virtual bool IsScreenFull() const;
  virtual int GetUserSlot(const std::string& id) const;
  virtual void SetUserSlot(const std::string& id, int seat);
  virtual void RemoveUserSlot(const std::string& id);
  virtual bool SendRoomState();

  // ----- the session clock and status texts
  virtual int Role() const;
  virtual int PointBalance() const;
  virtual int ChargeCount() const;
  // The login text of the user directory's record; false when the user is not listed.
  virtual bool DirectoryLoginText(const std::string& id, std::string& text) const;
  virtual std::string ProgramFolder() const;

  // ----- idle panes: 1 pictures, 2 web pages, other values nothing; the
  // room page address and the room key it is given
  virtual int IdlePaneMode() const;
  virtual std::string RoomPageAddress() const;
  virtual std::string RoomKey() const;

  // ----- arrivals and departures
  // What the room reads of a participant's record: alias, the four flag
  // characters given to the panels (camera, microphone, and two more) and
  // the addresses the relay peer is made with.
  struct PeerRecord {
    std::string alias;
    char cameraFlag = 0;
    char microphoneFlag = 0;
    std::string publicAddress;
    std::string privateAddress;
    int port = 0;
  };
  virtual bool GetPeerRecord(const std::string& id, PeerRecord& record) const;
  virtual std::string OwnPublicAddress() const;
  virtual std::string OwnPrivateAddress() const;
  // The server's rule that monitors and supporters talk through the relay.
  virtual bool RelayForMonitorsOption() const { return false; }
  virtual bool IsInRelayList(const std::string& id) const;
  virtual bool IsLectureSite() const;
  virtual bool IsSessionClockOption() const { return false; }
  virtual bool IsStartTimeOption() const { return false; }
  virtual int ParticipantType(const std::string& /*id*/) const { return 0; }
  // The directory's user type text ("tarvumpc" marks a mobile client).
  virtual std::string UserTypeText(const std::string& id) const;
  virtual std::vector<std::string> DirectoryIds() const;
  // An information box over the room (topmost, the program title as caption).
  virtual void ShowInformation(CWnd* owner, const std::string& text);
  virtual void ShowError(CWnd* owner, const std::string& text);
  // User message 17 "%d," to the users; false when the server refused.
  virtual bool SendVideoState(const std::vector<std::string>& ids, int state);
  // User message 45 "0,0,0,0," to the presenter.
  virtual void SendPresenterReset();

  // ----- talk rights and media sending
  virtual bool IsConferenceSite() const;
  virtual bool IsSharedScreenSite() const;
  virtual bool IsLargeSharedScreen() const;
  virtual bool CanPushToTalk() const;
  virtual bool CanPushToTalkAlt() const;
  virtual bool LectureVideoOption() const;
  // E2: talker windows; E3: they show in every conference mode.
  virtual bool TalkerWindowsOption() const;
  virtual bool TalkerWindowsInEveryMode() const;
  // ----- the camera and the session's options
  virtual bool VideoOffOption() const;
  virtual bool MonitorMode() const { return false; }
  virtual int CameraIndex() const;
  virtual void SetCameraIndex(int index);
  virtual void SetCaptureSize(int width, int height);
  virtual int FrameRate() const;
  virtual int VideoQualityOption() const { return 0; }
  // The camera choice dialog over `count` cameras; -1 on Cancel.
  virtual int ChooseCamera(int count);
  virtual bool NoLeaveConfirmationOption() const { return false; }
  virtual bool AskYesNo(CWnd* owner, const std::string& text);
  virtual bool LoginKindTimeout() const;
  // The server's peer keep-alive switch (not among the reply's named items).
  virtual bool PeerKeepAliveOption() const { return false; }
  virtual bool MonitorMuteOption() const { return false; }
  virtual bool RemoteSupportOption() const;
  // ----- remote support: the gateway's address and port, whether viewers
  // control the sharer's desktop (option A13)
  virtual std::string RemoteSupportGateway() const;
  virtual int RemoteSupportPort() const;
  virtual bool RemoteControlOption() const;
  // Request 431: my sharing state ("Sharing" or "None") with my screen, for
  // the room; false when refused.
  virtual bool SendSharingState(const std::string& state);
  // Request 430 for the room: the reply's body (empty when it had none);
  // false when the request failed.
  virtual bool QuerySharingState(std::string& body);
  // User message 45 "0,0,0,0,": my control of the user's desktop ended.
  virtual void SendDesktopControlEnd(const std::string& userId);
  // The field helper program's path (a setting of the field editions).
  virtual std::string FieldHelperPath() const { return {}; }
  virtual bool SmallScreenOption() const { return false; }
  virtual std::string MainSpeaker() const;
  virtual void SetMainSpeaker(const std::string& id);
  virtual long long Site160CheckSeconds() const { return 0; }
  // ----- the enlarged video (kept in the room state) and its options
  virtual bool EnlargedVideoOption() const { return false; }
  virtual bool CentreEnlargedVideoOption() const { return false; }
  virtual bool FullScreenEnlargedVideoOption() const { return false; }
  // Every fact the media sending table reads.
  virtual void FillMediaFacts(MediaFacts& facts) const;
};

void SetRoomEnvironment(RoomEnvironment* environment);
RoomEnvironment& TheRoomEnvironment();
