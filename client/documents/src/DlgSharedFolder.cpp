/*
 * Drives a panel that lists a folder on the file server and uploads, downloads and deletes its
 * entries through the file client control. Work starts in one method and ends in a callback:
 * ListAgain in OnListFolderDone, UploadNext in OnUploadDone, Download in OnDownloadDone. Files
 * chosen or dropped during a listing or another upload wait in a queue. The visible list and rows_
 * are filled and emptied together, because a list item finds its row through an index stored in
 * its item data. After an upload or a file deletion the other participants are told to refresh and
 * the folder is listed again.
 */
#include "DlgSharedFolder.h"

#include <cstdlib>

#include "ConferenceController.h"
#include "DocFolders.h"
#include "DrawingHelpers.h"
#include "FileBoxSupport.h"
#include "GlobalSettings.h"
#include "ServerOptions.h"
#include "SkinButtonInfo.h"
#include "SkinLayout.h"
#include "UserMessageChannel.h"
#include "plat/commdlg.h"
#include "plat/files.h"
#include "plat/resource.h"

namespace {

constexpr UINT kPollTimer = 0;
constexpr const char* kSharedRoot = "\\DocFiles\\SharedFolder\\";
// The room number the upload copies are made under.
constexpr int kUploadCopyRoom = 10001;
constexpr COLORREF kBackgroundKey = RGB(0xE3, 0xE3, 0xE3);
// The position in this array is the button index used throughout: the tips, buttons_ and the
// enabled array in UpdateButtons follow the same order, so a new button has to be added to all of
// them and to the loops that count to 3.
constexpr const char* kButtonPictures[] = {"sf_upload.bmp", "sf_download.bmp", "sf_delete.bmp"};
constexpr const char* kButtonTips[] = {"Upload", "Download", "Delete"};

// The progress bar has no WS_VISIBLE, so it stays hidden until ShowProgress. The list and bar
// sizes given here are replaced by PlaceControls.
PLAT_RESOURCES(SharedFolderResources) {
  plat::DialogResource d;
  d.id = kSharedFolderDialog;
  d.style = WS_CHILD | DS_SETFONT;
  d.cx = 160;
  d.cy = 120;
  d.fontFace = "Arial";
  d.fontPointSize = 9;
  d.items = {
      {"SysListView32", kSharedFolderList,
       WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, 0, 2, 20, 150,
       80, ""},
      {"msctls_progress32", kSharedFolderProgress, WS_CHILD | WS_BORDER, 0, 2, 2, 150, 16, ""},
  };
  plat::RegisterDialog(std::move(d));
}

class SessionRoom : public SharedFolderRoom {
 public:
  bool IsSelfLecturer() override {
    ConferenceController* controller = GetConferenceController();
    return controller && controller->IsSelfLecturer();
  }
  // Nothing is sent without a conference controller or when nobody else is in the room.
  void SendRefresh() override {
    ConferenceController* controller = GetConferenceController();
    if (!controller) return;
    std::vector<std::string> others;
    controller->CollectOtherParticipantIds(others);
    if (!others.empty()) TheUserMessageChannel().SendUserMessage20To(others);
  }
};

SharedFolderRoom* g_room = nullptr;

// A room set through SetSharedFolderRoom wins; otherwise the conference session answers. The
// pointer is read on each call, so a change takes effect at once.
SharedFolderRoom& Room() {
  static SessionRoom session;
  return g_room ? *g_room : session;
}

bool Encrypting() { return TheSettings().DocumentEncryption != 0; }

// Gives the start folder for the download chooser: with HOME set to /home/u it is /home/u/Desktop
// if that is a directory, otherwise /home/u. Without HOME the search starts at the root.
std::string DesktopFolder() {
  const char* home = std::getenv("HOME");
  const std::string base = home ? home : "/";
  const std::string desktop = base + "/Desktop";
  const DWORD attributes = GetFileAttributes(desktop.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) ? desktop : base;
}

}  // namespace

// The pointer is kept without taking ownership, so the room must stay alive until another one, or
// null to go back to the session, is set.
void SetSharedFolderRoom(SharedFolderRoom* room) { g_room = room; }

// The first matching rule wins: site 59 shares one root, then the server option separates by room,
// then a company edition separates by group. Room 12 under the server option gives
// \DocFiles\SharedFolder\12\. Each result ends in a backslash, because ServerPath appends the name
// directly.
std::string SharedFolderRoot() {
  const GlobalSettings& settings = TheSettings();
  if (settings.GetSiteCode() == 59) return kSharedRoot;
  if (TheServerOptions().C[11]) return kSharedRoot + std::to_string(settings.RoomNo) + "\\";
  if (settings.GetCompanyEdition()) return kSharedRoot + std::to_string(settings.GroupNo) + "\\";
  return kSharedRoot;
}

