// The server options the test server answers request 315 with: top fields 0
// to 7, list B (the extra groups, records "number^name|") and the items of
// lists A and C to F, starting from the defaults of the shared reply layout.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace confserver {

class OptionTable {
 public:
  OptionTable();

  // `list` is 'T' for the top fields or 'A', 'C' to 'F'; false out of range.
  bool Set(char list, int item, std::string text);
  std::string Get(char list, int item) const;
  // An option known by name or role ("md5RoomPassword", "monitor limit", ...).
  bool SetNamed(std::string_view name, std::string text);
  void AddExtraGroup(int number, const std::string& name);
  void SetExtraGroups(std::string text) { extraGroups_ = std::move(text); }

  // Lines "KEY=VALUE": KEY is T0..T7, A0..F28, B, or a named option; blank
  // lines and lines starting with '#' are skipped. False with `error` set on
  // the first bad line (the table keeps the lines before it).
  bool LoadFile(const std::string& path, std::string& error);
  bool LoadLine(std::string_view line, std::string& error);

  // The reply body: 14 fields, each sub-list's items each followed by '|'.
  std::string ReplyBody() const;

 private:
  std::vector<std::string>* List(char list);
  const std::vector<std::string>* List(char list) const;
  std::map<char, std::vector<std::string>> lists_;
  std::string extraGroups_;
};

}  // namespace confserver
