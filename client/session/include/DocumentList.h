// The files shared in a room as the server lists them (request 710): an
// owned, ordered list of fixed records read with the one record-list reader.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

struct SharedFileRecord {
  char name[52];     // field 0
  int32_t number;    // field 1
  char textA[260];   // field 2
  char textB[20];    // field 3
  char path[260];    // field 4
  char textC[40];    // field 5
};

class CDocumentList {
 public:
  // Empties the list and appends one record per reply record.
  void Load(const char* body, int length);
  void Clear() { records_.clear(); }
  int GetCount() const { return static_cast<int>(records_.size()); }
  const SharedFileRecord* GetAt(int index) const;
  // 1 when a record's name equals `name` exactly and the file name of its
  // path (after the last separator) equals `fileName` in any letter case.
  int Find(const char* name, const char* fileName) const;

 private:
  std::vector<std::unique_ptr<SharedFileRecord>> records_;
};
