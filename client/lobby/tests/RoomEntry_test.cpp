// The entry checks of a room tile: refusals, the password, reservations, the
// facts written into the settings and the controller's entry.
#include <gtest/gtest.h>

#include <optional>

#include "FieldList.h"
#include "LobbyTestSupport.h"
#include "Md5.h"
#include "PushRoadSupport.h"
#include "RoomEntry.h"
#include "RoomPasswordDialog.h"
#include "plat/testdriver.h"

using namespace lobby_test;

namespace {

// The scripts below expect these refusal texts as they stand, so a change of wording in the client
// has to be repeated here.
constexpr const char* kLocked = "This class room is locked. You cannot enter this room";
constexpr const char* kWrongPassword = "Please check the Password.";

// The settings the entry writes, to compare before and after.
struct Facts {
  // The owner is read from RoomKey, the setting an entry fills with the room owner's id.
  std::string owner, name;
  int maxUsers, launchMode, isOwner, group;
  // The defaulted comparison covers every member, so a field added here is compared without
  // further work.
  bool operator==(const Facts&) const = default;
};
Facts Now() {
  const GlobalSettings& s = TheSettings();
  // The values are matched by position and must keep the order of the struct's members.
  return {s.RoomKey, s.RoomName, s.MaxUsers, s.LaunchMode, s.IsLecturer, s.GroupNo};
}

class RoomEntryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GlobalSettings& s = TheSettings();
    // Recognisable values that no room in these tests carries, so a setting that was not written
    // can be told from one that was.
    s.RoomKey = "before";
    s.RoomName = "Before";
    s.MaxUsers = 77;
  }
  // The runner holds a pointer to this fixture and must be removed before the fixture is
  // destroyed.
  void TearDown() override { SetRoomPasswordDialogRunner(nullptr); }
  // The password dialog answers `typed` (nothing: cancelled) and counts its runs.
  void TypePassword(std::optional<std::string> typed) {
    // The answer is captured by copy because the dialog runs after this function has returned.
    // Every run gives the same answer.
    SetRoomPasswordDialogRunner([this, typed](HWND) {
      ++passwordRuns_;
      return typed;
    });
  }
  void Room(const RoomRow& row, int group = 1, const std::string& kind = "open") {
    LoadRooms({{group, "Group", {row}, kind}});
  }

  LobbyScope scope_{56};
  EntryRecorder entries_;
  push_test::ScriptedLink link_;
  int passwordRuns_ = 0;
};

}  // namespace

