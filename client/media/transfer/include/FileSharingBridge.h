// CFileSharingBridge: the main client's side of PLMTFSharing, the program
// that moves shared pages and files to and from the file server outside the
// conference window. A hidden child (4101) that starts and stops the
// program, exchanges FileShareCopyData records with it, keeps the queues of
// pages and files, prepares the local copies (".ecf" when encryption is on)
// and finishes each transfer the program reports. Mode 1 uploads, mode 0
// downloads; each bridge has its own program.
//
// Rules:
// - One lock guards the queues, the in-progress set, the connection and the
//   sending of jobs; nothing else is locked inside it.
// - Records are heard only from the process this bridge started, with data
//   word 420000001, 516 bytes and a zero in the text; the code-1 window must
//   belong to that process.
// - The connection is forgotten when the program reports a time-out (65/66),
//   reports "not connected" or ends; every queue call then answers 0 until
//   the next Start.
// - A job text over 511 bytes is refused, never cut; names from the program's
//   reports become plain names before they form local paths.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "FileShareCopyData.h"
#include "PageList.h"
#include "ProcessControl.h"
#include "plat/afx.h"

inline constexpr UINT kFileSharingBridgeId = 4101;

// What the bridge needs of the rest of the client; tests replace it.
class BridgeEnvironment {
 public:
  virtual ~BridgeEnvironment() = default;
  virtual bool InRoom();
  virtual int RoomNumber();
  virtual bool EncryptionOn();
  virtual bool EncryptFile(const std::string& plain, const std::string& encrypted);
  virtual bool DecryptFile(const std::string& encrypted, const std::string& plain);
  virtual std::string ProgramPath();  // "<program folder>\PLMTFSharing.exe"
  virtual std::string FileServerAddress();
  virtual int FileServerPort();
  virtual std::string RemoteFolder();                   // kind 1 of the room ("sharedata")
  virtual std::string TempFolder(int kind);             // document temporary folder
  virtual bool FindPage(unsigned pageId, PageRecord& out);
  virtual void SetPageAnnounced(unsigned pageId);
  virtual bool AnnouncePage(const PageRecord& page);    // request 218
  virtual void SendCommand460(const std::string& fileName);
};

class CFileSharingBridge : public CWnd {
 public:
  enum Mode { kDownload = 0, kUpload = 1 };

  explicit CFileSharingBridge(BridgeEnvironment* environment = nullptr);
  ~CFileSharingBridge() override;

  // Creates the window, ends running PLMTFSharing programs (4 attempts) and
  // starts the two workers.
  bool Create(CWnd* parent, int mode);
  // Stops a running copy, then starts the program; true when it started.
  bool Start();
  // When the program runs and is connected: quit (code 2), queues emptied,
  // 1000 ms, then the program ended; 1. Else 0.
  int Stop();

  bool IsConnected() const;
  bool IsUploadInProgress(unsigned jobId) const;
  int QueuePage(unsigned pageId);
  int QueuePages(const std::vector<unsigned>& pageIds);
  int QueueFile(const std::string& name, const std::string& localFolder);
  // Priority jobs: `window` gets `message` (wParam 0, lParam 1) when done.
  int UploadNow(const std::string& filePath, const std::string& remoteFolder, HWND window, UINT message);
  int DownloadNow(const std::string& name, const std::string& localPath, HWND window, UINT message);

  int mode() const { return mode_; }
  DWORD ProgramProcessId() const { return process_.GetProcessId(); }
  HWND ProgramWindow() const;
  // Worker steps, also run by the tests directly.
  void RunWorkerA();
  void RunWorkerB();

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  struct Priority {
    HWND window = nullptr;
    UINT message = 0;
    std::string jobId;
    std::string localPath;
    std::string remoteFile;
  };
  // Under the lock: the program runs (and has not ended), is connected and
  // the user is in a room.
  bool Ready() const;
  bool ProgramAlive() const;
  // Under the lock.
  void Forget();
  bool SendJob(FileShareCode code, const std::string& text);
  std::string PrepareUploadCopy(const std::string& filePath);
  LRESULT OnCopyData(COPYDATASTRUCT* data);
  void WorkerLoop(int which);
  void StopWorkers();

  BridgeEnvironment defaultEnvironment_;
  BridgeEnvironment* env_;
  int mode_ = kUpload;
  CProcessControl process_;
  mutable std::recursive_mutex mutex_;
  HWND programWindow_ = nullptr;
  std::deque<unsigned> pages_;
  std::deque<std::string> files_;
  std::deque<std::string> finished_;
  std::set<std::string> inProgress_;
  Priority priority_;
  std::atomic<bool> quit_{false};
  HANDLE stopEvents_[2] = {nullptr, nullptr};
  std::thread workers_[2];
};

// The program's two bridges (mode 1 and mode 0) while they exist.
CFileSharingBridge* TheFileSharingBridge(int mode);
// Installs the transfer hooks of the session's linked table: the two bridges
// made and destroyed with the interface manager, started and stopped with
// the room window, and the file-offer window's CloseWindowsOf when the room
// window goes.
void InstallTransferHooks();
