// The startup window: its creation, the start sequence, the managers it owns,
// the end of the session and the shutdown.
#include "StartupWnd.h"

#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <memory>

#include "ChatWindowTable.h"
#include "ConferenceController.h"
#include "DocFileHelper.h"
#include "DlgLobby.h"
#include "DlgSystemCheck.h"
#include "FieldSplitter.h"
#include "FileSharingBridge.h"
#include "GlobalSettings.h"
#include "InterfaceManager.h"
#include "KeyHookWnd.h"
#include "LobbyServices.h"
#include "Log.h"
#include "PLMTMAINApp.h"
#include "PathUtils.h"
#include "ProgramResources.h"
#include "RoomPieces.h"
#include "RoomServices.h"
#include "StartupWindow.h"
#include "ProcessControl.h"
#include "ServerLink.h"
#include "ServerOptions.h"
#include "SessionEngines.h"
#include "SignInDialogs.h"
#include "TransferWindows.h"
#include "UserMessageServices.h"
#include "folder_setup.h"
#include "plat/kernel.h"

namespace {

constexpr const char* kStartupClassName = "PLMTMAIN";
constexpr const char* kInitializeFailedText = "Failed to Initialize. Please contact system administrator.";
constexpr const char* kReconnectQuestion = "Disconnected from server. Do you want to reconnect?";

// The session reaches the room window and the key-hook window through these services.
class KeyHookServices : public RoomWindowServices {
 public:
  // Borrows both managers and owns neither. The key-hook window is held by reference, so Shutdown
  // deletes this object before that window.
  KeyHookServices(CKeyHookWnd& keyHook, CNotifyManager* notify) : keyHook_(keyHook), notify_(notify) {}
  void InstallKeyHook() override { keyHook_.InstallHook(); }
  void RemoveKeyHook() override { keyHook_.RemoveHook(); }
  void ShowNotifyData(const char* senderId, const char* text, int kind, const void* data, int length,
                      int displayMs) override {
    if (notify_) notify_->ShowNotifyWithData(senderId, text, kind, data, length, displayMs);
  }

 private:
  CKeyHookWnd& keyHook_;
  CNotifyManager* notify_;
};

// The managers the start sequence creates, owned by the window for its life.
struct Managers {
  CFont font;
  std::unique_ptr<ConferenceController> conference;
  std::unique_ptr<InterfaceManager> interface;
  std::unique_ptr<CNotifyManager> notify;
  std::unique_ptr<CFileOfferWnd> fileOffer;
  std::unique_ptr<CKeyHookWnd> keyHook;
  std::unique_ptr<KeyHookServices> keyHookServices;
  std::unique_ptr<FieldRecorderWnd> fieldRecorder;
};

// Destroys and deletes a manager window when it exists.
template <class Window>
void DestroyManager(std::unique_ptr<Window>& window) {
  // The pointer may be null, since PrepareManagers can stop half way. The window is destroyed
  // before the object is deleted, so its last messages still reach a living object.
  if (!window) return;
  if (window->GetSafeHwnd()) window->DestroyWindow();
  window.reset();
}

// One set per process, made on first use. It outlives the startup window, which is why Shutdown
// empties it explicitly.
Managers& TheManagers() {
  static Managers managers;
  return managers;
}

}  // namespace

CStartupWnd::CStartupWnd() = default;

CStartupWnd::~CStartupWnd() = default;

BOOL CStartupWnd::CreateStartupWindow() {
  RegisterProgramResources();
  WNDCLASS wc{};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = ::DefWindowProc;
  wc.hInstance = AfxGetInstanceHandle();
  wc.hIcon = LoadProgramIcon();
  wc.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = kStartupClassName;
  AfxRegisterClass(&wc);
  // Never seen as a window: a pop-up of no size with a taskbar button.
  if (!CreateEx(WS_EX_APPWINDOW, kStartupClassName, kStartupClassName, WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX, 0, 0,
                0, 0, nullptr, nullptr)) {
    return FALSE;
  }
  CenterWindow();
  // The start sequence waits for this timer, so InitInstance can set the main window, show it and
  // enter the message loop before the first dialog opens.
  SetTimer(kStartTimerId, kStartTimerMs);
  return TRUE;
}

int CStartupWnd::ShowBox(const std::string& text, UINT type) const {
  return ::MessageBox(GetSafeHwnd(), text.c_str(), TheSettings().GetProgramTitle().c_str(), type);
}

