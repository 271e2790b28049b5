// The call-in dialogs and the connect-request panel.
//  - CDlgCallInRequest (19270 "Call In", OK and Reject): the called user's
//    question; ends with IDCANCEL by itself when its seconds run out.
//  - CDlgCallInWait (19173 "Call In", no buttons, white): the caller's wait;
//    ends on a result (WM_CALLIN_RESULT) or with result 3 when its seconds
//    run out. Enter and Escape do nothing.
//  - CDlgConnectRequest (228, a child panel): asks the lecturer or the
//    supporters to come ("접속 대기 중...").
// The count-downs run on a one-second window timer, so a test drives them
// with the platform's manual clock.
#pragma once

#include <string>

#include "plat/toolkit.h"

inline constexpr UINT WM_CALLIN_RESULT = 1037;
inline constexpr UINT IDD_CALLIN_REQUEST = 19270;
inline constexpr UINT IDD_CALLIN_WAIT = 19173;
inline constexpr UINT IDD_CONNECT_REQUEST = 228;
inline constexpr UINT IDC_CALLIN_MESSAGE = 1027;
inline constexpr UINT IDC_CALLIN_PROGRESS = 1010;
inline constexpr UINT IDC_CONNECT_CALL = 1141;
inline constexpr UINT IDC_CONNECT_TEXT_AREA = 1034;
inline constexpr UINT kConnectCloseMessage = 1238;  // WM_USER + 214
inline constexpr int kInvitationSeconds = 30;
inline constexpr int kCallWaitSeconds = 120;

// The count-down both call-in dialogs share.
class CCallInDialogBase : public CTkDialog {
 public:
  using CTkDialog::CTkDialog;
  BOOL OnInitDialog() override;
  int GetRemainingSeconds() const { return seconds_; }
  const std::string& GetMessageText() const { return message_; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // The seconds reached 0.
  virtual void OnTimeUp() = 0;

  std::string message_;
  int seconds_ = 0;
};

class CDlgCallInRequest : public CCallInDialogBase {
 public:
  explicit CDlgCallInRequest(CWnd* parent = nullptr);
  void SetRequest(const std::string& callerId, const std::string& message, int seconds);
  const std::string& GetCallerId() const { return callerId_; }

 protected:
  void OnTimeUp() override { EndDialog(IDCANCEL); }

 private:
  std::string callerId_;
};

class CDlgCallInWait : public CCallInDialogBase {
 public:
  explicit CDlgCallInWait(CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  void SetRequest(int kind, const std::string& message, int seconds);
  int GetKind() const { return kind_; }
  int GetResult() const { return result_; }
  void OnOK() override {}
  void OnCancel() override {}

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnTimeUp() override;

 private:
  int kind_ = 0;
  int result_ = 0;
};

// The text the caller sees after the wait dialog closed with `result`; "" for
// result 1 and for values the table does not know.
std::string CallInResultText(int result, const std::string& alias);

class CDlgConnectRequest : public CDialog {
 public:
  explicit CDlgConnectRequest(CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  // SiteCode 114: enables the button while a lecturer is present, labels it by the call state.
  void UpdateButton();
  // The call button.
  void OnCall();
  int GetCallState() const { return callState_; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnCancel() override;

 private:
  void Layout(int cx, int cy);
  void PaintText(HDC dc);

  int callState_ = 0;
};
