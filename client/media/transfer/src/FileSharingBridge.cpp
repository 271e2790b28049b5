/*
 * Runs file uploads and downloads through a separate helper program, talking to it with
 * WM_COPYDATA records in both directions. Start launches the program with this window's handle on
 * its command line, and jobs can flow once the program has answered with a window of its own.
 * Callers queue pages or files, which RunWorkerA turns into jobs one by one, while UploadNow and
 * DownloadNow send theirs at once. Done reports arrive in OnCopyData on the window thread and are
 * worked off by RunWorkerB. The queues, the program's window and the pending priority request are
 * shared between these threads under mutex_.
 */
#include "FileSharingBridge.h"

#include <cstdio>
#include <cstdlib>

#include "ConferenceController.h"
#include "DeskProgramLink.h"
#include "DocFolders.h"
#include "GlobalSettings.h"
#include "Log.h"
#include "PLMTCrypt.h"
#include "ServerLink.h"
#include "ServerOptions.h"
#include "plat/clock.h"
#include "plat/files.h"
#include "plat/kernel.h"
#include "plat/text.h"

namespace {

constexpr const char* kProgramName = "PLMTFSharing.exe";
constexpr int kEndAttempts = 4;
constexpr int kFolderWalkAttempts = 10;
// Also the polling step with which Stop waits for the program to end.
constexpr DWORD kWorkerStepMs = 10;
constexpr DWORD kQuitWaitMs = 1000;

std::string Join(const std::string& folder, const std::string& name) { return folder + "\\" + name; }

void PrepareFolder(const std::string& folder) {
  const DWORD attributes = ::GetFileAttributes(folder.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) ::DeleteFile(folder.c_str());
  plat::CreateFolderWalk(folder, kFolderWalkAttempts);
}

// Accepts both kinds of slash: "C:\docs\a.png" gives "C:\docs". A bare name has no folder and
// gives an empty string.
std::string FolderOf(const std::string& path) {
  const size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

// Empty fields in the middle are kept, but a trailing comma adds none: "a,,b," gives "a", "" and
// "b". Texts built with a closing comma therefore split into just their real fields.
std::vector<std::string> SplitFields(const std::string& text) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (size_t comma; (comma = text.find(',', start)) != std::string::npos; start = comma + 1)
    fields.push_back(text.substr(start, comma - start));
  if (start < text.size()) fields.push_back(text.substr(start));
  return fields;
}

// The text form of a job, closed by a comma: id 12, paths P and Q and flag 1 give "12,P,Q,1,".
std::string JobText(const std::string& id, const std::string& first, const std::string& second, int flag) {
  return id + "," + first + "," + second + "," + std::to_string(flag) + ",";
}

// Ends running copies of this installation's program (up to four tries):
// another installation's program, or another bridge's copy elsewhere, is
// not ours to end.
void EndRunningPrograms(const std::string& programPath) {
  // The path is resolved first because the comparison with a process's path below is exact, while
  // the file name is compared without regard to case.
  const std::string ours = plat::ResolvePath(programPath);
  for (int attempt = 0; attempt < kEndAttempts; ++attempt) {
    bool found = false;
    for (const plat::ProcessEntry& p : plat::ListProcesses()) {
      if (p.pid == ::GetCurrentProcessId() || !plat::EqualsNoCase(p.exeName, plat::PlainFileName(ours)) ||
          p.exePath != ours)
        continue;
      found = true;
      CProcessControl().TerminateById(p.pid);
    }
    // Each round lists the processes afresh, so the loop ends as soon as a listing shows no copy
    // left.
    if (!found) return;
  }
}

}  // namespace

// ----- the environment of the running client

