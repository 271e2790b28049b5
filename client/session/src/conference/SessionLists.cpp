/*
 * Holds the session's in-memory lists: talk rights, user positions, assignments, room users, id
 * and name pairs, fake rooms and the screen sharing state. Message bodies are cut into records and
 * fields, copied into fixed record types and then searched by user id or room number. The lists
 * differ in how they treat what they already hold and which of two equal ids wins, so check this
 * before reusing a parser. Several lists are shared through accessor functions that return one
 * static object each.
 */
#include "SessionLists.h"

#include <algorithm>
#include <cstdio>

#include "FieldSplitter.h"
#include "OwnedRecords.h"
#include "RecordList.h"
#include "UserIdentity.h"
#include "plat/kernel.h"
#include "plat/text.h"
#include "plat/win.h"

using owned_records::FindById;
using owned_records::FindPointerById;
using owned_records::Id;
using owned_records::RecordAt;
using owned_records::RemoveAllOfId;

// --- CTalkRightList ------------------------------------------------------------

void CTalkRightList::Append(std::string_view userId) {
  auto record = std::make_unique<TalkRightRecord>();
  *record = {};
  CopyRecordText(record->userId, sizeof record->userId, userId);
  SYSTEMTIME now{};
  GetLocalTime(&now);
  // Writes 19 characters, such as 2024/03/05 09:07:02, in local time.
  // CSessionPolicyWnd::ElapsedMinutes reads this exact layout back, so both must change together.
  std::snprintf(record->grantTime, sizeof record->grantTime, "%04d/%02d/%02d %02d:%02d:%02d", now.wYear, now.wMonth,
                now.wDay, now.wHour, now.wMinute, now.wSecond);
  records_.push_back(std::move(record));
}

bool CTalkRightList::Add(const char* userId) {
  // A repeated grant keeps the old record, and with it the original grant time, so the time limit
  // does not start over.
  if (Contains(userId)) return false;
  Append(Id(userId));
  return true;
}

void CTalkRightList::Remove(const char* userId) { RemoveAllOfId(records_, userId); }

bool CTalkRightList::Contains(const char* userId) const { return FindById(records_, userId) != records_.end(); }

const TalkRightRecord* CTalkRightList::GetAt(int index) const { return RecordAt(records_, index); }

void CTalkRightList::Parse(const char* body, int length) {
  // The list is replaced as a whole. Only the user id is read from each record; the grant time
  // becomes the moment of parsing, even for users who held the right before.
  RemoveAll();
  ForEachRecord(body, length, [this](const char* record, int bytes) {
    const RecordFields f(record, bytes);
    TalkRightRecord parsed{};
    f.CopyText(0, parsed.userId);
    // Removing first keeps one record per user, at its latest place: ids A, B, A end up as B, A.
    Remove(parsed.userId);
    Append(parsed.userId);
  });
}

CTalkRightList& TheTalkRightList() {
  static CTalkRightList list;
  return list;
}

// Separate from TheTalkRightList; the hand-over and time limit in CSessionPolicyWnd look only at
// the first list.
CTalkRightList& TheSecondTalkRightList() {
  static CTalkRightList list;
  return list;
}

// --- CUserPositionList -----------------------------------------------------------

void CUserPositionList::Parse(const char* body, int length) {
  ForEachRecord(body, length, [this](const char* record, int bytes) {
    const RecordFields f(record, bytes);
    UserPositionRecord parsed{};
    f.CopyText(0, parsed.userId);
    parsed.position = f.Number(1);
    records_.push_back(parsed);
  });
}

// The first matching record wins, and -1 means the user has no record.
int CUserPositionList::GetPosition(const char* userId) const {
  for (const UserPositionRecord& r : records_) {
    if (SameUserId(r.userId, Id(userId))) return r.position;
  }
  return -1;
}

// --- CUserAssignmentList ---------------------------------------------------------

void CUserAssignmentList::Parse(const char* body, int length) {
  Clear();
  ForEachRecord(body, length, [this](const char* record, int bytes) { AddRecord(record, bytes); });
}

void CUserAssignmentList::AddRecord(const char* record, int length) {
  auto parsed = std::make_unique<UserAssignmentRecord>();
  *parsed = {};
  const RecordFields f(record, length);
  f.CopyText(0, parsed->userId);
  parsed->assignedNumber = f.Number(1);
  f.CopyText(2, parsed->text);
  // The later record replaces an earlier one for the same user. The removal must come before the
  // push, or it would take out the new record as well.
  Remove(parsed->userId);
  records_.push_back(std::move(parsed));
}

const UserAssignmentRecord* CUserAssignmentList::Find(const char* userId) const {
  return FindPointerById(records_, userId);
}

void CUserAssignmentList::Remove(const char* userId) { RemoveAllOfId(records_, userId); }

// --- CRoomUserList ---------------------------------------------------------------

void CRoomUserList::Load(const char* body, int length) {
  ForEachRecord(body, length, [this](const char* record, int bytes) { AddRecord(record, bytes); });
}

