/*
 * Runs the ADO_ functions against a real database file in a temporary folder, and CAdoConnection
 * directly where only the error text matters. The fixture gives each of its tests a new empty
 * database and a connected handle, and the tests fill it through Exec, read it through ADO_Query
 * and check cells as texts. A result is freed by the test that asked for it, while the handle and
 * the folder go in TearDown. The remaining tests pin down the failure answers: zero, null or an
 * empty string, with the text left in ADO_GetLastError.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "AdoBridge.h"
#include "AdoObjects.h"
#include "plat/files.h"
#include "plat/text.h"

namespace {

// A missing row becomes a visible text, so a wrong row count fails the comparison instead of
// crashing the test. The column is not checked and must exist.
std::string Cell(AdoInstance* handle, CRecordSetEx* result, int row, int column) {
  char** texts = ADO_GetData(handle, result, row);
  return texts ? texts[column] : "<no row>";
}

class AdoBridge : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/adobridge-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    file_ = root_ + "/Catalogue.mdb";
    std::ofstream{file_};  // an empty file is an empty database
    handle_ = ADO_CreateInstance();
    ASSERT_NE(handle_, nullptr);
    ASSERT_EQ(ADO_Connect(handle_, file_.c_str()), 1) << ADO_GetLastError(handle_);
  }
  // The handle lets go of the database before its folder is deleted. A test that releases handle_
  // itself must put another handle in its place, or this would release it twice.
  void TearDown() override {
    ADO_Disconnect(handle_);
    ADO_ReleaseInsance(handle_);
    plat::DeleteFolderTree(root_);
  }

  // ASSERT_EQ returns only from this helper: a failed statement marks the test as failed, but the
  // test body goes on.
  void Exec(const char* statement) { ASSERT_EQ(ADO_QueryEx(handle_, statement), 1) << ADO_GetLastError(handle_); }

  std::string root_, file_;
  AdoInstance* handle_ = nullptr;
};

TEST_F(AdoBridge, QueryGivesEveryRowAsTexts) {
  Exec("CREATE TABLE t (id INTEGER, name TEXT, score REAL, born DATETIME, stamp TIMESTAMP, day DATE)");
  // The non-ASCII name checks that text survives the way through BSTR and back to UTF-8.
  Exec("INSERT INTO t VALUES (1, '이 영희', 2.5, '2010-08-03 07:23:09', '2010-08-03 07:23:09', '2012-12-24')");
  Exec("INSERT INTO t VALUES (-7, NULL, 0.1, NULL, NULL, NULL)");
  // 5000000000 does not fit in 32 bits, so it shows that integers are not narrowed on the way to
  // text. The empty string next to it must look the same as the NULL of the row before.
  Exec("INSERT INTO t VALUES (5000000000, '', 1e20, NULL, NULL, NULL)");

  CRecordSetEx* result = ADO_Query(handle_, "SELECT * FROM t ORDER BY rowid");
  ASSERT_NE(result, nullptr) << ADO_GetLastError(handle_);
  ASSERT_EQ(ADO_GetRows(handle_, result), 3);
  ASSERT_EQ(ADO_GetCols(handle_, result), 6);
  // The texts follow from the column types: a date without a time gains 00:00:00, 1e20 takes the
  // form of the standard conversion, and NULL is empty in numeric and date columns too.
  const char* expected[3][6] = {
      // id          name       score   born                   stamp                  day
      {"1", "이 영희", "2.5", "2010-08-03 07:23:09", "2010-08-03 07:23:09", "2012-12-24 00:00:00"},
      {"-7", "", "0.1", "", "", ""},
      {"5000000000", "", "1E+20", "", "", ""},
  };
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 6; ++column)
      EXPECT_EQ(Cell(handle_, result, row, column), expected[row][column]) << row << "," << column;

  // One below the first row, one past the last of three, and far outside.
  for (int row : {-1, 3, 1000}) EXPECT_EQ(ADO_GetData(handle_, result, row), nullptr) << row;
  ADO_FreeResult(handle_, result);

  // Twelve rows need a second block of the row list.
  for (int i = 0; i < 9; ++i) Exec("INSERT INTO t (id) VALUES (100)");
  result = ADO_Query(handle_, "SELECT id FROM t ORDER BY rowid");
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(ADO_GetRows(handle_, result), 12);
  // Row 11 is the last of the 3 + 9 rows and lies in the second block, so this also shows that
  // growing kept the list in order.
  EXPECT_EQ(Cell(handle_, result, 11, 0), "100");
  ADO_FreeResult(handle_, result);
}

// A caller can tell "no records" from "failed" only by the pointer: an empty result is an object
// that must still be freed, a failure is null.
TEST_F(AdoBridge, QueryWithoutRecordsGivesAnEmptyResultNotNull) {
  Exec("CREATE TABLE t (id INTEGER)");
  CRecordSetEx* result = ADO_Query(handle_, "SELECT id FROM t");
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(ADO_GetRows(handle_, result), 0);
  EXPECT_EQ(ADO_GetCols(handle_, result), 0);
  EXPECT_EQ(ADO_GetData(handle_, result, 0), nullptr);
  ADO_FreeResult(handle_, result);
}

// The rows run in order on one handle. The syntax row comes after a query that failed while
// reading its blob, so getting its own message, and not "object is open", shows that the failed
// query closed the shared recordset. The QueryEx row must stay last, because it leaves that
// recordset open.
TEST_F(AdoBridge, FailuresReturnZeroAndLeaveTheirText) {
  Exec("CREATE TABLE t (id INTEGER, data BLOB)");
  // The blob is what makes the first query fail: the statement itself runs, but the value has no
  // conversion to text.
  Exec("INSERT INTO t VALUES (1, x'00FF')");
  const struct {
    const char* name;
    const char* statement;
    bool query;  // ADO_Query, else ADO_QueryEx
    const char* mentions;
  } rows[] = {
      {"blob", "SELECT data FROM t", true, "Type mismatch."},
      {"syntax", "SELEKT 1", true, "syntax error"},
      {"no such table", "INSERT INTO nowhere VALUES (1)", false, "no such table"},
      {"second statement", "INSERT INTO t VALUES (2, NULL); DROP TABLE t", false, "more than one statement"},
      {"rows through QueryEx, then a query", "SELECT id FROM t", false, nullptr},
  };
  for (const auto& row : rows) {
    if (row.query) {
      EXPECT_EQ(ADO_Query(handle_, row.statement), nullptr) << row.name;
    } else if (row.mentions) {
      // With mentions set, the statement is expected to fail; the null in the last row selects the
      // branch below.
      EXPECT_EQ(ADO_QueryEx(handle_, row.statement), 0) << row.name;
    } else {
      // A statement that returns rows runs, and leaves the shared recordset open.
      EXPECT_EQ(ADO_QueryEx(handle_, row.statement), 1);
      EXPECT_EQ(ADO_Query(handle_, "SELECT id FROM t"), nullptr);
      EXPECT_NE(std::strstr(ADO_GetLastError(handle_), "object is open"), nullptr) << ADO_GetLastError(handle_);
      continue;
    }
    // Copied at once, because the pointer leads into the connection's own buffer, which the next
    // recorded error overwrites.
    const std::string error = ADO_GetLastError(handle_);
    EXPECT_EQ(error.rfind("DATE= ", 0), 0u) << row.name << ": " << error;
    EXPECT_NE(error.find(row.mentions), std::string::npos) << row.name << ": " << error;
  }
  // Nothing of the refused two-statement text ran.
  ADO_Disconnect(handle_);
  // Reconnecting gives a recordset that is not open, which the count below needs after the last
  // row of the table.
  ASSERT_EQ(ADO_Connect(handle_, file_.c_str()), 1);
  CRecordSetEx* result = ADO_Query(handle_, "SELECT count(*) FROM t");
  ASSERT_NE(result, nullptr) << ADO_GetLastError(handle_);
  // One record means that neither the INSERT nor the DROP TABLE took effect.
  EXPECT_EQ(Cell(handle_, result, 0, 0), "1");
  ADO_FreeResult(handle_, result);
}

TEST_F(AdoBridge, ConnectsAndTheirFailures) {
  // A second connect fails and clears the flag; the first connection stays open.
  EXPECT_EQ(ADO_Connect(handle_, file_.c_str()), 0);
  EXPECT_EQ(ADO_IsConnect(handle_), 0);
  // Statements depend on the connection object and not on the connected flag, so this runs
  // although ADO_IsConnect just answered 0.
  Exec("CREATE TABLE still_open (id INTEGER)");
  ADO_Disconnect(handle_);
  EXPECT_EQ(ADO_IsConnect(handle_), 0);
  EXPECT_STREQ(ADO_GetLastError(handle_), "");
  EXPECT_EQ(ADO_QueryEx(handle_, "CREATE TABLE x (id INTEGER)"), 0);  // not connected: nothing recorded

  // The folder ClipJoiner does not exist either, so the file cannot be opened, and the error has
  // to name the full path.
  const std::string missing = root_ + "/ClipJoiner/RECFILEINFO.mdb";
  AdoInstance* other = ADO_CreateInstance();
  EXPECT_EQ(ADO_Connect(other, missing.c_str()), 0);
  EXPECT_EQ(ADO_IsConnect(other), 0);
  EXPECT_NE(std::strstr(ADO_GetLastError(other), missing.c_str()), nullptr) << ADO_GetLastError(other);
  ADO_ReleaseInsance(other);

  // The server form: no server provider is installed, and the password is never shown.
  for (int port : {0, 1433}) {
    AdoInstance* server = ADO_CreateInstance();
    // The quote inside the password tests its quoting in the connection string. The search below
    // uses only the part before the quote, so it would find the password in an escaped form as
    // well.
    EXPECT_EQ(ADO_Connect(server, "sa", "Pa55'word", "db.example", "recordings", port), 0);
    const std::string error = ADO_GetLastError(server);
    EXPECT_NE(error.find("Provider"), std::string::npos) << error;
    EXPECT_EQ(error.find("Pa55"), std::string::npos) << error;
    ADO_ReleaseInsance(server);
  }
}

TEST_F(AdoBridge, NullHandlesGiveZeroNullOrEmpty) {
  EXPECT_EQ(ADO_Connect(nullptr, file_.c_str()), 0);
  EXPECT_EQ(ADO_Connect(nullptr, "u", "p", "s", "d", 0), 0);
  EXPECT_EQ(ADO_IsConnect(nullptr), 0);
  EXPECT_EQ(ADO_Query(nullptr, "SELECT 1"), nullptr);
  EXPECT_EQ(ADO_QueryEx(nullptr, "SELECT 1"), 0);
  EXPECT_EQ(ADO_GetRows(nullptr, nullptr), 0);
  EXPECT_EQ(ADO_GetCols(nullptr, nullptr), 0);
  EXPECT_EQ(ADO_GetData(nullptr, nullptr, 0), nullptr);
  EXPECT_STREQ(ADO_GetLastError(nullptr), "");
  ADO_FreeResult(nullptr, nullptr);
  ADO_Disconnect(nullptr);
  ADO_ReleaseInsance(nullptr);
  // A valid handle with a null statement or a null result is a separate case from the null handle
  // above.
  EXPECT_EQ(ADO_Query(handle_, nullptr), nullptr);
  EXPECT_EQ(ADO_GetRows(handle_, nullptr), 0);
  EXPECT_EQ(ADO_GetData(handle_, nullptr, 0), nullptr);
}

TEST_F(AdoBridge, ReleaseClosesAConnectionStillOpen) {
  Exec("CREATE TABLE t (id INTEGER)");
  Exec("BEGIN EXCLUSIVE");  // this connection holds the database
  // Released without ADO_Disconnect on purpose: the release alone has to close the connection and
  // so end the open transaction.
  ADO_ReleaseInsance(handle_);
  // Stored in handle_ so that TearDown cleans up the new handle and not the released one.
  handle_ = ADO_CreateInstance();
  ASSERT_EQ(ADO_Connect(handle_, file_.c_str()), 1);
  Exec("INSERT INTO t VALUES (1)");  // would wait and fail while the lock were held
}

// Codes from 0x80040201 to 0x8004FFFF are numbered from 0x80040200: 0x8004FFFF gives 65535 - 512 =
// 65023. The base 0x80040200 itself is outside that range and counts as unknown, as does a code of
// another facility without a system text.
TEST(AdoBridgeErrors, TextNamesTheCodeItsMessageSourceAndDescription) {
  const struct {
    DWORD code;
    const char* line;
  } rows[] = {
      {0x80040201u, "80040201= IDispatch error #1"},
      {0x8004FFFFu, "8004ffff= IDispatch error #65023"},
      {0x80040200u, "80040200= Unknown error 0x80040200"},
      {0x800A0E79u, "800a0e79= Unknown error 0x800A0E79"},
      {0x80020005u, "80020005= Type mismatch."},
      {0x80004005u, "80004005= Unspecified error"},
  };
  for (const auto& row : rows) {
    CAdoConnection connection;
    connection.RecordError(plat::ComError(static_cast<HRESULT>(row.code), "Source text", "Description text"));
    const std::string text = connection.LastError();
    ASSERT_EQ(text.rfind("DATE= ", 0), 0u);
    // "DATE= YYYY/MM/DD hh:mm:ss\n"
    EXPECT_EQ(text.substr(25, 1), "\n") << text;
    // "DATE= " is 6 characters and the time 19, so the line break is at 25 and the part that does
    // not depend on the clock starts at 26.
    EXPECT_EQ(text.substr(26), std::string(row.line) + "\nSource= Source text\nDescription= Description text");
  }
}

// The buffer holds 1023 bytes and a zero. Backing up to the start of a three-byte character drops
// at most 2 bytes, which gives the accepted lengths 1021 to 1023.
TEST(AdoBridgeErrors, LongErrorIsCutAt1023BytesOnACharacterBoundary) {
  CAdoConnection connection;
  std::string description;
  while (description.size() < 2000) description += "가";  // three bytes each
  connection.RecordError(plat::ComError(E_FAIL, "Source", description));
  const std::string text = connection.LastError();
  EXPECT_LE(text.size(), 1023u);
  EXPECT_GE(text.size(), 1021u);
  EXPECT_EQ(plat::Utf8CutLength(text, 1023), text.size());
  EXPECT_EQ(plat::Utf16ToUtf8(plat::Utf8ToUtf16(text)), text);  // no broken character at the end

  // Through the exports: a connect to a very long missing path.
  AdoInstance* handle = ADO_CreateInstance();
  // The path is 5 + 2001 + 4 = 2010 bytes, so an error that names it cannot fit without a cut.
  const std::string path = "/tmp/" + description + ".mdb";
  EXPECT_EQ(ADO_Connect(handle, path.c_str()), 0);
  EXPECT_LE(std::strlen(ADO_GetLastError(handle)), 1023u);
  ADO_ReleaseInsance(handle);
}

}  // namespace
