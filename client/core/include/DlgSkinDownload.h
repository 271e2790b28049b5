// The skin download dialog: fetches one picture from a web address into a
// local file on a worker thread while a progress bar moves. The user cannot
// close it (Enter and Escape do nothing); it ends when the worker reports.
//
// Rules of the download:
//  - the answer must have a success status (2xx), and no block may contain
//    the text "Not Found" (servers that answer an error page with status 200);
//  - the bytes go to "<target>.part", which replaces the target only once the
//    whole body arrived; a failure removes the partial file and leaves the
//    target as it was.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "plat/afx.h"

inline constexpr UINT IDD_SKIN_DOWNLOAD = 279;
inline constexpr UINT IDC_SKIN_DOWNLOAD_TEXT = 1027;
inline constexpr UINT IDC_SKIN_DOWNLOAD_PROGRESS = 1014;
// From the worker to its dialog: lParam 1 done, 0 failed.
inline constexpr UINT WM_SKIN_DOWNLOAD_DONE = 1124;
inline constexpr int kSkinDownloadBlockSize = 4094;

// What the worker reports while it runs.
struct SkinDownloadProgress {
  std::function<void(int blocks)> onRange;     // whole blocks the size announces
  std::function<void(int blocks)> onPosition;  // blocks written so far
};

// The download itself (the worker's body): true when the target holds the
// whole body. `stop` set from outside ends it as failed between blocks.
bool DownloadSkinFile(const std::string& url, const std::string& target, const SkinDownloadProgress& progress,
                      const std::atomic<bool>& stop);

class CDlgSkinDownload : public CDialog {
 public:
  CDlgSkinDownload(const std::string& url, const std::string& target, CWnd* parent = nullptr);
  ~CDlgSkinDownload() override;

  BOOL OnInitDialog() override;
  // Enter and Escape do nothing.
  void OnOK() override {}
  void OnCancel() override {}

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void StartWorker();
  void JoinWorker();

  std::string url_;
  std::string target_;
  std::thread worker_;
  std::atomic<bool> stop_{false};
};
