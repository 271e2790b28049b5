// Data-access objects over SQLite: a Connection that opens a database named
// by a connection string, and a Recordset that runs one statement on it.
//
// Rules:
//  - Connection strings are "Key=value;" lists (keys without regard to case).
//    The provider "Microsoft.Jet.OLEDB.4.0" opens its "Data Source" file (a
//    path the platform resolves, backslashes and case included) as an SQLite
//    database, reading and writing, never creating it: a missing file and a
//    file that is no database are errors naming the path. Any other provider
//    (the server form "SQLOLEDB") is not installed here and fails; the
//    connection string, which may hold a password, never enters an error.
//  - ConnectionTimeout (seconds, default 15) is how long a statement waits for
//    a database another connection has locked.
//  - A recordset reads every row when it opens (a static cursor), so
//    RecordCount is known at once. A statement that returns no columns runs
//    and leaves the recordset closed. A text holding more than one statement
//    is refused before anything runs.
//  - Column types: a declared type DATE or DATETIME is adDate (7), TIMESTAMP
//    adDBTimeStamp (135) (their texts "YYYY-MM-DD hh:mm:ss" become VT_DATE
//    values); integers adInteger (3) as VT_I4 (VT_I8 beyond 32 bits), reals
//    adDouble (5) as VT_R8, texts adVarWChar (202) as VT_BSTR, blobs
//    adLongVarBinary (205) as VT_ARRAY | VT_UI1 (which converts to no text);
//    a NULL is VT_NULL whatever the column.
//  - Every failure throws plat::ComError (code, source, description).
//    Objects are used by one thread at a time.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "plat/com.h"

namespace plat::ado {

// States, cursor, lock and command values as the callers pass them.
enum ObjectState : long { adStateClosed = 0, adStateOpen = 1 };
enum CursorType : long { adOpenForwardOnly = 0, adOpenKeyset = 1, adOpenDynamic = 2, adOpenStatic = 3 };
enum LockType : long { adLockReadOnly = 1 };
enum CommandType : long { adCmdText = 1 };
enum DataType : long {
  adInteger = 3,
  adDouble = 5,
  adDate = 7,
  adBigInt = 20,
  adDBTimeStamp = 135,
  adVarWChar = 202,
  adLongVarBinary = 205,
};

// Error codes the objects raise.
constexpr HRESULT adErrNoCurrentRecord = static_cast<HRESULT>(0x800A0BCDu);
constexpr HRESULT adErrObjectClosed = static_cast<HRESULT>(0x800A0E78u);
constexpr HRESULT adErrObjectOpen = static_cast<HRESULT>(0x800A0E79u);
constexpr HRESULT adErrProviderNotFound = static_cast<HRESULT>(0x800A0E7Au);
constexpr HRESULT adErrInvalidConnection = static_cast<HRESULT>(0x800A0E7Du);
constexpr HRESULT adErrItemNotFound = static_cast<HRESULT>(0x800A0CC1u);

class Recordset;

class Connection {
 public:
  Connection();
  ~Connection();  // closes
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  long GetConnectionTimeout() const { return timeoutSeconds_; }
  void PutConnectionTimeout(long seconds);
  // `user` and `password` given here are not used (the providers here take
  // none); `options` is accepted as -1 (unspecified).
  void Open(const std::string& connectionString, const std::string& user = "", const std::string& password = "",
            long options = -1);
  void Close();
  long GetState() const { return database_ ? adStateOpen : adStateClosed; }

 private:
  friend class Recordset;
  struct Database;
  std::shared_ptr<Database> database_;
  long timeoutSeconds_ = 15;
};

// One value of the current record with its column's name and type.
struct Field {
  std::string name;
  long type = 0;
};

class Recordset {
 public:
  Recordset();
  ~Recordset();
  Recordset(const Recordset&) = delete;
  Recordset& operator=(const Recordset&) = delete;

  // Runs `source` on `connection`. adErrObjectOpen when open already,
  // adErrInvalidConnection when the connection is missing or closed.
  void Open(const std::string& source, Connection* connection, CursorType cursor = adOpenStatic,
            LockType lock = adLockReadOnly, long options = adCmdText);
  void Close();  // adErrObjectClosed when closed
  long GetState() const { return open_ ? adStateOpen : adStateClosed; }

  // These raise adErrObjectClosed on a closed recordset.
  long GetRecordCount() const;
  long FieldCount() const;
  // adErrItemNotFound for an index out of range.
  const Field& GetField(long index) const;
  // A copy of the value (the caller clears it); adErrNoCurrentRecord at EOF.
  VARIANT GetValue(long index) const;
  void MoveFirst();
  void MoveNext();  // adErrNoCurrentRecord at EOF
  bool IsEOF() const;

 private:
  void RequireOpen() const;

  bool open_ = false;
  std::vector<Field> fields_;
  std::vector<std::vector<VARIANT>> rows_;
  size_t current_ = 0;
};

}  // namespace plat::ado
