/*
 * Carries out transfers that the main window requests through WM_COPYDATA, one at a time. The
 * dialog queues the job texts, handles the component's events and reports back, while a worker
 * thread takes the next job and issues it. The queues, current_, busy_, acceptPending_ and
 * deferredDone_ are shared between them under lock_. busy_ holds back further jobs until a done
 * event, a refusal or Quit clears it. The worker starts when the session opens and must be stopped
 * before the session is closed and the window goes.
 */
#include "FileSharingDlg.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "FieldSplitter.h"
#include "FileShareCopyData.h"
#include "SecureKeys.h"
#include "plat/comobj.h"
#include "plat/fileclientevents.h"
#include "plat/debugout.h"
#include "plat/files.h"
#include "plat/kernel.h"
#include "plat/resource.h"

namespace fs = std::filesystem;
using plat::kFileClientEventsIid;

namespace {

constexpr UINT kDialogId = 102;
constexpr UINT_PTR kJobTimer = 0;
constexpr UINT kJobTimeoutMs = 60000;
constexpr DWORD kStepMs = 10;
// The job timer belongs to the dialog's window, so the worker asks for it by message instead of
// setting it from its own thread.
constexpr UINT kJobTimerMessage = WM_APP + 0x31;  // wParam 1 starts timer 0, 0 kills it
constexpr int kFolderAttempts = 10;

// Members of the component.
constexpr DISPID kPublicKey = 241, kPrivateKey = 242, kSecurityMode = 240, kOpenSession = 209, kCloseSession = 211,
                 kUpload = 230, kDownload = 214;

PLAT_RESOURCES(FileSharingDialogResource) {
  plat::DialogResource d;
  d.id = kDialogId;
  d.style = WS_POPUP | WS_VISIBLE | DS_SETFONT;
  d.cx = 255;
  d.cy = 70;
  d.fontFace = "굴림";
  d.fontPointSize = 9;
  plat::RegisterDialog(std::move(d));
}

// Job texts end with a comma: "7,/tmp/a.txt,\Docs,1," yields four fields. The first is echoed in
// upload replies, the next two are source and target, and a non-zero fourth means upload.
std::vector<std::string> SplitJob(const std::string& text) {
  CFieldSplitter splitter(',', ',');
  splitter.Split(text.c_str(), static_cast<int>(text.size()));
  std::vector<std::string> fields;
  for (int i = 0; i < splitter.GetFieldCount(); ++i) fields.emplace_back(splitter.GetField(i));
  return fields;
}

// A whole decimal number within [low, high].
bool ReadNumber(const char* text, long long low, long long high, long long* out) {
  if (!text || !*text) return false;
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(text, &end, 10);
  // Trailing text such as "80x" is refused through end, and a number too large for long long
  // through ERANGE, since strtoll would otherwise return its limit. The output stays untouched on
  // failure.
  if (*end || errno == ERANGE || value < low || value > high) return false;
  *out = value;
  return true;
}

LONG CodeArgument(DISPPARAMS* params) {
  const VARIANT* value = plat::DispatchArgument(params, 0);
  // Only 0 counts as success, so a missing or oddly typed code becomes -1 and the job counts as
  // failed.
  return value && value->vt == VT_I4 ? value->lVal : -1;
}

}  // namespace

