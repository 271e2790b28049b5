/*
 * Cleans and interprets the words and numbers of a launch line.
 */
#include "launch_text.h"

#include "plat/text.h"

namespace {
bool IsBlank(char c) { return c == ' ' || (c >= 9 && c <= 13); }
}  // namespace

std::string TrimLaunchText(const std::string& text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

int LaunchModeOf(const std::string& word) {
  if (plat::EqualsNoCase(word, "seminar")) return 2;
  if (plat::EqualsNoCase(word, "learning")) return 1;
  return 0;
}

unsigned ClassNumber(unsigned number, unsigned limit, bool aboveOnly) {
  // With limit 100, 250 becomes 50 and 100 becomes 1; with aboveOnly, 100 stays 100 but 200
  // becomes 1.
  const bool over = aboveOnly ? number > limit : number >= limit;
  if (!over) return number;
  const unsigned rest = number % limit;
  return rest == 0 ? 1 : rest;
}
