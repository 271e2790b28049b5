// The "Synchronizing" dialog: one file-server operation for the shared
// documents (upload a file, download one, create or delete a folder) while
// the user waits. It ends with IDOK on success and IDCANCEL on any failure;
// the caller reports. The user cannot close it; every road it takes ends by
// itself: a bridge that does not answer within 60 s, and a web download that
// receives no byte for 60 s, count as failures.
//
// Roads of a download: the web server ("http://<file server>/Admintool/
// PalometDoc/<path>", when the edition and the settings ask for it, with the
// file server as fallback), the download bridge, or the file server directly
// (three tries). While documents are encrypted the remote file is
// "<name>.ecf" and is decrypted after it arrived (ten tries); only the plain
// file stays.
#pragma once

#include <string>
#include <thread>

#include "plat/afx.h"
#include "plat/toolkit.h"

inline constexpr UINT kDocSyncDialog = 19176;
inline constexpr UINT kDocSyncAnimation = 1002;
inline constexpr UINT kDocSyncText = 1027;
inline constexpr UINT kDocSyncProgress = 1014;
// A bridge transfer finished: lParam nonzero for success.
inline constexpr UINT WM_DOCSYNC_RESULT = 1227;
// Web download progress: lParam the percentage.
inline constexpr UINT WM_DOCSYNC_PROGRESS = 1104;

enum DocSyncMode {
  kDocSyncUpload = 0,
  kDocSyncDownload = 1,
  kDocSyncCreateFolder = 4,
  kDocSyncDeleteFolder = 5,
};

// The file server's single operations (1 success, 0 failure), each
// synchronous for the calling window thread; PLMTFileEx unless a test
// installs its own.
class DocSyncFileServer {
 public:
  virtual ~DocSyncFileServer() = default;
  virtual int Upload(const std::string& server, const std::string& localFile, const std::string& serverFolder,
                     CWnd* progress) = 0;
  virtual int Download(const std::string& server, const std::string& serverFile, const std::string& localFolder,
                       CWnd* progress) = 0;
  virtual int CreateFolder(const std::string& server, const std::string& serverFolder) = 0;
  virtual int DeleteFolder(const std::string& server, const std::string& serverFolder) = 0;
};
// nullptr restores PLMTFileEx.
void SetDocSyncFileServer(DocSyncFileServer* server);

// The requests of the file-sharing bridge that this dialog makes: each
// answers at once whether the job was taken and, for a taken job, later
// posts `message` (lParam 1) to `window` when it finished.
class FileSharingBridgeRequests {
 public:
  virtual ~FileSharingBridgeRequests() = default;
  virtual int UploadNow(const std::string& file, const std::string& remoteFolder, HWND window, UINT message) = 0;
  virtual int DownloadNow(const std::string& name, const std::string& localPath, HWND window, UINT message) = 0;
};
// The bridge of `mode` (0 download, 1 upload) once it exists; nullptr for none.
void SetFileSharingBridgeRequests(int mode, FileSharingBridgeRequests* bridge);

// The web address of a server path: separators become '/', every segment
// percent-encoded.
std::string DocSyncWebAddress(const std::string& server, const std::string& serverPath);

// Downloads a web address to `path` on the calling thread, posting the
// percentage to `window` with `progressMessage`. Stops when `*cancel` turns 1
// or no byte arrived for `silenceMs` of clock time. True when the whole file
// arrived.
bool DownloadWebFile(const std::string& address, const std::string& path, HWND window, UINT progressMessage,
                     const int* cancel, UINT silenceMs);

class CDlgDocSync : public CTkDialog {
 public:
  // `source`: the local file of an upload, else the remote file or folder;
  // `target`: the remote folder of an upload or the local folder of a
  // download; `caption` and `message` are shown in mode 5 only; `encrypt`:
  // move the file as ".ecf" while the edition encrypts documents.
  CDlgDocSync(CWnd* parent, int mode, const std::string& source, const std::string& target,
              const std::string& caption, const std::string& message, int encrypt);
  ~CDlgDocSync() override;

  BOOL OnInitDialog() override;
  // Enter and Escape do nothing.
  void OnOK() override {}
  void OnCancel() override {}

  // The 60 s of silence after which a bridge or a web download has failed.
  static constexpr UINT kSilenceMs = 60000;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  // What a failed decrypt step leads to.
  enum class Phase { kFileServer, kWeb };

  void Run();
  void Upload();
  void Download();
  void StartWebWorker();
  void OnWebDone(bool ok);
  void TryFileServerDownload();
  void StartDecrypt();
  void TryDecrypt();
  void Finish(bool ok);
  bool Encrypting() const;
  void HideProgress();

  int mode_;
  std::string source_;
  std::string target_;
  std::string caption_;
  std::string message_;
  int encrypt_;
  std::string webAddress_;
  std::string localPath_;
  int useDownloadBridge_ = 0;
  int useUploadBridge_ = 0;
  CTkAnimCtrl animation_;

  Phase phase_ = Phase::kFileServer;
  std::string remoteFile_;  // the download's remote file (".ecf" included)
  int downloadTries_ = 0;
  UINT downloadGapMs_ = 100;
  int decryptTries_ = 0;
  bool finished_ = false;
  std::thread worker_;
  int stopWorker_ = 0;  // read by the worker's progress callback
};
