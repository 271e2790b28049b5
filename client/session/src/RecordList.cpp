/*
 * Cuts a server body into records ended by \x02 and reads one record's fields as text or numbers.
 */
#include "RecordList.h"

#include <cstring>

#include "DecimalField.h"
#include "plat/text.h"

void ForEachRecord(const char* body, int length, const std::function<void(const char*, int)>& onRecord) {
  if (!body || length <= 0) return;
  int start = 0;
  for (int i = 0; i < length; ++i) {
    // Bytes after the last \x02 are never reported.
    if (body[i] != '\x02') continue;
    onRecord(body + start, i + 1 - start);
    start = i + 1;
  }
}

void CopyRecordText(char* member, std::size_t width, std::string_view text) {
  if (width == 0) return;
  std::memset(member, 0, width);
  if (!text.empty()) plat::Utf8CopyTruncated(member, width, text);
}

RecordFields::RecordFields(const char* record, int length, char separator1, char separator2)
    : splitter_(separator1, separator2) {
  splitter_.Split(record, length);
}

// A missing field reads as "", so Number gives 0 for it. The view points into this object's
// splitter and must not outlive it.
std::string_view RecordFields::Text(int field) const {
  const char* text = splitter_.GetField(field);
  return text ? std::string_view(text) : std::string_view("");
}

int RecordFields::Number(int field) const { return ParseDecimalField(Text(field)); }