bool BridgeEnvironment::InRoom() {
  // A controller alone is not enough: the room window must exist as well.
  const ConferenceController* controller = GetConferenceController();
  return controller && controller->HasRoomWindow();
}
// Without a controller the room number is 0, and the folder lookups below are then made with 0.
int BridgeEnvironment::RoomNumber() {
  ConferenceController* controller = GetConferenceController();
  return controller ? controller->GetRoomKey() : 0;
}
bool BridgeEnvironment::EncryptionOn() { return TheSettings().DocumentEncryption != 0; }
bool BridgeEnvironment::EncryptFile(const std::string& plain, const std::string& encrypted) {
  return PLMTCrypt_EncryptFile(plain.c_str(), encrypted.c_str()) != 0;
}
bool BridgeEnvironment::DecryptFile(const std::string& encrypted, const std::string& plain) {
  return PLMTCrypt_DecryptFile(encrypted.c_str(), plain.c_str()) != 0;
}
std::string BridgeEnvironment::ProgramPath() { return plat::GetProgramFolder() + "\\" + kProgramName; }
std::string BridgeEnvironment::FileServerAddress() { return TheServerOptions().GetFileServerAddress(); }
int BridgeEnvironment::FileServerPort() { return TheServerOptions().GetFileServerPort(); }
// DownloadNow and RunWorkerA append a file name straight to this string without adding a
// separator.
std::string BridgeEnvironment::RemoteFolder() { return GetServerDocFolder(1, RoomNumber()); }
std::string BridgeEnvironment::TempFolder(int kind) { return GetDocTempFolder(kind, RoomNumber()); }
bool BridgeEnvironment::FindPage(unsigned pageId, PageRecord& out) {
  return ThePageList().FindByItem(static_cast<int>(pageId), out);
}
void BridgeEnvironment::SetPageAnnounced(unsigned pageId) { ThePageList().SetAnnounced(static_cast<int>(pageId), 1); }
bool BridgeEnvironment::AnnouncePage(const PageRecord& page) {
  return TheServerLink().SendDocumentShareRequest(RoomNumber(), page.name.c_str(), page.secondText.c_str(),
                                                  page.thirdText.c_str()) != 0;
}
void BridgeEnvironment::SendCommand460(const std::string& fileName) {
  TheServerLink().SendCommand460Request(fileName.c_str());
}

// ----- the bridge

CFileSharingBridge::CFileSharingBridge(BridgeEnvironment* environment)
    : env_(environment ? environment : &defaultEnvironment_) {}

// Destroying the window already stops the program and the workers through WM_DESTROY. The second
// StopWorkers covers a bridge whose window is gone or was never made, and does nothing if the
// threads have been joined.
CFileSharingBridge::~CFileSharingBridge() {
  if (GetSafeHwnd()) DestroyWindow();
  StopWorkers();
}

// Makes an invisible child window of no size, needed as the address for the program's records. If
// that fails, no thread has been started yet. Copies of the program left running are ended before
// the workers begin; the program itself is launched later by Start.
bool CFileSharingBridge::Create(CWnd* parent, int mode) {
  mode_ = mode;
  if (!parent || !CreateEx(0, AfxRegisterWndClass(0), "", WS_CHILD, CRect(0, 0, 0, 0), parent, kFileSharingBridgeId))
    return false;
  EndRunningPrograms(env_->ProgramPath());
  for (int i = 0; i < 2; ++i) {
    // A manual-reset event: once set it stays set, so a worker that is busy at that moment still
    // sees it at its next wait.
    stopEvents_[i] = ::CreateEvent(nullptr, TRUE, FALSE, nullptr);
    workers_[i] = std::thread([this, i] { WorkerLoop(i); });
  }
  return true;
}

HWND CFileSharingBridge::ProgramWindow() const {
  std::lock_guard lock(mutex_);
  return programWindow_;
}

// Says only that the process runs. It may not have named its window yet, so callers that want to
// send also check programWindow_.
bool CFileSharingBridge::ProgramAlive() const {
  return process_.IsStarted() && !ProcessHasEnded(process_.GetProcessId());
}

// Takes no lock itself; the queueing and priority methods call it with mutex_ held.
bool CFileSharingBridge::Ready() const { return ProgramAlive() && programWindow_ && env_->InRoom(); }

// Drops the connection and the jobs not yet sent. Reports already in finished_ stay, so RunWorkerB
// can still work them off. The caller holds mutex_.
void CFileSharingBridge::Forget() {
  programWindow_ = nullptr;
  pages_.clear();
  files_.clear();
}

// True means that the process was launched, not that it is connected: programWindow_ stays null
// until the Ready record arrives, and jobs are refused until then. Stop takes mutex_ itself, so it
// has to run before the lock is taken here.
bool CFileSharingBridge::Start() {
  // Stop returns 0 also for a program that runs but has not named its window. Such a program
  // cannot be asked to quit, so it is terminated directly.
  if (Stop() == 0 && process_.IsStarted()) process_.Terminate();
  char line[600];
  // The window handle travels as a decimal number, so that the program knows where to send its
  // records.
  std::snprintf(line, sizeof line, "%llu,%s,%d,%d,%d",
                static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(m_hWnd)),
                env_->FileServerAddress().c_str(), env_->FileServerPort(), mode_, 0);
  std::lock_guard lock(mutex_);
  Forget();
  return process_.Start(env_->ProgramPath(), line) != 0;
}

