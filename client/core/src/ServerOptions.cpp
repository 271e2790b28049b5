/*
 * Turns the server's option reply into numbered values and answers questions about them. Parse
 * cuts the reply into top fields and cuts the lists among these at '|' into the arrays A, C, D, E
 * and F, while list B becomes room names or goes to the context. Reset lays down defaults
 * beforehand, and items a reply lacks keep the value held. The query methods combine these values
 * with site codes and user data from GlobalSettings and with the room state that Ctx() gives; some
 * also write a corrected value back.
 */
#include "ServerOptions.h"

#include <algorithm>
#include <cstdlib>

#include "DecimalField.h"
#include "FieldSplitter.h"
#include "GlobalSettings.h"
#include "plat/text.h"

namespace {

constexpr int kSiteRoomNameList = 133;
constexpr int kDefaultFileServerPort = 7085;

// Indexes into ListText in the order of the reply: kListA is field 8, kListF is field 13.
enum List { kListA, kListB, kListC, kListD, kListE, kListF };

// Decimal items saturate beyond 32 bits instead of wrapping.
int Number(const std::string& text) { return ParseDecimalField(text); }

// The fields of `length` bytes of `data` cut at the separators.
std::vector<std::string> SplitFields(const char* data, std::size_t length, char separator1, char separator2) {
  CFieldSplitter splitter(separator1, separator2);
  splitter.Split(data, static_cast<int>(length));
  std::vector<std::string> fields;
  for (int i = 0; i < splitter.GetFieldCount(); ++i) fields.emplace_back(splitter.GetField(i));
  return fields;
}

std::vector<std::string> SplitList(const std::string& text, char separator) {
  return SplitFields(text.data(), text.size(), separator, separator);
}

bool EqualsNoCase(const std::string& a, const std::string& b) { return plat::EqualsNoCase(a, b); }

bool OutsideRange(int value, int low, int high) { return value < low || value > high; }

// Copies the items present (up to `count`) into the number and text arrays.
void TakeItems(const std::vector<std::string>& items, int count, int* numbers, std::string* texts) {
  // Surplus items are dropped, and entries for which no item came keep their value: five items for
  // a longer array set only 0 to 4.
  const int present = std::min(count, static_cast<int>(items.size()));
  for (int i = 0; i < present; ++i) {
    numbers[i] = Number(items[i]);
    if (texts) texts[i] = items[i];
  }
}

}  // namespace

// Reset runs here so that queries made before the first Parse already see the defaults. The
// settings are held by reference and must outlive this object.
ServerOptions::ServerOptions(GlobalSettings& settings, ServerOptionsContext* context)
    : settings_(settings), context_(context) {
  Reset();
}

void ServerOptions::SetContext(ServerOptionsContext* context) { context_ = context; }

// Zeroes everything first and then applies the default table, so an item without a table entry
// ends as 0 or empty. The settings and the context stay as they are.
void ServerOptions::Reset() {
  std::fill(std::begin(Top), std::end(Top), 0);
  std::fill(std::begin(Top6Switch), std::end(Top6Switch), false);
  RemoteSupportGatewayText.clear();
  for (auto& text : ListText) text.clear();
  std::fill(std::begin(A), std::end(A), 0);
  for (auto& text : AText) text.clear();
  std::fill(std::begin(C), std::end(C), 0);
  std::fill(std::begin(D), std::end(D), 0);
  for (auto& text : DText) text.clear();
  std::fill(std::begin(E), std::end(E), 0);
  std::fill(std::begin(F), std::end(F), 0);
  for (auto& text : FText) text.clear();
  // The defaults of the reply layout, which the test server sends too.
  for (const server_options::ItemDefault& item : server_options::kItemDefaults) {
    // Top values are set directly because NumberItem knows only the lettered lists; table entries
    // beyond the numeric top fields are skipped.
    if (item.list == server_options::kTop) {
      if (item.item < kNumericTopCount) Top[item.item] = item.value;
      continue;
    }
    if (int* number = NumberItem(item.list, item.item)) *number = item.value;
    // Lists without texts yield null here, and a table entry without a text leaves the string
    // empty.
    if (std::string* text = TextItem(item.list, item.item); text && item.text) *text = item.text;
  }

  RoomNames.clear();
  ListedNumbers.clear();
  ListedNames.clear();
  Parsed = false;
}

