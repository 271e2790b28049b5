/*
 * Turns one request into a dialog result by way of timers and component events. OnInitDialog
 * connects the sink before timer 0 can open the session, and the session-open event leads to
 * RunCommand. Acceptance by the component only starts the work; the done event that later comes
 * through Route decides between IDOK and IDCANCEL. Failures of the command itself are logged,
 * while a rejected or closed session and a timeout end without a line. OnDestroy undoes the set-up
 * and must disconnect the sink before it releases the component.
 */
#include "FileTransferDialog.h"

#include <cstdio>

#include "FileClientErrors.h"
#include "FileExLog.h"
#include "plat/comobj.h"
#include "plat/fileclientevents.h"
#include "plat/debugout.h"
#include "plat/handle.h"
#include "plat/resource.h"

namespace {

constexpr UINT kDialogId = 5000;
constexpr UINT_PTR kOpenTimer = 0;
constexpr UINT kOpenTimerMs = 500;
constexpr UINT_PTR kDeleteFolderTimer = 1;
constexpr UINT kDeleteFolderTimerMs = 5000;
constexpr UINT kProgressSetRange = 1025;  // wParam 0, lParam MAKELPARAM(0, 100)
constexpr UINT kProgressSetPos = 1026;
// The high word is the upper bound, 0x64 = 100, and the low word is the lower bound, 0.
constexpr LPARAM kPercentRange = 0x00640000;

// Members of the component.
constexpr DISPID kSecurityMode = 240, kOpenSession = 209, kCloseSession = 211, kUpload = 230, kDownload = 214,
                 kDeleteFile = 212, kCreateFolder = 210, kDeleteFolder = 213;

PLAT_RESOURCES(FileTransferDialogResource) {
  plat::DialogResource d;
  d.id = kDialogId;
  d.style = 0x80000040;  // pop-up with a set font
  d.cx = 187;
  d.cy = 94;
  d.fontFace = "System";
  d.fontPointSize = 10;
  plat::RegisterDialog(std::move(d), plat::ResourceModule("PLMTFileEx"));
}

// A missing argument or one of another type reads as 0, which the done handlers take as success.
// VT_I2 and VT_BOOL share the 16-bit member, so a true VT_BOOL comes back as -1.
LONG IntegerArgument(DISPPARAMS* params, UINT index) {
  const VARIANT* value = plat::DispatchArgument(params, index);
  return value && (value->vt == VT_I4 || value->vt == VT_I2 || value->vt == VT_BOOL)
             ? (value->vt == VT_I4 ? value->lVal : value->iVal)
             : 0;
}

}  // namespace

namespace fileex {
// The port is shared by the whole process and is read when timer 0 fires, so a change also reaches
// a dialog that is still waiting to open its session.
std::atomic<int>& FileServerPort() {
  static std::atomic<int> port{7085};
  return port;
}
}  // namespace fileex

BEGIN_MESSAGE_MAP(FileTransferDialog, CDialog)
ON_WM_TIMER()
ON_WM_DESTROY()
END_MESSAGE_MAP()

FileTransferDialog::FileTransferDialog(int command, std::string server, std::string item, std::string folder,
                                       CWnd* progress)
    : CDialog(kDialogId),
      command_(command),
      server_(std::move(server)),
      item_(std::move(item)),
      folder_(std::move(folder)),
      progress_(progress) {}

// OnDestroy has already emptied sink_ when the window was destroyed normally. This covers a dialog
// object that dies without it, because the sink's callback holds a bare this pointer.
FileTransferDialog::~FileTransferDialog() {
  if (sink_) sink_->Unadvise();
}

// The events of the component (FileClientSink's routing): every one is
// announced on the debugger output first.
void FileTransferDialog::Route(DISPID id, DISPPARAMS* params) {
  char line[32];
  std::snprintf(line, sizeof line, "DISP_ID: %x\n", static_cast<unsigned>(id));
  OutputDebugString(line);
  auto code = [&] { return IntegerArgument(params, 0); };
  // The cast keeps the bit pattern of a half whose top bit is set: -1 becomes 0xFFFFFFFF. Left
  // signed, it would be sign-extended when OnProgress widens it to 64 bits.
  auto half = [&](UINT index) { return static_cast<ULONG>(IntegerArgument(params, index)); };
  switch (id) {
    case 201: OnSessionRejected(code()); break;
    case 203: OnSessionOpen(); break;
    case 204:
    case 205:
    case 206: OnFolderOrFileDone(code()); break;
    case 207: OnSessionClosed(code()); break;
    case 208:
    case 228: OnTransferDone(code()); break;
    case 209:
    case 229: OnProgress(half(0), half(1), half(2), half(3)); break;
    case 217:
    case 218: OnRenameDone(); break;
    default: break;
  }
}

