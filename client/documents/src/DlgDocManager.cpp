/*
 * Drives a modal box over the server's document folders: it lists the current folder, walks up and
 * down the tree, and uploads, downloads, renames and deletes entries. Requests go out through
 * control_ and return later as On...Done calls; busy_ is set while a listing or transfer runs and
 * locks most actions. Items of a listing gather in arriving_, become rows_ when it is complete,
 * and are shown with the row index as item data, which leads from a list item back to its row. A
 * row carries the displayed name, and ServerName() turns it into the stored one for every server
 * path. When the box ends with IDOK, resultPath_ names what was opened.
 */
#include "DlgDocManager.h"

#include <algorithm>
#include <cstdio>

#include "ConferenceController.h"
#include "DocDialogs.h"
#include "DocFileHelper.h"
#include "DlgDocSync.h"
#include "DocFolders.h"
#include "DrawingHelpers.h"
#include "FileBoxSupport.h"
#include "GlobalSettings.h"
#include "PLMTCrypt.h"
#include "ServerOptions.h"
#include "plat/commdlg.h"
#include "plat/files.h"
#include "plat/resource.h"
#include "plat/text.h"

namespace {

constexpr UINT kSessionTimer = 0;
constexpr const char* kContentsRoot = "\\DocFiles\\Contents\\";
constexpr const char* kMediaRoot = "\\DocFiles\\media\\vod\\media\\";

// The three languages share this one layout and differ only by id, so a control added here appears
// in all of them. The progress bar is made without WS_VISIBLE and stays hidden until
// ShowProgress(true).
plat::DialogResource BoxDialog(UINT id) {
  plat::DialogResource d;
  d.id = id;
  d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT | DS_MODALFRAME;
  d.cx = 400;
  d.cy = 260;
  d.caption = "Document Management";
  d.fontFace = "Arial";
  d.fontPointSize = 9;
  const DWORD button = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
  d.items = {
      {"STATIC", kDocManagerCaption, WS_CHILD | WS_VISIBLE, 0, 8, 6, 384, 10, ""},
      {"SysListView32", kDocManagerList,
       WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS | LVS_EDITLABELS,
       0, 8, 20, 384, 190, ""},
      {"msctls_progress32", kDocManagerProgress, WS_CHILD | WS_BORDER, 0, 8, 214, 384, 10, ""},
      {"BUTTON", kDocManagerOpen, button, 0, 8, 234, 44, 16, "Open"},
      {"BUTTON", kDocManagerDownload, button, 0, 56, 234, 50, 16, "Download"},
      {"BUTTON", kDocManagerUpload, button, 0, 110, 234, 44, 16, "Upload"},
      {"BUTTON", kDocManagerCreateFolder, button, 0, 158, 234, 60, 16, "Create Folder"},
      {"BUTTON", kDocManagerRename, button, 0, 222, 234, 40, 16, "Rename"},
      {"BUTTON", kDocManagerDelete, button, 0, 266, 234, 40, 16, "Delete"},
      {"BUTTON", kDocManagerShare, button, 0, 310, 234, 36, 16, "Share"},
      {"BUTTON", kDocManagerClose, button, 0, 350, 234, 42, 16, "Close"},
  };
  return d;
}

PLAT_RESOURCES(DocManagerResources) {
  plat::RegisterDialog(BoxDialog(kDocManagerDialog));
  plat::RegisterDialog(BoxDialog(kDocManagerDialogKorean));
  plat::RegisterDialog(BoxDialog(kDocManagerDialogSpanish));
}

UINT TemplateForLanguage() {
  switch (plat::GetResourceLanguage()) {
    case plat::ResourceLanguage::Korean: return kDocManagerDialogKorean;
    case plat::ResourceLanguage::Spanish: return kDocManagerDialogSpanish;
    default: return kDocManagerDialog;
  }
}

// Answers the role questions from the running conference. Without a controller each answer is
// false, which leaves the user with the fewest rights.
class SessionRoom : public DocBoxRoom {
 public:
  bool IsLecturer() override { return Controller() && Controller()->IsSelfLecturer(); }
  bool IsSupporter() override { return Controller() && Controller()->IsSupporter(Self()); }
  bool IsMonitor() override { return Controller() && Controller()->IsMonitor(Self()); }
  // With this room, site 59 opens documents for the lecturer alone, since both tests of that site
  // also accept a presenter.
  bool HasPresenterRight() override { return false; }

 private:
  static ConferenceController* Controller() { return GetConferenceController(); }
  static const char* Self() { return TheSettings().ParticipantId.c_str(); }
};

DocBoxRoom* g_room = nullptr;

// A room set through SetDocBoxRoom wins over the session's own. The box asks again at each use, so
// a change takes effect without reopening it.
DocBoxRoom& Room() {
  static SessionRoom session;
  return g_room ? *g_room : session;
}

bool Encrypting() { return TheSettings().DocumentEncryption != 0; }

// Media files carry no owner suffix under this option. Listing and FinishDownload use this test
// and UploadNext repeats it inline; if they disagreed, a name would lose a part that was never
// added, or keep one.
bool MediaWithoutSuffix(const std::string& name) {
  return TheServerOptions().C[14] != 0 && CDocFileHelper::IsMedia(name);
}

}  // namespace

