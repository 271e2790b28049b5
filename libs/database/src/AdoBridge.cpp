// The exports of AdoBridge. No exception leaves them: errors of the
// data-access objects are caught, recorded in the connection's error text and
// turned into 0 or null; running out of memory gives 0 or null as well.
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "AdoObjects.h"
#include "plat/afxole.h"

namespace {

constexpr char kEmpty[] = "";

// The library starts the component core for the thread that loads it and
// stops it when unloaded.
struct LibraryLifetime {
  LibraryLifetime() {
    AfxEnableControlContainer();
    CoInitialize(nullptr);
  }
  ~LibraryLifetime() { CoUninitialize(); }
} g_lifetime;

int Connect(AdoInstance* handle, std::string connectionString) {
  try {
    if (!handle->connection) handle->connection = new CAdoConnection;
    handle->connected = handle->connection->Open(connectionString);
  } catch (const std::bad_alloc&) {
    handle->connected = 0;
  }
  // The text may hold a password: it is not kept.
  std::fill(connectionString.begin(), connectionString.end(), '\0');
  return handle->connected;
}

std::string Text(const char* text) { return text ? text : ""; }

}  // namespace

extern "C" {

AdoInstance* ADO_CreateInstance() { return new (std::nothrow) AdoInstance; }

void ADO_ReleaseInsance(AdoInstance* handle) {
  if (!handle) return;
  // A connection still open is closed: nothing could reach it once the handle is gone.
  ADO_Disconnect(handle);
  delete handle->result;
  delete handle;
}

void ADO_Disconnect(AdoInstance* handle) {
  if (!handle) return;
  if (handle->connection && handle->connected) handle->connection->Close();
  handle->connected = 0;
  delete handle->connection;  // closes what a failed connect left open
  handle->connection = nullptr;
}

int ADO_IsConnect(AdoInstance* handle) { return handle ? handle->connected : 0; }

CRecordSetEx* ADO_Query(AdoInstance* handle, const char* statement) {
  if (!handle || !handle->connection) return nullptr;
  plat::ado::Recordset* recordset = handle->connection->OpenRecordset(statement);
  if (!recordset) return nullptr;
  CRecordSetEx* result = nullptr;
  try {
    result = new CRecordSetEx;
    result->FetchAll(*recordset);
    recordset->Close();
    return result;
  } catch (const plat::ComError& error) {
    handle->connection->RecordError(error);
  } catch (const std::bad_alloc&) {
    handle->connection->RecordError(plat::ComError(E_OUTOFMEMORY, "AdoBridge", plat::ComErrorText(E_OUTOFMEMORY)));
  }
  delete result;
  // The shared recordset is closed for the next query.
  try {
    if (recordset->GetState() == plat::ado::adStateOpen) recordset->Close();
  } catch (const plat::ComError&) {
  }
  return nullptr;
}

int ADO_QueryEx(AdoInstance* handle, const char* statement) {
  if (!handle || !handle->connection) return 0;
  return handle->connection->Execute(statement);
}

int ADO_GetRows(AdoInstance* handle, CRecordSetEx* result) { return handle && result ? result->RowCount() : 0; }

int ADO_GetCols(AdoInstance* handle, CRecordSetEx* result) { return handle && result ? result->ColumnCount() : 0; }

char** ADO_GetData(AdoInstance* handle, CRecordSetEx* result, int row) {
  if (!handle || !result) return nullptr;
  AdoRow* found = result->Row(row);
  return found ? found->texts : nullptr;
}

void ADO_FreeResult(AdoInstance* handle, CRecordSetEx* result) {
  if (!handle) return;
  delete result;
}

const char* ADO_GetLastError(AdoInstance* handle) {
  return handle && handle->connection ? handle->connection->LastError() : kEmpty;
}

}  // extern "C"

int ADO_Connect(AdoInstance* handle, const char* databaseFile) {
  if (!handle) return 0;
  return Connect(handle,
                 "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + Text(databaseFile) + ";Persist Security Info=False;");
}

int ADO_Connect(AdoInstance* handle, const char* user, const char* password, const char* server, const char* database,
                int port) {
  if (!handle) return 0;
  std::string text = "PROVIDER=SQLOLEDB;SERVER=" + Text(server) + ";UID=" + Text(user) + ";PWD=" + Text(password) +
                     ";DATABASE=" + Text(database) + ";";
  if (port != 0) text += "PORT=" + std::to_string(port) + ";";
  text += "Persist Security Info=False;";
  return Connect(handle, std::move(text));
}
