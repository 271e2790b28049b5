// The exports of PLMTFileEx: each operation runs its FileTransferDialog
// modally on the calling thread and returns 1 when it ended with IDOK.
#include "PLMTFileEx.h"

#include "FileTransferDialog.h"

namespace {

// Null strings become empty ones, since std::string cannot be built from null. DoModal pumps
// messages until the dialog ends, so the caller blocks, and it needs COM initialised on its
// thread. Any result but IDOK, including a dialog that could not be created, gives 0.
int RunOperation(int command, const char* server, const char* item, const char* folder, CWnd* progress) {
  FileTransferDialog dialog(command, server ? server : "", item ? item : "", folder ? folder : "", progress);
  return dialog.DoModal() == IDOK ? 1 : 0;
}

}  // namespace

extern "C" {

int PLMTFileEx_Start() { return 1; }

void PLMTFileEx_Stop() {}

int PLMTFileEx_SetPort(int port) {
  // The value is stored without a range check and applies to every session opened afterwards, on
  // all threads.
  fileex::FileServerPort() = port;
  return port;
}

int PLMTFileEx_Upload(const char* server, const char* localFile, const char* serverFolder, CWnd* progress) {
  return RunOperation(kUploadCommand, server, localFile, serverFolder, progress);
}

int PLMTFileEx_Download(const char* server, const char* serverFile, const char* localFolder, CWnd* progress) {
  return RunOperation(kDownloadCommand, server, serverFile, localFolder, progress);
}

int PLMTFileEx_DeleteFile(const char* server, const char* serverFile) {
  // The folder stays empty because this command passes only the item to the component.
  return RunOperation(kDeleteFileCommand, server, serverFile, "", nullptr);
}

int PLMTFileEx_CreateFolder(const char* server, const char* serverFolder) {
  return RunOperation(kCreateFolderCommand, server, serverFolder, "", nullptr);
}

int PLMTFileEx_DeleteFolder(const char* server, const char* serverFolder) {
  return RunOperation(kDeleteFolderCommand, server, serverFolder, "", nullptr);
}

}  // extern "C"
