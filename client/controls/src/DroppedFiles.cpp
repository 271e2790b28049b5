/*
 * Steps through the paths of a shell drop and releases the drop handle on destruction, so the
 * object must be its sole owner.
 */
#include "DroppedFiles.h"

#include <vector>

CDroppedFiles::CDroppedFiles(HDROP drop) : drop_(drop) {
  if (drop_) count_ = DragQueryFile(drop_, 0xFFFFFFFFu, nullptr, 0);
}

CDroppedFiles::~CDroppedFiles() {
  if (drop_) DragFinish(drop_);
}

std::string CDroppedFiles::FileAt(UINT index) const {
  if (!drop_ || index >= count_) return {};
  std::vector<char> buffer(DragQueryFile(drop_, index, nullptr, 0) + 2, '\0');
  DragQueryFile(drop_, index, buffer.data(), UINT(buffer.size()));
  return buffer.data();
}

void CDroppedFiles::GetFirstFile(std::string& path) {
  next_ = 0;
  GetNextFile(path);
}

void CDroppedFiles::GetNextFile(std::string& path) {
  path = FileAt(next_);
  // Stops at count_ + 1, so GetCurrentFile also gives an empty path once the list has run out.
  if (next_ <= count_) ++next_;
}

void CDroppedFiles::GetCurrentFile(std::string& path) const { path = FileAt(next_ == 0 ? 0 : next_ - 1); }
