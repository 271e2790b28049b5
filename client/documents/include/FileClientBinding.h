// How the main client binds the file-transfer component for its file dialogs:
// the event sink that carries each event to the dialog owning the component
// instance, the members it calls, the error texts and the progress figure.
//
// Each owner dialog (document box, send-file, receive-file, shared folder)
// makes one FileClientControl: it creates the component, advises a sink of
// its kind on it, opens a session on the file server and closes it when the
// owner goes. Events arrive on the owner's window thread.
#pragma once

#include <cstdint>
#include <string>

#include "plat/afxole.h"
#include "plat/comobj.h"
#include "plat/fileclientevents.h"

enum FileClientOwnerKind {
  kFileClientDocumentBox = 1,
  kFileClientSendFile = 2,
  kFileClientReceiveFile = 3,
  kFileClientSharedFolder = 4,
};

// What an owner dialog hears. Counts and sizes are whole 64-bit values (the
// component sends them as low and high words); texts are UTF-8. An owner
// overrides the handlers its kind receives (FileClientEventReaches).
class FileClientOwner {
 public:
  virtual ~FileClientOwner() = default;
  virtual void OnSessionRejected(int /*code*/) {}
  virtual void OnSessionOpen() {}
  virtual void OnCreateFolderDone(int /*code*/) {}
  virtual void OnDeleteFileDone(int /*code*/) {}
  virtual void OnDeleteFolderDone(int /*code*/) {}
  virtual void OnDownloadDone(int /*code*/) {}
  virtual void OnDownloadProgress(std::uint64_t /*count*/, std::uint64_t /*size*/) {}
  virtual void OnHaveListItem(const std::string& /*name*/, bool /*folder*/, std::uint64_t /*size*/,
                              std::uint64_t /*time*/) {}
  virtual void OnListFolderDone(int /*code*/) {}
  virtual void OnRenameFileDone(int /*code*/) {}
  virtual void OnRenameFolderDone(int /*code*/) {}
  virtual void OnUploadDone(int /*code*/) {}
  virtual void OnUploadProgress(std::uint64_t /*count*/, std::uint64_t /*size*/) {}
};

// Whether event `id` is handed to an owner of `kind` (207 reaches nobody).
bool FileClientEventReaches(int kind, DISPID id);

// The sink of IFileClientEvents for one owner: counted and self-deleting
// (the owner holds one reference). Invoke writes "DISP_ID: %x\n" to the
// debugger output, then hands the event to the owner when its kind takes it
// and its arguments have the count and types the component sends (else the
// event is dropped with a debugger line). Always S_OK.
class FileClientEventSink final : public plat::DispatchObject<IDispatch> {
 public:
  FileClientEventSink(int ownerKind, FileClientOwner* owner) : m_ownerKind(ownerKind), m_owner(owner) {}
  ~FileClientEventSink() override;

  // Connects to the component's IFileClientEvents point; the COM result.
  HRESULT Advise(IDispatch* control);
  // Disconnects when connected. 0.
  int Unadvise();
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override;

 protected:
  void* FindOther(REFIID iid) override {
    return iid == plat::kFileClientEventsIid ? static_cast<IDispatch*>(this) : nullptr;
  }

 private:
  IConnectionPoint* m_connectionPoint = nullptr;
  DWORD m_cookie = 0;
  int m_ownerKind;
  FileClientOwner* m_owner;
};

// One owner's component instance and its session.
class FileClientControl {
 public:
  FileClientControl(int ownerKind, FileClientOwner* owner) : m_ownerKind(ownerKind), m_owner(owner) {}
  // Unbinds.
  ~FileClientControl();
  FileClientControl(const FileClientControl&) = delete;
  FileClientControl& operator=(const FileClientControl&) = delete;

  // Creates the component and advises the sink; false when the component
  // cannot be created (the owner reports it).
  bool Bind();
  // CloseSession, release the component, unadvise and drop the sink.
  void Unbind();
  bool IsBound() const { return m_driver.m_lpDispatch != nullptr; }

  // SecurityMode 0, then OpenSession on `address`:`port` with an empty user
  // name and password.
  void OpenSession(const std::string& address, int port);
  // The same on the file server of the server options.
  void OpenFileServerSession();
  void CloseSession();
  // The component's acceptance of each request; the outcome comes by event.
  bool ListFolder(const std::string& remoteFolder);
  bool Download(const std::string& remoteFile, const std::string& localFolder);
  bool Upload(const std::string& localFile, const std::string& remoteFolder);
  bool CreateFolder(const std::string& remoteFolder);
  bool DeleteFile(const std::string& remoteFile);
  bool DeleteFolder(const std::string& remoteFolder);
  bool RenameFile(const std::string& oldName, const std::string& newName);
  bool RenameFolder(const std::string& oldName, const std::string& newName);
  bool CancelDownload();
  bool CancelUpload();

 private:
  bool CallTexts(DISPID id, const std::string& first, const std::string* second = nullptr);
  bool CallTransfer(DISPID id, const std::string& first, const std::string& second);
  bool CallNoArguments(DISPID id);

  int m_ownerKind;
  FileClientOwner* m_owner;
  COleDispatchDriver m_driver;
  FileClientEventSink* m_sink = nullptr;  // one reference
};

// The text of a component result code: "" for 0, "Unknown error" for a code
// it does not know.
std::string FileClientErrorText(int code);

// count / size as a whole percentage (0 to 100); 0 when size is 0.
int FileClientProgressPercent(std::uint64_t count, std::uint64_t size);