// Null for an unknown list or an index outside it, so callers must test the pointer. List B has no
// case because its items are not kept as numbers.
int* ServerOptions::NumberItem(char list, int item) {
  if (item < 0 || item >= server_options::ItemCount(list)) return nullptr;
  switch (list) {
    case 'A': return &A[item];
    case 'C': return &C[item];
    case 'D': return &D[item];
    case 'E': return &E[item];
    case 'F': return &F[item];
    default: return nullptr;
  }
}

// Only A, D and F keep their items as text; for C and E the answer is null even when the index is
// valid.
std::string* ServerOptions::TextItem(char list, int item) {
  if (item < 0 || item >= server_options::ItemCount(list)) return nullptr;
  switch (list) {
    case 'A': return &AText[item];
    case 'D': return &DText[item];
    case 'F': return &FText[item];
    default: return nullptr;
  }
}

int ServerOptions::GetNamedOption(server_options::Named option) const {
  const server_options::Placement& place = server_options::PlacementOf(option);
  // The const_cast only lets this const method share NumberItem; nothing is written through the
  // pointer.
  const int* number = const_cast<ServerOptions*>(this)->NumberItem(place.list, place.item);
  return number ? *number : 0;
}

std::string ServerOptions::GetNamedText(server_options::Named option) const {
  const server_options::Placement& place = server_options::PlacementOf(option);
  const std::string* text = const_cast<ServerOptions*>(this)->TextItem(place.list, place.item);
  return text ? *text : std::string();
}

// Number and text are changed together, so after setting 12 GetNamedText gives "12" for an item
// that keeps text.
void ServerOptions::SetNamedOption(server_options::Named option, int value) {
  const server_options::Placement& place = server_options::PlacementOf(option);
  if (int* number = NumberItem(place.list, place.item)) *number = value;
  if (std::string* text = TextItem(place.list, place.item)) *text = std::to_string(value);
}

// A '^'-separated list whose last entry may lack its separator.
std::vector<std::string> SplitCaretList(std::string text) {
  // "3^7" and "3^7^" are therefore both cut as "3^7^"; an empty text gets no separator.
  if (!text.empty() && text.back() != '^') text += '^';
  return SplitList(text, '^');
}

// Read from the item's text, since its single number cannot hold a list.
std::vector<int> ServerOptions::GetGroupFilter() const {
  std::vector<int> groups;
  for (const auto& item : SplitCaretList(GetNamedText(server_options::Named::GroupFilter)))
    groups.push_back(Number(item));
  return groups;
}

std::vector<std::string> ServerOptions::GetAdministratorIds() const {
  return SplitCaretList(GetNamedText(server_options::Named::AdministratorIds));
}

