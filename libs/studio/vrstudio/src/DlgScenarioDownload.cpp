/*
 * Fetches one scenario from the file server while a modal dialog is up: its ".vrs" file first,
 * then the media files the main client listed. A one-shot timer opens the session on the COM
 * component, whose events arrive in OnEvent; event 203 starts Begin, and each event 208 becomes a
 * posted step message. OnStep then runs NextFile until step_ has passed the last record, after
 * which RewritePaths points the downloaded items at the local copies. The dialog ends with IDOK
 * when all files are present or fetched, and with IDCANCEL otherwise.
 */
#include "DlgScenarioDownload.h"

#include <cstdio>
#include <cstring>

#include "StudioSettings.h"
#include "StudioSupport.h"
#include "plat/afxgdi.h"
#include "plat/debugout.h"
#include "plat/files.h"
#include "plat/ini.h"
#include "plat/resource.h"

namespace {

constexpr UINT_PTR kOpenTimer = 0;
constexpr UINT kOpenTimerMs = 1000;
constexpr DISPID kSecurityMode = 240, kOpenSession = 209, kDownload = 214;
constexpr char kFailed[] = "시나리오 다운로드 실패";
constexpr char kWaiting[] = "시나리오 공유 중입니다... 잠시만 기다려 주십시오.";
constexpr COLORREF kWaitingColour = 0x0000FF;  // red
constexpr int kWaitingPoints = 10;

PLAT_RESOURCES(ScenarioDownloadResource) {
  plat::DialogResource d;
  d.id = kScenarioDownloadDialogId;
  d.style = WS_POPUP | WS_CAPTION | DS_SETFONT | DS_MODALFRAME;  // no system menu
  d.cx = 220;
  d.cy = 60;
  d.caption = "시나리오 다운로드";
  d.fontFace = "굴림";
  d.fontPointSize = 10;
  d.items.push_back({"BUTTON", static_cast<UINT>(-1), BS_GROUPBOX | WS_VISIBLE, 0, 7, 4, 206, 48, ""});
  // Created without WS_VISIBLE because it only marks a place: OnPaint reads its rectangle and
  // draws the waiting text there.
  d.items.push_back({"STATIC", kScenarioDownloadTextId, SS_LEFT, 0, 14, 20, 192, 16, ""});  // hidden
  plat::RegisterDialog(std::move(d), plat::ResourceModule("PLMTVRStudio"));
}

// Gives -1 for an absent argument or one that is not VT_I4. OnEvent takes only 0 as success, so an
// event without a usable result counts as a failed download.
LONG IntegerArgument(DISPPARAMS* params, UINT index) {
  const VARIANT* value = plat::DispatchArgument(params, index);
  return value && value->vt == VT_I4 ? value->lVal : -1;
}

// Whether a listed media file is fetched: every stage item, and a background
// whose name is longer than 2 characters (a shorter one is a colour).
bool IsFetched(const ScenarioListRecord& record) {
  // Kind 1, the presenter, has no file to fetch. The length is in bytes: a background named "12"
  // is passed over, "a.b" is fetched.
  return record.kind == 2 || (record.kind == 0 && record.fileName.size() > 2);
}

}  // namespace

BEGIN_MESSAGE_MAP(CDlgScenarioDownload, CDialog)
ON_WM_TIMER()
ON_WM_PAINT()
ON_WM_DESTROY()
ON_MESSAGE(WM_SCENARIO_DOWNLOAD_STEP, OnStep)
END_MESSAGE_MAP()

CDlgScenarioDownload::CDlgScenarioDownload(std::string title, CWnd* parent)
    : CDialog(kScenarioDownloadDialogId, parent), title_(std::move(title)) {}

CDlgScenarioDownload::~CDlgScenarioDownload() {
  // OnDestroy leaves sink_ null, so this acts only when that handler has not run.
  if (sink_) sink_->Unadvise();
}

BOOL CDlgScenarioDownload::OnInitDialog() {
  CDialog::OnInitDialog();
  // The title becomes part of local and remote paths, so one with a separator or equal to ".." is
  // refused before the component is created. This way out shows no message box, unlike Fail.
  if (!IsPlainName(title_) || !component_.CreateDispatch(plat::kFileClientProgId)) {
    EndDialog(IDCANCEL);
    return TRUE;
  }
  sink_ = std::make_unique<FileClientEventListener>([this](DISPID id, DISPPARAMS* params) { OnEvent(id, params); });
  // Subscribed before the timer is set, so the listener is in place when OnTimer opens the session
  // and its events begin.
  sink_->Advise(component_.m_lpDispatch);
  SetTimer(kOpenTimer, kOpenTimerMs, nullptr);
  return TRUE;
}

