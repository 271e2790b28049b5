// The data transfer status window (19245 "View data transfer status"):
// while a measurement runs, the relay client's traffic and the video
// library's received packets are counted by a worker thread and shown in the
// upload, download and per-user lists. The window thread alone touches the
// lists: the worker posts a refresh and never sends to the window, so a stop
// can join it. Both library callbacks are registered while the window
// exists and cleared before its queues go.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "NetStatusMeter.h"
#include "PacketQueue.h"
#include "plat/afx.h"
#include "plat/afxcview.h"

inline constexpr UINT IDD_NET_STATUS = 19245;
inline constexpr UINT WM_NET_STATUS_STOP = WM_USER + 765;  // 1789

class CDlgNetStatus : public CDialog {
 public:
  enum { IDD = IDD_NET_STATUS };
  static constexpr UINT kUploadList = 1248, kDownloadList = 1249, kUserList = 1140, kInfoLine = 1251,
                        kStartButton = 1122;

  CDlgNetStatus();
  ~CDlgNetStatus() override;

  // Shows (non-zero) or hides the window, made on first use; hiding stops a
  // running measurement first.
  void ShowStatus(int show);
  bool IsShown() const;
  // A row per other participant (ids compare without case); my own id is never listed.
  void AddUser(const char* userId);
  void RemoveUser(const char* userId);

  // The button: starts a stopped measurement, stops a running one.
  void Toggle();
  void StartMeasuring();
  void StopMeasuring(bool escape = false);
  bool IsRunning() const { return running_.load(); }

  struct Row {
    std::string userId;
    std::string values[5];
  };
  // The per-user list as shown.
  std::vector<Row> Rows() const;
  // A list's cell as shown.
  std::string Cell(UINT list, int row, int column) const;

  // The library callbacks (tests call them as the libraries would).
  static void OnTraffic(int direction, int type, int bytes);
  static void OnVideoPacket(const char* senderId);

 protected:
  BOOL OnInitDialog() override;
  void OnCancel() override;
  void OnOK() override {}
  afx_msg void OnDestroy();
  afx_msg void OnStartButton();
  afx_msg LRESULT OnStopMessage(WPARAM, LPARAM);
  afx_msg LRESULT OnRefresh(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  bool EnsureWindow();
  void WorkerLoop();
  void ApplyToLists();
  void ResetDataRows(CListCtrl& list);
  int FindUserRow(const std::string& id) const;

  CListCtrl upload_, download_, users_;
  std::atomic<bool> running_{false};
  std::thread worker_;
  std::mutex stopLock_;
  std::condition_variable stopSignal_;
  bool stop_ = false;

  // What the worker found and the window has not shown yet.
  mutable std::mutex stateLock_;
  NetStatusMeter meter_;
  bool metersChanged_ = false;
  std::vector<std::pair<std::string, UserTimes>> userTimes_;
  std::atomic<bool> refreshPosted_{false};
  HWND window_ = nullptr;

  CEventQueue traffic_;
  PacketQueue senders_;
};
