#pragma once

// The ConferenceController: the hidden child window (id 4101) of the startup
// window that runs the way into and out of a room. It holds the conference
// lock, the current room (group and room numbers, participants, positions,
// room users, assignments) and the rules of each edition: room facts, edition
// and role predicates, the entry sequence and its tables.
//
// There is one global instance while the session runs; before it is created
// and after it is destroyed the pointer is null and the user counts as being
// outside any conference. The session installs its instance with
// SetConferenceController; tests of the other folders install a fake, a
// subclass that overrides the virtual members below.
//
// Threads: everything runs on the window thread. The conference lock is one
// recursive critical section held across a whole room entry (message boxes
// included), the loading of the room and a pushed participant's addition.
// While an entry holds it, the push road must not handle participant changes
// (they would re-enter the lock on the same thread): IsEntryInProgress tells
// it to keep such packets for later.

#include <string>
#include <vector>

#include "CriticalLock.h"
#include "SessionLists.h"
#include "UserRecords.h"
#include "plat/afx.h"

// Window messages of the controller.
inline constexpr UINT WM_LEAVE_CONFERENCE = 0x403;   // lParam: the reason
inline constexpr UINT WM_CONFERENCE_SYNC = 0x405;    // waits for the conference lock
inline constexpr UINT WM_LOAD_ROOM_INFO = 0x530;     // from the room window, lParam 1
inline constexpr UINT WM_PARTICIPANT_ADDED = 1246;  // to the room window
inline constexpr int kConferenceControllerId = 4101;

class CDlgWorkProgress;

class ConferenceController : public CWnd {
 public:
  ConferenceController();
  ~ConferenceController() override;

  // Creates the invisible child window of `parent` with id 4101; false (with
  // the log line "Failed to create conference manager") when that fails.
  bool CreateHidden(CWnd* parent);

  // ----- The conference lock
  void LockConference() { m_conferenceLock.Lock(); }
  void UnlockConference() { m_conferenceLock.Unlock(); }
  // Takes and releases the lock (WM_CONFERENCE_SYNC).
  void WaitForLock();
  // True while EnterRoom runs (possibly with a message box open inside it).
  bool IsEntryInProgress() const { return m_entryDepth > 0; }

  // ----- Room entry
  // 1 when the room window was created (or nothing was to be done for an
  // edition the entry table does not list); 0 otherwise, after a message
  // where one is named. A refusal leaves no window, relay join or room.
  int EnterRoom(int groupNumber, int roomNumber);
  // The in-conference window exists (virtual: the push road's tests fake it).
  virtual bool HasRoomWindow() const;
  CWnd* GetRoomWindow() const { return m_roomWindow; }
  HWND GetRoomWindowHandle() const;
  int CheckUserPosition();
  int LoadRoomState();
  int GetDefaultLayout();
  void SetVideoFormatForRoom();
  int CreateRoomWindow(int showCommand);
  // The relay exchange argument the last entry passed, -1 when it passed none.
  int GetExchangeArgument() const { return m_exchangeArgument; }
  // Command 114 with the serialised room state; 0 for an empty one.
  int SendRoomState();
  int CheckGuestType();
  // SiteCode 66: the role of the entry, "" when the entry ends.
  std::string ChooseEntryRole();
  // The room window was destroyed: the controller forgets it.
  void OnRoomWindowDestroyed();

  // ----- Room facts of the current room (or of `room`)
  int GetGroupNumber() const { return m_groupNumber; }
  int GetRoomCapacity(int room);
  int GetRoomCapacity() { return GetRoomCapacity(m_roomNumber); }
  int GetMaxUsers();
  std::string GetRoomOwnerId(int room);
  std::string GetRoomName(int room);
  std::string GetCurrentOwnerId() { return GetRoomOwnerId(m_roomNumber); }
  std::string GetCurrentRoomName() { return GetRoomName(m_roomNumber); }
  bool IsRoomPrivate();
  int GetReservedSeats() const { return m_reservedSeats; }
  bool IsLargeRoom() const { return m_largeRoom != 0; }
  bool IsRoomLoaded() const { return m_roomLoaded != 0; }
  bool IsRelayJoined() const { return m_relayJoined != 0; }
  bool IsLeaving() const { return m_leaving != 0; }
  bool HasAssignedNumber(const char* userId);
  std::string GetStatusText() const { return {}; }
  bool HasLocalPreview() const { return false; }

