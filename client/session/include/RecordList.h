// The one reader of list replies. Every record list of the session reads its
// reply the same way:
// - the body is cut into records; a record is the bytes up to and including
//   the next 0x02, and bytes after the last 0x02 form no record;
// - a record is split into fields at 0x01 and 0x02 (CFieldSplitter), and each
//   field fills the member of its position;
// - a text is cut to its member width less one without splitting a UTF-8
//   character, so it stays zero-terminated; a flag takes the field's first
//   byte; a number is read by ParseDecimalField.
// A field the record does not carry leaves its member zero.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include "FieldSplitter.h"

// Calls `onRecord` with each record of the body (its bytes and length, the
// closing 0x02 included), in order. The cursor belongs to this call only.
void ForEachRecord(const char* body, int length, const std::function<void(const char* record, int length)>& onRecord);

// Copies a text into a member of `width` bytes (width less one at most),
// never splitting a character; zero-fills the rest of the member.
void CopyRecordText(char* member, std::size_t width, std::string_view text);

// The fields of one record, read by position.
class RecordFields {
 public:
  RecordFields(const char* record, int length, char separator1 = '\x01', char separator2 = '\x02');

  int Count() const { return splitter_.GetFieldCount(); }
  // The field's text; "" when the record has no such field.
  std::string_view Text(int field) const;
  // Copies field `field` into the text member.
  template <std::size_t N>
  void CopyText(int field, char (&member)[N]) const {
    CopyRecordText(member, N, Text(field));
  }
  // The first byte of the field; 0 when it is empty or absent.
  char Flag(int field) const { return splitter_.GetFieldChar(field, 0); }
  // The decimal value of the field; 0 when it is no number or absent.
  int Number(int field) const;

 private:
  CFieldSplitter splitter_;
};