// Ending the dialog from here is allowed and makes DoModal return IDCANCEL without a session ever
// being tried. On success the work goes on in OnTimer.
BOOL FileTransferDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  ShowWindow(SW_HIDE);
  MoveWindow(0, 0, 0, 0);
  if (!component_.CreateDispatch(plat::kFileClientProgId)) {
    fileex::WriteLog(fileex::LogKind::Error, "Can't connect to the COM library!");
    EndDialog(IDCANCEL);
    return TRUE;
  }
  sink_ = plat::ComPtr<plat::EventSink>(
      new plat::EventSink(plat::kFileClientEventsIid, [this](DISPID id, DISPPARAMS* params) { Route(id, params); }));
  sink_->Advise(component_.m_lpDispatch);
  SetTimer(kOpenTimer, kOpenTimerMs, nullptr);
  return TRUE;
}

void FileTransferDialog::OnTimer(UINT_PTR id) {
  // Windows timers repeat, so without this the session would be opened again every 500 ms.
  KillTimer(id);
  if (id != kOpenTimer) {  // the folder deletion's 5 s, or a timer of no one's
    EndDialog(IDCANCEL);
    return;
  }
  try {
    component_.SetProperty(kSecurityMode, VT_I4, 0);
    // The VTS_ literals join into one list of argument types. InvokeHelper reads its variable
    // arguments by that list, so both must agree in number, order and type.
    static const BYTE kArgs[] = VTS_BSTR VTS_I4 VTS_BSTR VTS_BSTR;
    component_.InvokeHelper(kOpenSession, DISPATCH_METHOD, VT_EMPTY, nullptr, kArgs, server_.c_str(), fileex::FileServerPort().load(), "", "");
  } catch (const plat::ComError&) {
    EndDialog(IDCANCEL);
  }
}

void FileTransferDialog::OnDestroy() {
  // No event may reach a dialog that is gone.
  try {
    // The session is closed while the component is still attached, and an error from the call must
    // not stop the rest of the teardown.
    if (component_.m_lpDispatch) component_.InvokeHelper(kCloseSession, DISPATCH_METHOD, VT_EMPTY, nullptr, nullptr);
  } catch (const plat::ComError&) {
  }
  if (sink_) sink_->Unadvise();
  sink_.Reset();
  component_.ReleaseDispatch();
  CDialog::OnDestroy();
}

void FileTransferDialog::OnSessionRejected(LONG) { EndDialog(IDCANCEL); }
void FileTransferDialog::OnSessionClosed(LONG) { EndDialog(IDCANCEL); }
void FileTransferDialog::OnSessionOpen() { RunCommand(); }
void FileTransferDialog::OnRenameDone() { EndDialog(IDOK); }