// Only the pointer is kept: the caller still owns the room, must keep it alive while it is set,
// and passes null to return to the session's room.
void SetDocBoxRoom(DocBoxRoom* room) { g_room = room; }

// The first matching rule decides, so site 59's folder per participant comes before the folder per
// room, and that before the folder per company or group. With C[10] set and room 12 the result is
// "\DocFiles\Contents\12\". Each result ends in a backslash, which the path building in the box
// depends on.
std::string DocBoxRoot(bool mediaMode) {
  if (mediaMode) return kMediaRoot;
  const GlobalSettings& settings = TheSettings();
  const ServerOptions& options = TheServerOptions();
  if (settings.GetSiteCode() == 59) return kContentsRoot + settings.ParticipantId + "\\";
  if (options.C[10]) return kContentsRoot + std::to_string(settings.RoomNo) + "\\";
  if (settings.GetCompanyEdition())
    return kContentsRoot + std::to_string(options.D[10] ? settings.CompanyIndex : settings.GroupNo) + "\\";
  return kContentsRoot;
}

// Works as a chain of steps in which the later ones mostly take rights away, so their order
// matters. First the kind of the selected row grants actions, then ownership, a running operation,
// the site and the media mode restrict them.
DocBoxButtons DocBoxButtonState(const DocBoxButtonInputs& in) {
  DocBoxButtons b{};
  b.upload = b.createFolder = true;
  switch (in.selectedKind) {
    case kDocBoxFolder: b.rename = b.remove = true; break;
    case kDocBoxFile: b.open = b.download = b.share = b.rename = b.remove = true; break;
    default: break;
  }
  const bool excepted = in.lecturer || (in.siteCode == 75 && in.monitor) || in.initialSiteCode == 128 ||
                        in.initialSiteCode == 129;
  // Plain names hold no owner, so the role decides in their place; otherwise a row of another
  // owner is blocked. A lecturer passes in both cases through `excepted`.
  const bool ownerRuleBlocks = in.plainNames ? !(in.lecturer || in.supporter) : in.otherOwner;
  if (in.selectedKind != 0 && ownerRuleBlocks && !excepted) b.rename = b.remove = b.share = false;
  // Clears upload and folder creation too, so no second operation can be started by a button while
  // one is running.
  if (in.busy) b = DocBoxButtons{};
  b.closeReadsCancel = in.busy;
  // Leaves nothing but Open. As this comes after the busy step, Open is already off during an
  // operation, and the Cancel caption has to be set again because the whole struct was reset.
  if (in.siteCode == 66 && !in.supporter) {
    const bool open = b.open;
    b = DocBoxButtons{};
    b.open = open;
    b.closeReadsCancel = in.busy;
  }
  if (in.siteCode == 59 && !(in.lecturer || in.presenter)) b.open = false;
  if (in.mediaMode && !in.lecturer) b.rename = b.remove = b.download = false;
  return b;
}

// current_ is copied from root_, and members are initialised in the order of their declaration, so
// root_ has to stay declared before current_.
CDlgDocManager::CDlgDocManager(CWnd* parent, int mediaMode)
    : CTkDialog(TemplateForLanguage(), parent),
      mediaMode_(mediaMode),
      root_(DocBoxRoot(mediaMode != 0)),
      current_(root_),
      control_(kFileClientDocumentBox, this) {}

// The flag is set before the join, or the join would wait for the whole download. The join itself
// is required: destroying a std::thread that is still joinable ends the program. After WM_DESTROY
// has done the same work, the joinable test makes this a no-op for the worker.
CDlgDocManager::~CDlgDocManager() {
  __atomic_store_n(&webCancel_, 1, __ATOMIC_SEQ_CST);
  if (webWorker_.joinable()) webWorker_.join();
  control_.Unbind();
}

bool CDlgDocManager::PlainNames() const { return TheServerOptions().C[25] != 0 || mediaMode_ != 0; }

// These rules must mirror how names are built for upload: the same encryption switch, the same
// owner suffix and the same exception for media. Otherwise the displayed name and owner would be
// split wrongly.
FileListRowRules CDlgDocManager::Rules() const {
  return {.encrypted = Encrypting(),
          .ownerSuffix = !PlainNames(),
          .skipMediaFolder = mediaMode_ == 0,
          .noSuffixFor = &MediaWithoutSuffix};
}

std::string CDlgDocManager::ServerName(const Row& row) const { return FileListServerName(row.file, Encrypting()); }

