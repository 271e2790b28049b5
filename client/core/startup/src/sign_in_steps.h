// What both sign-in roads share: the forms of signing in and the road's boxes.
#pragma once

#include <string>

#include "plat/afx.h"

enum class SignInKind {
  kNone,                   // a sign-in window signed in before
  kFinish,                 // FinishSignIn; failure ends
  kAliasOnly,              // SendOwnAlias; failure ends
  kLogin,                  // Login, no role, digest 1, kind 1
  kLoginRoleName,          // Login with the role name, digest 1, kind 1
  kLoginPlain,             // Login, no role, digest 0, kind 0
  kLoginRoleNameNoDigest,  // Login with the role name, digest 0, kind 1
  kRole,                   // LoginWithRole(register, role)
  kCompany,                // the company variant
  kCompanyUnlessPrefixed,  // the company variant while the prefix flag is clear
};

// The role index handed to LoginWithRole: -1 (by the owner flag) or the user role.
enum class SignInRole { kByOwnerFlag, kUserType, kAltUserType };

struct SignInSpec {
  SignInKind kind = SignInKind::kNone;
  int registerRole = 1;
  SignInRole role = SignInRole::kByOwnerFlag;
  bool roleName = false;  // the company variant's Login carries the role name
};

// Signs in as `spec` describes (the failing routine shows its message); nonzero
// on success. kNone succeeds; kFinish and kAliasOnly report their own result.
int SignInAs(CWnd* owner, const SignInSpec& spec);

// A box of the roads, captioned with the program title.
void RoadBox(HWND owner, const std::string& text, UINT type);

inline constexpr const char* kNoTollsText = "잔여 톨이 없습니다. 관리자에게 문의 바랍니다.";
inline constexpr const char* kUnknownCompanyText =
    "Company code is not registered. Please contact system administrator.";
