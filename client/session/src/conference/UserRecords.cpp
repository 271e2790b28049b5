/*
 * Turns the server's records into two kinds of in-memory list, one a directory of users and one of
 * conference participants. In both, Load splits a body into records and hands each to AddRecord,
 * which parses it into an owned object and appends it to records_; lookups, setters and counts
 * then search that vector. The lists differ on repeats: the directory starts afresh and lets the
 * newest record win, while the participant list keeps what it has and ignores an id already
 * present. Pointers returned by Find and GetAt refer to the list's own objects and end with them.
 */
#include "UserRecords.h"

#include <algorithm>
#include <cstring>

#include "ConferenceController.h"
#include "GlobalSettings.h"
#include "OwnedRecords.h"
#include "RecordList.h"
#include "UserIdentity.h"

namespace {

// The edition whose participant list holds only lecturers and the user himself.
constexpr int kSiteLecturersOnly = 114;

bool IsSelf(const char* userId) { return SameUserId(userId, TheSettings().id); }

}  // namespace

using owned_records::FindById;
using owned_records::FindPointerById;
using owned_records::RecordAt;

// Fields are taken by position, 0 to 9, so these numbers are the record format and can't be
// reordered without the sender changing too.
UserRecord UserRecord::Parse(const char* record, int length) {
  UserRecord r{};
  const RecordFields f(record, length);
  f.CopyText(0, r.userId);
  f.CopyText(1, r.alias);
  r.flag1 = f.Flag(2);
  r.flag2 = f.Flag(3);
  r.flag3 = f.Flag(4);
  r.flag4 = f.Flag(5);
  r.roomNumber = f.Number(6);
  f.CopyText(7, r.userType);
  f.CopyText(8, r.loginTime);
  f.CopyText(9, r.text);
  return r;
}

// The field numbers don't follow the order of the assignments: field 1 fills flagB, field 2 the
// alias, field 3 flagA and field 6 flagC. Check the number, not the neighbouring line, when a
// field is added.
ParticipantRecord ParticipantRecord::Parse(const char* record, int length) {
  ParticipantRecord r{};
  const RecordFields f(record, length);
  f.CopyText(0, r.userId);
  f.CopyText(2, r.alias);
  r.flagA = f.Flag(3);
  r.flagB = f.Flag(1);
  r.flagC = f.Flag(6);
  r.videoFlag = f.Flag(4);
  r.flagD = f.Flag(5);
  r.secondDeviceFlag = f.Flag(7);
  f.CopyText(8, r.text1);
  f.CopyText(9, r.text2);
  f.CopyText(10, r.role);
  f.CopyText(11, r.text3);
  r.number1 = f.Number(12);
  f.CopyText(13, r.text4);
  f.CopyText(14, r.text5);
  r.number2 = f.Number(15);
  f.CopyText(16, r.queueText);
  return r;
}

// --- CUserList ---------------------------------------------------------------

bool CUserList::Load(const char* body, int length) {
  // Clearing first makes a load a full replacement: users missing from the new body disappear, and
  // pointers taken from the old directory become invalid.
  RemoveAll();
  ForEachRecord(body, length, [this](const char* record, int bytes) { AddRecord(record, bytes); });
  return false;
}

void CUserList::AddRecord(const char* record, int length) {
  auto parsed = std::make_unique<UserRecord>(UserRecord::Parse(record, length));
  // An older record of the same id goes before the new one is appended, so ids stay unique and the
  // newest data wins. Loading A, B, A leaves B and then the second A. The id passed here lives in
  // the new record, which is not in the list yet, so it survives the removal.
  Remove(parsed->userId);
  records_.push_back(std::move(parsed));
}

const UserRecord* CUserList::GetAt(int index) const { return RecordAt(records_, index); }

UserRecord* CUserList::Find(const char* userId) { return FindPointerById(records_, userId); }

bool CUserList::Contains(const char* userId) const { return FindById(records_, userId) != records_.end(); }

// Returns a copy, so the text outlives the record. An unknown user and a user with an empty alias
// both give an empty string.
std::string CUserList::GetAlias(const char* userId) const {
  const auto it = FindById(records_, userId);
  return it == records_.end() ? std::string() : std::string((*it)->alias);
}

bool CUserList::SetAlias(const char* userId, const char* alias) {
  UserRecord* record = Find(userId);
  if (!record) return false;
  // The buffer size goes along as the limit for the copy, and a null alias clears the stored one.
  CopyRecordText(record->alias, sizeof record->alias, alias ? alias : "");
  return true;
}

