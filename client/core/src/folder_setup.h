#pragma once

#include <string>

// Makes `path` a folder: a plain file standing there is deleted first, then the
// folder and its missing parents are created (at most 10 creation attempts).
void RemovePlainFileAndCreateFolder(const std::string& path);
