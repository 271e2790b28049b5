// The network problem question (dialog 257, "네트워크 확인"): the room window
// shows it, one at a time, when a participant has gone silent. Its two buttons
// tell the room window the answer and leave the question open; the room
// window then destroys it and, for "아니요", leaves the room. Enter and
// Escape answer as the buttons they stand for.
#pragma once

#include "plat/afx.h"

inline constexpr UINT IDD_NETWORK_PROBLEM = 257;
// To the question's parent: lParam 0 "예" (the lesson runs well), 1 "아니요".
inline constexpr UINT WM_NETWORK_ANSWER = 1245;

class CDlgNetworkProblem : public CDialog {
 public:
  explicit CDlgNetworkProblem(CWnd* roomWindow);

 protected:
  BOOL OnInitDialog() override;
  // "예" and "아니요": each answers; neither closes the question.
  void OnOK() override;
  void OnCancel() override;

 private:
  void Answer(int answer);
  CWnd* roomWindow_;
};