bool CUserList::SetRoom(const char* userId, int roomNumber) {
  UserRecord* record = Find(userId);
  if (!record) return false;
  record->roomNumber = roomNumber;
  return true;
}

void CUserList::Remove(const char* userId) { owned_records::RemoveAllOfId(records_, userId); }

int CUserList::CountRoleWithPrefix(const char* role, const char* prefix) const {
  // A string_view can't be built from a null pointer, so a null prefix becomes an empty one. The
  // role has no such guard and must not be null, because strcmp reads it.
  const std::string_view wanted = prefix ? prefix : "";
  return static_cast<int>(std::count_if(records_.begin(), records_.end(), [&](const auto& r) {
    return std::strcmp(r->userType, role) == 0 && UserIdHasPrefix(r->userId, wanted);
  }));
}

int CUserList::CountLecturersWithPrefix(const char* prefix) const { return CountRoleWithPrefix(kRoleLecturer, prefix); }

int CUserList::CountStudentsWithPrefix(const char* prefix) const { return CountRoleWithPrefix(kRoleStudent, prefix); }

// Appends copies of the ids in list order without clearing the vector, so a caller can gather from
// several sources but must empty a reused vector itself.
void CUserList::CollectSupportors(std::vector<std::string>& ids) const {
  for (const auto& r : records_) {
    if (std::strcmp(r->userType, kRoleDirectorySupportor) == 0) ids.emplace_back(r->userId);
  }
}

CUserList& TheUserDirectory() {
  // Created on the first call and shared by the whole program from then on.
  static CUserList directory;
  return directory;
}

// --- CParticipantList ----------------------------------------------------------

bool CParticipantList::Load(const char* body, int length) {
  // Unlike the directory's Load, this one never clears the list. A body without bytes changes
  // nothing, and any other body only adds participants who are not present yet.
  if (length <= 0) return false;
  ForEachRecord(body, length, [this](const char* record, int bytes) { AddRecord(record, bytes); });
  return false;
}

bool CParticipantList::AddRecord(const char* record, int length) {
  auto parsed = std::make_unique<ParticipantRecord>(ParticipantRecord::Parse(record, length));
  // The first record of an id stays, together with its grant word, talk request and other run-time
  // values. A repeated load therefore can't reset them, but it can't refresh the parsed fields
  // either.
  if (Contains(parsed->userId)) return false;
  // In this edition the user's own record passes without a question. For anybody else there must
  // be a controller that calls the id a lecturer; without a controller the record is dropped.
  if (TheSettings().GetSiteCode() == kSiteLecturersOnly && !IsSelf(parsed->userId)) {
    ConferenceController* controller = GetConferenceController();
    if (!controller || !controller->IsLecturer(parsed->userId)) return false;
  }
  // Parse left the run-time words zero.
  records_.push_back(std::move(parsed));
  return true;
}

ParticipantRecord* CParticipantList::Find(const char* userId) { return FindPointerById(records_, userId); }

const ParticipantRecord* CParticipantList::Find(const char* userId) const { return FindPointerById(records_, userId); }

const ParticipantRecord* CParticipantList::GetAt(int index) const { return RecordAt(records_, index); }

// Copies the whole record, so the caller's data is independent of later changes to the list. On a
// bad index the result is false and out keeps its old content.
bool CParticipantList::CopyAt(int index, ParticipantRecord& out) const {
  const ParticipantRecord* record = GetAt(index);
  if (record) out = *record;
  return record != nullptr;
}

bool CParticipantList::CopyById(const char* userId, ParticipantRecord& out) const {
  const ParticipantRecord* record = Find(userId);
  if (record) out = *record;
  return record != nullptr;
}

// The excluded id is left out by SameUserId, and the others are appended to whatever the vector
// already holds.
void CParticipantList::CollectOtherIds(const char* excludedId, std::vector<std::string>& ids) const {
  const std::string_view excluded = excludedId ? excludedId : "";
  for (const auto& r : records_) {
    if (!SameUserId(r->userId, excluded)) ids.emplace_back(r->userId);
  }
}

void CParticipantList::Remove(const char* userId) {
  // Erasing one match is enough, because AddRecord never admits a second record of the same id.
  const auto it = FindById(records_, userId);
  if (it != records_.end()) records_.erase(it);
}