int CDlgDocManager::Say(const std::string& text, UINT type) {
  return FileBoxMessage(m_hWnd, text, type);
}

BOOL CDlgDocManager::OnInitDialog() {
  CTkDialog::OnInitDialog();
  if (!mediaMode_) DragAcceptFiles(m_hWnd, TRUE);
  list_.SubclassDlgItem(kDocManagerList, this);
  progress_.SubclassDlgItem(kDocManagerProgress, this);
  progress_.SetRange(0, 100);
  list_.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  const bool site59 = TheSettings().GetSiteCode() == 59;
  list_.InsertColumn(0, "Path", LVCFMT_LEFT, site59 ? 160 : 180);
  list_.InsertColumn(1, "File size(KB)", LVCFMT_RIGHT, 80);
  list_.InsertColumn(2, "Uploading date", LVCFMT_LEFT, site59 ? 100 : 140);
  // A width of 0 keeps a column out of sight without changing the indexes of the others; "Shared"
  // has a width on site 59 only.
  list_.InsertColumn(3, "Owner ID", LVCFMT_LEFT, site59 ? 60 : 100);
  list_.InsertColumn(4, "Shared", LVCFMT_LEFT, site59 ? 70 : 0);
  list_.InsertColumn(5, "FileName", LVCFMT_LEFT, 0);
  if (site59) {
    SetWindowText("내 자료");
  } else {
    for (UINT id : {kDocManagerDownload, kDocManagerShare})
      if (CWnd* button = GetDlgItem(id)) button->ShowWindow(SW_HIDE);
  }
  if (!control_.Bind()) {
    Say("Can't connect to the COM library!");
    // The dialog ends before it was ever shown, as EndDialog is called while it is still being
    // initialised.
    EndDialog(IDCANCEL);
    return TRUE;
  }
  UpdateButtons();
  // The session opens from the timer, once the dialog is up and its message loop runs. WM_TIMER
  // kills the timer first, so this happens once; the first listing follows from OnSessionOpen.
  SetTimer(kSessionTimer, 500, nullptr);
  return TRUE;
}

LRESULT CDlgDocManager::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_TIMER:
      if (wParam != kSessionTimer) break;
      KillTimer(kSessionTimer);
      control_.OpenFileServerSession();
      return 0;
    case WM_DROPFILES: {
      const std::vector<std::string> files = TakeDroppedFiles(reinterpret_cast<HDROP>(wParam));
      // Files dropped in media mode are taken from the drop and then ignored.
      if (!mediaMode_) UploadFiles(files);
      return 0;
    }
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (!header || header->idFrom != kDocManagerList) break;
      if (header->code == LVN_ITEMCHANGED) UpdateButtons();
      if (header->code == NM_DBLCLK) OnDoubleClick();
      if (header->code == LVN_KEYDOWN && reinterpret_cast<const NMLVKEYDOWN*>(header)->wVKey == VK_F2) StartRename();
      // TRUE forbids the edit. The test sits here because F2, the Rename button and a click on the
      // label all pass through this notification.
      if (header->code == LVN_BEGINLABELEDIT)
        return RefusesRename(reinterpret_cast<const NMLVDISPINFO*>(header)->item.iItem) ? TRUE : FALSE;
      if (header->code == LVN_ENDLABELEDIT) {
        const auto* info = reinterpret_cast<const NMLVDISPINFO*>(header);
        FinishRename(info->item.iItem, info->item.pszText);
        return FALSE;  // the row changes once the server renamed
      }
      break;
    }
    // The worker reports by posted messages, so the box's members change on the window's thread
    // alone.
    case WM_DOCBOX_WEB_DONE:
      OnWebDone(lParam != 0);
      return 0;
    case WM_DOCBOX_WEB_PROGRESS:
      progress_.SetPos(static_cast<int>(lParam));
      return 0;
    case WM_DESTROY:
      // The worker has to be finished before the window is gone, and the file client unbound
      // before the rows and queues are emptied, so that no late callback fills them again. The
      // break lets the base class handle the message as well.
      __atomic_store_n(&webCancel_, 1, __ATOMIC_SEQ_CST);
      if (webWorker_.joinable()) webWorker_.join();
      control_.Unbind();
      rows_.clear();
      arriving_.clear();
      uploadQueue_.clear();
      deleteQueue_.clear();
      break;
    default:
      break;
  }
  return CTkDialog::WindowProc(message, wParam, lParam);
}

BOOL CDlgDocManager::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) != BN_CLICKED) return CTkDialog::OnCommand(wParam, lParam);
  switch (LOWORD(wParam)) {
    case kDocManagerOpen: Open(); return TRUE;
    // Close and Escape share OnCancel, since the same button reads "Cancel" during an operation.
    case kDocManagerClose: OnCancel(); return TRUE;
    case kDocManagerCreateFolder: CreateFolder(); return TRUE;
    case kDocManagerDelete: Delete(); return TRUE;
    case kDocManagerUpload: ChooseAndUpload(); return TRUE;
    case kDocManagerDownload: DownloadToFolder(); return TRUE;
    case kDocManagerRename: StartRename(); return TRUE;
    default: return CTkDialog::OnCommand(wParam, lParam);
  }
}