std::optional<FileSharingOptions> ParseFileSharingCommandLine(const std::string& text) {
  // The added comma closes the last field, so "1234,srv,7085,1" gives four fields. A fifth is
  // optional, and without it secure stays 0.
  const std::vector<std::string> fields = SplitJob(text + ",");
  if (fields.size() < 4) return std::nullopt;
  long long window = 0, port = 0, mode = 0, secure = 0;
  if (!ReadNumber(fields[0].c_str(), 1, INT64_MAX, &window) || !ReadNumber(fields[2].c_str(), 1, 65535, &port) ||
      !ReadNumber(fields[3].c_str(), INT32_MIN, INT32_MAX, &mode))
    return std::nullopt;
  if (fields.size() > 4 && !ReadNumber(fields[4].c_str(), INT32_MIN, INT32_MAX, &secure)) return std::nullopt;
  FileSharingOptions options;
  options.mainWindow = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window));
  // A number that is no live window is refused here, because all reports go to that window.
  if (!IsWindow(options.mainWindow) || fields[1].empty()) return std::nullopt;
  options.server = fields[1];
  options.port = static_cast<int>(port);
  options.mode = static_cast<int>(mode);
  options.secure = static_cast<int>(secure);
  return options;
}

BEGIN_MESSAGE_MAP(CFileSharingDlg, CDialog)
ON_WM_TIMER()
ON_WM_DESTROY()
ON_WM_COPYDATA()
ON_MESSAGE(kJobTimerMessage, OnJobTimer)
END_MESSAGE_MAP()

CFileSharingDlg::CFileSharingDlg(FileSharingOptions options, IDispatch* component)
    : CDialog(kDialogId), options_(std::move(options)) {
  // FALSE leaves ownership with the application object, which releases the component after the
  // dialog is gone.
  component_.AttachDispatch(component, FALSE);
}

CFileSharingDlg::~CFileSharingDlg() {
  // The worker uses this object's members, so it must have ended before they are destroyed. After
  // a normal OnDestroy this and the next line do nothing.
  StopWorker();
  if (sink_) sink_->Unadvise();
}

BOOL CFileSharingDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  ShowWindow(SW_HIDE);
  char localData[MAX_PATH] = {};
  SHGetFolderPath(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, localData);
  transferFolder_ = std::string(localData) + "/Palomet/~PLMTDTUFolder";
  std::error_code error;
  // The error_code forms do not throw, and the loop stops once the folder exists. If ten attempts
  // fail the dialog still opens; an upload whose copy cannot be written is later dropped.
  for (int attempt = 0; attempt < kFolderAttempts && !fs::is_directory(transferFolder_, error); ++attempt)
    fs::create_directories(transferFolder_, error);

  sink_ = plat::ComPtr<plat::EventSink>(new plat::EventSink(kFileClientEventsIid, [this](DISPID id, DISPPARAMS* params) {
    char line[32];
    std::snprintf(line, sizeof line, "DISP_ID: %x\n", static_cast<unsigned>(id));
    OutputDebugString(line);
    switch (id) {
      case 201: OnSessionRejected(); break;
      case 203: OnSessionOpen(); break;
      case 207: OnSessionClosed(); break;
      case 208: OnDownloadDone(CodeArgument(params)); break;
      case 228: OnUploadDone(CodeArgument(params)); break;
      default: break;
    }
  }));
  sink_->Advise(component_.m_lpDispatch);
  try {
    if (options_.secure) {
      // Both keys are set before the security mode and the session, so the component has them when
      // it connects.
      const SecureKeys keys = LoadSecureKeys();
      component_.SetProperty(kPublicKey, VT_BSTR, keys.publicKey.c_str());
      component_.SetProperty(kPrivateKey, VT_BSTR, keys.privateKey.c_str());
    }
    component_.SetProperty(kSecurityMode, VT_I4, options_.secure ? 2 : 0);
    static const BYTE kArgs[] = VTS_BSTR VTS_I4 VTS_BSTR VTS_BSTR;
    component_.InvokeHelper(kOpenSession, DISPATCH_METHOD, VT_EMPTY, nullptr, kArgs, options_.server.c_str(),
                            options_.port, "", "");
  } catch (const plat::ComError&) {
    // An error while opening is reported exactly like a rejected session, so the main window hears
    // of it either way.
    OnSessionRejected();
  }
  return TRUE;
}

