/*
 * Runs one document job behind a dialog (upload, download, create a folder or delete one) and
 * closes with IDOK or IDCANCEL. OnInitDialog starts a short timer that leads to Run, which picks
 * the job by mode_; later steps come back through WindowProc as timers and posted messages. A
 * download takes the web, a bridge or the file server, where failed calls are repeated, and the
 * web and file server routes end in an optional decrypt. Results meet in Finish, where finished_
 * lets only the first one count.
 */
#include "DlgDocSync.h"

#include "DocFolders.h"
#include "DownloadProgress.h"
#include "GlobalSettings.h"
#include "PLMTCrypt.h"
#include "PLMTFileEx.h"
#include "ServerOptions.h"
#include "plat/clock.h"
#include "plat/files.h"
#include "plat/resource.h"
#include "plat/urlmon.h"
#include "url_text.h"

namespace {

// WindowProc takes timer ids up to kDecryptRetryTimer as its own, so a new timer must move that
// bound and join the list in Finish.
constexpr UINT kStartTimer = 0;
constexpr UINT kSilenceTimer = 1;
constexpr UINT kDownloadRetryTimer = 2;
constexpr UINT kDecryptRetryTimer = 3;
// From the web worker to its dialog: lParam 1 when the file arrived.
constexpr UINT kWebDone = WM_APP + 27;
// Counts the first call too: three tries are one call and two repeats.
constexpr int kDownloadTries = 3;
// Ten attempts have nine gaps of kDecryptGapMs between them, so a file that never decrypts holds
// the dialog for at least nine seconds.
constexpr int kDecryptTries = 10;
constexpr UINT kDecryptGapMs = 1000;
constexpr UINT kWebFallbackGapMs = 1000;
constexpr UINT kAnimationStrip = 319;

PLAT_RESOURCES(DocSyncResources) {
  plat::DialogResource d;
  d.id = kDocSyncDialog;
  d.style = WS_POPUP | WS_CAPTION | DS_SETFONT | DS_MODALFRAME;
  d.cx = 200;
  d.cy = 62;
  d.caption = "Synchronizing";
  d.fontFace = "Arial";
  d.fontPointSize = 9;
  d.items = {
      {"STATIC", kDocSyncAnimation, WS_CHILD | WS_VISIBLE, 0, 8, 8, 32, 24, ""},
      {"STATIC", kDocSyncText, WS_CHILD | WS_VISIBLE, 0, 48, 16, 144, 10, "Synchronizing. Please wait..."},
      {"msctls_progress32", kDocSyncProgress, WS_CHILD | WS_VISIBLE | WS_BORDER, 0, 8, 40, 184, 12, ""},
  };
  plat::RegisterDialog(std::move(d));
}

// Passes each call straight to the PLMTFileEx functions; the dialog reads any non-zero result as
// success.
class PlmtFileExServer : public DocSyncFileServer {
 public:
  int Upload(const std::string& server, const std::string& localFile, const std::string& serverFolder,
             CWnd* progress) override {
    return PLMTFileEx_Upload(server.c_str(), localFile.c_str(), serverFolder.c_str(), progress);
  }
  int Download(const std::string& server, const std::string& serverFile, const std::string& localFolder,
               CWnd* progress) override {
    return PLMTFileEx_Download(server.c_str(), serverFile.c_str(), localFolder.c_str(), progress);
  }
  int CreateFolder(const std::string& server, const std::string& serverFolder) override {
    return PLMTFileEx_CreateFolder(server.c_str(), serverFolder.c_str());
  }
  int DeleteFolder(const std::string& server, const std::string& serverFolder) override {
    return PLMTFileEx_DeleteFolder(server.c_str(), serverFolder.c_str());
  }
};

// Null selects the built-in PLMTFileEx server. The pointer is only stored here, so the caller
// keeps the object alive.
DocSyncFileServer* g_fileServer = nullptr;
// Slot 0 serves downloads and slot 1 uploads.
FileSharingBridgeRequests* g_bridges[2] = {nullptr, nullptr};

DocSyncFileServer& FileServer() {
  static PlmtFileExServer fileEx;
  // The override is looked up on each call, so a server set later is used from the next request
  // on.
  return g_fileServer ? *g_fileServer : fileEx;
}

// A web download that fails once no byte has arrived for the silence limit
// (a mute server would otherwise hold the dialog for ever).
class SilenceLimitedProgress : public CDownloadProgress {
 public:
  // The first deadline is set before the transfer starts, so a server that never sends a byte is
  // covered as well.
  explicit SilenceLimitedProgress(UINT silenceMs) : silenceMs_(silenceMs) {
    UseDeadline = true;
    DeadlineMs = plat::GetClock().NowMs() + silenceMs_;
  }
  HRESULT OnProgress(ULONG progress, ULONG progressMax, ULONG statusCode, LPCSTR statusText) override {
    // Only a changed byte count moves the deadline; status calls repeating the same count do not.
    // With a limit of 5000 ms and new bytes at 4000, the deadline becomes 9000.
    if (progress != lastBytes_) {
      lastBytes_ = progress;
      DeadlineMs = plat::GetClock().NowMs() + silenceMs_;
    }
    return CDownloadProgress::OnProgress(progress, progressMax, statusCode, statusText);
  }

