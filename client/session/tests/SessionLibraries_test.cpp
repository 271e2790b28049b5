/*
 * Checks that calling a session export gives the fallback argument while its table slot is empty
 * and the bound function's result once a table with it is installed.
 */
#include <gtest/gtest.h>

#include "SessionLibraries.h"

namespace {

TEST(SessionLibraries, AnUnboundExportIsSkippedWithItsFallback) {
  InstallSessionLibraries({});
  EXPECT_EQ(CALL_SESSION_EXPORT(PLMTVideo_IsExist, 7), 7);
  EXPECT_EQ(CALL_SESSION_EXPORT(PLMTFileEx_SetPort, -1, 7100), -1);
  SessionLibraryExports exports;
  exports.PLMTFileEx_SetPort = [](int port) { return port + 1; };
  InstallSessionLibraries(exports);
  EXPECT_EQ(CALL_SESSION_EXPORT(PLMTFileEx_SetPort, -1, 7100), 7101);
  EXPECT_EQ(CALL_SESSION_EXPORT(PLMTVideo_IsExist, 7), 7);
  // The table is global, so it is emptied again for the tests that follow.
  InstallSessionLibraries({});
}

}  // namespace
