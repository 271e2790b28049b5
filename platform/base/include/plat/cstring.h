// CString: the growable text of the client code. Holds UTF-8 bytes; every
// length and position is a byte count. Case operations touch only ASCII
// letters so that multi-byte characters are never altered.
#pragma once

#include <cstdarg>
#include <functional>
#include <string>
#include <string_view>

#include "plat/types.h"

class CString {
 public:
  CString() = default;
  CString(const char* text) : s_(text ? text : "") {}  // NOLINT: implicit like the framework's
  CString(const char* text, int length) : s_(text ? std::string(text, length > 0 ? length : 0) : std::string()) {}
  CString(char ch, int repeat = 1) : s_(repeat > 0 ? static_cast<size_t>(repeat) : 0, ch) {}
  CString(const std::string& text) : s_(text) {}  // NOLINT
  CString(std::string&& text) : s_(std::move(text)) {}  // NOLINT
  CString(std::string_view text) : s_(text) {}  // NOLINT

  CString& operator=(const char* text) {
    s_ = text ? text : "";
    return *this;
  }
  CString& operator=(char ch) {
    s_.assign(1, ch);
    return *this;
  }
  CString& operator=(const std::string& text) {
    s_ = text;
    return *this;
  }

  // Size and access.
  int GetLength() const { return static_cast<int>(s_.size()); }
  bool IsEmpty() const { return s_.empty(); }
  void Empty() { s_.clear(); }
  char GetAt(int index) const { return s_.at(static_cast<size_t>(index)); }
  void SetAt(int index, char ch) { s_.at(static_cast<size_t>(index)) = ch; }
  char operator[](int index) const { return GetAt(index); }
  operator LPCTSTR() const { return s_.c_str(); }  // NOLINT: implicit like the framework's
  LPCTSTR GetString() const { return s_.c_str(); }
  const std::string& str() const { return s_; }

  // Appending.
  CString& operator+=(const CString& text) {
    s_ += text.s_;
    return *this;
  }
  CString& operator+=(const char* text) {
    if (text) s_ += text;
    return *this;
  }
  CString& operator+=(char ch) {
    s_ += ch;
    return *this;
  }
  void Append(const char* text) { *this += text; }
  void Append(const char* text, int length);
  void AppendChar(char ch) { s_ += ch; }

  // printf-style formatting; a null "%s" argument prints "(null)" rather than crashing.
  void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void FormatV(const char* format, va_list args);
  void AppendFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));

  // Pieces. Counts and positions are clamped to the text.
  CString Left(int count) const;
  CString Mid(int first) const;
  CString Mid(int first, int count) const;
  CString Right(int count) const;
  CString SpanIncluding(const char* chars) const;
  CString SpanExcluding(const char* chars) const;

  // Searching: -1 when not found.
  int Find(char ch, int start = 0) const;
  int Find(const char* sub, int start = 0) const;
  int ReverseFind(char ch) const;
  int FindOneOf(const char* chars) const;

  // Editing. Replace and Remove return the number of replacements/removals.
  int Replace(char from, char to);
  int Replace(const char* from, const char* to);
  int Remove(char ch);
  int Insert(int index, char ch);
  int Insert(int index, const char* text);
  int Delete(int index, int count = 1);
  CString& MakeUpper();
  CString& MakeLower();
  CString& MakeReverse();
  CString& Trim();
  CString& Trim(char ch);
  CString& Trim(const char* chars);
  CString& TrimLeft();
  CString& TrimLeft(char ch);
  CString& TrimLeft(const char* chars);
  CString& TrimRight();
  CString& TrimRight(char ch);
  CString& TrimRight(const char* chars);

  // Next token after `start` (skipping leading delimiters); `start` moves past it.
  // At the end returns an empty text and sets `start` to -1.
  CString Tokenize(const char* delimiters, int& start) const;

  // Comparison (byte-wise; NoCase folds ASCII letters only).
  int Compare(const char* text) const;
  int CompareNoCase(const char* text) const;

  // Direct buffer access: the buffer holds at least `minLength` bytes plus a
  // terminating zero. ReleaseBuffer(-1) takes the length up to the first zero.
  char* GetBuffer(int minLength = 0);
  char* GetBufferSetLength(int length);
  void ReleaseBuffer(int newLength = -1);

  friend CString operator+(const CString& a, const CString& b) { return CString(a.s_ + b.s_); }
  friend CString operator+(const CString& a, const char* b) { return CString(a.s_ + (b ? b : "")); }
  friend CString operator+(const char* a, const CString& b) { return CString((a ? a : "") + b.s_); }
  friend CString operator+(const CString& a, char b) { return CString(a.s_ + b); }
  friend CString operator+(char a, const CString& b) { return CString(a + b.s_); }

  friend bool operator==(const CString& a, const CString& b) { return a.s_ == b.s_; }
  friend bool operator==(const CString& a, const char* b) { return a.s_ == (b ? b : ""); }
  friend bool operator==(const char* a, const CString& b) { return b == a; }
  friend bool operator!=(const CString& a, const CString& b) { return !(a == b); }
  friend bool operator!=(const CString& a, const char* b) { return !(a == b); }
  friend bool operator!=(const char* a, const CString& b) { return !(b == a); }
  friend bool operator<(const CString& a, const CString& b) { return a.s_ < b.s_; }
  friend bool operator>(const CString& a, const CString& b) { return a.s_ > b.s_; }
  friend bool operator<=(const CString& a, const CString& b) { return a.s_ <= b.s_; }
  friend bool operator>=(const CString& a, const CString& b) { return a.s_ >= b.s_; }

 private:
  std::string s_;
};

template <>
struct std::hash<CString> {
  size_t operator()(const CString& s) const noexcept { return std::hash<std::string>()(s.str()); }
};
