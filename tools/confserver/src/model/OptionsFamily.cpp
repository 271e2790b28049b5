// Request 315: the server options of the edition, from the option table.
#include <fstream>

#include "Families.h"
#include "ServerOptionLayout.h"
#include "confserver/Model.h"

namespace confserver {

namespace {

// List B is absent because it is kept as one ready text in extraGroups_.
constexpr const char kListOrder[] = {'A', 'C', 'D', 'E', 'F'};

}  // namespace

OptionTable::OptionTable() {
  // The lists get their full size before the defaults are applied, since Set refuses a position
  // outside a list and never grows one.
  lists_[server_options::kTop].assign(server_options::kTopCount, "0");
  lists_[server_options::kTop][7].clear();  // the remote-support gateway text
  for (char list : kListOrder) lists_[list].assign(static_cast<size_t>(server_options::ItemCount(list)), "0");
  for (const server_options::ItemDefault& item : server_options::kItemDefaults)
    Set(item.list, item.item, item.text ? item.text : std::to_string(item.value));
}

std::vector<std::string>* OptionTable::List(char list) {
  auto it = lists_.find(list);
  return it == lists_.end() ? nullptr : &it->second;
}

const std::vector<std::string>* OptionTable::List(char list) const {
  auto it = lists_.find(list);
  return it == lists_.end() ? nullptr : &it->second;
}

bool OptionTable::Set(char list, int item, std::string text) {
  std::vector<std::string>* items = List(list);
  if (!items || item < 0 || item >= static_cast<int>(items->size())) return false;
  (*items)[static_cast<size_t>(item)] = std::move(text);
  return true;
}

// An unknown list or position gives an empty text, which looks the same as an item that is stored
// empty.
std::string OptionTable::Get(char list, int item) const {
  const std::vector<std::string>* items = List(list);
  if (!items || item < 0 || item >= static_cast<int>(items->size())) return {};
  return (*items)[static_cast<size_t>(item)];
}

bool OptionTable::SetNamed(std::string_view name, std::string text) {
  for (const server_options::Placement& place : server_options::kPlacements)
    if (name == place.name) return Set(place.list, place.item, std::move(text));
  return false;
}

// Number 7 with name "Sales" adds "7^Sales|" to the text that the reply carries as list B.
void OptionTable::AddExtraGroup(int number, const std::string& name) {
  extraGroups_ += std::to_string(number) + '^' + name + '|';
}

bool OptionTable::LoadLine(std::string_view line, std::string& error) {
  if (line.empty() || line.front() == '#') return true;
  // The first '=' divides the line, so the value may itself contain '='.
  const size_t equals = line.find('=');
  if (equals == std::string_view::npos) {
    error = "no '=' in: " + std::string(line);
    return false;
  }
  const std::string key(line.substr(0, equals));
  std::string value(line.substr(equals + 1));
  // Replaces the whole text, including groups added before through AddExtraGroup.
  if (key == "B") {
    extraGroups_ = std::move(value);
    return true;
  }
  // Names are tried before list positions. The value is passed as a copy because the second
  // attempt may still need it.
  if (SetNamed(key, value)) return true;
  // A position key is one character and one or two digits: "C12" sets item 12 of list C. The
  // length limit keeps stoi within range, and Set refuses a list that does not exist.
  if (key.size() >= 2 && key.size() <= 3 && key.find_first_not_of("0123456789", 1) == std::string::npos &&
      Set(key[0], std::stoi(key.substr(1)), value))
    return true;
  error = "unknown option: " + key;
  return false;
}

bool OptionTable::LoadFile(const std::string& path, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot read " + path;
    return false;
  }
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The first refused line ends the load; options set by earlier lines stay set.
    if (!LoadLine(line, error)) return false;
  }
  return true;
}

// The field order is fixed: the top items one by one, then A, B, C, D, E and F as one field each.
// Inside a list each item is followed by '|', so "0" and "5" become "0|5|". Byte 1 ends a field
// and byte 2 ends the last one. The constructor created the lists used here, so List does not
// return null for them.
std::string OptionTable::ReplyBody() const {
  std::vector<std::string> fields = *List(server_options::kTop);
  auto joined = [this](char list) {
    std::string text;
    for (const std::string& item : *List(list)) text += item + '|';
    return text;
  };
  fields.push_back(joined('A'));
  fields.push_back(extraGroups_);
  for (char list : {'C', 'D', 'E', 'F'}) fields.push_back(joined(list));
  std::string body;
  for (size_t i = 0; i < fields.size(); ++i) body += fields[i] + (i + 1 == fields.size() ? '\x02' : '\x01');
  return body;
}

void RegisterOptionsFamily(Model& model) {
  model.Register(315, [](Model& m, const Request&) { return std::optional<Reply>(Reply{2, m.options.ReplyBody()}); });
}

}  // namespace confserver