// Returns 0 and changes nothing when the reply is too short, otherwise 1. After that each list is
// judged by itself: one with too few items leaves its array as it was, though its raw text is
// already in ListText.
int ServerOptions::Parse(const char* body, std::size_t length) {
  const std::vector<std::string> fields = SplitFields(body, length, '\x01', '\x02');
  const int count = static_cast<int>(fields.size());
  // Field 7 and the lists in fields 8 and 9 are read without a further test, so ten fields are the
  // minimum.
  if (count <= 9) return 0;

  for (int i = 0; i < kNumericTopCount; ++i) Top[i] = Number(fields[i]);
  // Held within 3000 to 10000 at the nearest bound: 500 becomes 3000 and 20000 becomes 10000.
  if (Top[3] < 3000) Top[3] = 3000;
  if (Top[3] > 10000) Top[3] = 10000;
  switch (Top[6]) {
    case 0: Top6Switch[0] = Top6Switch[1] = Top6Switch[2] = false; break;
    case 1: Top6Switch[0] = true; break;
    case 2: Top6Switch[0] = Top6Switch[1] = true; break;
    case 3: Top6Switch[0] = Top6Switch[1] = Top6Switch[2] = true; break;
    default: break;
  }
  RemoteSupportGatewayText = fields[7];
  // Lists C to F sit in fields 10 to 13 and are taken together or not at all. A reply of 10 to 13
  // fields updates only A and B.
  const int lists = count > 13 ? 6 : 2;
  for (int i = 0; i < lists; ++i) ListText[i] = fields[8 + i];

  // List A.
  {
    const auto items = SplitList(ListText[kListA], '|');
    if (items.size() > 4) {
      TakeItems(items, kCountA, A, AText);
      // Only the number is remapped; AText[6] keeps the item as received, so text and number can
      // differ.
      if (A[6] == 3) A[6] = 4;
      else if (A[6] == 6) A[6] = 7;
    }
  }
  // List B: room names for one edition, the session's option table for the others.
  if (ListText[kListB].size() > 4) {
    if (settings_.GetSiteCode() == kSiteRoomNameList || settings_.OriginalSiteCode == kSiteRoomNameList) {
      RoomNames = SplitList(ListText[kListB], '|');
    } else {
      if (context_) context_->LoadOptionTable(ListText[kListB]);
    }
  }
  if (lists == 6) {
    // List C.
    {
      const auto items = SplitList(ListText[kListC], '|');
      if (items.size() > 1) TakeItems(items, kCountC, C, nullptr);
    }
    // List D.
    {
      const auto items = SplitList(ListText[kListD], '|');
      // The corrections below read up to D[6], so at least seven items must have arrived.
      if (items.size() > 6) {
        TakeItems(items, kCountD, D, DText);
        // A value out of range falls to a fixed default, not to the nearest bound: both 2 and 40
        // become 30. DText keeps what was received.
        if (OutsideRange(D[1], 5, 30)) D[1] = 30;
        if (D[4] != 2 && D[4] != 3 && D[4] != 5) D[4] = 5;
        if (D[6] < 1) D[6] = 3;
        // Checked only when the reply carries item 8; otherwise the value already held stands.
        if (items.size() > 8 && OutsideRange(D[8], 1, 30)) D[8] = 15;
        // Emptied even when item 13 is absent, so numbers from an earlier reply do not linger.
        ListedNumbers.clear();
        if (items.size() > 13) {
          for (const auto& item : SplitList(DText[13], '^')) ListedNumbers.push_back(Number(item));
        }
        ListedNames.clear();
        // Item 28 exists only from 29 items on; with fewer the names stay empty.
        if (items.size() > 28) ListedNames = SplitList(DText[28], '^');
      }
    }
    // List E.
    {
      const auto items = SplitList(ListText[kListE], '|');
      if (items.size() > 4) TakeItems(items, kCountE, E, nullptr);
    }
    // List F.
    {
      const auto items = SplitList(ListText[kListF], '|');
      // At least eight items are needed; F[1] and F[2] then fall back to 1 outside 1 to 3, and
      // F[3] to 300 below 1.
      if (items.size() > 7) {
        TakeItems(items, kCountF, F, FText);
        if (OutsideRange(F[1], 1, 3)) F[1] = 1;
        if (OutsideRange(F[2], 1, 3)) F[2] = 1;
        if (F[3] < 1) F[3] = 300;
      }
    }
  }
  // Copied even if the reply had no list F; the texts are then the defaults or those set before.
  // SaveIni writes both settings, but LoadIni skips them, so they come from here.
  settings_.RecordFileServerIP = FText[12];
  settings_.RecordServerFolder = FText[13];
  Parsed = true;
  return 1;
}

bool ServerOptions::IsLoginKind6668() const { return Top[1] == 6668 && settings_.Site.LoginMode == 2; }