// During a transfer this only asks and requests the stop; the box stays open and its flags remain
// set until the matching done call arrives. A second press then closes it.
void CDlgDocManager::OnCancel() {
  if (uploading_) {
    if (Say("Uploading a file to server. Do you want to cancel it?", MB_YESNO) == IDYES) control_.CancelUpload();
    return;
  }
  if (downloading_ || webDownloading_) {
    if (Say("Opening a file from server. Do you want to cancel it?", MB_YESNO) != IDYES) return;
    if (webDownloading_) {
      // The worker polls this flag and reports failure through WM_DOCBOX_WEB_DONE, which resets
      // the state. The file client's downloads do not know the flag and need CancelDownload().
      __atomic_store_n(&webCancel_, 1, __ATOMIC_SEQ_CST);
    } else {
      control_.CancelDownload();
    }
    return;
  }
  EndDialog(IDCANCEL);
}

void CDlgDocManager::OnSessionRejected(int) {
  Say("Failed to load document");
  EndDialog(IDCANCEL);
}

void CDlgDocManager::OnSessionOpen() {
  UpdateButtons();
  ListAgain();
}

void CDlgDocManager::ListAgain() {
  list_.DeleteAllItems();
  rows_.clear();
  arriving_.clear();
  // busy_ takes the answer of the request: if the listing could not be started, no done call will
  // clear it, and the box must not stay locked.
  busy_ = control_.ListFolder(current_);
  UpdateButtons();
}

void CDlgDocManager::OnHaveListItem(const std::string& name, bool folder, std::uint64_t size, std::uint64_t time) {
  const std::optional<FileListRow> file = ReadFileListItem(Rules(), name, folder);
  // An empty result means that the rules keep this item out of the list, such as the media folder
  // outside media mode.
  if (!file) return;
  Row row;
  row.file = *file;
  row.kind = folder ? kDocBoxFolder : kDocBoxFile;
  row.size = folder ? "  " : SizeWithCommas(size);
  row.date = FileTimeText(time, "%Y-%m-%d %H:%M:%S");
  arriving_.push_back(std::move(row));
}

void CDlgDocManager::OnListFolderDone(int) {
  busy_ = false;
  // The rows are replaced in one step, so a listing still under way never shows as half a folder.
  // The clear() gives the moved-from vector a definite empty state.
  rows_ = std::move(arriving_);
  arriving_.clear();
  // The order ignores letter case and mixes folders with files.
  std::stable_sort(rows_.begin(), rows_.end(), [](const Row& a, const Row& b) {
    return plat::CompareNoCase(a.file.name, b.file.name) < 0;
  });
  // Inserted after sorting so that ".." stays first. It is missing at the root, which keeps the
  // user from climbing above it.
  if (current_ != root_) {
    Row parent;
    parent.file.name = "..";
    parent.file.folder = true;
    parent.kind = kDocBoxParent;
    rows_.insert(rows_.begin(), parent);
  }
  FillList();
  UpdateButtons();
}

void CDlgDocManager::FillList() {
  list_.DeleteAllItems();
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const Row& row = rows_[i];
    const int item = list_.InsertItem(static_cast<int>(i), row.file.name.c_str());
    if (item < 0) continue;
    list_.SetItemText(item, 1, row.size.c_str());
    list_.SetItemText(item, 2, row.date.c_str());
    list_.SetItemText(item, 3, row.file.owner.c_str());
    // The index into rows_, read back by selection, rename and delete. It holds only until rows_
    // is next replaced, hence the range checks where it is read.
    list_.SetItemData(item, i);
  }
}

int CDlgDocManager::SelectedRow() const {
  const int item = list_.GetNextItem(-1, LVNI_SELECTED);
  if (item < 0) return -1;
  const auto index = static_cast<std::size_t>(list_.GetItemData(item));
  return index < rows_.size() ? static_cast<int>(index) : -1;
}

// The pointer leads into rows_ and goes stale with the next listing. Open and Delete therefore
// copy the row before they show a message or change state.
const CDlgDocManager::Row* CDlgDocManager::Selected() const {
  const int index = SelectedRow();
  return index < 0 ? nullptr : &rows_[static_cast<std::size_t>(index)];
}