  // ----- Edition predicates
  bool IsConferenceSite();
  bool IsLectureSite();
  virtual bool IsRoomPolicySite();
  bool IsControlSite();
  bool IsSite59Extended();
  bool IsLargeRoomMode();
  virtual bool IsSharedScreenRoom();
  bool IsLargeSharedScreen();
  bool IsSharedScreenSite();
  int GetSecondListBase() const { return 5000; }
  bool UsesTalkQueue();
  bool IsSupportSite();
  bool IsMonitorMode(const char* userId);

  // ----- Role predicates on a user id
  virtual bool IsLecturer(const char* userId);
  bool IsSelfLecturer();
  virtual bool IsGuest(const char* userId);
  bool IsStudent(const char* userId);
  virtual bool IsSupporter(const char* userId);
  virtual bool IsMonitor(const char* userId);
  bool IsInterpreter(const char* userId);
  virtual bool IsLecturer2(const char* userId);
  virtual bool IsLecturer3(const char* userId);

  // ----- Participants (forwarders to the participant list) and counts
  int GetParticipantCount() const { return m_participants.GetCount(); }
  bool GetParticipantAt(int index, ParticipantRecord& out) const { return m_participants.CopyAt(index, out); }
  bool GetParticipant(const char* userId, ParticipantRecord& out) const { return m_participants.CopyById(userId, out); }
  bool IsParticipant(const char* userId) const { return m_participants.Contains(userId); }
  bool HasVideo(const char* userId) const { return m_participants.HasVideo(userId); }
  bool HasSecondDevice(const char* userId) const { return m_participants.HasSecondDevice(userId); }
  void CollectOtherParticipantIds(std::vector<std::string>& ids) const;
  // Some participant other than me is a lecturer.
  virtual bool IsLecturerPresent();
  bool FindFirstStudent(std::string& userId) const;
  int CountOtherSupporters() const;
  int CountOtherMonitors() const;
  // Interpreters among the participants other than me.
  virtual int CountOtherInterpreters();
  int CountGuests() const;
  int CountStudents() const;
  int CountGuestsAndStudents() const { return CountGuests() + CountStudents(); }
  // Participants that are not "Guest", "Supportor" or "Monitor".
  int CountRegularParticipants() const;
  // A pushed value of a participant; only while the room window exists.
  bool SetParticipantValue(const char* userId, uint32_t value);

  // ----- Members that the other folders' fakes override
  // Seats of the current room less the reserved seats (GetMaxUsers minus the
  // reserved seats); the skin catalogue reads it as the room's layout type.
  virtual int GetFreeSeatCount();
  // Whether the user id is in the relay list loaded from the server
  // (compared without regard to case).
  virtual bool IsInRelayList(const char* userId);
  // The camera-check exception: set at room entry when the server excepts my
  // user id from the camera check.
  virtual bool HasCameraCheckException() { return m_cameraCheckException; }
  // The current room number, 0 when none; the room state is written for it.
  virtual int GetRoomKey() { return m_roomNumber; }
  // The head of the talk queue: of the participants that are not guest,
  // supporter or monitor, the one with the smallest queue text (letter case
  // ignored); false when nobody qualifies.
  virtual bool FindFirstQueuedUser(std::string& userId);
  virtual bool IsFirstQueuedUser(const char* userId);
  // User message 65 with one number to the peer; true when it was sent.
  virtual bool SendUserMessage65(const char* peerId, int number);

  // ----- Invitations and lecture seats (user messages 1 and 30)
  // SiteCode 46's call: the invited group and room become the current ones.
  void TakeInvitedRoom(int group, int room) { m_groupNumber = group, m_roomNumber = room; }
  // SiteCode 114: the room the next leave (reason 3) moves me to.
  void SetPendingInvitation(int room) { m_pendingInvitation = room; }
  int GetPendingInvitation() const { return m_pendingInvitation; }
  // A seat request of a waiting student: 1 with my room number and an empty
  // text when I am the lecturer, ready, and a seat is free; otherwise 0 with
  // the text that tells the student to wait.
  virtual int PrepareLectureEntry(const char* userId, const char* request, int& room, std::string& text);

