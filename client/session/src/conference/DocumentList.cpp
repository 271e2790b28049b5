/*
 * Rebuilds a list of shared-file records from a received body and answers lookups by position or
 * by name. Load clears the list before it parses, so a pointer taken from GetAt should not be kept
 * across a load.
 */
#include "DocumentList.h"

#include <cstring>

#include "OwnedRecords.h"
#include "PathUtils.h"
#include "RecordList.h"
#include "plat/text.h"

void CDocumentList::Load(const char* body, int length) {
  Clear();
  ForEachRecord(body, length, [this](const char* record, int bytes) {
    auto file = std::make_unique<SharedFileRecord>();
    *file = {};
    const RecordFields f(record, bytes);
    f.CopyText(0, file->name);
    file->number = f.Number(1);
    f.CopyText(2, file->textA);
    f.CopyText(3, file->textB);
    f.CopyText(4, file->path);
    f.CopyText(5, file->textC);
    records_.push_back(std::move(file));
  });
}

const SharedFileRecord* CDocumentList::GetAt(int index) const { return owned_records::RecordAt(records_, index); }

// The user name must match exactly, the file name ignores case, and null counts as empty.
int CDocumentList::Find(const char* name, const char* fileName) const {
  for (const auto& r : records_) {
    if (std::strcmp(r->name, name ? name : "") != 0) continue;
    const CString listed = GetFileName(CString(r->path));
    if (plat::EqualsNoCase(static_cast<const char*>(listed), fileName ? fileName : "")) return 1;
  }
  return 0;
}