 private:
  UINT silenceMs_;
  ULONG lastBytes_ = 0;
};

// The comparison is case-sensitive, and the length test refuses a name that is nothing but the
// suffix.
bool EndsWithEcf(const std::string& name) {
  return name.size() > 4 && name.compare(name.size() - 4, 4, ".ecf") == 0;
}

}  // namespace

void SetDocSyncFileServer(DocSyncFileServer* server) { g_fileServer = server; }

void SetFileSharingBridgeRequests(int mode, FileSharingBridgeRequests* bridge) {
  // A mode other than 0 or 1 is ignored, which keeps the array index in range; null removes a
  // bridge.
  if (mode == 0 || mode == 1) g_bridges[mode] = bridge;
}

// Blocks until the transfer ends, which is why the dialog calls it on a worker thread. The
// progress object can live on the stack for the same reason.
bool DownloadWebFile(const std::string& address, const std::string& path, HWND window, UINT progressMessage,
                     const int* cancel, UINT silenceMs) {
  SilenceLimitedProgress progress(silenceMs);
  progress.TargetWindow = window;
  progress.Message = progressMessage;
  progress.CancelFlag = cancel;
  return URLDownloadToFile(nullptr, address.c_str(), path.c_str(), 0, &progress) == S_OK;
}

std::string DocSyncWebAddress(const std::string& server, const std::string& serverPath) {
  std::string address = "http://" + server + "/Admintool/PalometDoc";
  std::string segment;
  // Empty segments are dropped, so leading or doubled separators add nothing: \docs\\a.txt becomes
  // /docs/a.txt. Encoding each segment by itself keeps the joining slashes out of PercentEncode.
  auto flush = [&] {
    if (!segment.empty()) address += "/" + PercentEncode(segment);
    segment.clear();
  };
  for (char c : serverPath) {
    if (c == '\\' || c == '/') {
      flush();
    } else {
      segment += c;
    }
  }
  // The last segment has no separator after it, so it is added here.
  flush();
  return address;
}

CDlgDocSync::CDlgDocSync(CWnd* parent, int mode, const std::string& source, const std::string& target,
                         const std::string& caption, const std::string& message, int encrypt)
    : CTkDialog(kDocSyncDialog, parent),
      mode_(mode),
      source_(source),
      target_(target),
      caption_(caption),
      message_(message),
      encrypt_(encrypt) {}

CDlgDocSync::~CDlgDocSync() {
  // The flag goes up before the join so that the wait need not last for the whole download. A
  // std::thread destroyed while still joinable would end the program.
  __atomic_store_n(&stopWorker_, 1, __ATOMIC_SEQ_CST);
  if (worker_.joinable()) worker_.join();
}