// Asks a connected program to quit, gives it up to a second and then ends it. Returns 0 without
// touching the process when there is no live program with a known window.
int CFileSharingBridge::Stop() {
  HWND program = nullptr;
  {
    std::lock_guard lock(mutex_);
    if (!ProgramAlive() || !programWindow_) return 0;
    // The handle is copied out because Forget clears it. From then on the queueing methods refuse
    // new jobs, and the quit record can be sent with mutex_ released, leaving OnCopyData free to
    // take it.
    program = programWindow_;
    Forget();
  }
  const FileShareCopyData record = MakeFileShareCopyData(FileShareCode::Quit);
  COPYDATASTRUCT data{kFileShareCopyDataWord, sizeof record, const_cast<FileShareCopyData*>(&record)};
  ::SendMessage(program, WM_COPYDATA, reinterpret_cast<WPARAM>(m_hWnd), reinterpret_cast<LPARAM>(&data));
  // The program removes its folder on quitting; then it is ended in any case.
  const std::uint64_t until = plat::GetClock().NowMs() + kQuitWaitMs;
  while (!ProcessHasEnded(process_.GetProcessId()) && plat::GetClock().NowMs() < until) ::Sleep(kWorkerStepMs);
  process_.Terminate();
  return 1;
}

bool CFileSharingBridge::IsConnected() const {
  std::lock_guard lock(mutex_);
  return programWindow_ != nullptr && ProgramAlive();
}

// The ids are kept as the text the program sent, so the number is compared in its decimal form. An
// id enters with UploadAccepted and is taken out by RunWorkerB, not at the moment the done report
// arrives.
bool CFileSharingBridge::IsUploadInProgress(unsigned jobId) const {
  std::lock_guard lock(mutex_);
  return inProgress_.count(std::to_string(jobId)) > 0;
}

// Sends one record to the program's window and returns whether it answered with a value other than
// zero. The caller holds mutex_ and has checked that programWindow_ is set. A text of exactly
// kFileShareTextBytes is already too long and is refused, not cut.
bool CFileSharingBridge::SendJob(FileShareCode code, const std::string& text) {
  if (text.size() >= kFileShareTextBytes) {
    WriteLog("File sharing job %d refused: its text has %zu bytes", static_cast<int>(code), text.size());
    return false;
  }
  // The record can live on the stack because SendMessage returns only after the receiving window
  // has dealt with it.
  const FileShareCopyData record = MakeFileShareCopyData(code, text);
  COPYDATASTRUCT data{kFileShareCopyDataWord, sizeof record, const_cast<FileShareCopyData*>(&record)};
  return ::SendMessage(programWindow_, WM_COPYDATA, reinterpret_cast<WPARAM>(m_hWnd),
                       reinterpret_cast<LPARAM>(&data)) != 0;
}

// A result of 1 means queued, nothing more: whether the page exists or still needs an upload is
// checked when RunWorkerA takes it out.
int CFileSharingBridge::QueuePage(unsigned pageId) {
  std::lock_guard lock(mutex_);
  if (!Ready()) return 0;
  pages_.push_back(pageId);
  return 1;
}

int CFileSharingBridge::QueuePages(const std::vector<unsigned>& pageIds) {
  std::lock_guard lock(mutex_);
  if (!Ready()) return 0;
  pages_.insert(pages_.end(), pageIds.begin(), pageIds.end());
  return 1;
}

// Both values share one string, which RunWorkerA takes apart again with SplitFields: "a.png" and
// folder F are stored as "a.png,F,".
int CFileSharingBridge::QueueFile(const std::string& name, const std::string& localFolder) {
  std::lock_guard lock(mutex_);
  if (!Ready()) return 0;
  files_.push_back(name + "," + localFolder + ",");
  return 1;
}

// Puts the file to be uploaded into the temporary folder and returns its path there, or an empty
// string on failure. With encryption on, "a.png" becomes "a.png.ecf"; otherwise it is a plain copy
// that replaces an older one of the same name.
std::string CFileSharingBridge::PrepareUploadCopy(const std::string& filePath) {
  const std::string temp = env_->TempFolder(0);
  PrepareFolder(temp);
  const std::string name = plat::PlainFileName(filePath);
  if (env_->EncryptionOn()) {
    const std::string copy = Join(temp, name + ".ecf");
    return env_->EncryptFile(filePath, copy) ? copy : std::string();
  }
  const std::string copy = Join(temp, name);
  return ::CopyFile(filePath.c_str(), copy.c_str(), FALSE) ? copy : std::string();
}

