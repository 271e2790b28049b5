/*
 * Implements a byte string with int-based positions on top of the std::string member s_.
 * Out-of-range counts and positions are mostly clamped rather than rejected, while the searches
 * report -1 when nothing is found. Extraction methods return new strings, whereas the editing and
 * trimming methods change s_ in place. GetBuffer and GetBufferSetLength expose the raw storage,
 * and after direct writes a caller needs ReleaseBuffer to bring the length back in line with the
 * text.
 */
#include "plat/cstring.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "plat/text.h"

namespace {

const char kWhitespace[] = " \t\r\n\v\f";

// Turns a signed count or position into one that is valid for s_. With a limit of 5, -3 gives 0, 3
// stays 3 and 9 gives 5.
size_t Clamp(int value, size_t limit) {
  if (value <= 0) return 0;
  return std::min(static_cast<size_t>(value), limit);
}

}  // namespace

void CString::Append(const char* text, int length) {
  if (text && length > 0) s_.append(text, static_cast<size_t>(length));
}

void CString::FormatV(const char* format, va_list args) {
  if (!format) {
    s_.clear();
    return;
  }
  // The measuring pass consumes its va_list, so it runs on a copy and leaves args usable for the
  // real pass.
  va_list copy;
  va_copy(copy, args);
  const int needed = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (needed <= 0) {
    s_.clear();
    return;
  }
  // One extra byte takes the terminator that vsnprintf writes; the resize below drops it from the
  // length again.
  std::string out(static_cast<size_t>(needed) + 1, '\0');
  std::vsnprintf(out.data(), out.size(), format, args);
  out.resize(static_cast<size_t>(needed));
  // s_ is replaced only after formatting is done, so an argument may point into this string's own
  // text.
  s_ = std::move(out);
}

void CString::Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  FormatV(format, args);
  va_end(args);
}

void CString::AppendFormat(const char* format, ...) {
  // Formatting goes into a separate string because FormatV replaces its whole content, and the old
  // text must survive.
  CString tail;
  va_list args;
  va_start(args, format);
  tail.FormatV(format, args);
  va_end(args);
  s_ += tail.s_;
}

CString CString::Left(int count) const { return CString(s_.substr(0, Clamp(count, s_.size()))); }

CString CString::Mid(int first) const { return Mid(first, GetLength()); }

CString CString::Mid(int first, int count) const {
  const size_t start = Clamp(first, s_.size());
  // The count is limited to what remains after start. For "hello", Mid(3, 10) has start 3 and 2
  // bytes left, which gives "lo".
  return CString(s_.substr(start, Clamp(count, s_.size() - start)));
}

CString CString::Right(int count) const {
  const size_t n = Clamp(count, s_.size());
  return CString(s_.substr(s_.size() - n));
}

CString CString::SpanIncluding(const char* chars) const {
  // When no byte stops the span, find returns npos, and min turns that into the full length.
  return Left(static_cast<int>(std::min(s_.find_first_not_of(chars ? chars : ""), s_.size())));
}

CString CString::SpanExcluding(const char* chars) const {
  return Left(static_cast<int>(std::min(s_.find_first_of(chars ? chars : ""), s_.size())));
}

