// The file paths of one drop on a window, one after the other.
#pragma once

#include <string>

#include "plat/dragdrop.h"

class CDroppedFiles {
 public:
  // Counts the dropped files; none when `drop` is null.
  explicit CDroppedFiles(HDROP drop);
  // Ends the drop operation.
  ~CDroppedFiles();
  CDroppedFiles(const CDroppedFiles&) = delete;
  CDroppedFiles& operator=(const CDroppedFiles&) = delete;

  UINT GetCount() const { return count_; }
  // The first file, and moves past it; empty when nothing was dropped.
  void GetFirstFile(std::string& path);
  // The file at the position, and moves past it; empty after the last.
  void GetNextFile(std::string& path);
  // The file before the position (the first when none was taken yet); empty past the end.
  void GetCurrentFile(std::string& path) const;

 private:
  std::string FileAt(UINT index) const;

  HDROP drop_;
  UINT count_ = 0;
  UINT next_ = 0;
};
