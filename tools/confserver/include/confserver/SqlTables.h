// The tables that the client's server-side statements (requests 620 and 621)
// run against. There is no SQL engine: the model matches each statement
// against the list of statement shapes the client sends and applies it to
// these rows. Columns are kept as the texts the statements carry.
#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

namespace confserver {

struct SqlTables {
  struct SubRoomRow {
    int room = 0;
    std::array<std::string, 5> temp{};
  };
  struct PasswordRow {
    std::string regtime;
    std::string updatetime;
    int expiredays = 0;
    std::string temp;
  };
  // Columns of roomcreatelog in order.
  enum RoomLogColumn {
    kTopRoomNo, kTopRoomName, kSubRoomNo, kSubRoomName, kCreateDate, kUpdateDate, kDeleteDate, kOwnerId,
    kOwnerName, kState, kTemp1, kDeleteUserId, kDeleteUserName, kRoomLogColumns
  };

  std::vector<SubRoomRow> subRooms;                     // confsubroomascrydata
  std::map<std::string, PasswordRow> passwords;         // passwordinfo, by user id
  std::map<std::string, std::string> lectureRooms;      // lectureroominfo: lecture id -> room number
  std::map<std::string, std::vector<std::string>> userInfo;    // UserInfo, by user id
  std::map<std::string, std::vector<std::string>> userStatus;  // UserStatus, by user id
  std::vector<std::string> currentRoomUsers;            // currentroomuserinfo: one id per row
  std::vector<std::array<std::string, kRoomLogColumns>> roomCreateLog;
  std::vector<std::array<std::string, 4>> scenarios;     // vrscenariolist: title, version, owner, temp
  std::vector<std::array<std::string, 6>> scenarioItems; // vrscenarioitems: title, serial, name, file, type, temp
  std::vector<std::string> cameraExempt;                 // exceptcheckcamuser
  std::map<std::string, int> roomPermissions;            // roompermission
  struct CompanyServerRow {
    std::string serverIp;
    std::string temp;  // "<conference port>|<relay port>"
  };
  std::map<std::string, CompanyServerRow> companyServers;  // companyserverinfo, by company code
};

}  // namespace confserver
