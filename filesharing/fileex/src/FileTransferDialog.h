// FileTransferDialog: one file-server operation as a hidden modal dialog. It
// creates the file-transfer component, opens a session (timer 0, 500 ms),
// issues its one command when the session opens and ends with IDOK or
// IDCANCEL when the component reports the end. A folder deletion not answered
// within 5 s of its acceptance (timer 1) ends with IDCANCEL.
#pragma once

#include <atomic>
#include <string>

#include "plat/afx.h"
#include "plat/afxole.h"

#include "plat/comobj.h"

namespace fileex {
// The file server's port for every operation: 7085 until set.
std::atomic<int>& FileServerPort();
}  // namespace fileex

enum FileTransferCommand { kUploadCommand = 0, kDownloadCommand = 1, kDeleteFileCommand = 2, kNoCommand = 3,
                           kCreateFolderCommand = 4, kDeleteFolderCommand = 5 };

class FileTransferDialog : public CDialog {
 public:
  FileTransferDialog(int command, std::string server, std::string item, std::string folder, CWnd* progress);
  ~FileTransferDialog() override;

  // The component's events, from the sink.
  void Route(DISPID id, DISPPARAMS* params);
  // The events the sink routes here.
  void OnSessionRejected(LONG code);
  void OnSessionOpen();
  void OnSessionClosed(LONG code);
  void OnFolderOrFileDone(LONG code);
  void OnTransferDone(LONG code);
  void OnProgress(ULONG countLo, ULONG countHi, ULONG sizeLo, ULONG sizeHi);
  void OnRenameDone();

 protected:
  BOOL OnInitDialog() override;
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  void RunCommand();
  // The command's failure line with `error` as its error text.
  void LogFailure(const char* error);

  COleDispatchDriver component_;
  plat::ComPtr<plat::EventSink> sink_;  // FileClientSink: routes the events to Route
  int command_;
  std::string server_;
  std::string item_;
  std::string folder_;
  CWnd* progress_;
};
