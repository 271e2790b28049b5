// The main client's one settings and run-state object: the user's settings
// from "Config\PLMT.ini" (section "info"), the values the launch arguments and
// the sign-in fill for the current run, and the edition block.
#pragma once

#include <string>

#include "SiteBlock.h"

// Logged, shown and ended on when the edition data cannot be loaded.
inline constexpr const char* kLibraryCorruptedText = "Library file corrupted. Please re-install the program.";

// Conference server TCP port and relay server port used when the edition
// block holds 0 or less.
inline constexpr int kDefaultServerPort = 7084;
inline constexpr int kDefaultRelayPort = 7085;

class GlobalSettings {
 public:
  GlobalSettings();
  // Writes the settings file once more (when one was loaded) and frees the texts.
  ~GlobalSettings();
  GlobalSettings(const GlobalSettings&) = delete;
  GlobalSettings& operator=(const GlobalSettings&) = delete;

  // --- settings file ------------------------------------------------------
  // Path of the settings file: local application data, AppFolderName, "Config\PLMT.ini".
  std::string GetIniPath() const;
  // Reads the settings file; missing file, section or key leaves the defaults.
  void LoadIni();
  // Writes every key of the settings file in its fixed order.
  void SaveIni();

  // --- edition data -------------------------------------------------------
  bool LoadSiteBlock();
  bool ReadInstallSiteBlock(std::string& folderName);
  bool RefreshLocalSiteFile(const std::string& folderName);
  bool SaveSiteBlock(const std::string& address, int serverPort, int relayPort);
  // Sets ProgramTitle when the text has 3 to 60 characters; else leaves it.
  void SetProgramTitle(const std::string& title);

  std::string GetProgramTitle() const;
  std::string GetAppFolderName() const;
  std::string GetUserIdPrefix() const;
  int GetSiteCode() const { return Site.SiteCode; }
  void SetSiteCode(int siteCode) { Site.SiteCode = siteCode; }
  int GetCompanyEdition() const { return Site.CompanyEdition; }
  // ServerPort when greater than 0, else 7084.
  int GetServerPort() const;
  // RelayServerPort when greater than 0, else 7085.
  int GetRelayPort() const;
  // Local application data folder and AppFolderName.
  std::string GetAppDataFolder() const;
  // Path of the install copy and of the local copy of the edition data file.
  std::string GetInstallSiteFilePath() const;
  std::string GetLocalSiteFilePath(const std::string& folderName) const;

  // --- administration pages on ServerAddress ------------------------------
  std::string GetRegisterPageAddress() const;
  std::string GetCompanyRegisterPageAddress() const;
  std::string GetEditProfilePageAddress() const;
  std::string GetCompanyEditProfilePageAddress() const;

  // --- keys of the settings file (section "info") --------------------------
  std::string id;
  // The password in the clear while the program runs; stored protected.
  std::string pw;
  // The remote-support password of every login of DeskHost, DeskControl and
  // DeskViewer ("rspw"); no built-in value; stored protected like "pw" and
  // never logged.
  std::string remoteSupportPassword;
  std::string alias;
  int autologin = 0;
  int camindex = -1;
  int camwidth = 160;
  int camheight = 120;
  int fps = 5;
  int micvol = 255;
  int spkvol = 255;
  int popupblock = 0;
  std::string savefolderss;
  std::string savefoldercr;
  std::string codecvideocr;
  std::string codecaudiocr;
  int camwidthcr = 320;
  int camheightcr = 240;
  std::string downloadfolder;
  int opendownloadfolder = 0;
  int opendownloadfile = 0;
  int capstopappshare = 1;
  int colorappshare = 0;
  int rdtype = 0;
  int GISAutoRun = 1;
  int pptauto = 1;
  int hwpauto = 1;
  int docautosize = 1;
  int doctojpeg = 1;
  int docjpegQuality = 82;
  int docdownhttp = 0;
  int videocapture = 0;
  int videopreview = 0;
  int VACLevel = 5;
  int RTCMirrorDriver = 1;
  int RTCResolution = 3;
  int RTCFPS = 0;
  int RTCUseSmoothView = 1;
  int RTCNeedUpdateConfig = 1;
  int UseDocPreview = 0;
  int RecFileAutoSave = 0;
  std::string RecFileFolder;
  int RecordFPS = 5;
  int RecordCodec = 0;
  int RecordQuality = 4000;
  int RecordCodecType = 1667524982;   // "vidc"
  int RecordCodecHandle = 861292868;  // "DIV3"
  std::string RecordCodecName;
  int RecordCursor = 1;
  int AudioAGCFunc = 0;
  int AudioDeviceIDIn = -1;
  int AudioDeviceIDOut = -1;
  int AutoAVCheck = 1;
  int UpdatedVprinst20090827 = 1;
  int moveduringrecord = 0;
  int recordmethod = 0;
  int avcheckmethod = 10;
  int usecamcontrol = 1;
  int orvekusertype = 0;
  std::string buyerid;
  int saveuserid = 1;
  int saveuserpassword = 1;
  int installedrunex = 0;
  int installedrunorvek = 0;
  int hiderecwmessage = 0;
  int needcliplauncher2 = 1;
  int vrchromakeyvalue = 28;
  // Written with the settings file, never read: the recording file server's
  // address and folder from the server options.
  std::string RecordFileServerIP;
  std::string RecordServerFolder;

