// PLMTFileEx: single operations on the file server, each synchronous for its
// caller (a hidden modal dialog runs on the calling thread until the
// file-transfer component reports the end). Results: 1 success, 0 failure.
// The calling thread must have the component core initialised. Failures are
// written to "Log/Error.log" beside the running program.
#pragma once

class CWnd;

extern "C" {

int PLMTFileEx_Start();
void PLMTFileEx_Stop();
// The file server's port for every later operation (7085 until set); returns it.
int PLMTFileEx_SetPort(int port);
// `progress` (may be null) is a progress bar: it receives 1025 (range 0 to
// 100) and 1026 (position) as the transfer goes on.
int PLMTFileEx_Upload(const char* server, const char* localFile, const char* serverFolder, CWnd* progress);
int PLMTFileEx_Download(const char* server, const char* serverFile, const char* localFolder, CWnd* progress);
int PLMTFileEx_DeleteFile(const char* server, const char* serverFile);
int PLMTFileEx_CreateFolder(const char* server, const char* serverFolder);
int PLMTFileEx_DeleteFolder(const char* server, const char* serverFolder);

}  // extern "C"
