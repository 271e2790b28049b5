/*
 * Checks how room, group, organiser, extra-info and sub-room order records are parsed from
 * delimited text and then looked up through their list classes. Small helpers build the record
 * text, which the tests hand to the parsers as pointer and length. The first tests cover a single
 * room record, the next ones the flat room and group lists, and those on the fixture the list that
 * files rooms under groups, where the groups have to be set before their rooms. Lookups that miss
 * are pinned as firmly as those that hit: false, 0, empty text or null.
 */
#include "RoomRecords.h"

#include <gtest/gtest.h>

#include <string>

#include "SessionTestSupport.h"

namespace {

using session_test::Length;
using session_test::Record;

// Builds a twelve-field room record. The lock kind is the sixth field and the user limit the
// eighth; the fixed "7" and "3" that follow come back as kind and currentUsers in the field map
// test, so a change of order here has to be matched there.
std::string Room(int number, const std::string& owner, const std::string& name, int lockKind = 0, int maxUsers = 10) {
  return Record({std::to_string(number), owner, "second", "t1", name, std::to_string(lockKind), "pw",
                 std::to_string(maxUsers), "7", "3", "t2", "t3"});
}

std::string Group(int number, const std::string& name, const std::string& kind = "public") {
  return Record({std::to_string(number), name, kind});
}

TEST(RoomRecord, FieldMap) {
  const std::string body = Room(501, "owner", "Maths", 3, 25);
  const RoomRecord r = RoomRecord::Parse(body.data(), Length(body));
  EXPECT_EQ(r.roomNumber, 501);
  EXPECT_STREQ(r.ownerId, "owner");
  EXPECT_STREQ(r.secondId, "second");
  EXPECT_STREQ(r.text1, "t1");
  EXPECT_STREQ(r.roomName, "Maths");
  EXPECT_EQ(r.lockKind, 3);
  EXPECT_STREQ(r.password, "pw");
  EXPECT_EQ(r.maxUsers, 25);
  EXPECT_EQ(r.kind, 7);
  EXPECT_EQ(r.currentUsers, 3);
  EXPECT_STREQ(r.text2, "t2");
  EXPECT_STREQ(r.text3, "t3");
}

// The lock kind packs three separate answers into one number: 2 and 3 are private, 1, 3 and 5 ask
// for a password, 4 and 5 are locked to the owner. Kind 5 thus asks for a password and is locked,
// yet is not private.
TEST(RoomRecord, LockKinds) {
  const struct {
    int lockKind;
    bool isPrivate, asksPassword, lockedToOwner;
  } cases[] = {
      {0, false, false, false}, {1, false, true, false}, {2, true, false, false},
      {3, true, true, false},   {4, false, false, true}, {5, false, true, true},
  };
  for (const auto& c : cases) {
    // The rest of the record stays zeroed, so the answers can come from the lock kind alone.
    RoomRecord r{};
    r.lockKind = c.lockKind;
    EXPECT_EQ(r.IsPrivate(), c.isPrivate) << c.lockKind;
    EXPECT_EQ(r.AsksPassword(), c.asksPassword) << c.lockKind;
    EXPECT_EQ(r.IsLockedToOwner(), c.lockedToOwner) << c.lockKind;
  }
}

// Adding does not look for a room number that is already present; both entries stay, and lookups
// by number answer from the earlier one.
TEST(RoomList, RoomListedTwiceKeepsBothAndLookupsFindTheFirst) {
  RoomList rooms;
  const std::string first = Room(7, "kim", "First");
  const std::string second = Room(7, "lee", "Second");
  rooms.AddRecord(first.data(), Length(first));
  rooms.AddRecord(second.data(), Length(second));
  EXPECT_EQ(rooms.GetCount(), 2);
  EXPECT_EQ(rooms.GetRoomName(7), "First");
  EXPECT_EQ(rooms.GetOwnerId(7), "kim");

  const std::string third = Room(7, "park", "Third");
  // Replacing takes out the first match and appends the new record, so First, Second becomes
  // Second, Third. Index 1 is still a room 7, and one removal drops Second alone, which leaves
  // Third to be found.
  rooms.ReplaceRoom(7, third.data(), Length(third));
  EXPECT_EQ(rooms.GetRoomName(7), "Second");  // the first was replaced; the new one went last
  EXPECT_EQ(rooms.GetRoomNumberAt(1), 7);
  rooms.RemoveRoom(7);
  EXPECT_EQ(rooms.GetRoomName(7), "Third");
}

TEST(RoomList, LookupsAndOwnership) {
  RoomList rooms;
  // The text ends in a third record that breaks off after its number. It must not be stored, so
  // the count below is 2 and room 3 stays unknown.
  const std::string body = Room(1, "Kim", "One", 2, 20) + Room(2, "lee", "Two", 0) + "3\x01";
  rooms.Parse(body.data(), Length(body));
  ASSERT_EQ(rooms.GetCount(), 2);

  EXPECT_TRUE(rooms.IsOwnedBy(1, "Kim"));
  EXPECT_FALSE(rooms.IsOwnedBy(1, "kim"));  // owner ids compare exactly
  RoomRecord out{};
  EXPECT_FALSE(rooms.CopyRoomByOwner("KIM", out));
  EXPECT_TRUE(rooms.CopyRoomByOwner("lee", out));
  EXPECT_EQ(out.roomNumber, 2);
  EXPECT_TRUE(rooms.IsPrivate(1));
  EXPECT_FALSE(rooms.IsPrivate(2));
  EXPECT_EQ(rooms.GetMaxUsers(1), 20);
  EXPECT_TRUE(rooms.SetUserCount(2, 9));
  EXPECT_TRUE(rooms.CopyRoomByNumber(2, out));
  EXPECT_EQ(out.currentUsers, 9);
  EXPECT_TRUE(rooms.SetMaxUsers(2, 30));
  EXPECT_EQ(rooms.GetMaxUsers(2), 30);
  EXPECT_TRUE(rooms.CopyRoomAt(1, out));
  // With two rooms the valid indexes are 0 and 1; the count itself is already out of range.
  EXPECT_FALSE(rooms.CopyRoomAt(2, out));

  // Unknown rooms answer false, 0 or "".
  EXPECT_FALSE(rooms.Contains(3));
  EXPECT_FALSE(rooms.CopyRoomByNumber(3, out));
  EXPECT_EQ(rooms.GetOwnerId(3), "");
  EXPECT_EQ(rooms.GetRoomName(3), "");
  EXPECT_EQ(rooms.GetMaxUsers(3), 0);
  EXPECT_FALSE(rooms.SetUserCount(3, 1));
  // An index past the end answers 0, the same value that stands for no room elsewhere.
  EXPECT_EQ(rooms.GetRoomNumberAt(5), 0);
}

TEST(GroupList, ParseAndLookups) {
  CGroupList groups;
  // The third kind differs from "private" by its capital letter alone, which is enough to make
  // that group count as not private.
  const std::string body = Group(10, "Open") + Group(20, "Closed", "private") + Group(30, "Odd", "Private");
  groups.Parse(body.data(), Length(body));
  ASSERT_EQ(groups.GetCount(), 3);
  int number = 0;
  std::string name;
  EXPECT_TRUE(groups.GetGroupAt(1, number, name));
  EXPECT_EQ(number, 20);
  EXPECT_EQ(name, "Closed");
  EXPECT_FALSE(groups.GetGroupAt(3, number, name));
  EXPECT_TRUE(groups.Find(20)->IsPrivate());
  EXPECT_FALSE(groups.Find(30)->IsPrivate());  // the kind compares exactly
  EXPECT_EQ(groups.Find(99), nullptr);
  EXPECT_EQ(groups.GetGroupIdAt(2), 30);
  EXPECT_EQ(groups.GetGroupIdAt(3), 0);
  EXPECT_EQ(groups.GetNameAt(0), "Open");
  // Negative indexes are refused like those past the end.
  EXPECT_EQ(groups.GetNameAt(-1), "");
}

class RoomListModel : public ::testing::Test {
 protected:
  // The groups go in first because rooms for an unknown group are refused. The result is rooms 1
  // and 2 in group 10 and the private room 3 (lock kind 3) in group 20.
  void SetUp() override {
    const std::string groups = Group(10, "Open") + Group(20, "Closed", "private");
    list.SetGroups(groups.data(), Length(groups));
    const std::string open = Room(1, "kim", "One") + Room(2, "lee", "Two");
    const std::string closed = Room(3, "park", "Three", 3);
    ASSERT_TRUE(list.SetGroupRooms(10, open.data(), Length(open)));
    ASSERT_TRUE(list.SetGroupRooms(20, closed.data(), Length(closed)));
  }
  CRoomList list;
};

TEST_F(RoomListModel, GroupsSelectTheirRooms) {
  EXPECT_EQ(list.GetGroupCount(), 2);
  EXPECT_EQ(list.GetGroupNumberAt(1), 20);
  EXPECT_EQ(list.GetRoomCount(10), 2);
  EXPECT_EQ(list.GetRoomCount(20), 1);
  EXPECT_EQ(list.GetGroupOfRoom(3), 20);
  // Group number 0 means that no group holds the room, which is why 0 is free to mean "find the
  // group by the room" in the setters below.
  EXPECT_EQ(list.GetGroupOfRoom(4), 0);
  EXPECT_TRUE(list.IsGroupPrivate(20));
  EXPECT_FALSE(list.IsGroupPrivate(10));
  EXPECT_TRUE(list.IsRoomPrivate(20, 3));
  EXPECT_FALSE(list.IsRoomPrivate(10, 3));  // the room is in the other group
  EXPECT_TRUE(list.IsOwnedBy(10, 2, "lee"));
  EXPECT_FALSE(list.IsOwnedBy(10, 2, "LEE"));
  EXPECT_EQ(list.GetOwnerId(20, 3), "park");
  EXPECT_EQ(list.GetRoomNameIn(10, 1), "One");
  EXPECT_EQ(list.GetRoomName(3), "Three");
  EXPECT_EQ(list.GetRoomName(99), "");
  RoomRecord out{};
  EXPECT_TRUE(list.GetRoomAtInGroup(10, 1, out));
  EXPECT_EQ(out.roomNumber, 2);
  EXPECT_TRUE(list.GetRoom(20, 3, out));

  // Group 0 finds the group by the room.
  EXPECT_TRUE(list.SetMaxUsers(0, 3, 44));
  // Room 3 lies in group 20, so the change made through group 0 must show when the group is named.
  EXPECT_EQ(list.GetMaxUsers(20, 3), 44);
  EXPECT_FALSE(list.SetMaxUsers(0, 99, 1));
}

TEST_F(RoomListModel, UnknownGroupAnswersNothingAndChangesNothing) {
  const std::string room = Room(8, "x", "Eight");
  RoomRecord out{};
  EXPECT_FALSE(list.AddRoomRecord(99, room.data(), Length(room)));
  EXPECT_FALSE(list.ReplaceRoom(99, 1, room.data(), Length(room)));
  EXPECT_FALSE(list.SetGroupRooms(99, room.data(), Length(room)));
  EXPECT_FALSE(list.GetRoom(99, 1, out));
  EXPECT_FALSE(list.GetRoomAtInGroup(99, 0, out));
  EXPECT_EQ(list.GetRoomCount(99), 0);
  EXPECT_EQ(list.GetMaxUsers(99, 1), 0);
  EXPECT_EQ(list.GetOwnerId(99, 1), "");
  EXPECT_EQ(list.GetRoomNameIn(99, 1), "");
  EXPECT_EQ(list.FindGroup(99), nullptr);
  EXPECT_FALSE(list.IsGroupPrivate(99));
  // The refused add, replace and set above must leave the two groups with their 2 + 1 rooms.
  EXPECT_EQ(list.GetRoomCount(10) + list.GetRoomCount(20), 3);

  EXPECT_TRUE(list.AddRoomRecord(20, room.data(), Length(room)));
  EXPECT_EQ(list.GetGroupOfRoom(8), 20);
  // Clearing drops the rooms along with the groups, so a lookup by room number alone finds nothing
  // either.
  list.Clear();
  EXPECT_EQ(list.GetGroupCount(), 0);
  EXPECT_EQ(list.GetRoomName(1), "");
}

TEST(OrganiserList, RepeatedIdReplacesAndMovesLast) {
  COrganiserList list;
  // Ids match without regard to case, so "KIM" displaces "kim". The order goes from kim, lee to
  // lee, KIM, and the later name wins.
  const std::string body = Record({"kim", "Kim"}) + Record({"lee", "Lee"}) + Record({"KIM", "Kim again"});
  list.Parse(body.data(), Length(body));
  ASSERT_EQ(list.GetCount(), 2);
  EXPECT_STREQ(list.GetAt(0)->userId, "lee");
  EXPECT_EQ(list.GetNameAt(1), "Kim again");
  EXPECT_EQ(list.GetNameAt(2), "");
  EXPECT_EQ(list.GetName("kim"), "Kim again");
  EXPECT_EQ(list.GetName("nobody"), "");
  EXPECT_TRUE(list.Contains("LEE"));
  // Removal ignores case as well, unlike the owner ids of rooms, which compare exactly.
  list.Remove("Lee");
  EXPECT_FALSE(list.Contains("lee"));
  EXPECT_EQ(list.GetCount(), 1);
}

TEST(RoomExtraInfo, NeedsSixFields) {
  CRoomExtraInfo info;
  std::string body = Record({"12", "a", "b", "c", "d", "e"});
  EXPECT_TRUE(info.Parse(77, body.data(), Length(body)));
  EXPECT_EQ(info.roomNumber, 77);
  EXPECT_EQ(info.number, 12);
  EXPECT_EQ(info.texts[0], "a");
  EXPECT_EQ(info.texts[4], "e");

  // One field short: the parse fails and also wipes what the earlier success left, so number falls
  // from 12 to 0 and the first text becomes empty.
  body = Record({"12", "a", "b", "c", "d"});
  EXPECT_FALSE(info.Parse(77, body.data(), Length(body)));
  EXPECT_EQ(info.number, 0);
  EXPECT_EQ(info.texts[0], "");
}

TEST(SubRoomOrderList, ParseReplacesTheOrder) {
  CSubRoomOrderList list;
  std::string body = Record({"5", "2"}) + Record({"3", "1"});
  list.Parse(body.data(), Length(body));
  ASSERT_EQ(list.GetCount(), 2);
  EXPECT_EQ(list.GetAt(1)->roomNumber, 3);
  EXPECT_EQ(list.GetAt(1)->number, 1);
  EXPECT_EQ(list.GetAt(2), nullptr);
  body = Record({"9", "9"});
  // A second parse starts from an empty list; appending would give three entries instead of one.
  list.Parse(body.data(), Length(body));
  EXPECT_EQ(list.GetCount(), 1);
}

}  // namespace
