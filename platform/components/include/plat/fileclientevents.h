// The events of the file-transfer component "bsFileClientSDK.FileClient" and
// a listener for them: a program connects the listener to the component it
// created, hears every event through its handler, and disconnects it
// (Unadvise) before it lets the component go. (The main client's file dialogs
// bind the component through FileClientBinding.h instead.)
#pragma once

#include "plat/com.h"
#include "plat/comobj.h"

namespace plat {

inline constexpr const char* kFileClientProgId = "bsFileClientSDK.FileClient";
// The component's outgoing dispatch interface.
inline constexpr IID kFileClientEventsIid = {0x99466507, 0x09B8, 0x49D6,
                                             {0x9B, 0xA5, 0x9F, 0xE6, 0x4D, 0x20, 0x81, 0xC0}};
// Events (dispatch ids) of the session.
inline constexpr DISPID kFileClientSessionRejected = 201;
inline constexpr DISPID kFileClientSessionOpen = 203;
inline constexpr DISPID kFileClientSessionClosed = 207;
// Methods.
inline constexpr DISPID kFileClientCloseSession = 211;

// Every member and event of the component by dispatch id.
namespace fileclient {

enum Member : DISPID {
  kCancelDownload = 204,
  kCancelUpload = 206,
  kOpenSession = 209,
  kCreateFolder = 210,
  kCloseSession = 211,
  kDeleteFile = 212,
  kDeleteFolder = 213,
  kDownload = 214,
  kListFolder = 215,
  kRenameFile = 222,
  kRenameFolder = 223,
  kUpload = 230,
  kSecurityMode = 240,
  kPublicKey = 241,
  kPrivateKey = 242,
};

enum Event : DISPID {
  kOnSessionRejected = 201,
  kOnSessionOpen = 203,
  kOnCreateFolderDone = 204,
  kOnDeleteFileDone = 205,
  kOnDeleteFolderDone = 206,
  kOnSessionClosed = 207,
  kOnDownloadDone = 208,
  kOnDownloadProgress = 209,
  kOnHaveListItem = 213,
  kOnListFolderDone = 214,
  kOnRenameFileDone = 217,
  kOnRenameFolderDone = 218,
  kOnUploadDone = 228,
  kOnUploadProgress = 229,
};

}  // namespace fileclient

}  // namespace plat

class FileClientEventListener {
 public:
  using Handler = plat::EventSink::Handler;
  explicit FileClientEventListener(Handler handler);
  // Disconnects when still connected.
  ~FileClientEventListener();
  FileClientEventListener(const FileClientEventListener&) = delete;
  FileClientEventListener& operator=(const FileClientEventListener&) = delete;

  // Connects to the component's events; false when it offers none.
  bool Advise(IUnknown* component);
  // After this no event reaches the handler.
  void Unadvise();

 private:
  plat::ComPtr<plat::EventSink> sink_;
};