// Download and delete need a selected row, upload does not. All three buttons disappear together
// while the progress bar is shown.
SharedFolderButtons SharedFolderButtonState(bool rowSelected, bool progressShown) {
  return {.upload = true, .download = rowSelected, .remove = rowSelected, .shown = !progressShown};
}

// The root is worked out once here, so the room number, group number and server options must be
// set before the dialog is constructed.
CDlgSharedFolder::CDlgSharedFolder(CWnd* parent)
    : CDlgSkin(kSharedFolderDialog, parent), root_(SharedFolderRoot()), control_(kFileClientSharedFolder, this) {}

CDlgSharedFolder::~CDlgSharedFolder() { control_.Unbind(); }

BOOL CDlgSharedFolder::OnInitDialog() {
  CDlgSkin::OnInitDialog();
  const std::string background = CSkinLayout().GetSharedFolderBackgroundPath();
  if (!background.empty()) SetBackgroundPicture(background.c_str(), kAtOrigin, kBackgroundKey, FALSE);
  // The list and bar members must be attached to their windows before the calls below can reach
  // them.
  list_.SubclassDlgItem(kSharedFolderList, this);
  progress_.SubclassDlgItem(kSharedFolderProgress, this);
  progress_.SetRange(0, 100);
  list_.SetExtendedStyle(LVS_EX_FULLROWSELECT);
  list_.InsertColumn(0, "Name", LVCFMT_LEFT, 184);
  // Size, date and owner start with zero width: OnHaveListItem fills them, but they take no room
  // beside the name.
  list_.InsertColumn(1, "Size", LVCFMT_RIGHT, 0);
  list_.InsertColumn(2, "Date", LVCFMT_LEFT, 0);
  list_.InsertColumn(3, "Owner", LVCFMT_LEFT, 0);
  DragAcceptFiles(m_hWnd, TRUE);
  CreateButtons();
  PlaceControls();
  // Without the component the panel stays empty; the conference goes on.
  controlReady_ = control_.Bind();
  // The list is still empty, so this starts the panel with download and delete disabled.
  UpdateButtons();
  return TRUE;
}

void CDlgSharedFolder::CreateButtons() {
  for (int i = 0; i < 3; ++i) {
    SkinButtonInfo info{};
    std::snprintf(info.picturePath, sizeof info.picturePath, "%s\\Skins\\Button\\SharedFolder\\%s",
                  TheSettings().ProgramFolder.c_str(), kButtonPictures[i]);
    info.cursor = kSkinButtonCursor;
    info.frames = 4;
    info.show = kSkinButtonShown;
    // The buttons stand 70 pixels apart, at x 3, 73 and 143, just below the list, whose usual
    // bottom edge is 144.
    info.x = 3 + 70 * i;
    info.y = 148;
    std::snprintf(info.tip, sizeof info.tip, "%s", kButtonTips[i]);
    buttons_[i] = std::make_unique<CSkinCommandButton>(i, 0);
    // The pictures belong to the skin; a skin without them has no buttons.
    if (!buttons_[i]->CreateFromInfo(info, this, kSharedFolderFirstButton + static_cast<UINT>(i))) buttons_[i].reset();
  }
}

// The bar covers y 2 to 27 and the list begins at 28, or at 27 for site 79. Sites 52 and 79 get a
// shorter list, and site 79 also a wider list and bar.
void CDlgSharedFolder::PlaceControls() {
  const int site = TheSettings().GetSiteCode();
  progress_.MoveWindow(3, 2, site == 79 ? 304 : 206, 25);
  CRect listRect(3, 28, 209, 144);
  if (site == 52) listRect.SetRect(3, 28, 209, 114);
  if (site == 79) listRect.SetRect(2, 27, 307, 108);
  list_.MoveWindow(&listRect);
}

void CDlgSharedFolder::StartPollTimer() { SetTimer(kPollTimer, 100, nullptr); }

LRESULT CDlgSharedFolder::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_TIMER:
      if (wParam != kPollTimer) break;
      // The timer is stopped on its first tick, so each StartPollTimer opens the file server
      // session at most once.
      KillTimer(kPollTimer);
      if (controlReady_) control_.OpenFileServerSession();
      return 0;
    case WM_DIALOG_NOTIFY:
      OnCommand(static_cast<int>(lParam));
      return 0;
    case WM_DROPFILES: {
      UploadFiles(TakeDroppedFiles(reinterpret_cast<HDROP>(wParam)));
      return 0;
    }
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (header && header->idFrom == kSharedFolderList && header->code == LVN_ITEMCHANGED) UpdateButtons();
      // The base class still gets the notification after the buttons have followed the selection.
      break;
    }
    case WM_DESTROY:
      // The control is let go while the window still exists; the destructor repeats this for a
      // dialog that never received WM_DESTROY.
      control_.Unbind();
      rows_.clear();
      break;
    default:
      break;
  }
  return CDlgSkin::WindowProc(message, wParam, lParam);
}

