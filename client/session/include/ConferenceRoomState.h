// The shared state of the current room: who presents, who holds which right,
// the screen layout and conference mode, the users of the two shared screens,
// a few room options and the remembered video slots. Every participant holds
// the same state; a right holder writes it whole (request 114) and the server
// pushes it to the others.
//
// One global RoomState, TheRoomState(), is the current room state; it is
// installed as the CRoomState service (RoomState.h) for the other client
// folders. The rules ask the conference controller (ConferenceController.h)
// for roles and edition facts and the server options for their switches.
// User ids compare as SameUserId; an empty holder text means nobody.
// Used on the window thread only.
#pragma once

#include <string>
#include <vector>

#include "RoomState.h"

class RoomState : public CRoomState {
 public:
  // The wire form: nine fields (room number, presenter, application control
  // holder, control holder, web sharing holder, conference mode, screen
  // layout, application sharing holder, each ended by 0x01, then the sub-list
  // ended by 0x02); the sub-list holds eleven items, each ended by '|'.
  static constexpr int kSubItemCount = 11;
  static constexpr const char* kDefaultBoardColour = "16777215";

  // One remembered video slot: the user's slot in a screen layout.
  struct SlotEntry {
    int layout = 0;
    int slot = 0;
    char userId[52] = {};
  };

  RoomState();

  void Reset();
  // A fresh state for a room whose presenter holds every right.
  void InitNewRoom(int roomNumber, const char* presenterId, int conferenceMode, int screenLayout);
  // Reads the wire form; false with fewer than 8 fields (state unchanged).
  bool Parse(const char* body, int length);
  // Reads a wire form without its room-number field (7 fields at least).
  bool ParseForRoom(int roomNumber, const char* body, int length);
  // Writes the wire form for the room into `out` (zero-terminated when room
  // is left); its length, or -1 when the state holds no room or another
  // room, or the wire form does not fit in `capacity` bytes.
  int Serialize(int roomNumber, char* out, int capacity) const;

  // The presenter, or the head of the talk queue under presenter rule 1 when
  // no lecturer is present.
  std::string GetPresenterId() const;
  bool HasPresenterRight(const char* userId) const;
  bool HasControlRight(const char* userId) const;
  bool IsAppControlHolder(const char* userId) const;
  bool IsWebSharingHolder(const char* userId) const;
  bool IsMainSpeaker(const char* userId) const;
  bool IsAppSharingHolder(const char* userId) const;
  bool IsScreen1User(const char* userId) const;
  bool IsScreen2User(const char* userId) const;
  bool IsFullScreen() const;
  bool IsMediaOptionOn() const;
  bool IsDocAutoSizeOn() const;

  void SetSlotAssignment(int slot, const char* userId);
  bool IsMultiVideoMode() const override;
  // Video panes of the screen layout; 0 for a layout without panes.
  int GetVideoCount() const;
  static int VideoCountOfLayout(int layout);

  // Slot memory, only while the slot-memory option is on.
  bool SetUserSlot(const char* userId, int slot);
  int GetUserSlot(const char* userId) const;
  void RemoveUserSlots(const char* userId);
  const std::vector<SlotEntry>& GetSlotMemory() const { return slotMemory_; }

  // --- fields -------------------------------------------------------------
  int GetRoomNumber() const { return roomNumber_; }
  std::string GetStoredPresenter() const { return presenter_; }
  void SetPresenter(const std::string& id) { presenter_ = id; }
  std::string GetDesktopControlHolder() const { return appControlHolder_; }
  void SetDesktopControlHolder(const std::string& id) { appControlHolder_ = id; }
  std::string GetControlHolder() const { return controlHolder_; }
  void SetControlHolder(const std::string& id) { controlHolder_ = id; }
  std::string GetWebSharingHolder() const { return webSharingHolder_; }
  void SetWebSharingHolder(const std::string& id) { webSharingHolder_ = id; }
  int GetConferenceMode() const { return conferenceMode_; }
  void SetConferenceMode(int mode) { conferenceMode_ = mode; }
  int GetScreenLayout() const { return screenLayout_; }
  void SetScreenLayout(int layout) { screenLayout_ = layout; }
  std::string GetAppSharingHolder() const { return appSharingHolder_; }
  void SetAppSharingHolder(const std::string& id) { appSharingHolder_ = id; }
  std::string GetMainSpeaker() const { return mainSpeaker_; }
  void SetMainSpeaker(const std::string& id) { mainSpeaker_ = id; }
  std::string GetScreen1User() const { return screen1User_; }
  void SetScreen1User(const std::string& id) { screen1User_ = id; }
  std::string GetScreen2User() const { return screen2User_; }
  void SetScreen2User(const std::string& id) { screen2User_ = id; }
  std::string GetScreenMode() const { return screenMode_; }
  void SetScreenMode(const std::string& mode) { screenMode_ = mode; }
  std::string GetMediaOption() const { return mediaOption_; }
  void SetMediaOption(const std::string& value) { mediaOption_ = value; }
  std::string GetDocAutoSize() const { return docAutoSize_; }
  void SetDocAutoSize(const std::string& value) { docAutoSize_ = value; }
  int GetAssignedSlot() const { return slotNumber_; }
  std::string GetAssignedSlotUser() const { return slotUser_; }
  std::string GetBoardColour() const { return boardColour_; }
  void SetBoardColour(const std::string& colour) { boardColour_ = colour; }
  int GetDiscussionFlag() const { return discussionFlag_; }
  void SetDiscussionFlag(int flag) { discussionFlag_ = flag; }
  // The talk-key switch: a command of the in-conference window turns
  // push-to-talk by the Ctrl key on and off (edition 162). Local to this
  // client: it is not part of the wire form.
  bool IsTalkKeyOn() const { return talkKeyOn_; }
  void SetTalkKeyOn(bool on) { talkKeyOn_ = on; }

 protected:
  // The server options the rules read.
  struct RuleOptions {
    int presenterRule = 0;        // 1 or 2 decide the presenter right
    bool freePresenting = false;  // anybody but a lecturer may present
    bool slotMemory = false;      // slots are remembered per user and layout
    std::string administratorIds[3];
  };
  virtual RuleOptions ReadRuleOptions() const;

 private:
  // Reads fields from `first` on (0 with the room-number field, 1 without).
  bool ParseFields(const char* body, int length, int first, int roomNumber);
  void ParseSubList(const std::string& text);
  // False (memory emptied) for a malformed text; true when the option is off.
  bool ParseSlotMemory(const std::string& text);
  std::string SlotMemoryText() const;
  SlotEntry* FindSlot(const char* userId, int layout);

  int roomNumber_ = 0;
  bool talkKeyOn_ = false;
  std::string presenter_;
  std::string appControlHolder_;
  std::string controlHolder_;
  std::string webSharingHolder_;
  int conferenceMode_ = -1;
  int screenLayout_ = 0;
  std::string appSharingHolder_;
  std::string mainSpeaker_;
  std::string screen1User_;
  std::string screen2User_;
  std::string screenMode_;
  std::string mediaOption_;
  std::string docAutoSize_;
  int slotNumber_ = 0;
  std::string slotUser_;
  std::string boardColour_;
  std::vector<SlotEntry> slotMemory_;
  int discussionFlag_ = 0;
};

// The current room state, installed as GetCurrentRoomState().
RoomState& TheRoomState();
