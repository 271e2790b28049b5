/*
 * Drives a file transfer control through COM automation and passes its events to an owner object.
 * FileClientControl creates the control, connects a FileClientEventSink to it and sends it
 * requests. Request methods that return a bool report whether the control accepted the call; the
 * outcome arrives later as an event. The sink filters each event by the owner's kind, checks its
 * argument types and then calls the matching owner method. Bind must succeed before a session can
 * be opened, and without a bound control requests do nothing or return false.
 */
#include "FileClientBinding.h"

#include <cstdio>
#include <map>

#include "ServerOptions.h"
#include "plat/debugout.h"

using namespace plat::fileclient;

namespace {

// The argument types each handled event carries, in declaration order.
const std::map<DISPID, std::vector<VARTYPE>>& EventArguments() {
  static const std::map<DISPID, std::vector<VARTYPE>> table = {
      {kOnSessionRejected, {VT_I4}},
      {kOnSessionOpen, {}},
      {kOnCreateFolderDone, {VT_I4}},
      {kOnDeleteFileDone, {VT_I4}},
      {kOnDeleteFolderDone, {VT_I4}},
      {kOnSessionClosed, {VT_I4}},
      {kOnDownloadDone, {VT_I4}},
      {kOnDownloadProgress, {VT_I4, VT_I4, VT_I4, VT_I4}},
      {kOnHaveListItem, {VT_BSTR, VT_BOOL, VT_I4, VT_I4, VT_I4, VT_I4}},
      {kOnListFolderDone, {VT_I4}},
      {kOnRenameFileDone, {VT_I4}},
      {kOnRenameFolderDone, {VT_I4}},
      {kOnUploadDone, {VT_I4}},
      {kOnUploadProgress, {VT_I4, VT_I4, VT_I4, VT_I4}},
  };
  return table;
}

// Requires the exact number and types, with no conversion. Null params count as no arguments,
// which fits an event such as kOnSessionOpen.
bool ArgumentsMatch(const DISPPARAMS* params, const std::vector<VARTYPE>& types) {
  const UINT count = params ? params->cArgs : 0;
  if (count != types.size()) return false;
  for (UINT i = 0; i < count; ++i)
    if (plat::DispatchArgument(params, i)->vt != types[i]) return false;
  return true;
}

// Reads the variant without checking it, which is valid because ArgumentsMatch has already
// established the index and VT_I4.
int Int(const DISPPARAMS* params, UINT index) { return plat::DispatchArgument(params, index)->lVal; }

// Low and high words as one unsigned value.
std::uint64_t Wide(const DISPPARAMS* params, UINT low) {
  // Each word goes through uint32_t first, since a negative low word would otherwise be
  // sign-extended over the high one. Low -1 and high 0 give 4294967295; low 0 and high 1 give
  // 4294967296.
  return static_cast<std::uint32_t>(Int(params, low)) |
         (static_cast<std::uint64_t>(static_cast<std::uint32_t>(Int(params, low + 1))) << 32);
}

// Must be called after ArgumentsMatch has accepted the event, because the union fields are read
// here without a type test.
void Deliver(FileClientOwner& owner, DISPID id, const DISPPARAMS* params) {
  switch (id) {
    case kOnSessionRejected: owner.OnSessionRejected(Int(params, 0)); break;
    case kOnSessionOpen: owner.OnSessionOpen(); break;
    case kOnCreateFolderDone: owner.OnCreateFolderDone(Int(params, 0)); break;
    case kOnDeleteFileDone: owner.OnDeleteFileDone(Int(params, 0)); break;
    case kOnDeleteFolderDone: owner.OnDeleteFolderDone(Int(params, 0)); break;
    case kOnDownloadDone: owner.OnDownloadDone(Int(params, 0)); break;
    // Four 32-bit arguments form two 64-bit numbers: 0 and 1 make the first, 2 and 3 the second.
    case kOnDownloadProgress: owner.OnDownloadProgress(Wide(params, 0), Wide(params, 2)); break;
    case kOnHaveListItem:
      owner.OnHaveListItem(plat::Utf8FromBstr(plat::DispatchArgument(params, 0)->bstrVal),
                           plat::DispatchArgument(params, 1)->boolVal != VARIANT_FALSE, Wide(params, 2),
                           Wide(params, 4));
      break;
    case kOnListFolderDone: owner.OnListFolderDone(Int(params, 0)); break;
    case kOnRenameFileDone: owner.OnRenameFileDone(Int(params, 0)); break;
    case kOnRenameFolderDone: owner.OnRenameFolderDone(Int(params, 0)); break;
    case kOnUploadDone: owner.OnUploadDone(Int(params, 0)); break;
    case kOnUploadProgress: owner.OnUploadProgress(Wide(params, 0), Wide(params, 2)); break;
    default: break;
  }
}

}  // namespace