void CDlgDocManager::UpdateButtons() {
  // Callbacks may reach this when no window exists.
  if (!m_hWnd) return;
  DocBoxRoom& room = Room();
  const Row* row = Selected();
  DocBoxButtonInputs in;
  in.selectedKind = row ? row->kind : 0;
  // The ".." row has no owner and must not count as somebody else's.
  in.otherOwner = row && row->kind != kDocBoxParent && row->file.owner != TheSettings().ParticipantId;
  in.busy = busy_;
  in.mediaMode = mediaMode_ != 0;
  // Only the server option goes in, unlike PlainNames(). For rename and delete media mode needs no
  // mention here, as its own rule already reserves them for the lecturer.
  in.plainNames = TheServerOptions().C[25] != 0;
  in.siteCode = TheSettings().GetSiteCode();
  in.initialSiteCode = TheSettings().OriginalSiteCode;
  in.lecturer = room.IsLecturer();
  in.supporter = room.IsSupporter();
  in.monitor = room.IsMonitor();
  in.presenter = room.HasPresenterRight();
  const DocBoxButtons b = DocBoxButtonState(in);
  const std::pair<UINT, bool> states[] = {{kDocManagerOpen, b.open},         {kDocManagerDownload, b.download},
                                          {kDocManagerShare, b.share},       {kDocManagerRename, b.rename},
                                          {kDocManagerDelete, b.remove},     {kDocManagerUpload, b.upload},
                                          {kDocManagerCreateFolder, b.createFolder}};
  for (const auto& [id, on] : states)
    if (CWnd* button = GetDlgItem(id)) button->EnableWindow(on);
  SetDlgItemText(kDocManagerClose, b.closeReadsCancel ? "Cancel" : "Close");
}

void CDlgDocManager::ShowProgress(bool shown) {
  progress_.SetPos(0);
  progress_.ShowWindow(shown ? SW_SHOW : SW_HIDE);
}

void CDlgDocManager::SetProgress(std::uint64_t count, std::uint64_t size) {
  progress_.SetPos(FileClientProgressPercent(count, size));
}

void CDlgDocManager::OnDoubleClick() {
  const Row* row = Selected();
  if (!row || busy_) return;
  // The same rule as for the Open button, needed again because a double click does not pass
  // through the button. It stops walking into folders as well.
  if (TheSettings().GetSiteCode() == 59 && !(Room().IsLecturer() || Room().HasPresenterRight())) return;
  if (row->kind == kDocBoxFile) return Open();
  if (row->kind == kDocBoxFolder) {
    previous_ = current_;
    current_ += ServerName(*row) + "\\";
  } else if (current_ != root_) {
    // current_ ends in a backslash, so the search starts one character before it. From
    // "\DocFiles\Contents\12\Sub\" it finds the backslash after 12, and cut + 1 keeps that one:
    // "\DocFiles\Contents\12\".
    const std::size_t cut = current_.find_last_of('\\', current_.size() - 2);
    previous_ = current_;
    current_ = current_.substr(0, cut + 1);
    // A path shorter than the root would lie above it, so the root is the floor.
    if (current_.size() < root_.size()) current_ = root_;
  }
  ListAgain();
}

// Ends in one of three ways: a scenario returns its bare name, media under C[14] returns its
// server path without any download, and the rest is fetched into DocTemp, where resultPath_
// becomes a local path once the download is done.
void CDlgDocManager::Open() {
  const Row* selected = Selected();
  if (!selected || selected->kind != kDocBoxFile || busy_ || Room().IsMonitor()) return;
  const Row row = *selected;
  if (plat::CompareNoCase(CDocFileHelper::ExtensionOf(row.file.name), "vrs") == 0) {
    // A scenario is handed over by name.
    if (!TheServerOptions().D[22]) {
      Say(kNotSupported);
      return;
    }
    resultPath_ = row.file.name;
    EndDialog(IDOK);
    return;
  }
  if (mediaMode_ && TheServerOptions().C[14] && CDocFileHelper::IsMedia(row.file.name)) {
    resultPath_ = current_ + row.file.name;
    EndDialog(IDOK);
    return;
  }
  const std::string local = TheSettings().GetAppDataFolder() + "\\DocTemp";
  MakeLocalFolder(local);
  if (TheServerOptions().GetOptionA5() && TheSettings().docdownhttp) return StartWebDownload(row, local);
  StartDownload(row, local, false);
}

void CDlgDocManager::StartWebDownload(const Row& row, const std::string& localFolder) {
  // A joinable worker is one whose end OnWebDone has not yet handled; assigning over it would end
  // the program.
  if (webWorker_.joinable()) return;
  const std::string remote = current_ + ServerName(row);
  const std::string address = DocSyncWebAddress(TheSettings().ServerAddress, remote);
  resultPath_ = localFolder + "\\" + plat::PlainFileName(remote);
  busy_ = webDownloading_ = true;
  downloadToFolder_ = false;
  // Reset before the thread starts, or a cancel of the previous download would stop this one at
  // once.
  webCancel_ = 0;
  ShowProgress(true);
  UpdateButtons();
  // The worker touches only its copies and the cancel flag.
  const HWND window = m_hWnd;
  const std::string path = resultPath_;
  // Points into this object, so the object must outlive the worker. The joins in WM_DESTROY and
  // the destructor see to that.
  const int* cancel = &webCancel_;
  webWorker_ = std::thread([window, address, path, cancel] {
    const bool ok =
        DownloadWebFile(address, path, window, WM_DOCBOX_WEB_PROGRESS, cancel, CDlgDocSync::kSilenceMs);
    ::PostMessage(window, WM_DOCBOX_WEB_DONE, 0, ok ? 1 : 0);
  });
}

