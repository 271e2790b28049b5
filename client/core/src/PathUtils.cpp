/*
 * Helpers for paths, folders, ini values, text conversion and time stamps, built on Win32-style
 * calls. The path functions cut strings without asking the disk, while the folder functions share
 * one search loop, WalkFolder, and filter its entries. Failures come back as an empty string, 0 or
 * false instead of an error, so callers often cannot tell a missing item from an empty one. The
 * functions keep no state between calls.
 */
#include "PathUtils.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "plat/files.h"
#include "plat/handle.h"
#include "plat/ini.h"
#include "plat/kernel.h"
#include "plat/text.h"

namespace {

// Accepts both kinds of slash and gives -1 when there is none; GetFileName relies on that, as -1 +
// 1 makes it return the whole text.
int LastSeparator(const CString& path) { return std::max(path.ReverseFind('\\'), path.ReverseFind('/')); }

// Letter case is ignored and the extensions are listed without a dot. A name without a dot has an
// empty extension and matches none of them.
bool HasExtension(const CString& name, std::initializer_list<const char*> extensions) {
  const CString extension = GetFileExtension(name);
  for (const char* e : extensions) {
    if (extension.CompareNoCase(e) == 0) return true;
  }
  return false;
}

// Calls `visit` with every entry of "<folder>\*.*" (the first one included).
template <class Visit>
void WalkFolder(const CString& folder, Visit visit) {
  WIN32_FIND_DATA data;
  HANDLE search = FindFirstFile(folder + "\\*.*", &data);
  // A folder that cannot be searched is treated as empty: `visit` is not called.
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    visit(data);
  } while (FindNextFile(search, &data));
  FindClose(search);
}

bool IsDotEntry(const char* name) { return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0; }

}  // namespace

CString GetModuleFolder() {
  char path[MAX_PATH] = {};
  GetModuleFileName(nullptr, path, MAX_PATH);
  return GetParentFolder(path);
}

CString GetShellFolder(int folderId) {
  char path[MAX_PATH] = {};
  if (SHGetFolderPath(nullptr, folderId, nullptr, SHGFP_TYPE_CURRENT, path) != S_OK) return CString();
  return CString(path);
}

// "C:\a\b.txt" gives "C:\a", without the closing separator; a bare name gives an empty string.
CString GetParentFolder(const CString& path) {
  const int slash = LastSeparator(path);
  return slash < 0 ? CString() : path.Left(slash);
}

CString GetFileName(const CString& path) { return path.Mid(LastSeparator(path) + 1); }

CString GetUrlFileName(const CString& address) { return address.Mid(address.ReverseFind('/') + 1); }

CString GetFileTitle(const CString& path) {
  const CString name = GetFileName(path);
  const int dot = name.ReverseFind('.');
  return dot < 0 ? CString() : name.Left(dot);
}

CString GetFileExtension(const CString& name) {
  const int dot = name.ReverseFind('.');
  return dot < 0 ? CString() : name.Mid(dot + 1);
}

void AppendExtensionIfMissing(CString& name, const CString& extension) {
  // A dot in first place does not count as an extension, so ".cfg" with "txt" becomes ".cfg.txt",
  // while "a.cfg" stays.
  if (name.ReverseFind('.') <= 0) name.Format("%s.%s", name.GetString(), extension.GetString());
}

// Searches for the path instead of opening it, so a file locked by another program is still found.
// A folder counts as well.
bool FileExists(const CString& path) {
  WIN32_FIND_DATA data;
  HANDLE search = FindFirstFile(path, &data);
  if (search == INVALID_HANDLE_VALUE) return false;
  FindClose(search);
  return true;
}

bool IsDirectory(const CString& path) {
  WIN32_FIND_DATA data;
  HANDLE search = FindFirstFile(path, &data);
  if (search == INVALID_HANDLE_VALUE) return false;
  FindClose(search);
  return data.dwFileAttributes == FILE_ATTRIBUTE_DIRECTORY;
}

DWORD GetFileSizeOfPath(const CString& path) {
  HANDLE file = CreateFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // A file that cannot be opened reports 0, the same as an empty one.
  if (file == INVALID_HANDLE_VALUE) return 0;
  const DWORD size = GetFileSize(file, nullptr);
  CloseHandle(file);
  return size == INVALID_FILE_SIZE ? 0 : size;
}