// A TRUE result leaves the dialog open to wait for the done event. A refusal or a thrown error
// ends it at once with a log line.
void FileTransferDialog::RunCommand() {
  static const BYTE kTransferArgs[] = VTS_BSTR VTS_BSTR VTS_BOOL;
  static const BYTE kOneArg[] = VTS_BSTR;
  BOOL accepted = FALSE;
  try {
    switch (command_) {
      case kUploadCommand:
        component_.InvokeHelper(kUpload, DISPATCH_METHOD, VT_BOOL, &accepted, kTransferArgs, item_.c_str(),
                                folder_.c_str(), FALSE);
        break;
      case kDownloadCommand:
        component_.InvokeHelper(kDownload, DISPATCH_METHOD, VT_BOOL, &accepted, kTransferArgs, item_.c_str(),
                                folder_.c_str(), FALSE);
        break;
      case kDeleteFileCommand:
        component_.InvokeHelper(kDeleteFile, DISPATCH_METHOD, VT_BOOL, &accepted, kOneArg, item_.c_str());
        break;
      case kCreateFolderCommand:
        component_.InvokeHelper(kCreateFolder, DISPATCH_METHOD, VT_BOOL, &accepted, kOneArg, item_.c_str());
        break;
      case kDeleteFolderCommand:
        component_.InvokeHelper(kDeleteFolder, DISPATCH_METHOD, VT_BOOL, &accepted, kOneArg, item_.c_str());
        break;
      // This command ends quietly with IDCANCEL, whereas an unknown number also leaves a line in
      // the log.
      case kNoCommand: EndDialog(IDCANCEL); return;
      default: {
        char line[64];
        std::snprintf(line, sizeof line, "알수없는 커멘드(Command : %d)", command_);
        fileex::WriteLog(fileex::LogKind::Error, line);
        EndDialog(IDCANCEL);
        return;
      }
    }
  } catch (const plat::ComError&) {
    accepted = FALSE;
  }
  if (!accepted) {
    // The reason for a refusal is fetched before any logging call can replace it. In the tests an
    // upload of a local file that does not exist gives "Cannot open file (client)" here.
    LogFailure(FileClientErrorText(GetLastError()));
    EndDialog(IDCANCEL);
    return;
  }
  // Only a folder deletion has a time limit, and it counts from acceptance, not from the opening
  // of the session.
  if (command_ == kDeleteFolderCommand) SetTimer(kDeleteFolderTimer, kDeleteFolderTimerMs, nullptr);
}

// The command picks the wording, and a line longer than the buffer is cut by snprintf. The tests
// compare these texts exactly, including the two spaces in the file deletion line.
void FileTransferDialog::LogFailure(const char* error) {
  char line[8192];
  switch (command_) {
    case kUploadCommand:
      std::snprintf(line, sizeof line, "파일 업로드 실패(파일명 : %s, 폴더 : %s, Error : %s)", item_.c_str(), folder_.c_str(),
                    error);
      break;
    case kDownloadCommand:
      std::snprintf(line, sizeof line, "파일 다운로드 실패(파일명 : %s, 폴더 : %s, Error : %s)", item_.c_str(),
                    folder_.c_str(), error);
      break;
    case kDeleteFileCommand:
      std::snprintf(line, sizeof line, "파일 삭제  실패(폴더 : %s, Error : %s)", item_.c_str(), error);
      break;
    case kCreateFolderCommand:
      std::snprintf(line, sizeof line, "폴더 생성 실패(폴더 : %s, Error : %s)", item_.c_str(), error);
      break;
    case kDeleteFolderCommand:
      std::snprintf(line, sizeof line, "폴더 삭제 실패(폴더 : %s, Error : %s)", item_.c_str(), error);
      break;
    default: return;
  }
  fileex::WriteLog(fileex::LogKind::Error, line);
}

// A done code other than 0 is a failure: the line is written and the
// operation reports it (an existing folder is "created" with code 0).
void FileTransferDialog::OnFolderOrFileDone(LONG code) {
  if (code != 0) {
    LogFailure(FileClientErrorText(static_cast<std::uint32_t>(code)));
    EndDialog(IDCANCEL);
    return;
  }
  EndDialog(IDOK);
}

void FileTransferDialog::OnTransferDone(LONG code) { OnFolderOrFileDone(code); }

void FileTransferDialog::OnProgress(ULONG countLo, ULONG countHi, ULONG sizeLo, ULONG sizeHi) {
  if (!progress_ || !progress_->GetSafeHwnd()) return;
  const double count = static_cast<double>((static_cast<ULONGLONG>(countHi) << 32) | countLo);
  const double size = static_cast<double>((static_cast<ULONGLONG>(sizeHi) << 32) | sizeLo);
  // The halves form 64-bit numbers first: countHi 1 and sizeHi 2 with low halves 0 give 4294967296
  // / 8589934592, so 50. Fractions are cut, so 2 of 3 bytes shows 66, and a size of 0 shows 0
  // instead of dividing by it.
  const int percent = size > 0 ? static_cast<int>(count / size * 100.0) : 0;
  ::SendMessage(progress_->GetSafeHwnd(), kProgressSetRange, 0, kPercentRange);
  ::SendMessage(progress_->GetSafeHwnd(), kProgressSetPos, static_cast<WPARAM>(percent), 0);
}
