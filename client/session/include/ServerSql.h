// Statements that the conference server runs for the client (requests 620 and
// 621). Every statement is a fixed text of this file; a value enters it only
// as a decimal number or through QuoteSqlText, so no value can change what a
// statement does. The server's own clock is written now(). Statements are
// never logged.
#pragma once

#include <array>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "ServerLink.h"
#include "plat/types.h"

// The one quoting function: the text in single quotes with every single
// quote and every backslash doubled.
std::string QuoteSqlText(std::string_view text);

// One row of the sub-room data table: a room number and five texts of at most
// 127 characters (temp5 holds a decimal number when used as one).
struct SubRoomDataRecord {
  int room = 0;
  std::array<std::string, 5> temp{};
};

// The sub-room data list (table confsubroomascrydata), kept locally.
class CSubRoomDataList {
 public:
  static constexpr std::size_t kTextLimit = 127;

  explicit CSubRoomDataList(CServerLink& link = TheServerLink()) : link_(link) {}

  // Replaces the list with the table's rows; false (list kept) when the query fails.
  bool Load();
  // Inserts a row; locally a record of the same room is replaced.
  bool Add(int room, const std::array<std::string, 5>& temps);
  // Sets the row's five texts; locally the record is updated or added.
  bool Update(int room, const std::array<std::string, 5>& temps);
  // Sets temp5 to the number; false when the room has no record.
  bool SetTemp5(int room, int number);
  // Deletes the room's rows on the server; the local record stays until the next load.
  bool Remove(int room);
  const SubRoomDataRecord* Find(int room) const;
  bool Contains(int room) const { return Find(room) != nullptr; }
  // temp5 read as a decimal number; -1 when the room has no record.
  int GetTemp5Number(int room) const;
  void Clear() { records_.clear(); }
  const std::vector<SubRoomDataRecord>& Records() const { return records_; }

 private:
  void Put(int room, const std::array<std::string, 5>& temps);
  CServerLink& link_;
  std::vector<SubRoomDataRecord> records_;
};

CSubRoomDataList& TheSubRoomDataList();

// The fields of the last password-age query (table passwordinfo: regtime,
// updatetime, expiredays, temp).
class CSqlRows {
 public:
  explicit CSqlRows(CServerLink& link = TheServerLink()) : link_(link) {}

  // True when the reply holds at least 4 fields.
  bool LoadPasswordInfo(const char* userId);
  bool HasColumns() const { return fields_.size() > 3; }
  bool IsFirstPasswordChanged() const { return HasColumns() && fields_[3] == "FPC"; }
  // Expired when the row is short, its update time unreadable, or more whole
  // days than expiredays have passed since that local time.
  bool IsPasswordExpired(std::time_t now = std::time(nullptr)) const;
  CServerLink& Link() const { return link_; }

 private:
  CServerLink& link_;
  std::vector<std::string> fields_;
};

CSqlRows& TheSqlRows();

// The user's password-age row with both times now(), 60 days and "FPC".
int InsertPasswordInfo(const char* userId, CServerLink& link = TheServerLink());
// The row's update time now() and temp "FPC".
int UpdatePasswordInfo(const char* userId, CServerLink& link = TheServerLink());

// The password-age check of sign-in: passes for a fresh row whose first
// change is done; otherwise asks the user (top-most Yes/No box) and runs the
// change-password dialog, then updates or inserts the row. False when the
// user refuses or cancels.
// The fields of the check stay in `rows` (the one global by default).
bool RunPasswordAgeCheck(const char* userId, CSqlRows& rows = TheSqlRows());
extern const char* const kPasswordAgeQuestion;
// The change-password dialog, then the row's update (when it exists) or
// insert; the lobby's change-password command runs it without the question.
bool ChangePasswordAndRecordAge(const char* userId, bool rowExists, CServerLink& link = TheServerLink());

// Statements on the server's user, room, lecture and studio tables.
class CServerSql {
 public:
  explicit CServerSql(CServerLink& link = TheServerLink()) : link_(link) {}
  virtual ~CServerSql();

  // The lecturer of the room registered for the lecture: the first
  // participant with role "Lecturer" of a room numbered 1 to 999.
  bool FindLectureRoomLecturer(const char* lectureId, std::string& userId);
  // Deletes the user's rows of UserInfo and UserStatus; always 1.
  int DeleteUser(const char* userId);
  // The messenger's current-room table counts a row for the prefixed id.
  bool IsUserInCurrentRoom(const char* userId);
  // The room-creation log (only while the server option asks for it; else 1).
  int LogRoomCreated(int group, int room, const char* ownerId, const char* ownerName);
  int LogRoomRenamed(int group, int room);
  int LogRoomDeleted(int group, int room);
  int LoadScenarioList(char* buffer, int& length);
  int LoadScenarioItems(const char* title, char* buffer, int& length);
  // My user id is listed (compared without regard to case).
  bool IsCameraCheckExempt();
  // The user's room-permission row exists with permission 0.
  bool HasNoRoomPermission(const char* userId);
  // Registers a user in UserInfo and UserStatus; no part of the client calls it.
  int RegisterUser(const SignInUser& user);

 private:
  // The first row's fields of a query; false when it fails or holds fewer than `minFields`.
  bool SelectFields(const std::string& query, int columns, int minFields, std::vector<std::string>& fields);
  CServerLink& link_;
};