void DeleteFilesInFolder(const CString& folder) {
  // The names are collected first and deleted after the walk, so the search does not run over a
  // folder that is changing. Subfolders and their contents stay.
  std::vector<CString> files;
  WalkFolder(folder, [&](const WIN32_FIND_DATA& data) {
    if (IsDotEntry(data.cFileName) || (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return;
    CString path;
    path.Format("%s\\%s", folder.GetString(), data.cFileName);
    files.push_back(path);
  });
  for (const CString& file : files) DeleteFile(file);
}

int CountRecordedFiles(const CString& folder) {
  int count = 0;
  WalkFolder(folder, [&](const WIN32_FIND_DATA& data) {
    if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && HasExtension(data.cFileName, {"AVI", "WAV"})) ++count;
  });
  return count;
}

bool IsVideoFile(const CString& name) { return HasExtension(name, {"avi", "wmv", "mp4"}); }

bool IsAudioFile(const CString& name) { return HasExtension(name, {"wav", "mp3"}); }

// Returns 1 when a value was read. A missing key and an empty value both return 0 and leave
// `value` as it was, so a caller can preset a default.
int ReadIniString(const CString& file, const CString& section, const CString& key, CString& value) {
  char buffer[MAX_PATH] = {};
  if (GetPrivateProfileString(section, key, "", buffer, MAX_PATH, file) == 0) return 0;
  value = buffer;
  return 1;
}

CString ReadIniValue(const CString& file, const CString& section, const CString& key) {
  CString value;
  ReadIniString(file, section, key, value);
  return value;
}

void WriteIniString(const CString& file, const CString& section, const CString& key, const CString& value) {
  WritePrivateProfileString(section, key, value, file);
}

// The backslash counts as a quote character too, next to the single and the double quote.
bool HasQuoteCharacter(const CString& text) { return text.FindOneOf("'\\\"") >= 0; }

bool IsSingleByteText(const CString& text) {
  for (int i = 0; i + 1 < text.GetLength(); ++i) {
    // Two neighbouring bytes with the high bit set mark a multi-byte character: 41 C3 A9 fails at
    // its second byte. A lone high byte passes.
    if ((text[i] & 0x80) && (text[i + 1] & 0x80)) return false;
  }
  return true;
}

CString FormatThousands(long long number, const CString& unit) {
  CString digits;
  digits.Format("%lld", number < 0 ? -number : number);
  std::string grouped;
  const int length = digits.GetLength();
  for (int i = 0; i < length; ++i) {
    // A comma goes in wherever the digits left are a multiple of three: 1234567 gets one before
    // the 2 and one before the 5. The sign is added afterwards so that it does not count as a
    // digit.
    if (i > 0 && (length - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  CString out;
  out.Format("%s%s%s", number < 0 ? "-" : "", grouped.c_str(), unit.GetString());
  return out;
}

// Returns the bytes written, the zero unit included: "AB" gives 6. A null text is read as empty,
// and text that does not fit is cut.
int NarrowToWide(const char* text, void* buffer, int bufferBytes) {
  if (!buffer || bufferBytes < 2) return 0;
  // No UTF-16 unit takes more than 3 bytes of input, so this much input fills the work area.
  const std::string_view input(text ? text : "", text ? strnlen(text, 3 * kTextWorkAreaBytes) : 0);
  // Halving rounds an odd buffer size down, so a buffer of 5 bytes holds two units, one of them
  // the closing zero.
  std::u16string work(static_cast<size_t>(std::min(bufferBytes, kTextWorkAreaBytes) / 2), u'\0');
  const size_t units = plat::Utf8ToUtf16Truncated(input, work.data(), work.size());
  auto* out = static_cast<BYTE*>(buffer);
  for (size_t i = 0; i <= units; ++i) {  // little-endian, the zero unit included
    // Writing byte by byte fixes the byte order and lets the buffer start at any address.
    out[2 * i] = static_cast<BYTE>(work[i] & 0xFF);
    out[2 * i + 1] = static_cast<BYTE>(work[i] >> 8);
  }
  return static_cast<int>(2 * (units + 1));
}

// The counterpart of NarrowToWide: the result also counts the closing zero, so an empty or null
// text gives 1, and 0 means there was no buffer to write to.
int WideToNarrow(const WCHAR* text, char* buffer, int bufferBytes) {
  if (!buffer || bufferBytes < 1) return 0;
  size_t length = 0;
  while (text && text[length]) ++length;
  return static_cast<int>(
             plat::Utf16ToUtf8Truncated(std::u16string_view(text ? text : u"", length), buffer,
                                        static_cast<size_t>(bufferBytes))) +
         1;
}

CString FormatLocalTime(bool dateOnly) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  CString text;
  if (dateOnly) {
    text.Format("%04d%02d%02d", now.wYear, now.wMonth, now.wDay);
  } else {
    text = FormatSystemTime(now);
  }
  return text;
}

CString FormatSystemTime(const SYSTEMTIME& time) {
  CString text;
  text.Format("%04d/%02d/%02d %02d:%02d:%02d", time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute,
              time.wSecond);
  return text;
}

// Reads the layout that FormatSystemTime writes, by position: "2024/03/09 14:05:07" has its month
// at 5 and its hour at 11. Separators and number ranges are not checked, and the weekday and
// milliseconds of `time` keep their old values.
int ParseDateTimeText(const CString& text, SYSTEMTIME& time) {
  // Shorter text is turned down before anything is written, so `time` is unchanged on 0.
  if (text.GetLength() < 19) return 0;
  auto number = [&text](int first, int count) { return static_cast<WORD>(std::atoi(text.Mid(first, count))); };
  time.wYear = number(0, 4);
  time.wMonth = number(5, 2);
  time.wDay = number(8, 2);
  time.wHour = number(11, 2);
  time.wMinute = number(14, 2);
  time.wSecond = number(17, 2);
  return 1;
}