void CDlgScenarioDownload::OnTimer(UINT_PTR id) {
  // A window timer repeats until killed; without this the session would be opened again every
  // second.
  KillTimer(id);
  if (id != kOpenTimer) return;
  const StudioSettings& settings = TheStudioSettings();
  try {
    // Set before the call that opens the session. A COM error in either step closes the dialog
    // with IDCANCEL and no message box.
    component_.SetProperty(kSecurityMode, VT_I4, 0);
    static const BYTE kArgs[] = VTS_BSTR VTS_I4 VTS_BSTR VTS_BSTR;
    component_.InvokeHelper(kOpenSession, DISPATCH_METHOD, VT_EMPTY, nullptr, kArgs,
                            settings.fileServerAddress.c_str(), settings.fileServerPort, "", "");
  } catch (const plat::ComError&) {
    EndDialog(IDCANCEL);
  }
}

void CDlgScenarioDownload::OnPaint() {
  // Constructed before the early return below, because it validates the update region; otherwise
  // Windows would keep sending WM_PAINT.
  CPaintDC dc(this);
  CWnd* marker = GetDlgItem(kScenarioDownloadTextId);
  if (!marker) return;
  CRect rect;
  marker->GetWindowRect(&rect);
  ScreenToClient(&rect);
  DrawBoldText(dc.GetSafeHdc(), kWaiting, rect, kWaitingColour, DT_SINGLELINE | DT_VCENTER | DT_LEFT, kWaitingPoints);
}

void CDlgScenarioDownload::OnDestroy() {
  // No event may reach a dialog that is gone; the component goes with it.
  if (sink_) sink_->Unadvise();
  sink_.reset();
  component_.ReleaseDispatch();
  CDialog::OnDestroy();
}

void CDlgScenarioDownload::OnEvent(DISPID id, DISPPARAMS* params) {
  char line[32];
  // The longest line is 9 characters of label, 8 hex digits, the newline and the zero byte: 19 of
  // the 32 bytes.
  std::snprintf(line, sizeof line, "DISP_ID: %x\n", static_cast<unsigned>(id));
  OutputDebugString(line);
  switch (id) {
    case 201:
    case 207: EndDialog(IDCANCEL); break;
    case 203: Begin(); break;
    // Posted instead of called, so the next download starts from the message loop and not from
    // inside the component's event call.
    case 208: PostMessage(WM_SCENARIO_DOWNLOAD_STEP, 0, IntegerArgument(params, 0) == 0 ? 1 : 0); break;
    default: break;
  }
}

// Parses the list; ends at once when everything is here, else starts the steps.
void CDlgScenarioDownload::Begin() {
  const StudioSettings& settings = TheStudioSettings();
  list_.Parse(settings.scenarioList, settings.scenarioListLength);
  // An empty list is a failure, with the box, and not a scenario without media.
  if (list_.Count() == 0) {
    Fail();
    return;
  }
  // Files are looked up by name only. A fetched record without a plain file name makes this false,
  // so the steps start and NextFile fails when it reaches that record.
  bool present = ScenarioFileExists(title_);
  for (int i = 0; present && i < list_.Count(); ++i) {
    const ScenarioListRecord& record = *list_.GetItem(i);
    if (!IsFetched(record)) continue;
    const std::string name = plat::PlainFileName(record.fileName);
    present = !name.empty() && ScenarioMediaExists(title_, name);
  }
  if (present) {
    EndDialog(IDOK);
    return;
  }
  // -1 stands for the ".vrs" file itself; 0 and up are record indexes.
  step_ = -1;
  PostMessage(WM_SCENARIO_DOWNLOAD_STEP, 0, 1);
}

// A nonzero lParam says the previous step succeeded. With two records, step_ is -1, 0 and 1 as
// NextFile is entered; the fourth message finds 2, which is not below the count, and finishes.
LRESULT CDlgScenarioDownload::OnStep(WPARAM, LPARAM lParam) {
  if (lParam == 0) {
    Fail();
  } else if (step_ < list_.Count()) {
    NextFile();
  } else {
    RewritePaths();
    EndDialog(IDOK);
  }
  return 0;
}