// Runs each combination of lock kind, ownership and password mode through the same entry call. The
// rows show that kinds 1, 3 and 5 ask for a password, that 4 and 5 admit only the owner, and that
// 0 and 2 do neither.
TEST_F(RoomEntryTest, LockKindsOwnersAndPasswords) {
  struct Row {
    const char* name;
    int lockKind;
    bool owner;
    std::optional<std::string> typed;
    bool md5;
    bool asked;
    // There are three cases: null means the entry goes through, an empty text means it stops
    // without a box, and any other text is the box expected with the refusal.
    const char* box;  // null: entered
  };
  const Row rows[] = {
      {"open room", 0, false, std::nullopt, false, false, nullptr},
      {"private without password", 2, false, std::nullopt, false, false, nullptr},
      {"password right", 1, false, "Secret", false, true, nullptr},
      {"password in other letter case", 3, false, "SECRET", false, true, nullptr},
      {"password wrong", 1, false, "nope", false, true, kWrongPassword},
      {"password cancelled", 3, false, std::nullopt, false, true, ""},
      {"locked to another owner", 4, false, std::nullopt, false, false, kLocked},
      {"locked, entered by its owner", 4, true, std::nullopt, false, false, nullptr},
      {"locked with password, another owner", 5, false, "Secret", false, false, kLocked},
      {"locked with password asks the owner too", 5, true, "Secret", false, true, nullptr},
      {"digest of the typed text", 1, false, "Secret", true, true, nullptr},
      {"digest: the clear text is wrong", 1, false, "nope", true, true, kWrongPassword},
  };
  // The digest is taken over the six bytes exactly as typed, capital S included. In clear mode the
  // stored password is "secret", and both "Secret" and "SECRET" are accepted.
  const std::string digest = ComputeMd5OfBuffer("Secret", 6).GetString();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TheServerOptions().SetNamedOption(ServerOptions::Named::Md5RoomPassword, row.md5 ? 1 : 0);
    // The signed-in user is "me", so an owner written "ME" also shows that letter case does not
    // matter when ownership is checked.
    Room({.number = 11, .owner = row.owner ? "ME" : "kim", .lockKind = row.lockKind,
          .password = row.md5 ? digest : "secret"});
    TypePassword(row.typed);
    // All rows share one fixture, so the counter and the recorded entries are cleared before each
    // of them.
    passwordRuns_ = 0;
    entries_.entries.clear();
    const Facts before = Now();
    {
      plat::test::MessageBoxScript boxes;
      // A box is scripted only for a non-empty text; a cancelled password must stop the entry
      // without one.
      if (row.box && *row.box) boxes.Expect(row.box, IDOK, TheSettings().GetProgramTitle());
      CheckAndEnterRoom(1, 11, nullptr);
    }
    // Also covers the order of the checks: a stranger at a room of kind 5 is turned away before
    // any password is asked for.
    EXPECT_EQ(passwordRuns_, row.asked ? 1 : 0);
    if (row.box) {
      EXPECT_TRUE(entries_.entries.empty());
      EXPECT_TRUE(Now() == before) << "a refusal leaves the settings";
    } else {
      ASSERT_EQ(entries_.entries.size(), 1u);
      EXPECT_EQ(entries_.entries[0], std::make_pair(1, 11));
      // The owner's id is taken over as the list spells it, not as the user signed in.
      EXPECT_EQ(TheSettings().RoomKey, row.owner ? "ME" : "kim");
      EXPECT_EQ(TheSettings().RoomName, "Room");
      EXPECT_EQ(TheSettings().MaxUsers, 8);
    }
  }
}

TEST_F(RoomEntryTest, AnUnknownRoomStopsSilently) {
  Room({.number = 11});
  plat::test::MessageBoxScript boxes;
  // Each call has one wrong half: first a room missing from an existing group, then a known room
  // number in a group that does not exist. No box is scripted for either.
  CheckAndEnterRoom(1, 12, nullptr);
  CheckAndEnterRoom(2, 11, nullptr);
  EXPECT_TRUE(entries_.entries.empty());
}

TEST_F(RoomEntryTest, AFailedEntryRestoresTheGroup) {
  Room({.number = 11});
  TheSettings().GroupNo = 5;
  TheSettings().SavedGroupNo = 3;
  // A result of 0 makes the controller's entry fail, after which GroupNo must go from 5 back to
  // the saved 3.
  entries_.result = 0;
  CheckAndEnterRoom(1, 11, nullptr);
  EXPECT_EQ(TheSettings().GroupNo, 3);
}