  // ----- Loading the room (WM_LOAD_ROOM_INFO) and its participants
  // Runs the edition's chain and the room start; a failing step leaves
  // (WM_LEAVE_CONFERENCE, reason 0) after its own message. 1.
  int OnLoadRoomInfo(int load);
  int RequestRoomEntry();
  int ConfirmRoomEntry();
  int LoadParticipants();
  int LoadRoomUsers(int room);
  int CheckRoomCapacity();
  // The role seat checks of CheckRoomCapacity: the refusal text, null when my role may sit.
  const char* CheckRoleSeats();
  int ReportScreenSize();
  void LoadScreenSizes();
  // The room loaded again for the current room (the window re-enters it); 0 at the first failure.
  int ReloadRoom();
  // Both talk-right lists emptied, then filled from the server as the edition loads them.
  void LoadTalkRightLists(int room);
  // The smallest known screen among the others, 3000 x 3000 when none is known.
  void GetSmallestScreen(int& width, int& height) const;
  // editionCode 108: the user information registered with the server (command 310).
  int RegisterUserInfo();
  // The push-to-talk bar along the room window's bottom and the key hook;
  // nothing for a lecturer.
  void ShowPushToTalkBar();
  bool HasPushToTalkBar() const { return m_pushToTalkBar; }
  // A pushed participant's record (176, SiteCode 66 also 509) and screen
  // size; nothing when the user is already listed. True when loaded.
  bool LoadParticipant(const char* userId);

  // ----- A participant left: what decides the rules
  struct LeaveFacts {
    std::string userId;
    bool userLecturer = false;
    bool userInterpreter = false;
    bool heldWebSharing = false;
    bool hadPane = false;  // the room window showed the user in a pane
    bool meLecturer = false;
    bool meInterpreter = false;
    bool meMonitorOrSupporter = false;
    bool lecturerPresent = false;          // another lecturer, after the leave
    bool otherInterpreterPresent = false;  // another interpreter, after the leave
    int participantsLeft = 0;
  };
  enum class WebSharingAfterLeave { Unchanged, Me, Nobody };
  // editionCode 128 and 129 (when web sharing may be granted).
  static WebSharingAfterLeave ChooseWebSharingAfterLeave(const LeaveFacts& facts);
  enum class AfterParticipantLeft { Nothing, Refresh, RefreshAndAutoRecord, NotifyPaneGoneAndRefresh, EndCallAndRefresh, Leave };
  // The edition's rule once the user is gone.
  static AfterParticipantLeft ChooseAfterParticipantLeft(const LeaveFacts& facts);

  // ----- Leaving the room
  // WM_LEAVE_CONFERENCE: the whole clean-up, then the follow-up of the reason
  // (0 user, 1 server lost, 2 forced out, 3 moved, 6668 time-out); 1.
  int OnLeaveConference(int reason);
  // The edition's follow-up of a leave: the lobby, or the end of the session.
  void AfterLeave();
  // Command 51 and the relay's conference exit.
  void LeaveRoomOnServer();
  void DropRoom();
  // Deletes `folder` and everything in it; a symbolic link is removed as a
  // link and never followed, so nothing outside the folder is touched.
  static bool DeleteFolderTree(const std::string& folder);
  // "DocTemp" under the program data folder.
  static std::string GetDocTempFolder();

  // ----- Rights of the current room (nothing without the room window)
  // Push-to-talk: grant (1) or return (0) the talk right of `userId`; 1 when
  // done or nothing was to be done, 0 when refused.
  int SetTalking(const char* userId, int grant);
  // User message 21 to `targetId` when I am the lecturer or the presenter; 0 otherwise.
  int SendRightsNotice(const char* targetId, const int (&audio)[4]);
  int GrantDrawing(const char* userId, int value);
  void SetDrawingEntry(const char* userId, int value);
  void SetOwnDrawingEntry(int value);
  int MayGrantRights(const char* userId);
  // Room entry: the room's pictures (command 851) fetched into the owner's
  // logo folder and handed to the room media list; the records fetched.
  struct RoomMedia {
    int kind = 0;  // 1 title, 2 video
    std::string source;
    std::string localPath;
  };
  void FetchRoomMedia();
  const std::vector<RoomMedia>& GetRoomMedia() const { return m_roomMedia; }
  // The local file of a media record: "title.<ext>" or "video.<ext>" in
  // `folder`; empty when the kind has no file or the extension is no plain name.
  static std::string RoomMediaTarget(const std::string& folder, int kind, const std::string& source);
  // Room entry: the command-571 list (when the server options ask) and the
  // camera-control list (command 742, when that option is on) replace theirs.
  void LoadRoomLists();
  // The camera-control option is on and the id is in the camera-control list.
  int IsCameraUser(const char* userId);

