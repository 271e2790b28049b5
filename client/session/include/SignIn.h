// The sign-in of the main client: the two sign-in routines the startup
// window's login sequence calls, their closing steps, the local network facts
// and the user directory. Everything runs on the window thread; each call
// blocks until its requests are answered or time out. Every failure shows its
// message box (caption: the program title, owned by `parent`) and returns 0;
// the role codes without a row return 0 silently.
#pragma once

#include "plat/afx.h"

// Signs in with the given id and password by the edition's login form
// (company flag of the edition block, company-login flag of the settings).
// `roleText` (may be null) is the user type sent before or after the login.
int Login(CWnd* parent, const char* userId, const char* password, const char* extraText, const char* roleText,
          int hashFlag, int companyNumber);
// The alternate sign-in (command 9) with the settings' id, password, alias and
// mode letter; with `setRole`, the user type of `roleCode` by edition.
int LoginWithRole(CWnd* parent, int setRole, int roleCode);
// The closing steps for editions that send no login request.
int FinishSignIn(CWnd* parent);
// Reports the settings' alias (command 22); 1.
int SendOwnAlias(CWnd* parent);
// Fills the user directory in pages of 500. 0 when the count is 0 or a page
// failed (the pages loaded so far stay).
int LoadUserDirectory();
// The private and gateway addresses (char[20] each); 0 when the adapter
// information cannot be read.
int GetLocalNetworkInfo(char* privateAddress, char* gatewayAddress);

// The role text of `roleCode` for LoginWithRole by edition; null for a code
// without a row.
const char* RoleTextForCode(int roleCode);

// Tests: the primary adapter's address and gateway (NicInfo by default).
using PrimaryAdapterReader = int (*)(char* address, char* gateway);
void SetPrimaryAdapterReader(PrimaryAdapterReader reader);