TEST_F(RoomEntryTest, ReservationTimes) {
  GlobalSettings& s = TheSettings();
  s.OriginalSiteCode = 142;
  // The lead in minutes by which a user may come early.
  s.ClassOption = 5;
  TheServerOptions().SetNamedOption(ServerOptions::Named::ReservationRooms, 1);
  // The fields run year, month, weekday, day, so 5 is a Friday and 18 the day. The clock stands at
  // 14:30:00.
  entries_.now = SYSTEMTIME{2026, 12, 5, 18, 14, 30, 0, 0};
  struct Row {
    const char* name;
    const char* reservation;
    bool allowed;
  };
  // With a lead of 5 minutes, a start at 14:35 opens at 14:30, exactly now, while 14:36 opens at
  // 14:31 and is refused. The row for the next year has a smaller month, day and hour, so it
  // passes only if whole dates are compared. A text that is no time does not block the entry.
  const Row rows[] = {
      {"at the start", "2026-12-18 14:30:00", true},
      {"after the start", "2026-12-18 10:00:00", true},
      {"five minutes before", "2026-12-18 14:35:00", true},
      {"six minutes before", "2026-12-18 14:36:00", false},
      {"two hours before", "2026-12-18 16:30:00", false},
      {"the next year", "2027-01-01 00:00:00", false},
      {"unparseable", "soon", true},
      {"empty", "", true},
  };
  for (const Row& row : rows) {
    s.LectureStartText = row.reservation;
    EXPECT_EQ(CheckReservationTime(), row.allowed) << row.name;
  }
  // The lead only counts with reservation rooms, a lead above 0 and edition 142.
  s.LectureStartText = "2026-12-18 16:30:00";
  // This start is refused in the table above, so a true result can come only from the condition
  // switched off here. The lead is put back before the edition changes, so each condition is tried
  // by itself.
  s.ClassOption = 0;
  EXPECT_TRUE(CheckReservationTime());
  s.ClassOption = 5;
  s.OriginalSiteCode = 143;
  EXPECT_TRUE(CheckReservationTime());

  // A student refused at a reservation room (kind 7) still registered his role.
  s.OriginalSiteCode = 142;
  s.IsLecturer = 0;
  Room({.number = 11, .owner = "kim", .kind = 7});
  {
    plat::test::MessageBoxScript boxes;
    boxes.Expect("예약 시간이 안되서 입장할 수 없습니다.\n(예약시간 : 2026-12-18 16:30:00)", IDOK);
    CheckAndEnterRoom(1, 11, nullptr);
  }
  EXPECT_TRUE(entries_.entries.empty());
  EXPECT_TRUE(link_.Commands().empty()) << "the refusal comes before the registration";
  // Moving the start to the present time is the only change, and the same room now lets the user
  // in.
  s.LectureStartText = "2026-12-18 14:30:00";
  CheckAndEnterRoom(1, 11, nullptr);
  EXPECT_EQ(entries_.entries.size(), 1u);
  // Exactly one command is sent over both calls, the registration of the entry that went through,
  // with the user's id and role.
  ASSERT_EQ(link_.Sent().size(), 1u);
  EXPECT_EQ(link_.Sent()[0].first, 124);
  EXPECT_EQ(link_.Sent()[0].second, BuildFieldList({"me", "Student"}));
}

