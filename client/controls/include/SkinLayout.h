#pragma once

#include <string>

#include "SkinButtonInfo.h"
#include "plat/types.h"

// Skin family of an edition number.
enum class SkinFamily { Classic, Skin, None };

SkinFamily SkinFamilyOf(int siteCode);

// Column of the class-mode tables, chosen by the class layout type.
enum class ClassLayoutColumn { None, L11, L12, L14, L16 };

// Everything the skin catalogue reads from the settings, the server options
// and the conference session, taken at the moment of a call.
struct SkinLayoutState {
  std::string programFolder;  // without trailing backslash
  int siteCode = 0;
  int originalSiteCode = -1;
  int loginMode = 0;  // the launch mode: 0 meeting, 1 and 2 the class modes
  bool extendedOption = false;  // the extended option of SiteCode 59
  bool editionFlag1 = false;
  int userType = -1;
  int launchWebAddressLength = 0;  // length of the web address of the launch arguments

  int layoutType = 0;  // the session's free seat count; 0 outside a conference
  bool multiVideo = false;

  bool lectureVideoOption = false;  // the lecture video option (server option D3 in login mode 2)
  bool canPushToTalk = false;
  int optionD4 = 5;  // the class layout type the server gives
  bool optionD9 = false;
  bool optionD31 = false;
  bool optionA32 = false;
  bool optionC19 = false;  // in conference, as the server options give it
  bool optionF24 = false;

  SkinFamily Family() const { return SkinFamilyOf(siteCode); }
  bool IsSite59Extended() const { return siteCode == 59 && extendedOption; }
  bool IsClassMode() const { return loginMode == 1 || loginMode == 2; }
  // Classic or Skin family, login mode 2, and not SiteCode 59 extended.
  bool IsLectureMode() const;
  // True when the class layout type comes from server option D4.
  bool ClassTypeFromOption() const;
  int ClassLayoutType() const;
  ClassLayoutColumn ClassColumn() const;
  // Program folder and relative picture name joined with one backslash.
  std::string Picture(const char* relativeName) const;
};

ClassLayoutColumn ClassLayoutColumnOf(int classLayoutType);

// The skin catalogue: background pictures, button tables, window rectangles
// and video pane layouts of every edition. It keeps no state; every answer
// is computed from the state of the moment.
class CSkinLayout {
 public:
  CSkinLayout() = default;
  virtual ~CSkinLayout() = default;

  // Background pictures. An empty path means no picture.
  std::string GetLoginBackgroundPath() const;
  std::string GetRoomListBackgroundPath() const;
  std::string GetRoomInfoBackgroundPath(bool highlighted) const;
  bool GetConfRoomBackgroundPath(std::string& path) const;
  bool GetConfRoomBackgroundPathForType(int layoutType, bool singleVideo, std::string& path) const;
  std::string GetVideoBackgroundPath(int layoutType, bool multiVideo) const;
  std::string GetVideoLayoutBackgroundPath() const;
  std::string GetLectureVideoBackgroundPath() const;
  std::string GetLectureVideoExBackgroundPath() const;
  std::string GetUserBoxBackgroundPath() const;
  std::string GetTextBoxBackgroundPath() const;
  std::string GetChatBackgroundPath() const;
  std::string GetRecordPanelBackgroundPath() const;
  std::string GetAudioBoxBackgroundPath() const;
  bool GetVolumeSliderPaths(std::string& trackPath, std::string& thumbPath) const;
  std::string GetDocControlPanelBackgroundPath() const;
  std::string GetWebControlPanelBackgroundPath() const;
  std::string GetVideoBoxBackgroundPath() const;
  std::string GetRemoteVideoBoxBackgroundPath() const;
  std::string GetCameraControlBackgroundPath() const;
  std::string GetSharedFolderBackgroundPath() const;
  std::string GetPageModeBackgroundPath() const;
  std::string GetPageToolsBackgroundPath() const;
  COLORREF GetBackgroundColour() const;

