/*
 * Runs the ADO-style Connection and Recordset against a real database file in a temporary folder
 * that each test gets anew. The fixture opens one shared connection; Run executes a statement and
 * Count reads the number of rows back, so tests can check what really reached the database.
 * Failures arrive as thrown ComError objects, which ErrorOf turns into values to compare. The
 * tests cover column types and values, recordset states, refusal of multiple statements, which
 * connection strings open, and locking.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "plat/ado.h"
#include "plat/files.h"

namespace {

using namespace plat::ado;

std::string JetString(const std::string& path) {
  return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path + ";Persist Security Info=False;";
}

// Runs `call` and gives the error it raised (code 0 when none).
template <typename Call>
plat::ComError ErrorOf(Call call) {
  try {
    call();
  } catch (const plat::ComError& e) {
    return e;
  }
  return plat::ComError(S_OK);
}

class Ado : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/plat-ado-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    // The temporary stream is closed at the end of this statement, so the file exists before Open,
    // which refuses a missing one.
    std::ofstream(root_ + "/Catalogue.db");  // an empty file is an empty database
    connection_.Open(JetString(root_ + "/Catalogue.db"));
  }
  void TearDown() override { plat::DeleteFolderTree(root_); }

  // Runs any statement and drops its result. The state is checked because a statement without rows
  // leaves the recordset closed, and Close would then raise adErrObjectClosed.
  void Run(const std::string& statement) {
    Recordset recordset;
    recordset.Open(statement, &connection_, adOpenStatic, adLockReadOnly, adCmdText);
    if (recordset.GetState() == adStateOpen) recordset.Close();
  }
  long Count(const std::string& table) {
    Recordset recordset;
    recordset.Open("SELECT count(*) FROM " + table, &connection_);
    VARIANT value = recordset.GetValue(0);
    // Small integers arrive as VT_I4, so lVal holds the count; a value beyond 32 bits would come
    // as VT_I8.
    return value.lVal;
  }

  std::string root_;
  Connection connection_;
};

TEST_F(Ado, StaticCursorReadsEveryRowWithColumnTypesAndValues) {
  Run("CREATE TABLE t (id INTEGER, name TEXT, score REAL, born DATETIME, stamp TIMESTAMP, day DATE, data BLOB)");
  Run("INSERT INTO t VALUES (1, '김 철수', 2.5, '2010-08-03 07:23:09', '2011-01-02 03:04:05', '2012-12-24', x'00FF')");
  // 5000000000 is above 2147483647, the largest 32-bit signed value, so this row forces the wider
  // integer type in a column whose first row fits VT_I4.
  Run("INSERT INTO t VALUES (5000000000, NULL, NULL, NULL, NULL, NULL, NULL)");

  Recordset rows;
  rows.Open("SELECT * FROM t ORDER BY id", &connection_, adOpenStatic, adLockReadOnly, adCmdText);
  ASSERT_EQ(rows.GetState(), adStateOpen);
  EXPECT_EQ(rows.GetRecordCount(), 2);
  ASSERT_EQ(rows.FieldCount(), 7);
  // The field type follows the declared column type: DATETIME and DATE give adDate while TIMESTAMP
  // gives adDBTimeStamp. The values of all three are still VT_DATE, as the table below expects.
  const long types[] = {adInteger, adVarWChar, adDouble, adDate, adDBTimeStamp, adDate, adLongVarBinary};
  const char* names[] = {"id", "name", "score", "born", "stamp", "day", "data"};
  for (long i = 0; i < 7; ++i) {
    EXPECT_EQ(rows.GetField(i).name, names[i]);
    EXPECT_EQ(rows.GetField(i).type, types[i]) << names[i];
  }

  // First row: every value and its text.
  const struct {
    VARTYPE vt;
    const char* text;  // nullptr: does not convert to text
  } first[] = {{VT_I4, "1"},
               {VT_BSTR, "김 철수"},
               {VT_R8, "2.5"},
               {VT_DATE, "2010-08-03 07:23:09"},
               {VT_DATE, "2011-01-02 03:04:05"},
               {VT_DATE, "2012-12-24"},
               {VT_ARRAY | VT_UI1, nullptr}};
  // Starts from the first record whatever the count and field checks above did to the position.
  rows.MoveFirst();
  for (long i = 0; i < 7; ++i) {
    VARIANT value = rows.GetValue(i);
    EXPECT_EQ(value.vt, first[i].vt) << names[i];
    VARIANT text;
    VariantInit(&text);
    // Converting to text checks the value itself and not just its type tag. A date without a time
    // part gives the date alone, as in 2012-12-24, and a byte array has no text form.
    const HRESULT hr = VariantChangeType(&text, &value, 0, VT_BSTR);
    if (first[i].text) {
      ASSERT_EQ(hr, S_OK) << names[i];
      EXPECT_EQ(plat::Utf8FromBstr(text.bstrVal), first[i].text);
    } else {
      EXPECT_EQ(hr, DISP_E_TYPEMISMATCH) << names[i];
      // The blob x'00FF' is two bytes; the leading zero must not cut it short.
      EXPECT_EQ(value.parray->cElements, 2u);
    }
    // Both variants may own memory, a string or an array, so both are cleared in each round.
    VariantClear(&text);
    VariantClear(&value);
  }

  // Second row: a big integer and NULLs.
  rows.MoveNext();
  VARIANT big = rows.GetValue(0);
  EXPECT_EQ(big.vt, VT_I8);
  EXPECT_EQ(big.llVal, 5000000000LL);
  for (long i = 1; i < 7; ++i) EXPECT_EQ(rows.GetValue(i).vt, VT_NULL) << names[i];

  // Stepping past the last record is allowed once and lands on EOF. Only the next step, or reading
  // a value there, raises adErrNoCurrentRecord.
  rows.MoveNext();
  EXPECT_TRUE(rows.IsEOF());
  EXPECT_EQ(ErrorOf([&] { rows.MoveNext(); }).Error(), adErrNoCurrentRecord);
  EXPECT_EQ(ErrorOf([&] { rows.GetValue(0); }).Error(), adErrNoCurrentRecord);
  // With seven fields the valid indexes are 0 to 6, so 7 and -1 are the nearest ones outside on
  // either side.
  EXPECT_EQ(ErrorOf([&] { rows.GetField(7); }).Error(), adErrItemNotFound);
  EXPECT_EQ(ErrorOf([&] { rows.GetField(-1); }).Error(), adErrItemNotFound);
}

TEST_F(Ado, RecordsetStatesAndTheirErrors) {
  Run("CREATE TABLE t (id INTEGER)");
  Recordset recordset;
  // A statement without rows runs and leaves the recordset closed.
  recordset.Open("INSERT INTO t VALUES (1)", &connection_);
  EXPECT_EQ(recordset.GetState(), adStateClosed);
  const plat::ComError closed = ErrorOf([&] { recordset.GetRecordCount(); });
  EXPECT_EQ(closed.Error(), adErrObjectClosed);
  EXPECT_NE(closed.Description().find("object is closed"), std::string::npos);
  // Close is strict: on a recordset that holds no result it raises an error instead of doing
  // nothing.
  EXPECT_EQ(ErrorOf([&] { recordset.Close(); }).Error(), adErrObjectClosed);

  // A query without matches is open with no records.
  recordset.Open("SELECT id FROM t WHERE id > 5", &connection_);
  EXPECT_EQ(recordset.GetRecordCount(), 0);
  EXPECT_TRUE(recordset.IsEOF());
  // The failed Open must leave the first result in place, since the Close below still has to
  // succeed.
  const plat::ComError open = ErrorOf([&] { recordset.Open("SELECT id FROM t", &connection_); });
  EXPECT_EQ(open.Error(), adErrObjectOpen);
  EXPECT_NE(open.Description().find("object is open"), std::string::npos);
  recordset.Close();

  // A connection that was never opened and a null one give the same error code.
  Connection never;
  EXPECT_EQ(ErrorOf([&] { recordset.Open("SELECT 1", &never); }).Error(), adErrInvalidConnection);
  EXPECT_EQ(ErrorOf([&] { recordset.Open("SELECT 1", nullptr); }).Error(), adErrInvalidConnection);
  // A syntax error and a text of blanks both end in E_FAIL, and each leaves the recordset closed,
  // so the same object can be used for the next attempt.
  EXPECT_EQ(ErrorOf([&] { recordset.Open("SELEKT 1", &connection_); }).Error(), E_FAIL);
  EXPECT_EQ(ErrorOf([&] { recordset.Open("   ", &connection_); }).Error(), E_FAIL);
}

TEST_F(Ado, TextWithASecondStatementIsRefusedBeforeAnythingRuns) {
  Run("CREATE TABLE t (id INTEGER)");
  // The refused rows pair a valid first statement with a drop, a second insert and plain garbage.
  // A trailing semicolon or comment is not a second statement, so the last two rows run.
  const struct {
    const char* text;
    bool runs;
  } rows[] = {
      {"INSERT INTO t VALUES (1); DROP TABLE t", false},
      {"INSERT INTO t VALUES (2);INSERT INTO t VALUES (3)", false},
      {"INSERT INTO t VALUES (4); garbage", false},
      {"INSERT INTO t VALUES (5);", true},
      {"INSERT INTO t VALUES (6); -- a comment\n", true},
  };
  long expected = 0;
  for (const auto& row : rows) {
    const plat::ComError error = ErrorOf([&] { Run(row.text); });
    if (row.runs) {
      EXPECT_EQ(error.Error(), S_OK) << row.text;
      ++expected;
    } else {
      EXPECT_EQ(error.Error(), E_FAIL) << row.text;
      EXPECT_NE(error.Description().find("more than one statement"), std::string::npos) << row.text;
    }
    // The count is checked after refused rows too, to prove that the part before the semicolon did
    // not run either. It goes 0, 0, 0, 1, 2 over the five rows; had the drop run, the query itself
    // would throw.
    EXPECT_EQ(Count("t"), expected) << row.text;
  }
}

TEST_F(Ado, ConnectionOpensOnlyExistingDatabaseFiles) {
  std::ofstream(root_ + "/NotADatabase.mdb") << "This is a text file, long enough to have a header of its own.";
  const struct {
    const char* name;
    std::string connectionString;
    HRESULT code;
    // A part of the error text that has to name the culprit: the path, or the missing or
    // unsupported key.
    std::string mentions;
  } rows[] = {
      {"missing file", JetString(root_ + "/Missing.mdb"), E_FAIL, root_ + "/Missing.mdb"},
      {"not a database", JetString(root_ + "/NotADatabase.mdb"), E_FAIL, root_ + "/NotADatabase.mdb"},
      {"no data source", "Provider=Microsoft.Jet.OLEDB.4.0;", E_FAIL, "Data Source"},
      {"server form",
       "PROVIDER=SQLOLEDB;SERVER=db.example;UID=sa;PWD=s3cret!;DATABASE=rec;PORT=1433;Persist Security Info=False;",
       adErrProviderNotFound, "Provider"},
  };
  for (const auto& row : rows) {
    Connection connection;
    const plat::ComError error = ErrorOf([&] { connection.Open(row.connectionString); });
    EXPECT_EQ(error.Error(), row.code) << row.name;
    EXPECT_NE(error.Description().find(row.mentions), std::string::npos) << row.name << ": " << error.Description();
    // The connection string of the last row holds a password, which must not be repeated in an
    // error text that may end up in a log.
    EXPECT_EQ(error.Description().find("s3cret"), std::string::npos) << row.name;
    EXPECT_EQ(connection.GetState(), adStateClosed) << row.name;
  }
  EXPECT_EQ(GetFileAttributes((root_ + "/Missing.mdb").c_str()), INVALID_FILE_ATTRIBUTES);  // never created

  // Windows-style paths resolve; a second open of an open connection fails.
  Connection connection;
  connection.PutConnectionTimeout(3);
  // The file was created as Catalogue.db; both the backslash and the different letter case have to
  // lead to it.
  connection.Open(JetString(root_ + "\\CATALOGUE.DB"));
  EXPECT_EQ(connection.GetState(), adStateOpen);
  EXPECT_EQ(ErrorOf([&] { connection.Open(JetString(root_ + "/Catalogue.db")); }).Error(), adErrObjectOpen);
  connection.Close();
  EXPECT_EQ(ErrorOf([&] { connection.Close(); }).Error(), adErrObjectClosed);
}

TEST_F(Ado, LockedDatabaseIsAnErrorOnceTheTimeoutPasses) {
  Run("CREATE TABLE t (id INTEGER)");
  // The lock has to be held by a second connection, because a connection is not blocked by its own
  // transaction.
  Connection other;
  other.Open(JetString(root_ + "/Catalogue.db"));
  Recordset holder;
  // BEGIN returns no rows, so holder stays closed and can be opened again below for the COMMIT,
  // while the transaction lives on in the connection.
  holder.Open("BEGIN EXCLUSIVE", &other);
  connection_.PutConnectionTimeout(0);  // no waiting in a test
  const plat::ComError error = ErrorOf([&] { Run("INSERT INTO t VALUES (1)"); });
  EXPECT_EQ(error.Error(), E_FAIL);
  EXPECT_NE(error.Description().find("locked"), std::string::npos) << error.Description();
  holder.Open("COMMIT", &other);
  // The same insert now works on the same connection, so the lock error did no lasting harm. The
  // count of 1 shows that the failed attempt stored nothing.
  Run("INSERT INTO t VALUES (1)");
  EXPECT_EQ(Count("t"), 1);
}

}  // namespace
