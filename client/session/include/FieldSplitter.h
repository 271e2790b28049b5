// Cuts a byte buffer into text fields at either of two separator bytes: the one
// reader of field lists (server replies 0x01/0x02, user-message payloads and
// launch arguments ',', sub-lists '|').
#pragma once

#include <string>
#include <vector>

class CFieldSplitter {
 public:
  // Text between two separators of this many bytes or more ends the split.
  static constexpr int kMaxFieldBytes = 38400;

  CFieldSplitter();  // separators 0x01 and 0x02
  CFieldSplitter(char separator1, char separator2);
  // Same as the two-separator constructor; callers that use one separator pass it twice.
  static CFieldSplitter CFieldSplitterWith(char separator1, char separator2) {
    return CFieldSplitter(separator1, separator2);
  }
  virtual ~CFieldSplitter() = default;

  // Replaces the fields with those of `buffer`. Bytes after the last separator
  // form no field; a zero byte ends its field's text.
  void Split(const char* buffer, int length);

  int GetFieldCount() const { return static_cast<int>(fields_.size()); }
  // The text of field `index`; null when the index is out of range.
  const char* GetField(int index) const;
  // The byte at `position` of field `index`; 0 when either is out of range.
  char GetFieldChar(int index, int position) const;

 private:
  char separator1_;
  char separator2_;
  std::vector<std::string> fields_;
};