// Runs inside the first timer message, modal dialogs included. The order matters: settings are
// loaded before the managers read them, and the managers exist before the sign-in. A false result
// makes the timer branch call PostSessionEnd.
bool CStartupWnd::RunStartSequence() {
  GlobalSettings& settings = TheSettings();
  // 1.
  if (!settings.LoadSiteBlock()) {
    ShowBox(kLibraryCorruptedText, MB_OK | MB_ICONERROR);
    return false;
  }
  // 2.
  settings.LoadIni();
  // 3.
  if (settings.Site.UseUserIdPrefix && settings.Site.CompanyEdition && settings.GetUserIdPrefix().size() <= 2) {
    // Reached with a prefix of two characters or fewer: "AB" ends the start here, "ABC" goes on.
    ShowBox(kInitializeFailedText, MB_OK | MB_ICONERROR);
    return false;
  }
  // 4. Its result does not stop the sequence.
  {
    CDlgSystemCheck check(this);
    check.DoModal();
  }
  // 5.
  if (!PrepareManagers()) return false;
  // 6.
  CreateRemoteSupportWindow();
  // 7.
  SetStartupWindowHandle(GetSafeHwnd());
  SetWindowText(settings.GetProgramTitle().c_str());
  // 8.
  if (!ChooseSignInDialog()) return false;
  // 9. The local start time stays unless the server answers.
  SyncServerTime();
  // 10. The data folders.
  const std::string dataFolder = settings.GetAppDataFolder();
  // The data folder must exist before Log can be made beneath it.
  RemovePlainFileAndCreateFolder(dataFolder);
  RemovePlainFileAndCreateFolder(dataFolder + "\\Log");
  const CString docTemp = (dataFolder + "\\DocTemp").c_str();
  // A plain file in the way of DocTemp is only deleted; this step does not create the folder.
  if (FileExists(docTemp) && !IsDirectory(docTemp)) ::DeleteFile(docTemp);
  // 11. The word-processor control would be made here; no word processor is
  // ever installed on this platform, so the test always says no.
  if (settings.hwpauto && CDocFileHelper().GetVersion() > 0) WriteLog("The word-processor control is not available");
  // 12.
  return SignInAndEnter() != 0;
}

