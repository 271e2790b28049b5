// What the document box and the shared folder do alike with local files:
// files dropped on them, working folders, the copy that goes up, the file
// that came down, and their message boxes.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "plat/dragdrop.h"
#include "plat/win.h"

// The paths of a drop, in order; the drop is released.
std::vector<std::string> TakeDroppedFiles(HDROP drop);

// Creates a local folder (a plain file standing at its path goes first).
void MakeLocalFolder(const std::string& folder);

// Copies `file` to "<folder>\<copyName>" (the folder made first), replacing
// an older copy of that name so that the file's current bytes go up, and
// encrypts the copy to "<copy>.ecf" when `encrypt`. A small window says what
// happens meanwhile. The path to upload, or nothing when a step failed.
std::optional<std::string> PrepareUploadCopy(HWND owner, const std::string& file, const std::string& folder,
                                             const std::string& copyName, bool encrypt);

// A downloaded file made plain: while `encrypted`, "<name>.ecf" is decrypted
// to "<name>" and removed. The plain path, or nothing (the ".ecf" file then
// stays and no plain file exists).
std::optional<std::string> DecryptDownloadedFile(const std::string& path, bool encrypted);

// `path` with its file name cut before the last `mark` in the name; the
// whole path when the name holds none.
std::string CutFileNameAt(const std::string& path, char mark);

// A message box captioned with the program title.
int FileBoxMessage(HWND owner, const std::string& text, UINT type = MB_OK);