void CDlgSharedFolder::OnCommand(int command) {
  switch (command) {
    case kSharedFolderUpload: return ChooseAndUpload();
    case kSharedFolderDownload: return Download();
    case kSharedFolderDelete: return Delete();
    default: return;
  }
}

int CDlgSharedFolder::Say(const std::string& text, UINT type) {
  return FileBoxMessage(m_hWnd, text, type);
}

std::string CDlgSharedFolder::ServerPath(const FileListRow& row) const {
  return root_ + FileListServerName(row, Encrypting());
}

// Returns an index into rows_, not a list position, or -1 without a selection. The range check
// matters while the two are out of step: OnHaveListItem stores index 2 in an item when rows_ still
// holds two rows, and until the push_back that item counts as unselected.
int CDlgSharedFolder::SelectedRow() const {
  const int item = list_.GetNextItem(-1, LVNI_SELECTED);
  if (item < 0) return -1;
  const auto index = static_cast<std::size_t>(list_.GetItemData(item));
  return index < rows_.size() ? static_cast<int>(index) : -1;
}

// The comparison is exact, including case. The folder flag is written only when a row is found, so
// the caller must initialise it.
int CDlgSharedFolder::FindRow(const std::string& name, bool* folder) const {
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i].name != name) continue;
    *folder = rows_[i].folder;
    return static_cast<int>(i);
  }
  return -1;
}

void CDlgSharedFolder::UpdateButtons() {
  const SharedFolderButtons state = SharedFolderButtonState(SelectedRow() >= 0, progressShown_);
  const bool enabled[] = {state.upload, state.download, state.remove};
  for (int i = 0; i < 3; ++i) {
    // A button whose picture could not be loaded is null.
    if (!buttons_[i]) continue;
    buttons_[i]->EnableWindow(enabled[i]);
    buttons_[i]->ShowWindow(state.shown ? SW_SHOW : SW_HIDE);
  }
}

void CDlgSharedFolder::ShowProgress(bool shown) {
  // The flag has to change before UpdateButtons, which hides or shows the buttons by it.
  progressShown_ = shown;
  progress_.SetPos(0);
  progress_.ShowWindow(shown ? SW_SHOW : SW_HIDE);
  UpdateButtons();
}

void CDlgSharedFolder::SetProgress(std::uint64_t count, std::uint64_t size) {
  progress_.SetPos(FileClientProgressPercent(count, size));
}

void CDlgSharedFolder::ListAgain() {
  // A request during a listing (a participant's refresh) runs after it.
  if (listing_) {
    listAgain_ = true;
    return;
  }
  // Both the items and rows_ are emptied before the new listing, as its entries are appended one
  // by one.
  list_.DeleteAllItems();
  rows_.clear();
  UpdateButtons();
  // If the listing cannot start, the flag stays false, so later requests and uploads are not held
  // back waiting for a callback.
  listing_ = controlReady_ && control_.ListFolder(root_);
}

// The flag is cleared first, or ListAgain would only note another request. However many requests
// came in during the listing, they lead to one repeat, and queued uploads wait for that one too.
void CDlgSharedFolder::OnListFolderDone(int) {
  listing_ = false;
  if (listAgain_) {
    listAgain_ = false;
    ListAgain();
  }
  // Files chosen while the folder was being listed go up now.
  if (!listing_ && !uploading_ && !uploadQueue_.empty()) UploadNext();
}

void CDlgSharedFolder::OnHaveListItem(const std::string& name, bool folder, std::uint64_t size, std::uint64_t time) {
  const FileListRowRules rules{.encrypted = Encrypting()};
  const std::optional<FileListRow> row = ReadFileListItem(rules, name, folder);
  if (!row) return;
  const int item = list_.InsertItem(list_.GetItemCount(), row->name.c_str());
  // No row is stored for an item that could not be inserted, which keeps the stored indices right.
  if (item < 0) return;
  list_.SetItemText(item, 1, folder ? "  " : SizeWithCommas(size).c_str());
  list_.SetItemText(item, 2, FileTimeText(time, "%Y/%m/%d %H:%M:%S").c_str());
  list_.SetItemText(item, 3, row->owner.c_str());
  list_.SetItemData(item, rows_.size());
  rows_.push_back(*row);
}

void CDlgSharedFolder::ChooseAndUpload() {
  char file[MAX_PATH] = "*.*";
  OPENFILENAME dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = m_hWnd;
  // The filter list must end in two null characters: one is written here, the literal adds the
  // other.
  dialog.lpstrFilter = "All Files(*.*)\0*.*\0";
  dialog.lpstrFile = file;
  dialog.nMaxFile = sizeof file;
  dialog.lpstrTitle = "Select File";
  dialog.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
  if (GetOpenFileName(&dialog)) UploadFiles({file});
}

