/*
 * Checks the folder paths built for documents, both on the local disk and on the server. The paths
 * depend on the kind and room passed in and on global settings and server options, so the fixture
 * sets a folder name before each test and clears what the tests changed afterwards.
 */
#include "DocFolders.h"

#include <gtest/gtest.h>

#include <cstring>

#include "GlobalSettings.h"
#include "ServerOptions.h"
#include "test_env.h"

namespace {

class DocFoldersTest : public TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    std::strcpy(TheSettings().Site.AppFolderName, "PalometData");
  }
  void TearDown() override {
    TheSettings().Site.Clear();
    TheSettings().CompanyIndex = 0;
    TheSettings().GroupNo = 0;
    TheServerOptions().D[10] = 0;
    TempHome::TearDown();
  }
};

// Kind 0 ignores the room: the 9 passed in does not appear in its path.
TEST_F(DocFoldersTest, LocalFolders) {
  const std::string data = TheSettings().GetAppDataFolder();
  EXPECT_EQ(GetDocTempFolder(0, 9), data + "\\DocTemp\\contents");
  EXPECT_EQ(GetDocTempFolder(2, 7), data + "\\DocTemp\\7\\Temp2");
  EXPECT_EQ(GetDocTempFolder(3, 12), data + "\\DocTemp\\12\\Temp3");
  EXPECT_EQ(GetDocTempFolder(4, 7), "");
  EXPECT_EQ(GetDocTempFolder(-1, 7), "");
}

// Without the company edition no level is added, with D10 at 0 or at 1. With it, the path gains
// one more level: the company index 300 when D10 is 1, the group number 41 when it is 0. Kind 6
// gives an empty path in both editions.
TEST_F(DocFoldersTest, ServerFoldersByEditionAndNumber) {
  TheSettings().CompanyIndex = 300;
  TheSettings().GroupNo = 41;
  struct Case {
    int companyEdition, optionD10, kind, room;
    const char* expected;
  } cases[] = {
      {0, 1, 0, 12, "\\DocFiles\\contents\\"},
      {0, 1, 1, 12, "\\DocFiles\\sharedata\\12\\Temp1\\"},
      {0, 0, 3, 5, "\\DocFiles\\sharedata\\5\\Temp3\\"},
      {0, 0, 4, 5, "\\UserFiles\\files\\"},
      {0, 0, 5, 5, "\\DocFiles\\recordfiles\\"},
      {1, 1, 1, 12, "\\DocFiles\\sharedata\\12\\Temp1\\300\\"},
      {1, 0, 1, 12, "\\DocFiles\\sharedata\\12\\Temp1\\41\\"},
      {1, 1, 0, 12, "\\DocFiles\\contents\\300\\"},
      {1, 0, 4, 12, "\\UserFiles\\files\\41\\"},
      {1, 1, 5, 12, "\\DocFiles\\recordfiles\\300\\"},
      {0, 0, 6, 12, ""},
      {1, 1, 6, 12, ""},
      {1, 1, -1, 12, ""},
  };
  for (const auto& c : cases) {
    TheSettings().Site.CompanyEdition = c.companyEdition;
    TheServerOptions().D[10] = c.optionD10;
    EXPECT_EQ(GetServerDocFolder(c.kind, c.room), c.expected) << c.companyEdition << " " << c.optionD10 << " " << c.kind;
  }
}

}  // namespace