// Builds the managers in dependency order. When one fails, only that one is reset here; those made
// before it stay in TheManagers until Shutdown destroys them.
bool CStartupWnd::PrepareManagers() {
  Managers& managers = TheManagers();
  // 1. The common font.
  LOGFONT font{};
  ::GetObject(::GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
  HDC screen = ::GetDC(nullptr);
  // Ten points in pixels at the screen's resolution: 96 dpi gives 13.33, rounded to 13, and 120
  // dpi gives 16.67, rounded to 17. The minus sign asks for character height rather than cell
  // height.
  font.lfHeight = -static_cast<LONG>(std::lround(10.0 * ::GetDeviceCaps(screen, LOGPIXELSY) / 72.0));
  ::ReleaseDC(nullptr, screen);
  lstrcpyn(font.lfFaceName, "Arial", LF_FACESIZE);
  managers.font.CreateFontIndirect(&font);
  // 2. The launch line; the password then leaves the process's arguments.
  const LaunchOutcome outcome = SelectLaunchParser();
  // Done before the outcome is tested, so a refused launch line loses its password too.
  CPLMTMAINApp::ScrubPassword(TheSettings().pw);
  if (!outcome.result) {
    // The refusal is optional; without one the start ends with no box from here.
    if (outcome.refusal) ShowLaunchRefusal(*outcome.refusal);
    return false;
  }
  // 3.
  LogLaunchParameters();
  // Before the interface manager starts the session, which registers the
  // table's callback, so that relay channel 4 reaches the room's chat windows.
  InstallChatWindowTable();
  // 4.
  managers.conference = std::make_unique<ConferenceController>();
  if (!managers.conference->CreateHidden(this)) {
    managers.conference.reset();
    return false;
  }
  // Published once its window exists. Shutdown withdraws the pointer before it destroys the
  // controller.
  SetConferenceController(managers.conference.get());
  InstallTransferHooks();  // before the interface manager makes the bridges
  managers.interface = std::make_unique<InterfaceManager>();
  if (!managers.interface->Create(this)) {
    WriteLog("Failed to create interface manager");
    managers.interface.reset();
    return false;
  }
  CheckVideoLibrary();
  managers.notify = std::make_unique<CNotifyManager>();
  if (!managers.notify->Create(GetSafeHwnd())) {
    WriteLog("Failed to create notification manager");
    managers.notify.reset();
    return false;
  }
  managers.fileOffer = std::make_unique<CFileOfferWnd>();
  if (!managers.fileOffer->Create(GetSafeHwnd())) {
    WriteLog("Failed to create file offer window");
    managers.fileOffer.reset();
    return false;
  }
  // 5. Their results are not examined.
  managers.keyHook = std::make_unique<CKeyHookWnd>();
  managers.keyHook->CreateHidden(this);
  // Made after the notification manager and the key-hook window, because it keeps hold of both.
  managers.keyHookServices = std::make_unique<KeyHookServices>(*managers.keyHook, managers.notify.get());
  SetUserMessageServices(managers.keyHookServices.get());
  InstallRoomWindow();
  InstallLobbyRoomPieces();  // "Invite..." and the room panels of the lobby group
  managers.fieldRecorder = std::make_unique<FieldRecorderWnd>();
  managers.fieldRecorder->Create(GetSafeHwnd());
  return true;
}

void CStartupWnd::CheckVideoLibrary() {
  GlobalSettings& s = TheSettings();
  s.VideoLibraryPresent = 1;
  // The library's answer goes here; VideoLibraryPresent is 1 whatever it says.
  s.VideoLibraryState = TheSessionEngines().PLMTVideo_IsExist();
}

bool CStartupWnd::HasUserDirectoryWindow() const { return TheManagers().interface != nullptr; }

// A borrowed pointer, null before PrepareManagers reaches this window and again after Shutdown, so
// callers should test it and not keep it.
CKeyHookWnd* CStartupWnd::GetKeyHookWindow() const { return TheManagers().keyHook.get(); }

namespace {

bool IsOneOf(int value, std::initializer_list<int> values) {
  for (int v : values)
    if (v == value) return true;
  return false;
}

}  // namespace

// The site code picks the dialog, and a code in no group goes on without one: 45 opens CDlgSignIn,
// 153 opens CDlgRoleSignIn, 44 opens nothing and returns true.
bool CStartupWnd::ChooseSignInDialog() {
  GlobalSettings& s = TheSettings();
  const int site = s.GetSiteCode();
  if (IsOneOf(site, {45, 46, 53, 55, 58, 60, 61, 62, 64, 67, 70, 73, 77, 80, 81, 82, 83, 89, 91, 95, 99, 101, 113,
                     114, 117, 120, 123, 125, 130, 131, 133, 134, 140, 141, 147, 156})) {
    CDlgSignIn dialog(this);
    return dialog.DoModal() != IDCANCEL;
  }
  if (IsOneOf(site, {56, 145, 152, 162})) {
    // These four sites ask only when user id prefixes are in use.
    if (!s.Site.UseUserIdPrefix) return true;
    CDlgSignIn dialog(this);
    return dialog.DoModal() != IDCANCEL;
  }
  if (site == 126) {
    CDlgSignIn dialog(this);
    if (dialog.DoModal() == IDCANCEL) return false;
    // After a completed sign-in the edition goes on as site 56, with 126 noted as the original
    // code. A cancelled dialog has returned already and changes neither.
    s.OriginalSiteCode = 126;
    s.SetSiteCode(56);
    return true;
  }
  if (site == 128 || site == 129) {
    // Must be set before DoModal, which blocks here while its own message loop still delivers
    // WM_TIMER; so the updater can start with the dialog open. If the session ends sooner,
    // WM_DESTROY starts it instead.
    SetTimer(kUpdaterTimerId, kUpdaterDelayMs);
    CDlgRoleSignIn dialog(this);
    if (dialog.DoModal() == IDCANCEL) return false;
    s.LaunchMode = 2;
    s.Site.LoginMode = 2;
    return true;
  }
  if (site == 153) {
    CDlgRoleSignIn dialog(this);
    return dialog.DoModal() != IDCANCEL;
  }
  return true;
}

// Stores the local time and tick first, so ServerNow has a usable base when the request fails or
// the reply is too short. A full reply then replaces both, as the two values only make sense as a
// pair.
void CStartupWnd::SyncServerTime() {
  ::GetLocalTime(&serverStartTime_);
  referenceTick_ = ::GetTickCount64();
  // The lobby's reservation checks read the server's clock from here on.
  SetLobbyServerClock([this] { return ServerNow(); });
  char reply[512] = {};
  int length = sizeof reply;
  if (!TheServerLink().SendServerTimeRequest(reply, length)) return;
  CFieldSplitter fields;
  fields.Split(reply, length);
  // Indexes 0 to 5 are read below, so six fields are the minimum; with five the local time stays.
  if (fields.GetFieldCount() <= 5) return;
  // Fields 2030, 3, 9, 14, 5, 0 become 9 March 2030, 14:05:00. The weekday keeps its local value,
  // which the conversion in ServerNow ignores.
  serverStartTime_.wYear = static_cast<WORD>(std::atoi(fields.GetField(0)));
  serverStartTime_.wMonth = static_cast<WORD>(std::atoi(fields.GetField(1)));
  serverStartTime_.wDay = static_cast<WORD>(std::atoi(fields.GetField(2)));
  serverStartTime_.wHour = static_cast<WORD>(std::atoi(fields.GetField(3)));
  serverStartTime_.wMinute = static_cast<WORD>(std::atoi(fields.GetField(4)));
  serverStartTime_.wSecond = static_cast<WORD>(std::atoi(fields.GetField(5)));
  serverStartTime_.wMilliseconds = 0;  // the server's time is in whole seconds
  // Taken again after the reply, so the wait for the server is not counted as elapsed time.
  referenceTick_ = ::GetTickCount64();
}

SYSTEMTIME CStartupWnd::ServerNow() const {
  FILETIME start{};
  if (!::SystemTimeToFileTime(&serverStartTime_, &start)) {
    // A server time that is no date: the local time rather than garbage.
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    return now;
  }
  // Milliseconds times 10,000: a tick difference of 90,000 gives 900,000,000 units, so a start of
  // 14:05:00 reads 14:06:30. Adding to a file time carries correctly over midnight and month ends.
  const ULONGLONG elapsed = (::GetTickCount64() - referenceTick_) * 10000ULL;  // 100-ns units
  const FILETIME later = plat::FileTimeFromValue(plat::FileTimeToValue(start) + elapsed);
  SYSTEMTIME now{};
  ::FileTimeToSystemTime(&later, &now);
  return now;
}

void CStartupWnd::RunUpdater() {
  if (updaterRan_) return;
  const GlobalSettings& s = TheSettings();
  const char* program = nullptr;
  // The original code counts as well, so an edition whose site code was replaced is still
  // recognised. Site 128 is tested first and wins if both match.
  if (s.GetSiteCode() == 128 || s.OriginalSiteCode == 128) {
    program = "PatchFetcher.exe";
  } else if (s.GetSiteCode() == 129 || s.OriginalSiteCode == 129) {
    program = "PatchRunner.exe";
  }
  if (!program) return;
  // Set before the start and not taken back, so there is one attempt per window. Sites without an
  // updater have returned above.
  updaterRan_ = true;
  CProcessControl process;
  process.Start(s.ProgramFolder + "\\" + program, "/VERYSILENT /DISABLEPOPS");
}

void CStartupWnd::QuitUnlessClosing() {
  // This only ends the message loop. ExitInstance then destroys the window, and WM_DESTROY runs
  // Shutdown; once closing_ is set that work is already under way.
  if (!closing_) ::PostQuitMessage(0);
}

void CStartupWnd::OnSessionEnd() {
  GlobalSettings& s = TheSettings();
  const ServerOptions& options = TheServerOptions();
  if (options.IsLoginKind6669() && s.ReconnectPrompt) {
    // Cleared before the box opens, because the box pumps messages and a second session end could
    // arrive meanwhile. The question does not come again until the flag is set anew.
    s.ReconnectPrompt = 0;
    const int answer = ShowBox(kReconnectQuestion, MB_YESNO | MB_ICONQUESTION | MB_TOPMOST);
    if (answer == IDYES) {
      if (!SignInAndEnter()) QuitUnlessClosing();
    } else {
      QuitUnlessClosing();
    }
    return;
  }
  // Signs in again without asking. The flag is not cleared here, so a later session end can try
  // once more.
  if (options.IsLoginKind6668() && s.TimeoutRelogin) {
    if (!SignInAndEnter()) QuitUnlessClosing();
    return;
  }
  QuitUnlessClosing();
}

void CStartupWnd::OnTrayMenu() {
  CMenu menu;
  if (!menu.LoadMenu(kTrayMenuId)) return;
  CMenu* popup = menu.GetSubMenu(0);
  if (!popup) return;
  // Removing position 0 twice takes two different entries: first "Open...", then the separator
  // that has moved up into its place.
  popup->RemoveMenu(0, MF_BYPOSITION);
  popup->RemoveMenu(0, MF_BYPOSITION);
  POINT at{};
  ::GetCursorPos(&at);
  // The chosen entry comes back to this window as WM_COMMAND and is handled in WindowProc.
  popup->TrackPopupMenu(TPM_RIGHTBUTTON, at.x, at.y, this);
}

LRESULT CStartupWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_TIMER:
      if (wParam == kStartTimerId && !started_) {
        // Flag and timer are settled before the sequence runs. Its dialogs pump messages, and
        // another tick would otherwise start a second sequence inside the first.
        started_ = true;
        KillTimer(kStartTimerId);
        if (!RunStartSequence()) PostSessionEnd();
        return 0;
      }
      if (wParam == kUpdaterTimerId) {
        RunUpdater();
        KillTimer(kUpdaterTimerId);
        return 0;
      }
      break;
    case WM_SESSION_END: OnSessionEnd(); return 0;
    case kMinimiseMessage:
      // The recorder is the last manager made, so it is missing when the start stopped early. The
      // minimise command is posted, so it is handled after the recorder was told to stop.
      if (FieldRecorderWnd* recorder = TheManagers().fieldRecorder.get()) recorder->StopRecorder();
      ::PostMessage(GetSafeHwnd(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
      return 0;
    case kTrayCallbackMessage:
      // The menu is opened from a posted message, so the callback returns before menu tracking
      // begins.
      if (lParam == WM_RBUTTONDOWN) PostToSelf(kTrayMenuMessage);
      return 0;
    case kTrayMenuMessage: OnTrayMenu(); return 0;
    case WM_CLOSE:
      // A stop from outside (a signal) ends the session as the tray's "Exit..." does.
      PostToSelf(WM_COMMAND, kExitCommandId);
      // The default handler would destroy the window at once, so the message stops here and the
      // exit command does the work.
      return 0;
    case WM_COMMAND:
      if (LOWORD(wParam) == kExitCommandId) {
        PostSessionEnd();
        return 0;
      }
      if (LOWORD(wParam) == kAboutCommandId) {
        if (auto* app = dynamic_cast<CPLMTMAINApp*>(AfxGetApp())) app->OnAppAbout();
        return 0;
      }
      break;
    case WM_DESTROY: {
      // The base sees the message first and its result is kept for the return. RunUpdater covers a
      // session that ended before the three-second timer fired; if the updater has run, it does
      // nothing.
      const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
      RunUpdater();
      Shutdown();
      return result;
    }
    default: break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

void CStartupWnd::Shutdown() {
  if (closing_) return;
  // Set before anything is torn down, so messages handled during the teardown find IsClosing()
  // true and QuitUnlessClosing posts nothing.
  closing_ = true;
  GlobalSettings& s = TheSettings();
  CServerLink& link = TheServerLink();
  // 1.
  if (TheServerOptions().GetStartTimeOption() && s.GetSiteCode() != 87 && s.GetSiteCode() != 94 && !s.IsLecturer &&
      link.IsConnected()) {
    // Needs a live connection, so it precedes the Disconnect below. Lecturers and sites 87 and 94
    // send nothing.
    link.SendLectureSessionRequest(s.ClassIdText.c_str(), s.ClassNoText.c_str(), s.ClassInfoText.c_str(),
                                   s.LectureValue, 0);
  }
  // 2.
  DestroyRemoteSupportWindow();
  // 3.
  if (link.IsConnected()) link.Disconnect();
  // 4.
  Managers& managers = TheManagers();
  DestroyLobbyWindow();
  DestroyManager(managers.notify);
  DestroyManager(managers.fileOffer);
  DestroyManager(managers.interface);
  managers.font.DeleteObject();
  // Withdrawn first, so the push-to-talk room queries find no controller and answer no, instead of
  // reaching one that is being destroyed.
  if (managers.conference) SetConferenceController(nullptr);
  DestroyManager(managers.conference);
  // 5. The word-processor control is never made here.
  if (managers.keyHookServices) {
    // Undone in the reverse order of PrepareManagers: unregister the services, delete them, then
    // destroy the key-hook window they refer to.
    SetUserMessageServices(nullptr);
    managers.keyHookServices.reset();
  }
  DestroyManager(managers.keyHook);
  DestroyManager(managers.fieldRecorder);
  // 6. The tray icon is never added (nothing to remove); the transfer status
  // dialog goes with the base.
  SetStartupWindowHandle(nullptr);
  // The clock function captured this window, so it must not outlive it.
  SetLobbyServerClock(nullptr);
  // 7.
  s.SaveIni();
}
