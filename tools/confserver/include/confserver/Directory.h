// The test server's users, groups and rooms, and what it keeps of the rooms
// while it runs (stored room states). Loaded from a data file (--data FILE);
// without one the server knows a demo set of groups and rooms and no users.
//
// Data file: one record a line, fields separated by '|', '#' starts a comment:
//   user|ID|PASSWORD|ALIAS|ROLE|COMPANY
//   group|NUMBER|NAME|KIND
//   room|NUMBER|GROUP|NAME|OWNER|CAPACITY|LOCK KIND|PASSWORD|KIND
//   limit|COUNT   (at most COUNT users signed in through the company forms)
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace confserver {

struct UserEntry {
  std::string id;
  std::string password;
  std::string alias;
  std::string role;
  int company = 0;
  // The stored password is already the MD5 text (users created under the
  // hashed-password option).
  bool passwordIsDigest = false;
};

struct GroupEntry {
  int number = 0;
  std::string name;
  std::string kind;
};

struct RoomEntry {
  int number = 0;
  int group = 0;
  std::string name;
  std::string owner;
  int capacity = 0;
  int lockKind = 0;
  std::string password;
  int kind = 0;
};

struct Directory {
  std::vector<UserEntry> users;
  std::vector<GroupEntry> groups;
  std::vector<RoomEntry> rooms;
  // An unknown id signing in is created with the password it gave.
  bool openSignIn = false;
  // The company sign-ins (140, 231) refuse with status 91 once this many
  // links are signed in; 0: no limit.
  int maxSignedIn = 0;
  // Room states stored with request 114, by room number (the wire form
  // without its room-number field).
  std::map<int, std::string> roomStates;
  // The guest record of request 501 by room number (answered by 500).
  std::map<int, std::string> guestRecords;
  // The tile order of a group's rooms as request 797 stored it (room numbers
  // in order), answered by 796.
  std::map<int, std::vector<int>> tileOrders;

  // The demo groups and rooms (no users).
  void AddDemoSet();
  // False with a message naming the line when a record cannot be read.
  bool LoadFile(const std::string& path, std::string& error);
  bool LoadLine(std::string_view line, std::string& error);

  // Ids compare ASCII letters without regard to case.
  UserEntry* FindUser(std::string_view id);
  RoomEntry* FindRoom(int number);
  GroupEntry* FindGroup(int number);
};

}  // namespace confserver