  // Button tables: fill row `row` for variant 0 or 1; false (record
  // untouched) for a row the table does not have.
  bool GetLoginButton(int row, SkinButtonInfo& info, int variant) const;
  int GetConfRoomButtonCount() const;
  bool GetConfRoomButton(int row, SkinButtonInfo& info, int variant, int selfLecturer) const;
  bool GetTalkControlButton(int row, SkinButtonInfo& info, int variant) const;
  bool GetVolumePanelButton(int row, SkinButtonInfo& info, int variant) const;
  bool GetDocToolButton(int row, SkinButtonInfo& info, int variant) const;
  bool GetDocDrawToolButton(int row, SkinButtonInfo& info, int variant) const;
  bool GetDocWhiteButton(int row, SkinButtonInfo& info, int variant) const;
  bool GetWebShareButton(int row, SkinButtonInfo& info, int variant) const;
  bool GetRecordButton(int row, SkinButtonInfo& info, int variant) const;
  bool GetSidePanelTabButton(int row, SkinButtonInfo& info, int variant) const;
  bool GetLobbyButton(int row, SkinButtonInfo& info, int variant) const;
  bool GetRoomEnterButton(int row, SkinButtonInfo& info, int variant) const;
  bool GetChatFontButton(int row, SkinButtonInfo& info, int variant) const;
  bool GetCameraControlButton(int row, SkinButtonInfo& info, int variant) const;
  bool GetSnapshotButton(int row, SkinButtonInfo& info, int variant) const;
  bool GetPageBarButton(int row, SkinButtonInfo& info, int variant) const;
  bool GetPlayerButton(int row, SkinButtonInfo& info, int variant) const;
  bool GetVideoTileButton(int row, SkinButtonInfo& info, int variant) const;
  bool GetMobileCallButton(int row, SkinButtonInfo& info, int variant) const;
  bool GetSnapshotShortcutButton(int row, SkinButtonInfo& info, int variant) const;
  bool GetMinimizeButton(int row, SkinButtonInfo& info, int variant) const;

  // Window rectangles; the empty rectangle means "not placed".
  RECT GetRoomTitleRect() const;
  RECT GetRoomStatusRect() const;
  RECT GetVolumePanelRect() const;
  RECT GetVolumeSliderRect(int index) const;
  RECT GetRecordPanelRect() const;
  RECT GetRecordTimeTextRect() const;
  RECT GetDocShareWindowRect() const;
  RECT GetDocToolBarRect() const;
  RECT GetDocumentViewRect() const;
  RECT GetWebToolBarRect() const;
  RECT GetWebViewRect() const;
  RECT GetWebAddressRect() const;
  RECT GetGisPageRect() const;
  RECT GetVideoAssignPanelRect() const;
  RECT GetSidePanelRect() const;
  RECT GetParticipantPanelRect() const;
  RECT GetParticipantListRect() const;
  RECT GetChatWindowRect() const;
  RECT GetSidePanelContentsRect() const;
  RECT GetFieldDevicePanelRect() const;
  RECT GetFieldDeviceInfoRect() const;

  // Video panes: slot 0 to 41 of a layout type; false only for a slot
  // outside that range. Unused slots give empty rectangles.
  bool GetVideoPaneRect(int slot, int layoutType, RECT& pane, RECT& label, bool variant) const;
  bool GetVideoPaneRectSite109(int slot, int layoutType, RECT& pane, RECT& label, bool variant) const;
  bool GetVideoPaneRectSite79(int slot, int layoutType, RECT& pane, RECT& label, bool variant) const;
  bool GetVideoPaneRectSite75(int slot, int layoutType, RECT& pane, RECT& label, bool variant) const;
  bool GetInitialVideoPaneRect(int slot, int layoutType, RECT& pane, RECT& label) const;

 protected:
  // The state every answer is computed from: the live settings, server
  // options and session at the moment of the call.
  virtual SkinLayoutState CurrentState() const;
};

// The client's one skin catalogue.
CSkinLayout& TheSkinLayout();