void CFileSharingDlg::Send(int code, const std::string& text) {
  // The record can live on the stack because SendMessage returns only after the receiver has
  // handled it.
  FileShareCopyData record = MakeFileShareCopyData(static_cast<FileShareCode>(code), text);
  COPYDATASTRUCT data{kFileShareCopyDataWord, sizeof record, &record};
  ::SendMessage(options_.mainWindow, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
}

// The handle travels as decimal text, so 0x1F4 is sent as "500".
static std::string HandleText(HWND hwnd) {
  return std::to_string(static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(hwnd)));
}

void CFileSharingDlg::OnSessionRejected() {
  connected_ = false;
  // The 0 after the handle means no session and the 1 in OnSessionOpen means connected. The dialog
  // does not end here.
  Send(1, HandleText(m_hWnd) + ",0,");
}

void CFileSharingDlg::OnSessionOpen() {
  connected_ = true;
  Send(1, HandleText(m_hWnd) + ",1,");
  ShowWindow(SW_HIDE);
  // Jobs that arrived before this point are already queued, and the worker's first step picks them
  // up.
  StartWorker();
}

// The main client hears that the session is gone, so it can stop this program.
void CFileSharingDlg::OnSessionClosed() {
  connected_ = false;
  Send(1, HandleText(m_hWnd) + ",0,");
}

BOOL CFileSharingDlg::OnCopyData(CWnd*, COPYDATASTRUCT* data) {
  if (!data || data->dwData != kFileShareCopyDataWord) return FALSE;
  DWORD owner = 0;
  GetWindowThreadProcessId(options_.mainWindow, &owner);
  const auto message = ReadFileShareCopyData(data->dwData, data->cbData, data->lpData);
  // A record counts only when its sending process owns the main window. owner stays 0 if that
  // window no longer exists, and 0 is refused explicitly so a failed lookup cannot match.
  if (!message || owner == 0 || plat::GetSendingProcessId() != owner) {
    OutputDebugString("FileSharing: a record from another sender or of another size was ignored\n");
    return FALSE;
  }
  switch (message->code) {
    case static_cast<std::uint8_t>(FileShareCode::Quit): {
      {
        // This inner scope frees lock_ before StopWorker waits. Holding it would deadlock, since
        // the worker may need the same lock to finish its step.
        std::lock_guard<std::mutex> hold(lock_);
        busy_ = false;
      }
      StopWorker();
      EndDialog(IDOK);
      return TRUE;
    }
    case static_cast<std::uint8_t>(FileShareCode::UploadJob):
    // Both codes share one queue, because Step reads the direction from the job's fourth field and
    // not from the message code.
    case static_cast<std::uint8_t>(FileShareCode::DownloadJob): {
      std::lock_guard<std::mutex> hold(lock_);
      jobs_.push_back(message->text);
      break;
    }
    case static_cast<std::uint8_t>(FileShareCode::PriorityUpload):
    case static_cast<std::uint8_t>(FileShareCode::PriorityDownload): {
      std::lock_guard<std::mutex> hold(lock_);
      priorityJobs_.push_back(message->text);
      break;
    }
    default: return TRUE;  // an unlisted code changes nothing
  }
  // The event does not exist until the session opens; until then the job just waits in its queue.
  if (workEvent_) SetEvent(workEvent_);
  return TRUE;
}

// The worker sends 1 before it issues a job and SendMessage waits for this handler, so the timer
// is running before a done event for that job can kill it.
LRESULT CFileSharingDlg::OnJobTimer(WPARAM start, LPARAM) {
  if (start) SetTimer(kJobTimer, kJobTimeoutMs, nullptr);
  else KillTimer(kJobTimer);
  return 0;
}

// A job without a done event for 60 seconds ends the whole dialog, not just that job. The mode
// from the command line chooses which timeout code is reported.
void CFileSharingDlg::OnTimer(UINT_PTR id) {
  KillTimer(id);
  Send(options_.mode != 0 ? static_cast<int>(FileShareCode::TimedOut) : static_cast<int>(FileShareCode::TimedOutModeZero),
       "");
  EndDialog(IDCANCEL);
}

