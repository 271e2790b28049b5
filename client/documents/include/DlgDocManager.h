// The document box: the user's folder tree on the file server. It lists a
// folder, goes into folders and back, uploads documents, creates and deletes
// folders and files, downloads a file to a folder of the user's choice, and
// "opens" a document: downloads it into the local working folder and ends
// with IDOK, the caller then reading ResultPath(). In media mode it lists the
// recorded videos instead.
//
// Names on the server carry "_<owner>" unless the edition stores plain names
// (option C25), and ".ecf" while documents are encrypted.
#pragma once

#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "FileClientBinding.h"
#include "FileListRows.h"
#include "plat/afx.h"
#include "plat/afxcview.h"
#include "plat/toolkit.h"

inline constexpr UINT kDocManagerDialog = 19106;
inline constexpr UINT kDocManagerDialogKorean = 19158;
inline constexpr UINT kDocManagerDialogSpanish = 19228;
inline constexpr UINT kDocManagerOpen = 1137;
inline constexpr UINT kDocManagerClose = 1136;
inline constexpr UINT kDocManagerList = 1128;
inline constexpr UINT kDocManagerCreateFolder = 1133;
inline constexpr UINT kDocManagerDelete = 1039;
inline constexpr UINT kDocManagerRename = 1040;
inline constexpr UINT kDocManagerUpload = 1044;
inline constexpr UINT kDocManagerProgress = 1014;
inline constexpr UINT kDocManagerDownload = 1226;
inline constexpr UINT kDocManagerShare = 1138;
inline constexpr UINT kDocManagerCaption = 1132;

// From the web download of an opened document: 1369 when it ended (lParam 1
// when the file arrived), 1370 its progress (lParam the percentage).
inline constexpr UINT WM_DOCBOX_WEB_DONE = 1369;
inline constexpr UINT WM_DOCBOX_WEB_PROGRESS = 1370;

// Row kinds, kept as each row's item data kind.
enum DocBoxRowKind { kDocBoxFolder = 100, kDocBoxFile = 101, kDocBoxParent = 102 };

// What the box asks of the conference about the local user.
class DocBoxRoom {
 public:
  virtual ~DocBoxRoom() = default;
  virtual bool IsLecturer() = 0;
  virtual bool IsSupporter() = 0;
  virtual bool IsMonitor() = 0;
  virtual bool HasPresenterRight() = 0;
};
// nullptr restores the conference session's own.
void SetDocBoxRoom(DocBoxRoom* room);

// The root folder of the edition (backslashes at both ends).
std::string DocBoxRoot(bool mediaMode);

// The inputs and result of the button rules.
struct DocBoxButtonInputs {
  int selectedKind = 0;  // 0 none, else a DocBoxRowKind
  bool otherOwner = false;
  bool busy = false;
  bool mediaMode = false;
  bool plainNames = false;  // option C25
  int siteCode = 0;
  int initialSiteCode = -1;
  bool lecturer = false, supporter = false, monitor = false, presenter = false;
};
struct DocBoxButtons {
  bool open, download, share, rename, remove, upload, createFolder;
  bool closeReadsCancel;
};
DocBoxButtons DocBoxButtonState(const DocBoxButtonInputs& in);

class CDlgDocManager : public CTkDialog, private FileClientOwner {
 public:
  CDlgDocManager(CWnd* parent, int mediaMode);
  ~CDlgDocManager() override;

  // After IDOK: the local file of an opened document, or the server path of
  // a media file.
  const std::string& ResultPath() const { return resultPath_; }
  const std::string& Root() const { return root_; }
  const std::string& CurrentFolder() const { return current_; }
  CListCtrl& List() { return list_; }

  // Uploads each file in turn into the current folder (the upload button's
  // choice, or dropped files).
  void UploadFiles(const std::vector<std::string>& files);

  // Texts of the box.
  static constexpr const char* kNotSupported = "This document type is not supported.";
  static constexpr const char* kSpecialCharacters =
      "Special character('\\/:*?\"<>|) is not permitted in File(Folder)";

 protected:
  BOOL OnInitDialog() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnOK() override {}
  void OnCancel() override;

 private:
  struct Row {
    FileListRow file;
    int kind = kDocBoxFile;
    std::string size;
    std::string date;
  };

  void OnSessionRejected(int code) override;
  void OnSessionOpen() override;
  void OnHaveListItem(const std::string& name, bool folder, std::uint64_t size, std::uint64_t time) override;
  void OnListFolderDone(int code) override;
  void OnUploadProgress(std::uint64_t count, std::uint64_t size) override { SetProgress(count, size); }
  void OnDownloadProgress(std::uint64_t count, std::uint64_t size) override { SetProgress(count, size); }
  void OnUploadDone(int code) override;
  void OnDownloadDone(int code) override;
  void OnCreateFolderDone(int code) override;
  void OnRenameFileDone(int code) override { OnRenameDone(code); }
  void OnRenameFolderDone(int code) override { OnRenameDone(code); }
  void OnDeleteFileDone(int) override { DeleteNextQueued(); }
  void OnDeleteFolderDone(int) override { DeleteNextQueued(); }

  FileListRowRules Rules() const;
  bool PlainNames() const;
  std::string ServerName(const Row& row) const;
  void ListAgain();
  void FillList();
  void UpdateButtons();
  void ShowProgress(bool shown);
  void SetProgress(std::uint64_t count, std::uint64_t size);
  int SelectedRow() const;
  const Row* Selected() const;
  void OnDoubleClick();
  void Open();
  void StartDownload(const Row& row, const std::string& localFolder, bool toFolder);
  void StartWebDownload(const Row& row, const std::string& localFolder);
  void OnWebDone(bool ok);
  void FinishDownload();
  void DownloadToFolder();
  void ChooseAndUpload();
  void UploadNext();
  void CreateFolder();
  void Delete();
  std::vector<Row> SelectedRows(bool filesOnly) const;
  void DeleteNextQueued();
  void StartRename();
  bool RefusesRename(int item);
  void FinishRename(int item, const char* text);
  void OnRenameDone(int code);
  int Say(const std::string& text, UINT type = MB_OK);

  int mediaMode_;
  std::string root_;
  std::string current_;
  std::string previous_;
  std::string resultPath_;
  bool busy_ = false;
  bool downloading_ = false;
  bool uploading_ = false;
  bool downloadToFolder_ = false;
  std::deque<std::string> uploadQueue_;
  std::deque<Row> deleteQueue_;  // several selected rows deleted one after another
  std::thread webWorker_;
  int webCancel_ = 0;  // read by the web worker
  bool webDownloading_ = false;
  int renameRow_ = -1;  // the row whose rename runs, and its new name
  std::string renameTo_;
  FileClientControl control_;
  CListCtrl list_;
  CProgressCtrl progress_;
  std::vector<Row> rows_;     // by item data
  std::vector<Row> arriving_;  // the listing under way
};