BOOL CDlgDocSync::OnInitDialog() {
  CTkDialog::OnInitDialog();
  useDownloadBridge_ = TheServerOptions().GetOptionA3IfBridgeConnected();
  useUploadBridge_ = TheServerOptions().GetOptionA4IfBridgeConnected();
  animation_.SubclassDlgItem(kDocSyncAnimation, this);
  // The strip is a picture of the skin; without it the dialog still works.
  if (animation_.SetBitmap(kAnimationStrip, 48, RGB(255, 255, 255))) {
    animation_.SetFrameRate(300);
    animation_.Play();
  }
  SendDlgItemMessage(kDocSyncProgress, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
  // The job starts from a timer rather than here because the file server calls block this thread;
  // the dialog gets a chance to appear first.
  SetTimer(kStartTimer, 100, nullptr);
  return TRUE;
}

LRESULT CDlgDocSync::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_TIMER:
      if (wParam > kDecryptRetryTimer) break;
      // Windows timers repeat until killed, so this makes each one fire once; a retry sets its
      // timer anew.
      KillTimer(wParam);
      // A timer message may already be queued when Finish kills the timer.
      if (finished_) return 0;
      if (wParam == kStartTimer) Run();
      if (wParam == kSilenceTimer) Finish(false);
      if (wParam == kDownloadRetryTimer) TryFileServerDownload();
      if (wParam == kDecryptRetryTimer) TryDecrypt();
      return 0;
    case WM_DOCSYNC_RESULT:
      Finish(lParam != 0);
      return 0;
    case WM_DOCSYNC_PROGRESS:
      SendDlgItemMessage(kDocSyncProgress, PBM_SETPOS, static_cast<WPARAM>(lParam), 0);
      return 0;
    case kWebDone:
      OnWebDone(lParam != 0);
      return 0;
    case 1085:
    case 1086:
      return 1;
    default:
      break;
  }
  return CTkDialog::WindowProc(message, wParam, lParam);
}

// Needs both the caller's request and the setting. Download uses the answer to choose the remote
// name and StartDecrypt to decide on decryption, so the two must agree during one job.
bool CDlgDocSync::Encrypting() const { return encrypt_ != 0 && TheSettings().DocumentEncryption != 0; }

void CDlgDocSync::HideProgress() {
  if (CWnd* bar = GetDlgItem(kDocSyncProgress)) bar->ShowWindow(SW_HIDE);
}

void CDlgDocSync::Run() {
  if (mode_ == kDocSyncDeleteFolder) {
    SetWindowText(caption_.c_str());
    SetDlgItemText(kDocSyncText, message_.c_str());
  }
  const std::string server = TheServerOptions().GetFileServerAddress();
  switch (mode_) {
    case kDocSyncUpload: return Upload();
    case kDocSyncDownload: return Download();
    // Folder jobs are done within this call, and source_ holds the server folder for them.
    case kDocSyncCreateFolder: return Finish(FileServer().CreateFolder(server, source_) != 0);
    case kDocSyncDeleteFolder: return Finish(FileServer().DeleteFolder(server, source_) != 0);
    default: return Finish(false);
  }
}

void CDlgDocSync::Upload() {
  if (useUploadBridge_) {
    HideProgress();
    FileSharingBridgeRequests* bridge = g_bridges[1];
    // A refused request ends the job at once; an accepted one is answered later by
    // WM_DOCSYNC_RESULT.
    if (!bridge || !bridge->UploadNow(source_, target_, m_hWnd, WM_DOCSYNC_RESULT)) return Finish(false);
    // Progress messages do not restart this timer, so it limits the whole wait for the bridge.
    SetTimer(kSilenceTimer, kSilenceMs, nullptr);
    return;
  }
  const std::string folder = GetDocTempFolder(0, 0);
  const DWORD attributes = GetFileAttributes(folder.c_str());
  // A plain file bearing the folder's name would stand in the way of creating the folder.
  if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFile(folder.c_str());
  plat::CreateFolderWalk(folder, 10);
  std::string file = source_;
  if (Encrypting()) {
    // The encrypted copy goes to the temp folder with the suffix that Download asks for: a.doc is
    // sent as a.doc.ecf.
    const std::string encrypted = folder + "\\" + plat::PlainFileName(source_) + ".ecf";
    if (!PLMTCrypt_EncryptFile(plat::ResolvePath(source_).c_str(), plat::ResolvePath(encrypted).c_str()))
      return Finish(false);
    file = encrypted;
  }
  Finish(FileServer().Upload(TheServerOptions().GetFileServerAddress(), file, target_, GetDlgItem(kDocSyncProgress)) !=
         0);
}

void CDlgDocSync::Download() {
  // Both the web and the file server routes fetch this name, and TryDecrypt later derives the
  // local names from it.
  remoteFile_ = Encrypting() ? source_ + ".ecf" : source_;
  if (TheServerOptions().GetOptionA5() && TheSettings().docdownhttp) {
    StartWebWorker();
    if (useDownloadBridge_) SetTimer(kSilenceTimer, kSilenceMs, nullptr);
    return;
  }
  if (useDownloadBridge_) {
    HideProgress();
    // Whatever the bridge answers, the silence limit ends the wait.
    if (FileSharingBridgeRequests* bridge = g_bridges[0])
      bridge->DownloadNow(plat::PlainFileName(source_), target_, m_hWnd, WM_DOCSYNC_RESULT);
    SetTimer(kSilenceTimer, kSilenceMs, nullptr);
    return;
  }
  phase_ = Phase::kFileServer;
  downloadGapMs_ = 100;
  downloadTries_ = 0;
  TryFileServerDownload();
}