  // ----- Steps the pushed-message dispatcher calls (the window thread only;
  // nothing happens until the room's handling overrides them)
  // A user entered or left `room` (commands 55 and 56).
  virtual void OnParticipantEntered(int room, const char* userId);
  virtual void OnParticipantLeft(int room, const char* userId);
  // A room state pushed as a FieldList (command 128).
  virtual void ApplyRoomState(const char* fieldList, int length);
  // Talk rights (commands 323, 324, 325): a talk number below 5000 names the
  // room talk-right list, 5000 and more the second list.
  virtual void AddSpeaker(int talkNumber, const char* userId);
  virtual void RemoveSpeaker(int talkNumber, const char* userId);
  virtual void ClearSpeakers(int talkNumber);
  // A room user record as a FieldList (command 411).
  virtual void StoreRoomUser(const char* /*userId*/, const char* /*fieldList*/) {}

  // ----- Forwarders to the room window (nothing, or 0, without it)
  void RefreshTalkRightMarks();
  // The main video moves to `newId`, a listed participant.
  void OnMainVideoUserChanged(const char* oldId, const char* newId);
  // Shared screen 1 or 2 shows another user.
  void AssignScreenUser(int screen, const char* oldId, const char* newId);
  void RelayoutAfterAssignment();
  // The window has panes whose connection is not made yet (SiteCode 113 asks
  // only for users without the presenter right, 114 only for those with it).
  bool HasUnconnectedPanes(const char* userId);
  bool GetFirstRemoteParticipant(std::string& userId);
  // The room window's show command; 1.
  int ShowRoomWindow(int showCommand);

  // ----- Data of the room (the window thread only)
  CParticipantList& Participants() { return m_participants; }
  CRoomUserList& RoomUsers() { return m_roomUsers; }
  CUserPositionList& Positions() { return m_positions; }
  CUserAssignmentList& Assignments() { return m_assignments; }
  std::vector<std::string>& CameraUsers() { return m_cameraUsers; }
  std::vector<std::string>& RelayList() { return m_relayList; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // The rights a leaving participant held go back (OnParticipantLeft step 4).
  void ReturnRightsOf(const LeaveFacts& facts);
  // The room start after the edition's chain.
  void StartRoom();
  void OnControllerDestroyed();

  // The edition step of EnterRoom (step 9), below.
  struct EditionStep;
  EditionStep RunEditionStep();
  bool RunSite66Step(EditionStep& step);
  std::string ChooseRoleInGroup(bool privateGroup);
  std::string AskEntryRole(bool guestOnly);
  void PrepareEntry();
  // Ends an entry: closes the wait box, forgets the room of a refused entry,
  // releases the lock and returns `result`.
  int EndEntry(int result);

  CCriticalLock m_conferenceLock;
  int m_entryDepth = 0;
  CWnd* m_roomWindow = nullptr;
  CRoomUserList m_roomUsers;
  CParticipantList m_participants;
  CUserPositionList m_positions;
  int m_groupNumber = 0;
  int m_roomNumber = 0;
  uint32_t m_relayJoined = 0;
  uint32_t m_lectureFlag = 0;
  uint32_t m_roomLoaded = 0;
  uint32_t m_leaving = 0;
  uint32_t m_largeRoom = 0;
  int m_reservedSeats = 0;
  CUserAssignmentList m_assignments;
  std::vector<std::string> m_cameraUsers;
  std::vector<std::string> m_relayList;
  bool m_cameraCheckException = false;
  int m_fieldDeviceControl = 0;
  int m_remainingPoints = 0;
  int m_exchangeArgument = -1;
  int m_pendingInvitation = 0;
  bool m_pushToTalkBar = false;
  std::vector<RoomMedia> m_roomMedia;
  CDlgWorkProgress* m_waitBox = nullptr;
};

// The global instance, or null while none exists.
inline ConferenceController* g_pConferenceController = nullptr;

inline ConferenceController* GetConferenceController() { return g_pConferenceController; }
inline void SetConferenceController(ConferenceController* controller) { g_pConferenceController = controller; }
