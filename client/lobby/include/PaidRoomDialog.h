// SiteCode 66's room dialog (19203): a paid room with its guest count; a
// manager (role Supportor) picks the room's host from the organiser list
// (request 681) and may mark the room as fake. OK creates the room (36, then
// its guest count with 501) or changes it (45).
#pragma once

#include <string>

#include "CreateRoomDialog.h"
#include "plat/afx.h"

inline constexpr UINT IDD_CREATE_PAID_ROOM = 19203;
inline constexpr UINT IDC_PAID_FAKE = 1047;
inline constexpr UINT IDC_PAID_GUESTS = 1122;
inline constexpr UINT IDC_PAID_COUNT = 1123;
inline constexpr UINT IDC_PAID_COUNT_LABEL = 1071;
inline constexpr UINT IDC_PAID_HOST = 1124;
inline constexpr UINT IDC_PAID_HOST_LABEL = 1155;

class CDlgCreatePaidRoom : public CTkDialog {
 public:
  // Edit mode when both the group and the room are non-zero.
  CDlgCreatePaidRoom(int group, int room, CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  void OnOK() override;
  int GetGroup() const { return group_; }
  int GetRoom() const { return room_; }
  int GetListIndex() const { return listIndex_; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  bool Manager() const;
  void UpdatePasswords(bool focus);

  int group_;
  int room_;
  int listIndex_ = -1;
  bool editing_;
  std::string storedPassword_;
  CRichEditCtrlEx name_;
  CTkButton privateCheck_, fakeCheck_;
};
