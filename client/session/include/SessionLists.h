// The session's small lists: talk-right holders, seat positions, one
// edition's per-user assignments, the device state of the room's users, the
// extra lobby groups, one edition's fake rooms and the application-sharing
// state. Lists read replies with the one record-list reader (RecordList.h)
// unless they name other separators, compare user ids with SameUserId and are
// used on the window thread only. Each keeps its own rule for a repeated id:
// the talk-right lists move a re-read id to the end with a new time, the
// assignment list keeps the newest record, the room-user list the oldest, the
// position list keeps every record and answers with the first.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct TalkRightRecord {
  char userId[50];
  // Local time of the grant, "%04d/%02d/%02d %02d:%02d:%02d".
  char grantTime[64];
};

// The holders of the talk right; an id is never listed twice.
class CTalkRightList {
 public:
  // False when the id is listed; otherwise appends it with the current time.
  bool Add(const char* userId);
  void Remove(const char* userId);
  void RemoveAll() { records_.clear(); }
  bool Contains(const char* userId) const;
  int GetCount() const { return static_cast<int>(records_.size()); }
  const TalkRightRecord* GetAt(int index) const;
  // Empties the list, then appends the id of each record (field 0) with the
  // current time; an id listed again moves to the end.
  void Parse(const char* body, int length);

 private:
  void Append(std::string_view userId);
  std::vector<std::unique_ptr<TalkRightRecord>> records_;
};

// The room's talk-right list (addressed by the room number) and the second
// list (addressed by the room number plus 5000).
CTalkRightList& TheTalkRightList();
CTalkRightList& TheSecondTalkRightList();

struct UserPositionRecord {
  char userId[52];
  int32_t position;
};

// Seat positions of the room's users (request 26).
class CUserPositionList {
 public:
  // Appends every record of the body.
  void Parse(const char* body, int length);
  void RemoveAll() { records_.clear(); }
  int GetCount() const { return static_cast<int>(records_.size()); }
  // The first record's position, -1 for an unknown id.
  int GetPosition(const char* userId) const;

 private:
  std::vector<UserPositionRecord> records_;
};

struct UserAssignmentRecord {
  char userId[52];
  int32_t assignedNumber;  // below 0: none
  char text[260];
};

// One edition's per-user assignments (requests 508 and 509): the newest
// record of an id wins.
class CUserAssignmentList {
 public:
  // Empties the list, then adds every record of the body.
  void Parse(const char* body, int length);
  void AddRecord(const char* record, int length);
  const UserAssignmentRecord* Find(const char* userId) const;
  void Remove(const char* userId);
  void Clear() { records_.clear(); }
  int GetCount() const { return static_cast<int>(records_.size()); }

 private:
  std::vector<std::unique_ptr<UserAssignmentRecord>> records_;
};

struct RoomUserRecord {
  static constexpr int kNumberCount = 13;
  char userId[52];
  // Device and audio state; the second to fifth are the microphone and
  // speaker values the participant menu passes on.
  int32_t numbers[kNumberCount];
};

// Device and audio state of the room's users (request 412, pushed 411): the
// first record of an id stays and only its numbers change.
class CRoomUserList {
 public:
  // Adds every record of the body.
  void Load(const char* body, int length);
  // Discards the record when its id is listed; true when appended.
  bool AddRecord(const char* record, int length);
  // Stores the record's fields 1 to 13 as the user's numbers; false for an
  // unknown id.
  bool UpdateNumbers(const char* userId, const char* record, int length);
  const RoomUserRecord* Find(const char* userId) const;
  bool Contains(const char* userId) const { return Find(userId) != nullptr; }
  void RemoveAll() { records_.clear(); }
  int GetCount() const { return static_cast<int>(records_.size()); }

 private:
  RoomUserRecord* FindRecord(const char* userId);
  std::vector<std::unique_ptr<RoomUserRecord>> records_;
};

struct IdNameRecord {
  int32_t id;
  char name[128];
};

// Numbered names, such as the extra lobby groups.
class CIdNameList {
 public:
  explicit CIdNameList(char fieldSeparator = '\x01', char recordSeparator = '\x02');
  // Stores the separators, empties the list and reads one record per text up
  // to each record separator (text after the last one is no record); a record
  // is split at either separator: field 0 the id, field 1 the name.
  void ParseWith(char fieldSeparator, char recordSeparator, const char* text, int length);
  int GetCount() const { return static_cast<int>(records_.size()); }
  const IdNameRecord* GetAt(int index) const;

 private:
  char fieldSeparator_;
  char recordSeparator_;
  std::vector<IdNameRecord> records_;
};

// The extra lobby groups of the server options: each travels as its number,
// '^', its name, '|'.
extern CIdNameList extraGroups;

struct FakeRoomRecord {
  int32_t roomNumber;
  int32_t participantCount;
  char text[40];
};

// One edition's fake rooms (request 680).
class CFakeRoomList {
 public:
  // For SiteCode 66 only: request 680 with 0; on success the list is refilled
  // from the reply. Any other edition leaves the list as it is.
  bool Load();
  // Empties the list and reads the reply.
  void Parse(const char* body, int length);
  bool Contains(int roomNumber) const;
  // The room's participant count, 0 when it is not listed.
  int GetCount(int roomNumber) const;
  int GetRoomCount() const { return static_cast<int>(records_.size()); }

 private:
  std::vector<FakeRoomRecord> records_;
};

CFakeRoomList& TheFakeRoomList();

// Who shares an application and the size of his screen.
class CShareStateList {
 public:
  static constexpr int kDefaultWidth = 1024;
  static constexpr int kDefaultHeight = 768;

  // Stores both; the size becomes this computer's screen size.
  void SetState(const char* userId, const char* state);
  // Back to the defaults, then reads "id|width|height|" from field 0 and the
  // state from field 1; false (state "None") when field 0 gave fewer than 3
  // items.
  bool Parse(const char* body, int length);
  // Reads "id|width|height|" and stores it with the state; false (nothing
  // stored) with fewer than 3 items.
  bool ParseText(const char* text, const char* state);
  bool IsUser(const char* userId) const;
  // The state is "Sharing" (any letter case).
  bool IsSharing() const;

  std::string userId;
  std::string state = "None";
  int width = kDefaultWidth;
  int height = kDefaultHeight;
};

CShareStateList& TheShareStateList();
