/*
 * Calls the polling functions in order and checks their results, the active flag and the log of
 * calls.
 */
#include "plat/outsidelibs.h"

#include <gtest/gtest.h>

namespace {

TEST(OutsideLibraries, PollingCallsAreAcceptedAndRecorded) {
  // The log outlives a single test, so entries from earlier calls would break the exact comparison
  // below.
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
