#include "FieldSplitter.h"

#include <cstring>

CFieldSplitter::CFieldSplitter() : CFieldSplitter('\x01', '\x02') {}

CFieldSplitter::CFieldSplitter(char separator1, char separator2) : separator1_(separator1), separator2_(separator2) {}

void CFieldSplitter::Split(const char* buffer, int length) {
  fields_.clear();
  if (!buffer || length <= 0) return;
  int start = 0;
  for (int i = 0; i < length; ++i) {
    if (buffer[i] != separator1_ && buffer[i] != separator2_) continue;
    const int bytes = i - start;
    if (bytes >= kMaxFieldBytes) return;  // the fields found so far stay
    const char* text = buffer + start;
    fields_.emplace_back(text, strnlen(text, static_cast<size_t>(bytes)));
    start = i + 1;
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
