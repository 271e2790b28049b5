/*
 * Holds the client's copy of one conference room's state: who has each right, the layout and
 * screen modes, and the remembered video slots. A received body passes through Parse or
 * ParseForRoom into ParseFields, which hands its last field to ParseSubList; Serialize writes the
 * same order back, so the two sides must change together. The right queries combine the stored
 * holders with settings, server options and the controller's role answers, all read afresh at each
 * call. Room number 0 means that no room is set. A single global instance registers itself as the
 * current state for as long as it lives.
 */
#include "ConferenceRoomState.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "ConferenceController.h"
#include "DecimalField.h"
#include "FieldSplitter.h"
#include "GlobalSettings.h"
#include "RecordList.h"
#include "ServerOptions.h"
#include "SessionLists.h"
#include "UserIdentity.h"
#include "plat/text.h"

namespace {

// Editions (SiteCode) and edition codes with rules of their own.
constexpr int kSiteClassicA = 45;
constexpr int kSiteClassicB = 46;
constexpr int kSiteAdministrators = 59;
constexpr int kSiteNoSupporterControl = 66;
constexpr int kSiteLecturerRanks = 88;
constexpr int kSiteSupporterPresents = 94;
constexpr int kEditionInterpretedA = 128;
constexpr int kEditionInterpretedB = 129;
constexpr int kEditionTalkRightPolicy = 135;
constexpr int kEditionNoFreePresenting = 136;

// These are compared with the numeric UserType of the settings, not with role texts.
constexpr int kRoleNumberLecturer = 1;
constexpr int kRoleNumberInterpreter = 6;

int SiteCode() { return TheSettings().GetSiteCode(); }
int EditionCode() { return TheSettings().OriginalSiteCode; }
bool IsInterpretedEdition() { return EditionCode() == kEditionInterpretedA || EditionCode() == kEditionInterpretedB; }
const std::string& SelfId() { return TheSettings().id; }
// A null id becomes an empty view, since constructing a string_view from a null pointer is
// undefined.
std::string_view Id(const char* userId) { return userId ? userId : ""; }

// Holds the right when the holder text names the user; an empty text is nobody.
bool Holds(const std::string& holder, const char* userId) { return !holder.empty() && SameUserId(holder, Id(userId)); }

// The controller's answers; without a controller every question is false.
struct Controller {
  // Looked up when the object is built. Queries therefore create a Controller locally each time
  // and don't keep one, as the controller may come or go between calls.
  ConferenceController* c = GetConferenceController();
  bool IsLecturer(const char* id) const { return c && c->IsLecturer(id); }
  bool IsLecturer2(const char* id) const { return c && c->IsLecturer2(id); }
  bool IsLecturer3(const char* id) const { return c && c->IsLecturer3(id); }
  bool IsGuest(const char* id) const { return c && c->IsGuest(id); }
  bool IsSupporter(const char* id) const { return c && c->IsSupporter(id); }
  bool IsMonitor(const char* id) const { return c && c->IsMonitor(id); }
  bool IsLecturerPresent() const { return c && c->IsLecturerPresent(); }
  bool IsFirstQueuedUser(const char* id) const { return c && c->IsFirstQueuedUser(id); }
  bool IsSharedScreenRoom() const { return c && c->IsSharedScreenRoom(); }
  bool IsRoomPolicySite() const { return c && c->IsRoomPolicySite(); }
  // Without a controller the count is 0, which InitNewRoom reads as no other interpreter being in
  // the room.
  int CountOtherInterpreters() const { return c ? c->CountOtherInterpreters() : 0; }
  bool IsGuestSupporterOrMonitor(const char* id) const { return IsGuest(id) || IsSupporter(id) || IsMonitor(id); }
  bool IsSelfLecturer() const { return IsLecturer(SelfId().c_str()); }
};

// Two layouts that show the same number of panes share a row; a layout without a partner is
// written twice, as in {6, 6}.
struct LayoutPanes {
  int layouts[2];
  int panes;
};
constexpr LayoutPanes kLayoutPanes[] = {
    {{1, 4}, 2},   {{2, 5}, 4},   {{3, 15}, 7},  {{6, 6}, 8},   {{7, 7}, 13},  {{8, 17}, 5},
    {{9, 13}, 10}, {{10, 20}, 22}, {{11, 11}, 17}, {{12, 12}, 20}, {{14, 14}, 6}, {{16, 16}, 9},
    {{18, 18}, 3}, {{19, 19}, 42}, {{21, 21}, 41},
};

}  // namespace

