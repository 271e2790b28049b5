// The options known by name or role sit in items of their own that have no
// other meaning, and the parser fills them like every other item.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "GlobalSettings.h"
#include "ServerOptionLayout.h"
#include "ServerOptions.h"

namespace {

using server_options::Named;

TEST(ServerOptionPlacement, EachOptionHasItsOwnFreeItem) {
  std::set<std::pair<char, int>> taken;
  // Items that carry a rule, a getter or a default of their own.
  for (const auto& item : server_options::kItemDefaults) taken.insert({item.list, item.item});
  taken.erase({'A', 30});  // the document option's own default
  for (const auto& place : server_options::kPlacements) {
    SCOPED_TRACE(place.name);
    EXPECT_LT(place.item, server_options::ItemCount(place.list));
    EXPECT_TRUE(taken.insert({place.list, place.item}).second) << place.list << place.item;
  }
}

std::string Reply(const std::string& a, const std::string& c, const std::string& d, const std::string& e,
                  const std::string& f) {
  std::string out = "1\x01" "768\x01" "0\x01" "3000\x01" "0\x01" "0\x01" "0\x01" "\x01";
  for (const std::string& list : {a, std::string("1^extra|"), c, d, e}) out += list + '\x01';
  return out + f + '\x02';
}

std::string Items(int count, int index, const std::string& value) {
  std::string out;
  for (int i = 0; i < count; ++i) out += (i == index ? value : std::string("0")) + '|';
  return out;
}

TEST(ServerOptionPlacement, ParsedItemsReachTheirGetters) {
  ServerOptions options(TheSettings());
  EXPECT_EQ(options.GetDocumentOption(), 1) << "the document option defaults to on";
  EXPECT_EQ(options.Md5RoomPassword(), 0);
  const std::string reply = Reply(Items(34, 25, "adm1^adm2^adm3"), Items(38, 1, "1"), Items(34, 20, "3^7"),
                                  Items(32, 13, "2"), Items(29, 20, "1"));
  ASSERT_EQ(options.Parse(reply.data(), reply.size()), 1);
  EXPECT_EQ(options.Md5RoomPassword(), 1);
  EXPECT_EQ(options.GetGroupFilter(), (std::vector<int>{3, 7}));
  EXPECT_EQ(options.GetMonitorLimit(), 2);
  EXPECT_EQ(options.GetRoomCreationLog(), 1);
  EXPECT_EQ(options.GetAdministratorIds(), (std::vector<std::string>{"adm1", "adm2", "adm3"}));
  EXPECT_EQ(options.GetDocumentOption(), 0) << "a sent item replaces the default";
}

}  // namespace
