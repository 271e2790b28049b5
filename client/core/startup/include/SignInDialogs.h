// The two sign-in windows shown before the sign-in road for editions whose
// launch line carries no credentials: CDlgSignIn (19182: user id and password)
// and CDlgRoleSignIn (19259: user id or nickname with a role or job title).
// Both are skinned, modal, captioned with the program title, without a task-bar
// button, fitted to the login picture and centred; a press anywhere drags them.
// OK means signed in (SiteCodes 128 and 129: credentials prepared for the
// room-list road); input errors and failed sign-ins keep the window open.
#pragma once

#include <memory>
#include <string>

#include "DlgSkin.h"
#include "LinkLabel.h"
#include "SkinButton.h"
#include "plat/afxctrl.h"

inline constexpr UINT IDD_SIGN_IN = 19182;
inline constexpr UINT IDD_ROLE_SIGN_IN = 19259;
inline constexpr UINT IDC_SIGN_IN_ID = 1001;
inline constexpr UINT IDC_SIGN_IN_PASSWORD = 1002;
inline constexpr UINT IDC_SIGN_IN_ALIAS = 1004;  // the nickname of the role sign-in
inline constexpr UINT IDC_SAVE_PASSWORD = 1000;
inline constexpr UINT IDC_SAVE_ID = 1005;
inline constexpr UINT IDC_SIGN_UP_LINK = 1006;
inline constexpr UINT IDC_ROLE_COMBO = 1146;
inline constexpr UINT kFirstLoginButtonId = 4357;
inline constexpr UINT kFirstLoginTipId = 4101;
inline constexpr UINT WM_SELECT_FIRST_EDIT = 1258;

// The address of the "Sign up" link: the company form with the user-ID prefix
// as company code when the edition is a company edition, else the plain form.
std::string SignUpAddress(const std::string& serverAddress, bool companyEdition, const std::string& userIdPrefix);
// The stored id as the sign-in window offers it: without the prefix when it begins with it.
std::string IdWithoutPrefix(const std::string& id, const std::string& prefix);
// The remembered buyer id as the role sign-in offers it: without a leading company
// code, cut before its last '+' (else its last '_').
std::string OfferedBuyerId(const std::string& buyerId, const std::string& companyCode);
// The user id of a SiteCode 129 guest: company code, nickname, '+' and four
// digits of the tick count, trimmed and in capitals.
std::string GuestUserId(const std::string& companyCode, const std::string& nickname, unsigned long tick);

// What both windows share: the skinned buttons, the drag, the first-edit message.
class CSignInDialogBase : public CDlgSkin {
 public:
  CSignInDialogBase(UINT templateId, CWnd* parent);
  ~CSignInDialogBase() override;

 protected:
  BOOL OnInitDialog() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void Place(UINT id, int left, int top, int right, int bottom);
  void Show(UINT id, bool shown);
  std::string EditText(UINT id) const;
  // An information box over the window, then the edit selected and focused.
  void Refuse(const char* text, UINT focusId);
  virtual UINT FirstEditId() const { return IDC_SIGN_IN_ID; }

 private:
  std::unique_ptr<CSkinCommandButton> buttons_[3];
};

class CDlgSignIn : public CSignInDialogBase {
 public:
  explicit CDlgSignIn(CWnd* parent = nullptr);
  ~CDlgSignIn() override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  const std::string& GetSignUpAddress() const { return signUpAddress_; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  std::string signUpAddress_;
  std::unique_ptr<CLinkLabel> signUp_;
};

class CDlgRoleSignIn : public CSignInDialogBase {
 public:
  explicit CDlgRoleSignIn(CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  void OnOK() override;

 protected:
  UINT FirstEditId() const override;

 private:
  void OkForJobFair();
  void OkForBuyerMeeting();
};
