// The movie files of the two streaming windows, in the program folder.
#pragma once

#include <filesystem>
#include <string>

#include "GlobalSettings.h"
#include "plat/files.h"

// "%s\<name>" of the program folder (the movies, the skin), as the windows
// hand it on.
inline std::string ProgramFilePath(const char* name) {
  std::string folder = TheSettings().ProgramFolder;
  if (folder.empty()) folder = plat::GetProgramFolder();
  return folder + "\\" + name;
}

// A movie file that is not there would leave an empty stage that never answers.
inline bool MovieFilePresent(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(plat::ResolvePath(path), error);
}
