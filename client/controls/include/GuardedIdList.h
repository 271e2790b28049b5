// A list of 32-bit ids that several threads add to, test and remove from. All
// lists share one process-wide lock, so no two list operations ever overlap.
#pragma once

#include <vector>

#include "plat/types.h"

class CGuardedIdList {
 public:
  CGuardedIdList() = default;
  virtual ~CGuardedIdList();

  void Add(DWORD id);               // appends; duplicates are kept
  bool Contains(DWORD id) const;
  void Remove(DWORD id);            // the first equal entry, if any

 private:
  std::vector<DWORD> ids_;
};
