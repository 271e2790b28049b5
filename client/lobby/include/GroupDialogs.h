// Two small dialogs of the lobby and the room:
//  - CDlgEntryRequest (269 "회의실 입장 요청"): tells a presenter that a user
//    asks to be let into the room; "승인" sends the approval (request 761),
//    "취소" only hides it. Enter and Escape do nothing.
//  - CDlgRoomGroup (231 "강의실 그룹"): creates (group 0) or renames a room
//    group with its kind, "private" (paid) or "public" (free); a group's kind
//    never changes once it exists.
#pragma once

#include <string>

#include "plat/afx.h"

inline constexpr UINT IDD_ENTRY_REQUEST = 269;
inline constexpr UINT IDC_ENTRY_REQUEST_TEXT = 1028;
inline constexpr UINT IDC_ENTRY_APPROVE = 1165;
inline constexpr UINT IDC_ENTRY_DISMISS = 1007;
inline constexpr UINT IDD_ROOM_GROUP = 231;
inline constexpr UINT IDC_GROUP_NAME = 1105;
inline constexpr UINT IDC_GROUP_KIND = 1146;

class CDlgEntryRequest : public CDialog {
 public:
  explicit CDlgEntryRequest(const std::string& requesterId, CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  const std::string& GetDisplayName() const { return displayName_; }
  // The painted question.
  std::string GetText() const;
  void OnOK() override {}
  void OnCancel() override {}

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void Approve();

  std::string requesterId_;
  std::string displayName_;
};

class CDlgRoomGroup : public CDialog {
 public:
  explicit CDlgRoomGroup(int group, CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  void OnOK() override;

 private:
  int group_;
};
