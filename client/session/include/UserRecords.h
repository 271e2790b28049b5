// The session's records of people: the user directory of every signed-in user
// (UserRecord, CUserList) and the participants of the current room
// (ParticipantRecord, CParticipantList). Both lists own their records;
// pointers they hand out stay valid until the record is removed or the list
// emptied, and callers that keep a record copy it. Used on the window thread
// only; the lists have no lock of their own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One signed-in user as the server's directory knows him. Texts are
// zero-terminated within their member.
struct UserRecord {
  char userId[50];      // field 0, the key
  char alias[52];       // field 1
  char flag1;           // field 2
  char flag2;           // field 3
  char flag3;           // field 4
  char flag4;           // field 5
  int32_t roomNumber;   // field 6; 0 while the user is in no room
  char userType[24];    // field 7, a role text
  char loginTime[64];   // field 8
  char text[200];       // field 9

  // Reads one list record; fields after the tenth are ignored.
  static UserRecord Parse(const char* record, int length);
};

// One participant of the current room.
struct ParticipantRecord {
  char userId[50];         // field 0, the key
  char alias[52];          // field 2
  char flagA;              // field 3
  char flagB;              // field 1
  char flagC;              // field 6
  char videoFlag;          // field 4; 'N': sends no video
  char flagD;              // field 5
  char secondDeviceFlag;   // field 7; 'N': off
  char text1[20];          // field 8
  char text2[20];          // field 9
  char role[24];           // field 10, a role text
  char text3[20];          // field 11
  int32_t number1;         // field 12
  char text4[20];          // field 13
  char text5[20];          // field 14
  int32_t number2;         // field 15
  char queueText[64];      // field 16: the talk queue's sort key
  // The client's own run-time state; a parsed record has them zero.
  uint32_t grantWord;
  uint32_t talkRequest;
  uint32_t infoWord;
  uint32_t screenWidth;
  uint32_t screenHeight;

  static ParticipantRecord Parse(const char* record, int length);
};

// The user directory and other lists of users: the newest record of an id
// wins and sits last.
class CUserList {
 public:
  // Empties the list, then adds every record of the body. Answers false.
  bool Load(const char* body, int length);
  // Parses one record, removes every listed record of its id and appends it.
  void AddRecord(const char* record, int length);
  int GetCount() const { return static_cast<int>(records_.size()); }
  const UserRecord* GetAt(int index) const;
  UserRecord* Find(const char* userId);
  bool Contains(const char* userId) const;
  // The alias, "" for an unknown id.
  std::string GetAlias(const char* userId) const;
  // Replaces the alias (at most 51 bytes); false for an unknown id.
  bool SetAlias(const char* userId, const char* alias);
  // Stores the user's current room; false for an unknown id.
  bool SetRoom(const char* userId, int roomNumber);
  void Remove(const char* userId);
  void RemoveAll() { records_.clear(); }
  int CountLecturersWithPrefix(const char* prefix) const;
  int CountStudentsWithPrefix(const char* prefix) const;
  // Appends the id of every record of user type "tarvSupportor".
  void CollectSupportors(std::vector<std::string>& ids) const;

 private:
  int CountRoleWithPrefix(const char* role, const char* prefix) const;
  std::vector<std::unique_ptr<UserRecord>> records_;
};

// The participants of the current room: the first record of an id stays.
class CParticipantList {
 public:
  // False at once for an empty body; otherwise adds every record of the body
  // (the list is not emptied first) and answers false once they are used up.
  bool Load(const char* body, int length);
  // Parses one record and admits it: a listed id keeps its first record; for
  // SiteCode 114 only lecturers (by the controller's rule) and the user
  // himself are admitted. True when appended.
  bool AddRecord(const char* record, int length);
  int GetCount() const { return static_cast<int>(records_.size()); }
  ParticipantRecord* Find(const char* userId);
  const ParticipantRecord* Find(const char* userId) const;
  bool Contains(const char* userId) const { return Find(userId) != nullptr; }
  const ParticipantRecord* GetAt(int index) const;
  bool CopyAt(int index, ParticipantRecord& out) const;
  bool CopyById(const char* userId, ParticipantRecord& out) const;
  // Appends the id of every record but the excluded one.
  void CollectOtherIds(const char* excludedId, std::vector<std::string>& ids) const;
  // Removes the first record of the id (compared as every id is).
  void Remove(const char* userId);
  void RemoveAll() { records_.clear(); }

  bool HasVideo(const char* userId) const;
  bool HasSecondDevice(const char* userId) const;
  bool SetSecondDeviceFlag(const char* userId, char flag);
  bool SetGrantWord(const char* userId, uint32_t value);
  uint32_t GetGrantWord(const char* userId) const;
  bool ToggleTalkRequest(const char* userId);
  bool ClearTalkRequest(const char* userId);
  uint32_t GetTalkRequest(const char* userId) const;
  bool SetInfoWord(const char* userId, uint32_t value);
  uint32_t GetInfoWord(const char* userId) const;
  bool SetScreenSize(const char* userId, uint32_t width, uint32_t height);

  // The participant's role text is exactly that role; false when absent.
  bool IsLecturer(const char* userId) const;
  bool IsLecturer2(const char* userId) const;
  bool IsLecturer3(const char* userId) const;
  bool IsStudent(const char* userId) const;
  bool IsGuest(const char* userId) const;
  bool IsMonitor(const char* userId) const;
  bool IsSupportor(const char* userId) const;
  bool IsInterpreter(const char* userId) const;
  // Participants other than the user himself with that role.
  int CountStudents() const;
  int CountOtherGuests() const;
  int CountOtherMonitors() const;

 private:
  bool HasRole(const char* userId, const char* role) const;
  int CountOthersWithRole(const char* role) const;
  std::vector<std::unique_ptr<ParticipantRecord>> records_;
};

// The user directory: every signed-in user, for the whole run.
CUserList& TheUserDirectory();