void CDlgDocSync::StartWebWorker() {
  // The phase tells TryDecrypt that the file server is still left to try.
  phase_ = Phase::kWeb;
  webAddress_ = DocSyncWebAddress(TheServerOptions().GetFileServerAddress(), remoteFile_);
  localPath_ = target_ + "\\" + plat::PlainFileName(remoteFile_);
  // The worker touches only its own copies and the stop flag.
  const HWND window = m_hWnd;
  const std::string address = webAddress_;
  const std::string path = localPath_;
  // Points into the dialog, so the dialog must outlive the thread; the joins in Finish and the
  // destructor see to that.
  const int* stop = &stopWorker_;
  worker_ = std::thread([window, address, path, stop] {
    const bool ok = DownloadWebFile(address, path, window, WM_DOCSYNC_PROGRESS, stop, kSilenceMs);
    ::PostMessage(window, kWebDone, 0, ok ? 1 : 0);
  });
}

// Reached from the worker's message and also from TryDecrypt, when a file fetched by web cannot be
// decrypted. In the second case the thread is already joined, hence the joinable test.
void CDlgDocSync::OnWebDone(bool ok) {
  if (worker_.joinable()) worker_.join();
  if (finished_) return;
  if (ok) return StartDecrypt();
  // The file server is the fallback of a failed web download.
  phase_ = Phase::kFileServer;
  // With the phase now changed, a later decrypt failure ends in Finish instead of coming back
  // here.
  downloadGapMs_ = kWebFallbackGapMs;
  downloadTries_ = 0;
  TryFileServerDownload();
}

// Each failure sets a timer for the next try, so the dialog handles messages between tries.
// Failures 1 and 2 wait downloadGapMs_; failure 3 ends the job.
void CDlgDocSync::TryFileServerDownload() {
  ++downloadTries_;
  if (FileServer().Download(TheServerOptions().GetFileServerAddress(), remoteFile_, target_,
                            GetDlgItem(kDocSyncProgress)))
    return StartDecrypt();
  if (downloadTries_ < kDownloadTries) {
    SetTimer(kDownloadRetryTimer, downloadGapMs_, nullptr);
    return;
  }
  Finish(false);
}

void CDlgDocSync::StartDecrypt() {
  // Reset for each fetched file, so the copy from the file server gets its full ten attempts after
  // a failed web copy.
  decryptTries_ = 0;
  if (!Encrypting()) return Finish(true);
  TryDecrypt();
}

void CDlgDocSync::TryDecrypt() {
  const std::string local = target_ + "\\" + plat::PlainFileName(remoteFile_);
  bool ok = false;
  if (EndsWithEcf(plat::PlainFileName(remoteFile_))) {
    ++decryptTries_;
    // Cuts the four characters of the suffix: a.doc.ecf is decrypted to a.doc beside it.
    const std::string plain = local.substr(0, local.size() - 4);
    ok = PLMTCrypt_DecryptFile(plat::ResolvePath(local).c_str(), plat::ResolvePath(plain).c_str()) != 0;
    if (ok) {
      // The encrypted copy is removed only after success, since a retry reads it again.
      DeleteFile(local.c_str());
      return Finish(true);
    }
    if (decryptTries_ < kDecryptTries) {
      SetTimer(kDecryptRetryTimer, kDecryptGapMs, nullptr);
      return;
    }
  }
  if (phase_ == Phase::kWeb) return OnWebDone(false);
  Finish(false);
}

void CDlgDocSync::Finish(bool ok) {
  if (finished_) return;
  finished_ = true;
  for (UINT timer : {kStartTimer, kSilenceTimer, kDownloadRetryTimer, kDecryptRetryTimer}) KillTimer(timer);
  // A web download still running is stopped at its next progress call.
  __atomic_store_n(&stopWorker_, 1, __ATOMIC_SEQ_CST);
  // Joined before the dialog ends, so the worker is not left posting to a closed window. Its last
  // message may still be queued, which OnWebDone handles by testing finished_.
  if (worker_.joinable()) worker_.join();
  animation_.Stop();
  EndDialog(ok ? IDOK : IDCANCEL);
}
