/*
 * Runs ParseDecimalField over a table of texts: leading blanks and one sign are accepted, reading
 * stops at the first non-digit, and values beyond int stick at its limits.
 */
#include "DecimalField.h"

#include <gtest/gtest.h>

#include <climits>

TEST(DecimalField, ReadsLikeTheClassicConversionAndSaturates) {
  // "- 5" gives 0 because the digits must follow the sign directly.
  struct Case {
    const char* text;
    int expected;
  } cases[] = {
      // text                 expected
      {"", 0},
      {"abc", 0},
      {"42", 42},
      {"  \t-17x", -17},
      {"+8", 8},
      {"12 34", 12},
      {"2147483647", INT_MAX},
      {"2147483648", INT_MAX},
      {"-2147483648", INT_MIN},
      {"-2147483649", INT_MIN},
      {"99999999999999999999999", INT_MAX},
      {"-99999999999999999999999", INT_MIN},
      {"- 5", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseDecimalField(c.text), c.expected) << '"' << c.text << '"';
}
