// CFileSharingDlg: the file-sharing program's only window (hidden). It holds
// one session of the file-transfer component, takes upload and download jobs
// from the main client as FileShareCopyData records, runs them one at a time
// on a worker thread (priority jobs first) and reports back to the main
// client's window.
//
// Rules:
//  - Records are taken only from the process that owns the main client's
//    window, with the data word 420000001, 516 bytes and a zero inside the
//    text; others are ignored and noted on the debugger output. Records go
//    only to that window.
//  - One lock guards the job lists, the current job and the busy flag; it is
//    released before the component is called or a record is sent.
//  - A job that has not completed 60 s after it began ends the program after
//    record 65 (66 in mode 0).
#pragma once

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "plat/afx.h"
#include "plat/afxole.h"
#include "plat/comobj.h"


// The values of the command line.
struct FileSharingOptions {
  HWND mainWindow = nullptr;
  std::string server;
  int port = 0;
  int mode = 1;
  int secure = 0;
};

// The command line's text ("%d,%s,%d,%d,%d", a comma is appended and the whole
// split): nothing with fewer than four fields, numbers out of range or a
// window handle that names no live window.
std::optional<FileSharingOptions> ParseFileSharingCommandLine(const std::string& text);

class CFileSharingDlg : public CDialog {
 public:
  CFileSharingDlg(FileSharingOptions options, IDispatch* component);
  ~CFileSharingDlg() override;

  // The events the sink routes here (window thread).
  void OnSessionRejected();
  void OnSessionOpen();
  void OnSessionClosed();
  void OnUploadDone(LONG code);
  void OnDownloadDone(LONG code);

  const std::string& TransferFolder() const { return transferFolder_; }
  bool IsConnected() const { return connected_; }

 protected:
  BOOL OnInitDialog() override;
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg void OnDestroy();
  afx_msg BOOL OnCopyData(CWnd* sender, COPYDATASTRUCT* data);
  afx_msg LRESULT OnJobTimer(WPARAM start, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  void StartWorker();
  void StopWorker();
  void WorkerLoop();
  void Step(IDispatch* component);
  void FinishJob(bool succeeded, bool upload);
  void Send(int code, const std::string& text);
  void RemoveTransferFolder();

  FileSharingOptions options_;
  COleDispatchDriver component_;
  plat::ComPtr<plat::EventSink> sink_;
  std::string transferFolder_;
  bool connected_ = false;

  HANDLE worker_ = nullptr;
  HANDLE stopEvent_ = nullptr;
  HANDLE workEvent_ = nullptr;  // set when a job arrives or one ends

  std::mutex lock_;
  bool busy_ = false;
  std::deque<std::string> current_;
  std::deque<std::string> jobs_;
  std::deque<std::string> priorityJobs_;
  bool acceptPending_ = false;               // an upload call whose 33 is not sent yet
  std::optional<std::string> deferredDone_;  // its 32, when it completed first
};
