/*
 * Keeps the test server's users, groups, rooms and sign-in limit in memory and fills them from a
 * text file with '|' between fields. LoadFile hands each line to LoadLine, which splits it,
 * converts the numbers and appends one entry; the first bad line stops the load, and entries read
 * before it stay. The Find functions scan in stored order and return the entry itself, so the
 * earliest of two equal keys wins and a change through the pointer changes the directory.
 */
#include "confserver/Directory.h"

#include "Families.h"

#include <charconv>
#include <fstream>

namespace confserver {

namespace {

// Empty fields are kept, so n bars give n + 1 fields: "a||b" gives "a", "" and "b". The views
// point into the line and must not outlive it.
std::vector<std::string_view> SplitFields(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  while (true) {
    const size_t bar = line.find('|', start);
    fields.push_back(line.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
    if (bar == std::string_view::npos) return fields;
    start = bar + 1;
  }
}

// The whole text has to be a number: "12" and "-3" pass, while "", "12a" and " 5" fail.
bool ReadNumber(std::string_view text, int& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

void Directory::AddDemoSet() {
  groups.push_back({1, "Meetings", "public"});
  groups.push_back({2, "Classes", "public"});
  rooms.push_back({101, 1, "Meeting room", "", 9, 0, "", 0});
  rooms.push_back({102, 1, "Small room", "", 4, 0, "", 0});
  rooms.push_back({201, 2, "Class room", "", 30, 0, "", 0});
}

bool Directory::LoadFile(const std::string& path, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot read " + path;
    return false;
  }
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    // getline removes only the line feed; a carriage return left behind would make a number in the
    // last field fail.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!LoadLine(line, error)) {
      error = path + ":" + std::to_string(number) + ": " + error;
      return false;
    }
  }
  return true;
}

// The first word and the exact field count choose the kind of entry. A closing bar counts as one
// more field, so "limit|5" is accepted and "limit|5|" falls through to the last error.
bool Directory::LoadLine(std::string_view line, std::string& error) {
  if (line.empty() || line.front() == '#') return true;
  const std::vector<std::string_view> f = SplitFields(line);
  const auto text = [&](size_t i) { return std::string(f[i]); };
  if (f[0] == "user" && f.size() == 6) {
    UserEntry user{text(1), text(2), text(3), text(4), 0};
    if (user.id.empty() || !ReadNumber(f[5], user.company)) {
      error = "a user needs an id and a company number";
      return false;
    }
    users.push_back(std::move(user));
    return true;
  }
  if (f[0] == "group" && f.size() == 4) {
    GroupEntry group{0, text(2), text(3)};
    if (!ReadNumber(f[1], group.number) || group.number <= 0) {
      error = "a group needs a positive number";
      return false;
    }
    groups.push_back(std::move(group));
    return true;
  }
  if (f[0] == "room" && f.size() == 9) {
    RoomEntry room;
    room.name = text(3);
    room.owner = text(4);
    room.password = text(7);
    // A full line is "room|101|1|Meeting room||9|0||0", with owner and password empty. The group
    // number is not looked up, so a room may come before its group.
    if (!ReadNumber(f[1], room.number) || !ReadNumber(f[2], room.group) || !ReadNumber(f[5], room.capacity) ||
        !ReadNumber(f[6], room.lockKind) || !ReadNumber(f[8], room.kind) || room.number <= 0) {
      error = "a room needs number, group, capacity, lock kind and kind as numbers";
      return false;
    }
    rooms.push_back(std::move(room));
    return true;
  }
  if (f[0] == "limit" && f.size() == 2) {
    if (!ReadNumber(f[1], maxSignedIn) || maxSignedIn < 0) {
      error = "a limit needs a count";
      return false;
    }
    return true;
  }
  error = "expected user|..., group|..., room|... or limit|... with all its fields";
  return false;
}

UserEntry* Directory::FindUser(std::string_view id) {
  for (UserEntry& user : users)
    if (SameUserId(user.id, std::string(id))) return &user;
  return nullptr;
}

RoomEntry* Directory::FindRoom(int number) {
  for (RoomEntry& room : rooms)
    if (room.number == number) return &room;
  return nullptr;
}

GroupEntry* Directory::FindGroup(int number) {
  for (GroupEntry& group : groups)
    if (group.number == number) return &group;
  return nullptr;
}

}  // namespace confserver
