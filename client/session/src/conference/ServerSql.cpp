// The statements of ServerSql.h. Table and column names are the server's.
#include "ServerSql.h"

#include <cstring>
#include <algorithm>
#include <memory>

#include "ChangePasswordDialog.h"
#include "Md5.h"
#include "DecimalField.h"
#include "FieldSplitter.h"
#include "GlobalSettings.h"
#include "RecordList.h"
#include "RoomRecords.h"
#include "ServerOptions.h"
#include "UserIdentity.h"
#include "UserRecords.h"
#include "plat/text.h"
#include "plat/win.h"

namespace {

// Goes into statements without quotes, so the server evaluates it and the times come from its
// clock.
constexpr const char* kNow = "now()";
// Both password statements below write this mark into temp.
constexpr const char* kFirstPasswordChanged = "FPC";
constexpr int kPasswordValidDays = 60;
constexpr const char* kCurrentRoomPrefix = "QXVELT";
// Stands in deletedate while a room exists; LogRoomDeleted replaces it with the server's time.
constexpr const char* kNoDeleteDate = "0000-00-00 00:00:00";

std::string Number(int value) { return std::to_string(value); }

// Flattens all records into one list of copies, so the reply buffer may go away afterwards.
std::vector<std::string> FieldsOf(const char* body, int length) {
  CFieldSplitter splitter;
  splitter.Split(body, length);
  std::vector<std::string> fields;
  for (int i = 0; i < splitter.GetFieldCount(); ++i) fields.emplace_back(splitter.GetField(i));
  return fields;
}

// The limit counts bytes; a shorter text stays whole.
std::string Cut(std::string_view text, std::size_t limit) { return std::string(text.substr(0, limit)); }

}  // namespace

// Adds the outer quotes itself, so callers must not write their own. Quotes and backslashes inside
// are doubled: O'Neil becomes 'O''Neil' and a\b becomes 'a\\b'. Doubling the backslash fits a
// server that reads it as an escape character. An empty text gives two quotes.
std::string QuoteSqlText(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'' || c == '\\') out += c;
    out += c;
  }
  return out + "'";
}

// ----- Sub-room data

bool CSubRoomDataList::Load() {
  auto body = std::make_unique<char[]>(kServerPacketMaxBody);
  int length = 0;
  // The 6 is the number of selected columns and has to change together with the column list.
  if (!link_.SendSqlSelectRequest("SELECT roomno, temp1, temp2, temp3, temp4, temp5 FROM confsubroomascrydata", 6,
                                  body.get(), length))
    return false;
  std::vector<SubRoomDataRecord> loaded;
  ForEachRecord(body.get(), length, [&](const char* record, int size) {
    RecordFields fields(record, size);
    SubRoomDataRecord row;
    row.room = fields.Number(0);
    // Column 0 is the room, so columns 1 to 5 land in temp[0] to temp[4].
    for (int i = 0; i < 5; ++i) row.temp[static_cast<size_t>(i)] = Cut(fields.Text(i + 1), kTextLimit);
    for (SubRoomDataRecord& old : loaded) {
      if (old.room == row.room) {  // a repeated room replaces the older record
        old = row;
        // Leaves only the callback for this record; the next record still follows.
        return;
      }
    }
    loaded.push_back(row);
  });
  records_ = std::move(loaded);
  return true;
}

// Touches only the memory copy and keeps one record per room: an existing one is replaced in
// place, a new one appended. The texts are cut to the limit Load uses, so both ways give the same
// record.
void CSubRoomDataList::Put(int room, const std::array<std::string, 5>& temps) {
  SubRoomDataRecord row;
  row.room = room;
  for (size_t i = 0; i < 5; ++i) row.temp[i] = Cut(temps[i], kTextLimit);
  for (SubRoomDataRecord& old : records_) {
    if (old.room == room) {
      old = row;
      return;
    }
  }
  records_.push_back(row);
}

bool CSubRoomDataList::Add(int room, const std::array<std::string, 5>& t) {
  const std::string statement =
      "INSERT INTO confsubroomascrydata (roomno, temp1, temp2, temp3, temp4, temp5) VALUES (" + Number(room) + ", " +
      QuoteSqlText(t[0]) + ", " + QuoteSqlText(t[1]) + ", " + QuoteSqlText(t[2]) + ", " + QuoteSqlText(t[3]) + ", " +
      QuoteSqlText(t[4]) + ")";
  // The server goes first; if it refuses, the memory copy still shows what was there before.
  if (!link_.SendSqlExecuteRequest(statement)) return false;
  // Removing the old record first makes Put append, so an added room moves to the end of the list.
  // Update keeps its position.
  std::erase_if(records_, [room](const SubRoomDataRecord& r) { return r.room == room; });
  Put(room, t);
  return true;
}

