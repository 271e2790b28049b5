// The room's shared folder: a panel of the conference window listing one
// folder of the file server. Everyone uploads into it, downloads from it, and
// deletes his own files (the room's lecturer any). Files lie on the server as
// "<name>_<uploader>" (plus ".ecf" while documents are encrypted). After an
// upload or a deletion the other participants are told to list it again.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "DlgSkin.h"
#include "FileClientBinding.h"
#include "FileListRows.h"
#include "SkinButton.h"
#include "plat/afxcview.h"

inline constexpr UINT kSharedFolderDialog = 187;
inline constexpr UINT kSharedFolderList = 1059;
inline constexpr UINT kSharedFolderProgress = 1014;
inline constexpr UINT kSharedFolderFirstButton = 4357;  // upload, download, delete
enum SharedFolderCommand { kSharedFolderUpload = 0, kSharedFolderDownload = 1, kSharedFolderDelete = 2 };

// What the panel needs of the conference.
class SharedFolderRoom {
 public:
  virtual ~SharedFolderRoom() = default;
  virtual bool IsSelfLecturer() = 0;
  // The refresh user message (code 20, "Refresh,") to the room's other
  // participants.
  virtual void SendRefresh() = 0;
};
// nullptr restores the conference session's own.
void SetSharedFolderRoom(SharedFolderRoom* room);

// The folder of the edition and room (backslashes at both ends).
std::string SharedFolderRoot();

// Which buttons can be used, and whether they are shown at all.
struct SharedFolderButtons {
  bool upload, download, remove, shown;
};
SharedFolderButtons SharedFolderButtonState(bool rowSelected, bool progressShown);

class CDlgSharedFolder : public CDlgSkin, private FileClientOwner {
 public:
  // Fixes the root folder.
  explicit CDlgSharedFolder(CWnd* parent);
  ~CDlgSharedFolder() override;

  // The panel as a child of `parent`.
  BOOL CreatePanel(CWnd* parent) { return Create(kSharedFolderDialog, parent); }
  // Opens the session a moment later (the conference has started).
  void StartPollTimer();
  // A participant's refresh message arrived: list again.
  void OnRefreshMessage() { ListAgain(); }
  // Uploads each file in turn (the upload button's choice, or dropped files).
  void UploadFiles(const std::vector<std::string>& files);

  const std::string& Root() const { return root_; }
  CListCtrl& List() { return list_; }
  // A listing or an upload is running, or files wait for their turn.
  bool IsBusy() const { return listing_ || uploading_ || !uploadQueue_.empty(); }

 protected:
  BOOL OnInitDialog() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnOK() override {}
  void OnCancel() override {}

 private:
  void OnSessionOpen() override { ListAgain(); }
  void OnHaveListItem(const std::string& name, bool folder, std::uint64_t size, std::uint64_t time) override;
  void OnListFolderDone(int) override;
  void OnUploadProgress(std::uint64_t count, std::uint64_t size) override { SetProgress(count, size); }
  void OnDownloadProgress(std::uint64_t count, std::uint64_t size) override { SetProgress(count, size); }
  void OnUploadDone(int code) override;
  void OnDownloadDone(int code) override;
  void OnDeleteFileDone(int code) override;
  void OnDeleteFolderDone(int) override { ListAgain(); }
  void OnCreateFolderDone(int code) override {
    if (code == 0) ListAgain();
  }
  void OnRenameFileDone(int) override { ListAgain(); }
  void OnRenameFolderDone(int) override { ListAgain(); }

  void PlaceControls();
  void CreateButtons();
  void UpdateButtons();
  void ShowProgress(bool shown);
  void SetProgress(std::uint64_t count, std::uint64_t size);
  void ListAgain();
  void OnCommand(int command);
  void ChooseAndUpload();
  void UploadNext();
  void Download();
  void Delete();
  int SelectedRow() const;
  int FindRow(const std::string& name, bool* folder) const;
  int Say(const std::string& text, UINT type = MB_OK);
  std::string ServerPath(const FileListRow& row) const;

  std::string root_;
  std::string downloadTarget_;
  std::deque<std::string> uploadQueue_;
  FileClientControl control_;
  bool controlReady_ = false;
  bool uploading_ = false;
  bool listing_ = false;
  bool listAgain_ = false;  // asked for while a listing ran
  bool progressShown_ = false;
  CListCtrl list_;
  CProgressCtrl progress_;
  std::unique_ptr<CSkinCommandButton> buttons_[3];
  std::vector<FileListRow> rows_;  // by item data
};