// Here the first record wins, unlike in CUserAssignmentList: a known user is left untouched and
// false is returned. Changing the numbers of a known user is the job of UpdateNumbers.
bool CRoomUserList::AddRecord(const char* record, int length) {
  auto parsed = std::make_unique<RoomUserRecord>();
  *parsed = {};
  const RecordFields f(record, length);
  f.CopyText(0, parsed->userId);
  for (int i = 0; i < RoomUserRecord::kNumberCount; ++i) parsed->numbers[i] = f.Number(1 + i);
  // The id is known only after parsing, so the check comes late; the rejected record is freed by
  // its unique_ptr.
  if (Contains(parsed->userId)) return false;
  records_.push_back(std::move(parsed));
  return true;
}

bool CRoomUserList::UpdateNumbers(const char* userId, const char* record, int length) {
  RoomUserRecord* user = FindRecord(userId);
  if (!user) return false;
  const RecordFields f(record, length);
  // Field 0 is skipped and not compared with userId: the caller decides which user the record
  // applies to.
  for (int i = 0; i < RoomUserRecord::kNumberCount; ++i) user->numbers[i] = f.Number(1 + i);
  return true;
}

RoomUserRecord* CRoomUserList::FindRecord(const char* userId) { return FindPointerById(records_, userId); }

const RoomUserRecord* CRoomUserList::Find(const char* userId) const { return FindPointerById(records_, userId); }

// --- CIdNameList -----------------------------------------------------------------

CIdNameList::CIdNameList(char fieldSeparator, char recordSeparator)
    : fieldSeparator_(fieldSeparator), recordSeparator_(recordSeparator) {}

void CIdNameList::ParseWith(char fieldSeparator, char recordSeparator, const char* text, int length) {
  fieldSeparator_ = fieldSeparator;
  recordSeparator_ = recordSeparator;
  records_.clear();
  // The list has been emptied already, so null or empty text leaves it empty and not unchanged.
  if (!text || length <= 0) return;
  int start = 0;
  for (int i = 0; i < length; ++i) {
    // A record is stored only when its separator is reached; text after the last separator is
    // ignored.
    if (text[i] != recordSeparator_) continue;
    // The length includes the separator. For 5^Red|7^Blue| the first record ends at i = 5 and has
    // length 6, and the next starts at 6 with length 7.
    const RecordFields f(text + start, i + 1 - start, fieldSeparator_, recordSeparator_);
    IdNameRecord record{};
    record.id = f.Number(0);
    f.CopyText(1, record.name);
    records_.push_back(record);
    start = i + 1;
  }
}

const IdNameRecord* CIdNameList::GetAt(int index) const {
  return index >= 0 && index < GetCount() ? &records_[static_cast<size_t>(index)] : nullptr;
}

CIdNameList extraGroups('^', '|');

// --- CFakeRoomList ---------------------------------------------------------------

void CFakeRoomList::Parse(const char* body, int length) {
  records_.clear();
  ForEachRecord(body, length, [this](const char* record, int bytes) {
    const RecordFields f(record, bytes);
    FakeRoomRecord parsed{};
    parsed.roomNumber = f.Number(0);
    parsed.participantCount = f.Number(1);
    f.CopyText(2, parsed.text);
    records_.push_back(parsed);
  });
}

bool CFakeRoomList::Contains(int roomNumber) const {
  return std::any_of(records_.begin(), records_.end(), [&](const FakeRoomRecord& r) { return r.roomNumber == roomNumber; });
}

// Gives 0 both for an empty room and for one not listed; Contains tells them apart.
int CFakeRoomList::GetCount(int roomNumber) const {
  for (const FakeRoomRecord& r : records_) {
    if (r.roomNumber == roomNumber) return r.participantCount;
  }
  return 0;
}

CFakeRoomList& TheFakeRoomList() {
  static CFakeRoomList list;
  return list;
}

// --- CShareStateList -------------------------------------------------------------

void CShareStateList::SetState(const char* id, const char* newState) {
  userId = Id(id);
  state = Id(newState);
  // The size is that of this machine's primary screen, whereas ParseText takes it from the
  // message.
  width = GetSystemMetrics(SM_CXSCREEN);
  height = GetSystemMetrics(SM_CYSCREEN);
}

bool CShareStateList::Parse(const char* body, int length) {
  // Everything is reset before the body is checked, so a body that is too short leaves no sharer,
  // the state None and the default size.
  userId.clear();
  state = "None";
  width = kDefaultWidth;
  height = kDefaultHeight;
  const RecordFields f(body, length);
  if (f.Count() < 2) return false;
  const std::string state1(f.Text(1));
  // ParseText takes C strings, so both fields are copied into strings that end in a null and live
  // until the call returns.
  return ParseText(std::string(f.Text(0)).c_str(), state1.c_str());
}

bool CShareStateList::ParseText(const char* text, const char* newState) {
  const std::string_view sharer = Id(text);
  // The sharer field is itself a list: bob|1280|720| gives user bob, width 1280 and height 720.
  const RecordFields items(sharer.data(), static_cast<int>(sharer.size()), '|', '|');
  // Returns before any member is written, so a direct caller keeps the previous state.
  if (items.Count() < 3) return false;
  userId = items.Text(0);
  width = items.Number(1);
  height = items.Number(2);
  state = Id(newState);
  return true;
}

// Without the empty check, an empty id would match while nobody is sharing.
bool CShareStateList::IsUser(const char* id) const { return !userId.empty() && SameUserId(userId, Id(id)); }

bool CShareStateList::IsSharing() const { return plat::EqualsNoCase(state, "Sharing"); }

CShareStateList& TheShareStateList() {
  static CShareStateList list;
  return list;
}
