// Connection and Recordset over SQLite (see plat/ado.h for the rules).
#include "plat/ado.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cstring>
#include <map>

#include "plat/files.h"
#include "plat/text.h"

namespace plat::ado {

namespace {

// The source names put into a ComError: the first two for misuse of the objects, the last for
// trouble with the file or the SQL.
constexpr char kConnectionSource[] = "ADO Connection";
constexpr char kRecordsetSource[] = "ADO Recordset";
constexpr char kDatabaseSource[] = "SQLite";
// The one provider name that Open accepts, in any letter case; the file itself is opened by
// SQLite.
constexpr char kFileProvider[] = "Microsoft.Jet.OLEDB.4.0";

[[noreturn]] void Raise(HRESULT code, const char* source, const std::string& description) {
  throw ComError(code, source, description);
}

[[noreturn]] void RaiseObjectOpen(const char* source) {
  Raise(adErrObjectOpen, source, "Operation not allowed: the object is open.");
}

[[noreturn]] void RaiseObjectClosed(const char* source) {
  Raise(adErrObjectClosed, source, "Operation not allowed: the object is closed.");
}

std::string Trim(const std::string& text) {
  // Only spaces and tabs are trimmed; a text of nothing else becomes empty.
  const size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string::npos) return "";
  return text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}

// "Key=value;Key=value;" -> values by lower-case key (the first '=' splits).
std::map<std::string, std::string> ParseConnectionString(const std::string& text) {
  std::map<std::string, std::string> items;
  size_t start = 0;
  // At the last item `end` is the text's size, so `start` becomes size + 1 and the loop ends.
  while (start <= text.size()) {
    size_t end = text.find(';', start);
    if (end == std::string::npos) end = text.size();
    const std::string item = text.substr(start, end - start);
    const size_t equals = item.find('=');
    // "Data Source = a=b.db" gives the key "data source" and the value "a=b.db". A part without
    // '=' is skipped, and a repeated key keeps its last value.
    if (equals != std::string::npos) items[AsciiLower(Trim(item.substr(0, equals)))] = Trim(item.substr(equals + 1));
    start = end + 1;
  }
  return items;
}

// Maps a column to an ADO type. The date names must match in full; the others are searched for
// inside the declaration, in this order: "VARCHAR(20)" is text, "BIGINT" an integer, and a name
// that matches nothing, such as "DECIMAL(10,2)", a double. `storage` counts only when there is no
// declaration.
long TypeOfDeclaration(const char* declared, int storage) {
  if (declared && *declared) {
    const std::string type = AsciiUpper(Trim(declared));
    if (type == "DATE" || type == "DATETIME") return adDate;
    if (type == "TIMESTAMP") return adDBTimeStamp;
    if (type.find("INT") != std::string::npos) return adInteger;
    if (type.find("CHAR") != std::string::npos || type.find("CLOB") != std::string::npos ||
        type.find("TEXT") != std::string::npos)
      return adVarWChar;
    if (type.find("BLOB") != std::string::npos) return adLongVarBinary;
    return adDouble;
  }
  // An expression: the type of the value it gave.
  switch (storage) {
    case SQLITE_INTEGER: return adInteger;
    case SQLITE_FLOAT: return adDouble;
    case SQLITE_BLOB: return adLongVarBinary;
    default: return adVarWChar;
  }
}

// Converts the value by what is stored in this row, not by the column's type, because SQLite lets
// the two differ. The field type matters only for text in date columns. The caller owns the result
// and must clear it.
VARIANT ReadValue(sqlite3_stmt* statement, int column, long fieldType) {
  VARIANT value;
  VariantInit(&value);
  switch (sqlite3_column_type(statement, column)) {
    case SQLITE_NULL: value.vt = VT_NULL; break;
    case SQLITE_INTEGER: {
      const sqlite3_int64 number = sqlite3_column_int64(statement, column);
      // 2147483647 still fits VT_I4; 2147483648 becomes VT_I8.
      if (number >= INT32_MIN && number <= INT32_MAX) {
        value.vt = VT_I4;
        value.lVal = static_cast<LONG>(number);
      } else {
        value.vt = VT_I8;
        value.llVal = number;
      }
      break;
    }
    case SQLITE_FLOAT:
      value.vt = VT_R8;
      value.dblVal = sqlite3_column_double(statement, column);
      break;
    case SQLITE_BLOB: {
      const int bytes = sqlite3_column_bytes(statement, column);
      value.parray = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes));
      if (!value.parray) Raise(E_OUTOFMEMORY, kDatabaseSource, ComErrorText(E_OUTOFMEMORY));
      // SQLite returns a null pointer for an empty blob, so the copy is skipped and the array
      // stays empty.
      if (bytes) std::memcpy(value.parray->pvData, sqlite3_column_blob(statement, column), static_cast<size_t>(bytes));
      value.vt = VT_ARRAY | VT_UI1;
      break;
    }
    default: {
      // The text is fetched before its size, so that the byte count is that of the UTF-8 form.
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
      const int bytes = sqlite3_column_bytes(statement, column);
      value.vt = VT_BSTR;
      value.bstrVal = BstrFromUtf8(std::string_view(text ? text : "", static_cast<size_t>(bytes)));
      if (fieldType == adDate || fieldType == adDBTimeStamp) {
        // A date column's text becomes a date; a text that is no date stays text.
        VARIANT date;
        VariantInit(&date);
        if (SUCCEEDED(VariantChangeType(&date, &value, 0, VT_DATE))) {
          // The string is released only after the conversion has succeeded; `value` then takes
          // over the date.
          VariantClear(&value);
          value = date;
        }
      }
      break;
    }
  }
  return value;
}

