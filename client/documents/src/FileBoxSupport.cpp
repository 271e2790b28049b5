/*
 * Helps file boxes with the local side of transfers: it collects dropped files, copies and
 * optionally encrypts a file before upload, and decrypts one after download. Encrypted files carry
 * the extra ending ".ecf", added on upload and required and removed on download. Both preparation
 * functions return the path to go on with, or nullopt on failure.
 */
#include "FileBoxSupport.h"

#include "GlobalSettings.h"
#include "PLMTCrypt.h"
#include "plat/controls.h"
#include "plat/files.h"

std::vector<std::string> TakeDroppedFiles(HDROP drop) {
  std::vector<std::string> files;
  // The index 0xFFFFFFFF asks for the number of files instead of a name.
  const UINT count = DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    char path[MAX_PATH] = {};
    if (DragQueryFile(drop, i, path, sizeof path)) files.emplace_back(path);
  }
  // Frees the drop handle, so the caller must not use it afterwards.
  DragFinish(drop);
  return files;
}

void MakeLocalFolder(const std::string& folder) {
  const DWORD attributes = GetFileAttributes(folder.c_str());
  // A plain file with the folder's name would block creating the folder, so it is deleted first.
  if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFile(folder.c_str());
  plat::CreateFolderWalk(folder, 10);
}

std::optional<std::string> PrepareUploadCopy(HWND owner, const std::string& file, const std::string& folder,
                                             const std::string& copyName, bool encrypt) {
  HWND notice = CreateWindowEx(WS_EX_TOPMOST, "STATIC", "Preparing the file for uploading. Please wait.",
                               WS_POPUP | WS_BORDER | WS_VISIBLE | SS_CENTER, 0, 0, 320, 40, owner, nullptr, nullptr,
                               nullptr);
  MakeLocalFolder(folder);
  std::string copy = folder + "\\" + copyName;
  // FALSE lets the copy replace an earlier one of the same name.
  bool ready = CopyFile(file.c_str(), copy.c_str(), FALSE) != FALSE;
  if (ready && encrypt) {
    const std::string encrypted = copy + ".ecf";
    ready = PLMTCrypt_EncryptFile(plat::ResolvePath(copy).c_str(), plat::ResolvePath(encrypted).c_str()) != 0;
    copy = encrypted;
  }
  // Reached after success and failure alike, so the notice doesn't stay on screen.
  if (notice) DestroyWindow(notice);
  if (!ready) return std::nullopt;
  return copy;
}

std::optional<std::string> DecryptDownloadedFile(const std::string& path, bool encrypted) {
  if (!encrypted) return path;
  if (path.size() <= 4 || path.compare(path.size() - 4, 4, ".ecf") != 0) return std::nullopt;
  const std::string plain = path.substr(0, path.size() - 4);
  if (!PLMTCrypt_DecryptFile(plat::ResolvePath(path).c_str(), plat::ResolvePath(plain).c_str())) return std::nullopt;
  // The encrypted file is deleted after decryption has succeeded; a failure leaves it in place.
  DeleteFile(path.c_str());
  return plain;
}

std::string CutFileNameAt(const std::string& path, char mark) {
  const std::size_t name = path.find_last_of("\\/");
  const std::size_t at = path.rfind(mark);
  // A mark inside a folder name doesn't count: with '.', "v1.2\report" is returned whole, while
  // "v1.2\report.pdf" becomes "v1.2\report".
  if (at == std::string::npos || (name != std::string::npos && at <= name)) return path;
  return path.substr(0, at);
}

int FileBoxMessage(HWND owner, const std::string& text, UINT type) {
  return MessageBox(owner, text.c_str(), TheSettings().GetProgramTitle().c_str(), type);
}
