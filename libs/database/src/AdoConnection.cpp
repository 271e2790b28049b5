// CAdoConnection: the handle's connection, its shared recordset and the text
// of its last error.
#include <cstdio>
#include <cstring>

#include "AdoObjects.h"
#include "plat/kernel.h"
#include "plat/text.h"

namespace {

// Keeps one database connection and one recordset that all queries share. Open creates both,
// OpenRecordset runs a statement and lends out the recordset, which this class still owns, and
// Close drops both. Errors of the data-access objects are caught here, turned into 0 or null and
// kept as text until the next error replaces it.
constexpr long kConnectionTimeoutSeconds = 3;
[[maybe_unused]] constexpr size_t kErrorBytes = 1023;  // and the terminating zero

// The system's text for a code; else the texts of dispatch errors and of
// unknown codes.
std::string MessageOf(const plat::ComError& error) {
  std::string message = error.ErrorMessage();
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
  if (!message.empty()) return message;
  const auto code = static_cast<DWORD>(error.Error());
  char text[64];
  // The lower bound is excluded: 0x80040201 gives "IDispatch error #1", while 0x80040200 itself
  // counts as unknown.
  if (code > 0x80040200u && code <= 0x8004FFFFu)
    std::snprintf(text, sizeof text, "IDispatch error #%d", static_cast<int>(code - 0x80040200u));
  else
    std::snprintf(text, sizeof text, "Unknown error 0x%0lX", static_cast<unsigned long>(code));
  return text;
}

}  // namespace

std::string FormatAdoError(const std::string& localTime, HRESULT code, const std::string& message,
                           const std::string& source, const std::string& description) {
  char codeText[16];
  // The cast to DWORD keeps a negative code at eight digits where long has 64 bits, so E_FAIL
  // prints as 80004005.
  std::snprintf(codeText, sizeof codeText, "%08lx", static_cast<unsigned long>(static_cast<DWORD>(code)));
  return "DATE= " + localTime + "\n" + codeText + "= " + message + "\nSource= " + source +
         "\nDescription= " + description;
}

CAdoConnection::CAdoConnection() { lastError_[0] = 0; }

CAdoConnection::~CAdoConnection() { Close(); }

bool CAdoConnection::IsOpen() const { return connection_ && connection_->GetState() == plat::ado::adStateOpen; }

int CAdoConnection::Open(const std::string& connectionString) {
  // An object that still holds a connection refuses a second Open and records no error.
  if (connection_) return 0;
  try {
    connection_ = std::make_unique<plat::ado::Connection>();
    connection_->PutConnectionTimeout(kConnectionTimeoutSeconds);
    connection_->Open(connectionString, "", "", -1);
    recordset_ = std::make_unique<plat::ado::Recordset>();
    return 1;
  } catch (const plat::ComError& error) {
    // Close comes first because it may record an error of its own; the reason for the failed open
    // must be the text that remains.
    Close();
    RecordError(error);
    return 0;
  }
}

int CAdoConnection::Close() {
  try {
    // The recordset goes before the connection it was opened on. If closing it fails, both objects
    // stay in place.
    if (recordset_ && recordset_->GetState() != plat::ado::adStateClosed) recordset_->Close();
    recordset_.reset();
    if (connection_ && connection_->GetState() != plat::ado::adStateClosed) connection_->Close();
    connection_.reset();
    return 1;
  } catch (const plat::ComError& error) {
    RecordError(error);
    return 0;
  }
}

plat::ado::Recordset* CAdoConnection::OpenRecordset(const char* statement) {
  // These refusals leave the last error text as it was.
  if (!IsOpen() || !recordset_ || !statement) return nullptr;
  try {
    recordset_->Open(statement, connection_.get(), plat::ado::adOpenStatic, plat::ado::adLockReadOnly,
                     plat::ado::adCmdText);
    return recordset_.get();
  } catch (const plat::ComError& error) {
    RecordError(error);
    return nullptr;
  }
}

int CAdoConnection::Execute(const char* statement) { return OpenRecordset(statement) ? 1 : 0; }

void CAdoConnection::RecordError(const plat::ComError& error) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  const std::string text = FormatAdoError(plat::FormatTime("%Y/%m/%d %H:%M:%S", now), error.Error(), MessageOf(error),
                                          error.Source(), error.Description());
  plat::Utf8CopyTruncated(lastError_, sizeof lastError_, text);
}