bool CSubRoomDataList::Update(int room, const std::array<std::string, 5>& t) {
  const std::string statement = "UPDATE confsubroomascrydata SET temp1 = " + QuoteSqlText(t[0]) +
                                ", temp2 = " + QuoteSqlText(t[1]) + ", temp3 = " + QuoteSqlText(t[2]) +
                                ", temp4 = " + QuoteSqlText(t[3]) + ", temp5 = " + QuoteSqlText(t[4]) +
                                " WHERE roomno = " + Number(room);
  if (!link_.SendSqlExecuteRequest(statement)) return false;
  // Also creates the record if the room was not in memory.
  Put(room, t);
  return true;
}

// Works only for a room already in memory; otherwise it returns false without asking the server.
// The other four texts stay as they are on both sides.
bool CSubRoomDataList::SetTemp5(int room, int number) {
  auto it = std::find_if(records_.begin(), records_.end(), [room](const SubRoomDataRecord& r) { return r.room == room; });
  if (it == records_.end()) return false;
  const std::string statement = "UPDATE confsubroomascrydata SET temp5 = " + QuoteSqlText(Number(number)) +
                                " WHERE roomno = " + Number(room);
  if (!link_.SendSqlExecuteRequest(statement)) return false;
  it->temp[4] = Number(number);
  return true;
}

bool CSubRoomDataList::Remove(int room) {
  return link_.SendSqlExecuteRequest("DELETE FROM confsubroomascrydata WHERE roomno = " + Number(room)) != 0;
}

// The pointer goes into the list's own storage, so it must not be kept across Load, Put or Add.
const SubRoomDataRecord* CSubRoomDataList::Find(int room) const {
  for (const SubRoomDataRecord& r : records_)
    if (r.room == room) return &r;
  return nullptr;
}

// Returns -1 when the room has no record, which callers can tell from a stored 0.
int CSubRoomDataList::GetTemp5Number(int room) const {
  const SubRoomDataRecord* record = Find(room);
  return record ? ParseDecimalField(record->temp[4]) : -1;
}

CSubRoomDataList& TheSubRoomDataList() {
  static CSubRoomDataList list;
  return list;
}

// ----- Password age

bool CSqlRows::LoadPasswordInfo(const char* userId) {
  auto body = std::make_unique<char[]>(kServerPacketMaxBody);
  int length = 0;
  // Cleared before the request, so a failure cannot leave another user's row behind.
  fields_.clear();
  if (!link_.SendSqlSelectRequest("SELECT regtime, updatetime, expiredays, temp FROM passwordinfo WHERE userid = " +
                                      QuoteSqlText(userId ? userId : ""),
                                  4, body.get(), length))
    return false;
  fields_ = FieldsOf(body.get(), length);
  // A user without a row yields no four columns and gives false, just like a failed request.
  return fields_.size() >= 4;
}

// Answers true whenever the age cannot be worked out: no columns, a short time text or an
// impossible time. The update time is read as "YYYY-MM-DD hh:mm:ss" at fixed positions, which is
// why 19 characters are required.
bool CSqlRows::IsPasswordExpired(std::time_t now) const {
  if (!HasColumns()) return true;
  const std::string& updated = fields_[1];
  if (updated.size() < 19) return true;
  std::tm local{};
  local.tm_year = ParseDecimalField(updated.substr(0, 4)) - 1900;
  // tm counts months from 0 and years from 1900, hence the two subtractions.
  local.tm_mon = ParseDecimalField(updated.substr(5, 2)) - 1;
  local.tm_mday = ParseDecimalField(updated.substr(8, 2));
  local.tm_hour = ParseDecimalField(updated.substr(11, 2));
  local.tm_min = ParseDecimalField(updated.substr(14, 2));
  local.tm_sec = ParseDecimalField(updated.substr(17, 2));
  // Lets mktime decide whether daylight saving time applied; a fixed 0 could be an hour off.
  local.tm_isdst = -1;
  const std::time_t then = std::mktime(&local);
  if (then == static_cast<std::time_t>(-1)) return true;
  // Part days are dropped. With 60 valid days, an age of 60 days and 23 hours counts as 60 and
  // still passes, since 60 < 60 is false; from 61 full days on it has expired.
  const long long wholeDays = static_cast<long long>(std::difftime(now, then)) / 86400;
  return ParseDecimalField(fields_[2]) < wholeDays;
}