bool ServerOptions::IsLoginKind6669() const { return Top[1] == 6669; }

bool ServerOptions::IsRemoteSupportEnabled() const { return C[22] != 0 && RemoteSupportGatewayText.size() > 6; }

std::string ServerOptions::GetRemoteSupportGateway() const {
  return settings_.GetSiteCode() == 78 ? settings_.ServerAddress : RemoteSupportGatewayText;
}

std::string ServerOptions::GetFileServerAddress() const {
  // A text of six characters or fewer counts as no address, and the main server is used.
  return DText[16].size() > 6 ? DText[16] : settings_.ServerAddress;
}

int ServerOptions::GetFileServerPort() {
  // The default is stored in D[17] itself, so later reads of that item see 7085 as well.
  if (D[17] <= 10) D[17] = kDefaultFileServerPort;
  return D[17];
}

std::string ServerOptions::GetRecordFileServerIP() const { return FText[12]; }

std::string ServerOptions::GetRecordServerFolder() const { return FText[13]; }

std::string ServerOptions::GetVirtualCameraName() const { return AText[26]; }

bool ServerOptions::IsInAllowedRange(int value) const {
  // When both bounds are 0 or less no range is set and each value is refused, even 0. Otherwise
  // both ends belong to the range: 0 and 100 admit 0 as well as 100.
  if (C[20] <= 0 && C[21] <= 0) return false;
  return C[20] <= value && value <= C[21];
}

int ServerOptions::GetOptionA3IfBridgeConnected() const { return Ctx().IsBridgeConnected(0) ? A[3] : 0; }

int ServerOptions::GetOptionA4IfBridgeConnected() const { return Ctx().IsBridgeConnected(1) ? A[4] : 0; }

int ServerOptions::GetOptionA5() const { return C[25] ? 0 : A[5]; }

int ServerOptions::GetOptionA11() const { return A[11]; }

int ServerOptions::GetOptionA15UnlessA16() const { return A[16] ? 0 : A[15]; }

int ServerOptions::GetOptionC19InConference() const { return Ctx().IsControlSite() ? C[19] : 0; }

namespace {

// The roles are asked only when there is a controller; without one the answer is false.
bool IsSelfGuestSupporterOrMonitor(const ServerOptionsContext& ctx, const std::string& self) {
  return ctx.HasController() && (ctx.IsGuest(self) || ctx.IsSupporter(self) || ctx.IsMonitor(self));
}

bool IsSelfSupporterOrMonitor(const ServerOptionsContext& ctx, const std::string& self) {
  return ctx.HasController() && (ctx.IsSupporter(self) || ctx.IsMonitor(self));
}

// The user count of the rules: the controller's free seat count (0 without one).
int UserCount(const ServerOptionsContext& ctx) { return ctx.HasController() ? ctx.GetFreeSeatCount() : 0; }

}  // namespace

// Given only on a control site, and withheld from guests, supporters and monitors. Without a
// controller no role applies, so the option passes.
int ServerOptions::GetOptionC18ForOwner() const {
  if (!Ctx().IsControlSite() || IsSelfGuestSupporterOrMonitor(Ctx(), settings_.id)) return 0;
  return C[18];
}

int ServerOptions::GetOptionE5ForOwner() const {
  if (!Ctx().IsControlSite() || IsSelfGuestSupporterOrMonitor(Ctx(), settings_.id)) return 0;
  return E[5];
}

// Unlike the two methods above, this one does not ask for a control site, and guests get the
// option; a lecturer does not.
int ServerOptions::GetOptionE8ForOwner() const {
  if (Ctx().HasController() && Ctx().IsSelfLecturer()) return 0;
  if (IsSelfSupporterOrMonitor(Ctx(), settings_.id)) return 0;
  return E[8];
}