std::string CDlgScenarioDownload::RemoteFolder() const { return "\\DocFiles\\scenarios\\" + title_; }

// Each path leads to one further step message: a skipped record posts 1, a refused download posts
// 0, and an accepted one leaves it to event 208. Posting after an accepted download as well would
// start two steps for one file.
void CDlgScenarioDownload::NextFile() {
  if (step_ == -1) {
    // Must be the folder ScenarioPath builds, spelling included, since RewritePaths opens the
    // downloaded file through that function.
    const std::string folder = GetStudioDataFolder() + "\\Scnarios";
    CreateFolderPath(folder);
    step_ = 0;
    if (!Download(RemoteFolder() + "\\" + title_ + ".vrs", folder)) PostMessage(WM_SCENARIO_DOWNLOAD_STEP, 0, 0);
    return;
  }
  // OnStep has checked that step_ is below the count, so the pointer is not null. The index moves
  // on here, before the outcome is known; a failure ends the dialog anyway.
  const ScenarioListRecord record = *list_.GetItem(step_++);
  if (!IsFetched(record)) {
    PostMessage(WM_SCENARIO_DOWNLOAD_STEP, 0, 1);
    return;
  }
  // Fetched and kept under the plain last component of its listed name; a
  // name that has none cannot be fetched.
  const std::string name = plat::PlainFileName(record.fileName);
  const bool accepted = !name.empty() && Download(RemoteFolder() + "\\" + name, ScenarioMediaFolder(title_));
  if (!accepted) PostMessage(WM_SCENARIO_DOWNLOAD_STEP, 0, 0);
}

// True means only that the component took the request; how the transfer ended comes with event
// 208. A COM error counts as a refusal.
bool CDlgScenarioDownload::Download(const std::string& remote, const std::string& localFolder) {
  BOOL accepted = FALSE;
  try {
    static const BYTE kArgs[] = VTS_BSTR VTS_BSTR VTS_BOOL;
    component_.InvokeHelper(kDownload, DISPATCH_METHOD, VT_BOOL, &accepted, kArgs, remote.c_str(),
                            localFolder.c_str(), FALSE);
  } catch (const plat::ComError&) {
    return false;
  }
  return accepted != FALSE;
}

// Points every fetched item of the downloaded file at its local copy. Only
// the path changes; a record whose new path would not fit its field, or whose
// old path names no plain file, stays as it was.
void CDlgScenarioDownload::RewritePaths() {
  const std::string file = ScenarioPath(title_);
  const std::string mediaFolder = ScenarioMediaFolder(title_);
  int count = 0;
  if (!ReadProfileInt(file, "info", "count", &count) || count <= 0) return;
  // The keys are collected before the loop, so writing to the file inside it does not disturb the
  // enumeration.
  for (const std::string& key : ScenarioItemKeys(file, count)) {
    ScenarioItem item{};
    if (!GetPrivateProfileStructA("info", key.c_str(), &item, sizeof item, file.c_str())) continue;
    // The bytes come straight from the ini value without ReadScenarioItem's check, so the path may
    // lack its zero byte and the search must be bounded.
    const size_t pathLength = strnlen(item.path, sizeof item.path);
    // The same choice as IsFetched, made on the stored path: 3 bytes or more for a background.
    if (item.kind != 2 && !(item.kind == 0 && pathLength >= 3)) continue;
    const std::string name = plat::PlainFileName(std::string(item.path, pathLength));
    const std::string local = mediaFolder + "\\" + name;
    // A path of 259 bytes still leaves room for the zero byte; one of 260 does not.
    if (name.empty() || local.size() >= sizeof item.path) continue;
    // The whole field is cleared first, which both ends the new path and removes the tail of a
    // longer old one.
    std::memset(item.path, 0, sizeof item.path);
    std::memcpy(item.path, local.data(), local.size());
    WritePrivateProfileStructA("info", key.c_str(), &item, sizeof item, file.c_str());
  }
}

void CDlgScenarioDownload::Fail() {
  MessageBox(kFailed, TheStudioSettings().title.c_str(), MB_OK | MB_ICONINFORMATION | MB_TOPMOST);
  EndDialog(IDCANCEL);
}