// Bypasses the page queue. The window gets its message later, from RunWorkerB, when a done report
// carries this job's id.
int CFileSharingBridge::UploadNow(const std::string& filePath, const std::string& remoteFolder, HWND window,
                                  UINT message) {
  std::lock_guard lock(mutex_);
  if (!Ready()) return 0;
  const std::string copy = PrepareUploadCopy(filePath);
  if (copy.empty()) return 0;
  const std::string jobId = std::to_string(::GetTickCount());
  if (!SendJob(FileShareCode::PriorityUpload, JobText(jobId, copy, remoteFolder, 1))) return 0;
  // Stored while mutex_ is still held, so RunWorkerB cannot handle the report before the request
  // is known. There is one slot: a new request replaces the previous one.
  priority_ = Priority{window, message, jobId, copy, ""};
  return 1;
}

// Downloads carry the id "0", so the finished job is recognised by its remote path instead, which
// is why remote is kept in priority_.
int CFileSharingBridge::DownloadNow(const std::string& name, const std::string& localPath, HWND window,
                                    UINT message) {
  std::lock_guard lock(mutex_);
  if (!Ready()) return 0;
  const std::string folder = FolderOf(localPath);
  PrepareFolder(folder);
  std::string remote = env_->RemoteFolder() + plat::PlainFileName(name);
  // The upload side stores encrypted files under this longer name, so "a.png" has to be asked for
  // as "a.png.ecf".
  if (env_->EncryptionOn()) remote += ".ecf";
  if (!SendJob(FileShareCode::PriorityDownload, JobText("0", remote, folder, 0))) return 0;
  priority_ = Priority{window, message, "", localPath, remote};
  return 1;
}

// Sends at most one queued job per call, a page in upload mode and a file otherwise. Until the
// program has named its window the queues are left untouched.
void CFileSharingBridge::RunWorkerA() {
  std::lock_guard lock(mutex_);
  if (!ProgramAlive() || !programWindow_) return;
  if (mode_ == kUpload) {
    if (pages_.empty()) return;
    const unsigned pageId = pages_.front();
    // The entry leaves the queue before the checks, so a page that fails one of them is dropped
    // and does not block those behind it.
    pages_.pop_front();
    if (!env_->InRoom()) return;
    PageRecord page;
    // Pages already announced, or with their upload flag set, are not uploaded again.
    if (!env_->FindPage(pageId, page) || page.announced != 0 || page.uploadFlag != 0) return;
    const std::string copy = PrepareUploadCopy(page.imagePath);
    if (copy.empty()) return;
    SendJob(FileShareCode::UploadJob, JobText(std::to_string(pageId), copy, env_->RemoteFolder(), 1));
    return;
  }
  if (files_.empty()) return;
  const std::vector<std::string> fields = SplitFields(files_.front());
  files_.pop_front();
  if (!env_->InRoom() || fields.size() < 2) return;
  PrepareFolder(fields[1]);
  std::string remote = env_->RemoteFolder() + plat::PlainFileName(fields[0]);
  if (env_->EncryptionOn()) remote += ".ecf";
  SendJob(FileShareCode::DownloadJob, JobText("0", remote, fields[1], 0));
}

// Handles at most one done report per call. In upload mode the report is a job id, which is either
// the priority upload or a page number; otherwise its first field is the remote path of a
// downloaded file.
void CFileSharingBridge::RunWorkerB() {
  std::string finished;
  Priority notify;
  {
    std::lock_guard lock(mutex_);
    if (finished_.empty()) return;
    finished = finished_.front();
    finished_.pop_front();
    // The report has already been taken out, so one that is handled outside a room is discarded.
    if (!env_->InRoom()) return;
    if (mode_ == kUpload) {
      inProgress_.erase(finished);
      if (!priority_.jobId.empty() && finished == priority_.jobId) {
        notify = priority_;
      } else {
        const unsigned pageId = static_cast<unsigned>(std::strtoul(finished.c_str(), nullptr, 10));
        PageRecord page;
        // The page is marked only after the announcement was sent. If sending fails, announced
        // stays 0 and the page can be queued again.
        if (env_->FindPage(pageId, page) && page.announced == 0 && env_->AnnouncePage(page)) {
          env_->SetPageAnnounced(pageId);
          env_->SendCommand460(plat::PlainFileName(page.imagePath));
        }
      }
    } else {
      const std::vector<std::string> fields = SplitFields(finished);
      if (fields.empty()) return;
      const std::string& remote = fields[0];
      const bool isPriority = !priority_.remoteFile.empty() && remote == priority_.remoteFile;
      // The program's report names the file; only its last part forms a path here.
      const std::string name = plat::PlainFileName(remote);
      if (env_->EncryptionOn() && !name.empty()) {
        // A priority download was stored beside the path its caller named; other files are looked
        // for in the temporary folder of kind 3.
        const std::string folder = isPriority ? FolderOf(priority_.localPath) : env_->TempFolder(3);
        const std::string local = Join(folder, name);
        // The length check keeps a name that is nothing but ".ecf" from being cut to an empty one.
        // For "a.png.ecf" the last four characters go and the decrypted file is "a.png".
        if (name.size() > 4 && plat::EqualsNoCase(name.substr(name.size() - 4), ".ecf")) {
          env_->DecryptFile(local, local.substr(0, local.size() - 4));
          ::DeleteFile(local.c_str());
        }
      }
      if (isPriority) notify = priority_;
    }
  }
  // Posted after the lock is released, from the copy made above. For ordinary jobs notify.window
  // is null and nobody is told.
  if (notify.window) ::PostMessage(notify.window, notify.message, 0, 1);
}