RoomState::RoomState() { Reset(); }

// Options are fetched from the server options at every use, so a changed option takes effect at
// the next query without a reset.
RoomState::RuleOptions RoomState::ReadRuleOptions() const {
  RuleOptions options;
  ServerOptions& server = TheServerOptions();
  options.presenterRule = server.GetPresenterRule();
  options.freePresenting = server.GetFreePresenting() != 0;
  options.slotMemory = server.GetOptionOutsideConference() != 0;
  const std::vector<std::string> administrators = server.GetAdministratorIds();
  // Ids beyond the fixed array are dropped. Entries left over stay empty, and Holds treats an
  // empty holder as nobody.
  for (size_t i = 0; i < administrators.size() && i < std::size(options.administratorIds); ++i) {
    options.administratorIds[i] = administrators[i];
  }
  return options;
}

// Returns the object to the state of no room. The layout and the discussion flag keep their values
// here; InitNewRoom sets both itself.
void RoomState::Reset() {
  roomNumber_ = 0;
  presenter_.clear();
  appControlHolder_.clear();
  controlHolder_.clear();
  webSharingHolder_.clear();
  appSharingHolder_.clear();
  mainSpeaker_.clear();
  screen1User_.clear();
  screen2User_.clear();
  slotUser_.clear();
  conferenceMode_ = -1;
  screenMode_ = "normal";
  mediaOption_ = "off";
  // The starting value follows the local setting; a received sub list with at least six items
  // replaces it.
  docAutoSize_ = TheSettings().docautosize ? "on" : "off";
  slotNumber_ = 0;
  boardColour_ = kDefaultBoardColour;
  slotMemory_.clear();
}

// Starts a room with the presenter holding every right. Reset has to come first because it empties
// the holders assigned below, and presenterId must not point into this object's own texts, which
// Reset clears before the id is copied.
void RoomState::InitNewRoom(int roomNumber, const char* presenterId, int conferenceMode, int screenLayout) {
  Reset();
  roomNumber_ = roomNumber;
  conferenceMode_ = conferenceMode;
  screenLayout_ = screenLayout;
  const std::string presenter(Id(presenterId));
  presenter_ = appControlHolder_ = controlHolder_ = appSharingHolder_ = mainSpeaker_ = presenter;
  webSharingHolder_ = presenter;
  if (IsInterpretedEdition()) {
    // The interpreter shares the web; a lecturer does when no interpreter is in.
    const int role = TheSettings().UserType;
    const bool shares = role == kRoleNumberInterpreter ||
                        (role == kRoleNumberLecturer && Controller().CountOtherInterpreters() == 0);
    // On interpreted editions this replaces the presenter set above. A lecturer with another
    // interpreter present gets an empty holder, so nobody holds web sharing until a later state
    // names someone.
    webSharingHolder_ = shares ? SelfId() : "";
  }
  discussionFlag_ = 0;
}

// The full form carries the room number as field 0, so the fields aren't shifted.
bool RoomState::Parse(const char* body, int length) { return ParseFields(body, length, 0, 0); }

// This body starts at the presenter, so each field sits one place earlier and the caller supplies
// the room number.
bool RoomState::ParseForRoom(int roomNumber, const char* body, int length) {
  return ParseFields(body, length, 1, roomNumber);
}

bool RoomState::ParseFields(const char* body, int length, int first, int roomNumber) {
  const RecordFields f(body, length);
  // Field n of the full wire form is field n - first of this body.
  const auto at = [first](int field) { return field - first; };
  // Eight leading fields are required, or seven when the room number is left out. The check
  // precedes the first assignment, so a short body leaves the whole state as it was.
  if (f.Count() < at(8)) return false;
  roomNumber_ = first == 0 ? f.Number(0) : roomNumber;
  presenter_ = f.Text(at(1));
  appControlHolder_ = f.Text(at(2));
  controlHolder_ = f.Text(at(3));
  webSharingHolder_ = f.Text(at(4));
  conferenceMode_ = f.Number(at(5));
  screenLayout_ = f.Number(at(6));
  appSharingHolder_ = f.Text(at(7));
  // Both screens start on the presenter and the mode on normal before the sub list is read, so a
  // sub list of fewer than six items leaves these defaults standing.
  screen1User_ = screen2User_ = presenter_;
  screenMode_ = "normal";
  // A body without a sub list names no main speaker, so the presenter takes that place.
  if (f.Count() <= at(8)) {
    mainSpeaker_ = presenter_;
    return true;
  }
  ParseSubList(std::string(f.Text(at(8))));
  return true;
}

