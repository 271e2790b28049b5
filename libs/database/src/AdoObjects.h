// The objects behind AdoBridge's handles: a handle (AdoInstance), its
// connection (CAdoConnection: one Connection, one Recordset reused by every
// query, the last error text) and the rows of a query (CRecordSetEx, AdoRow).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "AdoBridge.h"
#include "plat/ado.h"

// One row of texts, each separately allocated and zero-terminated.
struct AdoRow {
  int count = 0;
  char** texts = nullptr;

  explicit AdoRow(int columns);
  ~AdoRow();
  AdoRow(const AdoRow&) = delete;
  AdoRow& operator=(const AdoRow&) = delete;
  void Set(int index, const std::string& text);
};

class CRecordSetEx {
 public:
  CRecordSetEx() = default;
  ~CRecordSetEx();
  CRecordSetEx(const CRecordSetEx&) = delete;
  CRecordSetEx& operator=(const CRecordSetEx&) = delete;

  // Reads every record of an open recordset as texts (see AdoBridge.h);
  // throws plat::ComError.
  void FetchAll(plat::ado::Recordset& recordset);

  int RowCount() const { return rowCount_; }
  int ColumnCount() const { return columns_ ? columns_->count : 0; }
  AdoRow* Row(int index) const;

 private:
  void Append(AdoRow* row);

  // The row list grows in blocks of 10 nodes.
  AdoRow** rows_ = nullptr;
  int rowCount_ = 0;
  int rowCapacity_ = 0;
  std::unique_ptr<AdoRow> columns_;  // column names; none when there are no rows
};

class CAdoConnection {
 public:
  CAdoConnection();
  ~CAdoConnection();

  // 1 when the database opened; 0 when this object has a connection already
  // (nothing recorded) or the open failed (error recorded).
  int Open(const std::string& connectionString);
  // Closes the recordset and the connection; 0 when that failed (error recorded).
  int Close();
  // The shared recordset opened on `statement`, or null (not connected, or
  // an error, recorded).
  plat::ado::Recordset* OpenRecordset(const char* statement);
  // 1 when `statement` ran on the shared recordset.
  int Execute(const char* statement);
  void RecordError(const plat::ComError& error);
  const char* LastError() const { return lastError_; }

 private:
  bool IsOpen() const;

  std::unique_ptr<plat::ado::Connection> connection_;
  std::unique_ptr<plat::ado::Recordset> recordset_;
  char lastError_[1024];
};

struct AdoInstance {
  CAdoConnection* connection = nullptr;  // none until the first connect
  int connected = 0;
  CRecordSetEx* result = nullptr;        // freed on release when set
};

// The error text RecordError writes, from its parts (exposed for tests).
std::string FormatAdoError(const std::string& localTime, HRESULT code, const std::string& message,
                           const std::string& source, const std::string& description);