void CDlgDocManager::OnWebDone(bool ok) {
  // Waits only for the worker's last steps, as posting this message is the end of its work.
  // Without the join StartWebDownload would refuse the next download.
  if (webWorker_.joinable()) webWorker_.join();
  webDownloading_ = false;
  if (ok) return FinishDownload();
  // A failed or cancelled web download returns to the list without a message.
  busy_ = false;
  ShowProgress(false);
  UpdateButtons();
}

// The flags are set only after the client accepts the request, since a refused one brings no done
// call to clear them. `toFolder` decides in FinishDownload whether the box stays open afterwards.
void CDlgDocManager::StartDownload(const Row& row, const std::string& localFolder, bool toFolder) {
  if (!control_.Download(current_ + ServerName(row), localFolder)) {
    Say("Document download failed.");
    return;
  }
  busy_ = downloading_ = true;
  downloadToFolder_ = toFolder;
  ShowProgress(true);
  // Where the file is expected: it keeps its server name, with owner suffix and encryption
  // extension, until FinishDownload gives it the plain one.
  resultPath_ = localFolder + "\\" + ServerName(row);
  UpdateButtons();
}

void CDlgDocManager::DownloadToFolder() {
  const Row* row = Selected();
  if (!row || row->kind != kDocBoxFile || busy_) return;
  char folder[MAX_PATH] = {};
  if (!BrowseForFolder(m_hWnd, plat::GetKnownFolder(CSIDL_PERSONAL).c_str(), folder, sizeof folder)) return;
  StartDownload(*row, folder, true);
}

void CDlgDocManager::OnDownloadDone(int code) {
  // Read before the flags are cleared; an error that arrives with no download under way is not
  // shown.
  const bool wasDownloading = downloading_;
  busy_ = downloading_ = false;
  ShowProgress(false);
  UpdateButtons();
  if (code != 0) {
    if (wasDownloading) Say(FileClientErrorText(code));
    return;
  }
  FinishDownload();
}

// Common end of both download roads: decrypt, take the owner part off the name, then either stay
// open (folder chosen by the user) or hand the path to the caller with IDOK.
void CDlgDocManager::FinishDownload() {
  busy_ = false;
  ShowProgress(false);
  UpdateButtons();
  // A failed decryption leaves the ".ecf" file and the box open.
  const std::optional<std::string> plain = DecryptDownloadedFile(resultPath_, Encrypting());
  if (!plain) return;
  std::string file = *plain;
  std::string final = file;
  if (TheSettings().GetSiteCode() == 59) final = CutFileNameAt(final, '^');
  // Undoes the naming of UploadNext: "plan.doc" sent by participant kim is stored as
  // "plan.doc_kim", whose extension would not be recognised. Names stored without a suffix are
  // left alone, because an underscore in them belongs to the name.
  if (!PlainNames() && !MediaWithoutSuffix(plat::PlainFileName(final))) final = CutFileNameAt(final, '_');
  if (final != file) {
    // The working folder is ours: a copy from an earlier opening gives way,
    // so the document opened is the one just downloaded. A folder the user
    // chose keeps what it holds.
    if (!downloadToFolder_) DeleteFile(final.c_str());
    // If the move fails, the file keeps its longer name, and `file` still names the one that
    // exists.
    if (MoveFile(file.c_str(), final.c_str())) file = final;
  }
  resultPath_ = file;
  if (downloadToFolder_) {
    downloadToFolder_ = false;
    Say("자료 다운로드 완료");
    return;
  }
  EndDialog(IDOK);
}

void CDlgDocManager::ChooseAndUpload() {
  // Must start out empty: the open dialog reads this buffer as the preselected file name before
  // writing the choice to it.
  char file[MAX_PATH] = "";
  const std::string start = plat::GetKnownFolder(CSIDL_PERSONAL);
  OPENFILENAME dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = m_hWnd;
  // The filter list ends with two zeros, the written one and the one that closes the literal.
  dialog.lpstrFilter = "All Files(*.*)\0*.*\0";
  dialog.lpstrFile = file;
  dialog.nMaxFile = sizeof file;
  dialog.lpstrInitialDir = start.c_str();
  dialog.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
  if (GetOpenFileName(&dialog)) UploadFiles({file});
}

// Files added while an upload runs just wait in the queue; OnUploadDone picks them up.
void CDlgDocManager::UploadFiles(const std::vector<std::string>& files) {
  uploadQueue_.insert(uploadQueue_.end(), files.begin(), files.end());
  if (!uploading_) UploadNext();
}