CSqlRows& TheSqlRows() {
  static CSqlRows rows;
  return rows;
}

// Starts a user's row with both times set to now and 60 valid days.
int InsertPasswordInfo(const char* userId, CServerLink& link) {
  return link.SendSqlExecuteRequest(
      "INSERT INTO passwordinfo (userid, regtime, updatetime, expiredays, temp) VALUES (" +
      QuoteSqlText(userId ? userId : "") + ", " + kNow + ", " + kNow + ", " + Number(kPasswordValidDays) + ", " +
      QuoteSqlText(kFirstPasswordChanged) + ")");
}

// Restarts the period by moving updatetime; regtime and the row's own expiredays stay.
int UpdatePasswordInfo(const char* userId, CServerLink& link) {
  return link.SendSqlExecuteRequest(std::string("UPDATE passwordinfo SET updatetime = ") + kNow +
                                    ", temp = " + QuoteSqlText(kFirstPasswordChanged) +
                                    " WHERE userid = " + QuoteSqlText(userId ? userId : ""));
}

const char* const kPasswordAgeQuestion =
    "You are either login  for the first time or your password has been expired.\n"
    "You must change your password to continue. \n"
    "Click OK to change password or click Cancel to exit from the program.";

bool RunPasswordAgeCheck(const char* userId, CSqlRows& rows) {
  // The load must come first, because the two tests after it read the columns it fills. Any
  // failure among the three leads to the question.
  if (rows.LoadPasswordInfo(userId) && rows.IsFirstPasswordChanged() && !rows.IsPasswordExpired()) return true;
  const std::string title = TheSettings().GetProgramTitle();
  if (MessageBox(nullptr, kPasswordAgeQuestion, title.c_str(), MB_YESNO | MB_ICONQUESTION | MB_TOPMOST) != IDYES)
    return false;
  // HasColumns tells whether the load found a row, which decides between updating and inserting.
  return ChangePasswordAndRecordAge(userId, rows.HasColumns(), rows.Link());
}

// Records the new age only after the dialog ended with IDOK. From then on the result is true,
// whatever the statement returns.
bool ChangePasswordAndRecordAge(const char* userId, bool rowExists, CServerLink& link) {
  if (RunChangePasswordDialog(nullptr) != IDOK) return false;
  if (rowExists)
    UpdatePasswordInfo(userId, link);
  else
    InsertPasswordInfo(userId, link);
  return true;
}

// ----- Server tables

CServerSql::~CServerSql() = default;

// True promises at least minFields entries, so callers index fields up to that count without
// checking. On a short reply the fields are still filled, but the result is false.
bool CServerSql::SelectFields(const std::string& query, int columns, int minFields, std::vector<std::string>& fields) {
  auto body = std::make_unique<char[]>(kServerPacketMaxBody);
  int length = 0;
  if (!link_.SendSqlSelectRequest(query, columns, body.get(), length)) return false;
  fields = FieldsOf(body.get(), length);
  return static_cast<int>(fields.size()) >= minFields;
}

// Takes two requests: the lecture id gives a room number, then that room's user list gives the
// lecturer. userId is written only when one is found.
bool CServerSql::FindLectureRoomLecturer(const char* lectureId, std::string& userId) {
  std::vector<std::string> fields;
  if (!SelectFields("SELECT LectRoomInf_RoomNo FROM lectureroominfo WHERE LectRoomInf_LectureID = " +
                        QuoteSqlText(lectureId ? lectureId : ""),
                    1, 1, fields))
    return false;
  const int room = ParseDecimalField(fields[0]);
  // Room numbers outside 1 to 999 end the search before the second request.
  if (room < 1 || room > 999) return false;
  auto body = std::make_unique<char[]>(kServerPacketMaxBody);
  int length = 0;
  if (!link_.SendRoomUserListRequest(room, body.get(), length)) return false;
  bool found = false;
  ForEachRecord(body.get(), length, [&](const char* record, int size) {
    // The callback cannot end the walk, so later records are skipped here and the first lecturer
    // wins.
    if (found) return;
    const ParticipantRecord participant = ParticipantRecord::Parse(record, size);
    if (std::strcmp(participant.role, "Lecturer") == 0) {
      userId = participant.userId;
      found = true;
    }
  });
  return found;
}

