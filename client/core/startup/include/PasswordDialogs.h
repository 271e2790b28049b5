// Three small modal dialogs of the sign-in and room-entry roads:
//  - CDlgChangePassword (19174): a new password and its confirmation; the two
//    must match exactly, then request 95 sets it and the settings keep it;
//  - CDlgRoomPassword (8102): asks for a room password, read after OK;
//  - CDlgEntryMode (219): enter a class as student (choice 0) or listener (1).
// The edits of passwords are password-style; no password is logged or shown.
// The change-password and entry-mode runners of client/core run these once
// InstallStartupDialogs() was called (the startup window base does it).
#pragma once

#include <string>

#include "plat/afx.h"
#include "plat/toolkit.h"

inline constexpr UINT IDD_CHANGE_PASSWORD = 19174;
inline constexpr UINT IDC_NEW_PASSWORD = 1073;
inline constexpr UINT IDC_CONFIRM_PASSWORD = 1074;
inline constexpr int kChangePasswordLimit = 12;

inline constexpr UINT IDD_ROOM_PASSWORD = 8102;
inline constexpr UINT IDC_ROOM_PASSWORD = 1066;
inline constexpr UINT IDC_ROOM_PASSWORD_OK = 1020;
inline constexpr UINT IDC_ROOM_PASSWORD_CANCEL = 1012;
inline constexpr UINT IDC_TOP_TEXT = 1027;
inline constexpr int kRoomPasswordLimit = 15;

inline constexpr UINT IDD_ENTRY_MODE = 219;
inline constexpr UINT IDC_ENTER_AS_STUDENT = 1127;
inline constexpr UINT IDC_ENTER_AS_LISTENER = 1128;
inline constexpr UINT IDC_ENTRY_CHOICE_TEXT = 1028;

// Installs the runners of client/core's change-password and entry-mode declarations.
void InstallStartupDialogs();

class CDlgChangePassword : public CDialog {
 public:
  explicit CDlgChangePassword(CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  void OnOK() override;
};

class CDlgRoomPassword : public CTkDialog {
 public:
  explicit CDlgRoomPassword(CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  void OnOK() override;
  const std::string& GetPasswordText() const { return password_; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  std::string password_;
};

class CDlgEntryMode : public CTkDialog {
 public:
  // -1 free choice, 0 student only, 1 listener only.
  explicit CDlgEntryMode(int initialMode, CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  void OnOK() override;
  // 0 student, 1 listener; read after OK.
  int GetChoice() const { return choice_; }
  // The two texts as drawn: the top text ("" when the mode draws none) and the choice line.
  std::string GetTopText() const;
  std::string GetChoiceText() const;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  bool StudentChecked() const;
  void DrawTextInArea(HDC dc, UINT staticId, const std::string& text) const;

  int initialMode_;
  int choice_ = 0;
};