// Takes files off the queue until the client accepts one, then returns; OnUploadDone calls it
// again for the rest. A file that is refused or cannot be prepared is skipped, so it does not hold
// up those behind it.
void CDlgDocManager::UploadNext() {
  const GlobalSettings& settings = TheSettings();
  while (!uploadQueue_.empty()) {
    const std::string file = uploadQueue_.front();
    uploadQueue_.pop_front();
    const std::string name = plat::PlainFileName(file);
    if (name.empty()) continue;
    const bool media = TheServerOptions().C[14] && CDocFileHelper::IsMedia(name);
    // Site 59 takes files of any type; elsewhere only supported documents and, under C[14], media.
    if (settings.GetSiteCode() != 59 && !CDocFileHelper::IsSupportedDocument(name) && !media) {
      Say(kNotSupported);
      continue;
    }
    // Compares displayed names, exactly and across files and folders. With owner suffixes, two
    // participants could store the same name under different server names, yet it is refused here.
    const auto same = std::find_if(rows_.begin(), rows_.end(),
                                   [&](const Row& row) { return row.kind != kDocBoxParent && row.file.name == name; });
    if (same != rows_.end()) {
      Say(same->kind == kDocBoxFolder ? "Same folder name already exists." : "Same file name already exists.");
      continue;
    }
    // The condition is (PlainNames() || media), as || binds tighter than ?:. For kim, "plan.doc"
    // becomes "plan.doc_kim", but stays "plan.doc" with plain names.
    const std::string copyName = PlainNames() || media ? name : name + "_" + settings.ParticipantId;
    // The upload sends this prepared copy, which carries the server's name and, if switched on,
    // the encryption; the user's own file is not renamed.
    const std::optional<std::string> copy =
        PrepareUploadCopy(m_hWnd, file, GetDocTempFolder(3, settings.RoomNo), copyName, Encrypting());
    if (!copy) continue;
    if (control_.Upload(*copy, current_)) {
      uploading_ = busy_ = true;
      ShowProgress(true);
      UpdateButtons();
      return;
    }
    Say("Document upload failed.");
  }
}

void CDlgDocManager::OnUploadDone(int code) {
  const bool wasUploading = uploading_;
  uploading_ = busy_ = false;
  ShowProgress(false);
  UpdateButtons();
  if (code != 0 && wasUploading) Say(FileClientErrorText(code));
  // A failed file does not stop the batch. The folder is listed again only after the last one,
  // since a listing clears the rows the name check needs.
  if (uploadQueue_.empty()) {
    ListAgain();
  } else {
    UploadNext();
  }
}

void CDlgDocManager::CreateFolder() {
  if (busy_) return;
  CDlgFolderName dialog("Please enter a folder name", "", this);
  dialog.SetProgramTitle(TheSettings().GetProgramTitle());
  if (dialog.DoModal() != IDOK) return;
  const std::string name = dialog.FolderName();
  // The name becomes a server path component.
  if (name.empty() || plat::PlainFileName(name) != name) {
    Say("Failed to create folder");
    return;
  }
  for (const Row& row : rows_) {
    if (row.kind == kDocBoxFolder && row.file.name == name) {
      Say("Same folder name already exists.");
      return;
    }
  }
  std::string serverName = name;
  if (!PlainNames()) serverName += "_" + TheSettings().ParticipantId;
  // Folder paths for creation end in a backslash, as current_ does. The new row appears through
  // the listing in OnCreateFolderDone.
  if (!control_.CreateFolder(current_ + serverName + "\\")) Say("Failed to create folder");
}

void CDlgDocManager::OnCreateFolderDone(int code) {
  if (code != 0) {
    Say(FileClientErrorText(code));
    return;
  }
  ListAgain();
}

// Two ways: sites 128 and 129, and files under C[25], delete the whole selection through the queue
// after one question; otherwise only the first selected row goes, with its name in the question. A
// queue still being worked off blocks a new start.
void CDlgDocManager::Delete() {
  const Row* selected = Selected();
  if (!selected || selected->kind == kDocBoxParent || busy_ || !deleteQueue_.empty()) return;
  const Row row = *selected;
  const int initialSite = TheSettings().OriginalSiteCode;
  const bool everySelected = initialSite == 128 || initialSite == 129;
  if (everySelected || (row.kind == kDocBoxFile && TheServerOptions().C[25])) {
    // Folders join the batch only on sites 128 and 129; under C[25] alone a mixed selection loses
    // its folders here.
    const std::vector<Row> rows = SelectedRows(!everySelected);
    if (rows.empty() || Say("Do you want to delete file(folder) ?", MB_YESNO) != IDYES) return;
    deleteQueue_.assign(rows.begin(), rows.end());
    DeleteNextQueued();
    return;
  }
  // snprintf cuts an overlong name to fit, which shortens the question but not the path that is
  // deleted.
  char text[600];
  if (row.kind == kDocBoxFolder) {
    std::snprintf(text, sizeof text, "Do you wanto to delete the folder (%s) and the files inside it?",
                  row.file.name.c_str());
    if (Say(text, MB_YESNO) == IDYES) control_.DeleteFolder(current_ + ServerName(row));
    return;
  }
  std::snprintf(text, sizeof text, "Do you want to delete file (%s) ?", row.file.name.c_str());
  if (Say(text, MB_YESNO) == IDYES) control_.DeleteFile(current_ + ServerName(row));
}

