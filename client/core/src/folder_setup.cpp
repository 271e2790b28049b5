/*
 * Turns a path into a folder, checking its attributes first so that an existing folder stays.
 */
#include "folder_setup.h"

#include "plat/files.h"

void RemovePlainFileAndCreateFolder(const std::string& path) {
  const DWORD attributes = GetFileAttributes(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFile(path.c_str());
  plat::CreateFolderWalk(path, 10);
}
