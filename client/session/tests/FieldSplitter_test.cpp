/*
 * Checks how a byte buffer is cut into fields at either of two separators, and what the accessors
 * return outside the result. A field counts only once its separator has been seen, and each Split
 * discards the fields of the one before.
 */
#include "FieldSplitter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Fields(const CFieldSplitter& s) {
  std::vector<std::string> out;
  for (int i = 0; i < s.GetFieldCount(); ++i) out.emplace_back(s.GetField(i));
  return out;
}

TEST(FieldSplitter, ByteCases) {
  using V = std::vector<std::string>;
  // "x,y,z" gives two fields because nothing closes the z. The text with a zero byte needs its
  // explicit length of 8, or the std::string would stop at "ab".
  struct Case {
    std::string bytes;
    char sep1, sep2;
    V expected;
  } cases[] = {
      {std::string("a\x01" "b\x01" "c\x02"), '\x01', '\x02', V{"a", "b", "c"}},
      {std::string("a\x01\x01" "b\x02"), '\x01', '\x02', V{"a", "", "b"}},
      {"abc", '\x01', '\x02', V{}},
      {"x,y,z", ',', ',', V{"x", "y"}},
      {"|lead|", '|', '|', V{"", "lead"}},
      {std::string("ab\0cd\x01" "e\x01", 8), '\x01', '\x02', V{"ab", "e"}},  // a zero byte ends the field's text
      {"", '\x01', '\x02', V{}},
  };
  for (const auto& c : cases) {
    CFieldSplitter s(c.sep1, c.sep2);
    s.Split(c.bytes.data(), static_cast<int>(c.bytes.size()));
    EXPECT_EQ(Fields(s), c.expected) << "case " << c.bytes;
  }
}

TEST(FieldSplitter, OverLongFieldEndsTheSplitKeepingEarlierFields) {
  // A field of kMaxFieldBytes is already too long: the split stops there, so "b" is not reached
  // either. At one byte less, all three fields arrive.
  const std::string longField(CFieldSplitter::kMaxFieldBytes, 'x');
  CFieldSplitter s;
  std::string bytes = "a\x01" + longField + "\x01" + "b\x01";
  s.Split(bytes.data(), static_cast<int>(bytes.size()));
  EXPECT_EQ(Fields(s), std::vector<std::string>{"a"});
  // One byte shorter is still a field.
  bytes = "a\x01" + longField.substr(1) + "\x01" + "b\x01";
  s.Split(bytes.data(), static_cast<int>(bytes.size()));
  EXPECT_EQ(s.GetFieldCount(), 3);
}

TEST(FieldSplitter, AccessOutsideTheFieldsIsRefused) {
  CFieldSplitter s = CFieldSplitter::CFieldSplitterWith('|', '|');
  const std::string bytes = "Y|no|";
  s.Split(bytes.data(), static_cast<int>(bytes.size()));
  EXPECT_EQ(s.GetField(-1), nullptr);
  EXPECT_EQ(s.GetField(2), nullptr);
  EXPECT_EQ(s.GetFieldChar(0, 0), 'Y');
  // Position 1 lies just past the single character "Y" and reads as 0, the same answer as for a
  // field that does not exist.
  EXPECT_EQ(s.GetFieldChar(0, 1), 0);
  EXPECT_EQ(s.GetFieldChar(5, 0), 0);
  // A new split replaces the old fields.
  s.Split("q|", 2);
  EXPECT_EQ(Fields(s), std::vector<std::string>{"q"});
  // A null buffer is not read despite the length of 10, and the earlier "q" is gone as well.
  s.Split(nullptr, 10);
  EXPECT_EQ(s.GetFieldCount(), 0);
}

}  // namespace