// The wait serves as both the pause between rounds and the stop signal: a timeout after 10 ms
// leads to the next round, a set event ends the thread.
void CFileSharingBridge::WorkerLoop(int which) {
  while (!quit_) {
    if (::WaitForSingleObject(stopEvents_[which], kWorkerStepMs) == WAIT_OBJECT_0) break;
    if (which == 0) RunWorkerA();
    else RunWorkerB();
  }
}

// May be called repeatedly, since joined threads and cleared handles are skipped. The caller must
// not hold mutex_, because a worker may need it to finish its round before it can be joined.
void CFileSharingBridge::StopWorkers() {
  quit_ = true;
  for (int i = 0; i < 2; ++i) {
    if (stopEvents_[i]) ::SetEvent(stopEvents_[i]);
    // The join comes before CloseHandle, as the worker still waits on this event until it ends.
    if (workers_[i].joinable()) workers_[i].join();
    if (stopEvents_[i]) ::CloseHandle(stopEvents_[i]);
    stopEvents_[i] = nullptr;
  }
}

// Returns 1 for a record that was taken and 0 for one that was ignored.
LRESULT CFileSharingBridge::OnCopyData(COPYDATASTRUCT* data) {
  if (!data) return 0;
  // Only the program this bridge started speaks to it.
  const DWORD sender = plat::GetSendingProcessId();
  if (!process_.IsStarted() || sender != process_.GetProcessId()) {
    WriteLog("File sharing record from process %lu ignored", static_cast<unsigned long>(sender));
    return 0;
  }
  const auto message = ReadFileShareCopyData(data->dwData, data->cbData, data->lpData);
  if (!message) return 0;
  std::lock_guard lock(mutex_);
  switch (message->code) {
    case static_cast<std::uint8_t>(FileShareCode::Ready): {
      const std::vector<std::string> fields = SplitFields(message->text);
      if (fields.size() < 2) return 0;
      // The Ready text is the program's window and a success mark, as in "1234,1,". With another
      // mark the program is ended, yet the record counts as handled.
      if (fields[1] != "1") {
        Forget();
        process_.Terminate();
        return 1;
      }
      HWND window = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(std::strtoull(fields[0].c_str(), nullptr, 10)));
      DWORD owner = 0;
      ::GetWindowThreadProcessId(window, &owner);
      // Jobs go to this window with their file paths, so a handle that belongs to another process
      // is turned down and the bridge stays unconnected.
      if (owner != process_.GetProcessId()) {
        WriteLog("File sharing program named a window that is not its own");
        return 0;
      }
      programWindow_ = window;
      return 1;
    }
    case static_cast<std::uint8_t>(FileShareCode::UploadAccepted): inProgress_.insert(message->text); return 1;
    // The report is only queued, because the program waits in its send until this returns;
    // announcing and decrypting are left to RunWorkerB.
    case static_cast<std::uint8_t>(FileShareCode::UploadDone):
    case static_cast<std::uint8_t>(FileShareCode::DownloadDone): finished_.push_back(message->text); return 1;
    case static_cast<std::uint8_t>(FileShareCode::TimedOut):
    case static_cast<std::uint8_t>(FileShareCode::TimedOutModeZero):
      // The program closes itself: jobs sent from now on would be lost.
      Forget();
      return 1;
    default: return 0;
  }
}

LRESULT CFileSharingBridge::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COPYDATA: return OnCopyData(reinterpret_cast<COPYDATASTRUCT*>(lParam));
    case WM_DESTROY:
      // The program is stopped while this window still exists, and the workers after it. Zero from
      // Stop has the same meaning here as in Start.
      if (Stop() == 0 && process_.IsStarted()) process_.Terminate();
      StopWorkers();
      break;
    default: break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}
