/*
 * Checks the text side of the record format: cutting a body into records, reading fields as
 * numbers, flags or text, and copying text into fixed-size members. A record runs up to and
 * including its 0x02, and its fields are separated by 0x01. The remaining tests cover how user ids
 * are compared and which text belongs to a role number. Everything works on byte strings in
 * memory, without a server or shared state.
 */
#include "RecordList.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "UserIdentity.h"

namespace {

// The callback gets a pointer and a byte count, so each record is copied out by length, its
// closing 0x02 included.
std::vector<std::string> Records(const std::string& body, int length) {
  std::vector<std::string> out;
  ForEachRecord(body.data(), length, [&](const char* record, int bytes) { out.emplace_back(record, static_cast<size_t>(bytes)); });
  return out;
}

TEST(RecordList, RecordsEndAtEach02AndTrailingBytesFormNone) {
  using V = std::vector<std::string>;
  const struct {
    const char* name;
    std::string body;
    V expected;
  } cases[] = {
      {"two records", "a\x01" "b\x02" "c\x02", V{"a\x01" "b\x02", "c\x02"}},
      {"trailing bytes", "a\x01" "b\x02" "c\x01", V{"a\x01" "b\x02"}},
      {"no 02 at all", "a\x01" "b\x01", V{}},
      {"empty record", "\x02", V{"\x02"}},
      {"empty body", "", V{}},
  };
  for (const auto& c : cases) EXPECT_EQ(Records(c.body, static_cast<int>(c.body.size())), c.expected) << c.name;
  // The bytes hold a complete record, so the empty result is due to the negative length alone.
  EXPECT_EQ(Records("a\x02", -1), V{});
}

TEST(RecordList, FieldsFillMembersByKind) {
  // Four fields, the second one empty. A number is read from the leading digits, so "12x" gives
  // 12, and a flag is the first character of its field.
  const std::string record = "12x\x01" "\x01" "Yes\x01" "-7\x02";
  const RecordFields f(record.data(), static_cast<int>(record.size()));
  EXPECT_EQ(f.Count(), 4);
  EXPECT_EQ(f.Number(0), 12);
  EXPECT_EQ(f.Flag(1), 0);       // empty field
  EXPECT_EQ(f.Flag(2), 'Y');
  EXPECT_EQ(f.Number(3), -7);
  EXPECT_EQ(f.Text(9), "");      // absent field
  EXPECT_EQ(f.Number(9), 0);
  EXPECT_EQ(f.Flag(9), 0);
}

TEST(RecordList, TextIsCutToWidthLessOneOnACharacterBoundary) {
  const struct {
    std::string text;
    std::string expected;  // in a member of 5 bytes
  } cases[] = {
      {"abcd", "abcd"},
      {"abcde", "abcd"},
      {"ab\xE2\x82\xAC", "ab"},            // the three-byte euro sign does not fit whole
      {"a\xC3\xA9" "b", "a\xC3\xA9" "b"},  // the two-byte letter fits
      {"", ""},
  };
  // Five bytes hold four characters and the terminator. "ab" plus the three-byte euro sign would
  // need five, and cutting after four would split the sign, so only "ab" remains. Filling the
  // member with 'z' first shows that the last byte really is written, even for short text.
  for (const auto& c : cases) {
    char member[5];
    std::memset(member, 'z', sizeof member);
    CopyRecordText(member, sizeof member, c.text);
    EXPECT_EQ(std::string(member), c.expected) << c.text;
    EXPECT_EQ(member[4], '\0') << c.text;
  }
}

TEST(UserIdentity, IdsIgnoreAsciiCaseOnly) {
  const struct {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"Teacher01", "tEACHER01", true},
      {"kim", "kim ", false},
      {"\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89", false},  // non-ASCII letters keep their case
      {"\xC3\xA9t\xC3\xA9", "\xC3\xA9T\xC3\xA9", true},
      {"", "", true},
  };
  for (const auto& c : cases) EXPECT_EQ(SameUserId(c.a, c.b), c.same) << c.a << " / " << c.b;
  EXPECT_TRUE(UserIdHasPrefix("ABC123", "abc"));
  // A prefix longer than the id is no match, although the id agrees as far as it goes.
  EXPECT_FALSE(UserIdHasPrefix("ab", "abc"));
}

TEST(UserIdentity, RoleNumbersGiveTheirTexts) {
  // The number 5 has no text of its own although 6 has one, so the known roles are not one
  // unbroken range; numbers outside it, -1 included, also give "Unknown".
  const struct {
    int role;
    const char* text;
  } cases[] = {{0, "Student"}, {1, "Lecturer"}, {2, "Guest"}, {3, "Supportor"}, {4, "Monitor"},
               {5, "Unknown"}, {6, "Interpreter"}, {7, "Unknown"}, {-1, "Unknown"}};
  for (const auto& c : cases) EXPECT_STREQ(UserRoleText(c.role), c.text) << c.role;
}

}  // namespace