// Decides which kinds of owner hear which event. Download events skip the sending kind and upload
// events the receiving kind, while folder and file management reaches the document box and the
// shared folder. An event id not listed here reaches nobody, so a new event needs an entry here,
// in EventArguments and in Deliver.
bool FileClientEventReaches(int kind, DISPID id) {
  switch (id) {
    case kOnSessionRejected: return kind >= 1 && kind <= 3;
    case kOnSessionOpen: return kind >= 1 && kind <= 4;
    case kOnDownloadDone:
    case kOnDownloadProgress: return kind == kFileClientDocumentBox || kind == kFileClientReceiveFile ||
                                     kind == kFileClientSharedFolder;
    case kOnUploadDone:
    case kOnUploadProgress: return kind == kFileClientDocumentBox || kind == kFileClientSendFile ||
                                   kind == kFileClientSharedFolder;
    case kOnCreateFolderDone:
    case kOnDeleteFileDone:
    case kOnDeleteFolderDone:
    case kOnHaveListItem:
    case kOnListFolderDone:
    case kOnRenameFileDone:
    case kOnRenameFolderDone: return kind == kFileClientDocumentBox || kind == kFileClientSharedFolder;
    default: return false;
  }
}

FileClientEventSink::~FileClientEventSink() { Unadvise(); }

// Drops any earlier connection first, so the sink is connected to at most one control. On failure
// it keeps no connection point.
HRESULT FileClientEventSink::Advise(IDispatch* control) {
  if (!control) return E_POINTER;
  Unadvise();
  plat::ComPtr<IConnectionPointContainer> container;
  HRESULT hr = control->QueryInterface(IID_IConnectionPointContainer, container.OutVoid());
  if (FAILED(hr)) return hr;
  IConnectionPoint* point = nullptr;
  // Hands back a counted reference in a raw pointer, so each path from here must either release it
  // or store it for Unadvise.
  hr = container->FindConnectionPoint(plat::kFileClientEventsIid, &point);
  if (FAILED(hr)) return hr;
  // The point holds a reference to this sink while advised; the sink holds
  // the point until Unadvise.
  hr = point->Advise(static_cast<IDispatch*>(this), &m_cookie);
  if (FAILED(hr)) {
    point->Release();
    return hr;
  }
  m_connectionPoint = point;
  return hr;
}

int FileClientEventSink::Unadvise() {
  if (m_connectionPoint) {
    IConnectionPoint* point = m_connectionPoint;
    // The member is cleared before calling out, so a nested call to Unadvise finds nothing left to
    // disconnect. The point gives up its reference to this sink in the process; FileClientControl
    // keeps one of its own until afterwards, so the sink still exists when m_cookie is reset.
    m_connectionPoint = nullptr;
    point->Unadvise(m_cookie);
    point->Release();
    m_cookie = 0;
  }
  return 0;
}

// Entry point for the control's events. It returns S_OK even for an event it drops, so the control
// sees no error from filtering or from a mismatch.
HRESULT FileClientEventSink::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) {
  char line[32];
  std::snprintf(line, sizeof line, "DISP_ID: %x\n", static_cast<unsigned>(id));
  OutputDebugString(line);
  // Events not meant for this kind of owner stop here quietly; those that pass but carry
  // unexpected arguments are reported to the debug output below.
  if (!m_owner || !FileClientEventReaches(m_ownerKind, id)) return S_OK;
  const auto found = EventArguments().find(id);
  if (found == EventArguments().end() || !ArgumentsMatch(params, found->second)) {
    OutputDebugString(("FileClientEventSink: event " + std::to_string(id) + " with other arguments dropped\n").c_str());
    return S_OK;
  }
  Deliver(*m_owner, id, params);
  return S_OK;
}