bool CParticipantList::HasVideo(const char* userId) const {
  const ParticipantRecord* record = Find(userId);
  // Only a capital 'N' means no video; every other value, even a zero byte, counts as video. An
  // unknown user has none.
  return record && record->videoFlag != 'N';
}

bool CParticipantList::HasSecondDevice(const char* userId) const {
  const ParticipantRecord* record = Find(userId);
  return record && record->secondDeviceFlag != 'N';
}

bool CParticipantList::SetSecondDeviceFlag(const char* userId, char flag) {
  ParticipantRecord* record = Find(userId);
  if (record) record->secondDeviceFlag = flag;
  return record != nullptr;
}

bool CParticipantList::SetGrantWord(const char* userId, uint32_t value) {
  ParticipantRecord* record = Find(userId);
  if (record) record->grantWord = value;
  return record != nullptr;
}

uint32_t CParticipantList::GetGrantWord(const char* userId) const {
  const ParticipantRecord* record = Find(userId);
  // Zero stands both for an unknown user and for a stored zero; SetGrantWord's result tells the
  // two apart.
  return record ? record->grantWord : 0;
}

bool CParticipantList::ToggleTalkRequest(const char* userId) {
  ParticipantRecord* record = Find(userId);
  // Any non-zero request becomes 0 and 0 becomes 1, so two calls in a row withdraw the request
  // again.
  if (record) record->talkRequest = record->talkRequest ? 0 : 1;
  return record != nullptr;
}

bool CParticipantList::ClearTalkRequest(const char* userId) {
  ParticipantRecord* record = Find(userId);
  if (record) record->talkRequest = 0;
  return record != nullptr;
}

uint32_t CParticipantList::GetTalkRequest(const char* userId) const {
  const ParticipantRecord* record = Find(userId);
  return record ? record->talkRequest : 0;
}

bool CParticipantList::SetInfoWord(const char* userId, uint32_t value) {
  ParticipantRecord* record = Find(userId);
  if (record) record->infoWord = value;
  return record != nullptr;
}

uint32_t CParticipantList::GetInfoWord(const char* userId) const {
  const ParticipantRecord* record = Find(userId);
  return record ? record->infoWord : 0;
}

bool CParticipantList::SetScreenSize(const char* userId, uint32_t width, uint32_t height) {
  ParticipantRecord* record = Find(userId);
  if (!record) return false;
  record->screenWidth = width;
  record->screenHeight = height;
  return true;
}

// The role text must match exactly, including letter case. Somebody not in the list has no role,
// so each predicate below answers false for him.
bool CParticipantList::HasRole(const char* userId, const char* role) const {
  const ParticipantRecord* record = Find(userId);
  return record && std::strcmp(record->role, role) == 0;
}

bool CParticipantList::IsLecturer(const char* userId) const { return HasRole(userId, kRoleLecturer); }
bool CParticipantList::IsLecturer2(const char* userId) const { return HasRole(userId, kRoleLecturer2); }
bool CParticipantList::IsLecturer3(const char* userId) const { return HasRole(userId, kRoleLecturer3); }
bool CParticipantList::IsStudent(const char* userId) const { return HasRole(userId, kRoleStudent); }
bool CParticipantList::IsGuest(const char* userId) const { return HasRole(userId, kRoleGuest); }
bool CParticipantList::IsMonitor(const char* userId) const { return HasRole(userId, kRoleMonitor); }
bool CParticipantList::IsSupportor(const char* userId) const { return HasRole(userId, kRoleSupportor); }
bool CParticipantList::IsInterpreter(const char* userId) const { return HasRole(userId, kRoleInterpreter); }

int CParticipantList::CountOthersWithRole(const char* role) const {
  return static_cast<int>(std::count_if(records_.begin(), records_.end(), [&](const auto& r) {
    // The role is compared first, so the settings are consulted only for records that already
    // match. The user himself is never counted.
    return std::strcmp(r->role, role) == 0 && !IsSelf(r->userId);
  }));
}

// Leaves the user himself out too, although the name doesn't say so as those of its two neighbours
// do.
int CParticipantList::CountStudents() const { return CountOthersWithRole(kRoleStudent); }
int CParticipantList::CountOtherGuests() const { return CountOthersWithRole(kRoleGuest); }
int CParticipantList::CountOtherMonitors() const { return CountOthersWithRole(kRoleMonitor); }