// Items are accepted in groups, each guarded by its own count, so shorter sub lists can still be
// read. With seven items the first six are taken, but the slot number is ignored because its user
// is missing.
void RoomState::ParseSubList(const std::string& text) {
  CFieldSplitter items('|', '|');
  items.Split(text.data(), static_cast<int>(text.size()));
  const int count = items.GetFieldCount();
  // Items missing from the end leave the older values.
  if (count > 5) {
    mainSpeaker_ = items.GetField(0);
    screen1User_ = items.GetField(1);
    screen2User_ = items.GetField(2);
    screenMode_ = items.GetField(3);
    mediaOption_ = items.GetField(4);
    docAutoSize_ = items.GetField(5);
  }
  if (count > 7) {
    slotNumber_ = ParseDecimalField(items.GetField(6));
    slotUser_ = items.GetField(7);
  }
  if (count > 8) boardColour_ = items.GetField(8);
  // The result is not needed: a malformed slot text leaves the memory empty and the remaining
  // items are still read.
  if (count > 9) ParseSlotMemory(items.GetField(9));
  if (count > 10) discussionFlag_ = ParseDecimalField(items.GetField(10));
}

// Answers true and leaves the memory untouched when the option is off. Otherwise the old entries
// go before the new text is checked, so a false result means an empty memory.
bool RoomState::ParseSlotMemory(const std::string& text) {
  if (!ReadRuleOptions().slotMemory) return true;
  slotMemory_.clear();
  CFieldSplitter items('^', '^');
  items.Split(text.data(), static_cast<int>(text.size()));
  const int count = items.GetFieldCount();
  // Entries are triples of layout, slot and user id. Six items make two entries; four are
  // rejected, as is an empty text.
  if (count < 3 || count % 3 != 0) return false;
  for (int i = 0; i < count; i += 3) {
    SlotEntry entry;
    entry.layout = ParseDecimalField(items.GetField(i));
    entry.slot = ParseDecimalField(items.GetField(i + 1));
    // The id is stored in a fixed array, so the copy is given the array's size.
    CopyRecordText(entry.userId, sizeof entry.userId, items.GetField(i + 2));
    slotMemory_.push_back(entry);
  }
  return true;
}

// Every part ends with a caret: layout 2, slot 1 and user u1 give "2^1^u1^". With the option off
// the text is empty, yet Serialize still writes its bar, so later items keep their positions.
std::string RoomState::SlotMemoryText() const {
  std::string text;
  if (!ReadRuleOptions().slotMemory) return text;
  for (const SlotEntry& entry : slotMemory_) {
    text += std::to_string(entry.layout) + '^' + std::to_string(entry.slot) + '^' + entry.userId + '^';
  }
  return text;
}

// Returns the number of bytes written, or -1 when no room is set, another room is asked for, or
// the buffer is missing or too small. Nothing is written on failure.
int RoomState::Serialize(int roomNumber, char* out, int capacity) const {
  if (roomNumber_ == 0 || roomNumber != roomNumber_ || !out || capacity <= 0) return -1;
  std::string wire;
  // The order must match the field numbers in ParseFields. Each of these eight fields ends with
  // byte 1, and the sub list after them is closed by byte 2.
  for (const std::string& field : {std::to_string(roomNumber_), presenter_, appControlHolder_, controlHolder_,
                                   webSharingHolder_, std::to_string(conferenceMode_), std::to_string(screenLayout_),
                                   appSharingHolder_}) {
    wire += field;
    wire += '\x01';
  }
  // The order must match the item indexes in ParseSubList; a new item belongs at the end, where
  // shorter readers don't look.
  for (const std::string& item : {mainSpeaker_, screen1User_, screen2User_, screenMode_, mediaOption_, docAutoSize_,
                                  std::to_string(slotNumber_), slotUser_, boardColour_, SlotMemoryText(),
                                  std::to_string(discussionFlag_)}) {
    wire += item;
    wire += '|';
  }
  wire += '\x02';
  // A long slot memory must not run past the body.
  if (wire.size() > static_cast<size_t>(capacity)) return -1;
  std::memcpy(out, wire.data(), wire.size());
  // The terminator is added only if a byte is left. A text that fills the buffer exactly has none,
  // so callers must go by the returned length.
  if (wire.size() < static_cast<size_t>(capacity)) out[wire.size()] = '\0';
  return static_cast<int>(wire.size());
}