// The order decides: sites 71 and 86 get 1 before launch mode and user type are looked at. The
// others reach F[7] only in launch mode 1 with user type 0, and sites 87 and 94 also shut out
// supporters and monitors.
int ServerOptions::GetStartTimeOption() const {
  const int site = settings_.GetSiteCode();
  if (site == 71 || site == 86) return 1;
  if (settings_.LaunchMode != 1 || settings_.UserType != 0) return 0;
  if ((site == 87 || site == 94) && IsSelfSupporterOrMonitor(Ctx(), settings_.id)) return 0;
  return F[7];
}

int ServerOptions::GetLectureVideoOption() const { return settings_.LaunchMode == 2 ? D[3] : 0; }

int ServerOptions::GetOptionC30InSeminar() const { return settings_.LaunchMode == 1 ? C[30] : 0; }

int ServerOptions::GetCameraControlOption() const { return settings_.usecamcontrol ? C[28] : 0; }

int ServerOptions::CanGrantWebSharing() const {
  // These two codes bypass the limits that follow. Elsewhere a control site with a count of at
  // most 2 is needed; without a controller the count is 0 and passes that test.
  if (settings_.OriginalSiteCode == 128 || settings_.OriginalSiteCode == 129) return C[29];
  if (UserCount(Ctx()) > 2 || !Ctx().IsControlSite()) return 0;
  return C[29];
}

int ServerOptions::GetSupporterOption() const {
  const bool supporterOrMonitor = settings_.UserType == 3 || settings_.UserType == 4;
  return !ListedNumbers.empty() && supporterOrMonitor ? D[12] : 0;
}

bool ServerOptions::IsListedNumber(int number) const {
  return std::find(ListedNumbers.begin(), ListedNumbers.end(), number) != ListedNumbers.end();
}

// The first rule that applies wins: the fixed 2, then one less than D[4], then E[4]. After a
// parsed list D, D[4] is 2, 3 or 5, which gives 1, 2 or 4.
int ServerOptions::GetMaxTalkers() const {
  if (settings_.OriginalSiteCode == 135 && Ctx().IsRoomPolicySite()) return 2;
  if (GetLectureVideoOption() != 0) return D[4] - 1;
  return E[4];
}

// E[18] switches the check on and D[33] sets a minimum user count: 10 asks for it from ten users
// on, 0 or less at any count.
bool ServerOptions::NeedsAvCheck() const {
  if (E[18] == 0) return false;
  return D[33] <= 0 || UserCount(Ctx()) >= D[33];
}

int ServerOptions::GetIntervalMs() {
  // The corrected value is kept in F[19]: 45 becomes 5 and the result is 5000.
  if (OutsideRange(F[19], 2, 30)) F[19] = 5;
  return F[19] * 1000;
}

int ServerOptions::GetSnapshotOption() {
  if (E[22] <= 0) E[22] = 1;
  return E[22];
}

// A positive E[30] wins; otherwise it is one less than the user count, so 8 gives 7.
int ServerOptions::GetVideoSlotCount() const { return E[30] > 0 ? E[30] : UserCount(Ctx()) - 1; }

int ServerOptions::GetOptionOutsideConference() const {
  if (Ctx().IsControlSite() || Ctx().IsRoomPolicySite()) return 0;
  return E[28];
}

int ServerOptions::GetOptionE19ForSite131() const { return settings_.OriginalSiteCode == 131 ? E[19] : 0; }

int ServerOptions::GetDrawingPermissionMode() const { return F[6]; }

int ServerOptions::GetLimitedValue() {
  // Only the upper end is limited, and the cap is stored: 45 becomes 30 in Top[0] too.
  if (Top[0] > 30) Top[0] = 30;
  return Top[0];
}

int ServerOptions::GetOptionC2() const { return C[2]; }
int ServerOptions::GetOptionC37() const { return C[37]; }
int ServerOptions::GetOptionE2() const { return E[2]; }
int ServerOptions::GetOptionE3() const { return E[3]; }
int ServerOptions::GetProgramShareOption() const { return 0; }