FileClientControl::~FileClientControl() { Unbind(); }

// Starts from a clean state by unbinding first, so it can be called again to replace the control.
// It returns false when the control can't be created, and no sink exists then.
bool FileClientControl::Bind() {
  Unbind();
  if (!m_driver.CreateDispatch(plat::kFileClientProgId)) return false;
  m_sink = new FileClientEventSink(m_ownerKind, m_owner);
  // This reference belongs to the FileClientControl and is matched by the Release in Unbind.
  m_sink->AddRef();
  m_sink->Advise(m_driver.m_lpDispatch);
  return true;
}

void FileClientControl::Unbind() {
  // The session is closed while the driver still has the control and the sink is still connected,
  // so events raised by closing can still reach the owner.
  if (m_driver.m_lpDispatch) CloseSession();
  m_driver.ReleaseDispatch();
  if (m_sink) {
    // Disconnecting comes before Release, so the sink isn't given up while it is still registered
    // for events.
    m_sink->Unadvise();
    m_sink->Release();
    m_sink = nullptr;
  }
}

// Returns no result: the owner learns the outcome from OnSessionOpen or OnSessionRejected. The
// security mode is set before the session is opened.
void FileClientControl::OpenSession(const std::string& address, int port) {
  if (!m_driver.m_lpDispatch) return;
  m_driver.SetProperty(kSecurityMode, VT_I4, 0);
  // The VTS macros are string literals that join into one list of argument types. InvokeHelper
  // reads its variable arguments by this list, so order and number must match the call; the
  // compiler can't check that.
  static const BYTE kArgs[] = VTS_BSTR VTS_I4 VTS_BSTR VTS_BSTR;
  m_driver.InvokeHelper(kOpenSession, DISPATCH_METHOD, VT_EMPTY, nullptr, kArgs, address.c_str(), port, "", "");
}

void FileClientControl::OpenFileServerSession() {
  ServerOptions& options = TheServerOptions();
  OpenSession(options.GetFileServerAddress(), options.GetFileServerPort());
}

void FileClientControl::CloseSession() {
  if (m_driver.m_lpDispatch) m_driver.InvokeHelper(kCloseSession, DISPATCH_METHOD, VT_EMPTY, nullptr, nullptr);
}

// A non-null second selects the two-string form used for renaming; otherwise one string is sent.
bool FileClientControl::CallTexts(DISPID id, const std::string& first, const std::string* second) {
  if (!m_driver.m_lpDispatch) return false;
  static const BYTE kOne[] = VTS_BSTR;
  static const BYTE kTwo[] = VTS_BSTR VTS_BSTR;
  // Starts as FALSE, so a call that delivers no result counts as not accepted.
  BOOL accepted = FALSE;
  if (second) {
    m_driver.InvokeHelper(id, DISPATCH_METHOD, VT_BOOL, &accepted, kTwo, first.c_str(), second->c_str());
  } else {
    m_driver.InvokeHelper(id, DISPATCH_METHOD, VT_BOOL, &accepted, kOne, first.c_str());
  }
  return accepted != FALSE;
}

// Sends source, destination and a flag fixed at FALSE, for transfers in both directions.
bool FileClientControl::CallTransfer(DISPID id, const std::string& first, const std::string& second) {
  if (!m_driver.m_lpDispatch) return false;
  static const BYTE kArgs[] = VTS_BSTR VTS_BSTR VTS_BOOL;
  BOOL accepted = FALSE;
  m_driver.InvokeHelper(id, DISPATCH_METHOD, VT_BOOL, &accepted, kArgs, first.c_str(), second.c_str(), FALSE);
  return accepted != FALSE;
}

bool FileClientControl::CallNoArguments(DISPID id) {
  if (!m_driver.m_lpDispatch) return false;
  BOOL accepted = FALSE;
  m_driver.InvokeHelper(id, DISPATCH_METHOD, VT_BOOL, &accepted, nullptr);
  return accepted != FALSE;
}