// Under presenter rule 1 with no lecturer in the room, the head of the queue presents instead of
// the stored holder. The result is empty if the queue names nobody or there is no controller.
std::string RoomState::GetPresenterId() const {
  const Controller controller;
  if (ReadRuleOptions().presenterRule == 1 && !controller.IsSelfLecturer() && !controller.IsLecturerPresent()) {
    std::string head;
    if (controller.c) controller.c->FindFirstQueuedUser(head);
    return head;
  }
  return presenter_;
}

// The checks run in order of priority and the first that applies decides. Edition-wide rules come
// first, then the server's presenter rule, the stored holder, two site rules and finally free
// presenting.
bool RoomState::HasPresenterRight(const char* userId) const {
  if (roomNumber_ == 0) return false;
  if (IsInterpretedEdition()) return true;
  const Controller controller;
  if (EditionCode() == kEditionTalkRightPolicy && controller.IsRoomPolicySite()) {
    // For this edition in a policy room the talk right list is the whole answer; the stored
    // presenter isn't consulted.
    return TheTalkRightList().Contains(userId);
  }
  const RuleOptions options = ReadRuleOptions();
  if (EditionCode() != kEditionNoFreePresenting && !controller.IsSharedScreenRoom()) {
    // Rule 1 refuses guests, supporters and monitors first, then follows the stored holder while a
    // lecturer is present and the queue head otherwise, which agrees with GetPresenterId.
    if (options.presenterRule == 1) {
      if (controller.IsGuestSupporterOrMonitor(userId)) return false;
      if (controller.IsSelfLecturer() || controller.IsLecturerPresent()) return Holds(presenter_, userId);
      return controller.IsFirstQueuedUser(userId);
    }
    // Rule 2 lets everyone present except guests, supporters and monitors, whoever the stored
    // holder is.
    if (options.presenterRule == 2) return !controller.IsGuestSupporterOrMonitor(userId);
  }
  if (Holds(presenter_, userId)) return true;
  // These two editions ask about the local user, whoever the asked id is.
  if (SiteCode() == kSiteLecturerRanks) {
    return controller.IsLecturer2(SelfId().c_str()) || controller.IsLecturer3(SelfId().c_str());
  }
  if (SiteCode() == kSiteSupporterPresents) return controller.IsSupporter(SelfId().c_str());
  if (EditionCode() == kEditionNoFreePresenting) return false;
  // The lecturer test concerns the local user, not the id asked about: on a lecturer's own client
  // free presenting grants nothing.
  return options.freePresenting && !controller.IsSharedScreenRoom() && !controller.IsSelfLecturer();
}

bool RoomState::HasControlRight(const char* userId) const {
  const int site = SiteCode();
  // These two sites answer before the room check, so control is granted even when no room is set.
  if (site == kSiteClassicA || site == kSiteClassicB) return true;
  const Controller controller;
  if (roomNumber_ == 0 || controller.IsMonitor(userId)) return false;
  // In a shared screen room the stored holder alone decides, and the role checks below are
  // skipped.
  if (controller.IsSharedScreenRoom()) return Holds(controlHolder_, userId);
  // Site 66 refuses supporters here, but everyone else goes on to the guest, lecturer and
  // presenter checks.
  if (site == kSiteNoSupporterControl) {
    if (controller.IsSupporter(userId)) return false;
  } else if (site != 78 && site != 86 && site != 92 && !controller.IsRoomPolicySite()) {
    // Outside policy rooms, sites other than 66, 78, 86 and 92 give control to anyone who passed
    // the monitor check.
    return true;
  }
  if (controller.IsGuest(userId)) return false;
  if (controller.IsLecturer(userId)) return true;
  return HasPresenterRight(userId);
}

bool RoomState::IsAppControlHolder(const char* userId) const { return roomNumber_ != 0 && Holds(appControlHolder_, userId); }
bool RoomState::IsWebSharingHolder(const char* userId) const { return roomNumber_ != 0 && Holds(webSharingHolder_, userId); }
bool RoomState::IsMainSpeaker(const char* userId) const { return roomNumber_ != 0 && Holds(mainSpeaker_, userId); }