// The second delete is sent whatever the first one gave, and the result is 1 either way.
int CServerSql::DeleteUser(const char* userId) {
  const std::string id = QuoteSqlText(userId ? userId : "");
  link_.SendSqlExecuteRequest("DELETE FROM UserInfo WHERE UsrInf_UserID = " + id);
  link_.SendSqlExecuteRequest("DELETE FROM UserStatus WHERE UsrStats_UserID = " + id);
  return 1;
}

bool CServerSql::IsUserInCurrentRoom(const char* userId) {
  std::vector<std::string> fields;
  // COUNT returns a row even when nobody matches, so a missing field means a failed request. The
  // table's ids carry the prefix, so it is joined to the user id before quoting.
  if (!SelectFields("SELECT COUNT(*) FROM currentroomuserinfo WHERE CurnRmUsrInf_UserID = " +
                        QuoteSqlText(std::string(kCurrentRoomPrefix) + (userId ? userId : "")),
                    1, 1, fields))
    return false;
  return ParseDecimalField(fields[0]) > 0;
}

namespace {

// The group's name as the room list holds it, without a prefix ending in '|'.
std::string LoggedGroupName(const GroupRecord& group) {
  // "A|B" gives "B" and "A|B|C" gives "B|C", since only the first bar counts. In "A|" nothing
  // follows the bar, so the name stays whole.
  const std::string_view name = group.name;
  const size_t bar = name.find('|');
  if (bar != std::string_view::npos && bar + 1 < name.size()) return std::string(name.substr(bar + 1));
  return std::string(name);
}

}  // namespace

// With the log option off there is nothing to do, and that counts as success. Otherwise the group
// and the room must already be in the room list, because the names and the creation time are taken
// from there.
int CServerSql::LogRoomCreated(int group, int room, const char* ownerId, const char* ownerName) {
  if (!TheServerOptions().GetRoomCreationLog()) return 1;
  const GroupRecord* groupRecord = TheRoomList().FindGroup(group);
  RoomRecord roomRecord{};
  if (!groupRecord || !TheRoomList().GetRoom(group, room, roomRecord)) return 0;
  // The room's text3 serves as creation time, and together with the room number it later finds
  // this row again. The rename and delete statements depend on the same text being written here.
  const std::string created = QuoteSqlText(roomRecord.text3);
  return link_.SendSqlExecuteRequest(
      "INSERT INTO roomcreatelog (toproomno, toproomname, subroomno, subroomname, createdate, updatedate, "
      "deletedate, ownerid, ownername, state, temp1, deleteuserid, deleteusername) VALUES (" +
      Number(group) + ", " + QuoteSqlText(LoggedGroupName(*groupRecord)) + ", " + Number(room) + ", " +
      QuoteSqlText(roomRecord.roomName) + ", " + created + ", " + created + ", " + QuoteSqlText(kNoDeleteDate) +
      ", " + QuoteSqlText(ownerId ? ownerId : "") + ", " + QuoteSqlText(ownerName ? ownerName : "") + ", 0, " +
      QuoteSqlText(Number(roomRecord.maxUsers)) + ", '', '')");
}

// The new name comes from the room list, so the list has to be refreshed before this is called.
int CServerSql::LogRoomRenamed(int group, int room) {
  if (!TheServerOptions().GetRoomCreationLog()) return 1;
  RoomRecord roomRecord{};
  if (!TheRoomList().FindGroup(group) || !TheRoomList().GetRoom(group, room, roomRecord)) return 0;
  return link_.SendSqlExecuteRequest("UPDATE roomcreatelog SET subroomname = " + QuoteSqlText(roomRecord.roomName) +
                                     ", updatedate = " + kNow + " WHERE subroomno = " + Number(room) +
                                     " AND createdate = " + QuoteSqlText(roomRecord.text3));
}

// Call this while the room is still in the list; once it is gone, the creation time is missing and
// the result is 0. The row stays in the table with state 1 and my id and alias as the deleting
// user.
int CServerSql::LogRoomDeleted(int group, int room) {
  if (!TheServerOptions().GetRoomCreationLog()) return 1;
  RoomRecord roomRecord{};
  if (!TheRoomList().FindGroup(group) || !TheRoomList().GetRoom(group, room, roomRecord)) return 0;
  const GlobalSettings& settings = TheSettings();
  return link_.SendSqlExecuteRequest(std::string("UPDATE roomcreatelog SET deletedate = ") + kNow +
                                     ", state = 1, deleteuserid = " + QuoteSqlText(settings.id) +
                                     ", deleteusername = " + QuoteSqlText(settings.alias) +
                                     " WHERE subroomno = " + Number(room) +
                                     " AND createdate = " + QuoteSqlText(roomRecord.text3));
}

