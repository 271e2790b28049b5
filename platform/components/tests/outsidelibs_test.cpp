#include "plat/outsidelibs.h"

#include <gtest/gtest.h>

namespace {

TEST(OutsideLibraries, CryptKeepsMethodAndKeyAndNeverLogsTheKey) {
  plat::outside::ClearCallLog();
  struct Case {
    const char* name;
    int method;
    const char* key;
    int length;
    std::string kept;
  } cases[] = {
      {"first 10 bytes", 0, "_rOJAHkdiw__", 10, "_rOJAHkdiw"},
      {"all 12 bytes", 3, "_rOJAHkdiw__", 12, "_rOJAHkdiw__"},
      {"null key", 1, nullptr, 10, ""},
      {"length 0", 2, "abc", 0, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PLMTCrypt_SetMethod(c.method, c.key, c.length), 1) << c.name;
    EXPECT_EQ(plat::outside::CryptMethod(), c.method) << c.name;
    EXPECT_EQ(plat::outside::CryptKey(), c.kept) << c.name;
  }
  for (const std::string& call : plat::outside::CallLog()) EXPECT_EQ(call.find("rOJ"), std::string::npos) << call;
}

TEST(OutsideLibraries, PollingCallsAreAcceptedAndRecorded) {
  plat::outside::ClearCallLog();
  EXPECT_EQ(Polling_Init(), 1);
  EXPECT_TRUE(plat::outside::PollingActive());
  EXPECT_EQ(Polling_CreatePolling("7", "2", nullptr), 1);
  EXPECT_EQ(Polling_CreatePollingResult("7", nullptr), 1);
  EXPECT_EQ(Polling_Release(), 1);
  EXPECT_FALSE(plat::outside::PollingActive());
  EXPECT_EQ(plat::outside::CallLog(),
            (std::vector<std::string>{"Polling_Init", "Polling_CreatePolling 7 2", "Polling_CreatePollingResult 7",
                                      "Polling_Release"}));
}

}  // namespace