void CFileSharingDlg::OnUploadDone(LONG code) { FinishJob(code == 0, true); }
void CFileSharingDlg::OnDownloadDone(LONG code) { FinishJob(code == 0, false); }

void CFileSharingDlg::FinishJob(bool succeeded, bool upload) {
  KillTimer(kJobTimer);
  std::vector<std::string> fields;
  bool deferred = false;
  {
    // One section: the worker may start the next job (and raise its own
    // acceptPending_) only once this job's 32 is either sent here or left
    // to the worker that still owes this job's 33.
    std::lock_guard<std::mutex> hold(lock_);
    if (!current_.empty()) {
      // Only a successful job fills fields, so a failed one falls out at the size check below and
      // sends no reply.
      if (succeeded) fields = SplitJob(current_.front());
      current_.pop_front();
    }
    if (upload && fields.size() >= 4 && acceptPending_) {
      deferredDone_ = fields[0];  // 32 never overtakes the 33 the worker is about to send
      deferred = true;
    }
    busy_ = false;
  }
  if (workEvent_) SetEvent(workEvent_);
  if (fields.size() < 4 || deferred) return;
  // Uploads are answered with the first field alone, downloads with source and target:
  // "7,\Docs\a.txt,/tmp,0," is answered with "\Docs\a.txt,/tmp,".
  if (upload) Send(static_cast<int>(FileShareCode::UploadDone), fields[0]);
  else Send(static_cast<int>(FileShareCode::DownloadDone), fields[1] + "," + fields[2] + ",");
}

void CFileSharingDlg::StartWorker() {
  if (worker_) return;
  IStream* stream = nullptr;
  // The worker initialises COM for itself, so it gets its own usable pointer through this stream
  // and not component_'s. The worker's unmarshalling call also releases the stream.
  if (FAILED(CoMarshalInterThreadInterfaceInStream(IID_IDispatch, component_.m_lpDispatch, &stream))) return;
  // Manual reset keeps the stop signal set, so both the loop test and the wait below see it.
  // workEvent_ resets itself and wakes the worker once per signal.
  stopEvent_ = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  workEvent_ = CreateEvent(nullptr, FALSE, TRUE, nullptr);
  worker_ = plat::StartThread([this, stream] {
    CoInitialize(nullptr);
    IDispatch* component = nullptr;
    CoGetInterfaceAndReleaseStream(stream, IID_IDispatch, reinterpret_cast<void**>(&component));
    HANDLE waits[2] = {stopEvent_, workEvent_};
    // A step every 10 ms, and at once when a job arrives or one ends.
    while (WaitForSingleObject(stopEvent_, 0) != WAIT_OBJECT_0) {
      if (component) Step(component);
      WaitForMultipleObjects(2, waits, FALSE, kStepMs);
    }
    if (component) component->Release();
    CoUninitialize();
    return DWORD{0};
  });
}

void CFileSharingDlg::StopWorker() {
  if (!worker_) return;
  SetEvent(stopEvent_);
  // A join: a send from the worker to this thread gives up instead of waiting.
  WaitForSingleObject(worker_, INFINITE);
  // The handles are closed only after the join, because the worker waits on two of them. Clearing
  // them makes a second call harmless and stops other code from signalling closed events.
  CloseHandle(worker_);
  CloseHandle(stopEvent_);
  CloseHandle(workEvent_);
  worker_ = stopEvent_ = workEvent_ = nullptr;
}