// The caller supplies a buffer of kServerPacketMaxBody bytes and reads the raw records itself,
// four columns each.
int CServerSql::LoadScenarioList(char* buffer, int& length) {
  return link_.SendSqlSelectRequest("SELECT vrstitle, vrsversion, ownerid, temp FROM vrscenariolist ORDER BY vrstitle",
                                    4, buffer, length);
}

// As above with six columns, ordered by serial number within one scenario.
int CServerSql::LoadScenarioItems(const char* title, char* buffer, int& length) {
  return link_.SendSqlSelectRequest(
      "SELECT vrstitle, vrsserialno, vrsname, vrsfilename, vrsfiletype, temp FROM vrscenarioitems WHERE vrstitle = " +
          QuoteSqlText(title ? title : "") + " ORDER BY vrsserialno",
      6, buffer, length);
}

bool CServerSql::IsCameraCheckExempt() {
  const std::string& me = TheSettings().id;
  std::vector<std::string> fields;
  if (!SelectFields("SELECT userid FROM exceptcheckcamuser WHERE userid = " + QuoteSqlText(me), 1, 1, fields))
    return false;
  // The returned id is compared once more, ignoring case, so the row alone does not decide.
  return plat::EqualsNoCase(fields[0], me);
}

// True only for a row whose permission is 0. No row or a failed request gives false, so the user
// is not treated as barred.
bool CServerSql::HasNoRoomPermission(const char* userId) {
  std::vector<std::string> fields;
  if (!SelectFields("SELECT userid, permission FROM roompermission WHERE userid = " + QuoteSqlText(userId ? userId : ""),
                    2, 2, fields))
    return false;
  return ParseDecimalField(fields[1]) == 0;
}

// Writes two rows in order. If the first insert fails the second is not sent; if only the second
// fails, the result is 0 although the UserInfo row exists.
int CServerSql::RegisterUser(const SignInUser& u) {
  // The password is stored as the sign-in requests send it.
  const bool digest = TheServerOptions().Md5RoomPassword() != 0;
  const std::string password =
      digest ? std::string(ComputeMd5OfBuffer(u.password.data(), u.password.size()).GetString()) : u.password;
  // Count and character: a zero gender gives an empty text, where a count of 1 would put a zero
  // byte into the statement.
  const std::string gender(u.gender ? 1 : 0, u.gender);
  const int info = link_.SendSqlExecuteRequest(
      "INSERT INTO UserInfo (UsrInf_UserID, UsrInf_Password, UsrInf_FirstName, UsrInf_LastName, UsrInf_Gender, "
      "UsrInf_Email, UsrInf_Phone, UsrInf_Language, UsrInf_Country, UsrInf_State, UsrInf_City, UsrInf_Comment, "
      "UsrInf_RegTime, UsrInf_UpdateTime, UsrInf_RoomCreateRight, UsrInf_UserType, UsrInf_Location) VALUES (" +
      QuoteSqlText(u.userId) + ", " + QuoteSqlText(password) + ", " + QuoteSqlText(u.firstName) + ", " +
      QuoteSqlText(u.lastName) + ", " + QuoteSqlText(gender) + ", " + QuoteSqlText(u.email) + ", " +
      QuoteSqlText(u.phone) + ", " + QuoteSqlText(u.language) + ", " + QuoteSqlText(u.country) + ", " +
      QuoteSqlText(u.state) + ", " + QuoteSqlText(u.city) + ", " + QuoteSqlText(u.comment) + ", " + kNow + ", " +
      kNow + ", 'N', '0', 0)");
  if (!info) return 0;
  // The alias starts out as the user id, and the status columns get fixed starting values.
  return link_.SendSqlExecuteRequest(
      "INSERT INTO UserStatus (UsrStats_UserID, UsrStats_Alias, UsrStats_Status1, UsrStats_Status2, "
      "UsrStats_Status3, UsrStats_Status4, UsrStats_GatewayIP, UsrStats_ClientIP, UsrStats_UdpStatus, "
      "UsrStats_CamControl, UsrStats_Picture, UsrStats_RoomNo) VALUES (" +
      QuoteSqlText(u.userId) + ", " + QuoteSqlText(u.userId) +
      ", '0', '0', '0', '0', '000.000.000.000', '000.000.000.000', 'N', 'N', '', 0)");
}