std::vector<CDlgDocManager::Row> CDlgDocManager::SelectedRows(bool filesOnly) const {
  std::vector<Row> rows;
  // Each search starts after the item found last, and -1 starts at the top, so the rows come in
  // list order.
  for (int item = list_.GetNextItem(-1, LVNI_SELECTED); item >= 0; item = list_.GetNextItem(item, LVNI_SELECTED)) {
    const auto index = static_cast<std::size_t>(list_.GetItemData(item));
    if (index >= rows_.size() || rows_[index].kind == kDocBoxParent) continue;
    if (filesOnly && rows_[index].kind != kDocBoxFile) continue;
    rows.push_back(rows_[index]);
  }
  return rows;
}

// The next row of the queue, or, once the last one is done, the folder again.
void CDlgDocManager::DeleteNextQueued() {
  while (!deleteQueue_.empty()) {
    const Row row = deleteQueue_.front();
    deleteQueue_.pop_front();
    const std::string path = current_ + ServerName(row);
    // Returns with the first request the client accepts, so one deletion runs at a time; a refused
    // row is dropped and the next one tried.
    if (row.kind == kDocBoxFolder ? control_.DeleteFolder(path) : control_.DeleteFile(path)) return;
  }
  ListAgain();
}

void CDlgDocManager::StartRename() {
  const int item = list_.GetNextItem(-1, LVNI_SELECTED);
  if (item >= 0 && !busy_) list_.EditLabel(item);
}

// Asked when the edit begins and again when it ends, because a new listing may have replaced the
// rows while the label was open. With owner suffixes only the owner may rename; plain names hold
// no owner to compare.
bool CDlgDocManager::RefusesRename(int item) {
  if (item < 0 || busy_) return true;
  const auto index = static_cast<std::size_t>(list_.GetItemData(item));
  if (index >= rows_.size() || rows_[index].kind == kDocBoxParent) return true;
  return !PlainNames() && rows_[index].file.owner != TheSettings().ParticipantId;
}

void CDlgDocManager::FinishRename(int item, const char* text) {
  // The text is null when the user left the edit without accepting it.
  if (!text || RefusesRename(item)) return;
  const Row& row = rows_[static_cast<std::size_t>(list_.GetItemData(item))];
  const std::string name = text;
  if (name.empty() || name == row.file.name) return;
  // The characters Windows forbids in file names, and the apostrophe. The backslash matters most
  // here, as the name becomes part of a server path.
  if (name.find_first_of("'\"\\/:*?<>|") != std::string::npos) {
    Say(kSpecialCharacters);
    return;
  }
  // Only rows of the same kind count, compared exactly, so a change of letter case alone is let
  // through.
  for (const Row& other : rows_) {
    if (other.kind == row.kind && other.file.name == name) {
      Say(row.kind == kDocBoxFolder ? "Same folder name already exists." : "Same file name already exists.");
      return;
    }
  }
  // The copy keeps owner and kind, so ServerName() puts the same suffix on the new name and the
  // entry stays with its owner.
  Row renamed = row;
  renamed.file.name = name;
  const std::string from = current_ + ServerName(row);
  const std::string to = current_ + ServerName(renamed);
  const bool accepted = row.kind == kDocBoxFolder ? control_.RenameFolder(from, to) : control_.RenameFile(from, to);
  if (!accepted) return;
  // Kept for OnRenameDone, which receives nothing but a code. There is one slot, so it describes
  // the last accepted rename.
  renameRow_ = static_cast<int>(list_.GetItemData(item));
  renameTo_ = name;
}

void CDlgDocManager::OnRenameDone(int code) {
  const int index = renameRow_;
  // Cleared before the code is looked at, so a failed rename leaves nothing behind for a later
  // call.
  renameRow_ = -1;
  if (code != 0) {
    Say(FileClientErrorText(code));
    return;
  }
  // Without a usable row the folder is read anew. Otherwise only the label changes, and the row
  // keeps its place in the list until the next listing sorts it.
  if (index < 0 || static_cast<std::size_t>(index) >= rows_.size()) return ListAgain();
  rows_[static_cast<std::size_t>(index)].file.name = renameTo_;
  for (int item = 0; item < list_.GetItemCount(); ++item)
    if (static_cast<int>(list_.GetItemData(item)) == index) list_.SetItemText(item, 0, renameTo_.c_str());
}