// True means the listing was accepted. Entries then arrive one by one through OnHaveListItem, and
// OnListFolderDone carries the final code.
bool FileClientControl::ListFolder(const std::string& remoteFolder) { return CallTexts(kListFolder, remoteFolder); }
bool FileClientControl::Download(const std::string& remoteFile, const std::string& localFolder) {
  return CallTransfer(kDownload, remoteFile, localFolder);
}
// The source comes first here as in Download, so the local and remote arguments change places
// between the two.
bool FileClientControl::Upload(const std::string& localFile, const std::string& remoteFolder) {
  return CallTransfer(kUpload, localFile, remoteFolder);
}
bool FileClientControl::CreateFolder(const std::string& remoteFolder) { return CallTexts(kCreateFolder, remoteFolder); }
bool FileClientControl::DeleteFile(const std::string& remoteFile) { return CallTexts(kDeleteFile, remoteFile); }
bool FileClientControl::DeleteFolder(const std::string& remoteFolder) { return CallTexts(kDeleteFolder, remoteFolder); }
// Passing the address of newName is what makes CallTexts send both names.
bool FileClientControl::RenameFile(const std::string& oldName, const std::string& newName) {
  return CallTexts(kRenameFile, oldName, &newName);
}
bool FileClientControl::RenameFolder(const std::string& oldName, const std::string& newName) {
  return CallTexts(kRenameFolder, oldName, &newName);
}
bool FileClientControl::CancelDownload() { return CallNoArguments(kCancelDownload); }
bool FileClientControl::CancelUpload() { return CallNoArguments(kCancelUpload); }

// Gives the text for a result code: 0 gives an empty text and a code missing from the table gives
// "Unknown error". Many failures have separate client and server codes, such as 212 and 314 for a
// file that can't be opened.
std::string FileClientErrorText(int code) {
  static const std::map<int, const char*> texts = {
      {2, "Illegal operation"},
      {3, "Not connected"},
      {100, "Wrong CRC"},
      {101, "Broken connection"},
      {200, "User break (client)"},
      {201, "Invalid handle (client)"},
      {202, "Client is not signed in"},
      {203, "There is no assigned event handler (client)"},
      {204, "There is an error in the event handler (client)"},
      {205, "Operation is already in progress (client)"},
      {206, "Cannot get file information (client)"},
      {207, "Cannot create folder (client)"},
      {208, "Cannot delete folder (client)"},
      {209, "Cannot delete file (client)"},
      {210, "Cannot rename folder (client)"},
      {211, "Cannot rename file (client)"},
      {212, "Cannot open file (client)"},
      {213, "Cannot create file (client)"},
      {214, "Cannot read from file (client)"},
      {215, "Cannot write to file (client)"},
      {216, "Cannot rename temporary file (client)"},
      {301, "Cannot start server"},
      {302, "Access denied"},
      {303, "User break (server)"},
      {304, "Invalid handle (server)"},
      {305, "There is no assigned event handler (server)"},
      {306, "There is an error in the event handler (server)"},
      {307, "Operation is already in progress (server)"},
      {308, "Cannot get file information (server)"},
      {309, "Cannot create folder (server)"},
      {310, "Cannot delete folder (server)"},
      {311, "Cannot delete file (server)"},
      {312, "Cannot rename folder (server)"},
      {313, "Cannot rename file (server)"},
      {314, "Cannot open file (server)"},
      {315, "Cannot create file (server)"},
      {316, "Cannot read from file (server)"},
      {317, "Cannot write to file (server)"},
      {318, "Cannot rename temporary file (server)"},
  };
  if (code == 0) return "";
  const auto found = texts.find(code);
  return found == texts.end() ? "Unknown error" : found->second;
}

// An unknown or empty size gives 0, and a count at or past the size gives 100, so the result stays
// between 0 and 100.
int FileClientProgressPercent(std::uint64_t count, std::uint64_t size) {
  if (size == 0) return 0;
  if (count >= size) return 100;
  // Dividing as doubles avoids the overflow that count * 100 could cause in 64 bits. The fraction
  // is cut off, not rounded: 999 of 1000 gives 99, so 100 isn't shown before the end.
  return static_cast<int>(static_cast<double>(count) / static_cast<double>(size) * 100.0);
}
