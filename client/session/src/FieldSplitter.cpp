#include "FieldSplitter.h"

#include <algorithm>
#include <cstring>

CFieldSplitter::CFieldSplitter() : CFieldSplitter('\x01', '\x02') {}

CFieldSplitter::CFieldSplitter(char separator1, char separator2) : separator1_(separator1), separator2_(separator2) {}

namespace {

// The first `separator` in [from, end), or end.
const char* Find(const char* from, const char* end, char separator) {
  const void* at = std::memchr(from, separator, static_cast<size_t>(end - from));
  return at ? static_cast<const char*>(at) : end;
}

}  // namespace

void CFieldSplitter::Split(const char* buffer, int length) {
  fields_.clear();
  if (!buffer || length <= 0) return;
  // Each separator's next place is looked for again only once it is passed, so
  // a buffer is read once however the two separators are spread.
  const char* const end = buffer + length;
  const char* start = buffer;
  const char* next1 = Find(start, end, separator1_);
  const char* next2 = Find(start, end, separator2_);
  for (;;) {
    const char* at = std::min(next1, next2);
    if (at == end) return;
    const int bytes = static_cast<int>(at - start);
    if (bytes >= kMaxFieldBytes) return;  // the fields found so far stay
    fields_.emplace_back(start, strnlen(start, static_cast<size_t>(bytes)));
    start = at + 1;
    if (next1 == at) next1 = Find(start, end, separator1_);
    if (next2 == at) next2 = Find(start, end, separator2_);
  }
}

const char* CFieldSplitter::GetField(int index) const {
  if (index < 0 || index >= GetFieldCount()) return nullptr;
  return fields_[static_cast<size_t>(index)].c_str();
}

char CFieldSplitter::GetFieldChar(int index, int position) const {
  const char* field = GetField(index);
  if (!field || position < 0 || static_cast<size_t>(position) >= fields_[static_cast<size_t>(index)].size()) return 0;
  return field[position];
}