void CDlgSharedFolder::UploadFiles(const std::vector<std::string>& files) {
  uploadQueue_.insert(uploadQueue_.end(), files.begin(), files.end());
  // The file client takes one job at a time: during a listing the files wait
  // for its end (and are checked against the whole list then).
  if (!uploading_ && !listing_) UploadNext();
}

void CDlgSharedFolder::UploadNext() {
  // Goes on until one upload starts or the queue is empty. Each file leaves the queue before it is
  // checked, so a refused file cannot come round again.
  while (!uploadQueue_.empty()) {
    const std::string file = uploadQueue_.front();
    uploadQueue_.pop_front();
    const std::string name = plat::PlainFileName(file);
    bool folderRow = false;
    if (name.empty()) continue;
    if (FindRow(name, &folderRow) >= 0) {
      Say(folderRow ? "Same folder name already exists." : "Same file name already exists.");
      continue;
    }
    // The copy carries the sender's id after an underscore: plan.doc from participant u7 is
    // prepared under the name plan.doc_u7.
    const std::optional<std::string> copy = PrepareUploadCopy(
        m_hWnd, file, GetDocTempFolder(3, kUploadCopyRoom), name + "_" + TheSettings().ParticipantId, Encrypting());
    if (!copy) continue;
    if (controlReady_ && control_.Upload(*copy, root_)) {
      uploading_ = true;
      ShowProgress(true);
      return;
    }
    Say("Document upload failed.");
  }
}

void CDlgSharedFolder::OnUploadDone(int code) {
  uploading_ = false;
  ShowProgress(false);
  Room().SendRefresh();
  if (code != 0) Say(FileClientErrorText(code));
  // With three files queued and accepted, the first two completions start the next upload and only
  // the third lists the folder again.
  if (uploadQueue_.empty()) {
    ListAgain();
  } else {
    UploadNext();
  }
}

void CDlgSharedFolder::Download() {
  const int index = SelectedRow();
  if (index < 0) return;
  // The row is copied because the folder chooser runs a message loop, during which a refresh can
  // empty rows_.
  const FileListRow row = rows_[static_cast<std::size_t>(index)];
  char folder[MAX_PATH] = {};
  if (!BrowseForFolder(m_hWnd, DesktopFolder().c_str(), folder, sizeof folder)) return;
  if (!controlReady_ || !control_.Download(ServerPath(row), folder)) {
    Say("Document download failed.");
    return;
  }
  ShowProgress(true);
  downloadTarget_ = std::string(folder) + "\\" + FileListServerName(row, Encrypting());
}

void CDlgSharedFolder::OnDownloadDone(int code) {
  ShowProgress(false);
  // The target is taken and cleared before the result is checked, so a failed download leaves no
  // path behind for the next one.
  const std::string target = downloadTarget_;
  downloadTarget_.clear();
  if (code != 0) {
    Say(FileClientErrorText(code));
    return;
  }
  if (target.empty()) return;
  // A failed decryption leaves the ".ecf" file in the chosen folder.
  const std::optional<std::string> file = DecryptDownloadedFile(target, Encrypting());
  // The rename cuts the name at the underscore that UploadNext puts before the participant id.
  if (file) MoveFile(file->c_str(), CutFileNameAt(*file, '_').c_str());
}

void CDlgSharedFolder::Delete() {
  const int index = SelectedRow();
  if (index < 0) return;
  // A copy again, since the list may be rebuilt while the question is open.
  const FileListRow row = rows_[static_cast<std::size_t>(index)];
  char text[600];
  if (row.folder) {
    std::snprintf(text, sizeof text, "Do you wanto to delete the folder (%s) and the files inside it?",
                  row.name.c_str());
    if (Say(text, MB_YESNO) == IDYES && controlReady_) control_.DeleteFolder(ServerPath(row));
    return;
  }
  // A file can be deleted by the participant named as its owner or by the lecturer.
  if (row.owner != TheSettings().ParticipantId && !Room().IsSelfLecturer()) {
    Say("You cannot delete a file that was not uploaded by you. ");
    return;
  }
  std::snprintf(text, sizeof text, "Do you want to delete file (%s) ?", row.name.c_str());
  if (Say(text, MB_YESNO) == IDYES && controlReady_) control_.DeleteFile(ServerPath(row));
}

void CDlgSharedFolder::OnDeleteFileDone(int code) {
  UpdateButtons();
  if (code != 0) Say(FileClientErrorText(code));
  Room().SendRefresh();
  // The folder is read again even after an error, so the list shows what the server holds.
  ListAgain();
}