// True for a listed room other than the current one. FindName counts from 1 and gives -1 for a
// missing name, hence the test for more than 0.
bool ServerOptions::HasChangedUserValue(const std::string& name) const {
  return FindName(name) > 0 && !EqualsNoCase(name, Ctx().GetRoomName());
}

int ServerOptions::CountOtherRoomNames() const {
  const std::string current = Ctx().GetRoomName();
  return static_cast<int>(std::count_if(RoomNames.begin(), RoomNames.end(), [&](const std::string& room) {
    return !EqualsNoCase(room, current);
  }));
}

// Gives the position counted from 1, not an index; the first of several equal names is found,
// ignoring case.
int ServerOptions::FindName(const std::string& name) const {
  for (std::size_t i = 0; i < RoomNames.size(); ++i) {
    if (EqualsNoCase(RoomNames[i], name)) return static_cast<int>(i) + 1;
  }
  return -1;
}

bool ServerOptions::IsNameListed(const std::string& name) const {
  return std::any_of(ListedNames.begin(), ListedNames.end(),
                     [&](const std::string& listed) { return EqualsNoCase(listed, name); });
}

void ServerOptions::CopyListedNumbers(std::vector<int>& out) const { out = ListedNumbers; }

namespace {

// The user-count rule shared by both push-to-talk permissions: `low` seats or
// more, and at most 39 for the editions with an upper bound.
bool SeatRule(int n, int low, bool bounded) { return n >= low && (!bounded || n <= 39); }

}  // namespace

// Yields E[0] itself, not just 1, when permitted. A shared screen room refuses first; a policy
// site, or a missing controller or room window, then skips the seat rule, so the seat count is
// read only with a controller present.
int ServerOptions::CanPushToTalk() const {
  const ServerOptionsContext& ctx = Ctx();
  if (E[0] == 0) return 0;
  if (ctx.HasController() && ctx.IsSharedScreenRoom()) return 0;
  if (ctx.IsRoomPolicySite() || !ctx.HasController() || !ctx.HasRoomWindow()) return E[0];
  if (ctx.IsLargeRoomMode()) return 0;
  const int n = ctx.GetFreeSeatCount();
  const int site = settings_.GetSiteCode();
  bool allowed;
  // The first matching line decides, so original code 135 under site 77 follows the rule of 77.
  // With the upper bound 39 seats pass and 40 do not.
  if (site == 77 || site == 99) allowed = SeatRule(n, 8, false);
  else if (site == 109) allowed = false;
  else if (site == 59 || settings_.OriginalSiteCode == 135) allowed = SeatRule(n, 9, true);
  else allowed = SeatRule(n, 9, false);
  return allowed ? E[0] : 0;
}

// The same steps for E[1], with two differences: policy sites get no exemption from the seat rule,
// and the site table is its own. Here 77 and 99 need nine seats, 101 needs eight, and site 109 has
// no refusal.
int ServerOptions::CanPushToTalkAlt() const {
  const ServerOptionsContext& ctx = Ctx();
  if (E[1] == 0) return 0;
  if (ctx.HasController() && ctx.IsSharedScreenRoom()) return 0;
  if (!ctx.HasController() || !ctx.HasRoomWindow()) return E[1];
  if (ctx.IsLargeRoomMode()) return 0;
  const int n = ctx.GetFreeSeatCount();
  const int site = settings_.GetSiteCode();
  const int original = settings_.OriginalSiteCode;
  bool allowed;
  if (site == 77 || site == 99) allowed = SeatRule(n, 9, false);
  else if (site == 101) allowed = SeatRule(n, 8, false);
  else if (site == 59 || original == 133 || original == 135 || original == 137) allowed = SeatRule(n, 9, true);
  else allowed = SeatRule(n, 9, false);
  return allowed ? E[1] : 0;
}

// One shared instance, built on the first call and bound to the shared settings; SetContext
// supplies its context.
ServerOptions& TheServerOptions() {
  static ServerOptions options(TheSettings());
  return options;
}