int CString::Find(char ch, int start) const {
  if (start < 0 || static_cast<size_t>(start) >= s_.size()) return -1;
  const size_t pos = s_.find(ch, static_cast<size_t>(start));
  return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

int CString::Find(const char* sub, int start) const {
  // Unlike the char overload, start may equal the length here, because std::string::find accepts a
  // search from the very end.
  if (!sub || start < 0 || static_cast<size_t>(start) > s_.size()) return -1;
  const size_t pos = s_.find(sub, static_cast<size_t>(start));
  return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

int CString::ReverseFind(char ch) const {
  const size_t pos = s_.rfind(ch);
  return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

int CString::FindOneOf(const char* chars) const {
  if (!chars || !*chars) return -1;
  const size_t pos = s_.find_first_of(chars);
  return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

int CString::Replace(char from, char to) {
  int count = 0;
  for (char& c : s_) {
    if (c == from) {
      c = to;
      ++count;
    }
  }
  return count;
}

int CString::Replace(const char* from, const char* to) {
  if (!from || !*from) return 0;
  const std::string_view f(from);
  const std::string_view t(to ? to : "");
  std::string out;
  int count = 0;
  size_t pos = 0;
  // The search resumes after the matched text in s_, so replacements are not scanned again.
  // Replacing "aa" with "a" in "aaa" makes one replacement and gives "aa".
  for (size_t hit; (hit = s_.find(f, pos)) != std::string::npos; pos = hit + f.size()) {
    out.append(s_, pos, hit - pos);
    out.append(t);
    ++count;
  }
  if (count == 0) return 0;
  out.append(s_, pos, std::string::npos);
  s_ = std::move(out);
  return count;
}

int CString::Remove(char ch) {
  const size_t before = s_.size();
  // std::remove only moves the kept bytes forward; the erase cuts off the leftover tail.
  s_.erase(std::remove(s_.begin(), s_.end(), ch), s_.end());
  return static_cast<int>(before - s_.size());
}

int CString::Insert(int index, char ch) {
  s_.insert(Clamp(index, s_.size()), 1, ch);
  return GetLength();
}

int CString::Insert(int index, const char* text) {
  if (text) s_.insert(Clamp(index, s_.size()), text);
  return GetLength();
}

int CString::Delete(int index, int count) {
  const size_t start = Clamp(index, s_.size());
  s_.erase(start, Clamp(count, s_.size() - start));
  return GetLength();
}

CString& CString::MakeUpper() {
  s_ = plat::AsciiUpper(s_);
  return *this;
}

CString& CString::MakeLower() {
  s_ = plat::AsciiLower(s_);
  return *this;
}

CString& CString::MakeReverse() {
  std::reverse(s_.begin(), s_.end());
  return *this;
}

// The right end goes first, so TrimLeft has fewer bytes to move down.
CString& CString::Trim() { return TrimRight().TrimLeft(); }
CString& CString::Trim(char ch) { return TrimRight(ch).TrimLeft(ch); }
CString& CString::Trim(const char* chars) { return TrimRight(chars).TrimLeft(chars); }
CString& CString::TrimLeft() { return TrimLeft(kWhitespace); }
CString& CString::TrimRight() { return TrimRight(kWhitespace); }

CString& CString::TrimLeft(char ch) {
  // A set made from a zero byte is an empty C string, so trimming that character removes nothing.
  const char set[2] = {ch, '\0'};
  return TrimLeft(set);
}

CString& CString::TrimRight(char ch) {
  const char set[2] = {ch, '\0'};
  return TrimRight(set);
}

CString& CString::TrimLeft(const char* chars) {
  if (chars) s_.erase(0, std::min(s_.find_first_not_of(chars), s_.size()));
  return *this;
}

CString& CString::TrimRight(const char* chars) {
  if (chars) {
    const size_t last = s_.find_last_not_of(chars);
    // If only bytes from the set are present, there is no last byte to keep and the whole string
    // is erased.
    s_.erase(last == std::string::npos ? 0 : last + 1);
  }
  return *this;
}

// Returns the next token and moves start past the delimiter that ended it. For "a,b" with "," the
// calls return "a" with start 2, then "b" with start 3, and then set start to -1. Callers should
// test start, not the text, for the end. Runs of delimiters are skipped, so empty tokens do not
// occur between them.
CString CString::Tokenize(const char* delimiters, int& start) const {
  if (start < 0 || static_cast<size_t>(start) >= s_.size()) {
    start = -1;
    return CString();
  }
  const char* delims = delimiters ? delimiters : "";
  const size_t first = s_.find_first_not_of(delims, static_cast<size_t>(start));
  if (first == std::string::npos) {
    start = -1;
    return CString();
  }
  const size_t end = std::min(s_.find_first_of(delims, first), s_.size());
  start = static_cast<int>(std::min(end + 1, s_.size()));
  return CString(s_.substr(first, end - first));
}

int CString::Compare(const char* text) const {
  // strcmp stops at the first zero byte, so text stored after one does not take part.
  const int r = std::strcmp(s_.c_str(), text ? text : "");
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int CString::CompareNoCase(const char* text) const { return plat::CompareNoCase(s_, text ? text : ""); }

char* CString::GetBuffer(int minLength) {
  // The current text is kept even when minLength is smaller. Until ReleaseBuffer is called,
  // GetLength also counts the spare byte.
  const size_t want = std::max(s_.size(), static_cast<size_t>(std::max(minLength, 0)));
  // One spare byte so that a caller may write `minLength` bytes and a zero.
  s_.resize(want + 1, '\0');
  return s_.data();
}

char* CString::GetBufferSetLength(int length) {
  s_.resize(static_cast<size_t>(std::max(length, 0)));
  return s_.data();
}

void CString::ReleaseBuffer(int newLength) {
  if (newLength < 0) {
    // A negative length means the text ends at the first zero byte the caller left in the buffer.
    s_.resize(std::strlen(s_.c_str()));
  } else {
    s_.resize(std::min(static_cast<size_t>(newLength), s_.size()));
  }
}
