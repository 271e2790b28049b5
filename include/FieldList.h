// The body encoding of the conference and manager servers: text fields each
// followed by 0x01, the last one followed by 0x02; a list is a run of such
// records; numbers travel as decimal text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

constexpr char kFieldEnd = 0x01;
constexpr char kRecordEnd = 0x02;
// The longest field a reader accepts; a longer one ends the split.
constexpr std::size_t kFieldListMaxField = 1023;

// Builds one record from its fields.
inline std::string BuildFieldList(const std::vector<std::string>& fields) {
  std::string out;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    out += fields[i];
    out += (i + 1 == fields.size()) ? kRecordEnd : kFieldEnd;
  }
  return out;
}

// Splits `data` into fields at every 0x01 or 0x02. Bytes after the last
// separator are not a field. A field longer than kFieldListMaxField ends the
// split (the fields before it are kept).
inline std::vector<std::string> SplitFieldList(std::string_view data) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (std::size_t i = 0; i < data.size(); ++i) {
    if (data[i] != kFieldEnd && data[i] != kRecordEnd) continue;
    if (i - start > kFieldListMaxField) break;
    fields.emplace_back(data.substr(start, i - start));
    start = i + 1;
  }
  return fields;
}
