/*
 * Reads a leading decimal number from text as an int, clamping out-of-range values; text without
 * digits gives 0.
 */
#include "DecimalField.h"

#include <climits>

int ParseDecimalField(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Accumulate as a negative number so INT_MIN itself fits.
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 - (text[i] - '0');
    // Leaves before more digits can overflow the accumulator.
    if (value < INT_MIN) return negative ? INT_MIN : INT_MAX;
  }
  if (negative) return static_cast<int>(value);
  // 2147483648 passes the loop as exactly INT_MIN, so it is clamped here.
  return value < -static_cast<long long>(INT_MAX) ? INT_MAX : static_cast<int>(-value);
}
