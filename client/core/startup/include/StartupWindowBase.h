// The startup window's base: the small services that the launch line and the
// sign-in roads call by name (company server lookup, user-type and company
// queries, the student-seat test, the password age, the own room, the room
// picture, the transfer-status dialog, the remote-support window). The
// program's startup window derives from it and supplies the hooks: its window
// handle, the end of the session, the closing flag and the lobby.
//
// Every service reports failure only through its result; the callers show the
// messages. Requests go through the program's one server link, except the
// company server lookup, which opens a link of its own and always closes it.
#pragma once

#include <memory>
#include <string>

#include "LaunchArgs.h"
#include "plat/afx.h"
#include "plat/types.h"

class CServerLink;
class CDlgNetStatus;
class DeskHostManager;

inline constexpr UINT kRemoteSupportChildId = 5633;

// The name a downloaded file gets in a local folder: the address's last path
// part without query, with no separator, drive or "..", and a fixed name when
// nothing usable is left.
std::string DownloadFileName(const std::string& address);
// http and https addresses only.
bool IsWebAddress(const std::string& address);

class StartupWindowBase : public LaunchArgs {
 public:
  StartupWindowBase();
  ~StartupWindowBase() override;

  // ----- hooks of the program's startup window
  // The startup window's handle: owner of the boxes and dialogs, target of posts.
  virtual HWND GetStartupHwnd() const { return nullptr; }
  // Ends the session: posts WM_SESSION_END (0, 0) to the startup window.
  virtual void PostSessionEnd();
  // True while the program shuts down.
  virtual bool IsClosing() const { return false; }
  // Shows the lobby (the one lobby window); 0 when it could not be created.
  virtual int ShowLobby();
  // True while the user-directory window exists (its list is then reloaded).
  virtual bool HasUserDirectoryWindow() const { return false; }
  // Waits in the lecture wait dialog until the teacher tells the room:
  // IDOK with `roomNumber` set, or IDCANCEL.
  virtual int WaitForTeacher(int& roomNumber);
  // Enters the room through the conference controller: 1 entered, 0 when
  // there is no controller or the entry failed (it showed its own message).
  virtual int EnterRoom(int groupNumber, int roomNumber);

  // ----- the sign-in roads
  // Signs in by the edition's login mode and road, loads groups, rooms and
  // users, and ends in the lobby, in the launch room, or with WM_SESSION_END
  // posted. 1: lobby, room or nothing to do; 0: failed or cancelled.
  int SignInAndEnter();
  // Room permissions, groups and rooms, the user directory when its window
  // exists, the sub-room list of SiteCode 135; false when the rooms fail.
  bool LoadRoomsAndUsers();

  // ----- services
  BOOL CompanyServerLookup(const std::string& companyCode, const std::string& serverAddress, int port) override;
  int StartDataSharingProgram();
  void RunRecordingMergerLoader();
  bool IsBusyInMessenger(const char* userId);
  bool QueryUserType();
  bool LookupCompanyGroup(const char* companyCode);
  int LookupCompanyValue(const char* text);
  bool ProbeUser(const char* text);
  bool HasStudentSeat(int roomNumber);
  bool CheckPasswordAge(const char* userId);
  bool QueryRoomText(const char* text, std::string& out);
  bool EnsureOwnRoom(int groupNumber, const char* roomName, const char* roomTitle);
  void DownloadRoomPicture();
  void LoadUserInfoText();
  void ShowTransferStatus(int mode);
  void AddTransferUser(const char* userId);
  void RemoveTransferUser(const char* userId);
  bool CreateRemoteSupportWindow();
  void DestroyRemoteSupportWindow();

  // ----- the four one-line services of the roads
  BOOL PostToSelf(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
  bool HeldTextEquals(const char* text) const;
  std::string& HeldText() { return heldText_; }
  static int AlwaysSucceeds() { return 1; }

  CDlgNetStatus* GetTransferStatusDialog() const { return netStatus_.get(); }
  DeskHostManager* GetRemoteSupportWindow() const { return deskHost_.get(); }

 protected:
  HWND GetLaunchOwner() const override { return GetStartupHwnd(); }

 private:
  bool TransferStatusOn() const;
  // Creates the room of kind 7 named `name` in the group unless it is listed
  // (registering the name as a user first when it is unknown); true when the
  // room is listed or was created and the group's rooms were reloaded.
  bool PrepareOwnRoom(int groupNumber, const std::string& name, const std::string& title);
  int DirectRoad();
  int RoomListRoad();
  // Posts WM_SESSION_END and gives 0.
  int End();

  std::string heldText_;
  std::unique_ptr<CDlgNetStatus> netStatus_;
  std::unique_ptr<DeskHostManager> deskHost_;
};