// Site 59 widens the right to whoever may present and to the listed administrators; the stored
// holder counts on every site.
bool RoomState::IsAppSharingHolder(const char* userId) const {
  if (roomNumber_ == 0) return false;
  if (SiteCode() == kSiteAdministrators) {
    if (HasPresenterRight(userId)) return true;
    const RuleOptions options = ReadRuleOptions();
    for (const std::string& administrator : options.administratorIds) {
      if (Holds(administrator, userId)) return true;
    }
  }
  return Holds(appSharingHolder_, userId);
}

// The screen queries need no room check, because Reset empties both users and Holds answers false
// for an empty holder.
bool RoomState::IsScreen1User(const char* userId) const { return Holds(screen1User_, userId); }
bool RoomState::IsScreen2User(const char* userId) const { return Holds(screen2User_, userId); }
bool RoomState::IsFullScreen() const { return plat::EqualsNoCase(screenMode_, "full"); }
bool RoomState::IsMediaOptionOn() const { return plat::EqualsNoCase(mediaOption_, "on"); }
bool RoomState::IsDocAutoSizeOn() const { return plat::EqualsNoCase(docAutoSize_, "on"); }

void RoomState::SetSlotAssignment(int slot, const char* userId) {
  slotNumber_ = slot;
  slotUser_ = Id(userId);
}

// In launch modes 1 and 2 the edition alone decides and the layout is ignored. In other modes
// layouts 1 to 3 and 8 to 10 count, so layout 4 does not.
bool RoomState::IsMultiVideoMode() const {
  const int launchMode = TheSettings().LaunchMode;
  if (launchMode == 1 || launchMode == 2) return EditionCode() != kEditionTalkRightPolicy;
  return (screenLayout_ >= 1 && screenLayout_ <= 3) || (screenLayout_ >= 8 && screenLayout_ <= 10);
}

// Searches both columns of the pane table: layouts 10 and 20 each give 22. A layout in neither
// column gives 0.
int RoomState::VideoCountOfLayout(int layout) {
  for (const LayoutPanes& row : kLayoutPanes) {
    if (row.layouts[0] == layout || row.layouts[1] == layout) return row.panes;
  }
  return 0;
}

int RoomState::GetVideoCount() const { return VideoCountOfLayout(screenLayout_); }

// The pointer leads into the slot vector, so it must not be kept across adding or removing
// entries.
RoomState::SlotEntry* RoomState::FindSlot(const char* userId, int layout) {
  for (SlotEntry& entry : slotMemory_) {
    if (entry.layout == layout && SameUserId(entry.userId, Id(userId))) return &entry;
  }
  return nullptr;
}

// Keeps one entry per user and layout: a second call for the same pair changes the slot, while the
// same user in another layout gets an entry of its own. Returns false when the server option is
// off.
bool RoomState::SetUserSlot(const char* userId, int slot) {
  if (!ReadRuleOptions().slotMemory) return false;
  if (SlotEntry* entry = FindSlot(userId, screenLayout_)) {
    entry->slot = slot;
    return true;
  }
  SlotEntry entry;
  entry.layout = screenLayout_;
  entry.slot = slot;
  CopyRecordText(entry.userId, sizeof entry.userId, Id(userId));
  slotMemory_.push_back(entry);
  return true;
}

// Looks only at the current layout. The answer -1 covers both a switched-off option and a user
// without a remembered slot.
int RoomState::GetUserSlot(const char* userId) const {
  if (!ReadRuleOptions().slotMemory) return -1;
  for (const SlotEntry& entry : slotMemory_) {
    if (entry.layout == screenLayout_ && SameUserId(entry.userId, Id(userId))) return entry.slot;
  }
  return -1;
}

// Removes the user's entries for every layout, not just the current one.
void RoomState::RemoveUserSlots(const char* userId) {
  if (!ReadRuleOptions().slotMemory) return;
  std::erase_if(slotMemory_, [&](const SlotEntry& entry) { return SameUserId(entry.userId, Id(userId)); });
}

namespace {

// The current room state, installed for the other client folders while it lives.
struct InstalledRoomState {
  RoomState state;
  // Members are constructed before this body runs, so the registered pointer leads to a finished
  // state.
  InstalledRoomState() { SetCurrentRoomState(&state); }
  ~InstalledRoomState() {
    // Clears the registration only if it still points here, so a state installed later by other
    // code is left in place.
    if (GetCurrentRoomState() == &state) SetCurrentRoomState(nullptr);
  }
};
// Constructed during static initialisation, when Reset already reads the settings; TheSettings
// must therefore work before main starts.
InstalledRoomState g_currentRoomState;

}  // namespace

RoomState& TheRoomState() { return g_currentRoomState.state; }
