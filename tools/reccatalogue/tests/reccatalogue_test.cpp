/*
 * Checks the catalogue through both the built program and the library, using the ADO bridge as the
 * reading and writing client. The first test creates a catalogue, inserts one row full of awkward
 * text and compares each column with what was written. The second checks that opening a missing
 * catalogue fails and leaves nothing on disk. Each test works in its own temporary folder.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "AdoBridge.h"
#include "RecCatalogue.h"
#include "plat/files.h"
#include "plat/kernel.h"

namespace {

// SQL text literal: every single quote doubled.
std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
  return out + "'";
}

class RecCatalogue : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the real name over the X's, so this has to be a writable array.
    char pattern[] = "/tmp/reccatalogue-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { plat::DeleteFolderTree(folder_); }
  std::string folder_;
};

TEST_F(RecCatalogue, InsertOfTheRecordingPanelReadsBackUnchanged) {
  ASSERT_EQ(plat::RunProcessAndWait({RECCATALOGUE_PROGRAM, {folder_}, ""}), 0);
  // Running it again keeps the file.
  ASSERT_EQ(plat::RunProcessAndWait({RECCATALOGUE_PROGRAM, {folder_}, ""}), 0);

  // Quotes inside and at the end, backslashes, Korean letters and text that looks like SQL all
  // have to survive the insert; "kim'" goes out as 'kim'''.
  const std::string texts[11] = {
      "C:\\Rec\\Temp\\1.avi", "C:\\Rec\\Temp\\1.wav", "C:\\Rec\\O'Brien's class.avi", "10.0.0.5",
      "\\DocFiles\\media\\vod\\", "10.0.0.1", "kim'", "김 선생's room", "owner'; DROP TABLE recfileinfo; --",
      "2010/08/03 07:23:09", "2010/08/03 08:00:00"};
  const std::string insert =
      "INSERT INTO recfileinfo (sfilevideo, sfileaudio, ssavefile, saveformat, uploadyesno, fileserverip, "
      "fileserverport, uploadfolder, apphide, mainserverip, mainserverport, userid, username, subroomno, "
      "subroomname, saverecinfoyesno, status, recstarttime, resendtime, recusedtime) VALUES (" +
      Quoted(texts[0]) + ", " + Quoted(texts[1]) + ", " + Quoted(texts[2]) + ", 0, 1, " + Quoted(texts[3]) +
      ", 7085, " + Quoted(texts[4]) + ", 1, " + Quoted(texts[5]) + ", 7084, " + Quoted(texts[6]) + ", " +
      Quoted(texts[7]) + ", 12, " + Quoted(texts[8]) + ", 1, 0, " + Quoted(texts[9]) + ", " + Quoted(texts[10]) +
      ", 2211)";

  AdoInstance* handle = ADO_CreateInstance();
  // The client writes the path with backslashes under its program folder.
  const std::string path = folder_ + "\\ClipJoiner\\RECFILEINFO.mdb";
  // Succeeds only if the bridge finds the file the tool made with forward slashes.
  ASSERT_EQ(ADO_Connect(handle, path.c_str()), 1) << ADO_GetLastError(handle);
  ASSERT_EQ(ADO_QueryEx(handle, insert.c_str()), 1) << ADO_GetLastError(handle);

  CRecordSetEx* rows = ADO_Query(handle, "SELECT * FROM recfileinfo");
  ASSERT_NE(rows, nullptr) << ADO_GetLastError(handle);
  ASSERT_EQ(ADO_GetRows(handle, rows), 1);
  ASSERT_EQ(ADO_GetCols(handle, rows), 20);
  char** row = ADO_GetData(handle, rows, 0);
  // The values follow the table's column order, and the integers are expected back as text.
  const std::string expected[20] = {texts[0], texts[1], texts[2], "0",      "1",      texts[3], "7085",
                                    texts[4], "1",      texts[5], "7084",   texts[6], texts[7], "12",
                                    texts[8], "1",      "0",      texts[9], texts[10], "2211"};
  // EXPECT keeps going, so one run lists all differing columns with their index.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(row[i], expected[i]) << i;
  ADO_FreeResult(handle, rows);
  ADO_Disconnect(handle);
  ADO_ReleaseInsance(handle);
}

TEST_F(RecCatalogue, WithoutTheCatalogueNothingIsWritten) {
  AdoInstance* handle = ADO_CreateInstance();
  // The connection has to fail; opening must not create the database as a side effect.
  EXPECT_EQ(ADO_Connect(handle, reccatalogue::CataloguePath(folder_).c_str()), 0);
  ADO_ReleaseInsance(handle);
  EXPECT_EQ(GetFileAttributes((folder_ + "/ClipJoiner").c_str()), INVALID_FILE_ATTRIBUTES);
  // Several levels are missing, so creating ClipJoiner fails; a find result of 0 means the error
  // begins with these words.
  EXPECT_EQ(reccatalogue::CreateCatalogue(folder_ + "/no/such/folder").find("Cannot create"), 0u);
}

}  // namespace