// One step of the worker: start the next job when none runs.
void CFileSharingDlg::Step(IDispatch* component) {
  std::vector<std::string> fields;
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (busy_) return;
    // Priority jobs overtake waiting ones but never the running one: with A running and B queued,
    // a priority job P gives the order A, P, B.
    if (!priorityJobs_.empty()) {
      current_.push_back(priorityJobs_.front());
      priorityJobs_.pop_front();
    } else if (!jobs_.empty()) {
      current_.push_back(jobs_.front());
      jobs_.pop_front();
    }
    if (current_.empty()) return;
    fields = SplitJob(current_.front());
    if (fields.size() < 4) {
      current_.pop_front();  // a job without its last comma
      return;
    }
    busy_ = true;
    // Raised in the same locked section as busy_ and before the upload is issued, so a done event
    // that comes at once already sees it.
    acceptPending_ = std::atoi(fields[3].c_str()) != 0;
  }
  ::SendMessage(m_hWnd, kJobTimerMessage, 1, 0);
  COleDispatchDriver driver(component, FALSE);
  static const BYTE kArgs[] = VTS_BSTR VTS_BSTR VTS_BOOL;
  BOOL accepted = FALSE;
  const bool upload = std::atoi(fields[3].c_str()) != 0;
  try {
    if (upload) {
      // The upload reads from a copy in the transfer folder. Sources with the same plain name
      // share one copy, which works because the next job starts only after the current one ends.
      const std::string copy = transferFolder_ + "/" + plat::PlainFileName(fields[1]);
      std::error_code error;
      fs::copy_file(plat::ResolvePath(fields[1]), copy, fs::copy_options::overwrite_existing, error);
      // A failed copy leaves accepted FALSE, so it takes the same path as a refusal by the
      // component.
      if (!error)
        driver.InvokeHelper(kUpload, DISPATCH_METHOD, VT_BOOL, &accepted, kArgs, copy.c_str(), fields[2].c_str(), FALSE);
    } else {
      driver.InvokeHelper(kDownload, DISPATCH_METHOD, VT_BOOL, &accepted, kArgs, fields[1].c_str(), fields[2].c_str(),
                          FALSE);
    }
  } catch (const plat::ComError&) {
    accepted = FALSE;
  }
  if (accepted && upload) {
    // Sent without holding lock_, since FinishJob needs that lock while this call waits for the
    // main window.
    Send(static_cast<int>(FileShareCode::UploadAccepted), fields[0]);
    std::optional<std::string> done;
    {
      std::lock_guard<std::mutex> hold(lock_);
      acceptPending_ = false;
      // Clearing the flag and taking the stored reply is one locked step. If upload 7 finishes
      // early, FinishJob stores "7" and it is sent here after the acceptance; if it finishes
      // later, FinishJob sends it itself.
      done.swap(deferredDone_);
    }
    if (done) Send(static_cast<int>(FileShareCode::UploadDone), *done);  // it completed before 33 left
  }
  if (!accepted) {
    {
      std::lock_guard<std::mutex> hold(lock_);
      // A refused job is dropped without a report, and the next step can start another.
      busy_ = false;
      acceptPending_ = false;
      if (!current_.empty()) current_.pop_front();
    }
    ::SendMessage(m_hWnd, kJobTimerMessage, 0, 0);
  }
}

void CFileSharingDlg::OnDestroy() {
  // The worker goes first, because it calls the component and sends messages to this window.
  StopWorker();
  try {
    if (component_.m_lpDispatch) component_.InvokeHelper(kCloseSession, DISPATCH_METHOD, VT_EMPTY, nullptr, nullptr);
  } catch (const plat::ComError&) {
  }
  if (sink_) sink_->Unadvise();
  sink_.Reset();
  // By now no worker is copying files and the session has been asked to close, so the copies are
  // no longer needed.
  RemoveTransferFolder();
  CDialog::OnDestroy();
}

// The folder and what it holds; symbolic links inside are removed, never followed.
void CFileSharingDlg::RemoveTransferFolder() {
  if (transferFolder_.empty()) return;
  std::error_code error;
  // With an error_code, an entry that cannot be deleted does not throw out of the window's
  // teardown.
  fs::remove_all(transferFolder_, error);
}