  // --- program and server ---------------------------------------------------
  std::string ProgramFolder;
  std::string ServerAddress;

  // --- account and launch -------------------------------------------------
  std::string LoginModeLetter;
  int EditionFlagA = 0;
  int EditionFlagB = 0;
  int EditionFlagC = 0;
  int EditionFlagD = 0;
  int EditionFlagE = 0;
  int LaunchMode = 0;  // 0 none, 1 "learning", 2 "seminar"
  int CompanyLogin = 0;
  std::string CompanyCode;
  int CompanyIndex = 0;
  std::string CompanyContents;
  int UserType = -1;
  int AltUserType = -1;
  std::string UserTypeText;
  std::string UserInfoText;
  int OriginalSiteCode = -1;
  // Login password for company-code sign-in; an edition setting.
  std::string CompanyLoginPassword = "7316";

  // --- room and class -------------------------------------------------------
  int GroupNo = 0;
  int RoomNo = 0;
  int MaxUsers = 0;
  int IsLecturer = 0;
  std::string RoomKey;
  std::string RoomKey2;
  std::string RoomName;
  int OneToOneRoom = 0;
  int OwnRoomKey = 0;
  std::string LectureStartText;
  int LectureDuration = 0;
  std::string ClassInfoText;
  std::string ClassIdText;
  std::string ClassNoText;
  std::string ClassKeyText;
  int LectureValue = 0;
  std::string ClassExtraText;
  int ClassExtraNo = 0;
  int CourseNo = -1;
  int CourseFlag = 0;
  int SeminarMaxUsers = 40;
  std::string ParticipantId;
  std::string ParticipantAlias;
  std::string CompanyRoomKey;
  int ConferenceType = 0;
  int ClassOption = 5;
  int ClassInterval = 0;
  std::string RoomExtraText;
  int MonitorMode = 0;
  std::string MonitorModeText;
  int AuxMode = 0;
  int AuxModeValue = 1;
  int TestMode = 0;
  int ExtendedOption = 0;
  int PrefixedAccount = 0;
  int RemainingPoints = 0;
  int RemainingTolls = 0;

  // --- network --------------------------------------------------------------
  char NatAddress[20] = {};
  int NatPort = 0;
  char LocalAddress[20] = {};  // the private address of the sign-in
  char GatewayAddress[20] = {};
  int RelayExtraValue = 0;
  // The group of the room before the current entry (restored by the leave).
  int SavedGroupNo = 0;
  // SiteCode 92: the launch arguments ask for the double-login check.
  int DoubleLoginCheck = 0;
  // Capture size and rate are chosen per room at entry.
  int PerRoomVideoSize = 0;
  // Devices found by the interface manager's probe.
  int CameraPresent = 0;
  int AudioPresent = 0;

  // --- devices and media ----------------------------------------------------
  int videocaptureAtStart = 0;
  int VideoLibraryPresent = 0;
  int VideoLibraryState = 0;
  int VideoWindowFlag = 0;
  int CameraActive = 0;
  // Camera control is permitted for the current camera in this room.
  int CameraControlPermitted = 0;
  int VideoPaneFlag = 0;
  int RecordEnabled = 0;
  // 1 once the screen-recorder library was loaded and initialised.
  int RecorderLoaded = 0;
  int RecordExtraOption = 5;
  std::string MeasurementProgramPath;
  std::string MeasurementProgramTitle;

  // --- documents ------------------------------------------------------------
  int DocumentOption = 1;
  // The document key given to the file-encryption library at start; every
  // client of one installation must hold the same one. Never logged.
  std::string DocumentKey = "_rOJAHkdiw__";
  // Set by the edition: files put on the file server are encrypted copies
  // named "<name>.ecf" and are decrypted after download.
  int DocumentEncryption = 0;
  int DocumentState = 0;
  int DocumentSubState = 0;

  // --- server-given ---------------------------------------------------------
  // Every participant may draw, without a grant.
  int DrawingForAll = 0;
  int RemoteSupportEnabled = 1;

  // --- reconnect ------------------------------------------------------------
  int TimeoutRelogin = 0;
  // Set when the server link broke under login kind 6669; the session end reads it.
  int ServerDisconnected = 0;
  int ReconnectPrompt = 0;

  // --- the edition block ----------------------------------------------------
  SiteBlock Site;

 private:
  // Set once LoadIni ran, so that the destructor never writes a settings
  // file for a run that did not read one.
  bool iniLoaded_ = false;
};

// The client's one settings object.
GlobalSettings& TheSettings();
