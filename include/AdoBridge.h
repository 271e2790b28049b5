// AdoBridge: plain functions over the data-access objects. Every value that
// leaves the library is text; no error code or exception crosses it; a
// failure returns 0 or null and leaves its text in ADO_GetLastError.
//
// Calling order: ADO_CreateInstance, one ADO_Connect, any number of ADO_Query
// (each result freed with ADO_FreeResult) and ADO_QueryEx, ADO_Disconnect,
// ADO_ReleaseInsance. A handle and its results are used by one thread at a
// time. Every function given a null handle does nothing and returns 0, null
// or "".
#pragma once

struct AdoInstance;   // a handle: its connection and connected flag
class CRecordSetEx;   // the rows of one query, as texts

extern "C" {

// A new handle; null when out of memory.
AdoInstance* ADO_CreateInstance();
// Closes a connection still open, frees the handle (the name is spelled so).
void ADO_ReleaseInsance(AdoInstance* handle);
// Closes the connection, clears the connected flag, frees the connection object.
void ADO_Disconnect(AdoInstance* handle);
// The connected flag: the result of the last connect, 0 after ADO_Disconnect.
int ADO_IsConnect(AdoInstance* handle);
// Every row of a query as texts (dates "YYYY-MM-DD hh:mm:ss", NULL as "",
// numbers in the C locale); null on failure. A query without rows gives a
// result with 0 rows and 0 columns.
CRecordSetEx* ADO_Query(AdoInstance* handle, const char* statement);
// Runs a statement that returns no rows: 1 when it ran. A statement that does
// return rows leaves the connection's recordset open, and the next query
// fails until ADO_Disconnect.
int ADO_QueryEx(AdoInstance* handle, const char* statement);
int ADO_GetRows(AdoInstance* handle, CRecordSetEx* result);
// 0 when the result has no column list (no rows).
int ADO_GetCols(AdoInstance* handle, CRecordSetEx* result);
// The texts of row `row` (ADO_GetCols of them); null for a row outside 0 to
// ADO_GetRows - 1. Valid until ADO_FreeResult.
char** ADO_GetData(AdoInstance* handle, CRecordSetEx* result, int row);
void ADO_FreeResult(AdoInstance* handle, CRecordSetEx* result);
// The text of the last error (at most 1,023 bytes), "" when the handle has no
// connection object. Valid until the next error or ADO_Disconnect.
const char* ADO_GetLastError(AdoInstance* handle);

}  // extern "C"

// The two connects are the only exports with C++ linkage (an overloaded pair).
// Both return 1 when the database opened, else 0, and store the result as the
// connected flag; a connect on a handle whose connection is open fails.
// A database file, opened with the file provider; never created.
int ADO_Connect(AdoInstance* handle, const char* databaseFile);
// A database server (port 0: the provider's default). No server provider is
// installed here, so this fails; the password appears in no error text.
int ADO_Connect(AdoInstance* handle, const char* user, const char* password, const char* server,
                const char* database, int port);