// The steps share one set of settings, and each sets the values it depends on. What an entry or a
// refusal left behind is carried into the next step, so their order matters.
TEST_F(RoomEntryTest, EditionSteps) {
  GlobalSettings& s = TheSettings();
  // 142: an owner with reservation rooms enters only his own rooms.
  s.OriginalSiteCode = 142;
  s.IsLecturer = 1;
  TheServerOptions().SetNamedOption(ServerOptions::Named::ReservationRooms, 1);
  Room({.number = 11, .owner = "kim"});
  {
    plat::test::MessageBoxScript boxes;
    boxes.Expect("You can only enter the room created by him/herself.", IDOK);
    CheckAndEnterRoom(1, 11, nullptr);
  }
  // The refusal must not touch the owner flag, although the room belongs to someone else.
  EXPECT_EQ(s.IsLecturer, 1);
  // Switches the reservation rooms off again, so that they do not affect the steps below.
  TheServerOptions().Reset();
  // 94: a room of more than 100 users is entered in conference mode with size 2.
  s.OriginalSiteCode = -1;
  s.SetSiteCode(94);
  s.LaunchMode = 0;
  Room({.number = 12, .maxUsers = 101});
  CheckAndEnterRoom(1, 12, nullptr);
  // The limit lies above 100: a room for 101 leaves the mode at 0 and writes a size of 2, while
  // one for 100 switches to mode 1 and keeps its own size.
  EXPECT_EQ(s.LaunchMode, 0);
  EXPECT_EQ(s.MaxUsers, 2);
  Room({.number = 13, .maxUsers = 100});
  CheckAndEnterRoom(1, 13, nullptr);
  EXPECT_EQ(s.LaunchMode, 1);
  EXPECT_EQ(s.MaxUsers, 100);
  // 81: a room of 3 enters in learning mode.
  s.SetSiteCode(81);
  // The step before left the mode at 1, so it is cleared to make the change visible.
  s.LaunchMode = 0;
  Room({.number = 14, .maxUsers = 3});
  CheckAndEnterRoom(1, 14, nullptr);
  EXPECT_EQ(s.LaunchMode, 1);
  // 45: only the owner enters.
  s.SetSiteCode(45);
  Room({.number = 15, .owner = "kim"});
  {
    plat::test::MessageBoxScript boxes;
    boxes.Expect("Teacher can only enter the room created by him/herself.", IDOK);
    CheckAndEnterRoom(1, 15, nullptr);
  }
  // 66: a lecturer in a private group enters only his own room (error icon).
  s.SetSiteCode(66);
  // The refusal needs the user type together with the private group, which is why this room is
  // loaded with a group kind of its own.
  s.UserType = 1;
  Room({.number = 16, .owner = "kim"}, 1, "private");
  {
    plat::test::MessageBoxScript boxes;
    boxes.Expect("Teacher can only enter the room created by him/herself.", IDOK);
    CheckAndEnterRoom(1, 16, nullptr);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].icon, static_cast<UINT>(MB_ICONERROR));
  }
  // 132 refuses a room of more than 5 for its monitor function.
  s.SetSiteCode(63);
  s.OriginalSiteCode = 132;
  // Clears the type set for the previous step, so the refusal here comes from the room's size of
  // 6.
  s.UserType = 0;
  Room({.number = 17, .maxUsers = 6});
  {
    plat::test::MessageBoxScript boxes;
    boxes.Expect("선택하신 강의실은 모니터 기능을 지원하지 않습니다.", IDOK);
    CheckAndEnterRoom(1, 17, nullptr);
  }
  // The 3 comes from room 14. Rooms 15, 16 and 17 were all refused, and a refusal writes no room
  // size.
  EXPECT_EQ(s.MaxUsers, 3) << "left as the last entry wrote it";
  // 63/143: a monitor registers as "Monitor" and the owner flag follows the room.
  s.OriginalSiteCode = 143;
  s.UserType = 4;
  // Set to 1 although the room belongs to kim, so the 0 expected below proves that the entry
  // rewrote the flag.
  s.IsLecturer = 1;
  Room({.number = 18, .owner = "kim"});
  // The link keeps the commands of the earlier steps too, so the new one is recognised by the
  // count growing by one.
  const size_t sent = link_.Sent().size();
  CheckAndEnterRoom(1, 18, nullptr);
  ASSERT_EQ(link_.Sent().size(), sent + 1);
  EXPECT_EQ(link_.Sent().back().second, BuildFieldList({"me", "Monitor"}));
  EXPECT_EQ(s.IsLecturer, 0);
}

TEST_F(RoomEntryTest, Sites78And92AskTheServerForTheOwner) {
  GlobalSettings& s = TheSettings();
  for (int site : {78, 92}) {
    SCOPED_TRACE(site);
    s.SetSiteCode(site);
    Room({.number = 21, .owner = "listed", .name = "Lab"});
    // Only command 540 gets an owner in its reply; other commands get an empty default one.
    link_.answer = [](int command, const std::string&) {
      return command == 540 ? push_test::ScriptedLink::Reply{2, BuildFieldList({"served"})}
                            : push_test::ScriptedLink::Reply{};
    };
    entries_.entries.clear();
    CheckAndEnterRoom(1, 21, nullptr);
    ASSERT_EQ(entries_.entries.size(), 1u);
    // The owner served by the server wins over "listed", while the room's name still comes from
    // the list.
    EXPECT_EQ(s.RoomKey, "served");
    EXPECT_EQ(s.RoomName, "Lab");
    // Marks the setting again, so that a failed request writing an owner would show.
    s.RoomKey = "before";
    link_.answer = [](int, const std::string&) { return push_test::ScriptedLink::Reply{3, ""}; };
    {
      plat::test::MessageBoxScript boxes;
      boxes.Expect("Failed to get room list info.", IDOK);
      CheckAndEnterRoom(1, 21, nullptr);
    }
    // Still the one entry from the successful call, since the record was not cleared in between.
    EXPECT_EQ(entries_.entries.size(), 1u);
    EXPECT_EQ(s.RoomKey, "before");
  }
}
