/*
 * Counts relay traffic and shows it in a modeless window, with the last receive times of users
 * whose video packets arrive. Library callbacks only queue packets while a measurement runs. The
 * worker drains the queues into the meter and the pending user times under stateLock_, then posts
 * a refresh, and the window thread copies that state into the lists. Starting prepares the meter,
 * lists and worker before packets are admitted; stopping shuts the callbacks out first and then
 * joins the worker. g_callbackLock guards the target window, and stopLock_ guards the stop flag.
 */
#include "DlgNetStatus.h"

#include <strings.h>

#include <chrono>
#include <cstdio>

#include "ConferenceController.h"
#include "GlobalSettings.h"
#include "SessionLibraries.h"
#include "plat/clock.h"
#include "plat/resource.h"

namespace {

constexpr UINT WM_NET_STATUS_REFRESH = WM_APP + 61;
constexpr UINT_PTR kIdleTimer = 0;
constexpr UINT kIdleTimerMs = 5000;

PLAT_RESOURCES(NetStatusResources) {
  plat::DialogResource d;
  d.id = IDD_NET_STATUS;
  d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
  d.cx = 400;
  d.cy = 330;
  d.caption = "View data transfer status";
  const DWORD list = WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_SINGLESEL;
  d.items = {
      {"SysListView32", CDlgNetStatus::kUploadList, list, 0, 5, 5, 390, 80, ""},
      {"SysListView32", CDlgNetStatus::kDownloadList, list, 0, 5, 90, 390, 80, ""},
      {"SysListView32", CDlgNetStatus::kUserList, list, 0, 5, 175, 390, 100, ""},
      {"EDIT", CDlgNetStatus::kInfoLine, WS_VISIBLE | WS_BORDER | ES_READONLY | ES_AUTOHSCROLL, 0, 5, 285, 320, 14, ""},
      {"BUTTON", CDlgNetStatus::kStartButton, WS_VISIBLE | WS_TABSTOP, 0, 330, 285, 65, 14, "Start"},
  };
  plat::RegisterDialog(std::move(d));
}

// The one window the library callbacks feed: set while it exists, taken
// away under the lock before its queues go, so no callback reaches a freed one.
std::mutex g_callbackLock;
CDlgNetStatus* g_callbackTarget = nullptr;

void TrafficCallback(int direction, int type, int bytes) { CDlgNetStatus::OnTraffic(direction, type, bytes); }
void VideoCallback(const char* senderId) { CDlgNetStatus::OnVideoPacket(senderId); }

struct Column {
  const char* heading;
  int width;
};
constexpr Column kUploadColumns[] = {
    {"Data Type", 100}, {"Upload(Mbit)", 120}, {"Avg.(Mbps)", 120}, {"Packet(Mbit)", 120}, {"Duration(Sec))", 120}};
constexpr Column kDownloadColumns[] = {
    {"Data Type", 100}, {"Downlowd(Mbit)", 120}, {"Avg.(Mbps)", 120}, {"Packet(Mbit)", 120}, {"Duration(Sec))", 120}};
constexpr Column kUserColumns[] = {{"User ID", 80},  {"Video(%)", 80}, {"Audio(%)", 80},
                                   {"AT(ms)", 70},   {"VT(ms)", 70},   {"ST(ms)", 60}};

// N is deduced from the array, so the five-column and six-column tables share this helper.
template <std::size_t N>
void AddColumns(CListCtrl& list, const Column (&columns)[N]) {
  list.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  for (std::size_t i = 0; i < N; ++i) list.InsertColumn(int(i), columns[i].heading, LVCFMT_LEFT, columns[i].width);
}

bool SameId(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

}  // namespace

BEGIN_MESSAGE_MAP(CDlgNetStatus, CDialog)
  ON_WM_DESTROY()
  ON_BN_CLICKED(CDlgNetStatus::kStartButton, OnStartButton)
  ON_MESSAGE(WM_NET_STATUS_STOP, OnStopMessage)
  ON_MESSAGE(WM_NET_STATUS_REFRESH, OnRefresh)
END_MESSAGE_MAP()

CDlgNetStatus::CDlgNetStatus() : CDialog(IDD, nullptr) {}

// Destroying the window runs OnDestroy, which already stops the measurement. The second stop
// covers an object without a window; a std::thread still joinable when its member is destroyed
// would end the program.
CDlgNetStatus::~CDlgNetStatus() {
  if (GetSafeHwnd()) DestroyWindow();
  StopMeasuring();
}

bool CDlgNetStatus::EnsureWindow() {
  if (GetSafeHwnd()) return true;
  return Create(IDD, nullptr) != FALSE;
}

BOOL CDlgNetStatus::OnInitDialog() {
  CDialog::OnInitDialog();
  // A plain copy of the handle for the worker, which posts to it without touching the window
  // object.
  window_ = GetSafeHwnd();
  upload_.SubclassDlgItem(kUploadList, this);
  download_.SubclassDlgItem(kDownloadList, this);
  users_.SubclassDlgItem(kUserList, this);
  AddColumns(upload_, kUploadColumns);
  AddColumns(download_, kDownloadColumns);
  AddColumns(users_, kUserColumns);
  ResetDataRows(upload_);
  ResetDataRows(download_);
  {
    // The target is set before the callbacks are registered, so a call that arrives at once finds
    // the window. Until running_ is set its packet is dropped anyway.
    std::lock_guard hold(g_callbackLock);
    g_callbackTarget = this;
  }
  CALL_SESSION_EXPORT(PLMTRUDProxy_SCBNetworkStatus, RelayTrafficCallback(nullptr), &TrafficCallback);
  CALL_SESSION_EXPORT(PLMTVideo_SetDebugCallback, VideoDebugCallback(nullptr), &VideoCallback);
  SetTimer(kIdleTimer, kIdleTimerMs, nullptr);
  return TRUE;
}

void CDlgNetStatus::OnDestroy() {
  // The worker must be joined before window_ is cleared below, because it reads that handle when
  // it posts.
  StopMeasuring();
  CALL_SESSION_EXPORT(PLMTRUDProxy_SCBNetworkStatus, RelayTrafficCallback(nullptr), RelayTrafficCallback(nullptr));
  CALL_SESSION_EXPORT(PLMTVideo_SetDebugCallback, VideoDebugCallback(nullptr), VideoDebugCallback(nullptr));
  {
    std::lock_guard hold(g_callbackLock);
    if (g_callbackTarget == this) g_callbackTarget = nullptr;
  }
  window_ = nullptr;
  CDialog::OnDestroy();
}

// A fresh meter supplies the starting texts, so the names and zeros are defined in one place. Both
// directions start with the same texts, which is why direction 0 serves the download list too.
void CDlgNetStatus::ResetDataRows(CListCtrl& list) {
  NetStatusMeter fresh;
  fresh.Start(0);
  list.DeleteAllItems();
  for (int row = 0; row < NetStatusMeter::kRows; ++row) {
    list.InsertItem(row, fresh.Text(0, row, 0).c_str());
    for (int column = 1; column < NetStatusMeter::kColumns; ++column)
      list.SetItemText(row, column, fresh.Text(0, row, column).c_str());
  }
}

// The window is created for either value, so a hide before first use still makes it.
void CDlgNetStatus::ShowStatus(int show) {
  if (!show && running_) StopMeasuring();
  if (!EnsureWindow()) return;
  ShowWindow(show ? SW_SHOW : SW_HIDE);
}

bool CDlgNetStatus::IsShown() const { return GetSafeHwnd() && ::IsWindowVisible(GetSafeHwnd()); }

// Ignores a null or empty id, my own id and an id already listed in any case. Otherwise it creates
// the window if needed and appends a row with "0" in its five value columns.
void CDlgNetStatus::AddUser(const char* userId) {
  const std::string id = userId ? userId : "";
  if (id.empty() || SameId(id, TheSettings().id) || !EnsureWindow() || FindUserRow(id) >= 0) return;
  const int row = users_.InsertItem(users_.GetItemCount(), id.c_str());
  for (int column = 1; column <= 5; ++column) users_.SetItemText(row, column, "0");
}

void CDlgNetStatus::RemoveUser(const char* userId) {
  if (!GetSafeHwnd()) return;
  const int row = FindUserRow(userId ? userId : "");
  if (row >= 0) users_.DeleteItem(row);
}

// Returns -1 when no row matches or the list control does not exist yet, so callers need no
// separate check.
int CDlgNetStatus::FindUserRow(const std::string& id) const {
  if (!users_.GetSafeHwnd()) return -1;
  for (int row = 0; row < users_.GetItemCount(); ++row)
    if (SameId(users_.GetItemText(row, 0).GetString(), id)) return row;
  return -1;
}

std::vector<CDlgNetStatus::Row> CDlgNetStatus::Rows() const {
  std::vector<Row> rows;
  if (!users_.GetSafeHwnd()) return rows;
  for (int row = 0; row < users_.GetItemCount(); ++row) {
    Row r;
    r.userId = users_.GetItemText(row, 0).GetString();
    for (int column = 1; column <= 5; ++column) r.values[column - 1] = users_.GetItemText(row, column).GetString();
    rows.push_back(std::move(r));
  }
  return rows;
}

// Any id other than the upload and download lists reads the per-user list. Before the window
// exists the answer is an empty string.
std::string CDlgNetStatus::Cell(UINT list, int row, int column) const {
  const CListCtrl& control = list == kUploadList ? upload_ : list == kDownloadList ? download_ : users_;
  if (!control.GetSafeHwnd()) return {};
  return control.GetItemText(row, column).GetString();
}

void CDlgNetStatus::OnStartButton() { Toggle(); }

void CDlgNetStatus::Toggle() {
  if (running_)
    StopMeasuring();
  else
    StartMeasuring();
}

// Does nothing when the window cannot be made or a measurement already runs. running_ is set last,
// so the callbacks drop packets until the meter, the lists and the user rows are ready.
void CDlgNetStatus::StartMeasuring() {
  if (!EnsureWindow() || running_) return;
  // 1.
  traffic_.Clear();
  {
    // Pending results of the previous measurement are dropped with the reset, so a late refresh
    // cannot bring them back into the cleared lists.
    std::lock_guard hold(stateLock_);
    meter_.Start(GetTickCount());
    metersChanged_ = false;
    userTimes_.clear();
  }
  SetDlgItemText(kStartButton, "Stop");
  ResetDataRows(upload_);
  ResetDataRows(download_);
  // 2.
  const GlobalSettings& s = TheSettings();
  char info[128];
  std::snprintf(info, sizeof info, "Video Resolution : %d x %d  - Frame Rate : %d / s", s.camwidth, s.camheight, s.fps);
  SetDlgItemText(kInfoLine, info);
  // 3.
  if (!worker_.joinable()) {
    {
      // The flag is still true after an earlier stop and must be cleared before the thread starts,
      // or the worker would return at its first wait.
      std::lock_guard hold(stopLock_);
      stop_ = false;
    }
    worker_ = std::thread([this] { WorkerLoop(); });
  }
  // Rows are rebuilt from the room's current participants; AddUser leaves out my own id and
  // duplicates.
  users_.DeleteAllItems();
  if (ConferenceController* controller = GetConferenceController()) {
    ParticipantRecord record;
    for (int i = 0; controller->GetParticipantAt(i, record); ++i) AddUser(record.userId);
  }
  // 4.
  running_ = true;
}

// May be called when nothing runs: the join is skipped and only the caption is set again. running_
// drops first so that the callbacks stop queuing. stop_ changes under the lock the worker waits
// with, so the wake-up cannot be missed. escape affects only the button's caption.
void CDlgNetStatus::StopMeasuring(bool escape) {
  running_ = false;
  {
    std::lock_guard hold(stopLock_);
    stop_ = true;
  }
  stopSignal_.notify_all();
  // The worker only posts to this window, so waiting for it cannot deadlock.
  if (worker_.joinable()) worker_.join();
  if (GetSafeHwnd()) SetDlgItemText(kStartButton, escape ? "시작" : "Start");
}

// Closing hides the window instead of destroying it, so the callbacks stay registered and the next
// show reuses it.
void CDlgNetStatus::OnCancel() {
  StopMeasuring(true);
  ShowWindow(SW_HIDE);
}

LRESULT CDlgNetStatus::OnStopMessage(WPARAM, LPARAM) {
  StopMeasuring();
  return 0;
}

// Holding the lock through the push keeps the window from being withdrawn in OnDestroy while its
// queue is in use. The packet is only queued here; the counting is left to the worker.
void CDlgNetStatus::OnTraffic(int direction, int type, int bytes) {
  std::lock_guard hold(g_callbackLock);
  if (g_callbackTarget && g_callbackTarget->running_) g_callbackTarget->traffic_.PushTriple(direction, type, bytes);
}

void CDlgNetStatus::OnVideoPacket(const char* senderId) {
  std::lock_guard hold(g_callbackLock);
  if (g_callbackTarget && g_callbackTarget->running_ && senderId)
    g_callbackTarget->senders_.PushWithSender(senderId, "", 0);
}

void CDlgNetStatus::WorkerLoop() {
  for (;;) {
    {
      std::unique_lock hold(stopLock_);
      // The wait is both the stop check and the loop's 1 ms pause. The predicate makes a stop set
      // before the wait count and a spurious wake-up harmless. Each pass then takes at most one
      // entry from each queue.
      if (stopSignal_.wait_for(hold, std::chrono::milliseconds(1), [this] { return stop_; })) return;
    }
    bool changed = false;
    // 1.
    int direction = 0, type = 0, bytes = 0;
    if (traffic_.PopTriple(&direction, &type, &bytes)) {
      std::lock_guard hold(stateLock_);
      // Add refuses a packet seen in the same tick as the start, and then no refresh is asked for
      // on its account.
      if (meter_.Add(direction, type, bytes, GetTickCount())) metersChanged_ = changed = true;
    }
    // 2.
    char sender[64] = {};
    char unused[1];
    int length = 0;
    if (senders_.PopWithSender(sender, unused, &length)) {
      // Both libraries are asked before stateLock_ is taken, so the window thread never waits on
      // them for the shared state.
      const std::uint32_t audio = CALL_SESSION_EXPORT(PLMTGAudio_GetLastRcvTime, 0u, sender);
      const std::uint32_t video = CALL_SESSION_EXPORT(PLMTVideo_GetLastRcvTime, 0u, sender);
      std::lock_guard hold(stateLock_);
      userTimes_.emplace_back(sender, MeasureUserTimes(audio, video));
      changed = true;
    }
    // exchange lets one refresh stand for many results: while one is pending, further changes only
    // add to the shared state.
    if (changed && !refreshPosted_.exchange(true)) ::PostMessage(window_, WM_NET_STATUS_REFRESH, 0, 0);
  }
}

LRESULT CDlgNetStatus::OnRefresh(WPARAM, LPARAM) {
  // Cleared before the state is copied. A result that arrives after the copy then posts a new
  // refresh; clearing afterwards could leave it unshown until the next change.
  refreshPosted_ = false;
  ApplyToLists();
  return 0;
}

void CDlgNetStatus::ApplyToLists() {
  // The state is copied or swapped out under the lock and the lists are filled without it, so slow
  // list updates do not hold up the worker.
  NetStatusMeter meter;
  bool metersChanged = false;
  std::vector<std::pair<std::string, UserTimes>> users;
  {
    std::lock_guard hold(stateLock_);
    meter = meter_;
    metersChanged = metersChanged_;
    metersChanged_ = false;
    users.swap(userTimes_);
  }
  if (metersChanged) {
    for (int direction : {0, 1}) {
      CListCtrl& list = direction == 1 ? download_ : upload_;
      for (int row = 0; row < NetStatusMeter::kRows; ++row)
        for (int column = 1; column < NetStatusMeter::kColumns; ++column)
          list.SetItemText(row, column, meter.Text(direction, row, column).c_str());
    }
  }
  // Entries are applied in arrival order, so the latest times of a user win. A user no longer
  // listed is skipped, and times more than 900 ms apart leave the row's earlier figures in place.
  for (const auto& [id, times] : users) {
    const int row = FindUserRow(id);
    if (row < 0 || !times.written) continue;
    users_.SetItemText(row, 3, std::to_string(times.audio).c_str());
    users_.SetItemText(row, 4, std::to_string(times.video).c_str());
    users_.SetItemText(row, 5, std::to_string(times.distance).c_str());
  }
}