// Prepared statement owner.
struct Statement {
  sqlite3_stmt* handle = nullptr;
  // Finalizing a null handle does nothing, so a failed prepare needs no special case, and an
  // exception on the way out still frees the statement.
  ~Statement() { sqlite3_finalize(handle); }
};

// True when `tail` holds nothing but blanks and comments.
bool IsEmptyTail(sqlite3* db, const char* tail) {
  while (*tail == ' ' || *tail == '\t' || *tail == '\r' || *tail == '\n') ++tail;
  if (!*tail) return true;
  Statement rest;
  // Compiles the rest without running it. Comments alone compile to no statement, so the handle
  // stays null; text that does not compile counts as not empty.
  return sqlite3_prepare_v2(db, tail, -1, &rest.handle, nullptr) == SQLITE_OK && !rest.handle;
}

bool IsRegularFile(const std::string& path) {
  // stat follows links, so a link to a regular file passes, while a folder does not.
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

// ---------------------------------------------------------------------------
// Connection

struct Connection::Database {
  sqlite3* db = nullptr;
  // Accepts a null handle, and puts off the real close while statements on the connection are
  // unfinished.
  ~Database() { sqlite3_close_v2(db); }
};

Connection::Connection() = default;
Connection::~Connection() = default;

void Connection::PutConnectionTimeout(long seconds) {
  timeoutSeconds_ = seconds < 0 ? 0 : seconds;
  // SQLite counts in milliseconds: 30 seconds become 30000. On a closed connection the value is
  // only stored, and Open applies it.
  if (database_) sqlite3_busy_timeout(database_->db, static_cast<int>(timeoutSeconds_ * 1000));
}

// The user name, password and options are accepted but not used. The connection counts as open
// only once every check has passed.
void Connection::Open(const std::string& connectionString, const std::string&, const std::string&, long) {
  if (database_) RaiseObjectOpen(kConnectionSource);
  const auto items = ParseConnectionString(connectionString);
  const auto provider = items.find("provider");
  if (provider == items.end() || !EqualsNoCase(provider->second, kFileProvider))
    Raise(adErrProviderNotFound, kConnectionSource, "Provider cannot be found. It may not be properly installed.");
  const auto source = items.find("data source");
  if (source == items.end() || source->second.empty())
    Raise(E_FAIL, kDatabaseSource, "The connection names no database file (Data Source).");
  const std::string& path = source->second;
  const std::string file = ResolvePath(path);
  // Checked first for a clear message, which quotes the path as the caller wrote it, not as
  // resolved.
  if (!IsRegularFile(file)) Raise(E_FAIL, kDatabaseSource, "Could not find file '" + path + "'.");

  // Held in a local until the end: a Raise below then closes the handle and leaves the connection
  // closed, so Open can be tried again.
  auto database = std::make_shared<Database>();
  // Without the create flag SQLite makes no new file. A failed open usually still gives a handle,
  // which holds the error text and has to be closed.
  if (sqlite3_open_v2(file.c_str(), &database->db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
    Raise(E_FAIL, kDatabaseSource,
          "Cannot open database '" + path + "': " + (database->db ? sqlite3_errmsg(database->db) : "out of memory"));
  sqlite3_busy_timeout(database->db, static_cast<int>(timeoutSeconds_ * 1000));
  // Opening is lazy: reading the schema proves the file is a database.
  char* message = nullptr;
  if (sqlite3_exec(database->db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, &message) != SQLITE_OK) {
    // Copied before the message is freed, because the error raised below uses it.
    const std::string reason = message ? message : sqlite3_errmsg(database->db);
    sqlite3_free(message);
    Raise(E_FAIL, kDatabaseSource, "'" + path + "' is not a database file that can be opened: " + reason);
  }
  database_ = std::move(database);
}

// Open recordsets are not affected, since they hold copies of their rows.
void Connection::Close() {
  if (!database_) RaiseObjectClosed(kConnectionSource);
  database_.reset();
}

// ---------------------------------------------------------------------------
// Recordset

Recordset::Recordset() = default;

Recordset::~Recordset() {
  // VARIANTs do not free their contents themselves. Close is not used here because it throws on a
  // recordset that is not open.
  for (auto& row : rows_)
    for (VARIANT& value : row) VariantClear(&value);
}

void Recordset::RequireOpen() const {
  if (!open_) RaiseObjectClosed(kRecordsetSource);
}

// Runs the statement to its end and copies every row into memory; the cursor, lock and option
// arguments have no effect. The members are set only at the end, so after an error the recordset
// is still closed.
void Recordset::Open(const std::string& source, Connection* connection, CursorType, LockType, long) {
  if (open_) RaiseObjectOpen(kRecordsetSource);
  if (!connection || !connection->database_)
    Raise(adErrInvalidConnection, kRecordsetSource,
          "The connection cannot be used for this operation: it is closed or missing.");
  sqlite3* db = connection->database_->db;
  Statement statement;
  const char* tail = nullptr;
  if (sqlite3_prepare_v2(db, source.c_str(), static_cast<int>(source.size()), &statement.handle, &tail) != SQLITE_OK)
    Raise(E_FAIL, kDatabaseSource, sqlite3_errmsg(db));
  // Empty text or comments alone prepare without an error but give no statement.
  if (!statement.handle) Raise(E_FAIL, kDatabaseSource, "The command text holds no statement.");
  // SQLite would run the first statement and ignore the rest: refuse instead.
  if (!IsEmptyTail(db, tail))
    Raise(E_FAIL, kDatabaseSource, "The command text holds more than one statement; nothing was run.");

  const int columns = sqlite3_column_count(statement.handle);
  std::vector<Field> fields(static_cast<size_t>(columns));
  for (int i = 0; i < columns; ++i) {
    const char* name = sqlite3_column_name(statement.handle, i);
    fields[i].name = name ? name : "";
    // For an expression, SQLITE_NULL gives the text type for now; it stays so if no row comes.
    fields[i].type = TypeOfDeclaration(sqlite3_column_decltype(statement.handle, i), SQLITE_NULL);
  }
  std::vector<std::vector<VARIANT>> rows;
  try {
    for (;;) {
      // A statement without rows, such as an INSERT, does all its work in the first step and goes
      // straight to SQLITE_DONE.
      const int step = sqlite3_step(statement.handle);
      if (step == SQLITE_DONE) break;
      if (step != SQLITE_ROW) Raise(E_FAIL, kDatabaseSource, sqlite3_errmsg(db));
      // Done before the row is read, since ReadValue needs the field type. Only the first row
      // decides: if its value is null the field stays text, whatever later rows hold.
      if (rows.empty()) {
        // An expression column takes the type of its first value.
        for (int i = 0; i < columns; ++i)
          if (!sqlite3_column_decltype(statement.handle, i))
            fields[i].type = TypeOfDeclaration(nullptr, sqlite3_column_type(statement.handle, i));
      }
      rows.emplace_back();
      for (int i = 0; i < columns; ++i) rows.back().push_back(ReadValue(statement.handle, i, fields[i].type));
    }
  } catch (...) {
    // Rows read before the failure, including a half-filled one, own strings and arrays that
    // nothing else would free.
    for (auto& row : rows)
      for (VARIANT& value : row) VariantClear(&value);
    throw;
  }
  // The statement has taken effect by now; only the recordset stays closed, so calling Close on it
  // raises an error.
  if (columns == 0) return;  // a statement without rows leaves the recordset closed
  fields_ = std::move(fields);
  rows_ = std::move(rows);
  current_ = 0;
  open_ = true;
}

void Recordset::Close() {
  RequireOpen();
  for (auto& row : rows_)
    for (VARIANT& value : row) VariantClear(&value);
  rows_.clear();
  fields_.clear();
  current_ = 0;
  open_ = false;
}

long Recordset::GetRecordCount() const {
  RequireOpen();
  // Exact from the start, because all rows are already in memory.
  return static_cast<long>(rows_.size());
}

long Recordset::FieldCount() const {
  RequireOpen();
  return static_cast<long>(fields_.size());
}

// The reference points into the recordset's own list and ends with Close.
const Field& Recordset::GetField(long index) const {
  RequireOpen();
  if (index < 0 || static_cast<size_t>(index) >= fields_.size())
    Raise(adErrItemNotFound, kRecordsetSource, "No field has this name or index.");
  return fields_[static_cast<size_t>(index)];
}

VARIANT Recordset::GetValue(long index) const {
  // Called only for its checks: a closed recordset or a bad index is reported before a missing
  // current record.
  GetField(index);
  if (current_ >= rows_.size())
    Raise(adErrNoCurrentRecord, kRecordsetSource, "There is no current record (the recordset is at its end).");
  VARIANT copy;
  VariantInit(&copy);
  // A deep copy, which the caller must clear; it stays valid after the recordset moves or closes.
  const HRESULT hr = VariantCopy(&copy, &rows_[current_][static_cast<size_t>(index)]);
  if (FAILED(hr)) Raise(hr, kRecordsetSource, ComErrorText(hr));
  return copy;
}

void Recordset::MoveFirst() {
  RequireOpen();
  // Allowed on an empty recordset too, which then stays at its end.
  current_ = 0;
}

void Recordset::MoveNext() {
  RequireOpen();
  // Stepping from the last row to the end is allowed, stepping on from there is not: with two rows
  // the third MoveNext raises.
  if (current_ >= rows_.size())
    Raise(adErrNoCurrentRecord, kRecordsetSource, "There is no current record (the recordset is at its end).");
  ++current_;
}

bool Recordset::IsEOF() const {
  RequireOpen();
  // True at once for an empty recordset, so a loop that tests this first reads nothing.
  return current_ >= rows_.size();
}

}  // namespace plat::ado
